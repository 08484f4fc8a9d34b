#include "common/thread.h"

namespace suite {

bool Thread::Start(DWORD(WINAPI* run)(void*), void* context) {
    Join();
    thread_.reset(CreateThread(nullptr, 0, run, context, 0, nullptr));
    return started();
}

void Thread::Join() {
    if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
}

bool Thread::Wait(WorkHost& host, bool stoppable) {
    while (thread_ && WaitForSingleObject(thread_.get(), 10) == WAIT_TIMEOUT)
        if (!host.PumpEvents() || (stoppable && host.StopRequested())) return false;
    return true;
}

}  // namespace suite
