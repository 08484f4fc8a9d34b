/*
 * Checks HuffmanEncode, HuffmanDecode and the piecewise He3Decoder by round trips, forms worked
 * out by hand, forged and damaged streams, and a table of recorded decodes. Encode and Decode run
 * the library calls in place on a Bytes buffer, with a Work that has no host. Input comes from
 * seeded generators such as MakeText, MakeData and Samples; DamagedForms and LongForms then cut,
 * flip and relabel the encoded results, while BuildStream packs tables given code by code. The
 * recorded table is matched to DamagedForms by position, so the order of samples and of random
 * draws is part of the test data. The plain decoder judges the long forms and is itself held
 * against the recorded table.
 */
#include "lockcore/he3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lockcore/tests/he3_reference.h"
#include "lockcore/tests/thread_parallel.h"

namespace lockcore {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bytes of s as they are, with no terminator added. A literal passed here becomes a
// std::string first and so ends at its first zero byte.
Bytes FromString(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Takes the data by value because HuffmanEncode replaces the buffer's contents with the form, and
// callers still need the plain bytes to compare with. The status check is an EXPECT, since gtest's
// ASSERT macros return without a value and cannot stand in a function that returns Bytes.
Bytes Encode(Bytes data) {
    Work work;
    EXPECT_EQ(HuffmanEncode(data, work), He3Status::Ok);
    return data;
}

// Decodes in place: on Ok or ChecksumMismatch the buffer holds the output, and the tests below
// expect a refused form to be left as it was. A caller that needs the form afterwards keeps its
// own copy.
He3Status Decode(Bytes& data) {
    Work work;
    return HuffmanDecode(data, work);
}

// The checksum kept in byte 4 of an HE3 form. XOR ignores order and cancels pairs, so "AAABBC"
// gives 0x41 ^ 0x43 = 0x02, and no bytes at all give 0.
uint8_t XorAll(const Bytes& b) {
    uint8_t x = 0;
    for (uint8_t v : b) x ^= v;
    return x;
}

// The size is tested first so that the four reads stay inside the buffer. A true answer speaks for
// the identification alone: ReadN and ReadC need 9 and 11 bytes, which the encoder's HE3 forms
// have.
bool IsHe3(const Bytes& b) {
    return b.size() >= 4 && b[0] == 'H' && b[1] == 'E' && b[2] == '3' && b[3] == '\r';
}
// The stored form: these four bytes, then the data unchanged, with no checksum, length or table
// between them.
bool IsHe0(const Bytes& b) {
    return b.size() >= 4 && b[0] == 'H' && b[1] == 'E' && b[2] == '0' && b[3] == '\r';
}

// N, the count of output bytes, low byte first at offsets 5 to 8: 88 13 00 00 is 0x1388 = 5000.
// The top byte is widened to uint32_t before the shift, because as a promoted int a value of 0x80
// or more would be shifted into the sign bit.
uint32_t ReadN(const Bytes& b) {
    return b[5] | (b[6] << 8) | (b[7] << 16) | (uint32_t{b[8]} << 24);
}
// C, the number of codes in the table, low byte first. It needs the second byte for one legal
// value: 256 codes are written 00 01.
unsigned ReadC(const Bytes& b) {
    return b[9] | (b[10] << 8);
}

// Text-like bytes: words of a small vocabulary, spaces, punctuation, lines.
Bytes MakeText(size_t size, uint32_t seed) {
    // A small vocabulary repeated often gives uneven byte counts, which is what makes the result
    // compress. Changing a word changes the text for a given seed, and with it the forms behind
    // the recorded decodes.
    static const char* const kWords[] = {"the",  "of",     "and",   "to",      "in",     "a",       "is",
                                         "that", "locker", "file",  "stub",    "cipher", "Huffman", "code",
                                         "byte", "table",  "which", "between", "every",  "window",  "HE3"};
    // The C++ standard fixes the sequence of mt19937, and the picks below use a plain remainder
    // rather than a distribution class, so a size and a seed name the same text on each platform.
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        s += kWords[rng() % (sizeof(kWords) / sizeof(kWords[0]))];
        // One draw in twenty ends a sentence with a CR LF line break, one in twenty puts a comma,
        // and the other eighteen put a space.
        const auto r = rng() % 20;
        s += r == 0 ? ".\r\n" : r == 1 ? ", " : " ";
    }
    // The loop stops at or past the wanted size, so the last word or separator may be cut short to
    // give exactly `size` bytes.
    s.resize(size);
    return FromString(s);
}

// Encodes, checks what the form's header says, then decodes and compares. Either form is accepted,
// so a test that cares which one the encoder picks has to check that itself. The ASSERTs return
// from this helper alone: after a failure the calling test goes on with its next input, and `what`
// tells which one failed.
void ExpectRoundTrip(const Bytes& original, const std::string& what) {
    Bytes data = Encode(original);
    ASSERT_TRUE(IsHe3(data) || IsHe0(data)) << what;
    if (IsHe3(data)) {
        EXPECT_EQ(data[4], XorAll(original)) << what;
        EXPECT_EQ(ReadN(data), original.size()) << what;
    } else {
        // A stored form is longer than its input by the four identification bytes and nothing
        // else.
        EXPECT_EQ(data.size(), original.size() + 4) << what;
    }
    ASSERT_EQ(Decode(data), He3Status::Ok) << what;
    EXPECT_TRUE(data == original) << what;
}

// ---- Identification and stored form ----

TEST(He3Test, EmptyInputIsExactlyHe0AndDecodesToEmpty) {
    // With no bytes there is nothing to count and no tree to build, so the whole form is the
    // identification. This is the shortest form that decodes.
    Bytes data = Encode({});
    EXPECT_EQ(data, (Bytes{0x48, 0x45, 0x30, 0x0D}));
    EXPECT_EQ(Decode(data), He3Status::Ok);
    EXPECT_TRUE(data.empty());
}

// With one value the tree would be a lone root and its code zero bits long, and the decoder
// refuses a table with a zero length, so this input has to be stored. The sizes 999, 1000 and 1001
// sit on either side of the encoder's 1,000-byte counting checkpoint.
TEST(He3Test, OneRepeatedByteValueIsStored) {
    for (size_t n : {1u, 2u, 999u, 1000u, 1001u, 100000u}) {
        for (uint8_t v : {uint8_t{0}, uint8_t{'a'}, uint8_t{255}}) {
            const Bytes original(n, v);
            Bytes data = Encode(original);
            ASSERT_TRUE(IsHe0(data)) << n;
            EXPECT_TRUE(std::equal(original.begin(), original.end(), data.begin() + 4));
            EXPECT_EQ(Decode(data), He3Status::Ok);
            EXPECT_TRUE(data == original);
        }
    }
}

TEST(He3Test, TextOfAFewKilobytesIsCompressed) {
    const Bytes original = MakeText(5000, 1);
    Bytes data = Encode(original);
    // At this size the saving in data outweighs the 11 header bytes and the code table; the choice
    // of HE3 does not depend on that, as DataTakingExactlyNBytesIsStillCompressed shows with a
    // form longer than its input.
    ASSERT_TRUE(IsHe3(data));
    EXPECT_LT(data.size(), original.size());
    EXPECT_EQ(data[4], XorAll(original));
    EXPECT_EQ(ReadN(data), 5000u);
    EXPECT_EQ(Decode(data), He3Status::Ok);
    EXPECT_TRUE(data == original);
}

// Once N bytes are out nothing after them is looked at: bytes beyond the
// data section are neither checked nor an error, whatever they hold.
TEST(He3Test, NothingAfterTheLastOutputByteIsLookedAt) {
    // Nine characters pack into a handful of data bytes, while 5,000 make long data, so the stop
    // after N bytes is tried with very little and with much behind it.
    for (const size_t n : {size_t{9}, size_t{5000}}) {
        const Bytes original = MakeText(n, 3);
        Bytes data = Encode(original);
        ASSERT_TRUE(IsHe3(data));
        // The appended bytes would decode to something if they were read as codes, and would
        // change both the length and the XOR. Ok therefore shows that decoding ended at N and not
        // at the end of the buffer.
        data.insert(data.end(), {0xFF, 0xFF, 0x00, 0x5A});
        EXPECT_EQ(Decode(data), He3Status::Ok) << n;
        EXPECT_TRUE(data == original) << n;
    }
}

TEST(He3Test, RandomDataNeverTakesMoreDataBytesThanTheInput) {
    // A Huffman code never averages more than 8 bits a byte, so D > n cannot
    // happen; uniform random data gets 8-bit codes and D == n: still HE3, and
    // the result is the input plus header and table.
    std::mt19937 rng(99);
    Bytes original(100000);
    // Takes the top 8 of the generator's 32 bits. Each value then occurs about 390 times in
    // 100,000; as long as the two smallest counts add up to more than the largest, the merges pair
    // off whole levels and all 256 codes come out 8 bits long.
    for (auto& b : original) b = static_cast<uint8_t>(rng() >> 24);
    Bytes data = Encode(original);
    ASSERT_TRUE(IsHe3(data));
    EXPECT_EQ(ReadC(data), 256u);
    // Header 11, 256 pairs of value and length 512, 256 codes of 8 bits 256, and one data byte for
    // each input byte: 100,779 in all.
    EXPECT_EQ(data.size(), 11u + 512u + 256u + 100000u);  // all codes 8 bits
    EXPECT_EQ(Decode(data), He3Status::Ok);
    EXPECT_TRUE(data == original);
}

TEST(He3Test, DataTakingExactlyNBytesIsStillCompressed) {
    // Every byte value once: 256 codes of 8 bits, T = 8n, D = n.
    Bytes original(256);
    // The values go in from 255 down to 0, so the checks below show that the table is written in
    // order of value and not in order of first appearance.
    for (int i = 0; i < 256; ++i) original[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i);
    Bytes data = Encode(original);
    ASSERT_TRUE(IsHe3(data));
    ASSERT_EQ(data.size(), 11u + 2 * 256u + 256u + 256u);
    for (int v = 0; v < 256; ++v) {
        // Pair v of the table lies at 11 + 2v, the value first and its code length after it.
        EXPECT_EQ(data[11 + 2 * static_cast<size_t>(v)], v);
        EXPECT_EQ(data[12 + 2 * static_cast<size_t>(v)], 8);
    }
    // The form is 1,035 bytes for 256 of input, where the stored form would take 260. What decides
    // between the forms is the data section alone, D against n, without the header and the table.
    EXPECT_GT(data.size(), original.size());
    EXPECT_EQ(Decode(data), He3Status::Ok);
    EXPECT_TRUE(data == original);

    // Two values, one byte each: codes of 1 bit, T = 2, D = 1 <= n = 2.
    EXPECT_TRUE(IsHe3(Encode({7, 9})));
}

TEST(He3Test, BadIdentificationIsRejected) {
    // Cases shorter than four bytes, cases with one wrong identification byte, and lower-case
    // letters. Both '3' and '0' are valid third bytes, so the wrong ones used here are '1' and a
    // space.
    const std::vector<Bytes> cases = {
        {},
        {0x48},
        {0x48, 0x45, 0x33},
        FromString("XE3\r...."),
        FromString("HX3\r...."),
        FromString("HE3\n...."),
        FromString("HE1\r...."),
        FromString("HE \r...."),
        FromString("he3\r...."),
        FromString("HE3"),
        FromString("MZ\x90\x00"),
    };
    for (const auto& c : cases) {
        Bytes data = c;
        EXPECT_EQ(Decode(data), He3Status::BadIdentification) << std::string(c.begin(), c.end());
        // A refused buffer must come back untouched, so a caller can still use it as plain data.
        EXPECT_TRUE(data == c);
    }
    // The wording of this message is pinned exactly, so changing the text in the library means
    // changing it here; for the other failures it is enough that there is some text.
    EXPECT_EQ(He3ErrorText(He3Status::BadIdentification),
              "The data either was not compressed with HE3 or is corrupt (identification string not found)");
    EXPECT_EQ(He3ErrorText(He3Status::Ok), "");
    EXPECT_FALSE(He3ErrorText(He3Status::ChecksumMismatch).empty());
    EXPECT_FALSE(He3ErrorText(He3Status::Corrupt).empty());
    EXPECT_FALSE(He3ErrorText(He3Status::Aborted).empty());
}

// The stored form carries neither length nor checksum, so whatever follows byte 3 is the output
// and no content can make it fail. With nothing behind the identification the output is empty.
TEST(He3Test, StoredFormDecodesWhateverFollows) {
    Bytes data = {0x48, 0x45, 0x30, 0x0D, 1, 2, 3};
    EXPECT_EQ(Decode(data), He3Status::Ok);
    EXPECT_EQ(data, (Bytes{1, 2, 3}));
    // The third byte alone is not checked against anything else.
    Bytes odd = {0x48, 0x45, 0x30, 0x0D};
    EXPECT_EQ(Decode(odd), He3Status::Ok);
    EXPECT_TRUE(odd.empty());
}

// ---- Known answers worked out by hand from the algorithm ----

struct KnownAnswer {
    // The input passes through FromString. The expected bytes are the whole form: identification,
    // XOR, N and C low byte first, the pairs of value and length, the packed codes and then the
    // packed data.
    const char* input;
    Bytes expected;
};

// "AAABBC": leaves A(3) B(2) C(1). Merge 1: P=A, Q=B; C (1) is below P and
// below Q, but P (3) is not below Q (2), so C replaces P: node (C, B) of 3.
// Merge 2: P=A, Q=(C,B). Codes A=0, C=10, B=11. Table bits A"0" B"11" C"10"
// -> 0,1,1,1,0 = 0x0E. Data 0 0 0 11 11 10 -> bits 0,0,0,1,1,1,1,1 = 0xF8,
// then the last 0 = 0x00.
//
// "aabc": leaves a(2) b(1) c(1). c (1) is below P (2) but not below Q (1):
// it replaces P. Node (c, b), then (a, (c,b)): a=0, c=10, b=11. Data
// 0 0 11 10 -> 0x1C.
//
// "aabbbbbc": leaves a(2) b(5) c(1). c is below P and Q and P (2) is below
// Q (5): c replaces Q. Node (a, c) of 3, then (b, (a,c)): b=0, a=10, c=11.
// Table a"10" b"0" c"11" -> 1,0,0,1,1 = 0x19. Data 10 10 0 0 0 0 0 11 ->
// bits 1,0,1,0,0,0,0,0 = 0x05, then 0,1,1 = 0x06.
//
// "abcd": all weights 1. (a, b), then (c, d), then ((a,b), (c,d)): 2-bit
// codes a=00 b=01 c=10 d=11, each written first bit first: a 0,0 b 0,1 c
// 1,0 d 1,1 -> bits 0,0,0,1,1,0,1,1 = 0xD8 for both the table and the data.
const KnownAnswer kKnownAnswers[] = {
    {"AAABBC", {0x48, 0x45, 0x33, 0x0D, 0x02, 0x06, 0x00, 0x00, 0x00, 0x03,
                0x00, 0x41, 0x01, 0x42, 0x02, 0x43, 0x02, 0x0E, 0xF8, 0x00}},
    {"aabc",
     {0x48, 0x45, 0x33, 0x0D, 0x01, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x61, 0x01, 0x62, 0x02, 0x63, 0x02,
      0x0E, 0x1C}},
    {"aabbbbbc", {0x48, 0x45, 0x33, 0x0D, 0x62 ^ 0x63, 0x08, 0x00, 0x00, 0x00, 0x03,
                  0x00, 0x61, 0x02, 0x62, 0x01,        0x63, 0x02, 0x19, 0x05, 0x06}},
    {"abcd", {0x48, 0x45, 0x33, 0x0D, 0x61 ^ 0x62 ^ 0x63 ^ 0x64,
              0x04, 0x00, 0x00, 0x00, 0x04,
              0x00, 0x61, 0x02, 0x62, 0x02,
              0x63, 0x02, 0x64, 0x02, 0xD8,
              0xD8}},
};

// Compares whole forms, which also pins the merge order: another tree with the same total length
// would decode just as well but give other lengths or bits. In the first row the XOR is 0x02
// because the two Bs cancel and three As leave one; then N is 06 00 00 00, C is 03 00 and the
// pairs are 41 01, 42 02 and 43 02.
TEST(He3Test, KnownAnswers) {
    for (const auto& ka : kKnownAnswers) {
        const Bytes original = FromString(ka.input);
        Bytes data = Encode(original);
        EXPECT_EQ(data, ka.expected) << ka.input;
        EXPECT_EQ(Decode(data), He3Status::Ok) << ka.input;
        EXPECT_TRUE(data == original) << ka.input;
    }
}

// ---- Round trips ----

enum class Shape { Uniform256, TwoValues, Geometric, Fibonacci, Subset, Text };

// Fills `size` bytes of the given shape. The generator is passed by reference and moves on with
// each call, so adding, removing or reordering calls changes the data of the calls after it. A
// small size, or an unlucky draw, can give one repeated value, which the encoder stores.
Bytes MakeData(Shape shape, size_t size, std::mt19937& rng) {
    Bytes b(size);
    switch (shape) {
        case Shape::Uniform256:
            for (auto& v : b) v = static_cast<uint8_t>(rng() >> 24);
            break;
        case Shape::TwoValues:
            // About one byte in ten is 'x'. With both values present each code is one bit long,
            // however uneven the counts.
            for (auto& v : b) v = (rng() % 10) == 0 ? 'x' : 'y';
            break;
        case Shape::Geometric: {
            // Small numbers are the likeliest: 0 comes up with probability 0.3 and each next value
            // 0.7 times as often. The cap at 255 keeps a rare large draw from wrapping round in
            // the cast to a byte.
            std::geometric_distribution<int> g(0.3);
            for (auto& v : b) v = static_cast<uint8_t>(std::min(g(rng), 255));
            break;
        }
        // This label has no statement of its own and so shares the Subset code; asked for
        // Fibonacci, the function gives subset data.
        case Shape::Fibonacci:  // handled separately (needs exact counts)
        case Shape::Subset: {
            // Between 1 and 40 different values. The factor 37 is odd, so distinct numbers below k
            // stay distinct modulo 256: 0, 1, 2 become 11, 48, 85. With k = 1 the data is one
            // repeated value.
            const auto k = 1 + rng() % 40;
            for (auto& v : b) v = static_cast<uint8_t>(((rng() % k) * 37 + 11) & 0xff);
            break;
        }
        case Shape::Text:
            // One draw serves as the seed, so the text takes a single step of the caller's
            // generator whatever its size.
            b = MakeText(size, static_cast<uint32_t>(rng()));
            break;
    }
    return b;
}

TEST(He3Test, RoundTripsOverSizesAndDistributions) {
    std::mt19937 rng(2024);
    // Fibonacci is left out because MakeData has no exact counts for it; the long codes have tests
    // of their own.
    const Shape shapes[] = {Shape::Uniform256, Shape::TwoValues, Shape::Geometric, Shape::Subset,
                            Shape::Text};
    for (Shape shape : shapes) {
        for (int trial = 0; trial < 60; ++trial) {
            // The first twenty trials take sizes 1 to 20 in turn, where trees are smallest and
            // one-value inputs likeliest; the other forty draw sizes from 1 to 30,000.
            const size_t size = trial < 20 ? static_cast<size_t>(trial + 1) : 1 + rng() % 30000;
            const Bytes original = MakeData(shape, size, rng);
            ExpectRoundTrip(original, "shape " + std::to_string(static_cast<int>(shape)) + " size " +
                                          std::to_string(size));
        }
    }
}

// Counts 1, 1, 2, 3, 5, ... of k values, shuffled: codes as long as they get.
Bytes Fibonacci(int k) {
    // Value number i gets the i-th Fibonacci count, which makes the total the (k + 2)th Fibonacci
    // number less one: 5,702,886 bytes for k = 32. The factor 7 is odd, so the byte values stay
    // distinct for any k up to 256.
    Bytes original;
    uint64_t a = 1, b = 1;
    for (int i = 0; i < k; ++i) {
        original.insert(original.end(), static_cast<size_t>(a), static_cast<uint8_t>(i * 7 + 3));
        const uint64_t next = a + b;
        a = b;
        b = next;
    }
    // The generator is seeded with k, so the same k gives the same order again. Mixing spreads the
    // rare values and their long codes through the data; the counts, and with them the code
    // lengths, stay as they are.
    std::shuffle(original.begin(), original.end(), std::mt19937(static_cast<uint32_t>(k)));
    return original;
}

// Cut in parts, the encoder gives the very bytes it gives in one piece,
// whatever the codes' lengths and wherever a segment's bits end in a byte.
TEST(He3Test, InPartsTheSameBytesComeOut) {
    std::mt19937 rng(33);
    Bytes balanced(4u << 20);  // every value as often: 256 codes of 8 bits
    // The cast keeps the low byte of i, so 4 MiB hold each of the 256 values 16,384 times, and
    // equal counts give 8-bit codes throughout.
    for (size_t i = 0; i < balanced.size(); ++i) balanced[i] = static_cast<uint8_t>(i);
    std::shuffle(balanced.begin(), balanced.end(), rng);
    // The expected number of parallel runs is worked out from the data's size and form, so a case
    // may be added without stating it. The odd sizes keep the input from dividing evenly into
    // parts.
    const struct {
        const char* what;
        Bytes data;
        unsigned width;
    } cases[] = {
        {"text", MakeData(Shape::Text, (5u << 20) + 3, rng), 3},
        {"text in the most parts", MakeData(Shape::Text, (17u << 20) + 1, rng), 64},
        {"geometric", MakeData(Shape::Geometric, (2u << 20) + 1, rng), 2},
        {"two values", MakeData(Shape::TwoValues, (3u << 20) + 5, rng), 3},
        {"a few values", MakeData(Shape::Subset, (6u << 20) + 7, rng), 16},
        {"byte codes", balanced, 4},
        {"codes of 31 bits", Fibonacci(32), 3},
        {"random, stored", MakeData(Shape::Uniform256, 2u << 20, rng), 2},
        {"too short for two parts", MakeData(Shape::Text, (2u << 20) - 1, rng), 16},
    };
    for (const auto& c : cases) {
        // The yardstick: the same data encoded with no parallel runner.
        const Bytes inTurn = Encode(c.data);
        testing::ThreadParallel parallel(c.width);
        Work work;
        Bytes parted = c.data;
        ASSERT_EQ(HuffmanEncode(parted, work, &parallel), He3Status::Ok) << c.what;
        EXPECT_TRUE(parted == inTurn) << c.what;
        // Parts begin at 2 MiB, 2,097,152 bytes; the last case is one byte short of that and must
        // not use the runner at all. From there on an HE3 form takes two runs and a stored one a
        // single run. The count is read before `parallel` is used again below, so it covers the
        // first encoding alone.
        const bool cut = c.data.size() >= (2u << 20);
        EXPECT_EQ(parallel.runs, !cut ? 0 : IsHe3(inTurn) ? 2 : 1) << c.what;
        // Room asked for beyond the form, whichever form it is.
        Bytes roomy = c.data;
        // The last argument asks for spare room behind the form, so a caller can append 4,096
        // bytes without a new allocation. It must change the capacity and not one byte of the
        // form.
        ASSERT_EQ(HuffmanEncode(roomy, work, &parallel, 4096), He3Status::Ok) << c.what;
        EXPECT_TRUE(roomy == inTurn) << c.what;
        EXPECT_GE(roomy.capacity(), roomy.size() + 4096) << c.what;
    }
    // Stopped between the passes or in them: Aborted, the input as it was.
    class Closing : public suite::WorkHost {
    public:
        // Answering false says that the program is closing, which the Work treats as a stop. This
        // host does so at the first event already.
        bool PumpEvents() override { return false; }
    } closing;
    // At 3 MiB the text is over the limit for parts, so the abort meets the parallel path and not
    // the plain one. Since the buffer is both input and output, nothing may be written to it
    // before the whole encoding is certain.
    const Bytes text = MakeData(Shape::Text, 3u << 20, rng);
    Bytes data = text;
    testing::ThreadParallel parallel(4);
    Work closed(&closing);
    EXPECT_EQ(HuffmanEncode(data, closed, &parallel), He3Status::Aborted);
    EXPECT_TRUE(data == text);
}

TEST(He3Test, FibonacciCountsMakeLongCodes) {
    // Counts 1, 1, 2, 3, 5, ... give a code tree as deep as it can be: the
    // two rarest values get codes of length k - 1.
    for (int k : {14, 20, 27}) {
        Bytes original;
        uint64_t a = 1, b = 1;
        for (int i = 0; i < k; ++i) {
            original.insert(original.end(), static_cast<size_t>(a), static_cast<uint8_t>(i * 7 + 3));
            const uint64_t next = a + b;
            a = b;
            b = next;
        }
        std::shuffle(original.begin(), original.end(), std::mt19937(static_cast<uint32_t>(k)));
        Bytes data = Encode(original);
        ASSERT_TRUE(IsHe3(data));
        // Reads the lengths from the form itself, at 12 + 2i. For 14, 20 and 27 values the longest
        // must be 13, 19 and 26 bits.
        unsigned maxLength = 0;
        for (unsigned i = 0; i < ReadC(data); ++i)
            maxLength = std::max<unsigned>(maxLength, data[12 + 2 * i]);
        EXPECT_EQ(maxLength, static_cast<unsigned>(k - 1));
        ASSERT_EQ(Decode(data), He3Status::Ok) << k;
        EXPECT_TRUE(data == original) << k;
    }
}

TEST(He3Test, LargeTextRoundTrip) {
    // The length 3,000,007 is 0x2DC6C7 and so fills three of the four bytes of N. The input is
    // over the 2 MiB limit for parts, but Encode passes no runner, so it is encoded in one piece.
    const Bytes original = MakeText(3 * 1000 * 1000 + 7, 5);
    ExpectRoundTrip(original, "3 MB text");
}

// ---- Hand-built streams: long codes and forged tables ----

struct Code {
    // BuildStream writes the value and bits.size() as one table pair. The length has a single byte
    // there, so 255 bits is the longest code that can be told; an empty `bits` gives the forbidden
    // length 0.
    uint8_t value;
    std::vector<int> bits;  // root to leaf
};

// Appends bits, the first one lowest in its byte: 0, 1, 1, 1, 0 gives 0x0E. bitPos counts bits
// within a section, not within `out`. A multiple of 8 opens a new byte, and any other position
// writes into out.back(), which therefore has to be the byte the section's last bit went into.
// Unused high bits of the last byte stay 0.
void PutBits(Bytes& out, size_t& bitPos, const std::vector<int>& bits) {
    for (int bit : bits) {
        if (bitPos % 8 == 0) out.push_back(0);
        if (bit) out.back() = static_cast<uint8_t>(out.back() | (1u << (bitPos % 8)));
        ++bitPos;
    }
}

// An HE3 stream with the given table, N and checksum, holding the codes of
// `symbols` (indices into `codes`).
Bytes BuildStream(const std::vector<Code>& codes, const std::vector<size_t>& symbols, int32_t n,
                  uint8_t checksum, int c = -1) {
    // Nothing is checked here: N, the checksum and the count go in as given, so the same builder
    // makes valid forms and forged ones.
    Bytes out = {0x48, 0x45, 0x33, 0x0D, checksum};
    // Going through uint32_t lets a negative N be written as its bit pattern: -1 becomes FF FF FF
    // FF.
    const uint32_t un = static_cast<uint32_t>(n);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(un >> (8 * k)));
    // With c left at -1 the table tells its true size. Any other c is written in its place, while
    // the pairs that follow are still those of `codes`, so the two can be made to disagree.
    const unsigned count = c < 0 ? static_cast<unsigned>(codes.size()) : static_cast<unsigned>(c);
    out.push_back(static_cast<uint8_t>(count & 0xff));
    out.push_back(static_cast<uint8_t>(count >> 8));
    for (const auto& code : codes) {
        out.push_back(code.value);
        out.push_back(static_cast<uint8_t>(code.bits.size()));
    }
    size_t bitPos = 0;
    for (const auto& code : codes) PutBits(out, bitPos, code.bits);
    // Starting again at 0 makes PutBits open a new byte, which puts the data on a byte boundary as
    // the format wants. Without it the data would continue in the last byte of the code table.
    bitPos = 0;
    // `symbols` holds positions in `codes`, not byte values. The two agree for LongestCodes, where
    // code number j stands for the byte j, but not for tables of letters.
    for (size_t s : symbols) PutBits(out, bitPos, codes[s].bits);
    return out;
}

