// The file layer: whether a file exists, its size, the entries of a folder
// as the platform's search gives them, the drives, and writing a whole file
// plainly (replacing one safely is file_beside.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace suite {

// Creates or replaces the file with exactly these bytes; false when it cannot
// be written whole, with the system's error code in `error` when given.
bool WriteWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes,
                    unsigned long* error = nullptr);

// True when the path's attributes can be read and do not mark a folder.
bool FileExists(const std::wstring& path);

// The size of a file; nothing for a folder, a missing path or any error.
std::optional<uint64_t> FileSize(const std::wstring& path);

// One entry of a search, its fixed-length names cut at their first NUL.
struct FoundEntry {
    std::wstring name;
    std::wstring shortName;  // empty when the name is its own short name
    uint64_t size = 0;
    uint32_t attributes = 0;
    // Times as the file system stores them (UTC), in the platform's 100 ns
    // ticks since 1601.
    uint64_t created = 0;
    uint64_t written = 0;
    bool folder() const;
};

// The entries of the platform's search for `query` (a folder, a backslash
// and a pattern such as "*.*"), in its order, "." and ".." included; empty
// when it finds nothing or the folder cannot be listed.
std::vector<FoundEntry> FindEntries(const std::wstring& query);

// The same, asking `goOn` after every entry, so that long work can let events
// run while a large folder is listed; the entries so far when it says no.
// `error`, when given, is the system's code when the search could not begin
// (ERROR_FILE_NOT_FOUND when nothing matches), 0 when it did.
std::vector<FoundEntry> FindEntries(const std::wstring& query, const std::function<bool()>& goOn,
                                    unsigned long* error = nullptr);

// Every logical drive in the platform's order, each beginning with its letter
// and a colon ("C:\").
std::vector<std::wstring> DriveEntries();

// While alive, adds `flags` (SEM_ values) to this thread's error mode, and
// puts the previous mode back at the end. With SEM_FAILCRITICALERRORS a drive
// without its medium fails instead of showing the system's "insert a disk"
// box, which would stop the work until answered.
class QuietDriveErrors {
public:
    explicit QuietDriveErrors(uint32_t flags);
    ~QuietDriveErrors();
    QuietDriveErrors(const QuietDriveErrors&) = delete;
    QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

private:
    uint32_t previous_ = 0;
};

}  // namespace suite
