/*
 * Replaces the whole content of a file by filling a FileBeside and placing it over the target as
 * the last step, after the optional backup copy has succeeded; WriteTextFile encodes its text to
 * bytes and takes the same route without a backup.
 */
#include "cleaner/removal/text_file.h"

#include <windows.h>

#include "common/file_beside.h"
#include "common/file_find.h"
#include "common/native_path.h"

namespace purgex {

bool ReplaceFileContent(const std::wstring& path, const std::vector<uint8_t>& bytes,
                        const std::wstring& backupPath) {
    const std::wstring target = suite::NativePath(path), backup = suite::NativePath(backupPath);
    // A read-only file is not replaced, whatever the platform's rename allows.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    suite::FileBeside file(path);
    if (!file.Create() || !file.Write(bytes)) return false;
    if (!backup.empty() && suite::FileExists(path)) {
        // CopyFileW refuses to overwrite a hidden or read-only file, so an older backup loses
        // those attributes first. With no older backup this call fails, and its result is ignored.
        SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!CopyFileW(target.c_str(), backup.c_str(), FALSE)) return false;
    }
    // One rename: the target is never missing, whatever fails.
    return file.Place(MOVEFILE_REPLACE_EXISTING);
}

bool WriteTextFile(const std::wstring& path, const std::wstring& text) {
    std::vector<uint8_t> bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.push_back(0xFF);
    bytes.push_back(0xFE);
    for (wchar_t c : text) {
        const auto unit = static_cast<uint16_t>(c);
        // The low byte goes first: L'A', 0x0041, becomes 41 00.
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return ReplaceFileContent(path, bytes);
}

}  // namespace purgex
