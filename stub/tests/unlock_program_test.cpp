// Locking and unlocking from end to end, with the real programs: Sealdex.exe
// locks a file through its window, and the locked .exe it makes is started
// as a user starts it. Both are driven from outside, through their windows,
// dialogs and message boxes.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/control_table.h"
#include "common/text.h"
#include "lockcore/he3.h"
#include "lockcore/locked_file.h"
#include "lockcore/strong.h"
#include "locker/frm_main.h"
#include "stub/frm_unlock.h"
#include "stub/texts.h"
#include "ui_test_support.h"
#include "window_driver.h"

namespace latchkin {
namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::RunningProgram;

constexpr DWORD kTimeoutMs = 60000;  // the most a step may take: a 100 MB lock on a busy machine
constexpr wchar_t kPassword[] = L"open sesame";
constexpr wchar_t kHint[] = L"the usual one";

// Texts of windows of another process, through the messages the platform
// carries across.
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

// Posted, not sent: the programs answer with modal boxes of their own.
template <typename Id>
void Click(HWND window, Id id) {
    PostMessageW(ControlOf(window, id), BM_CLICK, 0, 0);
}

bool WaitUntil(const std::function<bool()>& done) {
    return testsupport::PumpUntil(done, kTimeoutMs);
}

struct Dialog {
    HWND window = nullptr;
    std::wstring title;
    std::wstring text;  // a message box's text
};

// The next dialog (a message box, a file or folder chooser) the process shows.
Dialog WaitForDialog(const RunningProgram& program) {
    Dialog dialog;
    dialog.window = testsupport::WaitForDialogOf(program.id(), kTimeoutMs);
    if (dialog.window) {
        dialog.title = TextOf(dialog.window);
        if (HWND text = GetDlgItem(dialog.window, 0xFFFF)) dialog.text = TextOf(text);
    }
    return dialog;
}

// Presses the dialog's button and waits until the dialog has gone.
void Answer(const Dialog& dialog, int button = IDOK) {
    PostMessageW(dialog.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog.window, button)));
    WaitUntil([&] { return !IsWindow(dialog.window); });
}

// Types a path into an open-file dialog and opens it.
void ChooseFile(const Dialog& dialog, const std::wstring& path) {
    HWND name = GetDlgItem(dialog.window, 0x47C);  // the file name box of the explorer-style dialog
    if (!name) name = GetDlgItem(dialog.window, 0x480);
    SetTextOf(name, path);
    Answer(dialog);
}

// "Password OK!" answered, then the folder browser, which opens on the locked
// file's folder: OK chooses it.
void AcceptAndSaveBeside(const RunningProgram& program) {
    const Dialog accepted = WaitForDialog(program);
    EXPECT_EQ(accepted.text, texts::kPasswordOk);
    Answer(accepted);
    const Dialog browser = WaitForDialog(program);
    ASSERT_NE(browser.window, nullptr);
    testsupport::PumpFor(500);  // the browser selects the folder once it runs
    Answer(browser);
}

HWND WaitForWindowOf(const RunningProgram& program, const wchar_t* caption) {
    HWND window = testsupport::WaitForWindow(caption);
    DWORD owner = 0;
    if (window) GetWindowThreadProcessId(window, &owner);
    return owner == program.id() ? window : nullptr;
}

class LockAndUnlock : public ::testing::Test {
protected:
    // Beside the test, on C: of the throwaway prefix: the folder browser of
    // the test platform opens on it (it neither lists the test drive nor
    // reliably opens on a folder below this one).
    const std::wstring folder = testsupport::OwnFolder();
    std::vector<std::wstring> made;  // removed afterwards

