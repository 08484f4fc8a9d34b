#include "stub/restore.h"

#include <shellapi.h>
#include <shlobj.h>

#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/mapped_file.h"
#include "common/parallel.h"
#include "common/scope.h"
#include "common/strong_crypto.h"
#include "common/text.h"
#include "common/thread.h"
#include "lockcore/locked_file.h"
#include "stub/file_name.h"
#include "stub/texts.h"
#include "uniui/single_byte.h"

namespace latchkin {

namespace {

constexpr DWORD kRunAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// `subject`: the file or folder the failed call was about, named where the
// system's text has a place for it.
std::wstring SystemErrorText(DWORD code, const std::wstring& subject) {
    std::wstring text = suite::SystemErrorText(code, subject);
    if (text.empty()) text = L"Error " + suite::Decimal(code) + L".";
    return text;
}

// The shell open's own failures, below 33, as the system's error codes: most
// are such codes already, the SE_ERR_ ones are not (31, "no association", is
// another error's code).
constexpr struct {
    INT_PTR shell;
    DWORD system;
} kShellErrors[] = {
    {0, ERROR_NOT_ENOUGH_MEMORY},
    {SE_ERR_SHARE, ERROR_SHARING_VIOLATION},
    {SE_ERR_ASSOCINCOMPLETE, ERROR_NO_ASSOCIATION},
    {SE_ERR_DDETIMEOUT, ERROR_DDE_FAIL},
    {SE_ERR_DDEFAIL, ERROR_DDE_FAIL},
    {SE_ERR_DDEBUSY, ERROR_DDE_FAIL},
    {SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
    {SE_ERR_DLLNOTFOUND, ERROR_DLL_NOT_FOUND},
};

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') return folder + L'\\' + name;
    return folder + name;
}

// A temporary file beside the target, named as the target followed by "kvr"
// and made new, so a file of that name is never replaced; it is made at the
// first bytes and removed unless it was renamed into place. Each stretch is
// written by one writing thread while the caller makes the next: a thread a
// stretch would cost more than the writing.
class PendingFile : public ContentSink {
public:
    explicit PendingFile(const std::wstring& target) : target_(target), path_(target + L"kvr") {}
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() override {
        Settle();
        if (thread_.started()) {
            writing_.clear();  // an empty stretch ends the thread
            SetEvent(more_.get());
            thread_.Join();
        }
        file_.reset();
        // Only a file this restore made: one it found stays.
        if (made_) DeleteFileW(path_.c_str());
    }

    const std::wstring& path() const { return path_; }

    bool Put(std::vector<uint8_t>& stretch) override {
        if (!Settle() || (!file_ && !Create())) return false;
        writing_.swap(stretch);
        stretch.clear();
        if (writing_.empty()) return true;
        if (thread_.started()) {
            busy_ = true;
            SetEvent(more_.get());
        } else {
            Write();
        }
        return true;
    }

