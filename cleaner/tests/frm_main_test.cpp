// In-process tests of the main window. The window is created inside the test
// process and driven the way a user drives it, by messages to its controls
// (BM_CLICK, WM_TIMER, WM_CLOSE); what it did is read back from the controls.
// MainWindowTest is the pattern for testing any window of the suite: create
// it in SetUp, reach its controls through the window driver by their table
// ids, send messages, and pump real events only when the behaviour needs them
// (timers, the disk walk).
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cleaner/frm_main.h"
#include "cleaner/sample_list.h"
#include "cleaner/scan/tests/engine_test_support.h"
#include "common/controls.h"
#include "common/fingerprint.h"
#include "common/handles.h"
#include "common/text.h"
#include "common/ui.h"
#include "common/window_work_host.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace {

using enginetest::Content;
using purgex::Ctl;
using purgex::ScanState;
using purgex::Timer;
using testsupport::PastTheLookPace;
using testsupport::RectInParent;

// No file of the test prefix has this extension, so a walk examines only the
// files a test plants.
const std::wstring kExt = L"pgxv";

// A file of `size` bytes that takes no room: only its end is set.
void MakeSparseFile(const std::wstring& path, uint64_t size) {
    suite::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.get()));
}

int Twips(int pixels, HWND window) {
    return suite::PixelsToTwips(pixels, suite::WindowDpi(window));
}

bool SameRect(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != FALSE;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_.SetEvents({[this] { ++closedCalls_; },
                           [this](const std::wstring& path) {
                               examined_.push_back(path);
                               if (onExamining_) onExamining_(path);
                           },
                           nullptr});
        // Hidden: a shown window takes Wine about 2 s to withdraw when the
        // display has no window manager. Nothing here depends on it being
        // on screen; the out-of-process test shows the real one.
        ASSERT_TRUE(window_.Create(SW_HIDE));
    }

    testsupport::WindowDriver ui() const { return testsupport::WindowDriver(window_.handle()); }
    HWND Control(Ctl id) const { return ui().Control(id); }
    suite::ListView List(Ctl id) const { return suite::ListView(Control(id)); }
    void Click(Ctl id) { ui().Click(id); }
    bool Enabled(Ctl id) const { return ui().Enabled(id); }
    bool Shown(Ctl id) const { return ui().Shown(id); }
    std::wstring Text(Ctl id) const { return ui().Text(id); }
    int Progress(Ctl bar) const { return suite::ProgressBar(Control(bar)).Value(); }
    std::wstring StatusPanel(int panel) const { return suite::StatusBar(Control(Ctl::Bar1)).Text(panel); }
    COLORREF BackColor(Ctl button) const { return suite::ColourButton(Control(button)).BackColor(); }
    std::vector<std::wstring> ListBoxTexts(Ctl list) const { return suite::ListBox(Control(list)).Texts(); }

    // The timers' ticks, sent directly: no real tick can slip in between,
    // since real ticks only come while events are pumped.
    void Tick(Timer timer, int count) {
        for (int i = 0; i < count; ++i)
            SendMessageW(window_.handle(), WM_TIMER, static_cast<WPARAM>(timer), 0);
    }

    // Starts a scan and lets it run on its real timers to its end (or until
    // the window is gone).
    void RunScan() {
        Click(Ctl::cmdStart);
        ASSERT_TRUE(testsupport::PumpUntil(
            [this] { return window_.state() == ScanState::Finished || closedCalls_ > 0; }));
    }

    // The disk phase walks only the test drive: C: holds nothing of ours.
    void WalkTestDriveOnly() { suite::ListBox(Control(Ctl::Drive1)).SetTexts({L"D:\\"}); }

    std::wstring Plant(const std::wstring& relative, const std::vector<uint8_t>& bytes) {
        return scratch_.Write(relative, bytes);
    }
    std::wstring AddSampleFile(const std::wstring& relative, const std::vector<uint8_t>& bytes) {
        const std::wstring path = Plant(relative, bytes);
        EXPECT_TRUE(window_.AddSample(path));
        return path;
    }

    testsupport::ScratchFolder scratch_{L"frm_main"};
    purgex::frmMain window_;
    std::vector<std::wstring> examined_;
    std::function<void(const std::wstring&)> onExamining_;
    int closedCalls_ = 0;
};

// --- Controls and layout ---------------------------------------------------

