// The report window in-process: its text box and menu, the resize rule,
// hiding instead of closing, saving (through the platform's dialog too), and
// the task-list entry while it is loaded.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cleaner/removal/frm_report.h"
#include "common/control_table.h"
#include "common/file_find.h"
#include "common/ui.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace purgex {
namespace {

// Holds line breaks and two letters outside Latin-1, so a path through a narrow code page that
// lacks them would change the text and fail the comparisons.
const std::wstring kReport = L"Virus Report.\r\nReporter: Purgex 1.0\r\n\u0111\u1ed9c.exe\r\nDone!";

// Builds the expected file: the byte order mark FF FE, then each UTF-16 unit with its low byte
// first. U+1ED9 becomes D9 1E. Line breaks are kept as they are and no terminator is written.
std::vector<uint8_t> Utf16File(const std::wstring& text) {
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    for (wchar_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    return bytes;
}

// Looks the item up by position, not by command id. The buffer starts zeroed, so a position with
// no item gives an empty string; text beyond 63 characters is cut.
std::wstring MenuText(HMENU menu, UINT position) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, position, text, 64, MF_BYPOSITION);
    return text;
}

// Runs the real report window with two of its outside effects replaced: task-list changes are
// recorded in taskList_, and the path to save to comes from savePath_ instead of a dialog. Tests
// send it menu commands or keys and then read the window, the saved file and the caught message
// boxes.
class ReportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner_ = CreateWindowExW(0, L"STATIC", L"main", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        // Both replacements go in before ShowReport, because loading the window already makes the
        // first task-list call.
        report_.SetTaskListSwitch([this](HWND window, bool shown) { taskList_.emplace_back(window, shown); });
        // Reads savePath_ at the time of each save, so a test can change the answer between two
        // saves.
        report_.SetSaveDialog([this](HWND) { return savePath_; });
        ASSERT_TRUE(report_.ShowReport(owner_, kReport));
    }
    void TearDown() override {
        // Unloading reports to taskList_, which is declared after report_ and so destroyed before
        // it; doing it here keeps the vector alive for that call. It also comes before the owner
        // goes, since Windows destroys owned windows along with their owner.
        report_.Unload();
        DestroyWindow(owner_);
    }

    HWND TextBox() const { return testsupport::WindowDriver(report_.handle()).Control(ReportCtl::txtRE); }
    // txtRE's rectangle in twips, and the window's outer size.
    suite::TwipsRect TextBoxTwips() const {
        RECT r;
        GetWindowRect(TextBox(), &r);
        // Converts the rectangle's two corners from screen to client coordinates of the report
        // window, the system in which the layout places the text box.
        MapWindowPoints(nullptr, report_.handle(), reinterpret_cast<POINT*>(&r), 2);
        return {report_.Twips(r.left), report_.Twips(r.top), report_.Twips(r.right - r.left),
                report_.Twips(r.bottom - r.top)};
    }
    // Takes in the frame, caption and menu, because the resize rule is stated in terms of the
    // outer size.
    SIZE OuterTwips() const {
        RECT r;
        GetWindowRect(report_.handle(), &r);
        return {report_.Twips(r.right - r.left), report_.Twips(r.bottom - r.top)};
    }

    HWND owner_ = nullptr;
    frmReport report_;
    std::vector<std::pair<HWND, bool>> taskList_;
    std::optional<std::wstring> savePath_;
    testsupport::ScratchFolder dir_{L"report_window"};
};

TEST_F(ReportWindowTest, ShowsTheReportUnderItsMenu) {
    EXPECT_EQ(suite::WindowText(report_.handle()), kReportCaption);
    EXPECT_TRUE(IsWindowVisible(report_.handle()));
    EXPECT_EQ(report_.Text(), kReport);
    const LONG style = GetWindowLongW(TextBox(), GWL_STYLE);
    EXPECT_TRUE((style & ES_MULTILINE) && (style & WS_VSCROLL));

    HMENU bar = GetMenu(report_.handle());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(MenuText(bar, 0), L"Menu");
    HMENU menu = GetSubMenu(bar, 0);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(MenuText(menu, 0), L"Luu Lai\tCtrl+S");
    EXPECT_EQ(MenuText(menu, 1), L"Dong");

    // A new report replaces the whole text.
    ASSERT_TRUE(report_.ShowReport(owner_, L"second"));
    // The window was already loaded with kReport, so the exact match shows that nothing of it
    // stays in front of or behind the new text.
    EXPECT_EQ(report_.Text(), L"second");
}

