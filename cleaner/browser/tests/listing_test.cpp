/*
 * Checks how a folder's content becomes the rows of a list: their order, cell texts, icon
 * requests, search by typed text and the row selected afterwards. The content is built in memory
 * by small helpers and handed to a Listing with a sort state and a thousands separator, so no disk
 * is read. Expected rows are written out in full and compared by position, which makes the tests
 * depend on the exact order of rows as well as on their text. Header clicks and the choice of the
 * selected row are tested as plain functions on their own small states.
 */
#include "cleaner/browser/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace purgex {
namespace {

using namespace attr;

// Leaving out the time gives an entry without a date, whose date cells are expected to be empty.
FolderEntry File(const std::wstring& name, uint64_t size, std::optional<CalendarTime> time = std::nullopt,
                 uint32_t attributes = kArchive) {
    return {name, size, attributes, time};
}

// All folders share one fixed time, which is why each folder row in the expected table shows
// 04/03/2020 05:06.
FolderEntry Folder(const std::wstring& name, uint32_t attributes = kDirectory) {
    return {name, 0, attributes, CalendarTime{2020, 3, 4, 5, 6}};
}

// Count and total size cover the files alone; folders add nothing to either.
FolderContent Content(std::vector<FolderEntry> folders, std::vector<FolderEntry> files) {
    FolderContent content;
    content.folders = std::move(folders);
    content.files = std::move(files);
    // Runs over content.files because the parameter has already been moved from and may be empty.
    for (const auto& f : content.files) {
        ++content.count;
        content.totalSize += f.size;
    }
    return content;
}

// The small tree every listing test starts from: hidden and system entries,
// names without a dot, with two dots and with nothing before the dot, an
// empty file, one of more than 100,000,000,000 bytes, and two files created
// in one hour at different minutes.
FolderContent Tree() {
    // Neither list is in name order, so the order seen in the tests has to come from the Listing.
    // The sizes add up to 200,000,000,210 bytes, which the summary test relies on.
    return Content({Folder(L"zeta"), Folder(L"my.data"), Folder(L"Hidden", kDirectory | kHidden),
                    Folder(L"alpha", kDirectory | kHidden | kSystem)},
                   {File(L"README", 10, CalendarTime{2009, 1, 1, 9, 5}),
                    File(L"archive.tar.gz", 99999999999, CalendarTime{2010, 6, 7, 8, 59}),
                    File(L".profile", 200, CalendarTime{2010, 6, 7, 8, 1}, kReadOnly | kHidden | kSystem),
                    File(L"empty.txt", 0), File(L"huge.bin", 100000000001, CalendarTime{2001, 2, 3, 4, 5})});
}

// Column numbers start at 1, while rows start at 0.
std::vector<std::wstring> Column(const Listing& listing, int column) {
    std::vector<std::wstring> texts;
    for (size_t row = 0; row < listing.size(); ++row) texts.push_back(listing.Cell(row, column));
    return texts;
}

TEST(Listing, RowsAndTheirEightCells) {
    // The default sort state is ascending by name without regard to case, so Hidden stands between
    // alpha and my.data, and README comes last among the files.
    const Listing listing(L"D:\\tree", Tree(), SortState{}, L",");
    using Cells = std::vector<std::wstring>;
    // File names are split at the last dot: archive.tar.gz gives archive.tar and gz, .profile
    // gives an empty name and profile. A folder such as my.data stays whole, and its attributes
    // show as dashes even when it is hidden. The last two cells are sort keys: the size padded
    // with zeros to 11 digits, and the date from year down to minute, so 07/06/2010 08:01 becomes
    // 201006070801.
    const std::vector<Cells> expected = {
        {L"[...]", L"", L"D:\\", L"", L"", L"", L"", L""},
        {L"alpha", L"", L"D:\\tree\\alpha", L"", L"04/03/2020 05:06", L"----", L"", L""},
        {L"Hidden", L"", L"D:\\tree\\Hidden", L"", L"04/03/2020 05:06", L"----", L"", L""},
        {L"my.data", L"", L"D:\\tree\\my.data", L"", L"04/03/2020 05:06", L"----", L"", L""},
        {L"zeta", L"", L"D:\\tree\\zeta", L"", L"04/03/2020 05:06", L"----", L"", L""},
        {L"", L"profile", L"D:\\tree\\.profile", L"200", L"07/06/2010 08:01", L"-rhs", L"00000000200",
         L"201006070801"},
        {L"archive.tar", L"gz", L"D:\\tree\\archive.tar.gz", L"99,999,999,999", L"07/06/2010 08:59", L"a---",
         L"99999999999", L"201006070859"},
        {L"empty", L"txt", L"D:\\tree\\empty.txt", L"0", L"", L"a---", L"00000000000", L""},
        {L"huge", L"bin", L"D:\\tree\\huge.bin", L"100,000,000,001", L"03/02/2001 04:05", L"a---",
         L"100000000001", L"200102030405"},
        {L"README", L"", L"D:\\tree\\README", L"10", L"01/01/2009 09:05", L"a---", L"00000000010",
         L"200901010905"},
    };
    ASSERT_EQ(listing.size(), expected.size());
    for (size_t row = 0; row < expected.size(); ++row) {
        for (int column = 1; column <= col::kCount; ++column)
            EXPECT_EQ(listing.Cell(row, column), expected[row][column - 1]) << row << "," << column;
        EXPECT_EQ(listing.Path(row), expected[row][2]);
        // A size cell with text marks a file row. The empty file shows "0", not an empty cell, and
        // so still counts as a file.
        EXPECT_EQ(listing.IsFileRow(row), !expected[row][3].empty()) << row;
    }
    // 200,000,000,210 / 1024 is a little over 195,312,500; the fraction is dropped.
    EXPECT_EQ(listing.Summary(), L"195,312,500 Kb in 5 file(s)");
    // A row past the end yields empty text instead of an error.
    EXPECT_EQ(listing.Cell(99, col::kFilename), L"");
}

TEST(Listing, RootHasNoParentRowAndAnEmptyFolderOnlyIt) {
    const Listing root(L"C:\\", Content({Folder(L"sub")}, {File(L"a.txt", 1)}), SortState{}, L",");
    EXPECT_EQ(Column(root, col::kFilename), (std::vector<std::wstring>{L"sub", L"a"}));
    // The root already ends in a backslash, so joining it with a name must not add a second one.
    EXPECT_EQ(root.Path(0), L"C:\\sub");
    EXPECT_EQ(root.Path(1), L"C:\\a.txt");

    const Listing empty(L"C:\\Tools\\Bin", FolderContent{}, SortState{}, L",");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty.HasParentRow());
    // The parent row's path keeps its trailing backslash, also below the first level.
    EXPECT_EQ(empty.Path(0), L"C:\\Tools\\");
    EXPECT_EQ(empty.Summary(), L"0 Kb in 0 file(s)");
}

