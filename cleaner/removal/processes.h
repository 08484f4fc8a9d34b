// The removal's process routines: the debug privilege, terminating a process
// that still runs from a found executable, and finding the processes that
// run from a file. Every routine passes over its own failures.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "common/work_host.h"

namespace purgex {

// The exit code given to a terminated process: not STILL_ACTIVE (259),
// which would tell anyone who waits on it that it still runs.
constexpr UINT kTerminatedExitCode = 1;

// Enables "SeDebugPrivilege" in the cleaner's own token, for the rest of the
// run; true when it is enabled.
bool EnableDebugPrivilege();

// Terminates the process only while it runs from `image` (letter case
// ignored) and is not the cleaner itself, and waits a little for it to end.
// True when it was terminated.
bool TerminateProcessById(DWORD pid, const std::wstring& image);

// True when a process with this id is in a fresh process snapshot.
bool ProcessExists(DWORD pid);

// The full path of the process's executable; "SYSTEM" when it cannot be read
// (no access, process gone).
std::wstring GetProcessPath(DWORD pid);

// The running processes and the files they run from, from one snapshot, so
// that a removal of many files asks the system once rather than per file.
// The cleaner's own process is never listed.
class RunningImages {
public:
    RunningImages() { Refresh(); }
    void Refresh();
    // Ids of the processes whose executable is `path`, letter case ignored.
    std::vector<DWORD> RunningFrom(const std::wstring& path) const;

private:
    std::vector<std::pair<std::wstring, DWORD>> images_;
};

// The id of the first running process whose executable is `path` (letter
// case ignored, never the cleaner), or 0.
DWORD FindProcessByPath(const std::wstring& path);

// Lets events run, then terminates the process while it runs from `image`.
// True when no process with that id exists afterwards.
bool KillProcess(DWORD pid, const std::wstring& image, suite::WorkHost& host);

// Terminates every process of `images` that runs from `path`; true when
// there was at least one.
bool KillProcessesRunningFrom(const std::wstring& path, const RunningImages& images, suite::WorkHost& host);

}  // namespace purgex
