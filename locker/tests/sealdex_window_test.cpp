// The windows of Sealdex and Latchkin: created in-process, and shown by the
// real programs.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/text.h"
#include "common/ui.h"
#include "locker/frm_main.h"
#include "stub/frm_unlock.h"
#include "ui_test_support.h"

namespace {

struct Expected {
    const wchar_t* caption;
    int clientWidthTwips, clientHeightTwips;
    DWORD absentStyles;  // fixed single border: no sizing frame, and no maximise box at least
};

// Created hidden in the test: caption, client size, style and white back,
// and closing reported to the program rather than ending it.
template <typename ProgramWindow>
void OpensAndReportsClosing(const Expected& expected) {
    SCOPED_TRACE(suite::ToAnsi(expected.caption));
    ProgramWindow window;
    int closed = 0;
    window.SetClosedHandler([&closed] { ++closed; });
    ASSERT_TRUE(window.Create(SW_HIDE));
    HWND handle = window.handle();
    EXPECT_EQ(suite::WindowText(handle), expected.caption);
    RECT client;
    GetClientRect(handle, &client);
    const int dpi = suite::WindowDpi(handle);
    EXPECT_NEAR(client.right, suite::TwipsToPixels(expected.clientWidthTwips, dpi), 1);
    EXPECT_NEAR(client.bottom, suite::TwipsToPixels(expected.clientHeightTwips, dpi), 1);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(handle, GWL_STYLE)) & expected.absentStyles, 0u);
    EXPECT_EQ(window.BackColor(), RGB(255, 255, 255));

    SendMessageW(handle, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(closed, 1);
    MSG quit;
    EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST(ProgramWindows, OpenInProcessAndReportClosing) {
    OpensAndReportsClosing<sealdex::frmMain>(
        {sealdex::kMainCaption, 7200, 6900, WS_THICKFRAME | WS_MAXIMIZEBOX});
    OpensAndReportsClosing<latchkin::frmUnlock>(
        {latchkin::kUnlockCaption, 6360, 2295, WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX});
}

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