// Each click turns the direction round, even when it lands on another column. Size and date clicks
// are redirected to their key columns, because the displayed texts, with separators or the day
// first, would not sort by value; the extension column is its own key.
TEST(Listing, HeaderClicksChooseTheKeyColumnAndInvertTheDirection) {
    SortState state;
    SortListView(state, col::kSize);
    EXPECT_EQ(state.column, col::kSizeKey);
    EXPECT_TRUE(state.descending);  // the first click sorts descending
    SortListView(state, col::kDate);
    EXPECT_EQ(state.column, col::kDateKey);
    EXPECT_FALSE(state.descending);
    SortListView(state, col::kExt);
    EXPECT_EQ(state.column, col::kExt);
    EXPECT_TRUE(state.descending);
}

TEST(Listing, FilesSortBetweenTheFoldersAndNeverAmongThem) {
    struct Case {
        int column;
        bool descending;
        std::vector<std::wstring> files;  // Path cells after the five fixed rows
    };
    // By extension the order is none, bin, gz, profile, txt. By attributes "-rhs" comes before
    // "a---", and the four files that share "a---" keep the order in which Tree() lists them, so
    // equal keys must not be reshuffled. Sizes need more than a text comparison: "100000000001"
    // would come before "99999999999" as text.
    const std::vector<Case> cases = {
        // The 100,000,000,001-byte file is the largest although its key is longer.
        {col::kSizeKey, true, {L"huge.bin", L"archive.tar.gz", L".profile", L"README", L"empty.txt"}},
        {col::kSizeKey, false, {L"empty.txt", L"README", L".profile", L"archive.tar.gz", L"huge.bin"}},
        // 08:01 before 08:59 in the same hour; no date sorts first.
        {col::kDateKey, false, {L"empty.txt", L"huge.bin", L"README", L".profile", L"archive.tar.gz"}},
        {col::kDateKey, true, {L"archive.tar.gz", L".profile", L"README", L"huge.bin", L"empty.txt"}},
        {col::kExt, false, {L"README", L"huge.bin", L"archive.tar.gz", L".profile", L"empty.txt"}},
        {col::kAtrib, false, {L".profile", L"README", L"archive.tar.gz", L"empty.txt", L"huge.bin"}},
    };
    for (const auto& c : cases) {
        const Listing listing(L"D:\\tree", Tree(), SortState{c.column, c.descending}, L",");
        std::vector<std::wstring> fixed, files;
        // The first five rows are the parent row and the four folders. The parent's entry name is
        // empty here; "[...]" exists only as its cell text.
        for (size_t row = 0; row < listing.size(); ++row)
            (row < 5 ? fixed : files).push_back(listing.rows()[row].entry.name);
        // The folders stay in ascending name order whichever column or direction is chosen for the
        // files.
        EXPECT_EQ(fixed, (std::vector<std::wstring>{L"", L"alpha", L"Hidden", L"my.data", L"zeta"}));
        EXPECT_EQ(files, c.files) << c.column << (c.descending ? " descending" : " ascending");
    }
}

