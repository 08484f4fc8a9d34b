// Locked files made by the real Sealdex.exe (this build's, and the other
// build's when it is given as Sealdex32.exe or Sealdex64.exe beside the test
// and runs here), in every mode, by password and by key file, opened by this
// build's Sealdex.exe through "Open locked file" as a user opens them, driven
// from outside. Each locked file, its original and the key are then written
// to the standard output (lines "file NAME BASE64") for sealdex-open to open
// on Linux (opener/tests/real_locks_check.py).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/control_table.h"
#include "common/text.h"
#include "locker/frm_main.h"
#include "locker/frm_open.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace sealdex {
namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::RunningProgram;

// The limit for a single wait, not for the whole test, which makes many of them.
constexpr DWORD kTimeoutMs = 60000;
constexpr wchar_t kPassword[] = L"open sesame";
constexpr wchar_t kHint[] = L"the usual one";
constexpr DWORD kCannotStart = 0xC0000135;  // the loader found no system for the program's machine

// The messages are sent directly because GetWindowTextW does not read the text of a control in
// another process. The buffer has one place more for the closing null, and WM_GETTEXT returns the
// count without it: for "key" the length is 3, the buffer 4, and the text is cut back to 3.
std::wstring TextOf(HWND window) {
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                                 reinterpret_cast<LPARAM>(text.data()))));
    return text;
}
void SetTextOf(HWND window, const std::wstring& text) {
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}
template <typename Id>
HWND ControlOf(HWND window, Id id) {
    return testsupport::WindowDriver(window).Control(id);
}
// Posted: the program answers with modal boxes of its own.
template <typename Id>
void Click(HWND window, Id id) {
    // SendMessageW would return only when the click's handler had finished, box included, and the
    // test that must answer the box would be stuck waiting for it.
    PostMessageW(ControlOf(window, id), BM_CLICK, 0, 0);
}
bool WaitUntil(const std::function<bool()>& done) {
    return testsupport::PumpUntil(done, kTimeoutMs);
}

// The window is null when no dialog came in time; the text is empty when the dialog has no such
// control.
struct Dialog {
    HWND window = nullptr;
    std::wstring text;  // a message box's
};
Dialog WaitForDialog(const RunningProgram& program) {
    Dialog dialog;
    dialog.window = testsupport::WaitForDialogOf(program.id(), kTimeoutMs);
    if (dialog.window)
        if (HWND text = GetDlgItem(dialog.window, 0xFFFF)) dialog.text = TextOf(text);
    return dialog;
}
// Posts what a click on the button would send, then waits until the dialog is gone, so that the
// next WaitForDialog cannot find the same one again. With a null window the wait ends at once, as
// IsWindow is false for it.
void Answer(const Dialog& dialog, int button = IDOK) {
    PostMessageW(dialog.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog.window, button)));
    WaitUntil([&] { return !IsWindow(dialog.window); });
}
void ChooseFile(const Dialog& dialog, const std::wstring& path) {
    // The name box is looked for under two ids and the first one found is used. It gets the full
    // path, so the folder the dialog opens in does not matter.
    HWND name = GetDlgItem(dialog.window, 0x47C);
    if (!name) name = GetDlgItem(dialog.window, 0x480);
    SetTextOf(name, path);
    Answer(dialog);
}
// The program's window once shown (it is created hidden, then filled and
// shown); null when the program ended first or the time ran out.
HWND WaitForWindowOf(const RunningProgram& program, const wchar_t* caption) {
    HWND window = nullptr;
    const auto shown = [&] {
        // The caption alone is not enough: another process may have a window with the same one, so
        // the owner is compared as well.
        window = FindWindowW(nullptr, caption);
        DWORD owner = 0;
        if (window) GetWindowThreadProcessId(window, &owner);
        return window && owner == program.id() && IsWindowVisible(window);
    };
    // Ends early when the program exits, so that one that cannot start does not cost the full
    // minute. The condition is asked again below, because the wait may have ended for that reason.
    WaitUntil([&] { return shown() || !program.running(); });
    return shown() ? window : nullptr;
}

// Three bytes make 24 bits, written as four digits of 6 bits, with '=' for those that have no byte
// behind them. The two bytes of "Ma" give n = 0x4D6100, the digits 19, 22 and 4, and so "TWE=". No
// line breaks are added, since a file must stay on one output line.
std::string Base64(const Bytes& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += digits[n >> 18 & 63];
        out += digits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}
// Spaces part the fields of the line, so a name must not hold one. Flushed at once, so that a
// finished line is out even if the run breaks off later.
void Publish(const std::wstring& name, const Bytes& bytes) {
    std::printf("file %s %s\n", suite::ToAnsi(name).c_str(), Base64(bytes).c_str());
    std::fflush(stdout);
}

