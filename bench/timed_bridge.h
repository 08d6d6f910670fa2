#pragma once
// A bridge in front of the emulated box that adds up the CPU time spent inside the box: in
// its channel-B reads and queue queries only (their copying and their waiting for bytes), or
// in every read, query and write (the box's share of a whole program, on any thread). It
// notes the CPU clock of the first thread that read from it (the reader).

#include "platform/d2xx.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <memory>
#include <string>

inline double cpuSecondsOf(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline double threadCpuSeconds() { return cpuSecondsOf(CLOCK_THREAD_CPUTIME_ID); }

class TimedBridge : public d2xx::Backend {
public:
    enum class Calls { ChannelB, All };

    TimedBridge(std::unique_ptr<d2xx::Backend> box, Calls calls) : box_(std::move(box)), calls_(calls) {}
    std::unique_ptr<d2xx::Backend> release() { return std::move(box_); }

    double boxSeconds() const { return double(boxNs_.load()) / 1e9; }
    uint64_t timedCalls() const { return timedCalls_.load(); }
    // The CPU time of the thread that read first (the reader), or -1 before any read.
    double readerThreadSeconds() const { return haveReader_.load() ? cpuSecondsOf(readerClock_) : -1; }

    d2xx::FT_STATUS read(d2xx::FT_HANDLE h, uint8_t* b, uint32_t n, uint32_t& done) override {
        if (!haveReader_.load()) {
            pthread_getcpuclockid(pthread_self(), &readerClock_);
            haveReader_.store(true);
        }
        return timed([&] { return box_->read(h, b, n, done); });
    }
    d2xx::FT_STATUS queueStatus(d2xx::FT_HANDLE h, uint32_t& bytes) override {
        return timed([&] { return box_->queueStatus(h, bytes); });
    }
    d2xx::FT_STATUS write(d2xx::FT_HANDLE h, const uint8_t* b, uint32_t n, uint32_t& done) override {
        if (calls_ == Calls::ChannelB)
            return box_->write(h, b, n, done);
        return timed([&] { return box_->write(h, b, n, done); });
    }
    d2xx::FT_STATUS deviceCount(uint32_t& c) override { return box_->deviceCount(c); }
    d2xx::FT_STATUS deviceDescription(uint32_t i, std::string& t) override { return box_->deviceDescription(i, t); }
    d2xx::FT_STATUS open(uint32_t i, d2xx::FT_HANDLE& h) override { return box_->open(i, h); }
    d2xx::FT_STATUS close(d2xx::FT_HANDLE h) override { return box_->close(h); }
    d2xx::FT_STATUS resetDevice(d2xx::FT_HANDLE h) override { return box_->resetDevice(h); }
    d2xx::FT_STATUS purge(d2xx::FT_HANDLE h, uint32_t m) override { return box_->purge(h, m); }
    d2xx::FT_STATUS setTimeouts(d2xx::FT_HANDLE h, uint32_t r, uint32_t w) override { return box_->setTimeouts(h, r, w); }
    d2xx::FT_STATUS stopInTask(d2xx::FT_HANDLE h) override { return box_->stopInTask(h); }
    d2xx::FT_STATUS restartInTask(d2xx::FT_HANDLE h) override { return box_->restartInTask(h); }
    d2xx::FT_STATUS createDeviceInfoList(uint32_t& c) override { return box_->createDeviceInfoList(c); }
    d2xx::FT_STATUS deviceInfoDetail(uint32_t i, d2xx::DeviceInfoNode& n) override { return box_->deviceInfoDetail(i, n); }
    d2xx::FT_STATUS driverVersion(d2xx::FT_HANDLE h, uint32_t& v) override { return box_->driverVersion(h, v); }
    d2xx::FT_STATUS libraryVersion(uint32_t& v) override { return box_->libraryVersion(v); }
    d2xx::FT_STATUS setLatencyTimer(d2xx::FT_HANDLE h, uint8_t ms) override { return box_->setLatencyTimer(h, ms); }
    d2xx::FT_STATUS setBitMode(d2xx::FT_HANDLE h, uint8_t m, uint8_t mode) override { return box_->setBitMode(h, m, mode); }
    d2xx::FT_STATUS setUsbParameters(d2xx::FT_HANDLE h, uint32_t i, uint32_t o) override {
        return box_->setUsbParameters(h, i, o);
    }
    bool hasDriverVersion() const override { return box_->hasDriverVersion(); }
    std::string versionText() const override { return box_->versionText(); }

private:
    template <typename Call>
    d2xx::FT_STATUS timed(Call call) {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        const d2xx::FT_STATUS status = call();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        boxNs_.fetch_add(uint64_t((b.tv_sec - a.tv_sec) * 1'000'000'000LL + (b.tv_nsec - a.tv_nsec)),
                         std::memory_order_relaxed);
        timedCalls_.fetch_add(1, std::memory_order_relaxed);
        return status;
    }
    std::unique_ptr<d2xx::Backend> box_;
    const Calls calls_;
    std::atomic<uint64_t> boxNs_{0};
    std::atomic<uint64_t> timedCalls_{0};
    std::atomic<bool> haveReader_{false};
    clockid_t readerClock_{};
};

// The CPU time one timed bridge call adds for its two clock readings (they cost a system
// call each on some machines).
inline double clockPairSeconds() {
    constexpr int Pairs = 200'000;
    timespec t{};
    const double t0 = threadCpuSeconds();
    for (int i = 0; i < 2 * Pairs; ++i)
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (threadCpuSeconds() - t0) / Pairs;
}
