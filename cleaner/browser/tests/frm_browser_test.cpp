// In-process tests of the file browser over a hidden main window. The browser
// opens in a small tree on the test drive and is driven as a user drives it:
// keys and double-clicks on the list, clicks on the buttons, header clicks.
// The runner maps X: to a folder that does not exist.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "browser_test_support.h"
#include "cleaner/browser/drives.h"
#include "cleaner/browser/frm_browser.h"
#include "cleaner/frm_main.h"
#include "cleaner/sample_list.h"
#include "common/controls.h"
#include "common/fingerprint.h"
#include "common/handles.h"
#include "common/text.h"
#include "common/ui.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace {

using purgex::Form1;
using Ctl = purgex::Form1::Ctl;
using testsupport::WindowDriver;

// The main window, with a count of the extension rebuilds the browser asks for.
class CountingSink final : public purgex::SampleSink {
public:
    // Keeps a reference to the main window, which therefore has to outlive the sink.
    explicit CountingSink(purgex::frmMain& main) : main_(main) {}
    // The result passes through unchanged, so a refusal by the main window reaches the browser as
    // it would without the counter.
    bool AddSample(const std::wstring& path) override { return main_.AddSample(path); }
    void LayDanhSachEXT() override {
        ++rebuilds;
        main_.LayDanhSachEXT();
    }
    int rebuilds = 0;

private:
    purgex::frmMain& main_;
};

// Runs a real browser form over a hidden main window. Input is sent straight to the window
// procedures, so no test depends on focus or on the mouse position, and results are read from both
// the controls and the form's own listing and tabs.
class BrowserTest : public ::testing::Test {
protected:
    // The order matters: the browser opens in the current folder and lists it at once, so the
    // tree, the sample file and the current directory must be ready before Open, and the main
    // window must exist to own the form.
    void SetUp() override {
        browsertest::MakeTree(tree_);
        tree_.Write(L"sample.bin", std::string(1234, 's'));
        ASSERT_TRUE(SetCurrentDirectoryW(tree_.path().c_str()));
        ASSERT_TRUE(main_.Create(SW_HIDE));
        Open();
    }
    // The browser goes first, while its owner still exists. The current directory is then moved
    // out of the tree, because Windows does not remove a folder that is a process's current
    // directory.
    void TearDown() override {
        browser_.reset();
        SetCurrentDirectoryW(testsupport::OwnFolder().c_str());  // the tree can go
    }

    // May be called again within a test to start over in the current folder. The new form is
    // constructed before the assignment destroys the previous one.
    void Open() {
        browser_ = std::make_unique<Form1>(sink_);
        ASSERT_TRUE(browser_->Create(main_.handle()));
    }
    // Looks the control up through the form's handle on each call, so the helpers stay valid after
    // Open has replaced the form.
    HWND control(Ctl id) const { return WindowDriver(browser_->handle()).Control(id); }
    HWND list() const { return control(Ctl::ListView1); }
    const purgex::Listing& listing() const { return browser_->listing(); }