// The seed makes each file's content its own, so one mistaken for another would not compare equal.
// The shift changes the text every 512 bytes: at i = 512 with seed 1, 'r' ^ 1 ^ 1 gives 'r' again.
Bytes Content(size_t size, uint8_t seed) {
    Bytes content(size);
    for (size_t i = 0; i < size; ++i)
        content[i] = static_cast<uint8_t>("Dear reader, "[i % 13] ^ (i >> 9) ^ seed);
    return content;
}

struct Way {
    Ctl encryption;
    const wchar_t* mode;
    bool byKeyFile;
};
constexpr Way kWays[] = {
    {Ctl::optNo, L"stored", false},      {Ctl::optNo, L"stored", true},
    {Ctl::optYes, L"enciphered", false}, {Ctl::optYes, L"enciphered", true},
    {Ctl::optStrong, L"strong", false},  {Ctl::optStrong, L"strong", true},
};

class RealLocks : public ::testing::Test {
protected:
    const std::wstring folder = testsupport::OwnFolder();

    std::wstring Write(const std::wstring& name, const Bytes& bytes) {
        const std::wstring path = folder + L"\\" + name;
        // CREATE_ALWAYS replaces a file left by an earlier run. Nothing is shared, so the handle
        // must be closed before a Sealdex is told to open the file.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        return path;
    }

    // Locks `file` with `sealdex` through its window, the original deleted.
    // False, and nothing locked, when that program cannot run here.
    bool LockWith(const std::wstring& sealdex, const std::wstring& file, const Way& way,
                  const std::wstring& key) {
        RunningProgram program(sealdex);
        if (!program.started()) return false;  // a 64-bit program on 32-bit Windows
        HWND window = WaitForWindowOf(program, kMainCaption);
        DWORD code = 0;
        // The wait for the window is over by now, so a second is enough to fetch the exit code.
        // Only the loader's code counts as "cannot run here"; a program that ended in another way
        // fails the test below.
        if (!window && program.WaitForExit(1000, &code) && code == kCannotStart) return false;
        EXPECT_NE(window, nullptr);
        if (!window) return false;
        const std::wstring name = file.substr(file.find_last_of(L'\\') + 1);
        Click(window, Ctl::cmdSelectFile);
        ChooseFile(WaitForDialog(program), file);
        // The name appears once the choice has been taken in; the steps after it rely on a
        // selected file.
        EXPECT_TRUE(WaitUntil([&] { return TextOf(ControlOf(window, Ctl::lblFileName)) == name; }));
        if (way.byKeyFile) {
            // Sent, not posted: an option button opens no box, and its change is in place before
            // the next step.
            SendMessageW(ControlOf(window, Ctl::optKeyfile), BM_CLICK, 0, 0);
            Click(window, Ctl::cmdFileKey);
            ChooseFile(WaitForDialog(program), key);
            // Choosing a key file puts a text of 32 characters in the password box, so that length
            // shows that the key has been read.
            EXPECT_TRUE(WaitUntil([&] { return TextOf(ControlOf(window, Ctl::lblEnterPass)).size() == 32; }));
        } else {
            SendMessageW(ControlOf(window, Ctl::optPass), BM_CLICK, 0, 0);
            SetTextOf(ControlOf(window, Ctl::lblEnterPass), kPassword);
            SetTextOf(ControlOf(window, Ctl::lblEnterPassAgain), kPassword);
        }
        SetTextOf(ControlOf(window, Ctl::txtHint), kHint);
        SendMessageW(ControlOf(window, way.encryption), BM_CLICK, 0, 0);
        // The original must go. If it stayed, comparing the file after opening would compare the
        // original with itself.
        SendMessageW(ControlOf(window, Ctl::opt1), BM_CLICK, 0, 0);
        Click(window, Ctl::cmdLock);
        const Dialog done = WaitForDialog(program);
        EXPECT_EQ(done.text, L"File locked successfully!");
        Answer(done);
        // BM_CLICK does nothing on a disabled button, so Exit is clicked only when it is enabled
        // again.
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(ControlOf(window, Ctl::cmdExit)) != FALSE; }));
        Click(window, Ctl::cmdExit);
        EXPECT_TRUE(program.WaitForExit(kTimeoutMs));
        return true;
    }

    // Opens `locked` with this build's Sealdex.exe, "Open locked file", and
    // saves its content beside it.
    void OpenWithSealdex(const std::wstring& locked, const Way& way, const std::wstring& key) {
        RunningProgram program(folder + L"\\Sealdex.exe");
        HWND main = WaitForWindowOf(program, kMainCaption);
        ASSERT_NE(main, nullptr);
        Click(main, Ctl::cmdOpenLocked);
        ChooseFile(WaitForDialog(program), locked);
        // No warning comes first: the program is a stub Sealdex writes.
        HWND window = WaitForWindowOf(program, kOpenCaption);
        // The text after << is worked out only on failure; it then quotes the box that came up in
        // place of the window.
        ASSERT_NE(window, nullptr) << suite::ToAnsi(WaitForDialog(program).text);
        EXPECT_FALSE(IsWindowVisible(ControlOf(window, OpenCtl::lblWarning)));
        EXPECT_EQ(TextOf(ControlOf(window, OpenCtl::lblHint)), kHint);
        // With a key file the folder is left as the window shows it. The way by password also goes
        // through the folder browser, so both are covered.
        if (way.byKeyFile) {
            Click(window, OpenCtl::cmdChooseKey);
            ChooseFile(WaitForDialog(program), key);
            ASSERT_TRUE(
                WaitUntil([&] { return TextOf(ControlOf(window, OpenCtl::txtPassword)).size() == 32; }));
        } else {
            SetTextOf(ControlOf(window, OpenCtl::txtPassword), kPassword);
            // The folder browser opens on the folder shown, which OK keeps.
            Click(window, OpenCtl::cmdChooseFolder);
            const Dialog browser = WaitForDialog(program);
            ASSERT_NE(browser.window, nullptr);
            // Half a second for the browser to settle before OK is pressed.
            testsupport::PumpFor(500);
            Answer(browser);
            EXPECT_EQ(TextOf(ControlOf(window, OpenCtl::txtFolder)), folder);
        }
        Click(window, OpenCtl::cmdSave);
        const Dialog accepted = WaitForDialog(program);
        EXPECT_EQ(accepted.text, L"Password OK!");
        Answer(accepted);
        // The open window must be gone before the main one is told to exit.
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(window); }));
        Click(main, Ctl::cmdExit);
        EXPECT_TRUE(program.WaitForExit(kTimeoutMs));
    }
};

