#include "lockcore/he3.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace lockcore {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromString(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes Encode(Bytes data) {
    Work work;
    EXPECT_EQ(HuffmanEncode(data, work), He3Status::Ok);
    return data;
}

He3Status Decode(Bytes& data) {
    Work work;
    return HuffmanDecode(data, work);
}

uint8_t XorAll(const Bytes& b) {
    uint8_t x = 0;
    for (uint8_t v : b) x ^= v;
    return x;
}

bool IsHe3(const Bytes& b) {
    return b.size() >= 4 && b[0] == 'H' && b[1] == 'E' && b[2] == '3' && b[3] == '\r';
}
bool IsHe0(const Bytes& b) {
    return b.size() >= 4 && b[0] == 'H' && b[1] == 'E' && b[2] == '0' && b[3] == '\r';
}

uint32_t ReadN(const Bytes& b) {
    return b[5] | (b[6] << 8) | (b[7] << 16) | (uint32_t{b[8]} << 24);
}
unsigned ReadC(const Bytes& b) {
    return b[9] | (b[10] << 8);
}

// Text-like bytes: words of a small vocabulary, spaces, punctuation, lines.
Bytes MakeText(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"the",  "of",     "and",   "to",      "in",     "a",       "is",
                                         "that", "locker", "file",  "stub",    "cipher", "Huffman", "code",
                                         "byte", "table",  "which", "between", "every",  "window",  "HE3"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        s += kWords[rng() % (sizeof(kWords) / sizeof(kWords[0]))];
        const auto r = rng() % 20;
        s += r == 0 ? ".\r\n" : r == 1 ? ", " : " ";
    }
    s.resize(size);
    return FromString(s);
}

void ExpectRoundTrip(const Bytes& original, const std::string& what) {
    Bytes data = Encode(original);
    ASSERT_TRUE(IsHe3(data) || IsHe0(data)) << what;
    if (IsHe3(data)) {
        EXPECT_EQ(data[4], XorAll(original)) << what;
        EXPECT_EQ(ReadN(data), original.size()) << what;
    } else {
        EXPECT_EQ(data.size(), original.size() + 4) << what;
    }
    ASSERT_EQ(Decode(data), He3Status::Ok) << what;
    EXPECT_TRUE(data == original) << what;
}

// ---- Identification and stored form ----

TEST(He3Test, EmptyInputIsExactlyHe0AndDecodesToEmpty) {
    Bytes data = Encode({});
    EXPECT_EQ(data, (Bytes{0x48, 0x45, 0x30, 0x0D}));
    EXPECT_EQ(Decode(data), He3Status::Ok);
    EXPECT_TRUE(data.empty());
}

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
    ASSERT_TRUE(IsHe3(data));
    EXPECT_LT(data.size(), original.size());
    EXPECT_EQ(data[4], XorAll(original));
    EXPECT_EQ(ReadN(data), 5000u);
    EXPECT_EQ(Decode(data), He3Status::Ok);
    EXPECT_TRUE(data == original);
}

TEST(He3Test, RandomDataNeverTakesMoreDataBytesThanTheInput) {
    // A Huffman code never averages more than 8 bits a byte, so D > n cannot
    // happen; uniform random data gets 8-bit codes and D == n: still HE3, and
    // the result is the input plus header and table.
    std::mt19937 rng(99);
    Bytes original(100000);
    for (auto& b : original) b = static_cast<uint8_t>(rng() >> 24);
    Bytes data = Encode(original);
    ASSERT_TRUE(IsHe3(data));
    EXPECT_EQ(ReadC(data), 256u);
    EXPECT_EQ(data.size(), 11u + 512u + 256u + 100000u);  // all codes 8 bits
    EXPECT_EQ(Decode(data), He3Status::Ok);
    EXPECT_TRUE(data == original);
}

TEST(He3Test, DataTakingExactlyNBytesIsStillCompressed) {
    // Every byte value once: 256 codes of 8 bits, T = 8n, D = n.
    Bytes original(256);
    for (int i = 0; i < 256; ++i) original[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i);
    Bytes data = Encode(original);
    ASSERT_TRUE(IsHe3(data));
    ASSERT_EQ(data.size(), 11u + 2 * 256u + 256u + 256u);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(data[11 + 2 * static_cast<size_t>(v)], v);
        EXPECT_EQ(data[12 + 2 * static_cast<size_t>(v)], 8);
    }
    EXPECT_GT(data.size(), original.size());
    EXPECT_EQ(Decode(data), He3Status::Ok);
    EXPECT_TRUE(data == original);

    // Two values, one byte each: codes of 1 bit, T = 2, D = 1 <= n = 2.
    EXPECT_TRUE(IsHe3(Encode({7, 9})));
}

