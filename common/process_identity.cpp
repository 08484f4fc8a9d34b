/*
 * Reads the image path of a running process and opens a process only if that path matches the
 * expected one, so the caller gets the very handle that was checked.
 */
#include "common/process_identity.h"

namespace suite {

std::wstring ProcessImagePath(HANDLE process) {
    std::wstring path(32768, L'\0');
    // Goes in as the buffer's capacity and comes back as the characters written, without the
    // terminator.
    DWORD length = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &length)) return {};
    path.resize(length);
    return path;
}

std::wstring ProcessImagePath(DWORD pid) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    return process ? ProcessImagePath(process.get()) : std::wstring();
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

UniqueHandle OpenProcessRunningFrom(DWORD pid, const std::wstring& image, DWORD access) {
    // An empty image must be refused here: an unreadable path also comes back empty, and SamePath
    // calls two empty texts equal.
    if (pid == 0 || pid == GetCurrentProcessId() || image.empty()) return {};
    UniqueHandle process(OpenProcess(access | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process || !SamePath(ProcessImagePath(process.get()), image)) return {};
    return process;
}

bool ProcessRunsFrom(DWORD pid, const std::wstring& image) {
    return static_cast<bool>(OpenProcessRunningFrom(pid, image, 0));
}

}  // namespace suite
