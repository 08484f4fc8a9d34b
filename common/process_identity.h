// "Does this process still run from this executable?" A process id can be
// taken over by another program once the process it named has ended, so a
// process found by a scan is suspended or terminated only after its live
// image path has been compared with the one the scan saw. The cleaner never
// acts on its own process.
#pragma once

#include <windows.h>

#include <string>

#include "common/handles.h"

namespace suite {

// The full path of the process's executable, or the empty text when it
// cannot be read. The handle needs PROCESS_QUERY_LIMITED_INFORMATION.
std::wstring ProcessImagePath(HANDLE process);

// The same for a process id; the empty text also when the process cannot be
// opened (no access, process gone).
std::wstring ProcessImagePath(DWORD pid);

// Two paths of the file system, letter case ignored.
bool SamePath(const std::wstring& a, const std::wstring& b);

// Opens the process with `access` (query rights are added) only when it is
// not this process and runs from `image`; an empty owner otherwise. Acting
// through the handle that was checked leaves no gap for the id to change
// hands.
UniqueHandle OpenProcessRunningFrom(DWORD pid, const std::wstring& image, DWORD access);

// The check alone, for callers that act by id (thread suspension).
bool ProcessRunsFrom(DWORD pid, const std::wstring& image);

}  // namespace suite
