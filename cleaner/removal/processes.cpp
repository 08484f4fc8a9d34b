/*
 * Finds the processes that run from a given executable and ends them. Both lookups and kills go by
 * process id together with image path, because Windows may give the id of an ended process to a
 * new one. A RunningImages snapshot is matched by path to get candidate ids, then KillProcess
 * passes each id with its path to TerminateProcessById, which opens the process only while the two
 * still belong together. ProcessExists takes a new snapshot afterwards to see whether the id is
 * gone.
 */
#include "cleaner/removal/processes.h"

#include <tlhelp32.h>

#include "common/handles.h"
#include "common/process_identity.h"

namespace purgex {

namespace {

// Long enough for a terminated process to let go of its executable.
constexpr DWORD kTerminationWaitMs = 3000;

}  // namespace

bool EnableDebugPrivilege() {
    suite::UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
        return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid)) return false;
    // This call also succeeds when the token does not hold the privilege, so the last error must
    // be read right after it, with no other call between.
    if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof(privileges), nullptr, nullptr))
        return false;
    return GetLastError() == ERROR_SUCCESS;  // not ERROR_NOT_ALL_ASSIGNED
}

bool TerminateProcessById(DWORD pid, const std::wstring& image) {
    // Lets the cleaner open processes of other users that it may end.
    EnableDebugPrivilege();
    // Terminating and waiting share this one handle, so the id cannot pass to another process
    // between the two. PROCESS_TERMINATE is for the first, SYNCHRONIZE for the wait.
    suite::UniqueHandle process = suite::OpenProcessRunningFrom(pid, image, PROCESS_TERMINATE | SYNCHRONIZE);
    if (!process) return false;
    if (!TerminateProcess(process.get(), kTerminatedExitCode)) return false;
    // TerminateProcess returns before the process has ended, and its executable cannot be deleted
    // until then. The wait is bounded and its result is not read.
    WaitForSingleObject(process.get(), kTerminationWaitMs);
    return true;
}

bool ProcessExists(DWORD pid) {
    suite::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set beforehand.
    entry.dwSize = sizeof(entry);
    if (!Process32FirstW(snapshot.get(), &entry)) return false;
    do {
        if (entry.th32ProcessID == pid) return true;
    } while (Process32NextW(snapshot.get(), &entry));
    return false;
}

std::wstring GetProcessPath(DWORD pid) {
    std::wstring path = suite::ProcessImagePath(pid);
    return path.empty() ? L"SYSTEM" : path;
}

void RunningImages::Refresh() {
    images_.clear();
    const DWORD self = GetCurrentProcessId();
    suite::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    if (!Process32FirstW(snapshot.get(), &entry)) return;
    do {
        // In a do-while loop, continue jumps to the condition, so Process32NextW still moves on.
        // Id 0 is the idle process, which leaves 0 free to mean "none" in FindProcessByPath.
        if (entry.th32ProcessID == self || entry.th32ProcessID == 0) continue;
        // Processes whose path cannot be read are passed over.
        std::wstring path = suite::ProcessImagePath(entry.th32ProcessID);
        if (!path.empty()) images_.emplace_back(std::move(path), entry.th32ProcessID);
    } while (Process32NextW(snapshot.get(), &entry));
}

std::vector<DWORD> RunningImages::RunningFrom(const std::wstring& path) const {
    std::vector<DWORD> ids;
    for (const auto& [image, pid] : images_)
        if (suite::SamePath(image, path)) ids.push_back(pid);
    return ids;
}

DWORD FindProcessByPath(const std::wstring& path) {
    const std::vector<DWORD> ids = RunningImages().RunningFrom(path);
    return ids.empty() ? 0 : ids.front();
}

bool KillProcess(DWORD pid, const std::wstring& image, suite::WorkHost& host) {
    if (!host.PumpEvents()) return false;
    TerminateProcessById(pid, image);
    // Judged by the id and not by the result of the termination, so a process that had already
    // ended by itself counts as gone.
    return !ProcessExists(pid);
}

bool KillProcessesRunningFrom(const std::wstring& path, const RunningImages& images, suite::WorkHost& host) {
    const std::vector<DWORD> ids = images.RunningFrom(path);
    // The snapshot may be old by now, so the path goes along with each id and is checked again
    // before anything is ended.
    for (DWORD pid : ids) KillProcess(pid, path, host);
    return !ids.empty();
}

}  // namespace purgex
