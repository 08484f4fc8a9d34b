#include "cleaner/removal/text_file.h"

#include <windows.h>

#include "common/file_find.h"
#include "common/handles.h"
#include "common/native_path.h"

namespace purgex {

namespace {

bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        constexpr size_t kChunk = 1 << 20;
        const auto ask = static_cast<DWORD>(bytes.size() - done < kChunk ? bytes.size() - done : kChunk);
        DWORD wrote = 0;
        if (!WriteFile(file, bytes.data() + done, ask, &wrote, nullptr) || wrote == 0) return false;
        done += wrote;
    }
    return FlushFileBuffers(file) != 0;
}

// A new file beside `path` holding `bytes`; its name, or the empty text.
std::wstring WriteBeside(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring temp =
            path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) + L".tmp";
        suite::UniqueHandle file(
            CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return {};
        }
        const bool written = WriteAll(file.get(), bytes);
        file.reset();
        if (written) return temp;
        DeleteFileW(temp.c_str());
        return {};
    }
    return {};
}

}  // namespace

bool ReplaceFileContent(const std::wstring& path, const std::vector<uint8_t>& bytes,
                        const std::wstring& backupPath) {
    const std::wstring target = suite::NativePath(path), backup = suite::NativePath(backupPath);
    // A read-only file is not replaced, whatever the platform's rename allows.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    const std::wstring temp = WriteBeside(target, bytes);
    if (temp.empty()) return false;
    if (!backup.empty() && suite::FileExists(path)) {
        SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!CopyFileW(target.c_str(), backup.c_str(), FALSE)) {
            DeleteFileW(temp.c_str());
            return false;
        }
    }
    // One rename: the target is never missing, whatever fails.
    if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

bool WriteTextFile(const std::wstring& path, const std::wstring& text) {
    std::vector<uint8_t> bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.push_back(0xFF);
    bytes.push_back(0xFE);
    for (wchar_t c : text) {
        const auto unit = static_cast<uint16_t>(c);
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return ReplaceFileContent(path, bytes);
}

}  // namespace purgex
