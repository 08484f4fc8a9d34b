#include "cleaner/scan/process_scan.h"

#include <tlhelp32.h>

#include <cwchar>
#include <string>
#include <vector>

#include "cleaner/scan/scan_rules.h"
#include "common/handles.h"
#include "common/process_identity.h"

namespace purgex {

namespace {

// Never examined, whatever their path.
bool IsSystemImage(const std::wstring& name) {
    return name == L"System Idle Process" || name == L"System";
}

}  // namespace

void ScanProcesses(const SampleMatcher& matcher, ScanSink& sink) {
    const DWORD self = GetCurrentProcessId();
    suite::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    if (snapshot && Process32FirstW(snapshot.get(), &entry)) {
        do {
            const std::wstring image(entry.szExeFile, wcsnlen(entry.szExeFile, MAX_PATH));
            // The cleaner itself is never listed: suspending it would hang the scan.
            if (entry.th32ProcessID == self || IsSystemImage(image)) continue;
            const std::wstring path = suite::ProcessImagePath(entry.th32ProcessID);
            if (path.empty()) continue;
            const Verdict verdict = matcher.CheckCandidate(path);
            if (verdict == Verdict::Unreadable) sink.Unread(path);
            if (verdict != Verdict::Copy) continue;
            sink.Found(ProcessFinding{image, path, std::to_wstring(entry.th32ProcessID)});
        } while (Process32NextW(snapshot.get(), &entry));
    }
}

bool SuspendProcessThreads(DWORD pid) {
    if (pid == GetCurrentProcessId()) return false;
    std::vector<DWORD> threads;
    {
        suite::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
        if (!snapshot) return false;
        THREADENTRY32 thread{};
        thread.dwSize = sizeof(thread);
        if (!Thread32First(snapshot.get(), &thread)) return false;
        do {
            if (thread.th32OwnerProcessID == pid) threads.push_back(thread.th32ThreadID);
        } while (Thread32Next(snapshot.get(), &thread));
    }
    return SuspendThreadsOf(pid, threads);
}

bool SuspendThreadsOf(DWORD pid, const std::vector<DWORD>& threadIds) {
    if (pid == GetCurrentProcessId()) return false;
    bool opened = false;
    for (DWORD id : threadIds) {
        suite::UniqueHandle handle(
            OpenThread(THREAD_SUSPEND_RESUME | THREAD_QUERY_LIMITED_INFORMATION, FALSE, id));
        // A thread that ended since the snapshot leaves its id free for a
        // thread of any program: only one the process owns is suspended.
        if (!handle || GetProcessIdOfThread(handle.get()) != pid) continue;
        SuspendThread(handle.get());
        opened = true;
    }
    return opened;
}

bool SuspendProcessRunningFrom(DWORD pid, const std::wstring& image) {
    // Held while the threads are suspended by id: the id cannot pass to
    // another process meanwhile.
    const suite::UniqueHandle process = suite::OpenProcessRunningFrom(pid, image, 0);
    return process && SuspendProcessThreads(pid);
}

void SuspendFoundProcesses(const std::vector<ProcessFinding>& found, suite::WorkHost& host) {
    // By position: the events may change what the caller holds.
    for (size_t i = 0; i < found.size(); ++i) {
        if (!host.PumpEvents()) return;
        if (i >= found.size()) return;
        uint32_t pid = 0;
        if (ParseProcessId(found[i].processId, pid)) SuspendProcessRunningFrom(pid, found[i].executablePath);
    }
}

}  // namespace purgex
