#include "platform/clock.h"

#include <chrono>
#include <thread>

#ifdef __linux__
#include <cerrno>
#include <sys/prctl.h>
#include <time.h>
#endif

namespace platform {

uint64_t SystemClock::nowMicroseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {

#ifdef __linux__
// A sleep that ends close to its deadline: the thread's timer slack (50 us by default)
// brought down to 1 us, once per thread.
void preciseSleepUntil(const timespec& deadline) {
    thread_local const bool slackSet = prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL) == 0;
    (void)slackSet;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}
#endif

}  // namespace

void SystemClock::sleepMicroseconds(uint64_t us) {
    // The processor is given away for the whole wait, however short.
#ifdef __linux__
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const uint64_t ns = static_cast<uint64_t>(deadline.tv_nsec) + us * 1000;
    deadline.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
    deadline.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    preciseSleepUntil(deadline);
#else
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::microseconds(us));
#endif
}

void SystemClock::yieldPoll() { std::this_thread::sleep_for(std::chrono::microseconds(50)); }

void SystemClock::nap(uint64_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

namespace {
SystemClock systemClock;
std::atomic<Clock*> current{&systemClock};
}  // namespace

Clock& clock() { return *current.load(); }

Clock* setClock(Clock* replacement) { return current.exchange(replacement ? replacement : &systemClock); }

bool usesSystemClock() { return current.load() == &systemClock; }

}  // namespace platform
