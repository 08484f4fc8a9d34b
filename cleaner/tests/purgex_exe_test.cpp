// Out-of-process: the real Purgex.exe starts, shows its main window with its
// controls, leaves the system folder alone, and ends when the window closes.
#include <windows.h>

#include <gtest/gtest.h>

#include "cleaner/frm_main.h"
#include "common/file_find.h"
#include "common/ui.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace {

// Takes the Windows folder from this process's environment and does not look whether the file
// exists; that question is the caller's.
std::wstring SystemFolderFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH] = {};
    GetEnvironmentVariableW(L"WinDir", folder, MAX_PATH);
    return std::wstring(folder) + L"\\System32\\" + name;
}

TEST(PurgexExe, ShowsItsWindowAndEndsWhenItCloses) {
    const std::wstring control = SystemFolderFile(L"Comdlg32.ocx");
    // Taken before the program starts, so the later check compares two states: the test holds on a
    // machine with the control and on one without it.
    const bool controlThere = suite::FileExists(control);

    testsupport::RunningProgram purgexExe(testsupport::OwnFolder() + L"\\Purgex.exe");
    ASSERT_TRUE(purgexExe.started());

    HWND window = testsupport::WaitForWindow(purgex::kMainCaption);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(IsWindowVisible(window));
    // The window was found by its caption alone. Comparing process ids shows it belongs to the
    // program started here and not to another instance.
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    EXPECT_EQ(owner, purgexExe.id());
    RECT client{};
    GetClientRect(window, &client);
    const int dpi = suite::WindowDpi(window);
    // 1440 twips make an inch, so at 96 dpi 10365 twips are 691 pixels and 7770 are 518. The one
    // pixel of tolerance takes up rounding at other scales.
    EXPECT_NEAR(client.right, suite::TwipsToPixels(10365, dpi), 1);
    EXPECT_NEAR(client.bottom, suite::TwipsToPixels(7770, dpi), 1);

    HWND start = FindWindowExW(window, nullptr, L"Button", L"Bat dau quet voi cac mau virus");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(suite::WindowText(start), L"Bat dau quet voi cac mau virus");
    EXPECT_TRUE(IsWindowEnabled(start));
    HWND kill = FindWindowExW(window, nullptr, L"Button", L"Diet Virus");
    ASSERT_NE(kill, nullptr);
    EXPECT_FALSE(IsWindowEnabled(kill));

    // The start-up check installs nothing into the system folder.
    EXPECT_EQ(suite::FileExists(control), controlThere);

    // Posted rather than sent, so the test does not block in the window's closing; the wait below
    // has its own ten-second limit.
    PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(purgexExe.WaitForExit(10000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
}

}  // namespace
