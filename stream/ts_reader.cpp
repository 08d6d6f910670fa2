#include "stream/ts_reader.h"

#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/waits.h"
#include "stream/playback_feed.h"
#include "stream/stream_state.h"
#include "stream/stream_window.h"
#include "stream/ts_align.h"
#include "stream/ts_capture.h"
#include "stream/ts_recording.h"
#include "stream/ts_udp.h"

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace stream {

static_assert(TsBlockSize == hw::TsBlockSize, "the bridge reads one block at most");

namespace {

constexpr uint32_t ChannelBTimeoutMs = 100;
constexpr uint32_t EmptyReadWaitMs = 3000;
constexpr uint64_t QueuePollUs = 8000;
constexpr uint64_t StartStopWaitUs = 500'000;
constexpr int32_t MinFeedBlocks = 2;
constexpr int32_t MaxFeedBlocks = 30;

class PlaybackGraphFeed : public GraphFeedSink {
public:
    void setBuffer(uint32_t byteCount) override { UniversalSourceSetBuffer(byteCount); }
    void send(const uint8_t* buffer, uint32_t byteCount, const std::atomic<uint8_t>& feedOn,
              const FeedHistory& held) override {
        UniversalSourceSendDataWhileOn(feedOn, buffer, byteCount, &held);
    }
    bool startPending() override { return UniversalSourceStartPending(); }
};

PlaybackGraphFeed playbackGraphFeed;
std::atomic<GraphFeedSink*> feedSink{&playbackGraphFeed};

void applyAnalysisTimer(bool enable) {
    if (StreamWindow* w = streamWindow())
        w->setAnalysisTimerEnabled(enable);
}

// Calls into the GUI thread queued and not yet run, and the state the last of them brings.
std::mutex syncMutex;
int pendingSyncCalls = 0;
bool lastPendingState = false;

// SyncAnalysisTimer as the reader calls it, without waiting: the request is taken now and
// travels with the call, so a later call cannot change what an earlier one does. A call that
// would bring the same state as the one queued last is left out.
void postSyncAnalysisTimer(StreamState& state) {
    const bool enable = state.AnalysisTimerRequest.exchange(0) != 0;
    if (!QCoreApplication::instance())
        return;
    {
        std::lock_guard lock(syncMutex);
        if (pendingSyncCalls > 0 && lastPendingState == enable)
            return;
        ++pendingSyncCalls;
        lastPendingState = enable;
    }
    postToGui([enable] {
        {
            std::lock_guard lock(syncMutex);
            --pendingSyncCalls;
        }
        applyAnalysisTimer(enable);
    });
}

uint64_t tickMs() { return platform::clock().nowMicroseconds() / 1000; }

std::unique_ptr<TGetTSThread> FGetTSThread;

// Held by the reader from its look at the reception generation to the end of what it hands on,
// and by the change of carrier while it counts: a change never falls between the two.
std::mutex receptionMutex;

}  // namespace

void MarkReceptionChange(StreamState& state) {
    std::lock_guard lock(receptionMutex);
    state.ReceptionGeneration.fetch_add(1);
}

GraphFeedSink* setGraphFeedSink(GraphFeedSink* sink) { return feedSink.exchange(sink ? sink : &playbackGraphFeed); }

void SyncAnalysisTimer(StreamState& state) { applyAnalysisTimer(state.AnalysisTimerRequest.exchange(0) != 0); }

// ------------------------------------------------------------------ channel B as the alignment reads it

class TGetTSThread::Channel : public TsByteChannel {
public:
    explicit Channel(TGetTSThread& thread) : thread_(thread) {}
    uint32_t read(uint32_t count) override {
        hw::FtdiLink& link = thread_.link_;
        joined_ = peeked_.has_value();
        if (!joined_)
            return hw::FtReadB(link, count);
        // The byte looked at comes first.
        joinedBuffer_[0] = *std::exchange(peeked_, std::nullopt);
        const uint32_t n = count > 1 ? hw::FtReadB(link, std::min(count, TsBlockSize) - 1) : 0;
        std::memcpy(joinedBuffer_.data() + 1, link.TsReadBuffer.data(), n);
        return n + 1;
    }
    const uint8_t* buffer() const override {
        return joined_ ? joinedBuffer_.data() : thread_.link_.TsReadBuffer.data();
    }
    bool waitForQueue(uint32_t minimum, uint32_t timeoutMs) override {
        return thread_.waitForQueueB(minimum, timeoutMs);
    }
    bool abandon() override { return thread_.Terminated() || thread_.gateClosed(); }
    // The stream's next byte when it is queued already, kept for the next read; none else.
    std::optional<uint8_t> peek() {
        hw::FtdiLink& link = thread_.link_;
        if (!peeked_ && hw::FtGetQueueStatusB(link) == 0 && link.QueueBytesB > 0 && hw::FtReadB(link, 1) == 1)
            peeked_ = link.TsReadBuffer[0];
        return peeked_;
    }

private:
    TGetTSThread& thread_;
    std::optional<uint8_t> peeked_;
    bool joined_ = false;  // the last read began with the byte looked at
    std::array<uint8_t, TsBlockSize> joinedBuffer_{};
};

struct TGetTSThread::UdpState {
    std::unique_ptr<QUdpSocket> socket;
    TsUdpSender* openedFor = nullptr;
};

// ------------------------------------------------------------------ the thread

TGetTSThread::TGetTSThread(hw::FtdiLink& link, StreamState& state)
    : link_(link), state_(state), receptionSeen_(state.ReceptionGeneration.load()) {
    // A slot after the first is read into only after a good block in the one before: a step
    // that fails without touching it must find it beginning as that block does.
    for (size_t k = 1; k < batch_.size(); ++k)
        batch_[k][0] = TsSyncByte;
    setObjectName(QStringLiteral("TGetTSThread"));
    start();
}

TGetTSThread::~TGetTSThread() {
    Terminate();
    WaitFor();
}

void TGetTSThread::Terminate() {
    terminated_.store(true);
    std::lock_guard lock(gateMutex_);
    gateChanged_.notify_all();
}

void TGetTSThread::Resume() {
    std::lock_guard lock(gateMutex_);
    open_ = true;
    gateChanged_.notify_all();
}

void TGetTSThread::Suspend() {
    std::lock_guard lock(gateMutex_);
    open_ = false;
}

bool TGetTSThread::Suspended() const { return gateClosed(); }

bool TGetTSThread::gateClosed() const {
    std::lock_guard lock(gateMutex_);
    return !open_;
}

bool TGetTSThread::WaitPaused(uint64_t boundUs) {
    std::unique_lock lock(gateMutex_);
    return pauseChanged_.wait_for(lock, std::chrono::microseconds(boundUs), [this] { return paused_.load() || ended_; });
}

bool TGetTSThread::WaitGoingOn(uint64_t boundUs) {
    std::unique_lock lock(gateMutex_);
    return pauseChanged_.wait_for(lock, std::chrono::microseconds(boundUs),
                                  [this] { return (open_ && !paused_.load()) || ended_; });
}

bool TGetTSThread::Ended() const {
    std::lock_guard lock(gateMutex_);
    return ended_;
}

void TGetTSThread::WaitFor() {
    // The thread never waits for the GUI thread; calls it queued are served by the event loop.
    wait();
}

bool TGetTSThread::gate() {
    std::unique_lock lock(gateMutex_);
    if (!open_ && !terminated_.load()) {
        paused_.store(true);
        pauseChanged_.notify_all();
        gateChanged_.wait(lock, [this] { return open_ || terminated_.load(); });
        gateWaited_ = true;
        paused_.store(false);
        pauseChanged_.notify_all();
    }
    return !terminated_.load();
}

void TGetTSThread::restartChannelB() {
    hw::FtStopInTaskB(link_);
    if (const uint32_t status = hw::FtPurgeRxB(link_); status != 0) {
        postMessage(QStringLiteral("no more USB device"));
        stopOnUsbError(status);
    }
    if (hw::FtRestartInTaskB(link_) != 0)
        postMessage(QStringLiteral("pb restart USB deviceB"));
    if (hw::FtSetTimeoutsB(link_, ChannelBTimeoutMs, ChannelBTimeoutMs) != 0)
        postMessage(QStringLiteral("pb DeviceB timeout"));
}

bool TGetTSThread::waitForQueueB(uint32_t minimum, uint32_t timeoutMs) {
    const uint64_t start = tickMs();
    uint64_t elapsed = 0;
    do {
        if (!gate())
            return false;
        if (const uint32_t status = hw::FtGetQueueStatusB(link_); status != 0)
            stopOnUsbError(status);
        elapsed = tickMs() - start;
        hw::DelayMicroseconds(QueuePollUs);
    } while (link_.QueueBytesB < minimum && elapsed <= timeoutMs);
    return link_.QueueBytesB >= minimum;
}

void TGetTSThread::stopOnUsbError(uint32_t status) {
    if (CloseRecordFile()) {
        state_.RecordArmed.store(0);
        postToGui([] {
            if (StreamWindow* w = streamWindow())
                w->setRecordLed(false);
        });
    }
    if (status == d2xx::FT_IO_ERROR) {
        state_.TsDataPresent.store(0);
        postToGui([] {
            if (StreamWindow* w = streamWindow())
                w->showTsDataLost();
        });
    }
    if (!usbErrorShown_) {
        usbErrorShown_ = true;
        postMemo1Line(QStringLiteral("Transport stream stopped: ") +
                      hw::FtErrorText(QStringLiteral("channel B"), status));
    }
    state_.TsThreadRunning.store(0);
    postSyncAnalysisTimer(state_);
}

uint32_t TGetTSThread::blocksWaiting() {
    if (hw::FtGetQueueStatusB(link_) != 0)
        return 0;
    return link_.QueueBytesB / TsBlockSize;
}

void TGetTSThread::handOn(const TsBlock* blocks, uint32_t count) {
    static_assert(sizeof(TsBlock) == TsBlockSize, "blocks lie back to back");
    const uint8_t* bytes = blocks[0].data();

    // Blocks read when the carrier changed may be the carrier's before: they go nowhere, not
    // even to the program analysis, which starts again at the change.
    const std::lock_guard reception(receptionMutex);
    if (startAfreshOnNewReception())
        return;

    // 1. Capture for the program analysis.
    const CaptureTally captured = CaptureBlocks(state_, blocks, count);
    for (uint32_t i = 0; i < captured.misaligned; ++i)
        IncrementErrorCount(state_.TsMisalignedCount);
    if (captured.first) {
        state_.AnalysisTimerRequest.store(1);
        postSyncAnalysisTimer(state_);
    }
    // Once the thread is terminated the block in hand goes no further; the ones read before it
    // were taken before the stop and go on.
    if (Terminated() && --count == 0)
        return;
    // Whole packets from here on: what is no packet is left out.
    const TsPacketPacker::Blocks whole = packer_.take(blocks, count, cutAfter_.data());
    if (whole.count == 0)
        return;
    blocks = whole.first;
    count = whole.count;
    bytes = blocks[0].data();

    // 2. Recording.
    RecordBlocks(state_, bytes, count);

    // 3. UDP, one datagram per block.
    TsUdpSender* sender = TsUdpClient();
    if (state_.UdpForwardOn.load() && sender && sender->connected() &&
        UdpRateAllowsSending(state_.SymbolRateKs.load(), state_.DetectedStandard.load())) {
        if (udp_->openedFor != sender) {
            udp_->socket = sender->openSendSocket();
            udp_->openedFor = sender;
        }
        if (udp_->socket)
            sender->send(*udp_->socket, bytes, count);  // a failed send is dropped
    }

    // 4. Playback graph, TotalBuffers blocks per call: straight from the batch when a whole
    // call's worth lies there, else gathered in the feed buffer. A graph that waits to start
    // takes the blocks as they come: it starts as soon as its key frame has come whole. Blocks
    // go into the feed history as they are sent or dropped, so that it ends with the blocks
    // of each call.
    const uint64_t now = platform::clock().nowMicroseconds();
    if (lastHandOnUs_ != 0)
        blockIntervalUs_ = (now - lastHandOnUs_) / count;
    lastHandOnUs_ = now;
    if (std::exchange(gateWaited_, false))
        feedHistory_.clear();
    const bool startPending = state_.GraphFeedOn.load() && feedSink.load()->startPending();
    if (startPending && feedIndex_ > 0) {
        sendFeed(feedBuffer_.data(), feedIndex_);
        feedIndex_ = 0;
    }
    for (uint32_t i = 0; i < count;) {
        if (!state_.GraphFeedOn.load()) {
            dropHeldFeed();
            feedHistory_.add(blocks[i].data(), size_t(count - i) * TsBlockSize, FeedTimeNs());
            break;
        }
        if (feedIndex_ == 0 && (count - i >= feedBlocks_ || startPending)) {
            const uint32_t n = std::min(count - i, feedBlocks_);
            sendFeed(blocks[i].data(), n);
            i += n;
            continue;
        }
        if (feedIndex_ == 0)
            feedHeldSinceUs_ = now;
        std::memcpy(feedBuffer_.data() + feedIndex_ * TsBlockSize, blocks[i].data(), TsBlockSize);
        ++i;
        if (++feedIndex_ >= feedBlocks_) {
            sendFeed(feedBuffer_.data(), feedBlocks_);
            feedIndex_ = 0;
        }
    }
}

void TGetTSThread::sendFeed(const uint8_t* data, uint32_t blocks) {
    feedHistory_.add(data, size_t(blocks) * TsBlockSize, FeedTimeNs());
    feedSink.load()->send(data, blocks * TsBlockSize, state_.GraphFeedOn, feedHistory_);
}

void TGetTSThread::dropHeldFeed() {
    feedHistory_.add(feedBuffer_.data(), size_t(feedIndex_) * TsBlockSize, FeedTimeNs());
    feedIndex_ = 0;
}

bool FeedDueNow(uint32_t held, uint64_t heldForUs, uint64_t blockIntervalUs) {
    return held > 0 && heldForUs + blockIntervalUs > FeedHoldUs;
}

bool TGetTSThread::startAfreshOnNewReception() {
    const uint32_t generation = state_.ReceptionGeneration.load();
    if (generation == receptionSeen_)
        return generation & 1;
    receptionSeen_ = generation;
    packer_.clear();
    feedIndex_ = 0;
    feedHistory_.clear();
    // What channel B holds came before the change (or while it was made).
    if (!(generation & 1))
        restartChannelB();
    return true;
}

void TGetTSThread::sendHeldFeedIfDue() {
    const std::lock_guard reception(receptionMutex);
    if (startAfreshOnNewReception())
        return;
    if (!state_.GraphFeedOn.load()) {
        dropHeldFeed();
        return;
    }
    // A graph that has just started takes the held blocks now rather than with the next one
    // (which on a narrow carrier comes up to half a second later).
    if (feedIndex_ == 0) {
        if (GraphFeedSink* sink = feedSink.load(); sink->startPending())
            sink->send(feedBuffer_.data(), 0, state_.GraphFeedOn, feedHistory_);
        return;
    }
    if (!FeedDueNow(feedIndex_, platform::clock().nowMicroseconds() - feedHeldSinceUs_, blockIntervalUs_))
        return;
    sendFeed(feedBuffer_.data(), feedIndex_);
    feedIndex_ = 0;
}

void TGetTSThread::run() {
    UdpState udp;
    udp_ = &udp;
    if (gate()) {
        state_.TsThreadRunning.store(1);
        feedBlocks_ = static_cast<uint32_t>(std::clamp(state_.TotalBuffers.load(), MinFeedBlocks, MaxFeedBlocks));
        if (state_.GraphFeedOn.load())
            feedSink.load()->setBuffer(feedBlocks_ * TsBlockSize);
        link_.ShowFtErrors.store(0);
        uint32_t total = 0;
        restartChannelB();

        Channel channel(*this);
        while (!Terminated()) {
            dropHeldFeed();  // a partly filled feed buffer is not sent
            if (!gate())
                break;
            uint32_t waiting = 0;
            for (;;) {
                // One block, waited for if it must be, and the further ones already waiting.
                uint32_t held = 0;
                bool good = true;
                do {
                    int firstByte = -1;
                    good = ReadAlignedBlock(state_, channel, batch_[held], &firstByte);
                    if (held > 0)
                        cutAfter_[held - 1] = firstByte >= 0 && firstByte != TsSyncByte;
                    if (good) {
                        cutAfter_[held] = false;  // not known yet
                        ++held;
                        total += state_.TsLastRead.load();
                        state_.TsTotalBytes.store(total);
                    }
                } while (good && held < std::min(waiting, ReaderBatchBlocks) && !Terminated());
                // Whether a sync byte follows the last block, when the next byte is queued already.
                if (good && held > 0)
                    if (const std::optional<uint8_t> next = channel.peek())
                        cutAfter_[held - 1] = *next != TsSyncByte;
                if (held > 0) {
                    usbErrorShown_ = false;
                    handOn(batch_.data(), held);
                }
                if (!good || Terminated() || !gate())
                    break;
                waiting = blocksWaiting();
                if (waiting == 0) {
                    sendHeldFeedIfDue();
                    platform::clock().nap(ReaderNapUs);
                    if (Terminated() || !gate())
                        break;
                    waiting = blocksWaiting();
                }
            }
            if (state_.TsLastRead.load() == 0 && !Terminated())
                waitForQueueB(TsBlockSize, EmptyReadWaitMs);
        }
    }
    state_.AnalysisTimerRequest.store(0);
    state_.TsThreadRunning.store(0);
    postSyncAnalysisTimer(state_);
    udp.socket.reset();  // closed in the thread that opened it
    udp_ = nullptr;
    std::lock_guard lock(gateMutex_);
    ended_ = true;
    pauseChanged_.notify_all();
}

// ------------------------------------------------------------------ the reader of the program

TGetTSThread* TsReader() { return FGetTSThread.get(); }

namespace {

// Waits on the clock until the terminated thread has ended, at most `boundUs`, doing the
// thread's work meanwhile as a long wait does.
void waitEnded(const TGetTSThread& thread, uint64_t boundUs) {
    constexpr uint64_t StepUs = 2'000;
    platform::Clock& clock = platform::clock();
    platform::waitFor(boundUs, [&](uint64_t sliceUs) {
        const uint64_t end = clock.nowMicroseconds() + sliceUs;
        while (!thread.Ended()) {
            const uint64_t now = clock.nowMicroseconds();
            if (now >= end)
                return false;
            clock.sleepMicroseconds(std::min(end - now, StepUs));
        }
        return true;
    });
}

// Terminate, wait (until the end, at most StartStopWaitUs), resume when suspended, wait
// `afterResumeUs`, wait for the end, free.
bool endReader(uint64_t afterResumeUs) {
    if (!FGetTSThread)
        return true;
    FGetTSThread->Terminate();
    // The thread ends within its channel-B read: the wait is over once it has.
    waitEnded(*FGetTSThread, StartStopWaitUs);
    if (FGetTSThread->Suspended())
        FGetTSThread->Resume();
    if (!hw::DelayMicroseconds(afterResumeUs))
        return false;
    FGetTSThread->WaitFor();
    StreamState& state = FGetTSThread->state();
    FGetTSThread.reset();
    state.ReaderEndedUs.store(platform::clock().nowMicroseconds());
    state.ReaderEnded.store(1);
    return true;
}

// The start's wait parts a new reader from the one before on channel B by StartStopWaitUs. A
// reader freed before the start (Reset NIM's, seconds earlier) has had that time, or part of
// it, since: only the rest is waited. Without one, the whole wait.
uint64_t startWaitUs(const StreamState& state) {
    if (!state.ReaderEnded.load())
        return StartStopWaitUs;
    const uint64_t now = platform::clock().nowMicroseconds(), endedUs = state.ReaderEndedUs.load();
    const uint64_t since = now >= endedUs ? now - endedUs : 0;
    return since >= StartStopWaitUs ? 0 : StartStopWaitUs - since;
}

}  // namespace

bool StartGetTSThread(hw::FtdiLink& link, StreamState& state) {
    // A reader it replaces itself is followed by the whole wait.
    const uint64_t waitUs = FGetTSThread ? StartStopWaitUs : startWaitUs(state);
    if (!endReader(StartStopWaitUs))
        return false;
    if (!hw::DelayMicroseconds(waitUs))
        return false;
    FGetTSThread = std::make_unique<TGetTSThread>(link, state);  // paused at its gate
    state.TsLastRead.store(0);
    state.TsDataPresent.store(0);
    state.TsThreadRunning.store(0);
    return true;
}

bool StopGetTSThread(uint64_t settleUs) { return endReader(settleUs); }

}  // namespace stream