    // Once every stretch is in: false with the reason when the file is not
    // whole or cannot take the target's place.
    bool MoveInto(bool replace, std::wstring& error) {
        // A late write error shows at closing.
        if (Settle() && file_ && !CloseHandle(file_.release())) code_ = GetLastError();
        error = Error();
        if (!error.empty()) return false;
        if (!MoveFileExW(path_.c_str(), target_.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
            error = SystemErrorText(GetLastError(), target_);
            return false;
        }
        made_ = false;
        return true;
    }

    // Why the file could not be made or written; empty while all is well.
    std::wstring Error() const { return code_ ? SystemErrorText(code_, path_) : std::wstring(); }

    // The writing thread: each stretch as it is handed over, until an empty one.
    void operator()() {
        for (;;) {
            WaitForSingleObject(more_.get(), INFINITE);
            if (writing_.empty()) return;
            Write();
            SetEvent(done_.get());
        }
    }

private:
    bool Create() {
        file_.reset(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
        if (!file_) {
            code_ = GetLastError();
            return false;
        }
        made_ = true;
        // Without a thread, each stretch is written in turn.
        more_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        done_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (more_ && done_) thread_.Start(*this);
        return true;
    }

    void Write() {
        DWORD written = 0;
        if (!WriteFile(file_.get(), writing_.data(), static_cast<DWORD>(writing_.size()), &written, nullptr))
            code_ = GetLastError();
        else if (written != writing_.size())
            code_ = ERROR_HANDLE_DISK_FULL;
    }

    // Waits for the stretch being written; false once one failed.
    bool Settle() {
        if (busy_) WaitForSingleObject(done_.get(), INFINITE);
        busy_ = false;
        return code_ == 0;
    }

    const std::wstring target_, path_;
    suite::UniqueHandle file_, more_, done_;
    suite::Thread thread_;
    std::vector<uint8_t> writing_;
    bool busy_ = false, made_ = false;
    DWORD code_ = 0;
};

// An earlier "Run" leaves its copy in the Templates folder with exactly the
// attributes read-only, hidden and system; the next restore of a file of that
// name removes it first. Any other file is the user's own or the system's (a
// template, a hidden and system desktop.ini) and stays. The archive mark is
// the system's own, set on files as it likes, so it says nothing either way.
void RemoveEarlierCopy(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & ~FILE_ATTRIBUTE_ARCHIVE) != kRunAttributes)
        return;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

RestoreResult Failure(RestoreHost& host, std::wstring reason) {
    host.ShowMessage(texts::kRestoreFailed + reason + texts::kNothingChanged, texts::kErrorTitle,
                     MB_ICONERROR);
    RestoreResult result;
    result.outcome = RestoreOutcome::Failed;
    result.error = std::move(reason);
    return result;
}

// Opens the folder browser on the folder given in `data`, so that the folder
// of the locked file is one click away.
int CALLBACK OpenOnStart(HWND dialog, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

std::wstring ShellOpenErrorText(INT_PTR code, const std::wstring& path) {
    DWORD system = static_cast<DWORD>(code);
    for (const auto& e : kShellErrors)
        if (e.shell == code) system = e.system;
    return SystemErrorText(system, path);
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

OpenedLock OpenLockedFile(const std::wstring& path) {
    // Mapped rather than read into memory: the description is then copied
    // once, straight from the file. The reader checks every length.
    suite::MappedFile file;
    if (!file.Open(path, lockcore::kMaxLockedFileBytes)) return {};
    return OpenLock(file.data(), file.size());
}

std::wstring TemplatesFolder() {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_TEMPLATES | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                path)))
        return {};
    return path;
}

std::wstring BrowseForFolder(HWND owner, const std::wstring& start) {
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = texts::kFolderPrompt;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = OpenOnStart;
    info.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen) return {};
    wchar_t path[MAX_PATH] = {};
    const bool named = SHGetPathFromIDListW(chosen, path);
    CoTaskMemFree(chosen);
    return named ? std::wstring(path) : std::wstring();
}

KeyFilePassword PasswordFromKeyFile(const std::wstring& path) {
    KeyFilePassword key;
    const suite::KeyFileDigest digest = suite::DigestKeyFile(path);
    if (digest.refusal == suite::KeyFileRefusal::None) {
        key.ok = true;
        key.password = suite::WidenAscii(digest.digest);
    } else {
        key.error =
            digest.refusal == suite::KeyFileRefusal::Empty ? texts::kKeyFileEmpty : texts::kKeyFileUnreadable;
    }
    return key;
}

std::wstring ShownText(const LockInfo& info, const std::string& text) {
    return info.strong ? suite::FromCodePage(text, CP_UTF8) : uniui::FromSingleByte(text);
}

void RestoreHost::ShowMessage(const std::wstring& text, const wchar_t* title, UINT icon) {
    MessageBoxW(Owner(), text.c_str(), title, MB_OK | icon);
}

bool RestoreHost::Open(const std::wstring& path, std::wstring& error) {
    const auto code = reinterpret_cast<INT_PTR>(
        ShellExecuteW(Owner(), nullptr, path.c_str(), nullptr, L"C:\\", SW_SHOWNORMAL));
    if (code > 32) return true;
    error = ShellOpenErrorText(code, path);
    return false;
}

RestoreResult RestoreFile(const std::wstring& lockedPath, const std::wstring& password, RestoreAction action,
                          RestoreHost& host) {
    RestoreResult result;
    // A strong lock's key is derived while its description is read and
    // checked: the head is found first, where it lies.
    suite::KeyDerivation early;
    OpenedLock lock;
    {
        suite::MappedFile file;
        if (!file.Open(lockedPath, lockcore::kMaxLockedFileBytes)) return result;
        lockcore::StrongHead head;
        if (lockcore::PeekStrongHead(file.data(), file.size(), head))
            suite::StartStrongKey(early, password, head.salt, head.iterations);
        lock = OpenLock(file.data(), file.size());
    }
    if (lock.status != LoadStatus::Loaded) return result;
    const LockInfo& info = lock.info;

    // A strong lock's key comes only from the derivation: no stored value
    // tells a right password sooner. Its password has no single-byte form.
    std::string passwordText;
    const suite::ScopeExit wipe([&passwordText] { suite::WipeText(passwordText); });
    suite::AesGcm aead;
    bool accepted = false;
    if (info.strong) {
        const suite::StrongKeyOutcome key = suite::DeriveStrongKey(
            password, info.strongHead.salt, info.strongHead.iterations, host.Work(), aead, early);
        // Stopped, or the platform failed: silent, as any failure before "Password OK!".
        if (key != suite::StrongKeyOutcome::Ready) return result;
        accepted = lockcore::KeyCheckPasses(info.strongHead, aead);
    } else {
        passwordText = uniui::ToSingleByte(password);
        accepted = PasswordAccepted(info, passwordText);
    }
    if (!accepted) {
        host.ShowMessage(texts::kPasswordFailed, texts::kPasswordFailedTitle, MB_ICONWARNING);
        host.PasswordRefused();
        result.outcome = RestoreOutcome::PasswordRefused;
        return result;
    }
    // The key check binds no name, hint or length: until chunk 0 opened,
    // nothing may act on them.
    if (!HeadProven(*lock.description, info, aead)) {
        host.ShowMessage(texts::kTamperedText, texts::kTamperedTitle, MB_ICONERROR);
        result.outcome = RestoreOutcome::Tampered;
        return result;
    }
    host.ShowMessage(texts::kPasswordOk, texts::kProgramTitle, MB_ICONINFORMATION);
    host.PasswordAccepted();

    const std::wstring storedName = ShownText(info, info.fileName);
    const RestoreName name = SafeRestoreName(storedName);
    if (name.verdict != NameVerdict::Usable) return Failure(host, NameRefusalText(name.verdict, storedName));

    const std::wstring templates = host.Templates();
    if (!templates.empty()) RemoveEarlierCopy(Join(templates, name.name));
    std::wstring folder;
    if (action == RestoreAction::Run) {
        if (templates.empty()) return Failure(host, L"the Templates folder cannot be found.");
        folder = templates;
    } else {
        folder = host.ChooseFolder();
        if (folder.empty()) {
            result.outcome = RestoreOutcome::Cancelled;
            return result;
        }
    }
    const std::wstring target = Join(folder, name.name);
    // A strong lock's bytes are written as they expand, once every chunk
    // opened; the others' once recovered whole. Never over a file found there.
    PendingFile pending(target);
    if (GetFileAttributesW(pending.path().c_str()) != INVALID_FILE_ATTRIBUTES)
        return Failure(host, texts::kPendingTaken + name.name + texts::kPendingTakenEnd);

    lockcore::Work work(&host.Work());
    suite::ThreadParallel parallel;
    RecoveredContent content = RecoverContent(*lock.description, info, passwordText, work, &aead,
                                              info.strong ? &pending : nullptr, &parallel);
    lock.description.reset();
    if (content.tampered) {
        host.ShowMessage(texts::kTamperedText, texts::kTamperedTitle, MB_ICONERROR);
        result.outcome = RestoreOutcome::Tampered;
        return result;
    }
    std::wstring error = pending.Error();
    if (!error.empty()) return Failure(host, error);
    if (!content.ok) return Failure(host, suite::WidenAscii(content.error));
    // "Save" replaces a file of that name in the chosen folder; "Run" puts
    // nothing over a file of the user's in the Templates folder.
    const bool replace = action == RestoreAction::Save;
    if (!info.strong) pending.Put(content.bytes);
    if (!pending.MoveInto(replace, error)) return Failure(host, error);

    if (action == RestoreAction::Run) {
        SetFileAttributesW(target.c_str(), kRunAttributes);
        if (!host.Open(target, error))
            host.ShowMessage(texts::kNotOpened + target + L"\r\n" + error, texts::kErrorTitle, MB_ICONERROR);
    }
    result.outcome = RestoreOutcome::Restored;
    result.path = target;
    return result;
}

}  // namespace latchkin
