/*
 * Works out which hidden folders the removed files stood in for, and whether such a folder may be
 * shown again. RemovedFiles picks the paths from the file rows, and FoldersOfCopies groups them by
 * folder, using FolderNameOfCopy to turn each file name into a folder name. MayShowFolder then
 * decides from a folder's name, attributes and drive kind, which the caller supplies. The code
 * works on text and numbers alone: it reads no disk and keeps no state between calls.
 */
#include "cleaner/removal/hidden_folders.h"

#include <unordered_map>
#include <unordered_set>

#include "cleaner/scan/scan_rules.h"

namespace purgex {

const wchar_t* const kFolderDisguiseExtensions[6] = {L"exe", L"scr", L"com", L"pif", L"bat", L"cmd"};

// StemWith refuses these names on every drive, while the longer list below counts only on fixed
// drives.
const wchar_t* const kSystemFolderNames[3] = {L"System Volume Information", L"$RECYCLE.BIN", L"RECYCLER"};

const wchar_t* const kWindowsOwnFolderNames[29] = {
    // The system drive's root.
    L"$Recycle.Bin", L"$SysReset", L"$WinREAgent", L"$Windows.~BT", L"$Windows.~WS", L"$GetCurrent", L"Boot",
    L"Config.Msi", L"Documents and Settings", L"MSOCache", L"OneDriveTemp", L"ProgramData", L"Recovery",
    L"System Volume Information",
    // The profiles and their old names.
    L"All Users", L"Default", L"Default User", L"AppData", L"Application Data", L"Local Settings",
    L"My Documents", L"NetHood", L"PrintHood", L"Recent", L"SendTo", L"Start Menu", L"Templates", L"Cookies",
    // The program folders.
    L"WindowsApps"};

bool WindowsOwnFolder(const std::wstring& name) {
    for (const wchar_t* own : kWindowsOwnFolderNames)
        if (SameIgnoringAsciiCase(name, own)) return true;
    return false;
}

// Attributes 0x12 (folder and hidden) pass, 0x10 has nothing to undo, and 0x412 is refused as a
// reparse point. A hidden "Recovery" may be shown on a removable drive but not on a fixed one.
bool MayShowFolder(const std::wstring& name, uint32_t attributes, bool fixedDrive) {
    if (!(attributes & kFolderAttribute) || (attributes & kReparsePointAttribute)) return false;
    if (!(attributes & (kHiddenAttribute | kSystemAttribute))) return false;
    return !(fixedDrive && WindowsOwnFolder(name));
}

namespace {

// The part of `fileName` before its last dot when the part after it is
// one of `extensions`; empty otherwise or when that part is not a name the
// folder could have.
template <size_t N>
std::wstring StemWith(const std::wstring& fileName, const wchar_t* const (&extensions)[N]) {
    // The last dot counts, so "Photos.2024.exe" gives "Photos.2024". A dot at the very start
    // leaves no stem; refusing it here also keeps the stem non-empty for the back() calls below.
    const size_t dot = fileName.rfind(L'.');
    if (dot == std::wstring::npos || dot == 0) return {};
    const std::wstring_view extension = std::wstring_view(fileName).substr(dot + 1);
    bool known = false;
    for (const wchar_t* candidate : extensions) known = known || SameIgnoringAsciiCase(extension, candidate);
    if (!known) return {};
    std::wstring stem = fileName.substr(0, dot);
    // The platform drops a trailing dot or space from a path: such a stem
    // would name another folder (".." the parent).
    if (stem.back() == L'.' || stem.back() == L' ') return {};
    // With one of these characters the stem would be a path or a drive, not a single folder name.
    if (stem.find_first_of(L"\\/:") != std::wstring::npos) return {};
    for (const wchar_t* system : kSystemFolderNames)
        if (SameIgnoringAsciiCase(stem, system)) return {};
    return stem;
}

const wchar_t* const kShortcutExtension[1] = {L"lnk"};

}  // namespace

std::wstring FolderNameOfCopy(const std::wstring& fileName) {
    return StemWith(fileName, kFolderDisguiseExtensions);
}

std::wstring FolderNameOfShortcut(const std::wstring& fileName) {
    return StemWith(fileName, kShortcutExtension);
}

// Only ASCII letters are folded, so two paths that differ in the case of an accented letter have
// different keys.
std::wstring PathKey(const std::wstring& path) {
    std::wstring key = path;
    for (wchar_t& c : key) c = UpperAscii(c);
    return key;
}

std::vector<FolderOfCopies> FoldersOfCopies(const std::vector<std::wstring>& removedPaths) {
    std::vector<FolderOfCopies> folders;
    // Maps a folder's key to its position in `folders`; namesSeen runs parallel to it, so both
    // must grow together. Positions stay valid when the vectors grow, where pointers would not.
    std::unordered_map<std::wstring, size_t> folderIndex;
    std::vector<std::unordered_set<std::wstring>> namesSeen;
    for (const std::wstring& path : removedPaths) {
        const size_t slash = path.rfind(L'\\');
        if (slash == std::wstring::npos) continue;
        const std::wstring folder = path.substr(0, slash + 1);
        // For a new folder the stored position is that of the entry added next; for a known one
        // emplace changes nothing and gives the old position. "E:\Photos.exe" and "e:\photos.scr"
        // thus make one folder "E:\" with the one name "Photos", spelled as first met.
        const auto [at, added] = folderIndex.emplace(PathKey(folder), folders.size());
        if (added) {
            folders.push_back({folder, {}});
            namesSeen.emplace_back();
        }
        const std::wstring name = FolderNameOfCopy(path.substr(slash + 1));
        if (!name.empty() && namesSeen[at->second].insert(PathKey(name)).second)
            folders[at->second].folderNames.push_back(name);
    }
    return folders;
}

// Stops at the shorter of the two lists, so a row without a keep flag is not reported as removed.
std::vector<std::wstring> RemovedFiles(const std::vector<FileRow>& rows, const std::vector<bool>& keep) {
    std::vector<std::wstring> removed;
    for (size_t i = 0; i < rows.size() && i < keep.size(); ++i)
        if (rows[i].ticked && !keep[i]) removed.push_back(rows[i].path);
    return removed;
}

}  // namespace purgex
