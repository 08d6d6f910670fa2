// The system clock's waits: at least as long as asked, and asleep rather than spinning (the
// thread's processor time stays a small part of the time asked, however busy the machine).

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace {

uint64_t threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return uint64_t(t.tv_sec) * 1'000'000 + uint64_t(t.tv_nsec) / 1000;
}

TEST(SystemClock, ShortWaitsLastTheirTimeAndGiveTheProcessorAway) {
    platform::SystemClock clock;
    struct Case {
        uint64_t us;
        int count;
        bool sleeps;  // a wait this short may cost as much as a system call, which it is
    } cases[] = {{10, 400, false}, {100, 200, true}, {1000, 50, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us);
        const uint64_t cpuBefore = threadCpuUs();
        for (int i = 0; i < c.count; ++i) {
            const uint64_t before = clock.nowMicroseconds();
            clock.sleepMicroseconds(c.us);
            ASSERT_GE(clock.nowMicroseconds() - before, c.us);
        }
        // A spin would cost the whole wait in processor time, or the share of it that a busy
        // machine gives the thread; against the time asked, not the time the waits took.
        if (c.sleeps) {
            EXPECT_LT(threadCpuUs() - cpuBefore, c.us * c.count / 2);
        }
    }
}

}  // namespace