// Symbol j < 255 has j ones then a zero; symbol 255 has 255 ones.
std::vector<Code> LongestCodes() {
    // A chain as deep as a length byte can tell: code j is j + 1 bits long up to 254, and codes
    // 254 and 255 both have 255 bits and differ in the last one. All 256 values are used and no
    // bit path is left without a code, so the table is valid and C is at its maximum.
    std::vector<Code> codes;
    for (int j = 0; j < 256; ++j) {
        Code c{static_cast<uint8_t>(j), std::vector<int>(static_cast<size_t>(std::min(j, 255)), 1)};
        if (j < 255) c.bits.push_back(0);
        codes.push_back(c);
    }
    return codes;
}

TEST(He3Test, DecoderAcceptsCodesUpTo255Bits) {
    const std::vector<Code> codes = LongestCodes();
    std::mt19937 rng(3);
    std::vector<size_t> symbols;
    Bytes expected;
    for (int i = 0; i < 3000; ++i) {
        // One symbol in five is drawn from all 256 and the rest from the eight shortest codes, so
        // codes of very different lengths follow each other.
        const size_t s = (i % 5 == 0) ? rng() % 256 : rng() % 8;
        symbols.push_back(s);
        expected.push_back(static_cast<uint8_t>(s));
    }
    // Added by hand so that both codes of 255 bits are certain to occur, and side by side,
    // whatever the draws gave.
    symbols.push_back(255);
    expected.push_back(255);
    symbols.push_back(254);
    expected.push_back(254);
    Bytes data = BuildStream(codes, symbols, static_cast<int32_t>(expected.size()), XorAll(expected));
    ASSERT_EQ(Decode(data), He3Status::Ok);
    EXPECT_TRUE(data == expected);
}