TEST(He3Test, BadIdentificationIsRejected) {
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
        EXPECT_TRUE(data == c);
    }
    EXPECT_EQ(He3ErrorText(He3Status::BadIdentification),
              "The data either was not compressed with HE3 or is corrupt (identification string not found)");
    EXPECT_EQ(He3ErrorText(He3Status::Ok), "");
    EXPECT_FALSE(He3ErrorText(He3Status::ChecksumMismatch).empty());
    EXPECT_FALSE(He3ErrorText(He3Status::Corrupt).empty());
    EXPECT_FALSE(He3ErrorText(He3Status::Aborted).empty());
}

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

Bytes MakeData(Shape shape, size_t size, std::mt19937& rng) {
    Bytes b(size);
    switch (shape) {
        case Shape::Uniform256:
            for (auto& v : b) v = static_cast<uint8_t>(rng() >> 24);
            break;
        case Shape::TwoValues:
            for (auto& v : b) v = (rng() % 10) == 0 ? 'x' : 'y';
            break;
        case Shape::Geometric: {
            std::geometric_distribution<int> g(0.3);
            for (auto& v : b) v = static_cast<uint8_t>(std::min(g(rng), 255));
            break;
        }
        case Shape::Fibonacci:  // handled separately (needs exact counts)
        case Shape::Subset: {
            const auto k = 1 + rng() % 40;
            for (auto& v : b) v = static_cast<uint8_t>(((rng() % k) * 37 + 11) & 0xff);
            break;
        }
        case Shape::Text:
            b = MakeText(size, static_cast<uint32_t>(rng()));
            break;
    }
    return b;
}

TEST(He3Test, RoundTripsOverSizesAndDistributions) {
    std::mt19937 rng(2024);
    const Shape shapes[] = {Shape::Uniform256, Shape::TwoValues, Shape::Geometric, Shape::Subset,
                            Shape::Text};
    for (Shape shape : shapes) {
        for (int trial = 0; trial < 60; ++trial) {
            const size_t size = trial < 20 ? static_cast<size_t>(trial + 1) : 1 + rng() % 30000;
            const Bytes original = MakeData(shape, size, rng);
            ExpectRoundTrip(original, "shape " + std::to_string(static_cast<int>(shape)) + " size " +
                                          std::to_string(size));
        }
    }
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
        unsigned maxLength = 0;
        for (unsigned i = 0; i < ReadC(data); ++i)
            maxLength = std::max<unsigned>(maxLength, data[12 + 2 * i]);
        EXPECT_EQ(maxLength, static_cast<unsigned>(k - 1));
        ASSERT_EQ(Decode(data), He3Status::Ok) << k;
        EXPECT_TRUE(data == original) << k;
    }
}

TEST(He3Test, LargeTextRoundTrip) {
    const Bytes original = MakeText(3 * 1000 * 1000 + 7, 5);
    ExpectRoundTrip(original, "3 MB text");
}

// ---- Hand-built streams: long codes and forged tables ----

struct Code {
    uint8_t value;
    std::vector<int> bits;  // root to leaf
};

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
    Bytes out = {0x48, 0x45, 0x33, 0x0D, checksum};
    const uint32_t un = static_cast<uint32_t>(n);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(un >> (8 * k)));
    const unsigned count = c < 0 ? static_cast<unsigned>(codes.size()) : static_cast<unsigned>(c);
    out.push_back(static_cast<uint8_t>(count & 0xff));
    out.push_back(static_cast<uint8_t>(count >> 8));
    for (const auto& code : codes) {
        out.push_back(code.value);
        out.push_back(static_cast<uint8_t>(code.bits.size()));
    }
    size_t bitPos = 0;
    for (const auto& code : codes) PutBits(out, bitPos, code.bits);
    bitPos = 0;
    for (size_t s : symbols) PutBits(out, bitPos, codes[s].bits);
    return out;
}

// Symbol j < 255 has j ones then a zero; symbol 255 has 255 ones.
std::vector<Code> LongestCodes() {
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
        const size_t s = (i % 5 == 0) ? rng() % 256 : rng() % 8;
        symbols.push_back(s);
        expected.push_back(static_cast<uint8_t>(s));
    }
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
    Bytes data = BuildStream(codes, {0, 1, 1, 0, 0}, 5, 'a' ^ 'b' ^ 'b' ^ 'a' ^ 'a');
    ASSERT_EQ(Decode(data), He3Status::Ok);
    EXPECT_EQ(data, FromString("abbaa"));
    // Data that walks into the unused branch "11" is corrupt.
    Bytes forged = BuildStream(codes, {}, 3, 0);
    size_t bitPos = 0;
    PutBits(forged, bitPos, {0, 1, 1, 0});
    EXPECT_EQ(Decode(forged), He3Status::Corrupt);
}

