// What sealdex-open asks of a POSIX system: the locked file mapped, small
// files read, the folder the restored file goes into, the file written
// beside its target and renamed into place, and the password read from the
// terminal without echo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "stub/unlock.h"

namespace opener {

// A whole regular file mapped read-only.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False, with the reason, for a missing, unreadable or empty file, one
    // that is not a regular file, or one larger than `maxBytes`.
    bool Open(const std::string& path, uint64_t maxBytes, std::string& error);
    const uint8_t* data() const { return static_cast<const uint8_t*>(view_); }
    size_t size() const { return size_; }

private:
    void* view_ = nullptr;
    size_t size_ = 0;
};

// A whole file of at most `maxBytes`; nothing, with the reason, otherwise.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t maxBytes, std::string& error);

// The password a key file stands for: the digest text of its bytes, read a
// piece at a time. An empty or unreadable file is refused with the reason.
std::optional<std::string> KeyFileDigest(const std::string& path, std::string& error);

// A folder held open: the restored file's name is looked up and made in it
// and nowhere else.
class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool Open(const std::string& path, std::string& error);
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Whether anything (a link included) has this name in the folder.
    bool Has(const std::string& name) const;

private:
    int fd_ = -1;
    std::string path_;
};

// The restored file, made in the folder under a temporary name at its first
// bytes and given its name only once whole: a failure, or a signal that ends
// the program, leaves nothing behind and replaces nothing.
class PendingFile : public latchkin::ContentSink {
public:
    explicit PendingFile(const Folder& folder) : folder_(folder) {}
    ~PendingFile() override;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool Put(std::vector<uint8_t>& stretch) override;
    // Once every stretch is in. Without `replace`, a file of that name that
    // appeared meanwhile stays and the move fails.
    bool MoveTo(const std::string& name, bool replace, std::string& error);
    // Why a stretch could not be written; empty while all is well.
    std::string Error() const;

private:
    bool Create();
    void Discard();

    const Folder& folder_;
    std::string name_;  // the temporary name, while the file exists
    int fd_ = -1;
    int code_ = 0;  // errno of the first failure
};

// The line typed at the terminal after `prompt`, without echo; nothing when
// there is no terminal.
std::optional<std::string> ReadPasswordFromTerminal(const std::string& prompt);

// From now on a signal that ends the program first gives the terminal its
// echo back and removes the pending file.
void CleanUpOnSignals();

}  // namespace opener
