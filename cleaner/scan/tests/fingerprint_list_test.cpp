/*
 * Feeds fingerprint lists, built as raw bytes in memory, to the reader and checks the samples it
 * takes and the lines it refuses. A line holds a digest, a size and a name, parted by colons. One
 * table covers encodings, line ends, duplicates and limits; the later tests follow the refused
 * lines into the message shown to the user, and a written list back through the reader. No test
 * touches a file or shares state with another.
 */
#include "cleaner/scan/fingerprint_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace purgex {
namespace {

// The same digest in both letter cases. Samples are expected under the upper-case form whichever
// was read, so a duplicate is found across cases.
constexpr char kLowerA[] = "0123456789abcdef0123456789abcdef";
constexpr char kUpperA[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kB[] = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The text as UTF-16 with its mark, little- or big-endian.
std::vector<uint8_t> Utf16(const std::u16string& text, bool bigEndian) {
    std::vector<uint8_t> out =
        bigEndian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
    for (char16_t unit : text) {
        // For U+00E9 hi is 00 and lo is E9: big-endian writes 00 E9, little-endian E9 00. A
        // character beyond the BMP passes through as its two surrogates.
        const auto hi = static_cast<uint8_t>(unit >> 8), lo = static_cast<uint8_t>(unit & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

struct Expected {
    std::string fingerprint;
    uint64_t size;
    std::wstring name;
};
// Line numbers start at 1 and count accepted lines too, so they point into the list as the user
// sees it.
struct Refused {
    size_t number;
    LineProblem problem;
};

struct ReadCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<Expected> samples;
    std::vector<Refused> refused;
};

TEST(FingerprintList, ReadsLinesAsATable) {
    const std::string a = kLowerA, A = kUpperA, b = kB;
    const std::vector<ReadCase> cases = {
        {"one line, lower case, no line end", Bytes(a + ":68:Eicar"), {{A, 68, L"Eicar"}}, {}},
        {"upper case, LF", Bytes(A + ":1:x\n"), {{A, 1, L"x"}}, {}},
        {"colons belong to the name",
         Bytes(A + ":12:Win.Trojan:Agent::7\n"),
         {{A, 12, L"Win.Trojan:Agent::7"}},
         {}},
        {"CR LF, comments, empty and blank lines",
         Bytes("# shared list\r\n\r\n  \t\r\n" + A + ":5:first\r\n  # indented comment\r\n" + b +
               ":6:second\r\n"),
         {{A, 5, L"first"}, {b, 6, L"second"}},
         {}},
        {"UTF-8 mark and a name beyond ASCII",
         Bytes("\xEF\xBB\xBF" + A + ":7:vi\xE1\xBB\x87t\n"),
         {{A, 7, L"vi\u1EC7t"}},
         {}},
        {"UTF-16 little-endian with its mark",
         Utf16(u"0123456789abcdef0123456789abcdef:9:t\u00E9st\r\n", false),
         {{A, 9, L"t\u00E9st"}},
         {}},
        {"UTF-16 big-endian with its mark",
         Utf16(u"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF:3:big\n", true),
         {{b, 3, L"big"}},
         {}},
        {"a fingerprint twice with its size: the first kept, in either case",
         Bytes(A + ":5:one\n" + a + ":5:two\n" + b + ":5:three\n"),
         {{A, 5, L"one"}, {b, 5, L"three"}},
         {}},
        // One of the two sizes can never match: the user must hear of it.
        {"a fingerprint again with another size is refused",
         Bytes(A + ":69:typo\n" + b + ":1:other\n" + a + ":68:Eicar\n" + A + ":69:again\n"),
         {{A, 69, L"typo"}, {b, 1, L"other"}},
         {{3, LineProblem::OtherSize}}},
        {"size limits: 0 and 100,000,001 refused, 100,000,000 taken",
         Bytes(A + ":0:zero\n" + A + ":100000001:over\n" + b + ":100000000:limit\n" + A +
               ":99999999999999999999999999:huge\n"),
         {{b, 100000000, L"limit"}},
         {{1, LineProblem::Size}, {2, LineProblem::Size}, {4, LineProblem::Size}}},
        {"malformed lines by number, the rest loaded",
         Bytes("0123:5:short digest\n" + A + ":5:good\n" + A.substr(0, 31) + "G:5:not hex\n" + b +
               ":x:size not digits\n" + b + "::no size\n" + b + ":5\n" + b + ":5:\n" + b +
               " :5:space\n-5:5:x\n" + b + ":-5:negative\n" + b + ":5:tab\there\n"),
         {{A, 5, L"good"}},
         {{1, LineProblem::Malformed},
          {3, LineProblem::Malformed},
          {4, LineProblem::Malformed},
          {5, LineProblem::Malformed},
          {6, LineProblem::Malformed},
          {7, LineProblem::Malformed},
          {8, LineProblem::Malformed},
          {9, LineProblem::Malformed},
          {10, LineProblem::Malformed},
          {11, LineProblem::Malformed}}},
        {"broken UTF-8 in a name is replaced, not refused",
         Bytes(A + ":5:a\xC0\xAF" + "b\n"),
         {{A, 5, L"a\uFFFDb"}},  // an overlong form is one broken character
         {}},
        {"nothing at all", {}, {}, {}},
    };
    for (const ReadCase& c : cases) {
        const ListReading reading = ReadFingerprintList(c.bytes);
        // Must stop the test on a mismatch, since the loop below indexes the reading by the
        // expected count. The cases after it are then not run.
        ASSERT_EQ(reading.samples.size(), c.samples.size()) << c.what;
        for (size_t i = 0; i < c.samples.size(); ++i) {
            EXPECT_EQ(reading.samples[i].fingerprint, c.samples[i].fingerprint) << c.what;
            EXPECT_EQ(reading.samples[i].size, c.samples[i].size) << c.what;
            EXPECT_EQ(reading.samples[i].name, c.samples[i].name) << c.what;
        }
        ASSERT_EQ(reading.refused.size(), c.refused.size()) << c.what;
        // The count and the list agree here because no case refuses more than ten lines, below the
        // reporting limit; the next test takes them apart.
        EXPECT_EQ(reading.refusedCount, c.refused.size()) << c.what;
        for (size_t i = 0; i < c.refused.size(); ++i) {
            EXPECT_EQ(reading.refused[i].number, c.refused[i].number) << c.what;
            EXPECT_EQ(reading.refused[i].problem, c.refused[i].problem) << c.what;
        }
    }
}

TEST(FingerprintList, RefusedLinesKeepTheirTextButOnlyTheFirstTwenty) {
    std::string text = std::string(kUpperA) + ":5:good\n";
    // The good line is number 1, so bad line i stands on line i + 2: the twenty kept ones run from
    // 2 to 21, and 30 - 20 = 10 are left for the closing sentence of the message.
    for (int i = 0; i < 30; ++i) text += "bad line " + std::to_string(i) + "\r\n";
    const ListReading reading = ReadFingerprintList(Bytes(text));
    EXPECT_EQ(reading.samples.size(), 1u);
    EXPECT_EQ(reading.refusedCount, 30u);
    ASSERT_EQ(reading.refused.size(), kMaxReportedLines);
    EXPECT_EQ(reading.refused[0].number, 2u);
    EXPECT_EQ(reading.refused[0].text, L"bad line 0");  // without its CR
    EXPECT_EQ(reading.refused[19].number, 21u);
    const std::wstring message = RefusedLinesMessage(reading);
    // The line end follows the text directly: a malformed line is shown without a reason, unlike
    // the size problems in the next test.
    EXPECT_NE(message.find(L"Dong 2: bad line 0\r\n"), std::wstring::npos);
    EXPECT_NE(message.find(L"Dong 21: bad line 19\r\n... va 10 dong khac."), std::wstring::npos);
    EXPECT_EQ(message.find(L"bad line 20"), std::wstring::npos);
    EXPECT_EQ(RefusedLinesMessage(ReadFingerprintList(Bytes(std::string(kUpperA) + ":5:good\n"))), L"");
}

TEST(FingerprintList, TheMessageSaysWhyALineWasRefused) {
    const std::string A = kUpperA;
    const std::wstring message = RefusedLinesMessage(
        ReadFingerprintList(Bytes(A + ":69:typo\n" + A + ":0:zero\n" + A + ":68:Eicar\n")));
    EXPECT_NE(message.find(L"Dong 2: " + std::wstring(A.begin(), A.end()) +
                           L":0:zero  (Kich thuoc file qua nho hoac qua lon !)"),
              std::wstring::npos)
        << message;
    EXPECT_NE(message.find(L"Dong 3: " + std::wstring(A.begin(), A.end()) +
                           L":68:Eicar  (Ma nhan dang da co voi kich thuoc khac !)"),
              std::wstring::npos)
        << message;
}

TEST(FingerprintList, AnOverlongLineIsRefusedAndCutForShowing) {
    // Three times the limit in the name alone, so the line is too long whatever stands before it.
    // Digest and size are valid, which leaves the length as the ground for refusal.
    const std::string longName(kMaxListLineLength * 3, 'n');
    const ListReading reading =
        ReadFingerprintList(Bytes(std::string(kUpperA) + ":5:" + longName + "\n" + kB + ":6:after\n"));
    ASSERT_EQ(reading.samples.size(), 1u);
    EXPECT_EQ(reading.samples[0].name, L"after");
    // Exactly one refusal shows that the rest of the long line is skipped up to its line end and
    // not taken for further lines.
    ASSERT_EQ(reading.refused.size(), 1u);
    EXPECT_EQ(reading.refused[0].number, 1u);
    EXPECT_LT(reading.refused[0].text.size(), 200u);
}

TEST(FingerprintList, WritesWhatItReadsBack) {
    const std::vector<ListedSample> samples = {
        {kLowerA, 68, L"Eicar:Test"},
        {kB, 100000000, L"vi\u1EC7t \U0001F600"},
        {"not a digest", 5, L"left out"},
        {kB, 7, L"two\nlines"},  // left out: it would split into two lines
    };
    const std::vector<uint8_t> bytes = WriteFingerprintList(samples);
    // 48 bytes are the whole first line: 32 for the digest, 4 for ":68:", 10 for the name and 2
    // for CR LF. Comparing from the first byte also shows that no byte order mark is written and
    // that the lower-case digest comes out in upper case.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 48), std::string(kUpperA) + ":68:Eicar:Test\r\n");
    const ListReading reading = ReadFingerprintList(bytes);
    // Zero refusals prove that the two bad samples were left out while writing; had they been
    // written, the reader would have refused their lines.
    EXPECT_EQ(reading.refusedCount, 0u);
    ASSERT_EQ(reading.samples.size(), 2u);
    EXPECT_EQ(reading.samples[0].fingerprint, kUpperA);
    // The name holds a character beyond the BMP, so this also checks that a surrogate pair
    // survives the way out and back.
    EXPECT_EQ(reading.samples[1].name, samples[1].name);
    EXPECT_EQ(reading.samples[1].size, 100000000u);
}

}  // namespace
}  // namespace purgex