TEST(Listing, ATimeBeyondTheYear9999ShowsEmptyDateCellsAndSortsWithThem) {
    // The platform's times reach the year 30827; four digits cannot show it.
    const Listing listing(
        L"D:\\t",
        Content({}, {File(L"future.txt", 1, CalendarTime{12345, 6, 7, 8, 9}),
                     File(L"same.txt", 2, CalendarTime{2345, 6, 7, 8, 9}), File(L"none.txt", 3),
                     File(L"last.txt", 4, CalendarTime{9999, 12, 31, 23, 59})}),
        SortState{col::kDateKey, false}, L",");
    // future.txt has a time but gets an empty key, just like none.txt, so both come first. Cutting
    // 12345 down to its last four digits would have given it the same date as same.txt.
    EXPECT_EQ(Column(listing, col::kFilename),
              (std::vector<std::wstring>{L"[...]", L"future", L"none", L"same", L"last"}));
    EXPECT_EQ(Column(listing, col::kDate),
              (std::vector<std::wstring>{L"", L"", L"", L"07/06/2345 08:09", L"31/12/9999 23:59"}));
    EXPECT_EQ(Column(listing, col::kDateKey),
              (std::vector<std::wstring>{L"", L"", L"", L"234506070809", L"999912312359"}));
}

// Which rows ask the shell, by Path cell, and which rows share an image.
struct PlanView {
    std::vector<std::wstring> requested;
    // One entry for each row of the listing, holding the number of the request whose image the row
    // shows.
    std::vector<int> images;
};
PlanView View(const Listing& listing) {
    const IconPlan plan = PlanListIcons(listing);
    PlanView view;
    // Requests keep their order here, since the position of a request is also its image number.
    for (const IconRequest& request : plan.requests) view.requested.push_back(listing.Path(request.row));
    view.images = plan.imageOfRow;
    return view;
}