    void TearDown() override {
        for (const std::wstring& path : made) {
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        }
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

    static Bytes Content(size_t size) {
        Bytes content(size);
        for (size_t i = 0; i < size; ++i)
            content[i] = static_cast<uint8_t>("Dear reader, "[i % 13] ^ (i >> 9));
        return content;
    }

    // Locks `file` with Sealdex.exe, enciphered (or by the `encryption`
    // option given), the original deleted: by the password, or by `keyFile`
    // when one is given. Gives the locked file.
    std::wstring LockWithSealdex(const std::wstring& file, const std::wstring& keyFile = {},
                                 sealdex::Ctl encryption = sealdex::Ctl::optYes,
                                 const std::wstring& password = kPassword, const std::wstring& hint = kHint) {
        using sealdex::Ctl;
        RunningProgram sealdexExe(testsupport::OwnFolder() + L"\\Sealdex.exe");
        HWND window = WaitForWindowOf(sealdexExe, sealdex::kMainCaption);
        EXPECT_NE(window, nullptr);
        if (!window) return {};
        const std::wstring name = file.substr(file.find_last_of(L'\\') + 1);
        Click(window, Ctl::cmdSelectFile);
        ChooseFile(WaitForDialog(sealdexExe), file);
        EXPECT_TRUE(WaitUntil([&] { return TextOf(ControlOf(window, Ctl::lblFileName)) == name; }));
        if (keyFile.empty()) {
            SendMessageW(ControlOf(window, Ctl::optPass), BM_CLICK, 0, 0);
            SetTextOf(ControlOf(window, Ctl::lblEnterPass), password);
            SetTextOf(ControlOf(window, Ctl::lblEnterPassAgain), password);
        } else {
            SendMessageW(ControlOf(window, Ctl::optKeyfile), BM_CLICK, 0, 0);
            Click(window, Ctl::cmdFileKey);
            ChooseFile(WaitForDialog(sealdexExe), keyFile);
            EXPECT_TRUE(WaitUntil([&] { return TextOf(ControlOf(window, Ctl::lblEnterPass)).size() == 32; }));
        }
        SetTextOf(ControlOf(window, Ctl::txtHint), hint);
        SendMessageW(ControlOf(window, encryption), BM_CLICK, 0, 0);
        SendMessageW(ControlOf(window, Ctl::opt1), BM_CLICK, 0, 0);
        Click(window, Ctl::cmdLock);
        const Dialog done = WaitForDialog(sealdexExe);
        EXPECT_EQ(done.text, L"File locked successfully!");
        Answer(done);
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(ControlOf(window, Ctl::cmdExit)) != FALSE; }));
        Click(window, Ctl::cmdExit);
        EXPECT_TRUE(sealdexExe.WaitForExit(kTimeoutMs));
        made.push_back(file + L".exe");
        return file + L".exe";
    }
};

TEST_F(LockAndUnlock, APasswordLockShowsItsHintRefusesAWrongPasswordAndSavesIntoTheChosenFolder) {
    const Bytes content = Content(150000);
    const std::wstring original = Write(L"letter.txt", content);
    const std::wstring locked = LockWithSealdex(original);
    ASSERT_EQ(GetFileAttributesW(original.c_str()), INVALID_FILE_ATTRIBUTES);  // the locker deleted it

    RunningProgram program(locked);
    HWND window = WaitForWindowOf(program, kUnlockCaption);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TextOf(ControlOf(window, Ctl::lblHints)), std::wstring(L"G\u1EE3i \u00DD: ") + kHint);

    SetTextOf(ControlOf(window, Ctl::txtPassword), L"Open sesame");
    Click(window, Ctl::cmdUnlock);
    const Dialog refused = WaitForDialog(program);
    EXPECT_EQ(refused.title, texts::kPasswordFailedTitle);
    EXPECT_EQ(refused.text, texts::kPasswordFailed);
    Answer(refused);
    EXPECT_EQ(TextOf(ControlOf(window, Ctl::txtPassword)), L"");
    EXPECT_TRUE(program.running());

    SetTextOf(ControlOf(window, Ctl::txtPassword), kPassword);
    Click(window, Ctl::cmdSaveFile);
    AcceptAndSaveBeside(program);
    ASSERT_TRUE(program.WaitForExit(kTimeoutMs));
    EXPECT_EQ(testsupport::ReadAll(original), content);
}

TEST_F(LockAndUnlock, AKeyFileLockOpensWithTheKeyChosenInTheStub) {
    const Bytes content = Content(40000);
    const std::wstring original = Write(L"plans.txt", content);
    const std::string keyText = "any file at all can be the key";
    const std::wstring key = Write(L"key.jpg", Bytes(keyText.begin(), keyText.end()));
    const std::wstring locked = LockWithSealdex(original, key);

    RunningProgram program(locked);
    HWND window = WaitForWindowOf(program, kUnlockCaption);
    ASSERT_NE(window, nullptr);
    Click(window, Ctl::Command1);
    const Dialog chooser = WaitForDialog(program);
    EXPECT_EQ(chooser.title, texts::kKeyFileTitle);
    ChooseFile(chooser, key);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(ControlOf(window, Ctl::txtPassword)).size() == 32; }));
    Click(window, Ctl::cmdSaveFile);
    Answer(WaitForDialog(program));  // "Password OK!"
    const Dialog browser = WaitForDialog(program);
    testsupport::PumpFor(500);
    Answer(browser);
    ASSERT_TRUE(program.WaitForExit(kTimeoutMs));
    EXPECT_EQ(testsupport::ReadAll(original), content);
}

