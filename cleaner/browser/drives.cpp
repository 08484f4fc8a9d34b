/*
 * Asks Windows about drives and folders and hands the answers to the text helpers for wording.
 * Label, free space and folder probes run while a QuietDriveErrors object is alive, so it must be
 * created before the platform call it covers. Failures come back as an empty label, no line or a
 * FolderAccess value.
 */
#include "cleaner/browser/drives.h"

#include <windows.h>

#include "cleaner/browser/browser_text.h"
#include "cleaner/browser/folder_read.h"
#include "common/file_find.h"
#include "common/native_path.h"

namespace purgex {

namespace {

constexpr size_t kMaxDrives = 100;

}  // namespace

std::vector<DriveInfo> ReadDrives() {
    std::vector<DriveInfo> drives;
    for (const std::wstring& entry : suite::DriveEntries()) {
        if (drives.size() == kMaxDrives) break;
        // The letter is read from entry[0] below; a skipped entry does not count towards the
        // limit.
        if (entry.empty()) continue;
        DriveInfo drive;
        drive.letter = FoldChar(entry[0]);
        drive.type = GetDriveTypeW(DriveRootOf(drive.letter).c_str());
        drive.tooltip = DriveTooltip(drive.type);
        const std::wstring label =
            DriveEntryShowsLabel(drive.type) ? VolumeName(std::wstring(1, drive.letter)) : L"";
        drive.entry = DriveEntryText(drive.letter, drive.type, label);
        drives.push_back(std::move(drive));
    }
    return drives;
}

std::wstring VolumeName(const std::wstring& drive) {
    std::wstring root = drive;
    // GetVolumeInformationW wants a root with its trailing backslash, so "c" and "c:" are
    // completed and anything else is passed on unchanged.
    if (root.size() == 1)
        root += L":\\";
    else if (root.size() == 2 && root[1] == L':')
        root += L"\\";
    wchar_t label[MAX_PATH + 1] = {};
    wchar_t fileSystem[MAX_PATH + 1] = {};
    const suite::QuietDriveErrors quiet(SEM_FAILCRITICALERRORS);
    if (!GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, fileSystem,
                               MAX_PATH + 1))
        return {};
    return label;
}

std::optional<std::wstring> DriveFreeSpaceLine(wchar_t letter) {
    ULARGE_INTEGER available, total, totalFree;
    const suite::QuietDriveErrors quiet(SEM_FAILCRITICALERRORS);
    if (!GetDiskFreeSpaceExW(DriveRootOf(letter).c_str(), &available, &total, &totalFree))
        return std::nullopt;
    // Uses the free bytes of the whole volume; `available` can be smaller when the user has a disk
    // quota.
    return FreeSpaceLine(total.QuadPart, totalFree.QuadPart, ThousandsSeparator());
}

FolderAccess ProbeFolder(const std::wstring& folder) {
    const suite::QuietDriveErrors quiet(SEM_FAILCRITICALERRORS);
    const DWORD attributes = GetFileAttributesW(suite::NativePath(folder).c_str());
    // A path that exists but is a file counts as Failed.
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderAccess::Ok : FolderAccess::Failed;
    // Taken before the drive root is probed, because that call may overwrite the error.
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_READY) return FolderAccess::DeviceNotReady;
    // A folder whose drive root cannot be reached either: the drive is the
    // fault, not the folder.
    if (folder.size() >= 2 && folder[1] == L':' &&
        GetFileAttributesW(DriveRootOf(folder[0]).c_str()) == INVALID_FILE_ATTRIBUTES)
        return FolderAccess::DeviceNotReady;
    // Left for a bad path on a drive that answers, and for paths without a drive letter, such as a
    // network share.
    return FolderAccess::Failed;
}

}  // namespace purgex
