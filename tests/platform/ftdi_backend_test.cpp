// The libftdi back end over a stand-in for libftdi: one box whose channel B answers each
// read after a while, as a bulk read on the bus does.

#include "platform/ftdi_usb.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Counts the calls that came while a read was in progress on the same port.
struct PortLog {
    std::atomic<bool> inRead{false};
    std::atomic<int> reads{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> flushes{0};
    std::atomic<int> failReads{0};  // reads still to fail with a USB error
    std::atomic<bool> idle{false};  // nothing comes: reads time out
};

class SlowPort : public d2xx::FtdiPort {
public:
    explicit SlowPort(PortLog& log) : log_(log) {}
    int read(uint8_t* buffer, int size) override {
        log_.inRead = true;
        ++log_.reads;
        std::this_thread::sleep_for(20ms);
        log_.inRead = false;
        if (log_.failReads > 0) {
            --log_.failReads;
            return -1;  // LIBUSB_ERROR_IO
        }
        if (log_.idle)
            return d2xx::FtdiReadTimedOut;
        const int n = std::min(size, 188);
        std::fill_n(buffer, n, uint8_t{0x47});
        return n;
    }
    int write(const uint8_t*, int size) override { return touch(size); }
    int flushReceive() override {
        ++log_.flushes;
        return touch(0);
    }
    int flushTransmit() override { return touch(0); }
    int reset() override { return touch(0); }
    int setLatencyTimer(uint8_t) override { return touch(0); }
    int setBitMode(uint8_t, uint8_t) override { return touch(0); }
    void setChunkSizes(uint32_t, uint32_t) override { touch(0); }
    void setReadTimeout(int) override { touch(0); }
    void setWriteTimeout(int) override { touch(0); }

private:
    int touch(int result) {
        if (log_.inRead)
            ++log_.overlaps;
        return result;
    }
    PortLog& log_;
};

class OneBox : public d2xx::FtdiUsb {
public:
    explicit OneBox(PortLog& log) : log_(log) {}
    std::vector<Device> list() override { return {{"Varkendaler", 0x0102}}; }
    std::unique_ptr<d2xx::FtdiPort> open(size_t, bool) override { return std::make_unique<SlowPort>(log_); }
    uint32_t libraryVersion() const override { return 0x010500; }
    std::string versionText() const override { return "stand-in"; }

private:
    PortLog& log_;
};

bool waitFor(const std::atomic<bool>& flag) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!flag && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100us);
    return flag;
}

class LibftdiChannelB : public ::testing::Test {
protected:
    void SetUp() override {
        uint32_t count = 0;
        ASSERT_EQ(backend->deviceCount(count), d2xx::FT_OK);
        ASSERT_EQ(count, 2u);
        std::string name;
        ASSERT_EQ(backend->deviceDescription(1, name), d2xx::FT_OK);
        ASSERT_EQ(name, "Varkendaler B");
        ASSERT_EQ(backend->open(1, handle), d2xx::FT_OK);
    }

    PortLog log;
    std::unique_ptr<d2xx::Backend> backend = d2xx::makeLibftdiBackend(std::make_unique<OneBox>(log));
    d2xx::FT_HANDLE handle = 0;
};

// The reader stops channel B and purges it back to back while the USB thread may be reading.
TEST_F(LibftdiChannelB, StopWaitsForTheReadInProgressBeforeThePurge) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(waitFor(log.inRead));
        ASSERT_EQ(backend->stopInTask(handle), d2xx::FT_OK);
        EXPECT_FALSE(log.inRead);
        const int readsWhenStopped = log.reads;
        ASSERT_EQ(backend->purge(handle, d2xx::FT_PURGE_RX | d2xx::FT_PURGE_TX), d2xx::FT_OK);
        uint32_t queued = 1;
        ASSERT_EQ(backend->queueStatus(handle, queued), d2xx::FT_OK);
        EXPECT_EQ(queued, 0u);  // nothing of a read before the purge comes after it
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(log.reads, readsWhenStopped);  // stopped means no more reads
        ASSERT_EQ(backend->restartInTask(handle), d2xx::FT_OK);
    }
    EXPECT_EQ(log.overlaps, 0);
    EXPECT_EQ(log.flushes, 5);
}

// Without a stop, calls on the port wait for the read in progress, and the reading goes on.
TEST_F(LibftdiChannelB, CallsOnThePortWaitForTheReadInProgress) {
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(waitFor(log.inRead));
        ASSERT_EQ(backend->purge(handle, d2xx::FT_PURGE_RX), d2xx::FT_OK);
        ASSERT_EQ(backend->setLatencyTimer(handle, 2), d2xx::FT_OK);
    }
    EXPECT_EQ(log.overlaps, 0);
    uint8_t block[188];
    uint32_t done = 0;
    ASSERT_EQ(backend->setTimeouts(handle, 1000, 1000), d2xx::FT_OK);
    ASSERT_EQ(backend->read(handle, block, sizeof block, done), d2xx::FT_OK);
    EXPECT_EQ(done, sizeof block);
    EXPECT_EQ(block[0], 0x47);
}

// One failed USB read is reported at most once: the reads after it wait for the stream as
// before, and it comes again.
TEST_F(LibftdiChannelB, ATransientReadErrorIsReportedOnce) {
    ASSERT_EQ(backend->setTimeouts(handle, 100, 1000), d2xx::FT_OK);
    log.idle = true;
    ASSERT_EQ(backend->purge(handle, d2xx::FT_PURGE_RX), d2xx::FT_OK);
    log.failReads = 1;
    while (log.failReads > 0)
        std::this_thread::sleep_for(1ms);
    uint8_t block[188];
    int errors = 0;
    for (int k = 0; k < 4; ++k) {
        uint32_t done = 1;
        if (backend->read(handle, block, sizeof block, done) != d2xx::FT_OK) {
            ++errors;
            continue;
        }
        EXPECT_EQ(done, 0u);
    }
    EXPECT_LE(errors, 1);
    uint32_t queued = 1;
    EXPECT_EQ(backend->queueStatus(handle, queued), d2xx::FT_OK);
    log.idle = false;
    uint32_t done = 0;
    ASSERT_EQ(backend->setTimeouts(handle, 1000, 1000), d2xx::FT_OK);
    EXPECT_EQ(backend->read(handle, block, sizeof block, done), d2xx::FT_OK);
    EXPECT_EQ(done, sizeof block);
}

}  // namespace
