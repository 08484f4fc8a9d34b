// The core's parted jobs on the standard library's threads, for the native
// tests: the same contract as the platform's runner (common/parallel.h).
#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "lockcore/parallel.h"

namespace lockcore::testing {

class ThreadParallel final : public Parallel {
public:
    explicit ThreadParallel(unsigned width) : width_(width) {}
    unsigned Width() const override { return width_; }
    bool Run(PartedJob& job, unsigned parts, Work& work) override {
        ++runs;
        std::atomic<unsigned> ended{0};
        std::vector<std::thread> threads;
        for (unsigned part = 0; part < parts; ++part)
            threads.emplace_back([&job, &ended] {
                job();
                ++ended;
            });
        bool stopped = false;
        while (ended < parts && !stopped) {
            if (work.ProcessEventsAndCheckAbort()) stopped = job.stop = true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        for (std::thread& thread : threads) thread.join();
        return !stopped;
    }
    int runs = 0;

private:
    unsigned width_;
};

}  // namespace lockcore::testing
