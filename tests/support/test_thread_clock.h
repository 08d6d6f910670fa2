#pragma once
// Virtual time for the window on the emulated box with a reader thread of its own.

#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace testsupport {

// Virtual time that only the test's own thread moves: the reader thread's waits pass no time,
// so the stream flows as the passes advance the clock.
class TestThreadClock : public platform::Clock {
public:
    uint64_t nowMicroseconds() override { return now_.load() + (owned() ? 0 : ownTime); }
    void sleepMicroseconds(uint64_t us) override {
        if (owned()) {
            now_.fetch_add(us);
        } else if (othersKeepOwnTime) {
            ownTime += us;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    void advance(uint64_t us) { now_.fetch_add(us); }
    // Each other thread's waits then move its own time on top of the test's: a reader blocked in
    // a read times out on its own while the test's thread waits for it.
    std::atomic<bool> othersKeepOwnTime{false};

private:
    bool owned() const { return std::this_thread::get_id() == owner_; }
    static inline thread_local uint64_t ownTime = 0;
    const std::thread::id owner_ = std::this_thread::get_id();
    std::atomic<uint64_t> now_{0};
};

}  // namespace testsupport