// For every build and way the test writes a file, locks it, opens the result with this build and
// compares. An ASSERT inside OpenWithSealdex leaves that method alone, so the comparison after it
// still runs.
TEST_F(RealLocks, EveryModeMadeByEachBuildOpensInSealdex) {
    const Bytes keyBytes = Content(777, 0x5A);
    const std::wstring key = Write(L"key.jpg", keyBytes);
    Publish(L"key.jpg", keyBytes);
    std::vector<std::wstring> builds{L"Sealdex.exe"};
    for (const wchar_t* other : {L"Sealdex32.exe", L"Sealdex64.exe"})
        if (GetFileAttributesW((folder + L"\\" + other).c_str()) != INVALID_FILE_ATTRIBUTES)
            builds.push_back(other);
    uint8_t seed = 0;
    for (const std::wstring& build : builds) {
        // Part of each file name, so that the files of two builds do not overwrite each other:
        // "this-stored-password.txt" beside "other-stored-password.txt".
        const std::wstring tag = build == L"Sealdex.exe" ? L"this" : L"other";
        for (const Way& way : kWays) {
            SCOPED_TRACE(suite::ToAnsi(build + L" " + way.mode + (way.byKeyFile ? L" key" : L" password")));
            const std::wstring name =
                tag + L"-" + way.mode + (way.byKeyFile ? L"-key" : L"-password") + L".txt";
            ++seed;
            // Size and content both change with the seed: the first file has 61000 bytes, the
            // sixth 66000.
            const Bytes content = Content(60000 + 1000 * seed, seed);
            const std::wstring original = Write(name, content);
            if (!LockWith(folder + L"\\" + build, original, way, key)) {
                std::printf("skipped %s: it cannot run here\n", suite::ToAnsi(build).c_str());
                // Leaves out the other ways of this build, which would not start either; the next
                // build is still tried.
                break;
            }
            const std::wstring locked = original + L".exe";
            // Read before the file is opened, so what is published is the file as the lock made
            // it.
            const Bytes lockedBytes = testsupport::ReadAll(locked);
            ASSERT_FALSE(lockedBytes.empty());
            OpenWithSealdex(locked, way, key);
            // The lock deleted this file, so what is read here is what Sealdex saved.
            EXPECT_EQ(testsupport::ReadAll(original), content);
            Publish(name, content);
            Publish(name + L".exe", lockedBytes);
        }
    }
}

}  // namespace
}  // namespace sealdex
