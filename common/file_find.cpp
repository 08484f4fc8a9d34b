/*
 * Answers questions about files, folders and drives, and writes whole files in place. Paths pass
 * through NativePath before they reach the system, while results are copied into plain strings and
 * numbers. Failures come back as empty results, false or an error code. The searches share one
 * loop, and the public write function only reports the code that WriteWhole returns.
 */
#include "common/file_find.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "common/handles.h"
#include "common/native_path.h"
#include "common/whole_file.h"

namespace suite {

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(NativePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<uint64_t> FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(NativePath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    // The system gives the size as two 32-bit halves: high 1 and low 5 make 4294967301.
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool FoundEntry::folder() const {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<FoundEntry> FindEntries(const std::wstring& query) {
    // The plain form is the other one with a callback that never stops it.
    return FindEntries(query, [] { return true; });
}

std::vector<FoundEntry> FindEntries(const std::wstring& query, const std::function<bool()>& goOn,
                                    unsigned long* error) {
    std::vector<FoundEntry> entries;
    WIN32_FIND_DATAW found{};
    // Large fetches give the same entries with fewer round trips.
    FindHandle search(FindFirstFileExW(NativePath(query).c_str(), FindExInfoStandard, &found,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    // Tells only whether the search began; a stop by the callback leaves it at 0.
    if (error) *error = search ? 0 : GetLastError();
    if (!search) return entries;
    do {
        FoundEntry entry;
        entry.name.assign(found.cFileName, wcsnlen(found.cFileName, MAX_PATH));
        entry.shortName.assign(found.cAlternateFileName, wcsnlen(found.cAlternateFileName, 14));
        entry.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entry.attributes = found.dwFileAttributes;
        entry.created = (static_cast<uint64_t>(found.ftCreationTime.dwHighDateTime) << 32) |
                        found.ftCreationTime.dwLowDateTime;
        entry.written = (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                        found.ftLastWriteTime.dwLowDateTime;
        entries.push_back(std::move(entry));
    } while (goOn() && FindNextFileW(search.get(), &found));
    return entries;
}

std::vector<std::wstring> DriveEntries() {
    std::vector<std::wstring> drives;
    std::wstring buffer(64, L'\0');
    for (;;) {
        const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return drives;
        // A buffer that is too small gives the size needed, NUL included. Each drive takes 4
        // characters, so 15 drives fit in 64, while 16 need 65 and lead to a second round with 66.
        if (length < buffer.size()) break;
        buffer.assign(static_cast<size_t>(length) + 1, L'\0');
    }
    // The texts lie one after another, each with its NUL, and an empty one ends the list.
    for (const wchar_t* entry = buffer.c_str(); *entry; entry += wcslen(entry) + 1)
        drives.emplace_back(entry);
    return drives;
}

QuietDriveErrors::QuietDriveErrors(uint32_t flags) {
    DWORD previous = 0;
    // The new flags join those already set, so nested objects add up. The mode belongs to the
    // thread, so the object must be destroyed on the thread that made it, inner ones first.
    SetThreadErrorMode(GetThreadErrorMode() | flags, &previous);
    previous_ = previous;
}

QuietDriveErrors::~QuietDriveErrors() {
    SetThreadErrorMode(previous_, nullptr);
}

namespace {

// Content larger than this is never written whole; the readers refuse it too.
constexpr size_t kMaxWholeWrite = 0x7FFFFFFF;

DWORD WriteWhole(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    // Checked before the file is opened, because CREATE_ALWAYS empties an existing file at once. A
    // failure after that point leaves the file incomplete.
    if (bytes.size() > kMaxWholeWrite) return ERROR_FILE_TOO_LARGE;
    UniqueHandle file(CreateFileW(NativePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError();
    // The code is read before the handle's destructor closes the file, which could change it.
    if (!WriteAll(file.get(), bytes)) return GetLastError();
    // A late write error shows at closing.
    return CloseHandle(file.release()) ? 0 : GetLastError();
}

}  // namespace

bool WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes, unsigned long* error) {
    const DWORD code = WriteWhole(path, bytes);
    if (error) *error = code;
    return code == 0;
}

}  // namespace suite
