// Out-of-process: the real programs start and show their windows.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/text.h"
#include "common/ui.h"
#include "ui_test_support.h"

namespace {

struct Program {
    const wchar_t* exe;
    const wchar_t* caption;
    int clientWidthTwips;  // 0: not checked
    int clientHeightTwips;
};

// Starts the program, finds its window by caption, closes it and checks that
// the process ends.
void StartFindAndClose(const Program& program) {
    testsupport::RunningProgram running(testsupport::OwnFolder() + L"\\" + program.exe);
    ASSERT_TRUE(running.started());

    HWND window = testsupport::WaitForWindow(program.caption);
    ASSERT_NE(window, nullptr) << "no window captioned " << suite::ToAnsi(program.caption);
    EXPECT_EQ(suite::WindowText(window), program.caption);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    EXPECT_EQ(owner, running.id());
    if (program.clientWidthTwips) {
        RECT client{};
        GetClientRect(window, &client);
        const int dpi = suite::WindowDpi(window);
        EXPECT_NEAR(client.right, suite::TwipsToPixels(program.clientWidthTwips, dpi), 1);
        EXPECT_NEAR(client.bottom, suite::TwipsToPixels(program.clientHeightTwips, dpi), 1);
    }

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(running.WaitForExit(10000));
}

TEST(Programs, StartAndShowTheirWindows) {
    const Program programs[] = {
        {L"Latchkin.exe", L"Enter Password - Sealdex Final Version", 6360, 2295},
        {L"Sealdex.exe", L"Solvane Sealdex - Pro Version", 0, 0},
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(suite::ToAnsi(program.exe));
        StartFindAndClose(program);
    }
}

}  // namespace
