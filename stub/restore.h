// The restore, without the window: the stub's own file, the password check,
// the content, the Templates folder, writing beside the target and renaming
// into place, and the shell open for "Run". The window supplies a host that
// shows messages, asks for a folder and shows progress; tests supply their own.
#pragma once

#include <windows.h>

#include <string>

#include "common/work_host.h"
#include "stub/unlock.h"

namespace latchkin {

// Reads a locked file through the Unicode calls; NotLocked when it cannot be
// read whole.
OpenedLock OpenLockedFile(const std::wstring& path);

// The user's Templates folder as the shell reports it; empty when there is none.
std::wstring TemplatesFolder();

// The shell's folder browser, file-system folders only, opening on `start`
// when it is given; empty when cancelled.
std::wstring BrowseForFolder(HWND owner, const std::wstring& start = {});

// Why the shell could not open `path`, from the shell call's own result (at
// most 32), never from the thread's last error, which the shell leaves unrelated.
std::wstring ShellOpenErrorText(INT_PTR code, const std::wstring& path);

// The folder part of a path, without its last backslash.
std::wstring FolderOf(const std::wstring& path);

// The password text a key file stands for: the fingerprint of its bytes. A key
// file that cannot be read whole, or is empty, is refused with a reason.
struct KeyFilePassword {
    bool ok = false;
    std::wstring password;  // 32 hexadecimal digits when ok
    std::wstring error;     // when not ok
};
KeyFilePassword PasswordFromKeyFile(const std::wstring& path);

// The hint and stored name as the window shows them: single-byte texts through
// the code page, or UTF-8 in a strong lock.
std::wstring ShownText(const LockInfo& info, const std::string& text);

enum class RestoreAction {
    Run,   // into the Templates folder, then opened with its associated program
    Save,  // into a folder the user picks
};

// What a restore needs from the window around it. The defaults are the
// platform's own; tests answer through overrides.
class RestoreHost {
public:
    virtual ~RestoreHost() = default;
    // Progress and pending events while the content is deciphered.
    virtual suite::WorkHost& Work() { return idle_; }
    virtual HWND Owner() { return nullptr; }
    virtual void ShowMessage(const std::wstring& text, const wchar_t* title, UINT icon);
    virtual void PasswordRefused() {}   // the window empties the password box
    virtual void PasswordAccepted() {}  // the window shows its progress bar
    virtual std::wstring ChooseFolder() { return BrowseForFolder(Owner()); }  // empty when cancelled
    virtual std::wstring Templates() { return TemplatesFolder(); }
    // Opens the file with its associated program; false with the reason.
    virtual bool Open(const std::wstring& path, std::wstring& error);

private:
    suite::WorkHost idle_;
};

enum class RestoreOutcome {
    NotLocked,        // no locked file to restore from: nothing shown
    PasswordRefused,  // "Password Failed!" was shown
    Cancelled,        // "Save" and no folder chosen: the stub ends
    Failed,           // after "Password OK!": the reason was shown, nothing was written
    Tampered,         // a strong lock's chunk did not open: "Nice try! ;)" was shown, the stub ends
    Restored,         // the stub ends
};

struct RestoreResult {
    RestoreOutcome outcome = RestoreOutcome::NotLocked;
    std::wstring path;   // the restored file, when Restored
    std::wstring error;  // what failed, when Failed
};

// Restores the file locked in `lockedPath` for the typed password (or a key
// file's fingerprint). The file is written under a temporary name beside its
// target and renamed into place only once every check passed, so a failure
// leaves no partial file and replaces nothing.
RestoreResult RestoreFile(const std::wstring& lockedPath, const std::wstring& password, RestoreAction action,
                          RestoreHost& host);

}  // namespace latchkin