TEST(He3Test, DecoderAcceptsAnIncompleteButValidPrefixCode) {
    // Codes 0 and 10 only: "11" is unused.
    const std::vector<Code> codes = {{'a', {0}}, {'b', {1, 0}}};
    // The data bits are 0, 10, 10, 0, 0: seven bits and one bit of padding. N = 5 stops the
    // decoder before the padding, which would otherwise read as one more 'a'.
    Bytes data = BuildStream(codes, {0, 1, 1, 0, 0}, 5, 'a' ^ 'b' ^ 'b' ^ 'a' ^ 'a');
    ASSERT_EQ(Decode(data), He3Status::Ok);
    EXPECT_EQ(data, FromString("abbaa"));
    // Data that walks into the unused branch "11" is corrupt.
    Bytes forged = BuildStream(codes, {}, 3, 0);
    size_t bitPos = 0;
    PutBits(forged, bitPos, {0, 1, 1, 0});
    EXPECT_EQ(Decode(forged), He3Status::Corrupt);
}

TEST(He3Test, DataLeavingTheTreeIsCorruptWhereverItHappens) {
    // a = 0, b = 10, c = nineteen 1s then 0; "11" then 0 is no code. After
    // 800 codes of one bit the bad bits come in the middle of long data (whole
    // table lookups), inside a code longer than a table lookup, and at the end.
    std::vector<Code> codes = {{'a', {0}}, {'b', {1, 0}}, {'c', std::vector<int>(19, 1)}};
    // Completes c: nineteen ones and a zero, 20 bits. A run of ones is thus a valid beginning for
    // up to 19 bits, and a zero after two to eighteen of them leaves the tree.
    codes[2].bits.push_back(0);
    // Sixty-four more codes of 'a' behind the bad bits, so that the fault is met with plenty of
    // data still ahead.
    const std::vector<int> zeros(64, 0);
    // Fifteen ones and a zero: the path stays inside code c for 15 bits and leaves the tree at the
    // 16th.
    std::vector<int> deep(15, 1);
    deep.push_back(0);
    struct Case {
        const char* what;
        std::vector<std::vector<int>> tail;
        He3Status status;
    };
    const Case cases[] = {
        {"valid", {codes[2].bits, codes[1].bits, zeros}, He3Status::ChecksumMismatch},
        {"short bad path", {{1, 1, 0}, zeros}, He3Status::Corrupt},
        {"bad path past a lookup", {deep, zeros}, He3Status::Corrupt},
        {"bad path at the end", {codes[2].bits, {1, 1, 0}}, He3Status::Corrupt},
    };
    for (const auto& c : cases) {
        // N = 10,000 is far more than the bits can give, so the decoder has to go on to the end of
        // the data and cannot stop short of the tail. For the same reason the valid case ends in
        // ChecksumMismatch and not Ok.
        Bytes data = BuildStream(codes, std::vector<size_t>(800, 0), 10000, 0);
        // 800 codes of one bit fill exactly 100 bytes, so the tail starts on a new byte and
        // continues the data section without a gap.
        size_t bitPos = 800;
        for (const auto& bits : c.tail) PutBits(data, bitPos, bits);
        const Bytes form = data;
        EXPECT_EQ(Decode(data), c.status) << c.what;
        if (c.status == He3Status::Corrupt) {
            EXPECT_TRUE(data == form) << c.what;
        }
    }
}

struct ForgedCase {
    // The label names the broken rule in failure messages; the stream is a complete buffer ready
    // for decoding.
    const char* what;
    Bytes stream;
};

// Forms that each break a rule of the header or the table, and must be refused as Corrupt before
// any data is decoded. Each begins with the valid HE3 identification, since otherwise the answer
// would be BadIdentification.
std::vector<ForgedCase> ForgedCases() {
    std::vector<ForgedCase> cases;
    const std::vector<Code> ab = {{'a', {0}}, {'b', {1}}};
    // Eight bytes: the identification is whole, but the 11-byte header ends inside N.
    cases.push_back({"header cut", {0x48, 0x45, 0x33, 0x0D, 0, 1, 0, 0}});
    cases.push_back({"negative N", BuildStream(ab, {0}, -1, 'a')});
    // 0x80000000 is the smallest N over the limit of 0x7FFFFFFF, while -1 above is the largest.
    cases.push_back({"N of INT32_MIN", BuildStream(ab, {0}, INT32_MIN, 'a')});
    cases.push_back({"duplicate value", BuildStream({{'a', {0}}, {'a', {1}}}, {0}, 1, 'a')});
    cases.push_back({"duplicate code", BuildStream({{'a', {0}}, {'b', {0}}}, {0}, 1, 'a')});
    // The order of the two codes matters to a decoder that builds a tree. Here the walk for 'b'
    // runs through the finished leaf of 'a'; in the next case the short code comes second and ends
    // on a node that already has a child.
    cases.push_back({"prefix, short first", BuildStream({{'a', {0}}, {'b', {0, 1}}}, {0}, 1, 'a')});
    cases.push_back({"prefix, long first", BuildStream({{'a', {0, 1}}, {'b', {0}}}, {1}, 1, 'b')});
    cases.push_back({"zero length, C > 1", BuildStream({{'a', {}}, {'b', {1}}}, {1}, 1, 'b')});
    cases.push_back({"zero length, C = 1", BuildStream({{'a', {}}}, {}, 5, 'a')});
    // With no codes and N = 0 there would be nothing to decode; it is the wanted output that
    // cannot be had from an empty table.
    cases.push_back({"no codes, N > 0", BuildStream({}, {}, 3, 0)});
    {
        Bytes s = BuildStream(ab, {0, 1}, 2, 'a' ^ 'b', 257);  // C > 256
        // Enlarged to hold 257 pairs and 40 bytes more, so that the refusal comes from the count
        // and not from a table that runs past the end.
        s.resize(11 + 2 * 257 + 40, 0);
        cases.push_back({"C = 257", s});
    }
    // The header tells 200 pairs, and the stream ends after two pairs and one byte of codes.
    cases.push_back({"pairs past the end", BuildStream(ab, {}, 2, 0, 200)});
    {
        // Two codes of 200 bits take 50 bytes. With ten of them cut off, 320 bits are left: enough
        // for the first code, but the second would end at bit 400.
        Bytes s = BuildStream({{'a', std::vector<int>(200, 0)}, {'b', std::vector<int>(200, 1)}}, {}, 0, 0);
        s.resize(s.size() - 10);
        cases.push_back({"code bits past the end", s});
    }
    {
        // Here the 257 pairs are really present and not just claimed. The extra one repeats the
        // value 0, and its code 00 runs on from symbol 0's code 0.
        std::vector<Code> all = LongestCodes();
        all.push_back({0, {0, 0}});  // 257 pairs: value 0 twice
        cases.push_back({"257 codes", BuildStream(all, {}, 0, 0)});
    }
    return cases;
}