TEST_F(LockAndUnlock, RunOpensTheFileFromTemplatesThroughItsAssociation) {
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

    const Bytes content = Content(30000);
    const std::wstring locked = LockWithSealdex(Write(L"notes.lkt", content));
    RunningProgram program(locked);
    HWND window = WaitForWindowOf(program, kUnlockCaption);
    ASSERT_NE(window, nullptr);
    SetTextOf(ControlOf(window, Ctl::txtPassword), kPassword);
    Click(window, Ctl::cmdUnlock);
    Answer(WaitForDialog(program));  // "Password OK!"
    ASSERT_TRUE(program.WaitForExit(kTimeoutMs));

    wchar_t templates[MAX_PATH] = {};
    ASSERT_TRUE(
        SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_TEMPLATES, nullptr, SHGFP_TYPE_CURRENT, templates)));
    const std::wstring restored = std::wstring(templates) + L"\\notes.lkt";
    made.push_back(restored);
    EXPECT_EQ(testsupport::ReadAll(restored), content);
    constexpr DWORD kRun = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(GetFileAttributesW(restored.c_str()) & kRun, kRun);

    ASSERT_TRUE(WaitUntil([] { return GetFileAttributesW(L"D:\\opened.txt") != INVALID_FILE_ATTRIBUTES; }));
    testsupport::PumpFor(200);  // the opener closes the file
    const Bytes opened = testsupport::ReadAll(L"D:\\opened.txt");
    const std::wstring openedPath(reinterpret_cast<const wchar_t*>(opened.data()),
                                  opened.size() / sizeof(wchar_t));
    EXPECT_EQ(lstrcmpiW(openedPath.c_str(), restored.c_str()), 0) << suite::ToAnsi(openedPath);
}

TEST_F(LockAndUnlock, OneEditedByteInTheDescriptionIsNiceTry) {
    const std::wstring locked = LockWithSealdex(Write(L"memo.txt", Content(5000)));
    Bytes file = testsupport::ReadAll(locked);
    // The hint is stored scrambled under its plain name: one byte of its value
    // changes (the last "sHint" of the file; the stub's own code names it too).
    const std::string name = lockcore::kHintEntry;
    const auto at = std::find_end(file.begin(), file.end(), name.begin(), name.end());
    ASSERT_NE(at, file.end());
    *(at + static_cast<std::ptrdiff_t>(name.size() + 4)) ^= 1;
    RunningProgram program(Write(L"memo.txt.exe", file));

    const Dialog refusal = WaitForDialog(program);
    EXPECT_EQ(refusal.title, texts::kTamperedTitle);
    EXPECT_EQ(refusal.text, texts::kTamperedText);
    HWND window = FindWindowW(nullptr, kUnlockCaption);
    EXPECT_FALSE(window && IsWindowVisible(window));  // no unlock is offered
    Answer(refusal);
    EXPECT_TRUE(program.WaitForExit(kTimeoutMs));
}

// One byte value throughout is stored as it is (HE0), 4 bytes longer, so a
// size puts the HE3 form on an exact chunk boundary.
size_t He3FormBytes(Bytes bytes) {
    lockcore::Work work;
    lockcore::HuffmanEncode(bytes, work);
    return bytes.size();
}

// Unlocks a strong file in its own stub window by the password or key file,
// saving it beside the locked file; checks the hint line on the way.
void SaveFromStub(const std::wstring& locked, const std::wstring& hintLine, const std::wstring& password,
                  const std::wstring& keyFile = {}) {
    RunningProgram program(locked);
    HWND window = WaitForWindowOf(program, kUnlockCaption);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TextOf(ControlOf(window, Ctl::lblHints)), std::wstring(L"G\u1EE3i \u00DD: ") + hintLine);
    if (keyFile.empty()) {
        SetTextOf(ControlOf(window, Ctl::txtPassword), password);
    } else {
        Click(window, Ctl::Command1);
        ChooseFile(WaitForDialog(program), keyFile);
        ASSERT_TRUE(WaitUntil([&] { return TextOf(ControlOf(window, Ctl::txtPassword)).size() == 32; }));
    }
    Click(window, Ctl::cmdSaveFile);
    AcceptAndSaveBeside(program);
    ASSERT_TRUE(program.WaitForExit(kTimeoutMs));
}

