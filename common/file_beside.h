// The one way a file is replaced: the new content goes into a file of its
// own beside the target, under a name made for it with CREATE_NEW (a file
// someone planted under any name is never opened, let alone renamed into
// place), is flushed, and is then renamed onto the target, so the target is
// whole before and after whatever fails.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/handles.h"

namespace suite {

class FileBeside {
public:
    // `security`: the new file's own rights; null for those its folder
    // passes on.
    explicit FileBeside(std::wstring target, const SECURITY_ATTRIBUTES* security = nullptr);
    ~FileBeside();  // the file beside, when not placed, is removed
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    // Makes the file beside the target, open for writing only.
    bool Create();
    HANDLE handle() const { return file_.get(); }
    const std::wstring& path() const { return temp_; }
    bool Write(const void* data, size_t size);
    bool Write(const std::vector<uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }

    // Flushes and closes the file and renames it onto the target with
    // `moveFlags` (MOVEFILE_WRITE_THROUGH always added):
    // MOVEFILE_REPLACE_EXISTING to replace a file standing there, 0 to
    // leave one alone (the rename then fails with ERROR_ALREADY_EXISTS).
    // With `clearAttributes` the target's attributes are cleared first (a
    // read-only file cannot be renamed over) and put back when the rename
    // fails. Whatever fails, the file beside is removed.
    bool Place(DWORD moveFlags, bool clearAttributes = false);

    // The system's error code of the step that failed.
    DWORD error() const { return error_; }

private:
    bool Fail();
    void Discard();

    std::wstring target_;
    std::wstring temp_;
    const SECURITY_ATTRIBUTES* security_;
    UniqueHandle file_;
    DWORD error_ = 0;
};

// The file replaced by exactly these bytes, or left as it was; a new file
// made when none stood there.
bool ReplaceWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes);

}  // namespace suite