TEST_F(ReportWindowTest, TextBoxFollowsTheOuterSizeButNeverBelowZero) {
    struct Case {
        int width, height;  // pixels
    };
    for (const Case c : {Case{700, 500}, Case{420, 300}, Case{90, 50}}) {
        SetWindowPos(report_.handle(), nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER);
        // Read back instead of computed from the case, since Windows may hold a window to a
        // minimum size. At 96 DPI, 700 by 500 pixels is 10500 by 7500 twips, which leaves a box of
        // 10140 by 6450.
        const SIZE outer = OuterTwips();
        const suite::TwipsRect box = TextBoxTwips();
        EXPECT_NEAR(box.left, 120, 15) << c.width;
        EXPECT_NEAR(box.top, 120, 15) << c.width;
        EXPECT_NEAR(box.width, std::max(0L, outer.cx - 360), 15) << c.width;
        EXPECT_NEAR(box.height, std::max(0L, outer.cy - 1050), 15) << c.height;
    }
    // Shrunk below 1050 twips: the text box has no height at all.
    EXPECT_EQ(TextBoxTwips().height, 0);
    // Minimised: the layout is left as it was.
    const suite::TwipsRect before = TextBoxTwips();
    // A minimised window has a tiny outer size; laying out for it would change the width compared
    // below.
    ShowWindow(report_.handle(), SW_MINIMIZE);
    const suite::TwipsRect after = TextBoxTwips();
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
}

TEST_F(ReportWindowTest, CloseBoxAndDongOnlyHideItAndUnloadingDiscardsTheText) {
    report_.Close();
    // Guards the next check, which would also pass for a window that no longer exists.
    ASSERT_NE(report_.handle(), nullptr);
    EXPECT_FALSE(IsWindowVisible(report_.handle()));
    EXPECT_TRUE(report_.ShowAgain());
    EXPECT_TRUE(IsWindowVisible(report_.handle()));
    EXPECT_EQ(report_.Text(), kReport);

    // Sent as the menu sends it: the command id in the low word, zero in the high word and no
    // control handle.
    SendMessageW(report_.handle(), WM_COMMAND, static_cast<WPARAM>(ReportMenu::close), 0);
    EXPECT_FALSE(IsWindowVisible(report_.handle()));
    EXPECT_EQ(report_.Text(), kReport);

    // Unload, unlike Close, destroys the window and its text. ShowAgain then has nothing to show,
    // and Text gives an empty string instead of failing.
    report_.Unload();
    EXPECT_FALSE(report_.ShowAgain());
    EXPECT_EQ(report_.Text(), L"");
}

TEST_F(ReportWindowTest, SavingWritesUnicodeTextAndSaysSo) {
    testsupport::MessageBoxCatcher boxes;
    savePath_ = dir_ / L"report.txt";
    // Handled before SendMessageW returns, so the file and the message box can be checked straight
    // away.
    SendMessageW(report_.handle(), WM_COMMAND, static_cast<WPARAM>(ReportMenu::save), 0);
    EXPECT_EQ(testsupport::ReadAll(*savePath_), Utf16File(kReport));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, L"OK!");
    EXPECT_EQ(boxes.shown()[0].text, kSavedMessage);
    EXPECT_EQ(boxes.shown()[0].icon, static_cast<UINT>(MB_ICONINFORMATION));

    // What the user changed in the text box is what is saved; Ctrl+S saves.
    SetWindowTextW(TextBox(), L"edited");
    savePath_ = dir_ / L"second.txt";
    BYTE keys[256] = {};
    // The current state is read first so that only the Ctrl entry changes. The high bit, 0x80,
    // marks a key as down for code that asks this thread's key state.
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    // Handed straight to PreTranslateMessage, because a key message sent to the window would
    // bypass the step that recognises shortcuts.
    MSG msg{report_.handle(), WM_KEYDOWN, 'S', 0, 0, {}};
    EXPECT_TRUE(report_.PreTranslateMessage(msg));
    // Ctrl is released again, or later tests on this thread would see it held down.
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(testsupport::ReadAll(*savePath_), Utf16File(L"edited"));
    // The count includes the first save's message, so the shortcut added exactly one.
    EXPECT_EQ(boxes.shown().size(), 2u);
}

TEST_F(ReportWindowTest, CancellingSavesNothingAndSaysNothing) {
    testsupport::MessageBoxCatcher boxes;
    // An empty optional stands for a cancelled dialog, as distinct from a path that cannot be
    // written.
    savePath_.reset();
    SendMessageW(report_.handle(), WM_COMMAND, static_cast<WPARAM>(ReportMenu::save), 0);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(testsupport::ReadAll(dir_ / L"report.txt").empty());
}

