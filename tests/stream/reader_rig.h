#pragma once
// The reader thread on the emulated box's channel B: a TS file source, a window that keeps
// what it is told, a graph feed that keeps what it gets, and a check that the blocks handed
// on are the stream's own bytes.

#include "emulator/ts_file_source.h"
#include "platform/clock.h"
#include "stream/stream_state.h"
#include "stream/stream_window.h"
#include "stream/ts_align.h"
#include "stream/ts_capture.h"
#include "stream/ts_reader.h"
#include "stream/ts_recording.h"
#include "stream/ts_udp.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"
#include "test_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace rig {

class Window : public stream::StreamWindow {
public:
    void memo1Line(const QString& line) override { memo << line; }
    void setAnalysisTimerEnabled(bool enabled) override { timer << enabled; }
    void showTsDataLost() override { ++dataLost; }
    void setRecordLed(bool on) override { recordLed = on; }
    void setUdpLed(bool on) override { udpLed = on; }
    void setGraphLed(bool on) override { graphLed = on; }
    QStringList memo;
    QList<bool> timer;
    int dataLost = 0;
    bool recordLed = false;
    bool udpLed = false;
    bool graphLed = false;
};

class Feed : public stream::GraphFeedSink {
public:
    void setBuffer(uint32_t byteCount) override {
        std::lock_guard lock(mutex);
        buffers.push_back(byteCount);
    }
    void send(const uint8_t* buffer, uint32_t byteCount, const std::atomic<uint8_t>&,
              const stream::FeedHistory& held) override {
        std::lock_guard lock(mutex);
        sends.push_back(byteCount);
        // As a graph just mapped on `startVideoPid` does: the first call starts from the held
        // packets when they hold a key frame; with `waitsForKey`, the calls before one is held
        // leave their blocks to the history.
        const int pid = std::exchange(startVideoPid, stream::NoPid);
        if (pid != stream::NoPid && held.appendReplay(pid, stream::VideoCodecKind::H264, bytes)) {
            ++replays;
            return;
        }
        if (pid != stream::NoPid && waitsForKey) {
            startVideoPid = pid;
            sendsWhileWaiting.push_back(byteCount);
            return;
        }
        bytes.insert(bytes.end(), buffer, buffer + byteCount);
    }
    bool startPending() override {
        std::lock_guard lock(mutex);
        return startVideoPid != stream::NoPid;
    }
    std::mutex mutex;
    std::vector<uint32_t> buffers, sends, sendsWhileWaiting;
    std::vector<uint8_t> bytes;
    int startVideoPid = stream::NoPid;
    bool waitsForKey = false;
    int replays = 0;
};

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// How the handed-on blocks sit in the stream the source handed out.
// How `recorded`, cut in units of `unit` bytes (blocks, or packets), lies in `stream`.
struct Coverage {
    size_t blocks = 0;      // units found in the stream, in order
    size_t foreign = 0;     // units that are not the stream's bytes
    uint64_t firstAt = 0;   // where the first unit begins
    uint64_t skipped = 0;   // stream bytes between the first and the last unit that no unit holds
    uint64_t end = 0;       // where the last unit ends
};

inline Coverage cover(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& recorded,
                      size_t unit = stream::TsBlockSize) {
    Coverage c;
    size_t pos = 0;
    for (size_t b = 0; b + unit <= recorded.size(); b += unit) {
        const auto first = recorded.begin() + static_cast<std::ptrdiff_t>(b);
        const auto at = std::search(stream.begin() + static_cast<std::ptrdiff_t>(pos), stream.end(), first,
                                    first + static_cast<std::ptrdiff_t>(unit));
        if (at == stream.end()) {
            ++c.foreign;
            continue;
        }
        const size_t found = static_cast<size_t>(at - stream.begin());
        if (c.blocks == 0)
            c.firstAt = found;
        else
            c.skipped += found - pos;
        pos = found + unit;
        ++c.blocks;
    }
    c.end = pos;
    return c;
}

