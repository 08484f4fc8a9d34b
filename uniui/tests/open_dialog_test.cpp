// The open-file dialog: defaults, the test seam, and the real dialog giving a
// Unicode path back or nothing on cancel.
#include <windows.h>

#include <gtest/gtest.h>

#include "ui_test_support.h"
#include "uniui/open_dialog.h"
#include "window_driver.h"

namespace {

using namespace std::string_literals;

TEST(OpenDialog, EmptyArgumentsTakeTheDefaults) {
    const uniui::OpenDialogDefaults stub{L"c:\\", L"Latchkin"};
    struct Case {
        uniui::OpenDialogRequest asked;
        std::wstring filter, folder, title;
    };
    const Case cases[] = {
        {{}, L"All Files (*.*)\0*.*\0"s, L"c:\\", L"Latchkin"},
        {{L"Text\0*.txt\0"s, 0, L"D:\\keys", L"Select Key File"},
         L"Text\0*.txt\0"s,
         L"D:\\keys",
         L"Select Key File"},
        // A list that does not end in NUL gets one, so the dialog finds its end.
        {{L"Text\0*.txt"s, 0, {}, L"Select File To Lock"},
         L"Text\0*.txt\0"s,
         L"c:\\",
         L"Select File To Lock"},
    };
    for (const Case& c : cases) {
        const uniui::OpenDialogRequest got = uniui::WithDefaults(c.asked, stub);
        EXPECT_EQ(got.filter, c.filter);
        EXPECT_EQ(got.initialFolder, c.folder);
        EXPECT_EQ(got.title, c.title);
    }
}

uniui::OpenDialogRequest g_seen;
std::wstring AnswerFromSeam(const uniui::OpenDialogRequest& request) {
    g_seen = request;
    return L"D:\\chosen.txt";
}

TEST(OpenDialog, SeamAnswersInPlaceOfTheDialog) {
    const auto before = uniui::SetOpenDialogAnswer(AnswerFromSeam);
    EXPECT_EQ(uniui::ShowOpenDialog({}, {L"C:\\suite", L"Sealdex"}), L"D:\\chosen.txt");
    uniui::SetOpenDialogAnswer(before);
    EXPECT_EQ(g_seen.initialFolder, L"C:\\suite");
    EXPECT_EQ(g_seen.title, L"Sealdex");
}

// The real dialog, answered from a timer of this thread while it runs.
struct DialogDriver {
    std::wstring typed;  // empty: cancel
    std::wstring title;
    bool answered = false;
};
void DriveDialog(HWND dialog, DialogDriver& driver) {
    driver.answered = true;
    wchar_t title[256] = {};
    GetWindowTextW(dialog, title, 256);
    driver.title = title;
    if (driver.typed.empty()) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    // The file name box: a combo box in the explorer-style dialog, an edit box otherwise.
    HWND name = GetDlgItem(dialog, 0x47C);
    if (!name) name = GetDlgItem(dialog, 0x480);
    SetWindowTextW(name, driver.typed.c_str());
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

std::wstring RunRealDialog(DialogDriver& driver, const uniui::OpenDialogRequest& request) {
    testsupport::WhenDialogShows([&driver](HWND dialog) { DriveDialog(dialog, driver); });
    return uniui::ShowOpenDialog(request, {L"c:\\", L"Latchkin"});
}

TEST(OpenDialog, RealDialogGivesAUnicodePathOrNothingOnCancel) {
    testsupport::ScratchFolder scratch(L"open_dialog");
    const std::wstring path = scratch.Write(L"Th\u01B0 m\u1EE5c\\kh\u00F3a \u1EC7.txt", std::string("x"));

    DialogDriver pick;
    pick.typed = path;
    EXPECT_EQ(RunRealDialog(pick, {{}, 0, scratch.path(), L"Select Key File"}), path);
    EXPECT_EQ(pick.title, L"Select Key File");

    DialogDriver cancel;
    EXPECT_EQ(RunRealDialog(cancel, {}), L"");
    EXPECT_TRUE(cancel.answered);
    EXPECT_EQ(cancel.title, L"Latchkin");
}

}  // namespace
