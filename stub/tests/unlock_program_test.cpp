// Locked files opened as a user opens them: the locked .exe started in its
// own process, its window and message boxes driven from outside.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/control_table.h"
#include "common/text.h"
#include "lockcore/locked_file.h"
#include "stub/frm_unlock.h"
#include "stub/tests/locked_file_fixture.h"
#include "stub/texts.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace latchkin {
namespace {

using testing::Bytes;
using testing::LockSpec;
using testsupport::RunningProgram;

constexpr DWORD kTimeoutMs = 20000;

// Texts of windows of another process, through the messages the platform
// carries across.
std::wstring TextOf(HWND window) {
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()),
                                                 reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

HWND ControlOf(HWND window, Ctl id) {
    return testsupport::WindowDriver(window).Control(id);
}

// Posted, not sent: the program answers with modal boxes of its own.
void Press(HWND window, int id) {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}
void Click(HWND window, Ctl id) {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(suite::ControlId(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(ControlOf(window, id)));
}

struct Dialog {
    HWND window = nullptr;
    std::wstring title;
    std::wstring text;  // a message box's text
};

// The next dialog (a message box, the folder browser) the process shows.
Dialog WaitForDialog(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    const DWORD start = GetTickCount();
    while (!search.found && GetTickCount() - start < kTimeoutMs) {
        EnumWindows(
            [](HWND window, LPARAM param) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(param);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t className[16] = {};
                GetClassNameW(window, className, 16);
                if (owner != s.processId || lstrcmpW(className, L"#32770") != 0 || !IsWindowVisible(window))
                    return TRUE;
                s.found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (!search.found) Sleep(50);
    }
    Dialog dialog;
    dialog.window = search.found;
    if (dialog.window) {
        dialog.title = TextOf(dialog.window);
        if (HWND text = GetDlgItem(dialog.window, 0xFFFF)) dialog.text = TextOf(text);
    }
    return dialog;
}

// Presses the dialog's button and waits until it has gone.
void Answer(const Dialog& dialog, int button = IDOK) {
    Press(dialog.window, button);
    const DWORD start = GetTickCount();
    while (IsWindow(dialog.window) && GetTickCount() - start < kTimeoutMs) Sleep(20);
}

class LockedProgram : public ::testing::Test {
protected:
    // Beside the test, on C: of the throwaway prefix: the folder browser of
    // the test platform opens on it (it neither lists the test drive nor
    // reliably opens on a folder below this one).
    const std::wstring folder = testsupport::OwnFolder();
    std::vector<std::wstring> made;  // removed afterwards

    void TearDown() override {
        for (const std::wstring& path : made) DeleteFileW(path.c_str());
    }

    std::wstring Write(const std::wstring& name, const Bytes& bytes) {
        const std::wstring path = folder + L"\\" + name;
        made.push_back(path);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        return path;
    }

    // A locked file made of the real stub, as the locker writes it.
    std::wstring Lock(const LockSpec& spec, const std::wstring& name) {
        return Write(name,
                     testing::Lock(spec, testsupport::ReadAll(testsupport::OwnFolder() + L"\\Latchkin.exe")));
    }

    static HWND WaitForUnlockWindow(const RunningProgram& program) {
        HWND window = testsupport::WaitForWindow(kUnlockCaption);
        DWORD owner = 0;
        if (window) GetWindowThreadProcessId(window, &owner);
        return owner == program.id() ? window : nullptr;
    }
};

TEST_F(LockedProgram, ShowsTheHintRefusesAWrongPasswordAndSavesIntoTheChosenFolder) {
    LockSpec spec;
    spec.fileName = "report.txt";
    spec.hint = "the usual one";
    spec.enciphered = true;
    spec.content = Bytes(200000);
    for (size_t i = 0; i < spec.content.size(); ++i) spec.content[i] = static_cast<uint8_t>(i * i >> 7);
    made.push_back(folder + L"\\report.txt");
    RunningProgram program(Lock(spec, L"report.txt.exe"));
    ASSERT_TRUE(program.started());
    HWND window = WaitForUnlockWindow(program);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TextOf(ControlOf(window, Ctl::lblHints)), L"G\u1EE3i \u00DD: the usual one");

    SendMessageW(ControlOf(window, Ctl::txtPassword), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(L"the wrong one"));
    Click(window, Ctl::cmdUnlock);
    const Dialog refused = WaitForDialog(program.id());
    EXPECT_EQ(refused.title, texts::kPasswordFailedTitle);
    EXPECT_EQ(refused.text, texts::kPasswordFailed);
    Answer(refused);
    EXPECT_EQ(TextOf(ControlOf(window, Ctl::txtPassword)), L"");
    EXPECT_TRUE(program.running());

    SendMessageW(ControlOf(window, Ctl::txtPassword), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(L"open sesame"));
    Click(window, Ctl::cmdSaveFile);
    const Dialog accepted = WaitForDialog(program.id());
    EXPECT_EQ(accepted.text, texts::kPasswordOk);
    Answer(accepted);
    // The folder browser opens on the locked file's folder: OK chooses it.
    const Dialog browser = WaitForDialog(program.id());
    ASSERT_NE(browser.window, nullptr);
    Sleep(500);  // the browser selects the folder once it runs
    Answer(browser);
    ASSERT_TRUE(program.WaitForExit(kTimeoutMs));
    EXPECT_EQ(testsupport::ReadAll(folder + L"\\report.txt"), spec.content);
}

TEST_F(LockedProgram, RunOpensTheFileFromTemplatesThroughItsAssociation) {
    // A test association in the throwaway prefix: .lkt files open with the opener.
    const std::wstring command = L"\"" + testsupport::OwnFolder() + L"\\opener.exe\" \"%1\"";
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.lkt", nullptr, REG_SZ,
                              L"LatchkinTest.Document", sizeof(L"LatchkinTest.Document")),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\LatchkinTest.Document\\shell\\open\\command",
                        nullptr, REG_SZ, command.c_str(),
                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
        ERROR_SUCCESS);
    DeleteFileW(L"D:\\opened.txt");

