/*
 * Writes new content to a temporary file next to its target and renames it into place once it is
 * complete. Create, Write and Place run in that order, sharing the open handle and the temporary
 * name; a failed step cleans up, so later calls just return false. An object destroyed before a
 * successful Place removes its file.
 */
#include "common/file_beside.h"

#include <atomic>

#include "common/native_path.h"
#include "common/whole_file.h"

namespace suite {

namespace {

// Names tried before giving up: each taken one was someone else's.
constexpr unsigned kNameTries = 100;

// Atomic, so threads of one process draw different numbers; the process id in the name keeps
// processes apart.
std::atomic<unsigned> nextName{0};

void AppendNumber(std::wstring& text, unsigned long number) {
    wchar_t digits[12];
    int n = 0;
    // Digits come out last first, so 407 is stored as 7, 0, 4 and read backwards. Running at least
    // once gives "0" for zero.
    do {
        digits[n++] = static_cast<wchar_t>(L'0' + number % 10);
        number /= 10;
    } while (number);
    while (n) text.push_back(digits[--n]);
}

}  // namespace

// Every call below takes the target as the platform names it (System32
// through Sysnative for a 32-bit Purgex on 64-bit Windows).
FileBeside::FileBeside(std::wstring target, const SECURITY_ATTRIBUTES* security)
    : target_(NativePath(target)), security_(security) {}

FileBeside::~FileBeside() {
    Discard();
}

void FileBeside::Discard() {
    // The file was opened without sharing, so it must be closed before it can be deleted.
    file_.reset();
    if (!temp_.empty()) DeleteFileW(temp_.c_str());
    temp_.clear();
}

bool FileBeside::Fail() {
    // Read first, because the clean-up may change the last error.
    error_ = GetLastError();
    Discard();
    return false;
}

// The security attributes are held by pointer, so they must still exist here.
bool FileBeside::Create() {
    Discard();
    // In the target's folder, so that the rename stays on one volume.
    for (unsigned attempt = 0; attempt < kNameTries; ++attempt) {
        std::wstring name = target_ + L".";
        AppendNumber(name, GetCurrentProcessId());
        name += L'-';
        AppendNumber(name, nextName.fetch_add(1));
        name += L".tmp";
        file_.reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, const_cast<SECURITY_ATTRIBUTES*>(security_),
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file_) {
            temp_ = std::move(name);
            return true;
        }
        error_ = GetLastError();
        // Only a taken name is worth another try; any other error would meet the next name too.
        if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

bool FileBeside::Write(const void* data, size_t size) {
    if (!file_) return false;
    return WriteAll(file_.get(), data, size) || Fail();
}

bool FileBeside::Place(DWORD moveFlags, bool clearAttributes) {
    if (!file_) return false;
    if (!FlushFileBuffers(file_.get())) return Fail();
    // A late write error shows at closing.
    if (!CloseHandle(file_.release())) return Fail();
    const DWORD before = clearAttributes ? GetFileAttributesW(target_.c_str()) : INVALID_FILE_ATTRIBUTES;
    // Stays false for a missing target, a folder or plain attributes, so nothing is put back that
    // was not changed.
    const bool cleared = before != INVALID_FILE_ATTRIBUTES && !(before & FILE_ATTRIBUTE_DIRECTORY) &&
                         before != FILE_ATTRIBUTE_NORMAL &&
                         SetFileAttributesW(target_.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (MoveFileExW(temp_.c_str(), target_.c_str(), moveFlags | MOVEFILE_WRITE_THROUGH)) {
        // The temporary name is no longer ours, so Discard must not delete it.
        temp_.clear();
        return true;
    }
    error_ = GetLastError();
    if (cleared) SetFileAttributesW(target_.c_str(), before);
    Discard();
    return false;
}

bool ReplaceWholeFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    // A read-only target makes this fail, since its attributes are not cleared.
    FileBeside file(path);
    return file.Create() && file.Write(bytes) && file.Place(MOVEFILE_REPLACE_EXISTING);
}

}  // namespace suite
