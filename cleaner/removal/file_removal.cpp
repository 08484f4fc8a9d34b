#include "cleaner/removal/file_removal.h"

#include <windows.h>

#include "common/file_find.h"
#include "common/handles.h"

namespace purgex {

namespace {

// Clears the attributes (a read-only file cannot be deleted) and marks the
// file for deletion when the handle closes.
bool DeleteThrough(HANDLE file) {
    FILE_BASIC_INFO basic{};  // zero times: left as they are
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof(basic));
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition)) != 0;
}

// No write sharing: while the handle is open nobody can change the file, so
// what was judged is what gets deleted. Deletion is shared so that a program
// that runs from the file (its image mapped) does not keep it from being
// judged.
constexpr DWORD kJudgeSharing = FILE_SHARE_READ | FILE_SHARE_DELETE;

suite::UniqueHandle OpenToJudge(const std::wstring& path, DWORD access) {
    return suite::UniqueHandle(CreateFileW(path.c_str(), access, kJudgeSharing, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Judges the file through the handle it is deleted with; only a copy has
// the processes running from it ended and is deleted.
FileOutcome DeleteIfCopy(HANDLE file, const std::wstring& path, const SampleMatcher& matcher,
                         RunningImages& images, suite::WorkHost& host) {
    switch (matcher.CheckOpenFile(file)) {
        case Verdict::NotACopy:
            return FileOutcome::Changed;
        case Verdict::Unreadable:
            return FileOutcome::Failed;
        case Verdict::Copy:
            break;
    }
    KillProcessesRunningFrom(path, images, host);
    if (DeleteThrough(file)) return FileOutcome::Deleted;
    // Something that started since the snapshot may run from it.
    images.Refresh();
    if (KillProcessesRunningFrom(path, images, host) && DeleteThrough(file)) return FileOutcome::Deleted;
    return FileOutcome::Failed;
}

}  // namespace

bool KillAndDeleteFile(const std::wstring& path, suite::WorkHost& host) {
    if (!host.PumpEvents()) return !suite::FileExists(path);
    KillProcessesRunningFrom(path, RunningImages(), host);
    // A folder of that name is left as it is, attributes included.
    if (suite::FileExists(path)) {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
    return !suite::FileExists(path);
}

FileOutcome DeleteCopy(const std::wstring& path, const SampleMatcher& matcher, RunningImages& images,
                       suite::WorkHost& host) {
    for (int attempt = 0;; ++attempt) {
        suite::UniqueHandle file = OpenToJudge(path, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES);
        if (file) return DeleteIfCopy(file.get(), path, matcher, images, host);
        // Held without delete sharing, or deletion denied: still judged,
        // through a handle that needs read access only, so that a file that
        // is no longer a copy says so.
        suite::UniqueHandle reader = OpenToJudge(path, GENERIC_READ);
        if (!reader) return suite::FileExists(path) ? FileOutcome::Failed : FileOutcome::Missing;
        const Verdict verdict = matcher.CheckOpenFile(reader.get());
        if (verdict == Verdict::NotACopy) return FileOutcome::Changed;
        if (verdict == Verdict::Unreadable || attempt > 0) return FileOutcome::Failed;
        // A copy: a process running from it may be what holds it. Once it
        // is ended, the file is opened, judged and deleted as one act again.
        reader.reset();
        images.Refresh();
        if (!KillProcessesRunningFrom(path, images, host)) return FileOutcome::Failed;
    }
}

}  // namespace purgex
