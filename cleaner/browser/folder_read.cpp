#include "cleaner/browser/folder_read.h"

#include <windows.h>

#include <cwchar>

#include "cleaner/browser/navigation_rules.h"
#include "cleaner/scan_rules.h"
#include "common/handles.h"

namespace purgex {

namespace {

std::optional<CalendarTime> Calendar(const SYSTEMTIME& t) {
    return CalendarTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute};
}

// A file's creation time as the file system stores it (UTC).
std::optional<CalendarTime> StoredTime(const FILETIME& time) {
    SYSTEMTIME utc;
    if (!FileTimeToSystemTime(&time, &utc)) return std::nullopt;
    return Calendar(utc);
}

// A folder's modification time in local time.
std::optional<CalendarTime> LocalTime(const FILETIME& time) {
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&time, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return std::nullopt;
    return Calendar(local);
}

enum class Take { Files, FilesAndFolders };

FolderContent Search(const std::wstring& folder, const std::wstring& pattern, Take take) {
    FolderContent content;
    WIN32_FIND_DATAW found;
    // The basic level leaves out the short names, which nothing here shows.
    suite::FindHandle search(FindFirstFileExW((QualifyPath(folder) + pattern).c_str(), FindExInfoBasic,
                                              &found, FindExSearchNameMatch, nullptr,
                                              FIND_FIRST_EX_LARGE_FETCH));
    if (!search) return content;
    do {
        FolderEntry entry;
        entry.name.assign(found.cFileName, wcsnlen(found.cFileName, MAX_PATH));
        entry.attributes = found.dwFileAttributes;
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (take == Take::Files || entry.name == L"." || entry.name == L"..") continue;
            entry.time = LocalTime(found.ftLastWriteTime);
            content.folders.push_back(std::move(entry));
            continue;
        }
        entry.size = FileSizeFromHalves(found.nFileSizeHigh, found.nFileSizeLow);
        entry.time = StoredTime(found.ftCreationTime);
        content.totalSize += entry.size;
        ++content.count;
        content.files.push_back(std::move(entry));
    } while (FindNextFileW(search.get(), &found));
    return content;
}

}  // namespace

FolderContent ReadFolder(const std::wstring& folder) {
    return Search(folder, L"*", Take::FilesAndFolders);
}

FolderContent FindFilesInFolder(const std::wstring& folder, const std::wstring& pattern) {
    return Search(folder, pattern, Take::Files);
}

std::wstring ThousandsSeparator() {
    wchar_t separator[8] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) <= 0) return L",";
    return separator;
}

Listing ListFolderRows(const std::wstring& folder, const SortState& sort) {
    const std::wstring normal = NormalFolder(folder);
    return Listing(normal, ReadFolder(normal), sort, ThousandsSeparator());
}

}  // namespace purgex