TEST(He3Test, ForgedTablesAreCorrupt) {
    for (const auto& c : ForgedCases()) {
        Bytes data = c.stream;
        EXPECT_EQ(Decode(data), He3Status::Corrupt) << c.what;
        EXPECT_TRUE(data == c.stream) << c.what;
    }
}

TEST(He3Test, HugeNIsNotAllocated) {
    // N = 2^31 - 1 with 3 data bytes: at most 24 symbols can be decoded.
    const std::vector<Code> ab = {{'a', {0}}, {'b', {1}}};
    Bytes data = BuildStream(ab, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, INT32_MAX, 0);
    // The output is bounded by the smaller of N and the data bits divided by the shortest code
    // length, min(2,147,483,647, 24 / 1) = 24, so the memory used follows the input and not the
    // header. Falling short of N is reported as ChecksumMismatch.
    EXPECT_EQ(Decode(data), He3Status::ChecksumMismatch);
    EXPECT_EQ(data.size(), 24u);  // 18 symbols plus the 6 zero padding bits, read as 'a'
}

TEST(He3Test, EmptyPayload) {
    // N = 0: nothing decoded; the checksum of nothing is 0.
    const std::vector<Code> ab = {{'a', {0}}, {'b', {1}}};
    Bytes ok = BuildStream(ab, {}, 0, 0);
    EXPECT_EQ(Decode(ok), He3Status::Ok);
    EXPECT_TRUE(ok.empty());
    // The length agrees here, 0 of 0 bytes, so the checksum by itself causes the mismatch.
    Bytes bad = BuildStream(ab, {}, 0, 5);
    EXPECT_EQ(Decode(bad), He3Status::ChecksumMismatch);
}

TEST(He3Test, WrongChecksumIsReported) {
    Bytes data = Encode(MakeText(20000, 8));
    // Changes the stored XOR and leaves the table and the data as they were, so the codes still
    // decode in full and the fault shows at the end.
    data[4] ^= 0x40;
    EXPECT_EQ(Decode(data), He3Status::ChecksumMismatch);
    EXPECT_EQ(data.size(), 20000u);  // the bytes are still delivered
}

// ---- Damaged streams ----

TEST(He3Test, TruncationsNeverCrash) {
    for (size_t size : {size_t{40}, size_t{3000}, size_t{25000}}) {
        const Bytes original = MakeText(size, static_cast<uint32_t>(size));
        const Bytes full = Encode(original);
        ASSERT_TRUE(IsHe3(full));
        // Forms up to 2,000 bytes are cut at each length and longer ones at each 97th. The uncut
        // form is not among the cuts.
        const size_t step = full.size() > 2000 ? 97 : 1;
        for (size_t cut = 0; cut < full.size(); cut += step) {
            Bytes data(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
            const He3Status st = Decode(data);
            // The status follows from the section the cut falls in. Below 4 bytes the
            // identification is incomplete; below 11 + 2C the header or the pairs are. C is read
            // from the full form, since the cut one may no longer have it.
            if (cut < 4) {
                EXPECT_EQ(st, He3Status::BadIdentification) << cut;
            } else if (cut < 11 + 2 * size_t{ReadC(full)}) {
                EXPECT_EQ(st, He3Status::Corrupt) << cut;
            } else if (st == He3Status::ChecksumMismatch) {
                // The data section was cut: what came out is a prefix.
                ASSERT_LT(data.size(), original.size()) << cut;
                EXPECT_TRUE(std::equal(data.begin(), data.end(), original.begin())) << cut;
            } else {
                EXPECT_EQ(st, He3Status::Corrupt) << cut;  // the code table was cut
            }
        }
    }
}

TEST(He3Test, TruncatedByteCodeStreams) {
    // Uniform data gets 256 codes of 8 bits, decoded byte for byte.
    std::mt19937 rng(23);
    Bytes original(30000);
    for (auto& b : original) b = static_cast<uint8_t>(rng() >> 24);
    const Bytes full = Encode(original);
    ASSERT_TRUE(IsHe3(full));
    // 779: the header, 256 pairs and 256 codes of one byte each. With 8-bit codes a cut at any
    // byte falls between two codes, so the output is exactly one byte for each data byte left.
    const size_t dataStart = 11 + 512 + 256;
    // No data at all, a single byte, one byte to either side of the 10,000-byte checkpoint, and
    // all but the last byte.
    for (size_t cut : {dataStart, dataStart + 1, dataStart + 9999, dataStart + 10001, full.size() - 1}) {
        Bytes data(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        ASSERT_EQ(Decode(data), He3Status::ChecksumMismatch) << cut;
        ASSERT_EQ(data.size(), cut - dataStart);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), original.begin())) << cut;
    }
}

TEST(He3Test, ByteFlipsNeverCrash) {
    std::mt19937 rng(17);
    const Bytes original = MakeText(4000, 77);
    const Bytes full = Encode(original);
    for (size_t pos = 0; pos < full.size(); ++pos) {
        for (int r = 0; r < 3; ++r) {
            Bytes data = full;
            // The mask runs from 1 to 255 and is never 0, so the byte really changes.
            data[pos] = static_cast<uint8_t>(data[pos] ^ (1 + rng() % 255));
            const He3Status st = Decode(data);
            EXPECT_NE(st, He3Status::Aborted);
            if (st == He3Status::Ok) {
                // A code takes at least one bit, so the output cannot be more than eight bytes for
                // each byte of the form. A larger result would mean bytes that did not come from
                // the input.
                EXPECT_LE(data.size(), 8 * full.size());
            }
        }
    }
}

TEST(He3Test, RandomStreamsBehindTheIdentification) {
    std::mt19937 rng(5);
    for (int i = 0; i < 3000; ++i) {
        Bytes data = {0x48, 0x45, 0x33, 0x0D};
        const size_t extra = rng() % 600;
        for (size_t k = 0; k < extra; ++k) data.push_back(static_cast<uint8_t>(rng()));
        // The size test keeps bytes 9 and 10 inside the buffer. A random 16-bit C is nearly always
        // over 256 and refused at once, so in even rounds it is set to 0 to 7, which lets the
        // checks behind that one run as well.
        if (data.size() > 10 && i % 2 == 0) {
            data[9] = static_cast<uint8_t>(rng() % 8);  // small C so that tables can be valid
            data[10] = 0;
        }
        const size_t inSize = data.size();
        const He3Status st = Decode(data);
        if (st == He3Status::Ok || st == He3Status::ChecksumMismatch) {
            EXPECT_LE(data.size(), 8 * inSize);
        }
    }
}

// ---- The decoder against recorded behaviour ----

// Samples of every shape the encoder meets, from nothing to long codes.
std::vector<std::pair<std::string, Bytes>> Samples() {
    // The recorded decodes rest on this list. A new sample, another order or one more draw from
    // `rng` changes the damaged forms made from it, and kRecordedDecodes would no longer match.
    std::vector<std::pair<std::string, Bytes>> s;
    std::mt19937 rng(41);
    s.push_back({"empty", {}});
    s.push_back({"one byte", {'q'}});
    s.push_back({"two values", {7, 9}});
    Bytes every(256);
    for (int v = 0; v < 256; ++v) every[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
    s.push_back({"every byte value", every});
    // Value 0 occurs 2,001 times and value 255 eight times, 12,382 bytes in all, so all 256 codes
    // are present with unequal lengths.
    Bytes skewedEvery;  // every value, value v about 1 + 2000 / (v + 1) times
    for (int v = 0; v < 256; ++v)
        skewedEvery.insert(skewedEvery.end(), 1 + 2000 / (v + 1), static_cast<uint8_t>(v));
    std::shuffle(skewedEvery.begin(), skewedEvery.end(), rng);
    s.push_back({"every byte value, skewed", skewedEvery});
    s.push_back({"text 700", MakeText(700, 11)});
    s.push_back({"text 20000", MakeText(20000, 12)});
    s.push_back({"binary 5000", MakeData(Shape::Uniform256, 5000, rng)});
    s.push_back({"geometric 9000", MakeData(Shape::Geometric, 9000, rng)});
    // Sixty runs of four values in turn, one of them the zero byte inside the literal. The run
    // lengths go 1, 38, 75 and so on, modulo 300.
    Bytes runs;
    for (int r = 0; r < 60; ++r)
        runs.insert(runs.end(), 1 + (r * 37) % 300, static_cast<uint8_t>("ab\0z"[r % 4]));
    s.push_back({"runs", runs});
    Bytes fib;  // counts 1, 1, 2, 3, 5, ...: codes up to 21 bits
    uint64_t a = 1, b = 1;
    for (int i = 0; i < 22; ++i) {
        fib.insert(fib.end(), static_cast<size_t>(a), static_cast<uint8_t>(i * 11 + 1));
        const uint64_t next = a + b;
        a = b;
        b = next;
    }
    std::shuffle(fib.begin(), fib.end(), rng);
    s.push_back({"fibonacci", fib});
    return s;
}

TEST(He3Test, SamplesAndRandomInputsRoundTrip) {
    for (const auto& [name, original] : Samples()) ExpectRoundTrip(original, name);
    std::mt19937 rng(8);
    for (int trial = 0; trial < 400; ++trial) {
        // The 6 is the number of Shape values and has to follow when one is added. Fibonacci can
        // be drawn too and is replaced by text below.
        const Shape shape = static_cast<Shape>(rng() % 6);
        // A quarter of the trials take 0 to 15 bytes, the empty input included, and the others 0
        // to 4,999.
        const size_t size = rng() % 4 == 0 ? rng() % 16 : rng() % 5000;
        Bytes original = MakeData(shape == Shape::Fibonacci ? Shape::Text : shape, size, rng);
        ExpectRoundTrip(original, "trial " + std::to_string(trial));
    }
}

// The 64-bit FNV-1a hash: XOR with the byte first, then multiply. For no bytes it is the start
// value 0xcbf29ce484222325, which is the hash in the recorded rows of size 0. Unlike the format's
// XOR it depends on the order of the bytes.
uint64_t Fnv1a(const Bytes& b) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t v : b) h = (h ^ v) * 1099511628211ull;
    return h;
}

