#pragma once
// Long waits of a thread that has other work meanwhile: the GUI thread paints its window while
// the hardware layer waits on a chip, so the window never freezes for a wait's length.

#include <cstdint>
#include <functional>

namespace platform {

// What a thread does now and then while it waits long.
class WaitWork {
public:
    virtual ~WaitWork() = default;
    virtual void whileWaiting() = 0;
};

// Gives the calling thread work for its long waits while the scope lives (the newest scope's
// work; at its end the thread has none, whatever other scopes still live).
class ScopedWaitWork {
public:
    explicit ScopedWaitWork(WaitWork& work);
    ~ScopedWaitWork();
    ScopedWaitWork(const ScopedWaitWork&) = delete;
    ScopedWaitWork& operator=(const ScopedWaitWork&) = delete;

private:
    WaitWork* work_;
};

// A wait shorter than this is never interrupted by the thread's work.
inline constexpr uint64_t LongWaitUs = 10'000;
// The work runs every this much of a long wait...
inline constexpr uint64_t WaitWorkPeriodUs = 16'000;
// ...but not when less than this is left of it, so that the wait ends on time.
inline constexpr uint64_t WaitWorkTailUs = 6'000;

// Waits at least `us` on the clock. On the system clock, a wait of LongWaitUs or more does the
// thread's work (if it has any) at its start and every WaitWorkPeriodUs; virtual time does none.
void waitMicroseconds(uint64_t us);

// Waits at most `boundUs` for `attempt(sliceUs)`, which waits at most its slice and says whether
// what is awaited came, doing the thread's work between the slices as a long wait does.
bool waitFor(uint64_t boundUs, const std::function<bool(uint64_t sliceUs)>& attempt);

}  // namespace platform
