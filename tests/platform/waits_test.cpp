// Long waits of a thread with work meanwhile (the GUI thread painting its window): the work runs
// during long waits on the real clock only, and the waits still last at least their time.

#include "platform/clock.h"
#include "platform/waits.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct CountingWork : platform::WaitWork {
    int calls = 0;
    uint64_t takesUs = 0;
    void whileWaiting() override {
        ++calls;
        if (takesUs)
            platform::clock().sleepMicroseconds(takesUs);
    }
};

TEST(WaitWork, LongWaitsOnTheRealClockDoTheWorkAndLastTheirTime) {
    struct Case {
        uint64_t us;
        bool worked;
    } cases[] = {{1'000, false}, {5'000, false}, {platform::LongWaitUs, true}, {100'000, true}};
    CountingWork work;
    platform::ScopedWaitWork scope(work);
    platform::Clock& clock = platform::clock();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us);
        work.calls = 0;
        const uint64_t before = clock.nowMicroseconds();
        platform::waitMicroseconds(c.us);
        EXPECT_GE(clock.nowMicroseconds() - before, c.us);
        EXPECT_EQ(work.calls > 0, c.worked);
    }
}

TEST(WaitWork, WorkLongerThanTheWaitRunsOnceAndTheWaitEnds) {
    CountingWork work;
    work.takesUs = 30'000;
    platform::ScopedWaitWork scope(work);
    platform::waitMicroseconds(20'000);
    EXPECT_EQ(work.calls, 1);
}

TEST(WaitWork, NoWorkInVirtualTimeOnOtherThreadsOrAfterTheScope) {
    CountingWork work;
    {
        platform::ScopedWaitWork scope(work);
        {
            platform::VirtualClock virtualClock;
            platform::ScopedClock useVirtual(virtualClock);
            platform::waitMicroseconds(500'000);
            EXPECT_EQ(virtualClock.nowMicroseconds(), 500'000u);
        }
        std::thread other([] { platform::waitMicroseconds(50'000); });
        other.join();
        EXPECT_EQ(work.calls, 0);
        // A newer scope's work is the thread's; at its end the thread has none.
        CountingWork newer;
        { platform::ScopedWaitWork inner(newer); platform::waitMicroseconds(20'000); }
        EXPECT_GT(newer.calls, 0);
        platform::waitMicroseconds(20'000);
        EXPECT_EQ(work.calls, 0);
    }
    platform::waitMicroseconds(20'000);
    EXPECT_EQ(work.calls, 0);
}

TEST(WaitWork, AConditionIsAwaitedInSlicesWithTheWorkBetween) {
    CountingWork work;
    platform::ScopedWaitWork scope(work);
    // Comes at the third slice: work between the slices, none after.
    int attempts = 0;
    EXPECT_TRUE(platform::waitFor(1'000'000, [&](uint64_t sliceUs) {
        EXPECT_LE(sliceUs, platform::WaitWorkPeriodUs);
        platform::clock().sleepMicroseconds(sliceUs);
        return ++attempts == 3;
    }));
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(work.calls, 2);
    // Never comes: false once the bound is reached, which is waited.
    const uint64_t before = platform::clock().nowMicroseconds();
    EXPECT_FALSE(platform::waitFor(50'000, [](uint64_t sliceUs) {
        platform::clock().sleepMicroseconds(sliceUs);
        return false;
    }));
    EXPECT_GE(platform::clock().nowMicroseconds() - before, 50'000u);
}

TEST(WaitWork, WithoutWorkAConditionGetsTheWholeBoundAtOnce) {
    std::vector<uint64_t> slices;
    EXPECT_FALSE(platform::waitFor(200'000, [&](uint64_t sliceUs) {
        slices.push_back(sliceUs);
        return false;
    }));
    EXPECT_EQ(slices, std::vector<uint64_t>{200'000});
}

}  // namespace
