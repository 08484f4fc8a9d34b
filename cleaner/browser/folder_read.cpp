/*
 * Reads a folder through one loop, Search, and builds the browser's listing from the result.
 * ReadFolder and FindFilesInFolder differ only in pattern and in whether subfolders are kept.
 * Files carry their creation time in UTC, folders their modification time in local time.
 */
#include "cleaner/browser/folder_read.h"

#include <windows.h>

#include "cleaner/browser/letter_case.h"
#include "cleaner/browser/navigation_rules.h"
#include "cleaner/scan/scan_rules.h"
#include "common/file_find.h"

namespace purgex {

namespace {

std::optional<CalendarTime> Calendar(const SYSTEMTIME& t) {
    return CalendarTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute};
}

// FILETIME holds the 64-bit tick count as two 32-bit halves, low half first.
FILETIME AsFileTime(uint64_t ticks) {
    return {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// A file's creation time as the file system stores it (UTC).
std::optional<CalendarTime> StoredTime(uint64_t ticks) {
    const FILETIME time = AsFileTime(ticks);
    SYSTEMTIME utc;
    // A tick count the platform cannot convert leaves the entry without a time, and DateCell shows
    // that as empty.
    if (!FileTimeToSystemTime(&time, &utc)) return std::nullopt;
    return Calendar(utc);
}

// A folder's modification time in local time.
std::optional<CalendarTime> LocalTime(uint64_t ticks) {
    const FILETIME time = AsFileTime(ticks);
    SYSTEMTIME utc, local;
    // The null zone means the system's current one, with daylight saving judged for the date
    // converted, not for today.
    if (!FileTimeToSystemTime(&time, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return std::nullopt;
    return Calendar(local);
}

enum class Take { Files, FilesAndFolders };

FolderContent Search(const std::wstring& folder, const std::wstring& pattern, Take take) {
    FolderContent content;
    for (suite::FoundEntry& found : suite::FindEntries(QualifyPath(folder) + pattern)) {
        FolderEntry entry;
        entry.name = std::move(found.name);
        entry.attributes = found.attributes;
        if (found.folder()) {
            // A folder whose name matches the pattern is dropped under Take::Files. Folders leave
            // the loop before the totals, so size and count cover files only.
            if (take == Take::Files || entry.name == L"." || entry.name == L"..") continue;
            entry.time = LocalTime(found.written);
            content.folders.push_back(std::move(entry));
            continue;
        }
        entry.size = found.size;
        entry.time = StoredTime(found.created);
        content.totalSize += entry.size;
        ++content.count;
        content.files.push_back(std::move(entry));
    }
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
    // The returned length includes the terminator, so an empty separator gives 1 and is returned
    // as it is; only a failure falls back to the comma.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) <= 0) return L",";
    return separator;
}

Listing ListFolderRows(const std::wstring& folder, const SortState& sort) {
    // Comes before the Listing is built, so that names are ordered with the platform's case tables
    // and not the A-Z rule.
    UsePlatformLetterCase();
    const std::wstring normal = NormalFolder(folder);
    return Listing(normal, ReadFolder(normal), sort, ThousandsSeparator());
}

}  // namespace purgex
