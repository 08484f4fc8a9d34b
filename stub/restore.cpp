#include "stub/restore.h"

#include <shellapi.h>
#include <shlobj.h>

#include "common/file_find.h"
#include "common/fingerprint.h"
#include "common/handles.h"
#include "common/strong_crypto.h"
#include "common/text.h"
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

// A view of a mapped file, unmapped when it goes.
class MappedView {
public:
    explicit MappedView(void* view) : view_(view) {}
    ~MappedView() {
        if (view_) UnmapViewOfFile(view_);
    }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    const uint8_t* data() const { return static_cast<const uint8_t*>(view_); }

private:
    void* view_;
};

// A temporary file beside the target, removed unless it was renamed into place.
class PendingFile {
public:
    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (!path_.empty()) DeleteFileW(path_.c_str());
    }

    bool Create(const std::wstring& folder, std::wstring& error) {
        wchar_t path[MAX_PATH] = {};
        if (!GetTempFileNameW(folder.c_str(), L"lk", 0, path)) {
            error = SystemErrorText(GetLastError(), folder);
            return false;
        }
        path_ = path;
        return true;
    }

    bool Write(const std::vector<uint8_t>& bytes, std::wstring& error) {
        unsigned long code = 0;
        if (suite::WriteWholeFile(path_, bytes, &code)) return true;
        error = SystemErrorText(code, path_);
        return false;
    }

    bool MoveTo(const std::wstring& target, bool replace, std::wstring& error) {
        if (!MoveFileExW(path_.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
            error = SystemErrorText(GetLastError(), target);
            return false;
        }
        path_.clear();
        return true;
    }

private:
    std::wstring path_;
};

// Writes the file beside `target` and renames it into place, over a file of
// that name only when `replace`.
bool WriteInPlace(const std::wstring& target, const std::vector<uint8_t>& bytes, bool replace,
                  std::wstring& error) {
    PendingFile pending;
    return pending.Create(FolderOf(target), error) && pending.Write(bytes, error) &&
           pending.MoveTo(target, replace, error);
}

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
    // once, straight from the file. The platform refuses to shorten a file
    // while a view of it exists, and the reader checks every length.
    suite::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 ||
        static_cast<uint64_t>(size.QuadPart) > lockcore::kMaxLockedFileBytes)
        return {};
    suite::UniqueHandle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return {};
    const MappedView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view.data()) return {};
    return OpenLock(view.data(), static_cast<size_t>(size.QuadPart));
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
    OpenedLock lock = OpenLockedFile(lockedPath);
    if (lock.status != LoadStatus::Loaded) return result;

    const std::string passwordText = uniui::ToSingleByte(password);
    // A strong lock's key comes only from the derivation: no stored value
    // tells a right password sooner.
    suite::AesGcm aead;
    bool accepted = false;
    if (lock.info.strong) {
        const lockcore::StrongHead& head = lock.info.strongHead;
        const suite::StrongKeyOutcome key =
            suite::DeriveStrongKey(password, head.salt, head.iterations, host.Work(), aead);
        // Stopped, or the platform failed: silent, as any failure before "Password OK!".
        if (key != suite::StrongKeyOutcome::Ready) return result;
        accepted = lockcore::KeyCheckPasses(head, aead);
    } else {
        accepted = PasswordAccepted(lock.info, passwordText);
    }
    if (!accepted) {
        host.ShowMessage(texts::kPasswordFailed, texts::kPasswordFailedTitle, MB_ICONWARNING);
        host.PasswordRefused();
        result.outcome = RestoreOutcome::PasswordRefused;
        return result;
    }
    host.ShowMessage(texts::kPasswordOk, texts::kProgramTitle, MB_ICONINFORMATION);
    host.PasswordAccepted();

    const std::wstring storedName = ShownText(lock.info, lock.info.fileName);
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

    lockcore::Work work(&host.Work());
    RecoveredContent content = RecoverContent(*lock.description, lock.info, passwordText, work, &aead);
    lock.description.reset();
    if (content.tampered) {
        host.ShowMessage(texts::kTamperedText, texts::kTamperedTitle, MB_ICONERROR);
        result.outcome = RestoreOutcome::Tampered;
        return result;
    }
    if (!content.ok) return Failure(host, suite::WidenAscii(content.error));
    std::wstring error;
    // "Save" replaces a file of that name in the chosen folder; "Run" puts
    // nothing over a file of the user's in the Templates folder.
    const bool replace = action == RestoreAction::Save;
    if (!WriteInPlace(target, content.bytes, replace, error)) return Failure(host, error);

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
