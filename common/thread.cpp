/*
 * Runs one platform thread per object and waits for it in blocking, timed or event-pumping form.
 * The handle is the whole state: without one, each wait returns at once.
 */
#include "common/thread.h"

namespace suite {

bool Thread::Start(DWORD(WINAPI* run)(void*), void* context, SIZE_T stackBytes) {
    // A restart first blocks until the former thread has ended.
    Join();
    thread_.reset(CreateThread(nullptr, stackBytes, run, context,
                               stackBytes ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, nullptr));
    return started();
}

bool Thread::WaitFor(DWORD ms) const {
    return !thread_ || WaitForSingleObject(thread_.get(), ms) != WAIT_TIMEOUT;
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
