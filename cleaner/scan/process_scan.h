// Memory phase of a scan: running processes whose executable is a sample,
// and their suspension at the end of the phase.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "cleaner/scan/findings.h"
#include "cleaner/scan/sample_match.h"
#include "common/work_host.h"

namespace purgex {

// The running processes whose executable is a copy, in snapshot order, each
// to the sink as it is found. The cleaner's own process is never found,
// even when its executable is a sample, so that it is never suspended or
// terminated. Lets no events run.
void ScanProcesses(const SampleMatcher& matcher, ScanSink& sink);

// Suspends every thread of the process (SuspendThreadsOf on a snapshot's
// ids); true when at least one thread was suspended. Refuses the cleaner's
// own process (false).
bool SuspendProcessThreads(DWORD pid);

// Suspends those of the listed threads that belong to the process now: an
// id from a snapshot may have passed to another program's thread since. True
// when at least one was suspended. The caller holds the process open, so its
// id cannot pass to another process meanwhile.
bool SuspendThreadsOf(DWORD pid, const std::vector<DWORD>& threadIds);

// Suspends the process's threads only while it still runs from `image` (a
// process id passes to another program once its process has ended; see
// common/process_identity.h); true when at least one thread was opened.
bool SuspendProcessRunningFrom(DWORD pid, const std::wstring& image);

// End of the memory phase: for each finding, lets the host's pending events
// run (stops at once when the program is closing), then suspends its
// process if it still runs from its executable.
void SuspendFoundProcesses(const std::vector<ProcessFinding>& found, suite::WorkHost& host);

}  // namespace purgex