// Truncated and damaged HE3 forms of the samples: cuts at every section
// boundary, flipped bytes, wrong N and checksum, in a fixed order.
std::vector<std::pair<std::string, Bytes>> DamagedForms() {
    // Keeps one generator through all samples, so the damage to a sample depends on the draws made
    // for those before it. Names are not unique: two cuts may fall on the same place, and flips of
    // one position may differ in the mask.
    std::vector<std::pair<std::string, Bytes>> out;
    std::mt19937 rng(77);
    for (const auto& [name, original] : Samples()) {
        const Bytes full = Encode(original);
        // Stored forms have no table or data section to damage. This drops the empty and the
        // one-byte sample.
        if (!IsHe3(full)) continue;
        const size_t c = ReadC(full);
        size_t tableBits = 0;
        for (size_t i = 0; i < c; ++i) tableBits += full[12 + 2 * i];
        // For the sample {7, 9}, C is 2 and both lengths are 1, so the table of codes starts at 11
        // + 4 = 15 and the data at 15 + 1 = 16, the last byte of the 17-byte form.
        const size_t tableStart = 11 + 2 * c, dataStart = tableStart + (tableBits + 7) / 8;
        const size_t cuts[] = {4,
                               10,
                               11,
                               tableStart - 1,
                               tableStart + 1,
                               dataStart,
                               dataStart + 1,
                               dataStart + 8,
                               full.size() / 2,
                               full.size() - 1};
        for (size_t cut : cuts) {
            // Short forms lose the cuts that would fall at or past their end: the 17-byte form
            // keeps eight of the ten.
            if (cut >= full.size()) continue;
            out.push_back({name + " cut " + std::to_string(cut),
                           Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut))});
        }
        for (int k = 0; k < 12; ++k) {
            // The first four flips hit the pairs or the packed codes and the other eight the data.
            // Position and mask are drawn in separate statements, which fixes the order of the two
            // draws.
            Bytes d = full;
            const size_t pos =
                k < 4 ? 11 + rng() % (dataStart - 11) : dataStart + rng() % (full.size() - dataStart);
            d[pos] = static_cast<uint8_t>(d[pos] ^ (1 + rng() % 255));
            out.push_back({name + " flip " + std::to_string(pos), d});
        }
        for (int delta : {-1, 1, 1000}) {
            Bytes d = full;
            // The delta -1 becomes 0xFFFFFFFF, and the unsigned sum wraps round to N - 1.
            const uint32_t n = ReadN(full) + static_cast<uint32_t>(delta);
            for (int k = 0; k < 4; ++k) d[5 + static_cast<size_t>(k)] = static_cast<uint8_t>(n >> (8 * k));
            out.push_back({name + " N " + std::to_string(delta), d});
        }
        Bytes d = full;
        d[4] ^= 1;
        out.push_back({name + " checksum", d});
        d = full;
        d.insert(d.end(), {0xff, 0x00, 0x5a});
        out.push_back({name + " extra bytes", d});
    }
    return out;
}

struct RecordedDecode {
    // Has to equal the name DamagedForms gives to the form at the same position. For a refused
    // form the size and hash are those of the unchanged input, which is why all rows named "cut 4"
    // share one hash: what is left is the same four identification bytes.
    const char* what;
    He3Status status;
    size_t size;    // of the output (the input for a refused form)
    uint64_t hash;  // FNV-1a of the output
};

