// One thread and its owner: started, waited for while a window's events run,
// and joined when the owner goes, so that nothing the thread uses is freed
// under it. Fit for the compact stub: no exceptions, no std::function.
#pragma once

#include <windows.h>

#include "common/handles.h"
#include "common/work_host.h"

namespace suite {

class Thread {
public:
    Thread() = default;
    ~Thread() { Join(); }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs `job()` on a new thread; `job` must outlive it. False when no
    // thread could start. `stackBytes`: the stack's reservation, the
    // program's own when 0.
    template <typename Job>
    bool Start(Job& job, SIZE_T stackBytes = 0) {
        return Start(&Run<Job>, &job, stackBytes);
    }
    bool started() const { return static_cast<bool>(thread_); }

    // Waits for the end, without events.
    void Join();
    // Waits at most `ms` for the end, without events: true once it ended
    // (or never started).
    bool WaitFor(DWORD ms) const;
    // Waits for the end while the host's events run (every 10 ms); false
    // when the host closes first, or asks to stop when `stoppable`: the
    // thread still runs then.
    bool Wait(WorkHost& host, bool stoppable = false);
    // Lets the thread run on alone, never joined: it must free what it uses.
    void Detach() { thread_.reset(); }

private:
    bool Start(DWORD(WINAPI* run)(void*), void* context, SIZE_T stackBytes);
    template <typename Job>
    static DWORD WINAPI Run(void* job) {
        (*static_cast<Job*>(job))();
        return 0;
    }

    UniqueHandle thread_;
};

}  // namespace suite