// Packets of `bytes` that are no transport packets, and whether the bytes are whole blocks.
inline size_t nonPackets(const std::vector<uint8_t>& bytes) {
    size_t n = bytes.size() % stream::TsBlockSize == 0 ? 0 : 1;
    for (size_t p = 0; p + stream::TsPacketSize <= bytes.size(); p += stream::TsPacketSize)
        if (!stream::IsTsPacket(bytes.data() + p))
            ++n;
    return n;
}

// Waits in real time until `done` holds or `seconds` pass, serving the GUI thread's queue.
inline bool waitUntil(const std::function<bool()>& done, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QCoreApplication::processEvents();
    return true;
}

// The emulated box with `file` on channel B at `rate` bytes/s, channel B opened, in the
// virtual time of `clock` (or real time when it is null), and a reader ready to resume.
class ReaderRig {
public:
    explicit ReaderRig(const std::vector<uint8_t>& file, uint64_t rate, platform::VirtualClock* clock) {
        if (clock)
            scopedClock_ = std::make_unique<platform::ScopedClock>(*clock);
        state.SymbolRateKs = 1000;
        state.AnalysisCaptureOn = 0;
        stream::setStreamWindow(&window);
        previousFeed_ = stream::setGraphFeedSink(&feed);
        previousNotifier_ = platform::setNotifier(&notifier);
        QDir::setCurrent(dir.path());

        auto s = std::make_unique<emu::TsFileSource>(file, rate, platform::clock().nowMicroseconds());
        source = s.get();
        source->setReadTap([this](const uint8_t* b, uint32_t n) {
            std::lock_guard lock(tapMutex_);
            tapped_.insert(tapped_.end(), b, b + n);
        });
        box.emplace();
        (*box)->setChannelBSource(std::move(s));
        box->openB();
    }
    ~ReaderRig() {
        stream::StopGetTSThread();
        stream::CloseRecordFile();
        stream::FreeTS_UDP();
        QCoreApplication::processEvents();
        box.reset();
        stream::setGraphFeedSink(previousFeed_);
        stream::setStreamWindow(nullptr);
        platform::setNotifier(previousNotifier_);
        QDir::setCurrent(QCoreApplication::applicationDirPath());
    }
    bool start() {
        if (!stream::StartGetTSThread(link(), state))
            return false;
        stream::TsReader()->Resume();
        return true;
    }
    // The bridge link the reader reads channel B through.
    hw::FtdiLink& link() { return box->link; }
    std::vector<uint8_t> tapped() {
        std::lock_guard lock(tapMutex_);
        return tapped_;
    }
    // Waits until the reader took `bytes` more from channel B.
    bool readMore(uint64_t bytes, double seconds = 30) {
        const uint64_t target = source->readBytes() + bytes;
        return waitUntil([&] { return source->readBytes() >= target; }, seconds);
    }
    // Resumes a new reader, lets it take `bytes` from channel B, stops it and closes the recording.
    bool run(uint64_t bytes, double seconds = 30) {
        const bool ok = start() && readMore(bytes, seconds);
        const bool stopped = stream::StopGetTSThread();
        stream::CloseRecordFile();
        return ok && stopped;
    }
    std::vector<uint8_t> recording() {
        const QString path = stream::RecordFilePath();
        return readFile((path.isEmpty() ? lastRecording() : path).toStdString());
    }
    QString lastRecording() const {
        const QStringList files = QDir(dir.path()).entryList({"*.TS"}, QDir::Files, QDir::Time);
        return files.isEmpty() ? QString() : dir.filePath(files.first());
    }

    // The stream state the reader is handed (outlives it: the destructor stops the reader).
    stream::StreamState state;
    QTemporaryDir dir;
    Window window;
    Feed feed;
    testsupport::RecordingNotifier notifier;
    std::optional<testsupport::InstalledBox> box;
    emu::TsFileSource* source = nullptr;

private:
    std::unique_ptr<platform::ScopedClock> scopedClock_;
    stream::GraphFeedSink* previousFeed_ = nullptr;
    platform::Notifier* previousNotifier_ = nullptr;
    std::mutex tapMutex_;
    std::vector<uint8_t> tapped_;
};

}  // namespace rig