// Recorded from the decoder before its multi-symbol tables: statuses and
// outputs must not change.
const RecordedDecode kRecordedDecodes[] = {
    {"two values cut 4", He3Status::Corrupt, 4, 0x4a0e9ed8fdd53d36ull},
    {"two values cut 10", He3Status::Corrupt, 10, 0x31202b53e62ac2d8ull},
    {"two values cut 11", He3Status::Corrupt, 11, 0xa46c77901aa91508ull},
    {"two values cut 14", He3Status::Corrupt, 14, 0x3289629bce5c1f27ull},
    {"two values cut 16", He3Status::ChecksumMismatch, 0, 0xcbf29ce484222325ull},
    {"two values cut 16", He3Status::ChecksumMismatch, 0, 0xcbf29ce484222325ull},
    {"two values cut 8", He3Status::Corrupt, 8, 0x4cf002c6e524ca0eull},
    {"two values cut 16", He3Status::ChecksumMismatch, 0, 0xcbf29ce484222325ull},
    {"two values flip 11", He3Status::ChecksumMismatch, 2, 0x0ae7d707b738807eull},
    {"two values flip 14", He3Status::Corrupt, 17, 0xe4909c716f8f9824ull},
    {"two values flip 13", He3Status::ChecksumMismatch, 2, 0x08286807b4e2e508ull},
    {"two values flip 13", He3Status::ChecksumMismatch, 2, 0x0827f007b4e21920ull},
    {"two values flip 16", He3Status::ChecksumMismatch, 2, 0x084a5b07b4ffb557ull},
    {"two values flip 16", He3Status::Ok, 2, 0x084a5107b4ffa459ull},
    {"two values flip 16", He3Status::Ok, 2, 0x08285f07b4e2d5bdull},
    {"two values flip 16", He3Status::Ok, 2, 0x084a5107b4ffa459ull},
    {"two values flip 16", He3Status::Ok, 2, 0x084a5107b4ffa459ull},
    {"two values flip 16", He3Status::Ok, 2, 0x08285f07b4e2d5bdull},
    {"two values flip 16", He3Status::Ok, 2, 0x084a5107b4ffa459ull},
    {"two values flip 16", He3Status::Ok, 2, 0x08285f07b4e2d5bdull},
    {"two values N -1", He3Status::ChecksumMismatch, 1, 0xaf63ba4c8601b2c6ull},
    {"two values N 1", He3Status::ChecksumMismatch, 3, 0xbf6f34185d712b0eull},
    {"two values N 1000", He3Status::ChecksumMismatch, 8, 0xfdf2908efcb89147ull},
    {"two values checksum", He3Status::ChecksumMismatch, 2, 0x08285f07b4e2d5bdull},
    {"two values extra bytes", He3Status::Ok, 2, 0x08285f07b4e2d5bdull},
    {"every byte value cut 4", He3Status::Corrupt, 4, 0x4a0e9ed8fdd53d36ull},
    {"every byte value cut 10", He3Status::Corrupt, 10, 0xfe904aa165de2197ull},
    {"every byte value cut 11", He3Status::Corrupt, 11, 0x6d506640187311e2ull},
    {"every byte value cut 522", He3Status::Corrupt, 522, 0x85495566f19ac59eull},
    {"every byte value cut 524", He3Status::Corrupt, 524, 0x05c29cee7a29a706ull},
    {"every byte value cut 779", He3Status::ChecksumMismatch, 0, 0xcbf29ce484222325ull},
    {"every byte value cut 780", He3Status::ChecksumMismatch, 1, 0xaf63bd4c8601b7dfull},
    {"every byte value cut 787", He3Status::ChecksumMismatch, 8, 0xa4dc49e2b28ecb7dull},
    {"every byte value cut 517", He3Status::Corrupt, 517, 0x16737ef9c9780b36ull},
    {"every byte value cut 1034", He3Status::ChecksumMismatch, 255, 0x49cc0aa461dc8c38ull},
    {"every byte value flip 277", He3Status::Corrupt, 1035, 0xbd1a632167313088ull},
    {"every byte value flip 46", He3Status::Corrupt, 1035, 0x7ba880eee1b10f7bull},
    {"every byte value flip 268", He3Status::Corrupt, 1035, 0x6870637a449e33e1ull},
    {"every byte value flip 649", He3Status::Corrupt, 1035, 0x1c8ed1de21283e6aull},
    {"every byte value flip 900", He3Status::ChecksumMismatch, 256, 0x30c0f1abf69ce4d2ull},
    {"every byte value flip 927", He3Status::ChecksumMismatch, 256, 0xf2ab4b110623090full},
    {"every byte value flip 963", He3Status::ChecksumMismatch, 256, 0xb95448a8e47b0561ull},
    {"every byte value flip 876", He3Status::ChecksumMismatch, 256, 0xb015f9e7828e6fd2ull},
    {"every byte value flip 780", He3Status::ChecksumMismatch, 256, 0xaad525894a620ec4ull},
    {"every byte value flip 961", He3Status::ChecksumMismatch, 256, 0xedb4ad5d467456b6ull},
    {"every byte value flip 911", He3Status::ChecksumMismatch, 256, 0xff70b1cdfe54817aull},
    {"every byte value flip 1034", He3Status::ChecksumMismatch, 256, 0x4243055249c37bd0ull},
    {"every byte value N -1", He3Status::ChecksumMismatch, 255, 0x49cc0aa461dc8c38ull},
    {"every byte value N 1", He3Status::ChecksumMismatch, 256, 0x4242dc5249c33625ull},
    {"every byte value N 1000", He3Status::ChecksumMismatch, 256, 0x4242dc5249c33625ull},
    {"every byte value checksum", He3Status::ChecksumMismatch, 256, 0x4242dc5249c33625ull},
    {"every byte value extra bytes", He3Status::Ok, 256, 0x4242dc5249c33625ull},
    {"every byte value, skewed cut 4", He3Status::Corrupt, 4, 0x4a0e9ed8fdd53d36ull},
    {"every byte value, skewed cut 10", He3Status::Corrupt, 10, 0x036e858e66177c4cull},
    {"every byte value, skewed cut 11", He3Status::Corrupt, 11, 0xec493df779e836d7ull},
    {"every byte value, skewed cut 522", He3Status::Corrupt, 522, 0x17f1482db7af4200ull},
    {"every byte value, skewed cut 524", He3Status::Corrupt, 524, 0xf36e0b9156b3a3ffull},
    {"every byte value, skewed cut 813", He3Status::ChecksumMismatch, 0, 0xcbf29ce484222325ull},
    {"every byte value, skewed cut 814", He3Status::ChecksumMismatch, 1, 0xaf63ce4c8601d4c2ull},
    {"every byte value, skewed cut 821", He3Status::ChecksumMismatch, 10, 0xd585bbd1e6e0b438ull},
    {"every byte value, skewed cut 5272", He3Status::ChecksumMismatch, 5680, 0xcd79b0ff10ab9903ull},
    {"every byte value, skewed cut 10543", He3Status::ChecksumMismatch, 12380, 0xd0a3dfc8cb1d5f1dull},
    {"every byte value, skewed flip 624", He3Status::Corrupt, 10544, 0x008db04515932bf8ull},
    {"every byte value, skewed flip 757", He3Status::Corrupt, 10544, 0xef0f4e4360820477ull},
    {"every byte value, skewed flip 795", He3Status::Corrupt, 10544, 0x9444ea9031d21a09ull},
    {"every byte value, skewed flip 498", He3Status::Corrupt, 10544, 0x8ccd979a93677c7cull},
    {"every byte value, skewed flip 6863", He3Status::ChecksumMismatch, 12380, 0xcacfbdc958981f8aull},
    {"every byte value, skewed flip 6710", He3Status::ChecksumMismatch, 12382, 0x8a46797085bbf3abull},
    {"every byte value, skewed flip 3810", He3Status::ChecksumMismatch, 12382, 0x05e04a861c9eeea9ull},
    {"every byte value, skewed flip 1386", He3Status::ChecksumMismatch, 12380, 0x8f23b9051d5cf1e3ull},
    {"every byte value, skewed flip 4374", He3Status::ChecksumMismatch, 12382, 0x33f6b14a0fb43dfcull},
    {"every byte value, skewed flip 955", He3Status::ChecksumMismatch, 12380, 0x8ecb75f1bbd75372ull},
    {"every byte value, skewed flip 1541", He3Status::ChecksumMismatch, 12382, 0xee5e9d4bc933bc0cull},
    {"every byte value, skewed flip 9910", He3Status::ChecksumMismatch, 12381, 0x25f15b274a976c42ull},
    {"every byte value, skewed N -1", He3Status::Ok, 12381, 0xa3d45f3122e89e47ull},
    {"every byte value, skewed N 1", He3Status::ChecksumMismatch, 12382, 0x4a7c077e5144f2a5ull},
    {"every byte value, skewed N 1000", He3Status::ChecksumMismatch, 12382, 0x4a7c077e5144f2a5ull},
    {"every byte value, skewed checksum", He3Status::ChecksumMismatch, 12382, 0x4a7c077e5144f2a5ull},
    {"every byte value, skewed extra bytes", He3Status::Ok, 12382, 0x4a7c077e5144f2a5ull},
    {"text 700 cut 4", He3Status::Corrupt, 4, 0x4a0e9ed8fdd53d36ull},
    {"text 700 cut 10", He3Status::Corrupt, 10, 0x1ef516f098c5fdbbull},
    {"text 700 cut 11", He3Status::Corrupt, 11, 0x6073b5d3986e24c1ull},
    {"text 700 cut 68", He3Status::Corrupt, 68, 0x954f0c4c1683193full},
    {"text 700 cut 70", He3Status::Corrupt, 70, 0xa1e0422c0cce783eull},
    {"text 700 cut 90", He3Status::ChecksumMismatch, 0, 0xcbf29ce484222325ull},
    {"text 700 cut 91", He3Status::ChecksumMismatch, 1, 0xaf63d84c8601e5c0ull},
    {"text 700 cut 98", He3Status::ChecksumMismatch, 16, 0x5bbc661e3a9d6943ull},
    {"text 700 cut 231", He3Status::ChecksumMismatch, 266, 0xbb11b928c7226e75ull},
    {"text 700 cut 461", He3Status::ChecksumMismatch, 698, 0x69850773c68b4cedull},
    {"text 700 flip 84", He3Status::Corrupt, 462, 0xd27e5c499807f914ull},
    {"text 700 flip 81", He3Status::Corrupt, 462, 0xa7229a492a5194c0ull},
    {"text 700 flip 29", He3Status::ChecksumMismatch, 700, 0xa2fb3e2d99ecce49ull},
    {"text 700 flip 30", He3Status::Corrupt, 462, 0xc1d3c868b9e3f7d8ull},
    {"text 700 flip 142", He3Status::ChecksumMismatch, 700, 0xe0788ec6437ea4dcull},
    {"text 700 flip 445", He3Status::ChecksumMismatch, 699, 0xb471b2eb67b90f8dull},
    {"text 700 flip 275", He3Status::ChecksumMismatch, 700, 0x0d108bf7ac94368dull},
    {"text 700 flip 301", He3Status::ChecksumMismatch, 700, 0xf6b78c796248a98dull},
    {"text 700 flip 441", He3Status::ChecksumMismatch, 700, 0xd0f96617135a8bacull},
    {"text 700 flip 172", He3Status::ChecksumMismatch, 700, 0xf1fef72929bbb490ull},
    {"text 700 flip 96", He3Status::ChecksumMismatch, 700, 0x07de14b110d06be4ull},
    {"text 700 flip 272", He3Status::ChecksumMismatch, 700, 0x34430b7f5c50fc31ull},
    {"text 700 N -1", He3Status::ChecksumMismatch, 699, 0xd85843ba5eb329aeull},
    {"text 700 N 1", He3Status::ChecksumMismatch, 700, 0x5124dcaeea6ffd25ull},
    {"text 700 N 1000", He3Status::ChecksumMismatch, 700, 0x5124dcaeea6ffd25ull},
    {"text 700 checksum", He3Status::ChecksumMismatch, 700, 0x5124dcaeea6ffd25ull},
    {"text 700 extra bytes", He3Status::Ok, 700, 0x5124dcaeea6ffd25ull},
    {"text 20000 cut 4", He3Status::Corrupt, 4, 0x4a0e9ed8fdd53d36ull},
    {"text 20000 cut 10", He3Status::Corrupt, 10, 0x1daadf6c085991d3ull},
    {"text 20000 cut 11", He3Status::Corrupt, 11, 0xc2eb77923032c989ull},
    {"text 20000 cut 68", He3Status::Corrupt, 68, 0x5607effb79982703ull},
    {"text 20000 cut 70", He3Status::Corrupt, 70, 0xc5a3be48b20253a0ull},
    {"text 20000 cut 89", He3Status::ChecksumMismatch, 0, 0xcbf29ce484222325ull},
    {"text 20000 cut 90", He3Status::ChecksumMismatch, 1, 0xaf64054c86023237ull},
    {"text 20000 cut 97", He3Status::ChecksumMismatch, 13, 0xb18aa36c571e0375ull},
    {"text 20000 cut 5485", He3Status::ChecksumMismatch, 9846, 0xcd6550eeb1990f1bull},
    {"text 20000 cut 10969", He3Status::ChecksumMismatch, 19998, 0xa11811674998238eull},
    {"text 20000 flip 48", He3Status::Corrupt, 10970, 0x97cd7abde945cbaeull},
    {"text 20000 flip 21", He3Status::ChecksumMismatch, 20000, 0x32c58f2d037becffull},
    {"text 20000 flip 33", He3Status::ChecksumMismatch, 20000, 0xbc4e58a69d788cd0ull},
    {"text 20000 flip 37", He3Status::ChecksumMismatch, 20000, 0xf62c6ada569d4f5bull},
    {"text 20000 flip 1593", He3Status::ChecksumMismatch, 19999, 0x6d1e1f041fdf16abull},
    {"text 20000 flip 8450", He3Status::ChecksumMismatch, 20000, 0x23f67d33fa1ce06dull},
    {"text 20000 flip 5620", He3Status::ChecksumMismatch, 19998, 0x890fe0f803e1f599ull},
    {"text 20000 flip 4678", He3Status::ChecksumMismatch, 19999, 0xb040eb1825417c1full},
    {"text 20000 flip 4801", He3Status::ChecksumMismatch, 20000, 0x91f9265f616c06e4ull},
    {"text 20000 flip 8512", He3Status::ChecksumMismatch, 19999, 0xd50d9c594e741275ull},
    {"text 20000 flip 4016", He3Status::ChecksumMismatch, 19999, 0x575bde8936f98f24ull},
    {"text 20000 flip 9965", He3Status::ChecksumMismatch, 20000, 0x84d1c06a9f4df4a5ull},
    {"text 20000 N -1", He3Status::ChecksumMismatch, 19999, 0x540974820d84f906ull},
    {"text 20000 N 1", He3Status::ChecksumMismatch, 20000, 0x510a5bfcf8f3c339ull},
    {"text 20000 N 1000", He3Status::ChecksumMismatch, 20000, 0x510a5bfcf8f3c339ull},
    {"text 20000 checksum", He3Status::ChecksumMismatch, 20000, 0x510a5bfcf8f3c339ull},
    {"text 20000 extra bytes", He3Status::Ok, 20000, 0x510a5bfcf8f3c339ull},
    {"binary 5000 cut 4", He3Status::Corrupt, 4, 0x4a0e9ed8fdd53d36ull},
    {"binary 5000 cut 10", He3Status::Corrupt, 10, 0x2ec63f6514e445c2ull},
    {"binary 5000 cut 11", He3Status::Corrupt, 11, 0x5f237bc27fe28a59ull},
    {"binary 5000 cut 522", He3Status::Corrupt, 522, 0xe5f5a2fe675ac96cull},
    {"binary 5000 cut 524", He3Status::Corrupt, 524, 0x72452119a0e59142ull},
    {"binary 5000 cut 781", He3Status::ChecksumMismatch, 0, 0xcbf29ce484222325ull},
    {"binary 5000 cut 782", He3Status::ChecksumMismatch, 1, 0xaf63cd4c8601d30full},
    {"binary 5000 cut 789", He3Status::ChecksumMismatch, 8, 0x36aba93f2b278c90ull},
    {"binary 5000 cut 2887", He3Status::ChecksumMismatch, 2111, 0x30556124aaeda023ull},
    {"binary 5000 cut 5774", He3Status::ChecksumMismatch, 4999, 0x2d104238b35c6ef2ull},
    {"binary 5000 flip 188", He3Status::Corrupt, 5775, 0xeb5e79de8342e688ull},
    {"binary 5000 flip 57", He3Status::Corrupt, 5775, 0xc5e743ee4fcf47fbull},
    {"binary 5000 flip 439", He3Status::Corrupt, 5775, 0x0810bb9561b2b9a4ull},
    {"binary 5000 flip 374", He3Status::Corrupt, 5775, 0x405c29c85df0ce1aull},
    {"binary 5000 flip 2399", He3Status::ChecksumMismatch, 5000, 0x5c28f78c3543a872ull},
    {"binary 5000 flip 5088", He3Status::ChecksumMismatch, 5000, 0x83bb8f01653098eaull},
    {"binary 5000 flip 3249", He3Status::ChecksumMismatch, 5000, 0xc523bc6bac8e16c6ull},
    {"binary 5000 flip 843", He3Status::ChecksumMismatch, 5000, 0x028a497854a6886dull},
    {"binary 5000 flip 3945", He3Status::ChecksumMismatch, 5000, 0xaf2446d11e1d6321ull},
    {"binary 5000 flip 1736", He3Status::ChecksumMismatch, 5000, 0x38e91bde68788fc9ull},
    {"binary 5000 flip 2527", He3Status::ChecksumMismatch, 5000, 0x95fdf5478eb0bd61ull},
    {"binary 5000 flip 4967", He3Status::ChecksumMismatch, 5000, 0x866b7dd20d0e3f66ull},
    {"binary 5000 N -1", He3Status::ChecksumMismatch, 4999, 0x2d104238b35c6ef2ull},
    {"binary 5000 N 1", He3Status::ChecksumMismatch, 5000, 0xef0f6458c610633aull},
    {"binary 5000 N 1000", He3Status::ChecksumMismatch, 5000, 0xef0f6458c610633aull},
    {"binary 5000 checksum", He3Status::ChecksumMismatch, 5000, 0xef0f6458c610633aull},
    {"binary 5000 extra bytes", He3Status::Ok, 5000, 0xef0f6458c610633aull},
    {"geometric 9000 cut 4", He3Status::Corrupt, 4, 0x4a0e9ed8fdd53d36ull},
    {"geometric 9000 cut 10", He3Status::Corrupt, 10, 0x9b4ebf6321f819fcull},
    {"geometric 9000 cut 11", He3Status::Corrupt, 11, 0xdee93172b8942734ull},
    {"geometric 9000 cut 60", He3Status::Corrupt, 60, 0x00f25be6162e36d9ull},
    {"geometric 9000 cut 62", He3Status::Corrupt, 62, 0xd46e2ae0f5ac667full},
    {"geometric 9000 cut 86", He3Status::ChecksumMismatch, 0, 0xcbf29ce484222325ull},
    {"geometric 9000 cut 87", He3Status::ChecksumMismatch, 1, 0xaf63bd4c8601b7dfull},
    {"geometric 9000 cut 94", He3Status::ChecksumMismatch, 24, 0xa4e93bd820b947e2ull},
    {"geometric 9000 cut 1698", He3Status::ChecksumMismatch, 4362, 0x026fb7632d19b30dull},
    {"geometric 9000 cut 3396", He3Status::ChecksumMismatch, 8997, 0x0e27e5aa0447d2f6ull},
    {"geometric 9000 flip 28", He3Status::Corrupt, 3397, 0xebdf9eecc535a973ull},
    {"geometric 9000 flip 28", He3Status::Corrupt, 3397, 0x9c3ffbda238fe2f0ull},
    {"geometric 9000 flip 13", He3Status::ChecksumMismatch, 9000, 0xaf3bd7a7dae396bfull},
    {"geometric 9000 flip 41", He3Status::Ok, 9000, 0x1ae9cb0f2a88813dull},
    {"geometric 9000 flip 3373", He3Status::ChecksumMismatch, 9000, 0xf9b8aa0704ed192eull},
    {"geometric 9000 flip 801", He3Status::ChecksumMismatch, 9000, 0xc37627c4e1706a11ull},
    {"geometric 9000 flip 979", He3Status::ChecksumMismatch, 8999, 0xf9525447ce81087bull},
    {"geometric 9000 flip 1850", He3Status::ChecksumMismatch, 9000, 0x2da06934c1e867abull},
    {"geometric 9000 flip 265", He3Status::ChecksumMismatch, 8998, 0xcab511e8311241a0ull},
    {"geometric 9000 flip 2980", He3Status::ChecksumMismatch, 9000, 0xc03bfc9af1cb3ff4ull},
    {"geometric 9000 flip 2443", He3Status::Ok, 9000, 0x284ae45fc1e0597dull},
    {"geometric 9000 flip 2181", He3Status::ChecksumMismatch, 9000, 0xe41781f71d564fd6ull},
    {"geometric 9000 N -1", He3Status::ChecksumMismatch, 8999, 0x8750fe96057fd1f5ull},
    {"geometric 9000 N 1", He3Status::ChecksumMismatch, 9000, 0x6e728feb5831c6b5ull},
    {"geometric 9000 N 1000", He3Status::ChecksumMismatch, 9000, 0x6e728feb5831c6b5ull},
    {"geometric 9000 checksum", He3Status::ChecksumMismatch, 9000, 0x6e728feb5831c6b5ull},
    {"geometric 9000 extra bytes", He3Status::Ok, 9000, 0x6e728feb5831c6b5ull},
    {"runs cut 4", He3Status::Corrupt, 4, 0x4a0e9ed8fdd53d36ull},
    {"runs cut 10", He3Status::Corrupt, 10, 0x05965a9e1f79cfabull},
    {"runs cut 11", He3Status::Corrupt, 11, 0xf84ba5af7bfbdf91ull},
    {"runs cut 18", He3Status::Corrupt, 18, 0x4d4e8d65049e0876ull},
    {"runs cut 20", He3Status::ChecksumMismatch, 0, 0xcbf29ce484222325ull},
    {"runs cut 20", He3Status::ChecksumMismatch, 0, 0xcbf29ce484222325ull},
    {"runs cut 21", He3Status::ChecksumMismatch, 4, 0xfc14b783ee0517ceull},
    {"runs cut 28", He3Status::ChecksumMismatch, 32, 0x8438caf7f954cde6ull},
    {"runs cut 1116", He3Status::ChecksumMismatch, 4384, 0x21f057f79bb6980bull},
    {"runs cut 2232", He3Status::ChecksumMismatch, 8848, 0x8002e2b3cd5d9e34ull},
    {"runs flip 11", He3Status::ChecksumMismatch, 8850, 0x265c4ed51caa37f8ull},
    {"runs flip 12", He3Status::Corrupt, 2233, 0x32e22d386e009b6dull},
    {"runs flip 16", He3Status::Corrupt, 2233, 0x0a3870e41be0db41ull},
    {"runs flip 11", He3Status::ChecksumMismatch, 8850, 0xf22b620eb4622a30ull},
    {"runs flip 2221", He3Status::ChecksumMismatch, 8850, 0xce333b79f4667f36ull},
    {"runs flip 1702", He3Status::ChecksumMismatch, 8850, 0x8c52d4fcda3f14b2ull},
    {"runs flip 588", He3Status::ChecksumMismatch, 8850, 0x733d034ba04905c1ull},
    {"runs flip 1554", He3Status::ChecksumMismatch, 8850, 0x4e7a7b75518a2ed4ull},
    {"runs flip 1216", He3Status::ChecksumMismatch, 8850, 0xfa6104c8b5eddd45ull},
    {"runs flip 2041", He3Status::ChecksumMismatch, 8850, 0x8c766219cc040ae4ull},
    {"runs flip 462", He3Status::ChecksumMismatch, 8850, 0x6c206a9ea00269e2ull},
    {"runs flip 25", He3Status::ChecksumMismatch, 8850, 0x11dfc70b1be7fe24ull},
    {"runs N -1", He3Status::ChecksumMismatch, 8849, 0xe2858585f613fe8aull},
    {"runs N 1", He3Status::Ok, 8851, 0xac37b7d02222a470ull},
    {"runs N 1000", He3Status::ChecksumMismatch, 8852, 0xc551c6aa00dd6a50ull},
    {"runs checksum", He3Status::ChecksumMismatch, 8850, 0xfce0d2a123fa31d0ull},
    {"runs extra bytes", He3Status::Ok, 8850, 0xfce0d2a123fa31d0ull},
    {"fibonacci cut 4", He3Status::Corrupt, 4, 0x4a0e9ed8fdd53d36ull},
    {"fibonacci cut 10", He3Status::Corrupt, 10, 0xd9f194003ee3e63bull},
    {"fibonacci cut 11", He3Status::Corrupt, 11, 0x3964b76add403641ull},
    {"fibonacci cut 54", He3Status::Corrupt, 54, 0xe0bd010a452c1ef9ull},
    {"fibonacci cut 56", He3Status::Corrupt, 56, 0x8984cf5371772d95ull},
    {"fibonacci cut 87", He3Status::ChecksumMismatch, 0, 0xcbf29ce484222325ull},
    {"fibonacci cut 88", He3Status::ChecksumMismatch, 3, 0x8933341ba4e1b9e2ull},
    {"fibonacci cut 95", He3Status::ChecksumMismatch, 24, 0x03a803961d8e0b8dull},
    {"fibonacci cut 7629", He3Status::ChecksumMismatch, 22946, 0xab7b66bd96279b4full},
    {"fibonacci cut 15257", He3Status::ChecksumMismatch, 46364, 0x0f8028880d247576ull},
    {"fibonacci flip 28", He3Status::Corrupt, 15258, 0xc8482ec32619047cull},
    {"fibonacci flip 42", He3Status::Corrupt, 15258, 0x5ed590ca353bb192ull},
    {"fibonacci flip 65", He3Status::Corrupt, 15258, 0x7c8d9f52327a5165ull},
    {"fibonacci flip 29", He3Status::ChecksumMismatch, 46367, 0xfb929b24e4b48679ull},
    {"fibonacci flip 7371", He3Status::ChecksumMismatch, 46367, 0x02a924a352fe5506ull},
    {"fibonacci flip 12134", He3Status::Ok, 46367, 0xfab54f17880d37a6ull},
    {"fibonacci flip 11917", He3Status::ChecksumMismatch, 46367, 0xdea8524b9574d7e4ull},
    {"fibonacci flip 2535", He3Status::ChecksumMismatch, 46367, 0xcf96e162bde9d079ull},
    {"fibonacci flip 4965", He3Status::ChecksumMismatch, 46367, 0x4f36fc2367ecf405ull},
    {"fibonacci flip 5938", He3Status::ChecksumMismatch, 46366, 0xfed8b6f894958b0eull},
    {"fibonacci flip 10485", He3Status::ChecksumMismatch, 46367, 0x4549032212d70dbfull},
    {"fibonacci flip 7528", He3Status::ChecksumMismatch, 46367, 0xf074c30d686121e0ull},
    {"fibonacci N -1", He3Status::ChecksumMismatch, 46366, 0x594a62ba5b419150ull},
    {"fibonacci N 1", He3Status::ChecksumMismatch, 46368, 0xdd20ad46e525cdc0ull},
    {"fibonacci N 1000", He3Status::ChecksumMismatch, 46368, 0xdd20ad46e525cdc0ull},
    {"fibonacci checksum", He3Status::ChecksumMismatch, 46367, 0xfaf77aa9106a9ba8ull},
    {"fibonacci extra bytes", He3Status::Ok, 46367, 0xfaf77aa9106a9ba8ull},
};