TEST(Listing, IconsOnePerExtensionExceptProgramsIconsShortcutsAndRowsWithoutOne) {
    // Three .txt files, two programs and a folder: four requests at a root,
    // a fifth for the parent row below it.
    const auto example = [] {
        return Content({Folder(L"sub")}, {File(L"a.txt", 1), File(L"B.exe", 1), File(L"c.TXT", 1),
                                          File(L"d.exe", 1), File(L"e.txt", 1)});
    };
    const PlanView root = View(Listing(L"D:\\", example(), SortState{}, L","));
    // Rows that need an icon of their own are requested first and shared extensions afterwards. So
    // a.txt, although the first file row, comes last and gives image 3 to all three .txt files.
    EXPECT_EQ(root.requested,
              (std::vector<std::wstring>{L"D:\\sub", L"D:\\B.exe", L"D:\\d.exe", L"D:\\a.txt"}));
    // sub, a.txt, B.exe, c.TXT, d.exe, e.txt
    EXPECT_EQ(root.images, (std::vector<int>{0, 3, 1, 3, 2, 3}));
    const PlanView below = View(Listing(L"D:\\x", example(), SortState{}, L","));
    EXPECT_EQ(below.requested.size(), 5u);
    // The parent row is the first row and takes request 0, which moves the other requests up by
    // one.
    EXPECT_EQ(below.requested[0], L"D:\\");

    // Shortcuts, icon files and files without a dot each get their own;
    // A.TXT and b.txt share one whatever their case.
    const PlanView mixed = View(
        Listing(L"D:\\",
                Content({}, {File(L"one.lnk", 1), File(L"two.LNK", 1), File(L"x.ico", 1), File(L"A.TXT", 1),
                             File(L"b.txt", 1), File(L"README", 1), File(L"LICENSE", 1), File(L"p.Exe", 1)}),
                SortState{}, L","));
    // Eight files, of which only A.TXT and b.txt share: seven requests.
    EXPECT_EQ(mixed.requested.size(), 7u);
    const std::vector<int>& img = mixed.images;  // rows in name order: A, b, LICENSE, one, p, README, two, x
    EXPECT_EQ(img[0], img[1]);
    // img[1] is left out because it equals img[0]. The rest must be exactly 0 to 6 once sorted,
    // which rules out gaps and unintended sharing.
    std::vector<int> own = {img[0], img[2], img[3], img[4], img[5], img[6], img[7]};
    std::sort(own.begin(), own.end());
    EXPECT_EQ(own, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(Listing, TheShellLooksOnlyAtProgramsIconFilesShortcutsAndMarkedFolders) {
    // A folder counts as marked when it is read-only or system; hidden alone is not enough. On a
    // file these attributes change nothing, and e.exe.txt goes by its last extension, so it isn't
    // looked at either.
    const Listing listing(
        L"D:\\x",
        Content({Folder(L"plain"), Folder(L"ro", kDirectory | kReadOnly),
                 Folder(L"sys", kDirectory | kSystem), Folder(L"hid", kDirectory | kHidden)},
                {File(L"a.EXE", 1), File(L"b.ico", 1), File(L"c.Lnk", 1), File(L"d.txt", 1),
                 File(L"README", 1), File(L"e.exe.txt", 1, std::nullopt, kReadOnly | kSystem)}),
        SortState{}, L",");
    std::vector<std::wstring> looked;
    // The loop holds a reference to a member of the returned plan, which keeps the whole temporary
    // alive until the loop ends.
    for (const IconRequest& request : PlanListIcons(listing).requests)
        if (request.shellMustLook) looked.push_back(listing.Path(request.row));
    EXPECT_EQ(looked, (std::vector<std::wstring>{L"D:\\x\\ro", L"D:\\x\\sys", L"D:\\x\\a.EXE",
                                                 L"D:\\x\\b.ico", L"D:\\x\\c.Lnk"}));
}

TEST(Listing, TypeToFindMatchesTheStartOfTheFilenameCellFromARowOnWrappingRound) {
    // [...], alpha, Hidden, my.data, zeta, (.profile), archive.tar, empty, huge, README
    const Listing listing(L"D:\\tree", Tree(), SortState{}, L",");
    struct Case {
        std::wstring typed;
        size_t start;
        std::optional<size_t> row;
    };
    // The search begins with the start row itself, so "ARCHIVE.T" from 6 finds row 6 and empty
    // text stays on row 4. "h" from 9 passes README, goes on at row 0 and stops at Hidden in row
    // 2. Start 14 in ten rows means 14 - 10 = 4.
    const std::vector<Case> cases = {
        {L"HID", 0, 2},
        {L"h", 3, 8},
        {L"h", 9, 2},  // wraps round
        {L"ARCHIVE.T", 6, 6},
        {L"archive.tar.", 0, std::nullopt},  // the extension is not in the cell
        {L"[", 5, 0},
        {L"", 4, 4},
        {L"zz", 0, std::nullopt},
        {L"z", 14, 4},  // a start past the end counts round
    };
    for (const auto& c : cases)
        EXPECT_EQ(listing.FindByPrefix(c.typed, c.start), c.row)
            << std::string(c.typed.begin(), c.typed.end()) << " from " << c.start;
    // With no rows there is nothing to wrap round to, so the search must end without a division by
    // the row count.
    EXPECT_EQ(Listing().FindByPrefix(L"a", 0), std::nullopt);
}

TEST(Listing, SelectedRowAfterAListing) {
    struct Case {
        ReturnState state;
        size_t rows;
        std::optional<size_t> selected;
    };
    // The remembered row counts from 1 and the result from 0: 3 becomes 2, and 4 is the last that
    // fits four rows. Zero stands for no remembered row and selects nothing when returning up,
    // whereas a listing entered any other way selects its first row if it has one.
    const std::vector<Case> cases = {
        {{0, false}, 4, 0},
        {{3, false}, 4, 0},  // a remembered row counts only when returning up
        {{0, false}, 0, std::nullopt},
        {{3, true}, 4, 2},
        {{4, true}, 4, 3},
        {{5, true}, 4, std::nullopt},  // a shorter list
        {{0, true}, 4, std::nullopt},  // "[...]" before any folder was entered
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowToSelect(c.state, c.rows), c.selected)
            << c.state.rememberedRow << " " << c.state.returningUp << " " << c.rows;
}

}  // namespace
}  // namespace purgex