TEST_F(MainWindowTest, OpensWithItsCaptionSizeAndTexts) {
    HWND window = window_.handle();
    EXPECT_EQ(suite::WindowText(window), purgex::kMainCaption);
    RECT client;
    GetClientRect(window, &client);
    const int dpi = suite::WindowDpi(window);
    EXPECT_NEAR(client.right, suite::TwipsToPixels(10365, dpi), 1);
    EXPECT_NEAR(client.bottom, suite::TwipsToPixels(7770, dpi), 1);

    const struct {
        Ctl id;
        const wchar_t* text;
    } texts[] = {
        {Ctl::Label1, L"Hay chon mau virus cua ban."},
        {Ctl::cmdAdd, L"Them vao mau virus"},
        {Ctl::cmdDel, L"Xoa mau virus"},
        {Ctl::cmdOption, L"Diet Virus"},
        {Ctl::cmdStart, L"Bat dau quet voi cac mau virus"},
        {Ctl::cmdQuarantine, L"Cach ly"},
        {Ctl::cmdLoadList, L"Nap danh sach"},
        {Ctl::cmdSaveList, L"Luu danh sach"},
        {Ctl::fm, L"Ket qua quet"},
        {Ctl::lblREG, L"Tim trong Registry"},
        {Ctl::lblPro, L"Tim trong bo nho"},
        {Ctl::lblFile, L"Tim trong o cung"},
        {Ctl::lblx1, L"San sang!"},
        {Ctl::lblx2, L"San sang!"},
        {Ctl::cmdStop, L"Dung lai"},
        {Ctl::chkAnyName, L"Tim ca ban sao doi ten"},
    };
    for (const auto& t : texts) EXPECT_EQ(Text(t.id), t.text);
    EXPECT_FALSE(suite::CheckBox(Control(Ctl::chkAnyName)).IsChecked());
    EXPECT_EQ(StatusPanel(0), L"Trang thai");
    EXPECT_EQ(StatusPanel(1), L"San sang");

    // Overlays cover their lists exactly; Stop and the two lists of texts
    // are hidden.
    EXPECT_TRUE(Shown(Ctl::fmREG));
    EXPECT_TRUE(Shown(Ctl::fmPRO));
    EXPECT_TRUE(SameRect(RectInParent(Control(Ctl::fmREG)), RectInParent(Control(Ctl::LVREG))));
    EXPECT_TRUE(SameRect(RectInParent(Control(Ctl::fmPRO)), RectInParent(Control(Ctl::LVPRO))));
    for (Ctl hidden : {Ctl::cmdStop, Ctl::Drive1, Ctl::lstEXT}) EXPECT_FALSE(Shown(hidden));

    // The drive list names the drives the disk phase will walk.
    const auto drives = ListBoxTexts(Ctl::Drive1);
    EXPECT_NE(std::find(drives.begin(), drives.end(), L"C:\\"), drives.end());
    EXPECT_NE(std::find(drives.begin(), drives.end(), L"D:\\"), drives.end());
}