TEST_F(LockAndUnlock, StrongLocksOfEveryScriptAndChunkCountOpenInTheirStub) {
    constexpr size_t kChunk = lockcore::kStrongChunkBytes;
    const struct {
        const wchar_t* name;
        const wchar_t* hint;  // empty: stored as "No hint!"
        Bytes content;
        size_t chunks;  // of the HE3 form: exactly one, or one and a byte
        bool byKeyFile;
    } cases[] = {
        {L"Th\u01B0 g\u1EEDi b\u1EA1n.txt", L"Ng\u00E0y sinh c\u1EE7a m\u1EB9", Bytes{'x'}, 1, false},
        {L"\u043F\u043B\u0430\u043D \u8A08\u753B.doc", L"", Bytes(kChunk - 4, 'a'), 1, true},
        {L"\u03B1\u03B2\u03B3 \u05E9\u05DC\u05D5\u05DD.bin", L"\U0001F511 key", Bytes(kChunk - 3, 'b'), 2,
         false},
    };
    const std::wstring password = L"m\u1EADt kh\u1EA9u \u5BC6\u7801";
    for (const auto& c : cases) {
        SCOPED_TRACE(suite::ToCodePage(c.name, CP_UTF8));
        if (c.content.size() > 1) {
            ASSERT_EQ(He3FormBytes(c.content), kChunk + c.chunks - 1);
        }
        const std::wstring original = Write(c.name, c.content);
        const std::string keyText = "a key file of any kind";
        const std::wstring key = c.byKeyFile ? Write(L"key.bin", Bytes(keyText.begin(), keyText.end())) : L"";
        const std::wstring locked = LockWithSealdex(original, key, sealdex::Ctl::optStrong, password, c.hint);
        ASSERT_EQ(GetFileAttributesW(original.c_str()), INVALID_FILE_ATTRIBUTES);
        SaveFromStub(locked, *c.hint ? c.hint : L"No hint!", password, key);
        EXPECT_EQ(testsupport::ReadAll(original), c.content);
    }
}

TEST_F(LockAndUnlock, AStrongLockOf100MegabytesOpensInItsStub) {
    const Bytes content = Content(100000000);
    const std::wstring original = Write(L"large.bin", content);
    const std::wstring locked = LockWithSealdex(original, {}, sealdex::Ctl::optStrong);
    SaveFromStub(locked, kHint, kPassword);
    EXPECT_TRUE(testsupport::ReadAll(original) == content);
}

// Where a strong lock's entry value starts, found by the entry's name (its
// last mention: the stub's own code names it too).
size_t ValueAt(const Bytes& file, const char* entry) {
    const std::string name = entry;
    const auto at = std::find_end(file.begin(), file.end(), name.begin(), name.end());
    return static_cast<size_t>(at - file.begin()) + name.size() + 4;
}

TEST_F(LockAndUnlock, AChangedStrongLockIsNiceTryAtLoadOrOnceTheKeyIsKnown) {
    const Bytes content = Content(3000000);
    const std::wstring original = Write(L"diary.txt", content);
    const Bytes file = testsupport::ReadAll(LockWithSealdex(original, {}, sealdex::Ctl::optStrong));

    // A salt byte: the head no longer holds, the stub refuses at once.
    Bytes salted = file;
    salted[ValueAt(file, lockcore::kStrongHeadEntry) + 8] ^= 1;
    RunningProgram atLoad(Write(L"salted.exe", salted));
    const Dialog loadRefusal = WaitForDialog(atLoad);
    EXPECT_EQ(loadRefusal.title, texts::kTamperedTitle);
    EXPECT_EQ(loadRefusal.text, texts::kTamperedText);
    Answer(loadRefusal);
    EXPECT_TRUE(atLoad.WaitForExit(kTimeoutMs));

    // A byte of the second chunk: refused once the password has made the key;
    // nothing is written, and the stub ends.
    Bytes changed = file;
    changed[ValueAt(file, lockcore::kStrongDataEntry) + lockcore::kStrongChunkBytes + 100] ^= 1;
    RunningProgram program(Write(L"changed.exe", changed));
    HWND window = WaitForWindowOf(program, kUnlockCaption);
    ASSERT_NE(window, nullptr);
    SetTextOf(ControlOf(window, Ctl::txtPassword), L"not the password");
    Click(window, Ctl::cmdSaveFile);
    const Dialog refused = WaitForDialog(program);
    EXPECT_EQ(refused.text, texts::kPasswordFailed);
    Answer(refused);
    SetTextOf(ControlOf(window, Ctl::txtPassword), kPassword);
    Click(window, Ctl::cmdSaveFile);
    const Dialog accepted = WaitForDialog(program);
    EXPECT_EQ(accepted.text, texts::kPasswordOk);
    Answer(accepted);
    Answer(WaitForDialog(program));  // the folder browser: the locked file's folder
    const Dialog tampered = WaitForDialog(program);
    EXPECT_EQ(tampered.title, texts::kTamperedTitle);
    EXPECT_EQ(tampered.text, texts::kTamperedText);
    Answer(tampered);
    EXPECT_TRUE(program.WaitForExit(kTimeoutMs));
    EXPECT_EQ(GetFileAttributesW(original.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace latchkin
