/*
 * Checks how folder paths are normalised, which tab each kind of move yields, which path stands
 * behind each row of a listing, and how a tab strip places, reuses and scrolls its tabs. The first
 * three tests compare inputs with expected results one by one. The two strip tests are sequences
 * instead: each call works on the positions left by those before it, so their steps cannot be
 * reordered.
 */
#include "cleaner/browser/navigation_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace purgex {
namespace {

TEST(NavigationRules, NormalFolder) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"C:\\", L"C:\\"},
        {L"c:", L"c:\\"},
        {L"C:\\Tools\\", L"C:\\Tools"},
        {L"C:\\Tools", L"C:\\Tools"},
        {L"D:\\a\\b\\\\", L"D:\\a\\b"},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(NormalFolder(path), folder) << path;
}

TEST(NavigationRules, TheTabEachMoveSelects) {
    struct Case {
        TabTarget target;
        std::wstring caption, path;
    };
    // The paths here all end in a backslash, but the captions differ: row, drive and first tabs
    // drop it, while root and up tabs show the whole path.
    const std::vector<Case> cases = {
        {FolderRowTab(L"C:\\A"), L"A", L"C:\\A\\"},
        {FolderRowTab(L"C:\\Tools\\my.data"), L"my.data", L"C:\\Tools\\my.data\\"},
        {ParentRowTab(L"C:\\Tools\\"), L"Tools", L"C:\\Tools\\"},
        {ParentRowTab(L"C:\\"), L"C:", L"C:\\"},
        {DriveTab(L'c'), L"c:", L"c:\\"},
        {RootTab(L"D:\\x\\y"), L"D:\\", L"D:\\"},
        {UpTab(L"C:\\Tools\\Bin"), L"C:\\Tools\\", L"C:\\Tools\\"},
        {UpTab(L"C:\\"), L"C:\\", L"C:\\"},  // the up button at a root stays there
        {FirstTab(L"C:\\suite"), L"suite", L"C:\\suite\\"},
        {FirstTab(L"C:\\"), L"C:", L"C:\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.target.caption, c.caption) << c.path;
        EXPECT_EQ(c.target.path, c.path);
    }
}

TEST(NavigationRules, EntryPathOfEachKindOfRow) {
    const auto content = [] {
        FolderContent c;
        c.folders = {{L"my.data", 0, 16, std::nullopt}};
        c.files = {{L"a.b.txt", 1, 0, std::nullopt},
                   {L".profile", 1, 0, std::nullopt},
                   {L"README", 1, 0, std::nullopt}};
        return c;
    };
    // Below a root, row 0 stands for the folder itself, so my.data is row 1; at a root that row is
    // absent and my.data is row 0. The expected order also puts .profile before a.b.txt, the
    // reverse of how content gives them, so EntryPath must count rows as listed.
    const Listing below(L"C:\\Tools", content(), SortState{}, L",");
    const std::vector<std::wstring> belowPaths = {L"C:\\Tools", L"C:\\Tools\\my.data", L"C:\\Tools\\.profile",
                                                  L"C:\\Tools\\a.b.txt", L"C:\\Tools\\README"};
    ASSERT_EQ(below.size(), belowPaths.size());
    for (size_t row = 0; row < below.size(); ++row) EXPECT_EQ(EntryPath(below, row), belowPaths[row]);

    const Listing root(L"C:\\", content(), SortState{}, L",");
    const std::vector<std::wstring> rootPaths = {L"C:\\my.data", L"C:\\.profile", L"C:\\a.b.txt",
                                                 L"C:\\README"};
    ASSERT_EQ(root.size(), rootPaths.size());
    for (size_t row = 0; row < root.size(); ++row) EXPECT_EQ(EntryPath(root, row), rootPaths[row]);
}

TEST(NavigationRules, TabsAreNeverDoubledAndFollowEachOther) {
    TabStrip strip;
    strip.Reset(FirstTab(L"C:\\suite"), 0, 1000);
    const auto a = strip.Add(FolderRowTab(L"C:\\suite\\A"), 700);
    EXPECT_TRUE(a.created);
    EXPECT_EQ(strip.tabs()[1].left, 1000 + kTabGap);
    EXPECT_EQ(strip.scrollMaximum(), 1060);

    const auto c1 = strip.Add(DriveTab(L'c'), 500);
    EXPECT_TRUE(c1.created);
    EXPECT_EQ(strip.tabs()[2].left, 1060 + 700 + kTabGap);
    // The maximum grows by the new tab's left edge, 1060 + 700 + 60 = 1820, and not by its width
    // of 500.
    EXPECT_EQ(strip.scrollMaximum(), 1060 + 1820);
    // Drive c again, and the parent row's C:\ match the tab c:\ made first.
    EXPECT_FALSE(strip.Add(DriveTab(L'c'), 500).created);
    EXPECT_FALSE(strip.Add(ParentRowTab(L"C:\\"), 500).created);
    EXPECT_EQ(strip.current(), 2u);
    const auto back = strip.Add(ParentRowTab(L"c:\\SUITE\\"), 500);
    EXPECT_FALSE(back.created);
    EXPECT_EQ(back.index, 0u);
    EXPECT_EQ(strip.tabs().size(), 3u);

    EXPECT_TRUE(strip.NeedsScrollBar(2320));  // the last tab ends at 2320
    EXPECT_FALSE(strip.NeedsScrollBar(2321));
}

TEST(NavigationRules, TheTabStripScrollsUntilItsEndIsInView) {
    TabStrip strip;
    strip.Reset({L"one", L"C:\\one\\"}, 0, 3000);
    strip.Add({L"two", L"C:\\two\\"}, 3000);  // ends at 6060
    const int scrollBarLeft = 4000;
    // A false result means the move was taken.
    EXPECT_FALSE(strip.Scroll(1500, scrollBarLeft));
    EXPECT_EQ(strip.tabs()[1].left, 3060 - 1500);
    // The limit looks at the position before the move: the end is at 6060 - 1500 = 4560, still
    // past 4000, so 2500 is accepted.
    EXPECT_FALSE(strip.Scroll(2500, scrollBarLeft));  // the last tab now ends at 3560
    // Its end is in view: no further right; the bar goes back, nothing moves.
    EXPECT_EQ(strip.Scroll(3000, scrollBarLeft), 2500);
    EXPECT_EQ(strip.tabs()[1].left, 3060 - 2500);
    EXPECT_FALSE(strip.Scroll(0, scrollBarLeft));  // back to the start is always allowed
    EXPECT_EQ(strip.tabs()[0].left, 0);
    EXPECT_EQ(strip.tabs()[1].left, 3060);
}

}  // namespace
}  // namespace purgex
