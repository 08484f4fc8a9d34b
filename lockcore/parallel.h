// Work cut into parts that run at the same time. The core starts no thread:
// the caller hands it a Parallel that runs the parts on threads of its own
// (common/parallel.h on Windows); without one the core works in turn on the
// caller's thread, as it always could.
#pragma once

#include <atomic>

#include "lockcore/work.h"

namespace lockcore {

// The most parts a job is cut into.
constexpr unsigned kMaxParts = 16;

// A job of parts, each run once, all at the same time: a part touches only
// what is its own and what no part changes.
class PartedJob {
public:
    // On a thread of its own; ends early once `stop` is raised.
    virtual void RunPart(unsigned part) = 0;
    // Runs the next part no thread has taken: how each thread starts its own.
    void operator()() { RunPart(taken_++); }

    // Raised when the caller stops, or by a part whose failure makes the
    // others' work useless.
    std::atomic<bool> stop{false};

protected:
    ~PartedJob() = default;  // never owned through this type
    // For a job run again: its parts are all to be taken anew.
    void Restart() { taken_ = 0; }

private:
    std::atomic<unsigned> taken_{0};
};

class Parallel {
public:
    // How many parts are worth running at once: 1 to kMaxParts.
    virtual unsigned Width() const = 0;
    // Runs parts 0 to parts - 1 at once (no more than Width()) and returns
    // once every one has ended. Meanwhile the caller's thread runs `work`'s
    // events (a job cut in parts is short: its progress is not shown); when
    // `work` must stop, `stop` is raised and the call still waits for every
    // part. False when stopped so.
    virtual bool Run(PartedJob& job, unsigned parts, Work& work) = 0;

protected:
    ~Parallel() = default;  // never owned through this type
};

}  // namespace lockcore
