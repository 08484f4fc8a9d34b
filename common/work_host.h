// The host of long work: what a long routine (a scan, a compression, a
// cipher run) needs from the program that runs it. Portable, with no Windows
// headers, so that the locker core uses it too; WindowWorkHost
// (common/window_work_host.h) is the one implementation for a window.
#pragma once

#include <string>

namespace suite {

class WorkHost {
public:
    virtual ~WorkHost() = default;

    // The item being worked on, such as the path being examined.
    virtual void ShowItem(const std::wstring& item) { (void)item; }
    // Progress, 0 to 100.
    virtual void SetProgress(int percent) { (void)percent; }
    // The busy pointer, on or off.
    virtual void SetBusy(bool busy) { (void)busy; }
    // The user pressed Stop: the work ends in order.
    virtual bool StopRequested() const { return false; }
    // Lets pending window events run. False when the program is closing: the
    // work is then abandoned at once and touches nothing of the window.
    virtual bool PumpEvents() { return true; }
};

}  // namespace suite