TEST(He3Test, DamagedFormsDecodeAsRecorded) {
    const auto forms = DamagedForms();
    // Both size and name are ASSERTs: the table is indexed by the position in `forms`, and after
    // one form out of step the later rows would be compared with the wrong forms.
    ASSERT_EQ(forms.size(), std::size(kRecordedDecodes));
    for (size_t i = 0; i < forms.size(); ++i) {
        const RecordedDecode& r = kRecordedDecodes[i];
        ASSERT_EQ(forms[i].first, r.what);
        Bytes d = forms[i].second;
        // Some damaged forms are recorded as Ok, because the XOR cannot tell them apart. Flipping
        // both code bits of the sample {7, 9} gives {9, 7}, with the same length and the same
        // checksum; the hash below still tells the two apart.
        EXPECT_EQ(Decode(d), r.status) << r.what;
        EXPECT_EQ(d.size(), r.size) << r.what;
        EXPECT_EQ(Fnv1a(d), r.hash) << r.what;
    }
}

// ---- Long streams against the plain decoder ----
//
// Long data is decoded by several readers at once, the later ones starting
// at guessed bits a third and two thirds of the way through each stretch of
// 10,000 data bytes between checkpoints. These forms put bad bits, cuts and
// wrong lengths on either side of those starts and in codes longer than a
// table lookup; every one must decode exactly as the plain bit-by-bit decoder
// does.

size_t DataStartOf(const Bytes& form) {
    // The header, the pairs and the packed codes rounded up to a whole byte. The table is trusted
    // as it stands, so this is for forms whose table has not been damaged.
    const size_t c = ReadC(form);
    size_t tableBits = 0;
    for (size_t i = 0; i < c; ++i) tableBits += form[12 + 2 * i];
    return 11 + 2 * c + (tableBits + 7) / 8;
}

// Four long forms with different code lengths, first as they are and then with damage placed
// around the later readers' starts. From byte 20,000 to 30,000 of the data those starts lie near
// 23,333 and 26,667, and from 10,000 to 20,000 near 13,333 and 16,667.
std::vector<std::pair<std::string, Bytes>> LongForms() {
    std::mt19937 rng(90);
    std::vector<std::pair<std::string, Bytes>> bases;
    bases.push_back({"text", Encode(MakeText(400000, 21))});
    bases.push_back({"geometric", Encode(MakeData(Shape::Geometric, 400000, rng))});
    {
        // Codes of 1 to 31 bits, mostly longer than a table lookup.
        std::vector<size_t> symbols;
        Bytes plain;
        for (int i = 0; i < 50000; ++i) {
            // A quarter of the symbols have codes of 1 to 4 bits, the others of 11 to 31. In
            // LongestCodes the position equals the byte value, so s serves both as symbol and as
            // expected output.
            const size_t s = rng() % 4 == 0 ? rng() % 4 : 10 + rng() % 21;
            symbols.push_back(s);
            plain.push_back(static_cast<uint8_t>(s));
        }
        bases.push_back({"long codes", BuildStream(LongestCodes(), symbols, 50000, XorAll(plain))});
    }
    // An incomplete code (111 unused), valid as it stands, and with "111"
    // planted in it: before, at and after the later readers' starts.
    const std::vector<Code> abc = {{'a', {0}}, {'b', {1, 0}}, {'c', {1, 1, 0}}};
    std::vector<size_t> symbols;
    Bytes plain;
    for (int i = 0; i < 600000; ++i) {
        symbols.push_back(rng() % 3);
        // The positions 0, 1, 2 stand for 'a', 'b', 'c' in the order of `abc`, so the checksum is
        // that of the bytes the codes decode to.
        plain.push_back(static_cast<uint8_t>('a' + symbols.back()));
    }
    const Bytes incomplete = BuildStream(abc, symbols, 600000, XorAll(plain));
    bases.push_back({"incomplete code", incomplete});

    // A copy, so that the undamaged forms are tested too and the loops below can add to `forms`
    // while walking through `bases`.
    std::vector<std::pair<std::string, Bytes>> forms = bases;
    const size_t incompleteStart = DataStartOf(incomplete);
    for (size_t at : {15000, 23330, 23334, 24000, 26660, 26668, 28000, 29999, 100003}) {
        Bytes f = incomplete;
        // Twenty-four ones in a row. Whatever code was under way, three ones at most lead to the
        // unused branch, so the stream is corrupt as soon as the true position reaches them.
        for (size_t b = 0; b < 3; ++b) f[incompleteStart + at + b] = 0xff;
        forms.push_back({"incomplete code, bad bits at " + std::to_string(at), f});
    }
    for (const auto& [name, base] : bases) {
        const size_t dataStart = DataStartOf(base);
        const size_t dataBytes = base.size() - dataStart;
        for (size_t at : {size_t{13333}, size_t{16667}, size_t{23336}, size_t{26670}, size_t{27777},
                          dataBytes / 2 + 1, dataBytes - 3}) {
            Bytes f = base;
            f[dataStart + at] ^= 0x5a;
            forms.push_back({name + " flip " + std::to_string(at), f});
        }
        // Cuts just past a later reader's start, inside its stretch, and a few bytes to either
        // side of the 30,000-byte checkpoint, besides one near the middle.
        for (size_t at : {size_t{23335}, size_t{26000}, size_t{29995}, size_t{30004}, dataBytes / 2 + 1}) {
            Bytes f = base;
            f.resize(dataStart + at);
            forms.push_back({name + " cut " + std::to_string(at), f});
        }
        // Taking 70,000 from the long codes' N of 50,000 wraps to 0xFFFFB1E0, over the limit and
        // therefore refused. The other three bases just stop that much earlier, and 5 more than N
        // asks for output the data was not made for.
        for (int delta : {-70000, -1, 5}) {
            Bytes f = base;
            const uint32_t n = ReadN(f) + static_cast<uint32_t>(delta);
            for (int k = 0; k < 4; ++k) f[5 + static_cast<size_t>(k)] = static_cast<uint8_t>(n >> (8 * k));
            forms.push_back({name + " N " + std::to_string(delta), f});
        }
        Bytes f = base;
        f[4] ^= 1;
        forms.push_back({name + " checksum", f});
        f = base;
        f.insert(f.end(), 100, 0xa5);
        forms.push_back({name + " extra bytes", f});
    }
    return forms;
}

