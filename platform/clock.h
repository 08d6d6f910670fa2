#pragma once
// The one clock of the hardware layer: every delay and time-out reads it, so tests
// on the emulated box can run in virtual time.

#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time in microseconds.
    virtual uint64_t nowMicroseconds() = 0;
    // Waits at least the given time.
    virtual void sleepMicroseconds(uint64_t us) = 0;
    // Waits a little while polling for something that is not there yet.
    virtual void yieldPoll() { sleepMicroseconds(50); }
    // Waits about the given time, giving the processor away all along (may end late).
    virtual void nap(uint64_t us) { sleepMicroseconds(us); }
};

// Real time: a wait sleeps to its end (the thread's timer slack kept small), never spins.
class SystemClock : public Clock {
public:
    uint64_t nowMicroseconds() override;
    void sleepMicroseconds(uint64_t us) override;
    // A poll sleeps rather than spins: nothing depends on its exact length.
    void yieldPoll() override;
    void nap(uint64_t us) override;
};

// Time that moves only when somebody waits or advances it.
class VirtualClock : public Clock {
public:
    uint64_t nowMicroseconds() override { return now_.load(); }
    void sleepMicroseconds(uint64_t us) override { now_.fetch_add(us); }
    void advance(uint64_t us) { now_.fetch_add(us); }

private:
    std::atomic<uint64_t> now_{0};
};

Clock& clock();
// Replaces the clock (nullptr restores the system clock); returns the previous one.
Clock* setClock(Clock* replacement);
// True while the clock is the system's real time.
bool usesSystemClock();

// Scoped replacement, for tests.
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) : previous_(setClock(&c)) {}
    ~ScopedClock() { setClock(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

}  // namespace platform
