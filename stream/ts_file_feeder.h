#pragma once
// Plays a transport-stream file into the playback feed as the reader thread would
// blocks of 1316 bytes gathered `blocksPerCall` at a time and handed to
// UniversalSourceSendData while its feed flag is set, at the pace the stream's clock
// references give (so the graph sees a live stream, as from the box). Used by the
// varkendale-play_ts command, the playback tests and the benchmark.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace stream {

class TsFileFeeder {
public:
    using Sink = std::function<void(const uint8_t*, uint32_t)>;

    TsFileFeeder();
    ~TsFileFeeder();
    TsFileFeeder(const TsFileFeeder&) = delete;
    TsFileFeeder& operator=(const TsFileFeeder&) = delete;

    // Reads the whole file (whole packets from the first sync byte); false with a reason.
    bool open(const QString& path, QString* error = nullptr);
    // Blocks of 1316 bytes per call (TotalBuffers, 2..30).
    void setBlocksPerCall(int blocks) { blocksPerCall_ = blocks; }
    // Where the data goes (default: UniversalSourceSendData, and SetBuffer before the first).
    void setSink(Sink sink) { sink_ = std::move(sink); }
    // Start again at the beginning when the end is reached.
    void setLoop(bool loop) { loop_ = loop; }
    // 1.0 = the stream's own pace; 0 = as fast as the sink takes it.
    void setSpeed(double speed) { speed_ = speed; }
    // Only feed while `flag` (a StreamState's GraphFeedOn) is set, as the reader does;
    // null (the default) feeds always.
    void setFeedFlag(const std::atomic<uint8_t>* flag) { feedFlag_ = flag; }

    void start();
    void stop();
    bool finished() const { return finished_.load(); }
    // Waits until the whole file has been fed (or stop); false on time-out.
    bool waitFinished(int timeoutMs);

    uint64_t bytesFed() const { return bytesFed_.load(); }
    uint64_t callsMade() const { return calls_.load(); }
    // The span of the stream's clock references, in seconds (0 when none).
    double durationSeconds() const { return duration_; }
    size_t size() const { return data_.size(); }

private:
    void run();

    std::vector<uint8_t> data_;
    double duration_ = 0;
    int blocksPerCall_ = 10;
    Sink sink_;
    bool loop_ = false;
    double speed_ = 1.0;
    const std::atomic<uint8_t>* feedFlag_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<uint64_t> bytesFed_{0};
    std::atomic<uint64_t> calls_{0};
};

// The 27 MHz clock reference carried by this packet, or -1.
int64_t packetPcr(const uint8_t* packet);

}  // namespace stream
