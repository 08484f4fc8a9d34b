// What the core's long routines need from the program that runs them: a way to
// show progress, a chance to let the window handle pending events, and a stop
// flag that the window may raise while those events run. The core knows no
// windows; Sealdex and Latchkin implement WorkHost.
#pragma once

namespace lockcore {

class WorkHost {
public:
    virtual ~WorkHost() = default;
    virtual void SetProgress(int percent) { (void)percent; }  // 0..100
    virtual void ProcessEvents() {}
    virtual void SetBusy(bool busy) { (void)busy; }  // busy pointer on or off
};

// One running job: its host, its abort flag and the last progress shown, so
// that the host is told only when the rounded value changes.
class Work {
public:
    explicit Work(WorkHost* host = nullptr) : host_(host) {}
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    void RequestAbort() { abort_ = true; }
    void ClearAbort() { abort_ = false; }
    bool AbortRequested() const { return abort_; }

    // Lets pending events run; gives true when the job must stop.
    bool ProcessEventsAndCheckAbort() {
        if (host_) host_->ProcessEvents();
        return abort_;
    }
    void Progress(int percent) {
        if (percent == last_progress_) return;
        last_progress_ = percent;
        if (host_) host_->SetProgress(percent);
    }
    void ResetProgress() {
        last_progress_ = -1;
        Progress(0);
    }
    void Busy(bool busy) {
        if (host_) host_->SetBusy(busy);
    }

private:
    WorkHost* host_;
    bool abort_ = false;
    int last_progress_ = -1;
};

}  // namespace lockcore
