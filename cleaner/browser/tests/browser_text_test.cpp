/*
 * Checks the browser's text rules on literal values, without reading a disk or opening a window.
 * Tables of inputs run against exact expected strings, and the failing value or name is streamed
 * to show which row broke. The case-folding tests depend on shared state: building a
 * SmallCaseTables puts case tables in force through UseCaseTables, and destroying it takes them
 * out again. Checks of plain A-Z folding therefore have to run while no such object is alive.
 */
#include "cleaner/browser/browser_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace purgex {
namespace {

// Rounding comes before grouping: 999.5 first becomes 1000 and only then gets its separator,
// giving "1,000". An empty separator leaves the digits unbroken.
TEST(BrowserText, GroupedPatternRoundsHalvesAwayFromZeroAndGroupsByThree) {
    struct Case {
        double value;
        const wchar_t* separator;
        std::wstring expected;
    };
    // The literal in the last row is odd and above 2^53, where doubles step by 2, so it is already
    // stored as ...984 before FormatGrouped sees it.
    const std::vector<Case> cases = {
        {0, L",", L"0"},
        {0.49, L",", L"0"},
        {0.5, L",", L"1"},
        {1.5, L",", L"2"},
        {2.5, L",", L"3"},  // not to even
        {-2.5, L",", L"-3"},
        {999.4, L",", L"999"},
        {999.5, L",", L"1,000"},
        {1234567, L".", L"1.234.567"},
        {1234567, L"\u00A0", L"1\u00A0234\u00A0567"},
        {1234567, L"", L"1234567"},
        {18014398509481983.0, L",", L"18,014,398,509,481,984"},  // 2^64 bytes in Kb, as a double
    };
    for (const auto& c : cases) EXPECT_EQ(FormatGrouped(c.value, c.separator), c.expected) << c.value;
    EXPECT_EQ(FormatGrouped(uint64_t{100000000000}, L","), L"100,000,000,000");
    EXPECT_EQ(FormatGrouped(uint64_t{0}, L","), L"0");
}

// The test for zero follows the rounding, so 0.49 prints nothing while 0.5 prints "1".
TEST(BrowserText, NoZeroPatternPrintsNothingForZero) {
    EXPECT_EQ(FormatNoZero(0), L"");
    EXPECT_EQ(FormatNoZero(0.49), L"");
    EXPECT_EQ(FormatNoZero(0.5), L"1");
    EXPECT_EQ(FormatNoZero(74.5), L"75");
    EXPECT_EQ(FormatNoZero(100), L"100");
}

// Takes total bytes, then free bytes, but prints the free amount first. With 1,048,576 of
// 4,194,304 Kb free, three quarters are used, hence 75%. In the second case 1,000 of 1,024,000
// bytes are used, about 0.1%, which rounds to no digit.
TEST(BrowserText, FreeSpaceLine) {
    EXPECT_EQ(FreeSpaceLine(uint64_t{4194304} * 1024, uint64_t{1048576} * 1024, L","),
              L"1,048,576 Kb  of  4,194,304 Kb free.  (75% used.)");
    // Below half a per cent used: no digit at all before "%".
    EXPECT_EQ(FreeSpaceLine(1024000, 1023000, L","), L"999 Kb  of  1,000 Kb free.  (% used.)");
    EXPECT_EQ(FreeSpaceLine(2048, 0, L"."), L"0 Kb  of  2 Kb free.  (100% used.)");
    EXPECT_FALSE(FreeSpaceLine(0, 0, L","));  // no sizes: the line stays as it was
}

// Bytes become Kb with halves rounded up: 1536 / 1024 is 1.5 and prints 2, while 1535 stays just
// below and prints 1. The separator applies to the Kb figure, not to the file count.
TEST(BrowserText, ListingSummary) {
    EXPECT_EQ(ListingSummary(1536, 3, L","), L"2 Kb in 3 file(s)");
    EXPECT_EQ(ListingSummary(1535, 3, L","), L"1 Kb in 3 file(s)");
    EXPECT_EQ(ListingSummary(0, 0, L","), L"0 Kb in 0 file(s)");
    EXPECT_EQ(ListingSummary(uint64_t{5} << 30, 70000, L"."), L"5.242.880 Kb in 70000 file(s)");
}

TEST(BrowserText, DriveEntriesAndTooltips) {
    struct Case {
        uint32_t type;
        std::wstring tooltip;
        std::wstring entry;  // of drive x labelled DATA
    };
    // Types 0, 1 and 7 share the "Unknown" fallback. The label DATA is passed for every row but
    // appears only for the fixed drive.
    const std::vector<Case> cases = {
        {drivetype::kRemovable, L"Removable", L"[-x-]\t3\u00BD\""},
        {drivetype::kFixed, L"Fixed", L"[-x-]\tDATA"},
        {drivetype::kRemote, L"Remote", L"[-x-]\tRemote"},
        {drivetype::kCdRom, L"CD-ROM", L"[-x-]\tCD-ROM"},
        {drivetype::kRamDisk, L"RAM Disk", L"[-x-]\tRAM Disk"},
        {0, L"Unknown", L"[-x-]\tUnknown"},
        {1, L"Unknown", L"[-x-]\tUnknown"},
        {7, L"Unknown", L"[-x-]\tUnknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DriveTooltip(c.type), c.tooltip) << c.type;
        EXPECT_EQ(DriveEntryText(L'x', c.type, L"DATA"), c.entry) << c.type;
        EXPECT_EQ(DriveEntryShowsLabel(c.type), c.type == drivetype::kFixed) << c.type;
    }
    // An empty label still leaves the tab in place, so the entry keeps its two-part form.
    EXPECT_EQ(DriveEntryText(L'c', drivetype::kFixed, L""), L"[-c-]\t");
    EXPECT_EQ(DriveLetterOfEntry(L"[-c-]\tSYSTEM"), L'c');
    // Text too short to hold a letter yields the null character instead of a read past its end.
    EXPECT_EQ(DriveLetterOfEntry(L"[-"), L'\0');
}

// The cell puts the day first for reading; the key puts the year first at fixed width, so
// comparing keys as text compares times. An absent time gives empty text for both.
TEST(BrowserText, DateCellAndKeys) {
    const CalendarTime christmas{2008, 12, 25, 14, 30};
    EXPECT_EQ(DateCell(christmas), L"25/12/2008 14:30");
    EXPECT_EQ(DateKey(christmas), L"200812251430");
    const CalendarTime early{1999, 1, 2, 3, 4};
    EXPECT_EQ(DateCell(early), L"02/01/1999 03:04");
    EXPECT_EQ(DateKey(early), L"199901020304");
    EXPECT_EQ(DateCell(std::nullopt), L"");
    EXPECT_EQ(DateKey(std::nullopt), L"");

    // Padding to 11 digits makes text order match numeric order for sizes up to 99999999999.
    EXPECT_EQ(SizeKey(0), L"00000000000");
    EXPECT_EQ(SizeKey(1234567), L"00001234567");
    EXPECT_EQ(SizeKey(99999999999), L"99999999999");
    // The twelfth digit is kept, so a plain text comparison would place this key before
    // 99999999999; sorting has to allow for the length.
    EXPECT_EQ(SizeKey(100000000000), L"100000000000");  // longer than the pattern
}

// Each letter has a fixed place, with a dash where its bit is clear. The directory bit and 0x80
// have no place and change nothing.
TEST(BrowserText, AttributeLetters) {
    using namespace attr;
    EXPECT_EQ(AttributeLetters(0), L"----");
    EXPECT_EQ(AttributeLetters(kArchive), L"a---");
    EXPECT_EQ(AttributeLetters(kReadOnly | kHidden | kSystem), L"-rhs");
    EXPECT_EQ(AttributeLetters(kArchive | kReadOnly | kHidden | kSystem | kDirectory | 0x80), L"arhs");
}

TEST(BrowserText, SplitFileNameAtTheLastDot) {
    struct Case {
        std::wstring name, display, extension;
    };
    const std::vector<Case> cases = {
        {L"README", L"README", L""},
        {L"archive.tar.gz", L"archive.tar", L"gz"},
        {L".profile", L"", L"profile"},
        {L"Virus.EXE", L"Virus", L"EXE"},
        {L"t\u1EA1p.txt", L"t\u1EA1p", L"txt"},
    };
    for (const auto& c : cases) {
        const NameParts parts = SplitFileName(c.name);
        EXPECT_EQ(parts.display, c.display) << c.name;
        EXPECT_EQ(parts.extension, c.extension) << c.name;
    }
}

TEST(BrowserText, FoldedComparisonIgnoresLetterCase) {
    EXPECT_EQ(CompareFolded(L"A.TXT", L"a.txt"), 0);
    EXPECT_LT(CompareFolded(L"apple", L"Banana"), 0);
    EXPECT_LT(CompareFolded(L"ab", L"abc"), 0);
    // '_' is 0x5F, between 'B' (0x42) and 'b' (0x62), so folding to upper case would reverse this
    // result.
    EXPECT_LT(CompareFolded(L"_x", L"B"), 0);  // letters fold to lower case, after '_'
}

// Case tables as the platform side hands them over, for a few letters beyond
// A-Z: Latin-1 and Cyrillic pairs, and the Kelvin sign, which is upper case
// of its own (the platform never equates it with K) but lowers to k.
struct SmallCaseTables {
    std::vector<wchar_t> upper = std::vector<wchar_t>(kCaseTableSize), order = upper;
    SmallCaseTables() {
        for (size_t c = 0; c < kCaseTableSize; ++c) upper[c] = static_cast<wchar_t>(c);
        const std::pair<wchar_t, wchar_t> pairs[] = {
            {L'\u00C4', L'\u00E4'}, {L'\u0410', L'\u0430'}, {L'\u0411', L'\u0431'}, {L'\u042F', L'\u044F'}};
        for (wchar_t c = L'a'; c <= L'z'; ++c) upper[c] = static_cast<wchar_t>(c - L'a' + L'A');
        for (const auto& [big, small] : pairs) upper[small] = big;
        // order: the lower case of the upper case.
        std::vector<wchar_t> lower(kCaseTableSize);
        for (size_t c = 0; c < kCaseTableSize; ++c) lower[c] = static_cast<wchar_t>(c);
        for (wchar_t c = L'A'; c <= L'Z'; ++c) lower[c] = static_cast<wchar_t>(c - L'A' + L'a');
        for (const auto& [big, small] : pairs) lower[big] = small;
        lower[0x212A] = L'k';
        // Going through the upper case first brings both members of a pair to one value: a and A
        // both end as a.
        for (size_t c = 0; c < kCaseTableSize; ++c) order[c] = lower[upper[c]];
        UseCaseTables(upper.data(), order.data());
    }
    // The destructor body runs before the vectors are freed, so the pointers are withdrawn while
    // their storage still exists.
    ~SmallCaseTables() { UseCaseTables(nullptr, nullptr); }
};

TEST(BrowserText, ThePlatformsCaseTablesGiveEveryScriptItsCase) {
    const std::wstring arger = L"\u00C4rger", arbuz = L"\u0430\u0440\u0431\u0443\u0437",
                       banan = L"\u0411\u0430\u043D\u0430\u043D",
                       yabloko = L"\u042F\u0431\u043B\u043E\u043A\u043E";
    // Without the tables only A-Z have a case: the order the issue showed.
    EXPECT_FALSE(SameFolded(arger, L"\u00E4rger"));
    // Compared by bare code, U+042F comes before U+0430, which puts the capital first although its
    // letter is the last of the alphabet.
    EXPECT_LT(CompareFolded(yabloko, arbuz), 0);

    const SmallCaseTables tables;
    EXPECT_TRUE(SameFolded(arger, L"\u00E4rger"));
    EXPECT_TRUE(SameFolded(L"C:\\Tools", L"c:\\TOOLS"));
    // The upper table keeps U+212A apart from K, while the order table sends both to k. Equality
    // of names and sort order can therefore differ.
    EXPECT_FALSE(SameFolded(L"\u212A", L"K"));  // one in order, two names
    EXPECT_EQ(CompareFolded(L"\u212A", L"k"), 0);
    EXPECT_LT(CompareFolded(L"_x", L"B"), 0);
    std::vector<std::wstring> names = {banan, yabloko, arger, arbuz};
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return CompareFolded(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::wstring>{arger, arbuz, banan, yabloko}));
    EXPECT_EQ(FoldCase(L"\u042F\u0411X"), L"\u044F\u0431x");
}

}  // namespace
}  // namespace purgex
