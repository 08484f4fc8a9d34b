// The thread owner: a wait that lets events run and gives up when the host
// closes or asks to stop, and a join on destruction that never leaves the
// thread running on what its owner frees.
#include "common/thread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "common/parallel.h"

namespace {

// Runs until released, then records that it ended.
struct Held {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> ended{false};
    ~Held() { CloseHandle(release); }
    void operator()() {
        WaitForSingleObject(release, INFINITE);
        ended = true;
    }
};

// Counts its event turns; closes, or asks to stop, or releases the thread, at a given turn.
class Host : public suite::WorkHost {
public:
    Host(Held& held, int closeAt, int stopAt, int releaseAt)
        : held_(held), closeAt_(closeAt), stopAt_(stopAt), releaseAt_(releaseAt) {}
    int turns = 0;
    bool StopRequested() const override { return turns >= stopAt_; }
    bool PumpEvents() override {
        if (++turns == releaseAt_) SetEvent(held_.release);
        return turns < closeAt_;
    }

private:
    Held& held_;
    int closeAt_, stopAt_, releaseAt_;
};

TEST(Thread, WaitsWhileEventsRunAndGivesUpOnlyWhenTold) {
    const struct {
        const char* what;
        int closeAt, stopAt, releaseAt;
        bool stoppable, waited;
    } cases[] = {
        {"ends while events run", 1000, 1000, 3, true, true},
        {"the host closes", 3, 1000, 1000, false, false},
        {"Stop, when it counts", 1000, 3, 1000, true, false},
        {"Stop, when it does not", 1000, 3, 6, false, true},
    };
    for (const auto& c : cases) {
        Held held;
        Host host(held, c.closeAt, c.stopAt, c.releaseAt);
        {
            suite::Thread thread;
            ASSERT_TRUE(thread.Start(held));
            EXPECT_EQ(thread.Wait(host, c.stoppable), c.waited) << c.what;
            EXPECT_EQ(held.ended.load(), c.waited) << c.what;
            SetEvent(held.release);
        }  // joined here, before `held` goes
        EXPECT_TRUE(held.ended) << c.what;
    }
}

// Parts run each once, all at the same time, on threads other than the
// caller's, whose events run meanwhile; a host that closes stops them, and
// Run still returns only once every part has ended.
TEST(ThreadParallel, RunsEveryPartAtOnceAndJoinsThemAll) {
    struct Job final : lockcore::PartedJob {
        explicit Job(unsigned count) : parts(count) {}
        void RunPart(unsigned part) override {
            ran[part] = GetCurrentThreadId();
            ++started;
            // Each waits for all the others: they can only all end if they run at once.
            while (started < parts && !stop) Sleep(1);
            while (untilStopped && !stop) Sleep(1);
            ++ended;
        }
        const unsigned parts;
        bool untilStopped = false;
        std::atomic<unsigned> started{0}, ended{0};
        DWORD ran[lockcore::kMaxParts] = {};
    };
    class Closing : public suite::WorkHost {
    public:
        explicit Closing(int at) : at_(at) {}
        int turns = 0;
        bool PumpEvents() override { return ++turns < at_; }

    private:
        int at_;
    };

    suite::ThreadParallel parallel;
    EXPECT_GE(parallel.Width(), 1u);
    EXPECT_LE(parallel.Width(), lockcore::kMaxParts);
    for (const unsigned parts : {1u, 4u, lockcore::kMaxParts}) {
        Job job(parts);
        Closing never(1000000);
        lockcore::Work work(&never);
        EXPECT_TRUE(parallel.Run(job, parts, work)) << parts;
        EXPECT_EQ(job.ended, parts);
        for (unsigned part = 0; part < parts; ++part) {
            EXPECT_NE(job.ran[part], 0u) << part;
            EXPECT_NE(job.ran[part], GetCurrentThreadId()) << part;
        }
    }
    Job job(4);
    job.untilStopped = true;
    Closing closing(3);
    lockcore::Work work(&closing);
    EXPECT_FALSE(parallel.Run(job, 4, work));
    EXPECT_TRUE(job.stop);
    EXPECT_EQ(job.ended, 4u);
    EXPECT_EQ(closing.turns, 3);
}

}  // namespace
