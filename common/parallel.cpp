#include "common/parallel.h"

#include <windows.h>

#include "common/thread.h"

namespace suite {

namespace {

// A part's stack: what its work needs, so that many threads leave a 32-bit
// address space its room.
constexpr SIZE_T kPartStackBytes = 256u << 10;
constexpr DWORD kEventsEveryMs = 10;

}  // namespace

unsigned ThreadParallel::Width() const {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const unsigned processors = info.dwNumberOfProcessors;
    return processors < 1 ? 1 : processors > lockcore::kMaxParts ? lockcore::kMaxParts : processors;
}

bool ThreadParallel::Run(lockcore::PartedJob& job, unsigned parts, lockcore::Work& work) {
    if (parts > lockcore::kMaxParts) parts = lockcore::kMaxParts;
    Thread threads[lockcore::kMaxParts];  // joined as they go, on every way out
    for (unsigned part = 0; part < parts; ++part)
        // No thread to spare: the part runs here, before the others are waited for.
        if (!threads[part].Start(job, kPartStackBytes)) job();
    bool stopped = false;
    for (unsigned part = 0; part < parts && !stopped; ++part)
        while (!threads[part].WaitFor(kEventsEveryMs)) {
            if (work.ProcessEventsAndCheckAbort()) {
                stopped = job.stop = true;
                break;
            }
        }
    return !stopped;
}

}  // namespace suite
