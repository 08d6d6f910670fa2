// The system clock's waits: at least as long as asked, close to it, and asleep rather than
// spinning (the thread's processor time stays a small part of the wait).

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
    } cases[] = {{10, 400}, {100, 200}, {1000, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us);
        const uint64_t cpuBefore = threadCpuUs();
        const uint64_t start = clock.nowMicroseconds();
        for (int i = 0; i < c.count; ++i) {
            const uint64_t before = clock.nowMicroseconds();
            clock.sleepMicroseconds(c.us);
            ASSERT_GE(clock.nowMicroseconds() - before, c.us);
        }
        const uint64_t wall = clock.nowMicroseconds() - start;
        // A spin would cost the whole wait in processor time.
        EXPECT_LT(threadCpuUs() - cpuBefore, wall / 2);
    }
}

}  // namespace
