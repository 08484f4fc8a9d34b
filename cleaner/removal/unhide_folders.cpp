#include "cleaner/removal/unhide_folders.h"

#include <windows.h>

#include <unordered_set>
#include <utility>

#include "cleaner/removal/hidden_folders.h"
#include "common/file_find.h"
#include "common/native_path.h"
#include "common/shortcut.h"

namespace purgex {

namespace {

constexpr DWORD kHiding = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The attributes a program can give a folder; the others (a folder, a
// reparse point, compressed) are the file system's own.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                            FILE_ATTRIBUTE_TEMPORARY;

struct HiddenFolder {
    std::wstring path;
    DWORD attributes;
    uint32_t id;
};

// Clears hidden and system on the folders of `names` beside `folder` that
// may be shown (MayShowFolder), each kept in the store with the attributes
// that hid it, so that putting the kill back hides it again; none is
// changed when the store cannot keep them. The platform matches the names'
// letter case as it does for any path.
void ShowFolders(const std::wstring& folder, const std::vector<std::wstring>& names, bool fixedDrive,
                 quarantine::Store& store) {
    std::vector<HiddenFolder> hidden;
    for (const std::wstring& name : names) {
        const std::wstring path = folder + name;
        const DWORD attributes = GetFileAttributesW(suite::NativePath(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !MayShowFolder(name, attributes, fixedDrive)) continue;
        if (const uint32_t id = store.RecordFolder(path, attributes))
            hidden.push_back({path, attributes, id});
    }
    if (hidden.empty() || !store.Flush()) return;
    for (const HiddenFolder& h : hidden) {
        const DWORD kept = h.attributes & kSettable;
        if (!SetFileAttributesW(suite::NativePath(h.path).c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL))
            store.Forget(h.id);
    }
}

// Windows' own folders are hidden on fixed drives only; a USB stick's are
// the user's.
bool OnFixedDrive(const std::wstring& folder) {
    if (folder.size() < 3 || folder[1] != L':') return true;
    return GetDriveTypeW(folder.substr(0, 3).c_str()) == DRIVE_FIXED;
}

// A shortcut's target as a full path, so that "." and ".." in it compare.
std::wstring FullPath(const std::wstring& path) {
    wchar_t buffer[MAX_PATH * 4] = {};
    const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 4, buffer, nullptr);
    return n > 0 && n < MAX_PATH * 4 ? std::wstring(buffer) : path;
}

struct KeptShortcut {
    std::wstring name;
    uint32_t attributes;
    uint32_t id;
};

// The shortcuts of `folder` (one listing) whose target was a removed copy:
// all kept, the store flushed once, then each deleted; the folders the
// deleted ones stood in for join `folderNames`. False when abandoned.
bool DeleteShortcutsToCopies(const std::wstring& folder, const std::unordered_set<std::wstring>& removedKeys,
                             suite::WorkHost& host, quarantine::Store& store,
                             std::vector<std::wstring>& folderNames) {
    bool goOn = true;
    const std::vector<suite::FoundEntry> entries =
        suite::FindEntries(folder + L"*.lnk", [&] { return goOn = host.PumpEvents(); });
    if (!goOn) return false;
    std::vector<KeptShortcut> kept;
    for (const suite::FoundEntry& entry : entries) {
        // The pattern also matches a longer extension through the short name.
        if (entry.folder() || !suite::IsShortcutName(entry.name)) continue;
        if (!host.PumpEvents()) {
            for (const KeptShortcut& k : kept) store.Forget(k.id);
            return false;
        }
        const std::wstring path = folder + entry.name;
        const std::wstring target = suite::ShortcutTarget(path);
        if (target.empty() || !removedKeys.count(PathKey(FullPath(target)))) continue;
        if (const uint32_t id = store.RecordPath(path, quarantine::ItemKind::File))
            kept.push_back({entry.name, entry.attributes, id});
    }
    // None of it is kept when the flush fails: none of it is deleted.
    if (kept.empty() || !store.Flush()) return true;
    for (const KeptShortcut& k : kept) {
        const std::wstring path = suite::NativePath(folder + k.name);
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileW(path.c_str()) || !suite::FileExists(path)) {
            const std::wstring name = FolderNameOfShortcut(k.name);
            if (!name.empty()) folderNames.push_back(name);
            continue;
        }
        // It stays as it was.
        const DWORD attributes = k.attributes & (kSettable | kHiding);
        SetFileAttributesW(path.c_str(), attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
        store.Forget(k.id);
    }
    return true;
}

}  // namespace

bool UnhideWormFolders(const std::vector<std::wstring>& removedCopies, suite::WorkHost& host,
                       quarantine::Store& store) {
    if (removedCopies.empty()) return true;
    std::unordered_set<std::wstring> removedKeys;
    for (const std::wstring& path : removedCopies) removedKeys.insert(PathKey(path));
    // Drives without a medium fail quietly instead of asking for a disk.
    const suite::QuietDriveErrors quiet(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const suite::ComApartment com;
    for (const FolderOfCopies& group : FoldersOfCopies(removedCopies)) {
        if (!host.PumpEvents()) return false;
        std::vector<std::wstring> folderNames = group.folderNames;
        if (com.ready() && !DeleteShortcutsToCopies(group.folder, removedKeys, host, store, folderNames))
            return false;
        ShowFolders(group.folder, folderNames, OnFixedDrive(group.folder), store);
    }
    return true;
}

}  // namespace purgex
