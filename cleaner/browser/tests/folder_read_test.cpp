// Reading a folder and staging its listing, on the test drive.
#include "cleaner/browser/folder_read.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "browser_test_support.h"
#include "cleaner/browser/navigation_rules.h"
#include "ui_test_support.h"

namespace purgex {
namespace {

using browsertest::kHugeSize;
using browsertest::kUnicodeName;

// Gives each test its own freshly built tree, so exact counts and sizes can be expected and no
// test sees another's changes.
class FolderReadTest : public ::testing::Test {
protected:
    void SetUp() override { browsertest::MakeTree(tree_); }
    testsupport::ScratchFolder tree_{L"tree"};
};

// A set makes the comparison independent of the order in which the folder is read. It would also
// hide duplicates, which is why the count is checked separately.
std::set<std::wstring> Names(const std::vector<FolderEntry>& entries) {
    std::set<std::wstring> names;
    for (const auto& e : entries) names.insert(e.name);
    return names;
}

TEST_F(FolderReadTest, FindsEveryFileAndFolderHiddenAndSystemOnesIncluded) {
    const FolderContent content = ReadFolder(tree_.path());
    EXPECT_EQ(Names(content.folders),
              (std::set<std::wstring>{L"plain", L"my.data", L"Hidden", L"SysHidden"}));
    EXPECT_EQ(Names(content.files),
              (std::set<std::wstring>{L"README", L"archive.tar.gz", L".profile", L"empty.txt", L"hidden.txt",
                                      kUnicodeName, L"huge.bin", L"early.log", L"late.log"}));
    // Count and total size cover files only; the four folders add nothing to either.
    EXPECT_EQ(content.count, 9u);
    // The terms follow the order of the names above: README 10, archive.tar.gz 20, .profile 30,
    // empty.txt 0, hidden.txt 5, the Unicode name 7, huge.bin, and 4 for each log.
    EXPECT_EQ(content.totalSize, 10 + 20 + 30 + 0 + 5 + 7 + kHugeSize + 4 + 4);

    // Files and folders can share one map because names within a folder are unique.
    std::map<std::wstring, FolderEntry> byName;
    for (const auto& e : content.files) byName[e.name] = e;
    for (const auto& e : content.folders) byName[e.name] = e;
    EXPECT_EQ(byName[L"huge.bin"].size, kHugeSize);
    EXPECT_EQ(AttributeLetters(byName[L".profile"].attributes).substr(1), L"rhs");
    EXPECT_TRUE(byName[L"SysHidden"].attributes & attr::kSystem);
    EXPECT_TRUE(byName[L"Hidden"].attributes & attr::kHidden);
    EXPECT_EQ(DateCell(byName[L"late.log"].time), L"07/06/2010 08:59");
}

// Matching folders are left out as well: my.data fits "*.*", yet the count stays at the nine
// files.
TEST_F(FolderReadTest, PatternSearchTakesFilesOnly) {
    const FolderContent logs = FindFilesInFolder(tree_.path(), L"*.log");
    EXPECT_EQ(Names(logs.files), (std::set<std::wstring>{L"early.log", L"late.log"}));
    EXPECT_TRUE(logs.folders.empty());
    EXPECT_EQ(logs.totalSize, 8u);
    EXPECT_EQ(FindFilesInFolder(tree_.path(), L"*.*").count, 9u);  // names without a dot too
}

TEST_F(FolderReadTest, ListingOfTheTree) {
    SortState sort;
    // The path is passed with a trailing backslash to show that folder() comes back without it.
    const Listing listing = ListFolderRows(tree_.path() + L"\\", sort);
    EXPECT_EQ(listing.folder(), tree_.path());
    // One parent row, then four folders, then nine files; the fixed row ranges below rely on this
    // layout.
    ASSERT_EQ(listing.size(), 1u + 4u + 9u);
    EXPECT_EQ(listing.Cell(0, col::kFilename), L"[...]");
    EXPECT_EQ(listing.Path(0), ParentPath(tree_.path()));
    std::vector<std::wstring> folders;
    // Ignoring case puts plain before SysHidden, where a comparison by code would put the capital
    // S first. The folder my.data keeps its whole name, as the split at the dot is for files.
    for (size_t row = 1; row <= 4; ++row) folders.push_back(listing.Cell(row, col::kFilename));
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"Hidden", L"my.data", L"plain", L"SysHidden"}));

    std::map<std::wstring, size_t> rowOf;
    for (size_t row = 5; row < listing.size(); ++row) rowOf[listing.rows()[row].entry.name] = row;
    struct Expected {
        std::wstring name, filename, ext, size, attrib, sizeKey;
    };
    const std::vector<Expected> cells = {
        {L"README", L"README", L"", L"10", L"a---", L"00000000010"},
        {L"archive.tar.gz", L"archive.tar", L"gz", L"20", L"a---", L"00000000020"},
        {L".profile", L"", L"profile", L"30", L"-rhs", L"00000000030"},
        {L"empty.txt", L"empty", L"txt", L"0", L"a---", L"00000000000"},
        {L"huge.bin", L"huge", L"bin", L"100,000,000,001", L"a---", L"100000000001"},
    };
    const std::wstring separator = ThousandsSeparator();
    for (const auto& c : cells) {
        // The check must come before the lookup: operator[] on a missing name would insert 0, and
        // the row tested would be the parent row.
        ASSERT_TRUE(rowOf.count(c.name)) << c.name;
        const size_t row = rowOf[c.name];
        EXPECT_EQ(listing.Cell(row, col::kFilename), c.filename);
        EXPECT_EQ(listing.Cell(row, col::kExt), c.ext);
        EXPECT_EQ(listing.Path(row), tree_ / c.name);
        std::wstring size = c.size;
        // The expected sizes are written with commas and adapted to the separator in use. When
        // that is itself a comma the loop must be skipped, since replacing a comma with a comma
        // would never end.
        if (separator != L",")
            for (size_t at; (at = size.find(L',')) != std::wstring::npos;) size.replace(at, 1, separator);
        EXPECT_EQ(listing.Cell(row, col::kSize), size);
        // Wine keeps only the attributes it can store; the archive bit may be missing.
        EXPECT_EQ(listing.Cell(row, col::kAtrib).substr(1), c.attrib.substr(1)) << c.name;
        EXPECT_EQ(listing.Cell(row, col::kSizeKey), c.sizeKey);
    }
    EXPECT_EQ(listing.Cell(rowOf[L"early.log"], col::kDateKey), L"201006070801");
    EXPECT_EQ(listing.Cell(rowOf[L"early.log"], col::kDate), L"07/06/2010 08:01");

    // The Unicode name is listed as it is and opens the file it names.
    const std::wstring unicodePath = listing.Path(rowOf[kUnicodeName]);
    EXPECT_EQ(unicodePath, tree_ / kUnicodeName);
    EXPECT_EQ(testsupport::ReadAll(unicodePath).size(), 7u);
    EXPECT_EQ(EntryPath(listing, rowOf[kUnicodeName]), unicodePath);
}

