#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform {

uint64_t SystemClock::nowMicroseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::sleepMicroseconds(uint64_t us) {
    const uint64_t start = nowMicroseconds();
    constexpr uint64_t spinTail = 200;
    if (us > spinTail)
        std::this_thread::sleep_for(std::chrono::microseconds(us - spinTail));
    while (nowMicroseconds() - start < us) {
    }
}

void SystemClock::yieldPoll() { std::this_thread::sleep_for(std::chrono::microseconds(50)); }

void SystemClock::nap(uint64_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

namespace {
SystemClock systemClock;
std::atomic<Clock*> current{&systemClock};
}  // namespace

Clock& clock() { return *current.load(); }

Clock* setClock(Clock* replacement) { return current.exchange(replacement ? replacement : &systemClock); }

}  // namespace platform
