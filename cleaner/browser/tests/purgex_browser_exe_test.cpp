// Out-of-process: the real Purgex.exe, its "Them vao mau virus" button, a
// file picked in the browser by keyboard, and the sample in the main window.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/browser/frm_browser.h"
#include "cleaner/frm_main.h"
#include "common/control_table.h"
#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/handles.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace {

// The text of a cell of a list view in another process: the item and its
// buffer are placed in that process's memory.
std::wstring RemoteCell(HWND list, int row, int column) {
    DWORD id = 0;
    GetWindowThreadProcessId(list, &id);
    const suite::UniqueHandle process(
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id));
    if (!process) return L"?";
    constexpr int kChars = 1024;
    auto* remote = static_cast<char*>(VirtualAllocEx(
        process.get(), nullptr, sizeof(LVITEMW) + kChars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
    std::wstring text(kChars, L'\0');
    if (remote) {
        LVITEMW item{};
        item.iSubItem = column;
        item.cchTextMax = kChars;
        item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
        WriteProcessMemory(process.get(), remote, &item, sizeof(item), nullptr);
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote));
        ReadProcessMemory(process.get(), item.pszText, text.data(), kChars * sizeof(wchar_t), nullptr);
        VirtualFreeEx(process.get(), remote, 0, MEM_RELEASE);
    }
    text.resize(wcsnlen(text.c_str(), kChars));
    return text;
}

TEST(PurgexBrowserExe, APickByKeyboardLandsInTheSampleList) {
    // Purgex opens the browser in its current folder, which is ours; this
    // file sorts before the programs there.
    const std::wstring sample = testsupport::OwnFolder() + L"\\aaa-sample.bin";
    const std::string content = "virus sample";
    ASSERT_TRUE(suite::WriteWholeFile(sample, std::vector<uint8_t>(content.begin(), content.end())));
    ASSERT_TRUE(SetCurrentDirectoryW(testsupport::OwnFolder().c_str()));
    testsupport::RunningProgram purgexExe(testsupport::OwnFolder() + L"\\Purgex.exe");
    ASSERT_TRUE(purgexExe.started());
    HWND main = testsupport::WaitForWindow(purgex::kMainCaption);
    ASSERT_NE(main, nullptr);

    HWND add = testsupport::WindowDriver(main).ControlByCaption(L"Them vao mau virus", L"Button");
    ASSERT_NE(add, nullptr);
    PostMessageW(add, BM_CLICK, 0, 0);  // the browser runs modally inside this click
    HWND browser = testsupport::WaitForWindow(purgex::kBrowserCaption);
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(IsWindowEnabled(main));
    HWND list = testsupport::WindowDriver(browser).Control(purgex::Form1::Ctl::ListView1);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(testsupport::PumpUntil([list] { return ListView_GetItemCount(list) > 1; }, 10000));
    EXPECT_EQ(RemoteCell(list, 1, 0), L"aaa-sample");

    // The keyboard is in the list, on "[...]": one row down, then Enter.
    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] {
            return GetGUIThreadInfo(GetWindowThreadProcessId(browser, nullptr), &gui) &&
                   gui.hwndFocus == list;
        },
        10000));
    PostMessageW(gui.hwndFocus, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(gui.hwndFocus, WM_KEYUP, VK_DOWN, 0);
    PostMessageW(gui.hwndFocus, WM_KEYDOWN, VK_RETURN, 0);
    ASSERT_TRUE(testsupport::PumpUntil([browser] { return !IsWindow(browser); }, 10000));

    HWND samples = GetDlgItem(main, suite::ControlId(purgex::Ctl::lstFile));
    ASSERT_NE(samples, nullptr);
    ASSERT_TRUE(testsupport::PumpUntil([samples] { return ListView_GetItemCount(samples) == 1; }, 10000));
    EXPECT_EQ(RemoteCell(samples, 0, 0), sample);
    EXPECT_EQ(RemoteCell(samples, 0, 1).size(), 32u);
    EXPECT_TRUE(IsWindowEnabled(main));

    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(purgexExe.WaitForExit(10000));
    DeleteFileW(sample.c_str());
}

}  // namespace
