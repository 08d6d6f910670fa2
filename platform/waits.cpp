/*
 * Splits long waits on the system clock into slices, between which the WaitWork set by this
 * thread's ScopedWaitWork runs. Short waits, threads without work and virtual time go straight to
 * the clock. The work pointer is thread-local, so each thread sees only its own.
 */
#include "platform/waits.h"

#include "platform/clock.h"

#include <algorithm>

namespace platform {

namespace {

thread_local WaitWork* threadWork = nullptr;

// The work of this thread, when the clock is real: in virtual time a wait takes no time to paint in.
WaitWork* workNow() { return threadWork && usesSystemClock() ? threadWork : nullptr; }

}  // namespace

ScopedWaitWork::ScopedWaitWork(WaitWork& work) : work_(&work) { threadWork = work_; }

ScopedWaitWork::~ScopedWaitWork() {
    // Clears only its own work, so it leaves alone a newer scope's work that is still in force.
    if (threadWork == work_)
        threadWork = nullptr;
}

void waitMicroseconds(uint64_t us) {
    Clock& c = clock();
    WaitWork* work = us >= LongWaitUs ? workNow() : nullptr;
    if (!work) {
        c.sleepMicroseconds(us);
        return;
    }
    // For 50,000 µs with instant work: work and sleep 16,000 at 0, 16,000 and 32,000; at 48,000
    // only 2,000 is left, below the tail, so the wait ends with a plain 2,000 sleep.
    const uint64_t end = c.nowMicroseconds() + us;
    for (;;) {
        const uint64_t now = c.nowMicroseconds();
        if (now >= end)
            return;
        const uint64_t left = end - now;
        if (left < WaitWorkTailUs) {
            c.sleepMicroseconds(left);
            return;
        }
        work->whileWaiting();
        const uint64_t after = c.nowMicroseconds();
        if (after >= end)
            return;
        c.sleepMicroseconds(std::min(end - after, WaitWorkPeriodUs));
    }
}

bool waitFor(uint64_t boundUs, const std::function<bool(uint64_t sliceUs)>& attempt) {
    WaitWork* work = boundUs >= LongWaitUs ? workNow() : nullptr;
    if (!work)
        return attempt(boundUs);
    Clock& c = clock();
    const uint64_t end = c.nowMicroseconds() + boundUs;
    for (;;) {
        const uint64_t now = c.nowMicroseconds();
        // A late start gives the attempt a zero slice, where the subtraction alone would have
        // wrapped.
        const uint64_t left = now < end ? end - now : 0;
        if (attempt(std::min(left, WaitWorkPeriodUs)))
            return true;
        const uint64_t after = c.nowMicroseconds();
        if (after >= end)
            return false;
        if (end - after >= WaitWorkTailUs)
            work->whileWaiting();
    }
}

}  // namespace platform
