// The file layer's whole-buffer transfers: every byte of a buffer written
// or read through one handle, and a whole file read with its size
// distrusted. Shared by all three programs.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace suite {

// Every byte through the handle, in pieces the platform's 32-bit lengths
// take; false at the first failure, or when the file ends (reading) or the
// disk fills (writing) before the last byte.
bool WriteAll(HANDLE file, const void* data, size_t size);
bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes);
bool ReadAll(HANDLE file, void* data, size_t size);

// A whole file's bytes, and whether they are the whole file: opened, read
// in full, and as long as its size said. Matching must never rest on
// content that could not be read. A file larger than `maxBytes` is not read
// (error ERROR_FILE_TOO_LARGE).
struct FileContent {
    std::vector<uint8_t> bytes;
    bool complete = false;
    unsigned long error = 0;  // the system's error code when not complete
};
constexpr uint64_t kMaxWholeRead = 0x7FFFFFFF;
FileContent ReadFileContent(const std::wstring& path, uint64_t maxBytes = kMaxWholeRead);

// The same through a handle open for reading, from the file's start.
FileContent ReadOpenFile(HANDLE file, uint64_t maxBytes = kMaxWholeRead);

// The bytes of ReadFileContent; empty when the file cannot be opened, is
// empty or cannot be read. A short read gives the bytes actually returned.
std::vector<uint8_t> ReadWholeFile(const std::wstring& path);

}  // namespace suite