// Leaves out the parent row and the folders, so what remains shows the effect of the sort on files
// alone.
std::vector<std::wstring> FileOrder(const Listing& listing) {
    std::vector<std::wstring> names;
    for (size_t row = 0; row < listing.size(); ++row)
        if (listing.IsFileRow(row)) names.push_back(listing.rows()[row].entry.name);
    return names;
}

// One SortState is carried through the whole test. The first SortListView on a column sorts
// descending, a second on the same column turns it round, and moving to another column starts at
// descending again.
TEST_F(FolderReadTest, SortedBySizeAndByDateBothWays) {
    SortState sort;
    SortListView(sort, col::kSize);
    std::vector<std::wstring> bySize = FileOrder(ListFolderRows(tree_.path(), sort));
    ASSERT_EQ(bySize.size(), 9u);
    EXPECT_EQ(bySize.front(), L"huge.bin");  // the largest first, its longer key notwithstanding
    EXPECT_EQ(bySize.back(), L"empty.txt");
    SortListView(sort, col::kSize);
    EXPECT_EQ(FileOrder(ListFolderRows(tree_.path(), sort)).front(), L"empty.txt");

    // Returns the index of a name in the order, or the length of the list when the name is absent.
    const auto position = [](const std::vector<std::wstring>& order, const wchar_t* name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    SortListView(sort, col::kDate);  // descending again
    const auto newestFirst = FileOrder(ListFolderRows(tree_.path(), sort));
    // The two logs are 58 minutes apart on the same day, so the time of day has to take part in
    // the sort.
    EXPECT_LT(position(newestFirst, L"late.log"), position(newestFirst, L"early.log"));
    SortListView(sort, col::kDate);
    const auto oldestFirst = FileOrder(ListFolderRows(tree_.path(), sort));
    EXPECT_LT(position(oldestFirst, L"early.log"), position(oldestFirst, L"late.log"));
    EXPECT_EQ(oldestFirst.front(), L"early.log");
}

// Letter case is ignored in every script, as the platform ignores it.
TEST(FolderRead, FoldersOfEveryScriptListInNameOrderWithCaseIgnored) {
    testsupport::ScratchFolder scripts(L"scripts");
    const std::wstring arger = L"\u00C4rger", arbuz = L"\u0430\u0440\u0431\u0443\u0437",
                       banan = L"\u0411\u0430\u043D\u0430\u043D",
                       yabloko = L"\u042F\u0431\u043B\u043E\u043A\u043E";
    // The folders are made out of name order, so the order found below does not simply repeat the
    // order of creation.
    for (const auto& name : {banan, yabloko, arbuz, arger}) browsertest::MakeFolder(scripts / name);
    const Listing listing = ListFolderRows(scripts.path(), SortState{});
    std::vector<std::wstring> names;
    // Starts at 1 because row 0 is the parent row.
    for (size_t row = 1; row < listing.size(); ++row) names.push_back(listing.Cell(row, col::kFilename));
    EXPECT_EQ(names, (std::vector<std::wstring>{arger, arbuz, banan, yabloko}));

    // Two texts are one name exactly when the platform's comparison says so.
    const std::pair<std::wstring, std::wstring> pairs[] = {
        {L"D:\\\u00E4rger\\", L"d:\\\u00C4RGER\\"},
        {L"\u044F\u0431\u043B\u043E\u043A\u043E", yabloko},
        {L"\u03C3\u03C2", L"\u03A3\u03A3"},
        {L"\u212A", L"K"},
        {L"\u0131", L"I"},
        {L"stra\u00DFe", L"STRASSE"},
        {L"\u1EBF", L"\u1EBE"},
        {L"a_b", L"A_C"},
    };
    for (size_t i = 0; i < std::size(pairs); ++i) {
        const auto& [a, b] = pairs[i];
        // The expected answer comes from the platform at run time rather than from a table here,
        // because pairs such as the dotless i and I, or sharp s and SS, follow its own case rules.
        const bool platform = CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                                   static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
        EXPECT_EQ(SameFolded(a, b), platform) << i;
    }
    // These two answers are fixed, so the test does not rest on agreement with the platform alone.
    EXPECT_TRUE(SameFolded(L"\u044F\u0431\u043B\u043E\u043A\u043E", yabloko));
    EXPECT_FALSE(SameFolded(arbuz, banan));
}

// A bare "D:" is completed to "D:\\" and gets no parent row, as nothing lies above a root. A
// folder that cannot be found still lists its parent row, which leaves a way back up.
TEST(FolderRead, DriveRootHasNoParentRowAndAMissingFolderListsNothing) {
    const Listing root = ListFolderRows(L"D:", SortState{});
    EXPECT_EQ(root.folder(), L"D:\\");
    EXPECT_FALSE(root.HasParentRow());

    testsupport::ScratchFolder scratch(L"missing");
    const Listing missing = ListFolderRows(scratch / L"gone", SortState{});
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_TRUE(missing.HasParentRow());
    EXPECT_EQ(missing.Summary(), L"0 Kb in 0 file(s)");
}

}  // namespace
}  // namespace purgex
