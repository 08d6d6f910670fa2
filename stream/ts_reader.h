#pragma once
// The transport-stream reader thread: takes the stream from channel B of the bridge, cuts it
// into aligned blocks of seven packets and hands every good block, in this order, to the
// capture buffer, the recording, the UDP sender and the playback graph.
//
// The blocks already waiting on channel B are read one by one and handed on together (up to
// ReaderBatchBlocks): one capture lock, one recording write and one call for their datagrams.
// When none is waiting the reader naps ReaderNapUs first, so that at high rates a batch
// gathers in the meantime; a block is never held longer than that.
//
// It pauses only at its own safe points: the measurement pass closes and opens its gate
// (Suspend / Resume) as the demodulator's TS lock goes and comes. Calls into the GUI
// thread are queued, never waited for.

#include "stream/feed_history.h"
#include "stream/stream_state.h"
#include "stream/ts_align.h"
#include "stream/ts_block.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace hw {
struct FtdiLink;
}  // namespace hw

namespace stream {

constexpr uint32_t ReaderBatchBlocks = 64;
constexpr uint64_t ReaderNapUs = 5000;

// The graph is fed TotalBuffers blocks per call, but a block waits no longer than
// FeedHoldUs for the call to fill: on a narrow carrier one block comes every 120 ms (66 kS/s)
// and ten would hold the picture back more than a second. When the reader runs out of
// waiting blocks, the ones held go at once if the next block, at the pace the last ones came,
// would come after that time.
constexpr uint64_t FeedHoldUs = 100'000;
// Whether `held` blocks, the first held for `heldForUs`, go now (blocks come every
// `blockIntervalUs`).
bool FeedDueNow(uint32_t held, uint64_t heldForUs, uint64_t blockIntervalUs);

// Where the reader feeds the playback graph (the graph's push source unless replaced).
class GraphFeedSink {
public:
    virtual ~GraphFeedSink() = default;
    virtual void setBuffer(uint32_t byteCount) = 0;
    // Sends while the feed switch `feedOn` is on (checked again where the graph is entered).
    // `held` holds the blocks the feed has had since the stream (re)started, ending with these.
    virtual void send(const uint8_t* buffer, uint32_t byteCount, const std::atomic<uint8_t>& feedOn,
                      const FeedHistory& held) = 0;
    // A graph started since the last call waits for the held blocks: the reader sends it each
    // block as it comes, and when it has no block to send, a call without any so that it gets
    // them at once.
    virtual bool startPending() = 0;
};
// Replaces the sink (null restores the playback graph's); returns the previous one.
GraphFeedSink* setGraphFeedSink(GraphFeedSink* sink);

class TGetTSThread : public QThread {
public:
    // Starts the thread, which waits at its gate until the first Resume; it reads channel B
    // of the link.
    TGetTSThread(hw::FtdiLink& link, StreamState& state);
    // Terminates the thread and waits for its end.
    ~TGetTSThread() override;

    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    // Opens the gate: the thread goes on.
    void Resume();
    // Closes the gate: the thread pauses at its next safe point (between blocks, in a queue wait).
    void Suspend();
    bool Suspended() const;
    // The thread is paused at its gate now.
    bool Paused() const { return paused_.load(); }
    // After Suspend: waits until the thread is paused at its gate, or has ended, at most
    // `boundUs` (real time); false when the bound ran out first.
    bool WaitPaused(uint64_t boundUs);
    // After Resume: waits until the thread has gone on through its gate, or has ended, at
    // most `boundUs`; false when the bound ran out first.
    bool WaitGoingOn(uint64_t boundUs);
    // The thread has ended its work (it is ending or gone).
    bool Ended() const;
    // Waits for the end of the thread (which never waits for the GUI thread).
    void WaitFor();
    StreamState& state() const { return state_; }

protected:
    void run() override;

private:
    class Channel;
    // Waits while the gate is closed; false once the thread is terminated.
    bool gate();
    bool gateClosed() const;
    void restartChannelB();
    bool waitForQueueB(uint32_t minimum, uint32_t timeoutMs);
    // Whole blocks waiting on channel B now (0 when the status cannot be read).
    uint32_t blocksWaiting();
    void stopOnUsbError(uint32_t status);
    void handOn(const TsBlock* blocks, uint32_t count);
    // Sends the blocks held for the graph when they may wait no longer (FeedDueNow).
    void sendHeldFeedIfDue();
    // Sends `blocks` blocks to the graph after adding them to the feed history.
    void sendFeed(const uint8_t* data, uint32_t blocks);
    // The blocks gathered for the graph go to the feed history only, unsent.
    void dropHeldFeed();
    // At a change of carrier (StreamState::ReceptionGeneration): the packets waiting, the
    // blocks held, the history and, once the change is made, what channel B holds are the
    // carrier's before, and go. True while the blocks in hand are to go no further.
    bool startAfreshOnNewReception();

    hw::FtdiLink& link_;
    StreamState& state_;
    mutable std::mutex gateMutex_;
    std::condition_variable gateChanged_;
    std::condition_variable pauseChanged_;  // paused_ or ended_ changed
    bool open_ = false;
    bool ended_ = false;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> paused_{false};

    // Good blocks read and not yet handed on.
    std::array<TsBlock, ReaderBatchBlocks> batch_{};
    // Per block of the batch: the byte read after it is no sync byte (its last packet is cut).
    std::array<bool, ReaderBatchBlocks> cutAfter_{};
    TsPacketPacker packer_;
    // Graph feed, for the life of the thread.
    std::array<uint8_t, TsBlockSize * 30> feedBuffer_{};
    uint32_t feedIndex_ = 0;
    uint32_t feedBlocks_ = 10;
    uint64_t feedHeldSinceUs_ = 0;  // clock time of the first block held
    uint64_t lastHandOnUs_ = 0;     // clock time of the last blocks handed on
    uint64_t blockIntervalUs_ = 0;  // time between blocks, as they came last
    // Every block the feed took since the stream (re)started, sent or not, in order; it
    // starts again when the thread has waited at its gate.
    FeedHistory feedHistory_;
    bool gateWaited_ = false;
    uint32_t receptionSeen_ = 0;  // StreamState::ReceptionGeneration as last seen
    // The reader's own UDP socket and whether a USB error was already reported.
    struct UdpState;
    UdpState* udp_ = nullptr;
    bool usbErrorShown_ = false;
};

// A step of a change of carrier (StreamState::ReceptionGeneration), counted while the reader
// hands nothing on: what it hands on after has seen the step.
void MarkReceptionChange(StreamState& state);

// On the GUI thread: TmrAnalyseDVB follows AnalysisTimerRequest, which is then cleared.
void SyncAnalysisTimer(StreamState& state);

// The reader of the program (null when none).
TGetTSThread* TsReader();
// Replaces any reader by a new one on the link's channel B, paused at its gate; false when
// a wait failed (the routine then ends there). The new reader comes 500 ms after the end of
// the one before: after one it replaces, that whole wait; after one stopped earlier, what is
// left of it (nothing after a Reset NIM's re-bring-up); before the first one, the whole wait.
bool StartGetTSThread(hw::FtdiLink& link, StreamState& state);
// Stops and frees the reader (terminate, wait, resume when suspended, wait `settleUs`, wait
// for its end); false when a wait failed.
bool StopGetTSThread(uint64_t settleUs = 20'000);

}  // namespace stream