TEST_F(MainWindowTest, UsesTahomaAndColouredButtons) {
    const int dpi = suite::WindowDpi(window_.handle());
    auto fontOf = [](HWND h) {
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), sizeof(font), &font);
        return font;
    };
    const LOGFONTW normal = fontOf(Control(Ctl::cmdStart));
    EXPECT_STREQ(normal.lfFaceName, L"Tahoma");
    EXPECT_EQ(normal.lfHeight, -MulDiv(825, dpi, 7200));
    const LOGFONTW kill = fontOf(Control(Ctl::cmdOption));
    EXPECT_STREQ(kill.lfFaceName, L"Tahoma");
    EXPECT_EQ(kill.lfHeight, -MulDiv(1425, dpi, 7200));
    EXPECT_GE(kill.lfWeight, FW_BOLD);

    EXPECT_EQ(BackColor(Ctl::cmdStart), GetSysColor(COLOR_INFOBK));
    EXPECT_EQ(BackColor(Ctl::cmdOption), GetSysColor(COLOR_BTNFACE));
    for (Ctl coloured : {Ctl::cmdStart, Ctl::cmdOption})
        EXPECT_EQ(GetWindowLongW(Control(coloured), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
}

TEST_F(MainWindowTest, ListsHaveTheirColumns) {
    const int dpi = suite::WindowDpi(window_.handle());
    const struct {
        Ctl list;
        std::vector<std::wstring> titles;
        int width;  // twips, every column
        bool checkBoxes;
    } lists[] = {
        {Ctl::lstFile, {L"Tap tin", L"Ma nhan dang"}, 4000, false},
        {Ctl::LVREG, {L"Ten khoa", L"Gia tri", L"Duong dan"}, 1440, true},
        {Ctl::LVPRO, {L"Tien trinh", L"Duong dan", L"Chi so"}, 1440, true},
        {Ctl::LVFILE, {L"File Path"}, 3000, true},
    };
    for (const auto& l : lists) {
        HWND list = Control(l.list);
        HWND header = ListView_GetHeader(list);
        ASSERT_EQ(Header_GetItemCount(header), static_cast<int>(l.titles.size()));
        for (size_t i = 0; i < l.titles.size(); ++i) {
            wchar_t title[64] = {};
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT;
            column.pszText = title;
            column.cchTextMax = 64;
            ListView_GetColumn(list, static_cast<int>(i), &column);
            EXPECT_EQ(std::wstring(title), l.titles[i]);
            EXPECT_NEAR(ListView_GetColumnWidth(list, static_cast<int>(i)),
                        suite::TwipsToPixels(l.width, dpi), 1);
        }
        const DWORD extended = ListView_GetExtendedListViewStyle(list);
        EXPECT_EQ((extended & LVS_EX_CHECKBOXES) != 0, l.checkBoxes);
    }
    // Several samples can be selected at once, for Delete.
    EXPECT_EQ(GetWindowLongW(Control(Ctl::lstFile), GWL_STYLE) & LVS_SINGLESEL, 0);
}

// The layout rule at two outer sizes (twips).
TEST_F(MainWindowTest, LayoutFollowsTheWindowSize) {
    HWND window = window_.handle();
    const int dpi = suite::WindowDpi(window);
    auto px = [dpi](int twips) { return suite::TwipsToPixels(twips, dpi); };
    for (const SIZE size : {SIZE{8200, 7400}, SIZE{9000, 8000}, SIZE{12000, 9500}}) {
        SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
        SetWindowPos(window, nullptr, 0, 0, px(size.cx), px(size.cy), SWP_NOMOVE | SWP_NOZORDER);
        RECT outer;
        GetWindowRect(window, &outer);
        const int W = Twips(outer.right - outer.left, window);
        const int H = Twips(outer.bottom - outer.top, window);
        RECT barRect;
        GetWindowRect(Control(Ctl::Bar1), &barRect);
        const int barHeight = Twips(barRect.bottom - barRect.top, window);

        const int fmWidth = W - 360, fmHeight = H - 3240 - 700 - barHeight;
        const int listWidth = fmWidth / 3 - 240, listHeight = fmHeight - 600 - 120;
        const int listButtonWidth = std::min(1440, (W / 2 - 3015 / 2 - 60 - 120 - 60) / 2);
        const int quarantineWidth = std::min(855, (W - 1695 - 240 - 60) - (W / 2 - 3015 / 2 + 3015 + 60));
        const struct {
            Ctl id;
            int left, top, width, height;  // twips; -1: not checked
        } expected[] = {
            {Ctl::lbl1, W / 2 - 7560 / 2, 0, 7560, 900},
            {Ctl::lstFile, 120, 960, W - 1695 - 480, 1575},
            {Ctl::cmdAdd, W - 1695 - 240, 960, 1695, 375},
            {Ctl::cmdDel, W - 1695 - 240, 1440, 1695, 375},
            {Ctl::cmdOption, W - 1695 - 240, 1920, 1695, 1215},
            {Ctl::cmdStart, W / 2 - 3015 / 2, 2640, 3015, 495},
            // The added buttons keep to the gaps beside cmdStart.
            {Ctl::cmdLoadList, 120, 2640, listButtonWidth, 375},
            {Ctl::cmdSaveList, 120 + listButtonWidth + 60, 2640, listButtonWidth, 375},
            {Ctl::cmdQuarantine, W / 2 - 3015 / 2 + 3015 + 60, 2640, quarantineWidth, 375},
            {Ctl::fm, 120, 3240, fmWidth, fmHeight},
            {Ctl::LVREG, 120, 600, listWidth, listHeight},
            {Ctl::LVPRO, 120 + listWidth + 120, 600, listWidth, listHeight},
            {Ctl::LVFILE, 120 + 2 * (listWidth + 120), 600, listWidth, listHeight},
            {Ctl::lblREG, 120, 360, -1, -1},
            {Ctl::lblPro, 120 + listWidth + 120, 360, -1, -1},
            {Ctl::lblFile, 120 + 2 * (listWidth + 120), 360, -1, -1},
            {Ctl::fmREG, 120, 600, listWidth, listHeight},
            {Ctl::fmPRO, 120 + listWidth + 120, 600, listWidth, listHeight},
            {Ctl::pREG, -1, listHeight / 2 - 255 / 2, listWidth - 240, 255},
            {Ctl::lblx1, -1, listHeight / 2 - 255 / 2 - 255 - 60, listWidth - 240, -1},
            {Ctl::cmdStop, 120 + 2 * (listWidth + 120) + 800, 600 + 800, -1, -1},
            {Ctl::chkAnyName, fmWidth - 2295 - 120, 120, 2295, 225},
        };
        for (const auto& e : expected) {
            SCOPED_TRACE(static_cast<int>(e.id));
            const RECT r = RectInParent(Control(e.id));
            // One pixel of rounding on each side of a conversion.
            if (e.left >= 0) {
                EXPECT_NEAR(r.left, px(e.left), 1);
            }
            if (e.top >= 0) {
                EXPECT_NEAR(r.top, px(e.top), 1);
            }
            if (e.width >= 0) {
                EXPECT_NEAR(r.right - r.left, px(e.width), 2);
            }
            if (e.height >= 0) {
                EXPECT_NEAR(r.bottom - r.top, px(e.height), 2);
            }
        }
        int parts[2] = {};
        SendMessageW(Control(Ctl::Bar1), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(parts));
        EXPECT_NEAR(parts[0], px(1440), 1);
    }
}

TEST_F(MainWindowTest, SnapsToTheMinimumSize) {
    HWND window = window_.handle();
    const int dpi = suite::WindowDpi(window);
    auto px = [dpi](int twips) { return suite::TwipsToPixels(twips, dpi); };
    const struct {
        int width, height;  // asked, twips
        int wantWidth, wantHeight;
    } cases[] = {
        {1500, 1500, 8200, 7400},
        {6000, 9000, 8200, 9000},
        {9000, 5000, 9000, 7400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        SetWindowPos(window, nullptr, 0, 0, px(c.width), px(c.height), SWP_NOMOVE | SWP_NOZORDER);
        RECT outer;
        GetWindowRect(window, &outer);
        EXPECT_NEAR(outer.right - outer.left, px(c.wantWidth), 1);
        EXPECT_NEAR(outer.bottom - outer.top, px(c.wantHeight), 1);
    }

    // At the smallest size the added buttons still cover nothing.
    SetWindowPos(window, nullptr, 0, 0, px(8200), px(7400), SWP_NOMOVE | SWP_NOZORDER);
    for (Ctl added : {Ctl::cmdLoadList, Ctl::cmdSaveList, Ctl::cmdQuarantine}) {
        const RECT a = RectInParent(Control(added));
        EXPECT_GT(a.right - a.left, 0);
        for (Ctl other : {Ctl::lstFile, Ctl::cmdOption, Ctl::cmdStart, Ctl::fm, Ctl::cmdLoadList,
                          Ctl::cmdSaveList, Ctl::cmdQuarantine}) {
            if (other == added) continue;
            const RECT b = RectInParent(Control(other));
            RECT overlap;
            EXPECT_FALSE(IntersectRect(&overlap, &a, &b))
                << static_cast<int>(added) << " " << static_cast<int>(other);
        }
    }

    // A drag stops at the same minimum.
    MINMAXINFO info{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, px(8200));
    EXPECT_EQ(info.ptMinTrackSize.y, px(7400));

    // Minimising leaves the layout alone.
    const RECT before = RectInParent(Control(Ctl::LVFILE));
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(SameRect(before, RectInParent(Control(Ctl::LVFILE))));
    ShowWindow(window, SW_RESTORE);
}

// The box sits in fm beside its caption: at any size it covers neither the
// caption's text nor any other control of the frame.
TEST_F(MainWindowTest, TheAnyNameBoxCoversNothingAtAnySize) {
    HWND window = window_.handle();
    HWND fm = Control(Ctl::fm);
    const int dpi = suite::WindowDpi(window);
    auto px = [dpi](int twips) { return suite::TwipsToPixels(twips, dpi); };
    for (const SIZE size : {SIZE{8200, 7400}, SIZE{10000, 8500}, SIZE{16000, 12000}}) {
        SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
        SetWindowPos(window, nullptr, 0, 0, px(size.cx), px(size.cy), SWP_NOMOVE | SWP_NOZORDER);
        const RECT box = RectInParent(Control(Ctl::chkAnyName));
        RECT inside;
        GetClientRect(fm, &inside);
        EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= inside.right &&
                    box.bottom <= inside.bottom);

        suite::WindowDC dc(fm);
        suite::SelectedObject font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(fm, WM_GETFONT, 0, 0)));
        const std::wstring caption = L" " + Text(Ctl::fm) + L" ";
        SIZE extent{};
        GetTextExtentPoint32W(dc.get(), caption.c_str(), static_cast<int>(caption.size()), &extent);
        const RECT captionRect{0, 0, 6 + extent.cx, extent.cy};

        std::vector<RECT> others{captionRect};
        for (HWND child = GetWindow(fm, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (child != Control(Ctl::chkAnyName)) others.push_back(RectInParent(child));
        for (const RECT& other : others) {
            RECT overlap;
            EXPECT_FALSE(IntersectRect(&overlap, &box, &other))
                << other.left << "," << other.top << " " << other.right << "," << other.bottom;
        }
    }
}

// --- The sample list -------------------------------------------------------

TEST_F(MainWindowTest, AddSampleTakesOnlySizesFromOneByteTo100MB) {
    const struct {
        const wchar_t* name;
        uint64_t size;
        bool accepted;
    } cases[] = {
        {L"empty.exe", 0, false},
        {L"too_big.exe", purgex::kMaxSampleSize + 1, false},
        {L"largest.exe", purgex::kMaxSampleSize, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(suite::ToAnsi(c.name));
        const std::wstring path = scratch_ / c.name;
        MakeSparseFile(path, c.size);
        const int rowsBefore = List(Ctl::lstFile).Count();
        testsupport::MessageBoxCatcher catcher;
        EXPECT_EQ(window_.AddSample(path), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(catcher.shown().empty());
            ASSERT_EQ(List(Ctl::lstFile).Count(), rowsBefore + 1);
            EXPECT_EQ(List(Ctl::lstFile).Cell(rowsBefore, 0), path);
            EXPECT_EQ(List(Ctl::lstFile).Cell(rowsBefore, 1).size(), 32u);
        } else {
            ASSERT_EQ(catcher.shown().size(), 1u);
            EXPECT_EQ(catcher.shown()[0].title, L"Error");
            EXPECT_EQ(catcher.shown()[0].text, purgex::kSampleSizeMessage);
            EXPECT_EQ(List(Ctl::lstFile).Count(), rowsBefore);
        }
        DeleteFileW(path.c_str());
    }
    // A path that names nothing is refused the same way.
    testsupport::MessageBoxCatcher catcher;
    EXPECT_FALSE(window_.AddSample(scratch_ / L"missing.exe"));
    EXPECT_EQ(catcher.shown().size(), 1u);
}

TEST_F(MainWindowTest, SameFileTwiceGivesTwoRowsAndOneExtension) {
    const std::wstring path = Plant(L"virus.Exe", Content("same", 100));
    EXPECT_TRUE(window_.AddSample(path));
    EXPECT_TRUE(window_.AddSample(path));
    suite::ListView samples = List(Ctl::lstFile);
    ASSERT_EQ(samples.Count(), 2);
    const std::wstring fingerprint = suite::WidenAscii(suite::FileFingerprint(path));
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(samples.Cell(row, 0), path);
        EXPECT_EQ(samples.Cell(row, 1), fingerprint);
    }
    EXPECT_EQ(ListBoxTexts(Ctl::lstEXT), std::vector<std::wstring>{L"EXE"});
}

TEST(DistinctExtensions, UpperCasedOnceEachInFirstOrder) {
    using Texts = std::vector<std::wstring>;
    const struct {
        Texts paths;
        Texts extensions;
    } cases[] = {
        {{L"C:\\X\\A.exe", L"D:\\B.EXE"}, {L"EXE"}},
        {{L"a.txt", L"b.com", L"c.TXT", L"d.Com", L"e.scr"}, {L"TXT", L"COM", L"SCR"}},
        {{L"C:\\A.B\\VIRUS"}, {L"B\\VIRUS"}},  // a dot in a folder name counts
        {{L"C:\\nodot"}, {L"C:\\NODOT"}},      // no dot: the whole path
        {{L"C:\\v.", L"C:\\w.com"}, {L"", L"COM"}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(purgex::DistinctExtensions(c.paths), c.extensions);
}

TEST_F(MainWindowTest, DeleteRemovesEverySelectedRowAndRebuildsExtensions) {
    const wchar_t* names[] = {L"a.aaa", L"b.bbb", L"c.ccc", L"d.ddd"};
    for (const wchar_t* name : names) AddSampleFile(name, Content(suite::ToAnsi(name), 10));
    HWND samples = Control(Ctl::lstFile);

    // Nothing selected: only the extension list is rebuilt.
    suite::ListBox(Control(Ctl::lstEXT)).SetTexts({L"STALE"});
    Click(Ctl::cmdDel);
    EXPECT_EQ(List(Ctl::lstFile).Count(), 4);
    EXPECT_EQ(ListBoxTexts(Ctl::lstEXT), (std::vector<std::wstring>{L"AAA", L"BBB", L"CCC", L"DDD"}));

    for (int row : {0, 2, 3}) ListView_SetItemState(samples, row, LVIS_SELECTED, LVIS_SELECTED);
    Click(Ctl::cmdDel);
    ASSERT_EQ(List(Ctl::lstFile).Count(), 1);
    EXPECT_EQ(List(Ctl::lstFile).Cell(0, 0), scratch_ / L"b.bbb");
    EXPECT_EQ(ListBoxTexts(Ctl::lstEXT), std::vector<std::wstring>{L"BBB"});
}

// The list asks the window for the row a typed letter leads to: the first
// sample whose path begins with it, from the row after the focused one on.
TEST_F(MainWindowTest, ALetterTypedInTheSampleListGoesToTheSampleThatBeginsWithIt) {
    ASSERT_EQ(window_.AddListedSamples({{std::string(32, 'A'), 10, L"alpha"},
                                        {std::string(32, 'B'), 11, L"Bravo"},
                                        {std::string(32, 'C'), 12, L"beta"}}),
              3u);
    HWND samples = Control(Ctl::lstFile);
    SetFocus(samples);
    SendMessageW(samples, WM_CHAR, L'b', 1);
    EXPECT_EQ(ListView_GetNextItem(samples, -1, LVNI_FOCUSED), 1);
    SendMessageW(samples, WM_CHAR, L'E', 1);  // at once: "be"
    EXPECT_EQ(ListView_GetNextItem(samples, -1, LVNI_FOCUSED), 2);
}

// --- The scan's state machine ---------------------------------------------

TEST_F(MainWindowTest, StartWithoutSampleShowsTheMessageAndChangesNothing) {
    suite::ListView LVREG = List(Ctl::LVREG);
    LVREG.AddRow({L"Run", L"C:\\old.exe", L"HKEY_CURRENT_USER\\...\\Run\\Run"});
    testsupport::MessageBoxCatcher catcher;
    Click(Ctl::cmdStart);
    ASSERT_EQ(catcher.shown().size(), 1u);
    EXPECT_EQ(catcher.shown()[0].title, L"Error");
    EXPECT_EQ(catcher.shown()[0].text, purgex::kNoSampleMessage);
    EXPECT_EQ(LVREG.Count(), 1);
    EXPECT_EQ(window_.state(), ScanState::Idle);
    EXPECT_FALSE(window_.IsTimerEnabled(Timer::tmrREG));
    EXPECT_TRUE(Enabled(Ctl::cmdStart));
    EXPECT_TRUE(Enabled(Ctl::cmdAdd));
}

struct Buttons {
    bool add, del, start, kill, stopShown;
    COLORREF killColour;
};

TEST_F(MainWindowTest, ButtonsFollowTheStateOfTheScan) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE), red = RGB(255, 0, 0);
    const Buttons idle{true, true, true, false, false, face};
    const Buttons animation{false, false, false, false, false, face};
    const Buttons diskSearch{false, false, false, false, true, face};
    const Buttons finished{false, false, false, true, false, red};
    auto now = [this] {
        return Buttons{Enabled(Ctl::cmdAdd),    Enabled(Ctl::cmdDel), Enabled(Ctl::cmdStart),
                       Enabled(Ctl::cmdOption), Shown(Ctl::cmdStop),  BackColor(Ctl::cmdOption)};
    };
    auto expectButtons = [this](const Buttons& want, const Buttons& got, const char* state) {
        SCOPED_TRACE(state);
        // The box changes what a scan looks at, so it is off while one runs.
        EXPECT_EQ(Enabled(Ctl::chkAnyName), want.add);
        EXPECT_EQ(got.add, want.add);
        EXPECT_EQ(got.del, want.del);
        EXPECT_EQ(got.start, want.start);
        EXPECT_EQ(got.kill, want.kill);
        EXPECT_EQ(got.stopShown, want.stopShown);
        EXPECT_EQ(got.killColour, want.killColour);
    };

    expectButtons(idle, now(), "idle");
    AddSampleFile(L"sample." + kExt, Content("state", 64));
    WalkTestDriveOnly();

    Click(Ctl::cmdStart);
    EXPECT_EQ(window_.state(), ScanState::RegistryAnimation);
    expectButtons(animation, now(), "registry animation");
    Tick(Timer::tmrREG, 100);
    EXPECT_EQ(window_.state(), ScanState::MemoryAnimation);
    expectButtons(animation, now(), "memory animation");

    bool sawDiskSearch = false;
    onExamining_ = [&](const std::wstring&) {
        if (sawDiskSearch) return;
        sawDiskSearch = true;
        EXPECT_EQ(window_.state(), ScanState::DiskSearch);
        expectButtons(diskSearch, now(), "disk search");
        window_.ReturnToIdle();  // a running scan is not cut short
        EXPECT_EQ(window_.state(), ScanState::DiskSearch);
    };
    Tick(Timer::tmrPRO, 100);
    EXPECT_TRUE(sawDiskSearch);
    EXPECT_EQ(window_.state(), ScanState::Finished);
    expectButtons(finished, now(), "finished");

    // Finished: Start, Add and Delete stay off whatever is clicked.
    ListView_SetItemState(Control(Ctl::lstFile), 0, LVIS_SELECTED, LVIS_SELECTED);
    testsupport::MessageBoxCatcher catcher;
    for (Ctl button : {Ctl::cmdStart, Ctl::cmdDel, Ctl::cmdAdd}) Click(button);
    EXPECT_EQ(window_.state(), ScanState::Finished);
    EXPECT_EQ(List(Ctl::lstFile).Count(), 1);
    EXPECT_TRUE(catcher.shown().empty());

    const int found = List(Ctl::LVFILE).Count();
    window_.ReturnToIdle();
    EXPECT_EQ(window_.state(), ScanState::Idle);
    expectButtons(idle, now(), "back to idle");
    EXPECT_FALSE(window_.IsTimerEnabled(Timer::tmrREG));
    EXPECT_EQ(List(Ctl::LVFILE).Count(), found);  // rows stay until the next Start
    EXPECT_FALSE(Shown(Ctl::fmREG));
    EXPECT_FALSE(Shown(Ctl::fmPRO));
}

TEST_F(MainWindowTest, EachListIsUncoveredAfterExactly100Ticks) {
    AddSampleFile(L"sample." + kExt, Content("ticks", 64));
    WalkTestDriveOnly();
    Click(Ctl::cmdStart);
    EXPECT_TRUE(window_.IsTimerEnabled(Timer::tmrREG));
    EXPECT_EQ(Progress(Ctl::pREG), 0);
    EXPECT_EQ(Progress(Ctl::pPRO), 0);

    Tick(Timer::tmrREG, 99);
    EXPECT_TRUE(Shown(Ctl::fmREG));
    EXPECT_EQ(Progress(Ctl::pREG), 99);
    EXPECT_EQ(Text(Ctl::lblx1), L"Dang tim kiem trong Registry...");
    EXPECT_FALSE(window_.IsTimerEnabled(Timer::tmrPRO));
    Tick(Timer::tmrREG, 1);
    EXPECT_FALSE(Shown(Ctl::fmREG));
    EXPECT_EQ(Text(Ctl::lblx1), L"Hoan thanh!");
    EXPECT_FALSE(window_.IsTimerEnabled(Timer::tmrREG));
    EXPECT_TRUE(window_.IsTimerEnabled(Timer::tmrPRO));
    Tick(Timer::tmrREG, 5);  // late ticks of a stopped timer change nothing
    EXPECT_EQ(Progress(Ctl::pREG), 100);

    Tick(Timer::tmrPRO, 99);
    EXPECT_TRUE(Shown(Ctl::fmPRO));
    EXPECT_EQ(Progress(Ctl::pPRO), 99);
    EXPECT_EQ(Text(Ctl::lblx2), L"Dang tim kiem trong bo nho...");
    EXPECT_TRUE(examined_.empty());  // the disk search has not begun
    EXPECT_EQ(StatusPanel(1), L"San sang");
    Tick(Timer::tmrPRO, 1);  // the disk search runs inside this tick
    EXPECT_FALSE(Shown(Ctl::fmPRO));
    EXPECT_EQ(Text(Ctl::lblx2), L"Hoang Thanh!");
    EXPECT_FALSE(examined_.empty());
    EXPECT_EQ(window_.state(), ScanState::Finished);
    EXPECT_EQ(StatusPanel(1), purgex::kScanFinishedText);
}

TEST_F(MainWindowTest, ScanListsEveryCopyOfTheSampleOnTheDrives) {
    const auto virus = Content("virus body", 3000);
    const std::wstring sample = AddSampleFile(L"samples\\virus." + kExt, virus);
    const std::wstring copies[] = {Plant(L"deep\\a\\b\\copy." + kExt, virus), Plant(L"other.PGXV", virus)};
    Plant(L"same_size." + kExt, Content("harmless!!", 3000));
    Plant(L".cache\\hidden." + kExt, virus);  // folders with a leading dot are never entered
    Plant(L"copy.txt", virus);                // another extension is never examined

    RunScan();  // every drive of the prefix, C: included
    ASSERT_EQ(window_.state(), ScanState::Finished);
    suite::ListView LVFILE = List(Ctl::LVFILE);
    std::vector<std::wstring> found;
    for (int row = 0; row < LVFILE.Count(); ++row) {
        found.push_back(LVFILE.Cell(row, 0));
        EXPECT_TRUE(LVFILE.IsChecked(row));
    }
    std::vector<std::wstring> expected{sample, copies[0], copies[1]};
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(List(Ctl::LVREG).Count(), 0);
    EXPECT_EQ(List(Ctl::LVPRO).Count(), 0);
    EXPECT_EQ(StatusPanel(1), purgex::kScanFinishedText);
}

// Ticked, every file is a candidate, whatever its extension; the size still
// decides what is read. Unticked, the sample's extension alone.
TEST_F(MainWindowTest, RenamedCopiesAreFoundOnlyWithTheAnyNameBoxTicked) {
    const auto virus = Content("renamed virus", 2700);
    const std::wstring sample = AddSampleFile(L"samples\\virus." + kExt, virus);
    const std::wstring sameName = Plant(L"own\\copy." + kExt, virus);
    const std::wstring renamed[] = {Plant(L"renamed\\holiday.scr", virus),
                                    Plant(L"renamed\\deep\\no extension", virus),
                                    Plant(L"renamed\\copy.pgxv.com", virus)};
    Plant(L"renamed\\same size.scr", Content("not the virus", 2700));
    Plant(L".cache\\hidden.scr", virus);  // folders with a leading dot stay unentered
    WalkTestDriveOnly();
    auto found = [this] {
        std::vector<std::wstring> paths = List(Ctl::LVFILE).ColumnTexts(0);
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    auto sorted = [](std::vector<std::wstring> paths) {
        std::sort(paths.begin(), paths.end());
        return paths;
    };

    RunScan();
    EXPECT_EQ(found(), sorted({sample, sameName}));

    window_.ReturnToIdle();
    Click(Ctl::chkAnyName);
    ASSERT_TRUE(suite::CheckBox(Control(Ctl::chkAnyName)).IsChecked());
    examined_.clear();
    RunScan();
    EXPECT_EQ(found(), sorted({sample, sameName, renamed[0], renamed[1], renamed[2]}));
    // Each file once: the one walk covers every extension.
    EXPECT_EQ(std::count(examined_.begin(), examined_.end(), sample), 1);
    // The extension list is still the samples' own.
    EXPECT_EQ(ListBoxTexts(Ctl::lstEXT), std::vector<std::wstring>{L"PGXV"});
}

TEST_F(MainWindowTest, StopDuringTheWalkEndsExaminationButTheScanFinishes) {
    const auto virus = Content("stop me", 500);
    AddSampleFile(L"sample." + kExt, virus);
    for (int i = 0; i < 5; ++i) Plant(L"copies\\" + std::to_wstring(i) + L"." + kExt, virus);
    WalkTestDriveOnly();
    onExamining_ = [this](const std::wstring&) {
        if (examined_.size() != 1) return;
        PostMessageW(Control(Ctl::cmdStop), BM_CLICK, 0, 0);
        PastTheLookPace();
    };

    RunScan();
    EXPECT_TRUE(window_.IsStopRequested());
    EXPECT_EQ(examined_.size(), 1u);  // no file after the first is shown or examined
    EXPECT_LE(List(Ctl::LVFILE).Count(), 1);
    EXPECT_EQ(StatusPanel(1), purgex::kScanFinishedText);
    EXPECT_TRUE(Enabled(Ctl::cmdOption));
    EXPECT_EQ(BackColor(Ctl::cmdOption), RGB(255, 0, 0));
    EXPECT_FALSE(Shown(Ctl::cmdStop));

    // The next scan starts with Stop cleared.
    window_.ReturnToIdle();
    examined_.clear();
    onExamining_ = nullptr;
    RunScan();
    EXPECT_FALSE(window_.IsStopRequested());
    EXPECT_EQ(examined_.size(), 6u);
    EXPECT_EQ(List(Ctl::LVFILE).Count(), 6);
}

TEST_F(MainWindowTest, ClosingDuringTheDiskSearchEndsTheScanAtOnce) {
    const auto virus = Content("close me", 500);
    AddSampleFile(L"sample." + kExt, virus);
    for (int i = 0; i < 5; ++i) Plant(L"copies\\" + std::to_wstring(i) + L"." + kExt, virus);
    WalkTestDriveOnly();
    HWND window = window_.handle();
    onExamining_ = [window](const std::wstring&) {
        PostMessageW(window, WM_CLOSE, 0, 0);
        PastTheLookPace();
    };

    RunScan();
    // Back in the test's own loop: the tick that ran the walk has returned.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(window_.handle(), nullptr);
    EXPECT_EQ(closedCalls_, 1);
    EXPECT_EQ(examined_.size(), 1u);  // nothing examined after the close
    EXPECT_NE(window_.state(), ScanState::Finished);
    // The window only reports closing: ending the program is main's call.
    MSG quit;
    EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(MainWindowTest, StopAndClosingActWhileTheWalkIsAmongFoldersWithoutMatches) {
    // The sample is the first file the walk meets; many folders without a
    // file of the extension come after it. The user acts 10 ms after that
    // first file, while the walk is among them.
    AddSampleFile(L"sample." + kExt, Content("among folders", 300));
    for (int i = 0; i < 1500; ++i) Plant(L"tree\\f" + std::to_wstring(i) + L"\\note.txt", Content("note", 4));
    WalkTestDriveOnly();
    auto actLater = [this](std::function<void()> action) {
        onExamining_ = [action](const std::wstring&) { testsupport::RunLater(10, action); };
    };

    actLater([this] { SendMessageW(Control(Ctl::cmdStop), BM_CLICK, 0, 0); });
    RunScan();
    EXPECT_TRUE(window_.IsStopRequested());
    EXPECT_EQ(window_.state(), ScanState::Finished);
    EXPECT_EQ(StatusPanel(1), purgex::kScanFinishedText);

    window_.ReturnToIdle();
    examined_.clear();
    HWND window = window_.handle();
    actLater([window] { PostMessageW(window, WM_CLOSE, 0, 0); });
    RunScan();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(closedCalls_, 1);
    EXPECT_EQ(examined_.size(), 1u);
    EXPECT_NE(window_.state(), ScanState::Finished);  // abandoned in the walk, not after it
}

TEST_F(MainWindowTest, AFoundProcessIsSuspendedWhenTheMemoryAnimationEnds) {
    const std::wstring virus = scratch_ / L"virus.exe";
    ASSERT_TRUE(
        CopyFileW((testsupport::OwnFolder() + L"\\purgex_test_sleeper.exe").c_str(), virus.c_str(), FALSE));
    ASSERT_TRUE(window_.AddSample(virus));
    WalkTestDriveOnly();
    testsupport::RunningProgram running(virus);
    ASSERT_TRUE(running.running());
    ASSERT_TRUE(running.WaitUntilImageReadable());

    Click(Ctl::cmdStart);
    ASSERT_EQ(List(Ctl::LVPRO).Count(), 1);
    EXPECT_EQ(List(Ctl::LVPRO).Cell(0, 2), std::to_wstring(running.id()));
    EXPECT_TRUE(List(Ctl::LVPRO).IsChecked(0));  // ticked when its phase ends
    Tick(Timer::tmrREG, 100);
    Tick(Timer::tmrPRO, 99);
    EXPECT_EQ(running.SuspendCount(), 0u);
    Tick(Timer::tmrPRO, 1);
    EXPECT_EQ(window_.state(), ScanState::Finished);
    EXPECT_GE(running.SuspendCount(), 1u);
}

}  // namespace