    LockSpec spec;
    spec.fileName = "notes.lkt";
    RunningProgram program(Lock(spec, L"notes.lkt.exe"));
    HWND window = WaitForUnlockWindow(program);
    ASSERT_NE(window, nullptr);
    SendMessageW(ControlOf(window, Ctl::txtPassword), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(L"open sesame"));
    Click(window, Ctl::cmdUnlock);
    Answer(WaitForDialog(program.id()));
    ASSERT_TRUE(program.WaitForExit(kTimeoutMs));

    wchar_t templates[MAX_PATH] = {};
    ASSERT_TRUE(
        SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_TEMPLATES, nullptr, SHGFP_TYPE_CURRENT, templates)));
    const std::wstring restored = std::wstring(templates) + L"\\notes.lkt";
    EXPECT_EQ(testsupport::ReadAll(restored), spec.content);
    const DWORD attributes = GetFileAttributesW(restored.c_str());
    constexpr DWORD kRun = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(attributes & kRun, kRun);

    ASSERT_TRUE(testsupport::PumpUntil(
        [] { return GetFileAttributesW(L"D:\\opened.txt") != INVALID_FILE_ATTRIBUTES; }, kTimeoutMs));
    testsupport::PumpFor(200);
    const Bytes opened = testsupport::ReadAll(L"D:\\opened.txt");
    const std::wstring openedPath(reinterpret_cast<const wchar_t*>(opened.data()),
                                  opened.size() / sizeof(wchar_t));
    EXPECT_EQ(lstrcmpiW(openedPath.c_str(), restored.c_str()), 0) << suite::ToAnsi(openedPath);
}

TEST_F(LockedProgram, OneEditedByteInTheDescriptionIsNiceTry) {
    LockSpec spec;
    spec.hint = "a hint to edit";
    Bytes file = testing::Lock(spec, testsupport::ReadAll(testsupport::OwnFolder() + L"\\Latchkin.exe"));
    // The hint is stored scrambled under its plain name: change one byte of
    // its value (the last "sHint" of the file; the stub's own code names it too).
    const std::string name = lockcore::kHintEntry;
    const auto at = std::find_end(file.begin(), file.end(), name.begin(), name.end());
    ASSERT_NE(at, file.end());
    *(at + static_cast<std::ptrdiff_t>(name.size() + 4)) ^= 1;
    RunningProgram program(Write(L"edited.exe", file));

    const Dialog refusal = WaitForDialog(program.id());
    EXPECT_EQ(refusal.title, texts::kTamperedTitle);
    EXPECT_EQ(refusal.text, std::wstring(texts::kTamperedText));
    HWND window = FindWindowW(nullptr, kUnlockCaption);
    EXPECT_FALSE(window && IsWindowVisible(window));
    Answer(refusal);
    EXPECT_TRUE(program.WaitForExit(kTimeoutMs));
}

}  // namespace
}  // namespace latchkin
