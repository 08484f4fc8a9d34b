// The thread owner: a wait that lets events run and gives up when the host
// closes or asks to stop, and a join on destruction that never leaves the
// thread running on what its owner frees.
#include "common/thread.h"

#include <gtest/gtest.h>

#include <atomic>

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

}  // namespace