TEST(He3Test, LongFormsDecodeAsThePlainDecoder) {
    for (const auto& [name, form] : LongForms()) {
        Bytes expected;
        // On a refusal the plain decoder leaves `expected` empty while Decode leaves the form in
        // the buffer, so the two outcomes are compared in different ways below.
        const He3Status status = reference::DecodeHe3(form, expected);
        Bytes data = form;
        EXPECT_EQ(Decode(data), status) << name;
        if (status == He3Status::Ok || status == He3Status::ChecksumMismatch) {
            EXPECT_EQ(data.size(), expected.size()) << name;
            EXPECT_TRUE(data == expected) << name;
        } else {
            EXPECT_TRUE(data == form) << name;
        }
    }
}

// The plain decoder agrees with the recorded damaged forms too, so it is a
// fair judge of the long ones.
TEST(He3Test, ThePlainDecoderGivesTheRecordedDecodes) {
    const auto forms = DamagedForms();
    ASSERT_EQ(forms.size(), std::size(kRecordedDecodes));
    for (size_t i = 0; i < forms.size(); ++i) {
        Bytes d;
        const He3Status status = reference::DecodeHe3(forms[i].second, d);
        EXPECT_EQ(status, kRecordedDecodes[i].status) << kRecordedDecodes[i].what;
        // The hash is compared for decoded forms alone: for a refused one the record holds the
        // hash of the unchanged input, and `d` is empty.
        if (status == He3Status::Ok || status == He3Status::ChecksumMismatch) {
            EXPECT_EQ(Fnv1a(d), kRecordedDecodes[i].hash) << kRecordedDecodes[i].what;
        }
    }
}

// ---- Work: events, progress and abort ----

class RecordingHost : public suite::WorkHost {
public:
    void SetProgress(int percent) override { progress.push_back(percent); }
    // Events are counted before the triggers are looked at, so abortAt = 1 means the first event,
    // and 0 turns a trigger off. The three ways to stop differ in where they act: RequestAbort
    // goes to the Work, `closing` is told by the return value, and `stop` is told by
    // StopRequested. Once set, `closing` and `stop` stay set.
    bool PumpEvents() override {
        ++events;
        if (abortAt > 0 && events == abortAt && work) work->RequestAbort();
        if (closeAt > 0 && events == closeAt) closing = true;
        if (stopAt > 0 && events == stopAt) stop = true;
        return !closing;
    }
    bool StopRequested() const override { return stop; }
    std::vector<int> progress;
    int events = 0;
    int abortAt = 0;
    int closeAt = 0;  // the program closes during this event: events answer false
    int stopAt = 0;   // the user presses the host's Stop during this event
    bool closing = false;
    bool stop = false;
    // Not owned. The Work is built with a pointer to this host, so it can be filled in only
    // afterwards; while it is null, abortAt has no effect.
    Work* work = nullptr;
};

TEST(He3Test, EncoderEventsAndProgress) {
    const Bytes original = MakeText(25000, 3);
    RecordingHost host;
    Work work(&host);
    Bytes data = original;
    ASSERT_EQ(HuffmanEncode(data, work), He3Status::Ok);
    ASSERT_TRUE(IsHe3(data));
    // 25 counting checkpoints (0, 1,000, ... 24,000), 3 checksum (0, 10,000,
    // 20,000) and 3 packing ones.
    EXPECT_EQ(host.events, 25 + 3 + 3);
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress.front(), 0);
    // Counting: 0..3 (3 * 24,000 / 25,000 = 2.88 -> 3); checksum 3, 4, 5
    // (3 + 3 * 20,000 / 25,000 = 5.4 -> 5); packing 6, 24, 41.
    EXPECT_EQ(host.progress, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 24, 41}));
}

TEST(He3Test, DecoderEventsAndProgress) {
    const Bytes original = MakeText(100000, 4);
    Bytes data = Encode(original);
    // Taken before decoding, because the decoder replaces `data` with its output.
    const size_t inputSize = data.size();
    RecordingHost host;
    Work work(&host);
    ASSERT_EQ(HuffmanDecode(data, work), He3Status::Ok);
    EXPECT_TRUE(data == original);
    ASSERT_FALSE(host.progress.empty());
    EXPECT_GE(host.progress.front(), 45);
    for (size_t i = 0; i < host.progress.size(); ++i) {
        EXPECT_GE(host.progress[i], 45);
        EXPECT_LE(host.progress[i], 100);
    }
    // Data checkpoints: one per started 10,000 input bytes of data; output
    // checkpoints: 10 (0, 10,000, ... 90,000).
    EXPECT_GE(host.events, 10 + 1);
    EXPECT_LE(static_cast<size_t>(host.events), 10 + inputSize / 10000 + 1);
    EXPECT_EQ(host.progress.back(), 95);  // 50 + 50 * 90,000 / 100,000
}

TEST(He3Test, AbortIsHonoured) {
    const Bytes original = MakeText(60000, 6);
    const Bytes encoded = Encode(original);
    // For 60,000 bytes there are 60 counting checkpoints, at 0 to 59,000, and then 6 for the
    // checksum. The numbers 1, 2 and 30 therefore stop the counting, and 61, 62 and 65 the
    // checksum.
    for (int abortAt : {1, 2, 30, 61, 62, 65}) {
        RecordingHost host;
        Work work(&host);
        // Has to be set after the Work exists and before the encoding starts, or abortAt would
        // request nothing.
        host.work = &work;
        host.abortAt = abortAt;
        Bytes data = original;
        EXPECT_EQ(HuffmanEncode(data, work), He3Status::Aborted) << abortAt;
        EXPECT_TRUE(data == original) << abortAt;
        // The event that raises the abort must also be the last one: no further checkpoint may
        // pump events.
        EXPECT_EQ(host.events, abortAt);
    }
    for (int abortAt : {1, 2, 5, 8}) {
        RecordingHost host;
        Work work(&host);
        host.work = &work;
        host.abortAt = abortAt;
        Bytes data = encoded;
        EXPECT_EQ(HuffmanDecode(data, work), He3Status::Aborted) << abortAt;
        EXPECT_TRUE(data == encoded) << abortAt;
        EXPECT_EQ(host.events, abortAt);
    }
    // The host's Stop and the program closing stop the work the same way.
    for (const auto& [closeAt, stopAt] : {std::pair{3, 0}, std::pair{0, 3}}) {
        RecordingHost host;
        host.closeAt = closeAt;
        host.stopAt = stopAt;
        Work work(&host);
        Bytes data = original;
        EXPECT_EQ(HuffmanEncode(data, work), He3Status::Aborted) << closeAt << stopAt;
        EXPECT_TRUE(data == original);
        EXPECT_EQ(host.events, 3);
    }
    // An abort raised before the work starts stops it at the first checkpoint.
    Work work;
    // The request stays with the Work, so one call stops the encoding and the decoding below
    // alike. The empty input still gives Ok with this same Work, as it reaches no checkpoint.
    work.RequestAbort();
    Bytes data = original;
    EXPECT_EQ(HuffmanEncode(data, work), He3Status::Aborted);
    data = encoded;
    EXPECT_EQ(HuffmanDecode(data, work), He3Status::Aborted);
    // The empty input and the stored form need no work and finish.
    Bytes empty;
    EXPECT_EQ(HuffmanEncode(empty, work), He3Status::Ok);
}

// ---- The form in pieces ----

// Cuts of `size` bytes: pieces of one to a few bytes, then longer ones, in
// random turns, so that cuts fall inside the header, the table, long codes
// and the data's last bytes alike.
std::vector<size_t> RandomCuts(size_t size, std::mt19937& rng) {
    // The pieces add up to `size` and none is empty, so the loop ends; a size of 0 gives no
    // pieces.
    std::vector<size_t> pieces;
    for (size_t left = size; left > 0;) {
        // The limit is 9, 300 or 70,000, each in about a third of the turns, and is drawn anew for
        // each piece.
        const size_t most = rng() % 3 == 0 ? 9 : rng() % 2 == 0 ? 300 : 70000;
        const size_t piece = std::min(left, 1 + rng() % most);
        pieces.push_back(piece);
        left -= piece;
    }
    return pieces;
}

// Decodes `form` in the given pieces, each from a buffer of its own; the
// output is gathered piece by piece unless `keepOutput`.
He3Status DecodeInPieces(const Bytes& form, const std::vector<size_t>& pieces, bool keepOutput, Bytes& out) {
    Work work;
    // The decoder is told the full size of the form before the first piece, so it can judge
    // lengths in the header without having seen the end.
    He3Decoder decoder(form.size(), work);
    out.clear();
    size_t at = 0;
    for (const size_t piece : pieces) {
        // Each piece lives in a vector that is gone at the end of the turn. A decoder that kept a
        // pointer into an earlier piece, instead of copying the bits it still needs, would read
        // freed memory.
        const Bytes copy(form.begin() + static_cast<std::ptrdiff_t>(at),
                         form.begin() + static_cast<std::ptrdiff_t>(at + piece));
        decoder.Feed(copy.data(), copy.size());
        at += piece;
        if (keepOutput) continue;
        out.insert(out.end(), decoder.Output().begin(), decoder.Output().end());
        // Emptied after it was gathered; otherwise the next turn would append the same bytes
        // again. It also tries the decoder with its earlier output taken away.
        decoder.DropOutput();
    }
    // Finish may still decode what the last piece left over, so the output is collected once more
    // after it and not before.
    const He3Status status = decoder.Finish();
    if (keepOutput) {
        decoder.MoveResultInto(out, 0);
    } else {
        out.insert(out.end(), decoder.Output().begin(), decoder.Output().end());
    }
    return status;
}

TEST(He3Test, AnyCutOfAFormDecodesAsTheWholeForm) {
    std::vector<std::pair<std::string, Bytes>> forms;
    for (const auto& [name, original] : Samples()) forms.push_back({name, Encode(original)});
    for (auto& form : DamagedForms()) forms.push_back(std::move(form));
    for (auto& form : ForgedCases()) forms.push_back({form.what, std::move(form.stream)});
    std::mt19937 rng(61);
    // Unlike in RandomStreamsBehindTheIdentification, C is made small in each stream long enough
    // to have one, so more of them get as far as the code table.
    for (int i = 0; i < 200; ++i) {
        Bytes data = {0x48, 0x45, 0x33, 0x0D};
        for (size_t k = rng() % 600; k > 0; --k) data.push_back(static_cast<uint8_t>(rng()));
        if (data.size() > 10) {
            data[9] = static_cast<uint8_t>(rng() % 8);
            data[10] = 0;
        }
        forms.push_back({"random stream " + std::to_string(i), data});
    }
    forms.push_back({"byte codes", Encode(MakeData(Shape::Uniform256, 30000, rng))});
    for (auto& form : LongForms()) forms.push_back(std::move(form));

    for (const auto& [name, form] : forms) {
        Bytes whole = form;
        // The whole-buffer decoder is the yardstick here; other tests hold it against the records
        // and the plain decoder.
        const He3Status status = Decode(whole);
        const bool decoded = status == He3Status::Ok || status == He3Status::ChecksumMismatch;
        // The long forms get two cuts and the others six. Odd cuts leave the output in the decoder
        // until the end, and even ones take it away piece by piece, so both ways are tried on each
        // form.
        const int cuts = form.size() > 100000 ? 2 : 6;
        for (int cut = 0; cut < cuts; ++cut) {
            std::vector<size_t> pieces = RandomCuts(form.size(), rng);
            // One byte at a time makes a cut at each possible place. It is kept to forms of at
            // most 100,000 bytes, as each piece costs a buffer and a call.
            if (cut == 0 && form.size() <= 100000) pieces.assign(form.size(), 1);  // byte by byte
            Bytes out;
            EXPECT_EQ(DecodeInPieces(form, pieces, cut % 2 == 1, out), status) << name << ", cut " << cut;
            // For a refused form `whole` still holds the input, while the pieces may have given
            // some output before the fault was met, so the status alone is compared.
            if (decoded) {
                EXPECT_TRUE(out == whole) << name << ", cut " << cut;
            }
        }
    }
}

}  // namespace
}  // namespace lockcore
