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
    suite::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return suite::FileExists(path) ? FileOutcome::Failed : FileOutcome::Missing;
    switch (matcher.CheckOpenFile(file.get())) {
        case Verdict::NotACopy:
            return FileOutcome::Changed;
        case Verdict::Unreadable:
            return FileOutcome::Failed;
        case Verdict::Copy:
            break;
    }
    KillProcessesRunningFrom(path, images, host);
    if (DeleteThrough(file.get())) return FileOutcome::Deleted;
    // Something that started since the snapshot may run from it.
    images.Refresh();
    if (KillProcessesRunningFrom(path, images, host) && DeleteThrough(file.get()))
        return FileOutcome::Deleted;
    return FileOutcome::Failed;
}

}  // namespace purgex
