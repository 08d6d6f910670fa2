#pragma once
// Channel B of the emulated box playing a transport-stream file, looped, at a byte rate,
// with the faults a real box shows: bytes that break the packet alignment, lost sync,
// short reads, a stall, and the box unplugged. Time comes from the caller (virtual or
// real microseconds). Bytes that arrive are kept in a receive queue of limited size, as in
// the bridge's ring buffer: when it is full the oldest bytes go.

#include "emulator/channel_b.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace emu {

// The fastest channel B of the box delivers: the FT2232H's asynchronous FIFO, 8 MB/s.
constexpr uint64_t ChannelBMaxByteRate = 8'000'000;
// The largest transport-stream file the box plays (it is held in memory).
constexpr uint64_t TsFileLimit = 512ull << 20;
// The receive queue, as the real box's ring buffer (bytes).
constexpr uint32_t ChannelBQueueBytes = 8 * 1024 * 1024;

class TsFileSource : public ChannelBSource {
public:
    // Plays `stream` (looped) at `bytesPerSecond` (1 .. ChannelBMaxByteRate), from `startUs` on.
    TsFileSource(std::vector<uint8_t> stream, uint64_t bytesPerSecond, uint64_t startUs = 0);
    // Null with `error` set when the file cannot be read (see readWholeFile) or is empty.
    static std::unique_ptr<TsFileSource> fromFile(const std::string& path, uint64_t bytesPerSecond,
                                                  uint64_t startUs, std::string& error);

    uint32_t available(uint64_t nowUs) override;
    uint32_t read(uint8_t* destination, uint32_t count, uint64_t nowUs) override;
    void purge(uint64_t nowUs) override;
    void setStopped(bool stopped, uint64_t nowUs) override;
    bool unplugged(uint64_t nowUs) const override;

    // --- Faults. Positions count the bytes of the stream the box sends, inserted bytes included.
    // `count` bytes that are no part of any packet (never 0x47), sent at stream position `atByte`.
    void insertBytes(uint64_t atByte, uint32_t count);
    // The packets whose sync bytes fall in [atByte, atByte + count) arrive with a wrong sync byte.
    void loseSync(uint64_t atByte, uint64_t count);
    // From `fromUs` to `untilUs` the bytes come in bursts of `burstBytes` every `periodUs`, so
    // that reads return short after their time-out. The stream itself goes on unchanged.
    void shortReads(uint64_t fromUs, uint64_t untilUs, uint32_t burstBytes, uint64_t periodUs);
    // From `fromUs` to `untilUs` nothing arrives; the stream resumes where it was.
    void stall(uint64_t fromUs, uint64_t untilUs);
    // From `atUs` on the box is gone: reads and queue queries fail.
    void unplugAt(uint64_t atUs);

    void setQueueCapacity(uint32_t bytes);

    // The stream leaves the box only in the microseconds this gives for [fromUs, toUs) (a
    // carrier's lock); without it, always.
    void setOnAir(std::function<uint64_t(uint64_t fromUs, uint64_t toUs)> onAirUs);

    // What has happened so far, for tests.
    uint64_t sentBytes() const;     // stream bytes that left the box (arrived or lost)
    uint64_t lostBytes() const;     // dropped: arrived while stopped, purged, or pushed out of a full queue
    uint64_t readBytes() const;     // handed to reads
    // Called with every run of bytes a read hands out, in order.
    void setReadTap(std::function<void(const uint8_t*, uint32_t)> tap);

private:
    struct Window {
        uint64_t fromUs, untilUs;
        uint32_t burstBytes;  // 0: a stall
        uint64_t periodUs;
    };
    struct Insertion {
        uint64_t atByte;
        uint32_t count;
    };

    void update(uint64_t nowUs);
    uint64_t arrivalsBetween(uint64_t fromUs, uint64_t toUs);
    // The next `count` stream bytes into `destination`, or skipped when it is null.
    void produce(uint8_t* destination, uint64_t count);
    void enqueue(uint64_t count);

    mutable std::mutex mutex_;
    std::vector<uint8_t> file_;
    uint64_t rate_;
    uint64_t lastUs_;
    uint64_t credit_ = 0;  // byte-microseconds not yet a whole byte

    std::vector<Window> windows_;
    std::vector<Insertion> insertions_;      // sorted by position
    std::vector<std::pair<uint64_t, uint64_t>> syncLoss_;  // [from, to) stream positions
    uint64_t unplugUs_ = UINT64_MAX;
    bool stopped_ = false;

    // The stream generator.
    uint64_t streamPos_ = 0;  // stream bytes produced
    uint64_t filePos_ = 0;    // next byte of the file
    size_t nextInsertion_ = 0;
    uint64_t insertionDone_ = 0;  // bytes of the current insertion already produced

    // The receive queue, a ring of queue_.size() bytes.
    std::vector<uint8_t> queue_;
    size_t head_ = 0;
    size_t size_ = 0;

    uint64_t lost_ = 0;
    uint64_t read_ = 0;
    std::function<void(const uint8_t*, uint32_t)> tap_;
    std::function<uint64_t(uint64_t, uint64_t)> onAir_;
};

}  // namespace emu