struct ForgedCase {
    const char* what;
    Bytes stream;
};

std::vector<ForgedCase> ForgedCases() {
    std::vector<ForgedCase> cases;
    const std::vector<Code> ab = {{'a', {0}}, {'b', {1}}};
    cases.push_back({"header cut", {0x48, 0x45, 0x33, 0x0D, 0, 1, 0, 0}});
    cases.push_back({"negative N", BuildStream(ab, {0}, -1, 'a')});
    cases.push_back({"N of INT32_MIN", BuildStream(ab, {0}, INT32_MIN, 'a')});
    cases.push_back({"duplicate value", BuildStream({{'a', {0}}, {'a', {1}}}, {0}, 1, 'a')});
    cases.push_back({"duplicate code", BuildStream({{'a', {0}}, {'b', {0}}}, {0}, 1, 'a')});
    cases.push_back({"prefix, short first", BuildStream({{'a', {0}}, {'b', {0, 1}}}, {0}, 1, 'a')});
    cases.push_back({"prefix, long first", BuildStream({{'a', {0, 1}}, {'b', {0}}}, {1}, 1, 'b')});
    cases.push_back({"zero length, C > 1", BuildStream({{'a', {}}, {'b', {1}}}, {1}, 1, 'b')});
    cases.push_back({"zero length, C = 1", BuildStream({{'a', {}}}, {}, 5, 'a')});
    cases.push_back({"no codes, N > 0", BuildStream({}, {}, 3, 0)});
    {
        Bytes s = BuildStream(ab, {0, 1}, 2, 'a' ^ 'b', 257);  // C > 256
        s.resize(11 + 2 * 257 + 40, 0);
        cases.push_back({"C = 257", s});
    }
    cases.push_back({"pairs past the end", BuildStream(ab, {}, 2, 0, 200)});
    {
        Bytes s = BuildStream({{'a', std::vector<int>(200, 0)}, {'b', std::vector<int>(200, 1)}}, {}, 0, 0);
        s.resize(s.size() - 10);
        cases.push_back({"code bits past the end", s});
    }
    {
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
    EXPECT_EQ(Decode(data), He3Status::ChecksumMismatch);
    EXPECT_EQ(data.size(), 24u);  // 18 symbols plus the 6 zero padding bits, read as 'a'
}

TEST(He3Test, EmptyPayload) {
    // N = 0: nothing decoded; the checksum of nothing is 0.
    const std::vector<Code> ab = {{'a', {0}}, {'b', {1}}};
    Bytes ok = BuildStream(ab, {}, 0, 0);
    EXPECT_EQ(Decode(ok), He3Status::Ok);
    EXPECT_TRUE(ok.empty());
    Bytes bad = BuildStream(ab, {}, 0, 5);
    EXPECT_EQ(Decode(bad), He3Status::ChecksumMismatch);
}

TEST(He3Test, WrongChecksumIsReported) {
    Bytes data = Encode(MakeText(20000, 8));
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
        const size_t step = full.size() > 2000 ? 97 : 1;
        for (size_t cut = 0; cut < full.size(); cut += step) {
            Bytes data(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
            const He3Status st = Decode(data);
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
    const size_t dataStart = 11 + 512 + 256;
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
            data[pos] = static_cast<uint8_t>(data[pos] ^ (1 + rng() % 255));
            const He3Status st = Decode(data);
            EXPECT_NE(st, He3Status::Aborted);
            if (st == He3Status::Ok) {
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

// ---- Work: events, progress and abort ----

class RecordingHost : public suite::WorkHost {
public:
    void SetProgress(int percent) override { progress.push_back(percent); }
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
    for (int abortAt : {1, 2, 30, 61, 62, 65}) {
        RecordingHost host;
        Work work(&host);
        host.work = &work;
        host.abortAt = abortAt;
        Bytes data = original;
        EXPECT_EQ(HuffmanEncode(data, work), He3Status::Aborted) << abortAt;
        EXPECT_TRUE(data == original) << abortAt;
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
    work.RequestAbort();
    Bytes data = original;
    EXPECT_EQ(HuffmanEncode(data, work), He3Status::Aborted);
    data = encoded;
    EXPECT_EQ(HuffmanDecode(data, work), He3Status::Aborted);
    // The empty input and the stored form need no work and finish.
    Bytes empty;
    EXPECT_EQ(HuffmanEncode(empty, work), He3Status::Ok);
}

}  // namespace
}  // namespace lockcore
