/*
 * Loads a whole transport-stream file into memory and replays it from a worker thread to a sink.
 * The pace comes from the clock references of the first PID that carries them. open comes before
 * start, and start stops any earlier run. The worker reads the setters' fields without locking, so
 * they belong before start. Data goes out in chunks of whole blocks, only while the optional feed
 * flag is set; bytesFed and callsMade count what the sink received.
 */
#include "stream/ts_file_feeder.h"

#include "stream/playback_feed.h"
#include "stream/stream_state.h"

#include <QFile>

#include <algorithm>
#include <chrono>

namespace stream {

namespace {
constexpr size_t Packet = 188;
constexpr size_t Block = 1316;
}  // namespace

int64_t packetPcr(const uint8_t* p) {
    // Needs the sync byte, an adaptation field (bit 0x20 of byte 3) at least 7 bytes long, and the
    // clock-reference flag. The 33-bit base spans bytes 6 to 10 and the 9-bit extension spans
    // bytes 10 and 11; base * 300 + extension gives 27 MHz ticks.
    if (p[0] != 0x47 || !(p[3] & 0x20) || p[4] < 7 || !(p[5] & 0x10))
        return -1;
    const uint64_t base = (static_cast<uint64_t>(p[6]) << 25) | (static_cast<uint64_t>(p[7]) << 17) |
                          (static_cast<uint64_t>(p[8]) << 9) | (static_cast<uint64_t>(p[9]) << 1) | (p[10] >> 7);
    const uint64_t ext = (static_cast<uint64_t>(p[10] & 0x01) << 8) | p[11];
    return static_cast<int64_t>(base * 300 + ext);
}

TsFileFeeder::TsFileFeeder() = default;

TsFileFeeder::~TsFileFeeder() { stop(); }

bool TsFileFeeder::open(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Only one sync byte is looked for. Everything after it is cut to whole packets, so a trailing
    // partial packet is dropped.
    int start = bytes.indexOf('\x47');
    if (start < 0) {
        if (error)
            *error = QStringLiteral("no transport-stream packets");
        return false;
    }
    const size_t packets = (bytes.size() - start) / Packet;
    data_.assign(bytes.constData() + start, bytes.constData() + start + packets * Packet);
    // The span of the first clock-reference PID's values.
    int pcrPid = -1;
    int64_t first = -1, last = -1;
    for (size_t i = 0; i + Packet <= data_.size(); i += Packet) {
        const uint8_t* p = data_.data() + i;
        const int pid = ((p[1] & 0x1F) << 8) | p[2];
        const int64_t pcr = packetPcr(p);
        if (pcr < 0 || (pcrPid >= 0 && pid != pcrPid))
            continue;
        pcrPid = pid;
        if (first < 0)
            first = pcr;
        last = pcr;
    }
    // For example, a first value of 0 and a last of 270,000,000 give 10 seconds. A single value or
    // a backward span gives 0.
    duration_ = first >= 0 && last > first ? (last - first) / 27e6 : 0.0;
    return true;
}

void TsFileFeeder::start() {
    stop();
    stop_.store(false);
    finished_.store(false);
    thread_ = std::thread([this] { run(); });
}

void TsFileFeeder::stop() {
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
}

bool TsFileFeeder::waitFinished(int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!finished_.load()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void TsFileFeeder::run() {
    using Clock = std::chrono::steady_clock;
    // For example, 10 blocks per call gives chunks of 13160 bytes; values outside 1..30 are
    // clamped.
    const size_t chunkSize = Block * static_cast<size_t>(std::clamp(blocksPerCall_, 1, 30));
    Sink sink = sink_;
    if (!sink) {
        if (!feedFlag_ || feedFlag_->load())
            UniversalSourceSetBuffer(static_cast<uint32_t>(chunkSize));
        sink = [flag = feedFlag_](const uint8_t* data, uint32_t size) {
            if (flag)
                UniversalSourceSendDataWhileOn(*flag, data, size);
            else
                UniversalSourceSendData(data, size);
        };
    }
    std::vector<uint8_t> chunk;
    chunk.reserve(chunkSize);
    int pcrPid = -1;
    int64_t pcrOrigin = -1;
    Clock::time_point wallOrigin;
    auto flush = [&] {
        // While the flag is clear, the chunk is discarded instead of kept, and nothing is counted.
        if (!chunk.empty() && (!feedFlag_ || feedFlag_->load())) {
            sink(chunk.data(), static_cast<uint32_t>(chunk.size()));
            bytesFed_.fetch_add(chunk.size());
            calls_.fetch_add(1);
        }
        chunk.clear();
    };
    do {
        for (size_t i = 0; i + Packet <= data_.size() && !stop_.load(); i += Packet) {
            const uint8_t* p = data_.data() + i;
            const int pid = ((p[1] & 0x1F) << 8) | p[2];
            const int64_t pcr = packetPcr(p);
            if (pcr >= 0 && speed_ > 0 && (pcrPid < 0 || pid == pcrPid)) {
                pcrPid = pid;
                const auto now = Clock::now();
                if (pcrOrigin < 0) {
                    pcrOrigin = pcr;
                    wallOrigin = now;
                } else {
                    // For example, a clock 13,500,000 ticks past the origin, at speed 2, is due
                    // 0.25 s after the wall origin.
                    const double seconds = (pcr - pcrOrigin) / 27e6 / speed_;
                    auto due = wallOrigin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
                    // A jump of the clock (a new stream, a loop): take it as the new origin.
                    if (seconds < 0 || due > now + std::chrono::seconds(2)) {
                        pcrOrigin = pcr;
                        wallOrigin = now;
                    } else {
                        // Sleeps in slices of at most 50 ms so that a stop is noticed while
                        // waiting.
                        while (Clock::now() < due && !stop_.load())
                            std::this_thread::sleep_until(std::min(due, Clock::now() + std::chrono::milliseconds(50)));
                    }
                }
            }
            chunk.insert(chunk.end(), p, p + Packet);
            if (chunk.size() >= chunkSize)
                flush();
        }
        // The reader drops a part-filled feed buffer; a file's tail is fed all the same.
        flush();
        // The next pass takes a fresh origin from its first clock reference, so the clock's jump
        // back at a loop does not hold pacing up; the chosen PID is kept.
        pcrOrigin = -1;
    } while (loop_ && !stop_.load());
    // Set after a stop as well as at the end, so waitFinished also returns true once stopped.
    finished_.store(true);
}

}  // namespace stream