    // A missing name is recorded as a failure and yields row 0, so the test carries on and reports
    // its other checks too.
    size_t RowOf(const std::wstring& name) const {
        for (size_t row = 0; row < listing().size(); ++row)
            if (listing().rows()[row].entry.name == name) return row;
        ADD_FAILURE() << "no row named " << std::string(name.begin(), name.end());
        return 0;
    }
    // Starting from -1 searches from the first item; the result is -1 when nothing is selected.
    int Selected() const { return ListView_GetNextItem(list(), -1, LVNI_SELECTED); }
    void Select(size_t row) const {
        const int item = static_cast<int>(row);
        // Index -1 addresses all items, which clears the old selection before the one row is
        // selected and focused.
        ListView_SetItemState(list(), -1, 0, LVIS_SELECTED);
        ListView_SetItemState(list(), item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    void DoubleClick(size_t row) const {
        Select(row);
        RECT r{};
        // LVM_GETITEMRECT reads the wanted part of the item from the left field, so it must be set
        // before the call, which then overwrites it with the result.
        r.left = LVIR_LABEL;
        SendMessageW(list(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
        // The point lies 4 pixels inside the label and halfway down the row, so a hit test at that
        // point finds the row just selected.
        SendMessageW(list(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2));
    }
    void Key(HWND control, WPARAM key) const { SendMessageW(control, WM_KEYDOWN, key, 0); }
    // Bit 29 of the key data says that Alt is held, which is how the system reports Alt+F1.
    void AltF1(HWND control) const { SendMessageW(control, WM_SYSKEYDOWN, VK_F1, 1 << 29); }
    void Enter(size_t row) const {
        Select(row);
        Key(list(), VK_RETURN);
    }
    // Sends the form the notification that the list gives for a header click. The column constants
    // count from 1 and the subitem from 0, hence the subtraction.
    void HeaderClick(int column) const {
        NMLISTVIEW click{};
        click.hdr = {list(), static_cast<UINT_PTR>(GetDlgCtrlID(list())), LVN_COLUMNCLICK};
        click.iItem = -1;
        click.iSubItem = column - 1;
        SendMessageW(browser_->handle(), WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
    }
    std::wstring PanelText(Ctl bar) const { return suite::StatusBar(control(bar)).Text(0); }
    suite::ListView SampleList() const {
        return suite::ListView(WindowDriver(main_.handle()).Control(purgex::Ctl::lstFile));
    }
    std::vector<std::wstring> Samples() const {
        std::vector<std::wstring> paths;
        const suite::ListView samples = SampleList();
        for (int row = 0; row < samples.Count(); ++row) paths.push_back(samples.Cell(row, 0));
        return paths;
    }
    // Pumps messages while waiting, so a close that is not finished when the sent key or click
    // returns can still complete. Where the browser is meant to stay, the wait runs to its limit.
    bool BrowserGone() const {
        return testsupport::PumpUntil([this] { return browser_->handle() == nullptr; }, 5000);
    }

    // Members are destroyed in reverse order: the form before the sink it calls, the sink before
    // the main window it refers to, and the tree last.
    testsupport::ScratchFolder tree_{L"browse"};
    purgex::frmMain main_;
    CountingSink sink_{main_};
    std::unique_ptr<Form1> browser_;
};

TEST_F(BrowserTest, OpensAtTheCurrentFolderWithItsDriveBarAndFirstTab) {
    WindowDriver ui(browser_->handle());
    EXPECT_EQ(suite::WindowText(browser_->handle()), purgex::kBrowserCaption);
    EXPECT_EQ(GetWindow(browser_->handle(), GW_OWNER), main_.handle());
    EXPECT_EQ(browser_->folder(), tree_.path());
    EXPECT_EQ(ui.Text(Ctl::barra), tree_.path());
    EXPECT_EQ(ui.Text(Ctl::txtPath), tree_.path());

    // One tab: the folder's name, its path with a backslash as tag and tooltip.
    ASSERT_EQ(browser_->tabs().tabs().size(), 1u);
    // The text after the last backslash is the tab's caption. The tab's path carries a trailing
    // backslash, while folder() has none.
    const std::wstring name = tree_.path().substr(tree_.path().rfind(L'\\') + 1);
    EXPECT_EQ(suite::WindowText(browser_->TabButton(0)), name);
    EXPECT_EQ(browser_->ToolTip(browser_->TabButton(0)), tree_.path() + L"\\");

    // Drive buttons c, d, x, each 70 twips after the previous one, then "\" and "...".
    std::vector<HWND> row;
    for (wchar_t letter : {L'c', L'd', L'x'}) {
        HWND button = browser_->DriveButton(letter);
        ASSERT_NE(button, nullptr) << static_cast<char>(letter);
        EXPECT_EQ(suite::WindowText(button), std::wstring(1, letter));
        row.push_back(button);
    }
    row.push_back(control(Ctl::dcButton3));
    row.push_back(control(Ctl::dcButton4));
    EXPECT_EQ(suite::WindowText(row[3]), L"\\");
    EXPECT_EQ(suite::WindowText(row[4]), L"...");
    for (size_t i = 1; i < row.size(); ++i) {
        RECT previous, next;
        GetWindowRect(row[i - 1], &previous);
        GetWindowRect(row[i], &next);
        // Only the difference of two screen positions is used, so the place of the window does not
        // matter. One pixel of tolerance covers the rounding from twips to pixels.
        EXPECT_NEAR(next.left - previous.right, browser_->Px(70), 1) << i;
    }
    EXPECT_EQ(browser_->ToolTip(row[0]), L"Fixed");
    EXPECT_EQ(browser_->ToolTip(row[2]), L"Unknown");
    EXPECT_EQ(suite::ListBox(control(Ctl::List1)).Texts(),
              (std::vector<std::wstring>{L"[-c-]\t" + purgex::VolumeName(L"c"),
                                         L"[-d-]\t" + purgex::VolumeName(L"d"), L"[-x-]\tUnknown"}));
    EXPECT_FALSE(ui.Shown(Ctl::List1));

    // The free-space line of D: (its free share moves as other programs write).
    const std::wstring line = PanelText(Ctl::StatusBar2),
                       expected = purgex::DriveFreeSpaceLine(L'd').value_or(L"?");
    // Drops the free Kb before "  of  ", which can change between the two readings, and keeps the
    // drive's total and the used share in whole per cent.
    const auto total = [](const std::wstring& text) { return text.substr(text.find(L"  of  ")); };
    EXPECT_EQ(total(line), total(expected));
    EXPECT_EQ(PanelText(Ctl::StatusBar1), listing().Summary());

    // Eight columns; the path and the two keys hidden.
    HWND header = ListView_GetHeader(list());
    ASSERT_EQ(Header_GetItemCount(header), 8);
    for (int column = 0; column < 8; ++column) {
        wchar_t title[32] = {};
        LVCOLUMNW lvc{};
        lvc.mask = LVCF_TEXT;
        lvc.pszText = title;
        lvc.cchTextMax = 32;
        ListView_GetColumn(list(), column, &lvc);
        EXPECT_EQ(std::wstring(title), purgex::kListColumns[column].header);
        // A width of 0 twips in the column table is what marks a column as hidden, and the control
        // has to agree for all eight.
        EXPECT_EQ(ListView_GetColumnWidth(list(), column) == 0, purgex::kListColumns[column].widthTwips == 0);
    }
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(ListView_GetItemCount(list()), static_cast<int>(listing().size()));

    // Closing without a pick adds nothing and still rebuilds the extensions.
    browser_->Close();
    // Close takes effect before it returns, so no messages need pumping here.
    EXPECT_EQ(browser_->handle(), nullptr);
    EXPECT_EQ(sink_.rebuilds, 1);
    EXPECT_TRUE(Samples().empty());
}

TEST_F(BrowserTest, TheListShowsTheCellsAndKeepsHiddenColumnsHidden) {
    suite::ListView view(list());
    // The columns of this view count from 0: 2 is the path and 6 the size key, both filled
    // although their width is 0.
    const auto readme = static_cast<int>(RowOf(L"README"));
    EXPECT_EQ(view.Cell(readme, 0), L"README");
    EXPECT_EQ(view.Cell(readme, 1), L"");
    EXPECT_EQ(view.Cell(readme, 2), tree_ / L"README");
    EXPECT_EQ(view.Cell(readme, 6), L"00000000010");
    EXPECT_EQ(view.Cell(0, 0), L"[...]");
    // The parent row shows the browser's own picture, the last image.
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    ListView_GetItem(list(), &item);
    EXPECT_EQ(item.iImage, ImageList_GetImageCount(ListView_GetImageList(list(), LVSIL_SMALL)) - 1);

    // Dragging the divider of a column of width 0 is refused; of another, not.
    HWND header = ListView_GetHeader(list());
    // Columns 2, 6 and 7 have width 0, and dragging one would bring its hidden text into view.
    // Column 0 is the visible one for contrast.
    for (int column : {2, 6, 7, 0}) {
        NMHEADERW drag{};
        drag.hdr = {header, static_cast<UINT_PTR>(GetDlgCtrlID(header)), HDN_BEGINTRACKW};
        drag.iItem = column;
        // A header notifies its parent, which is the list and not the form, so the message goes
        // there. A nonzero answer stops the drag from starting.
        const LRESULT refused =
            SendMessageW(list(), WM_NOTIFY, drag.hdr.idFrom, reinterpret_cast<LPARAM>(&drag));
        EXPECT_EQ(refused != 0, column != 0) << column;
    }
}

TEST_F(BrowserTest, EnteringAFolderAndComingBackUpSelectsItsRowAgain) {
    // The row number stays valid for the whole test, because the tree does not change and each
    // return lists it in the same order.
    const size_t plain = RowOf(L"plain");
    DoubleClick(plain);
    EXPECT_EQ(browser_->folder(), tree_ / L"plain");
    ASSERT_EQ(browser_->tabs().tabs().size(), 2u);
    EXPECT_EQ(browser_->tabs().tabs()[1].caption, L"plain");
    EXPECT_EQ(browser_->tabs().tabs()[1].path, tree_ / L"plain\\");
    EXPECT_EQ(listing().size(), 1u);  // only "[...]"
    EXPECT_EQ(PanelText(Ctl::StatusBar1), L"0 Kb in 0 file(s)");
    EXPECT_EQ(Selected(), 0);

    Enter(0);  // Enter on "[...]" goes up and selects the folder entered
    EXPECT_EQ(browser_->folder(), tree_.path());
    EXPECT_EQ(Selected(), static_cast<int>(plain));
    EXPECT_EQ(browser_->tabs().tabs().size(), 2u);  // its tab is the first one
    EXPECT_EQ(browser_->tabs().current(), 0u);
    // F5 reads the folder again and must keep the selected row rather than fall back to the first.
    Key(list(), VK_F5);
    EXPECT_EQ(Selected(), static_cast<int>(plain));

    // The same folder again: no second tab. The path box follows a click.
    Enter(plain);
    EXPECT_EQ(browser_->tabs().tabs().size(), 2u);
    EXPECT_EQ(browser_->tabs().current(), 1u);
    Enter(0);
    Select(RowOf(L"archive.tar.gz"));
    NMITEMACTIVATE click{};
    // Select alone sends no click, so the notification is built by hand; the form then takes the
    // path from the selected row.
    click.hdr = {list(), static_cast<UINT_PTR>(GetDlgCtrlID(list())), static_cast<UINT>(NM_CLICK)};
    SendMessageW(browser_->handle(), WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(WindowDriver::Text(control(Ctl::txtPath)), tree_ / L"archive.tar.gz");
}

TEST_F(BrowserTest, DrivesTabsRootAndUpButtonsAndADriveThatIsNotReady) {
    WindowDriver ui(browser_->handle());
    WindowDriver::Click(browser_->DriveButton(L'd'));
    // The folder takes the lower-case letter of the button, and the tab caption is the same
    // without the backslash.
    EXPECT_EQ(browser_->folder(), L"d:\\");
    EXPECT_FALSE(listing().HasParentRow());
    ASSERT_EQ(browser_->tabs().tabs().size(), 2u);
    EXPECT_EQ(browser_->tabs().tabs()[1].caption, L"d:");
    WindowDriver::Click(browser_->DriveButton(L'd'));
    ui.Click(Ctl::dcButton4);  // up at a root: stays, on the tab d: made first
    ui.Click(Ctl::dcButton3);
    EXPECT_EQ(browser_->folder(), L"d:\\");
    EXPECT_EQ(browser_->tabs().tabs().size(), 2u);
    EXPECT_EQ(browser_->tabs().current(), 1u);

    WindowDriver::Click(browser_->TabButton(0));
    EXPECT_EQ(browser_->folder(), tree_.path());
    ui.Click(Ctl::dcButton4);  // up: the folder above, captioned with its path
    EXPECT_EQ(browser_->folder(), purgex::NormalFolder(purgex::ParentPath(tree_.path())));
    EXPECT_EQ(browser_->tabs().tabs().back().caption, purgex::ParentPath(tree_.path()));

    // Has to exist before the click on x, because a real message box would hold the test until
    // someone closed it.
    testsupport::MessageBoxCatcher boxes;
    const std::wstring before = browser_->folder();
    const size_t tabsBefore = browser_->tabs().tabs().size();
    WindowDriver::Click(browser_->DriveButton(L'x'));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, L"Device is not ready");
    EXPECT_EQ(boxes.shown()[0].title, L"Error");
    EXPECT_EQ(boxes.shown()[0].icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(browser_->folder(), before);
    EXPECT_EQ(browser_->tabs().tabs().size(), tabsBefore + 1);  // its tab was made first
    // The old tab count is also the index of the tab just added, as tabs count from 0.
    WindowDriver::Click(browser_->TabButton(tabsBefore));       // and clicking it says so again
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(browser_->folder(), before);
}

// The folder is created with a capital letter and entered under the small one, so its two
// spellings differ in a letter outside A-Z.
TEST_F(BrowserTest, AFolderNeverGetsTwoTabsWhateverTheCaseOfItsLetters) {
    // Opened at "...\\\u00E4rger", then entering the row "\u00C4rger" from its parent.
    browsertest::MakeFolder(tree_ / L"\u00C4rger");
    ASSERT_TRUE(SetCurrentDirectoryW((tree_ / L"\u00E4rger").c_str()));
    Open();
    // Confirms the starting point: the first tab holds the small letter. Without that difference
    // the rest of the test would prove nothing.
    ASSERT_EQ(browser_->tabs().tabs()[0].path, tree_ / L"\u00E4rger\\");
    Enter(0);
    ASSERT_EQ(browser_->folder(), tree_.path());
    EXPECT_EQ(browser_->tabs().tabs().size(), 2u);
    Enter(RowOf(L"\u00C4rger"));
    EXPECT_EQ(browser_->tabs().tabs().size(), 2u);
    EXPECT_EQ(browser_->tabs().current(), 0u);
    // The existing tab is reused, yet folder() takes the spelling of the row that was entered.
    EXPECT_EQ(browser_->folder(), tree_ / L"\u00C4rger");
}

TEST_F(BrowserTest, AltF1OpensTheDriveListAndEscapeOrAnyOtherKeyClosesIt) {
    WindowDriver ui(browser_->handle());
    HWND popup = control(Ctl::List1);
    const auto shown = [&ui] { return ui.Shown(Ctl::List1); };
    // The shortcut is tried from the list here and from a drive button further down; both have to
    // open the same popup.
    AltF1(list());
    EXPECT_TRUE(shown());
    // The entries are c, d and x, so index 1 is the drive of the tree.
    EXPECT_EQ(suite::ListBox(popup).Selected(), 1);  // d, the current drive
    Key(popup, VK_ESCAPE);
    EXPECT_FALSE(shown());

    AltF1(browser_->DriveButton(L'c'));
    EXPECT_TRUE(shown());
    Key(list(), VK_F5);  // any other key in the list
    EXPECT_FALSE(shown());

    AltF1(list());
    // Choosing in the popup does not navigate by itself; the Enter that follows closes it and
    // opens drive c.
    suite::ListBox(popup).Select(0);
    Key(popup, VK_RETURN);
    EXPECT_FALSE(shown());
    EXPECT_EQ(browser_->folder(), L"c:\\");
    EXPECT_EQ(browser_->tabs().tabs().back().caption, L"c:");
}

TEST_F(BrowserTest, TabsThatNoLongerFitBringTheScrollBar) {
    WindowDriver ui(browser_->handle());
    // These folders are made after the browser has listed the tree, so F5 is needed before RowOf
    // can find them.
    for (int i = 0; i < 12; ++i) {
        const std::wstring name = L"a rather long folder name number " + std::to_wstring(i);
        browsertest::MakeFolder(tree_ / name);
    }
    Key(list(), VK_F5);
    // Each round enters a folder, which adds a tab, and goes back up to the first tab. It stops as
    // soon as the bar appears, so the number of tabs needed may vary with the window and font
    // size.
    for (int i = 0; i < 12 && !ui.Shown(Ctl::HScroll1); ++i) {
        Enter(RowOf(L"a rather long folder name number " + std::to_wstring(i)));
        Enter(0);
    }
    ASSERT_TRUE(ui.Shown(Ctl::HScroll1));

    // Scrolling right moves the tabs left, until the last one is in view.
    const auto firstLeft = [this] { return browser_->tabs().tabs()[0].left; };
    const int start = firstLeft();
    HWND bar = control(Ctl::HScroll1);
    SendMessageW(browser_->handle(), WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(bar));
    // Tab positions are in twips, and one line to the right moves them left by one step.
    EXPECT_EQ(firstLeft(), start - purgex::kTabScrollStep);
    // Far more steps than the tabs need, to show that scrolling stops at the end instead of
    // pushing them out of view.
    for (int i = 0; i < 200; ++i)
        SendMessageW(browser_->handle(), WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(bar));
    const auto& last = browser_->tabs().tabs().back();
    RECT barRect;
    GetWindowRect(bar, &barRect);
    // Brings both corners of the bar from screen to frame coordinates. The tabs are placed in that
    // frame, and the left edge still has to be turned from pixels into twips before the two are
    // compared.
    MapWindowPoints(nullptr, control(Ctl::Frame2), reinterpret_cast<POINT*>(&barRect), 2);
    // The right end of the last tab may pass the bar's left edge by less than one step, since
    // scrolling moves in whole steps.
    EXPECT_LT(last.left + last.width, browser_->Twips(barRect.left) + purgex::kTabScrollStep);
    EXPECT_GT(last.left + last.width, 0);
    SendMessageW(browser_->handle(), WM_HSCROLL, SB_LEFT, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(firstLeft(), start);
}

TEST_F(BrowserTest, SortsFilesBySizeAndDateFromTheHeadersBehindTheFolders) {
    const auto files = [this] {
        std::vector<std::wstring> names;
        for (size_t row = 0; row < listing().size(); ++row)
            if (listing().IsFileRow(row)) names.push_back(listing().rows()[row].entry.name);
        return names;
    };
    HeaderClick(purgex::col::kSize);  // the first click: descending
    EXPECT_EQ(listing().Cell(0, purgex::col::kFilename), L"[...]");
    // Folders stay above the files even when the sort is by size, so row 1 is still a folder.
    EXPECT_EQ(listing().rows()[1].kind, purgex::RowKind::Folder);
    EXPECT_EQ(files().front(), L"huge.bin");
    HeaderClick(purgex::col::kSize);
    EXPECT_EQ(files().front(), L"empty.txt");
    HeaderClick(purgex::col::kDate);  // descending: the newest first
    const auto byDate = files();
    // Returns an iterator into byDate, so comparing two results compares positions in that one
    // vector.
    const auto at = [&byDate](const wchar_t* name) { return std::find(byDate.begin(), byDate.end(), name); };
    EXPECT_LT(at(L"late.log"), at(L"early.log"));
    EXPECT_EQ(byDate.back(), L"early.log");
}

TEST_F(BrowserTest, APickedFileBecomesASampleAndTheBrowserCloses) {
    DoubleClick(RowOf(L"sample.bin"));
    EXPECT_EQ(Samples(), (std::vector<std::wstring>{tree_ / L"sample.bin"}));
    // The second column holds the fingerprint of the file, 32 characters long.
    EXPECT_EQ(SampleList().Cell(0, 1).size(), 32u);
    EXPECT_TRUE(BrowserGone());
    EXPECT_EQ(sink_.rebuilds, 2);  // after the pick, and as it closed
}

TEST_F(BrowserTest, AFileOfUnsuitableSizeIsRefusedAndTheBrowserStays) {
    // One byte over the limit tests the boundary itself, and a sparse file has that length without
    // its content being written.
    browsertest::MakeSparseFile(tree_ / L"over.bin", purgex::kMaxSampleSize + 1);
    Key(list(), VK_F5);
    testsupport::MessageBoxCatcher boxes;
    for (const wchar_t* name : {L"empty.txt", L"over.bin", L"huge.bin"}) {
        const size_t row = RowOf(name);
        DoubleClick(row);
        // After a refusal the selection stays on the refused row.
        EXPECT_EQ(Selected(), static_cast<int>(row));
    }
    // Exactly one message for each of the three files: the empty one, the one just over the limit
    // and the huge one.
    ASSERT_EQ(boxes.shown().size(), 3u);
    for (const auto& box : boxes.shown()) {
        EXPECT_EQ(box.text, purgex::kSampleSizeMessage);
        EXPECT_EQ(box.title, L"Error");
        EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONERROR));
    }
    EXPECT_TRUE(Samples().empty());
    EXPECT_FALSE(BrowserGone());
    EXPECT_EQ(browser_->folder(), tree_.path());
}

// A file that cannot be read whole never becomes a sample: its row would hold
// the digest of nothing. Each cause has its own message; the browser stays.
TEST_F(BrowserTest, AFileThatCannotBeReadGoneOrOnADriveNotReadyIsRefusedAndTheBrowserStays) {
    const std::wstring locked = tree_.Write(L"locked.bin", std::string(40, 'l'));
    const std::wstring gone = tree_.Write(L"gone.bin", std::string(50, 'g'));
    Key(list(), VK_F5);
    // A share mode of 0 makes every other attempt to open the file fail for as long as this handle
    // is held.
    suite::UniqueHandle holder(
        CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    const size_t goneRow = RowOf(L"gone.bin");
    // The listing is a snapshot, so the row remains after the file is gone and can still be
    // double-clicked.
    ASSERT_TRUE(DeleteFileW(gone.c_str()));  // after the listing

    testsupport::MessageBoxCatcher boxes;
    DoubleClick(RowOf(L"locked.bin"));
    DoubleClick(goneRow);
    // Goes straight to the main window, since the browser cannot list a drive that is not ready.
    // The refusal comes back as false.
    EXPECT_FALSE(main_.AddSample(L"X:\\virus.exe"));  // X: has no medium
    // The messages stand in the order of the three attempts above, because the boxes are compared
    // by index.
    const std::vector<const wchar_t*> expected = {purgex::kSampleUnreadableMessage,
                                                  purgex::kSampleVanishedMessage,
                                                  purgex::kSampleDriveNotReadyMessage};
    ASSERT_EQ(boxes.shown().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(boxes.shown()[i].text, expected[i]) << i;
        EXPECT_EQ(boxes.shown()[i].title, L"Error");
        EXPECT_EQ(boxes.shown()[i].icon, static_cast<UINT>(MB_ICONERROR));
    }
    EXPECT_TRUE(Samples().empty());
    EXPECT_FALSE(BrowserGone());
    EXPECT_EQ(Selected(), static_cast<int>(goneRow));

    // Once the other program lets go, the same file is taken.
    holder.reset();
    DoubleClick(RowOf(L"locked.bin"));
    EXPECT_EQ(Samples(), (std::vector<std::wstring>{locked}));
    // Comparing with a digest computed here shows that the row describes the file's real content,
    // now that it can be read.
    EXPECT_EQ(SampleList().Cell(0, 1), suite::WidenAscii(suite::FileFingerprint(locked)));
}

// Each pick closes the browser, so Open starts a new one in the same folder. The repeated file
// gets a second row: samples are kept in the order of picking and duplicates are not merged.
TEST_F(BrowserTest, EnterPicksLikeADoubleClickHiddenAndUnicodeFilesAndTheSameFileTwice) {
    Enter(RowOf(L"hidden.txt"));
    EXPECT_TRUE(BrowserGone());
    Open();
    Enter(RowOf(browsertest::kUnicodeName));
    EXPECT_TRUE(BrowserGone());
    Open();
    Enter(RowOf(L"hidden.txt"));
    EXPECT_TRUE(BrowserGone());
    EXPECT_EQ(Samples(), (std::vector<std::wstring>{tree_ / L"hidden.txt", tree_ / browsertest::kUnicodeName,
                                                    tree_ / L"hidden.txt"}));
}

TEST_F(BrowserTest, ScrollModeScrollsTheListNearItsEdges) {
    testsupport::ScratchFolder many(L"many");
    // Counting from 1000 gives all names four digits, and 120 files are more than the list can
    // show at once.
    for (int i = 0; i < 120; ++i) many.Write(L"file" + std::to_wstring(1000 + i) + L".txt", std::string("x"));
    ASSERT_TRUE(SetCurrentDirectoryW(many.path().c_str()));
    Open();
    ASSERT_EQ(listing().size(), 121u);

    RECT client;
    GetClientRect(list(), &client);
    // A point 4 pixels above the lower edge, close enough to scroll downwards once scroll mode is
    // on.
    const LPARAM nearBottom = MAKELPARAM(40, client.bottom - 4);
    SendMessageW(list(), WM_MOUSEMOVE, 0, nearBottom);
    EXPECT_EQ(ListView_GetTopIndex(list()), 0);  // not in scroll mode

    // The middle button is a switch: this press turns scroll mode on and the same press at the end
    // turns it off.
    SendMessageW(list(), WM_MBUTTONDOWN, MK_MBUTTON, nearBottom);
    EXPECT_TRUE(browser_->InScrollMode());
    // TRUE tells Windows that the cursor has been set, which keeps the default handling from
    // putting the arrow back.
    EXPECT_EQ(SendMessageW(list(), WM_SETCURSOR, reinterpret_cast<WPARAM>(list()),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    for (int i = 0; i < 5; ++i) SendMessageW(list(), WM_MOUSEMOVE, 0, nearBottom);
    const int scrolled = ListView_GetTopIndex(list());
    EXPECT_GT(scrolled, 0);
    RECT header;
    GetWindowRect(ListView_GetHeader(list()), &header);
    // The list's client area includes the header, so its height is added to reach the first row; 4
    // pixels from the very top would still be on the header.
    const LPARAM nearTop = MAKELPARAM(40, header.bottom - header.top + 4);  // the first row below the headers
    for (int i = 0; i < 3; ++i) SendMessageW(list(), WM_MOUSEMOVE, 0, nearTop);
    EXPECT_LT(ListView_GetTopIndex(list()), scrolled);

    SendMessageW(list(), WM_MBUTTONDOWN, MK_MBUTTON, nearBottom);
    EXPECT_FALSE(browser_->InScrollMode());
    // The folder "many" is local and goes at the end of this test, before TearDown runs, so the
    // browser must be closed and the current directory moved out of it here.
    browser_.reset();
    SetCurrentDirectoryW(tree_.path().c_str());
}

}  // namespace
