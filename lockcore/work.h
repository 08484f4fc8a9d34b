// One running job of the core's long routines, on the host that runs it
// (common/work_host.h): a way to show progress, a chance to let the window
// handle pending events, and the flags that stop the job. The core knows no
// windows; Sealdex and Latchkin give it their window's host.
#pragma once

#include "common/work_host.h"

namespace lockcore {

// One running job: its host, its abort flag and the last progress shown, so
// that the host is told only when the rounded value changes.
class Work {
public:
    // Whether the host's progress and Stop count for the job, or only its
    // events run (a check the user neither watches nor stops).
    enum class Use { Full, EventsOnly };

    explicit Work(suite::WorkHost* host = nullptr, Use use = Use::Full)
        : host_(host), full_(use == Use::Full) {}
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    void RequestAbort() { abort_ = true; }
    void ClearAbort() { abort_ = false; }
    // Raised by RequestAbort, by the host's Stop, or once the program is
    // closing.
    bool AbortRequested() const { return abort_ || (host_ && full_ && host_->StopRequested()); }

    // Lets pending events run; gives true when the job must stop.
    bool ProcessEventsAndCheckAbort() {
        if (host_ && !host_->PumpEvents()) abort_ = true;
        return AbortRequested();
    }
    void Progress(int percent) {
        if (percent == last_progress_) return;
        last_progress_ = percent;
        if (host_ && full_) host_->SetProgress(percent);
    }
    void ResetProgress() {
        last_progress_ = -1;
        Progress(0);
    }
    void Busy(bool busy) {
        if (host_) host_->SetBusy(busy);
    }

private:
    suite::WorkHost* host_;
    bool full_;
    bool abort_ = false;
    int last_progress_ = -1;
};

}  // namespace lockcore
