// The real Sealdex.exe: one instance at a time, and a file locked through its
// window and its own open-file dialog, then restored with the core.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/control_table.h"
#include "common/file_find.h"
#include "common/text.h"
#include "common/ui.h"
#include "locked_file_check.h"
#include "locker/frm_main.h"
#include "locker/stub_image.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace {

using sealdex::Ctl;

// Takes the message from the box's child with id 0xFFFF. Without such a child the result is an
// empty string, so the comparison with the expected text fails instead of working on a null
// handle.
std::wstring MessageText(HWND box) {
    HWND text = GetDlgItem(box, 0xFFFF);
    return text ? suite::WindowText(text) : std::wstring();
}

// The second start comes only once the first program's window is up, so there is an instance for
// it to find. The second has to end by itself with code 0 while the first keeps running.
TEST(SealdexProgram, SecondStartEndsAtOnce) {
    const std::wstring exe = testsupport::OwnFolder() + L"\\Sealdex.exe";
    testsupport::RunningProgram first(exe);
    HWND window = testsupport::WaitForWindow(sealdex::kMainCaption);
    ASSERT_NE(window, nullptr);
    testsupport::RunningProgram second(exe);
    // Starts at 1 so that an exit code that was never filled in cannot pass for 0.
    DWORD code = 1;
    EXPECT_TRUE(second.WaitForExit(10000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(first.running());
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(first.WaitForExit(10000));
}

TEST(SealdexProgram, LocksAFileChosenInItsDialog) {
    testsupport::ScratchFolder scratch(L"sealdex_exe");
    std::vector<uint8_t> content(70000);
    // The 13-byte phrase repeats, and i >> 9 changes the mask every 512 bytes, from 0 up to 136 at
    // byte 69,999, so blocks swapped or repeated by mistake would not compare equal.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>("Dear reader, "[i % 13] ^ (i >> 9));
    const std::wstring file = scratch.Write(L"letter.txt", content);

    testsupport::RunningProgram sealdexExe(testsupport::OwnFolder() + L"\\Sealdex.exe");
    HWND window = testsupport::WaitForWindow(sealdex::kMainCaption);
    ASSERT_NE(window, nullptr);
    const testsupport::WindowDriver ui(window);

    // The file, through the program's own open-file dialog.
    PostMessageW(ui.Control(Ctl::cmdSelectFile), BM_CLICK, 0, 0);
    // The click above is posted because a sent one would not return until the modal dialog closed,
    // and this thread could then never fill the dialog in.
    HWND dialog = testsupport::WaitForDialogOf(sealdexExe.id());
    ASSERT_NE(dialog, nullptr);
    // The name field is looked up under two ids; the second is tried only when the dialog has no
    // control with the first.
    HWND name = GetDlgItem(dialog, 0x47C);
    if (!name) name = GetDlgItem(dialog, 0x480);
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    // The choice is handled in the other process, so the label is polled for up to 20 seconds
    // rather than read once.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return ui.Text(Ctl::lblFileName) == L"letter.txt"; }, 20000));
    EXPECT_EQ(ui.Text(Ctl::lblFileSize), L"70000 Bytes");

    // A password, the original deleted, and the lock.
    SendMessageW(ui.Control(Ctl::optPass), BM_CLICK, 0, 0);
    ui.SetText(Ctl::lblEnterPass, L"open sesame");
    ui.SetText(Ctl::lblEnterPassAgain, L"open sesame");
    // opt1 is the choice that deletes the original; the FileExists check after the lock depends on
    // it.
    SendMessageW(ui.Control(Ctl::opt1), BM_CLICK, 0, 0);
    PostMessageW(ui.Control(Ctl::cmdLock), BM_CLICK, 0, 0);
    HWND done = testsupport::WaitForDialogOf(sealdexExe.id());
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(MessageText(done), L"File locked successfully!");
    PostMessageW(done, WM_COMMAND, IDOK, 0);

    EXPECT_FALSE(suite::FileExists(file));
    // The locked file stands beside the original with .exe added to the full name: letter.txt
    // becomes letter.txt.exe.
    const auto restored = locktest::Restore(file + L".exe", L"open sesame", sealdex::LoadStubImage());
    EXPECT_TRUE(restored.content == content);
    EXPECT_EQ(restored.fileName, "letter.txt");

    // The message box was only asked to close, so wait until the exit button is enabled before
    // posting its click.
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return IsWindowEnabled(ui.Control(Ctl::cmdExit)) != FALSE; }, 10000));
    PostMessageW(ui.Control(Ctl::cmdExit), BM_CLICK, 0, 0);
    EXPECT_TRUE(sealdexExe.WaitForExit(10000));
}

}  // namespace