TEST_F(ReportWindowTest, AFailedSaveTellsTheUserAndKeepsTheOldFile) {
    testsupport::MessageBoxCatcher boxes;
    const std::wstring path = dir_.Write(L"locked.txt", std::string("old"));
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    // Two different causes of failure: a file that exists but is read-only, and a folder that does
    // not exist. Both must give the same message.
    for (const std::wstring& target : {path, dir_ / L"no such folder\\report.txt"}) {
        savePath_ = target;
        SendMessageW(report_.handle(), WM_COMMAND, static_cast<WPARAM>(ReportMenu::save), 0);
    }
    ASSERT_EQ(boxes.shown().size(), 2u);
    for (const auto& box : boxes.shown()) {
        EXPECT_EQ(box.title, L"Error");
        EXPECT_EQ(box.text, kSaveFailedMessage);
        EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONERROR));
    }
    // The failed attempt must not have emptied or shortened the file before giving up.
    EXPECT_EQ(testsupport::ReadAll(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // Windows refuses to delete a read-only file, so the attribute is cleared to let the scratch
    // folder be removed.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ReportWindowTest, TaskListEntryIsOffWhileTheWindowIsLoaded) {
    ASSERT_EQ(taskList_.size(), 1u);
    // The window passed is the owner, not the report: it is the main window's entry that is
    // switched off on loading and back on at unloading.
    EXPECT_EQ(taskList_[0], std::make_pair(owner_, false));
    report_.Close();
    report_.ShowAgain();
    report_.ShowReport(owner_, L"again");
    EXPECT_EQ(taskList_.size(), 1u);  // hiding and showing change nothing
    report_.Unload();
    ASSERT_EQ(taskList_.size(), 2u);
    EXPECT_EQ(taskList_[1], std::make_pair(owner_, true));
}

// The platform's own save dialog, answered as the user would.
struct DialogAnswer {
    // title and fileType are filled in by Answer for the test to check; typeIn is set by the test
    // beforehand.
    std::wstring title;
    std::wstring fileType;
    std::wstring typeIn;  // empty: Cancel
};

// Called for each child of the dialog and returns TRUE throughout, so the search goes on past
// combo boxes that hold something else. The output is written only when the selected entry
// contains "*.txt"; otherwise it stays empty.
BOOL CALLBACK FindFileType(HWND child, LPARAM out) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (lstrcmpiW(name, L"ComboBox") != 0) return TRUE;
    // The file types box: the selected entry names the filter.
    const auto selected = SendMessageW(child, CB_GETCURSEL, 0, 0);
    const auto length = SendMessageW(child, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
    // Both messages answer -1 on an error, for instance when nothing is selected. This must be
    // ruled out before the length is used as a size.
    if (selected < 0 || length <= 0) return TRUE;
    // One character more than the length, for the terminator that CB_GETLBTEXT writes; the resize
    // below takes it off again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(child, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    if (text.find(L"*.txt") != std::wstring::npos) *reinterpret_cast<std::wstring*>(out) = text;
    return TRUE;
}

// Reads the dialog, then answers it.
void Answer(HWND dialog, DialogAnswer& answer) {
    // The title and file type are read first, because the answer posted below closes the dialog.
    answer.title = suite::WindowText(dialog);
    EnumChildWindows(dialog, FindFileType, reinterpret_cast<LPARAM>(&answer.fileType));
    if (answer.typeIn.empty()) {
        // Posted so that this function returns before the dialog acts on it, instead of closing
        // the dialog from inside its own inspection.
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    } else {
        // The file name box: an edit (edt1) or the combo box holding one (cmb13).
        for (int id : {0x480, 0x47C}) SetDlgItemTextW(dialog, id, answer.typeIn.c_str());
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }
}

std::optional<std::wstring> AskAnswered(HWND owner, DialogAnswer& answer) {
    // Once the dialog has set itself up.
    testsupport::WhenDialogShows([&answer](HWND dialog) { Answer(dialog, answer); }, 200);
    // Blocks until the dialog is closed, so the answer has to be arranged beforehand. The
    // reference captured above stays valid because the caller's object outlives this call.
    return AskReportPath(owner);
}

TEST_F(ReportWindowTest, TheSaveDialogAsksForATextFile) {
    DialogAnswer cancel;
    EXPECT_FALSE(AskAnswered(report_.handle(), cancel));
    EXPECT_EQ(cancel.title, L"Save File");
    EXPECT_EQ(cancel.fileType, L"Text file (*.txt)");

    DialogAnswer typed;
    // Typed without an extension on purpose, so that the result shows whether one is added.
    typed.typeIn = dir_ / L"typed";
    const std::optional<std::wstring> path = AskAnswered(report_.handle(), typed);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, dir_ / L"typed.txt");  // the extension of the filter is added
}

}  // namespace
}  // namespace purgex
