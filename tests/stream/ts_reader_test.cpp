// The reader thread on the emulated box: every aligned block reaches the recording, the
// capture, the UDP sender and the graph feed; faults of channel B are counted and survived;
// the gate pauses it between blocks.
#include "reader_rig.h"

#include <gtest/gtest.h>

#include <QUdpSocket>
#include <sys/resource.h>

#include <csignal>
#include <set>
#include <string>

using namespace stream;

namespace {

std::vector<uint8_t> fixtureBytes(const std::string& name) { return rig::readFile(testdata::fixture(name)); }

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testdata::fixtureExists("two_programs.ts"))
            GTEST_FAIL() << "fixtures missing in VARKENDALE_TEST_DATA: run tools/make-fixtures.sh";
        file = fixtureBytes("two_programs.ts");
    }
    std::vector<uint8_t> file;
    platform::VirtualClock clock;
};

// The capture emptied and on, holding at most `maximum` + 1 blocks.
void captureOn(StreamState& s, uint16_t maximum = AnalysisMaxLimit) {
    InitAnalyseBuffer(s);
    s.AnalysisMax = maximum;
    s.AnalysisCaptureOn = 1;
}

// Recording armed and the graph fed two blocks a call.
void recordAndFeed(StreamState& s) {
    s.RecordArmed = 1;
    s.GraphFeedOn = 1;
    s.TotalBuffers = 2;
}

TEST_F(ReaderTest, HandsOnEveryBlockOfACleanStream) {
    rig::ReaderRig r(file, 250'000, &clock);
    StreamState& s = r.state;
    recordAndFeed(s);
    ASSERT_TRUE(r.run(400 * TsBlockSize));

    const auto stream = r.tapped();
    const auto recorded = r.recording();
    ASSERT_EQ(recorded.size() % TsBlockSize, 0u);
    const rig::Coverage c = rig::cover(stream, recorded);
    EXPECT_GE(c.blocks, 399u);
    EXPECT_EQ(c.foreign, 0u);
    EXPECT_EQ(c.skipped, 0u) << "aligned blocks were lost";
    EXPECT_LT(c.firstAt, TsBlockSize + 188u);
    // (The byte after the last block may have been looked at.)
    EXPECT_GE(c.end + TsBlockSize + 1, stream.size()) << "the reader stopped taking blocks before the end";
    // The graph gets the same blocks, two per call.
    {
        std::lock_guard lock(r.feed.mutex);
        EXPECT_EQ(r.feed.buffers, std::vector<uint32_t>{2 * TsBlockSize});
        ASSERT_FALSE(r.feed.sends.empty());
        // The last may carry the one block held when the reader was stopped: it goes when due.
        for (size_t i = 0; i + 1 < r.feed.sends.size(); ++i)
            EXPECT_EQ(r.feed.sends[i], 2 * TsBlockSize) << "send " << i;
        EXPECT_GE(r.feed.sends.back(), TsBlockSize);
        EXPECT_LE(r.feed.sends.back(), 2 * TsBlockSize);
        EXPECT_EQ(rig::cover(stream, r.feed.bytes).skipped, 0u);
    }
    EXPECT_EQ(s.TsMisalignedCount.load(), 0);
    EXPECT_EQ(s.TsShortCount.load(), 0);
    EXPECT_EQ(s.TsThreadRunning.load(), 0);
    EXPECT_EQ(s.TsTotalBytes.load() % TsBlockSize, 0u);
    EXPECT_GE(s.TsTotalBytes.load(), recorded.size());
}

// Rates from a slow DVB-S carrier to the fastest the box delivers.
TEST_F(ReaderTest, AnyRateTheBoxDeliversLosesNoBlock) {
    struct Case {
        uint64_t rate;
        int32_t symbolRateKs;
    };
    for (const Case c : {Case{2'000, 100}, Case{12'000, 150}, Case{250'000, 2000}, Case{emu::ChannelBMaxByteRate, 45000}}) {
        SCOPED_TRACE(c.rate);
        rig::ReaderRig r(file, c.rate, &clock);
        StreamState& s = r.state;
        s.RecordArmed = 1;
        s.SymbolRateKs = c.symbolRateKs;
        ASSERT_TRUE(r.start());
        ASSERT_TRUE(r.readMore(1));
        const uint64_t purgedAtStart = r.source->lostBytes();
        ASSERT_TRUE(r.readMore(60 * TsBlockSize, 60));
        ASSERT_TRUE(StopGetTSThread());
        CloseRecordFile();
        const rig::Coverage cov = rig::cover(r.tapped(), r.recording());
        EXPECT_GE(cov.blocks, 55u);
        EXPECT_EQ(cov.foreign, 0u);
        EXPECT_EQ(cov.skipped, 0u);
        EXPECT_EQ(r.source->lostBytes(), purgedAtStart) << "bytes lost while reading";
    }
}

// The packets of `bytes` that are not packets of the file `file` (a cut packet is none).
size_t packetsNotOf(const std::vector<uint8_t>& file, const std::vector<uint8_t>& bytes) {
    std::set<std::string> packets;
    for (size_t p = 0; p + TsPacketSize <= file.size(); p += TsPacketSize)
        packets.emplace(reinterpret_cast<const char*>(file.data() + p), TsPacketSize);
    size_t foreign = 0;
    for (size_t p = 0; p + TsPacketSize <= bytes.size(); p += TsPacketSize)
        foreign += packets.count(std::string(reinterpret_cast<const char*>(bytes.data() + p), TsPacketSize)) == 0;
    return foreign;
}

struct FaultCase {
    const char* name;
    std::function<void(emu::TsFileSource&, uint64_t startUs, uint64_t startByte)> inject;
    int32_t symbolRateKs;
    uint64_t maxSkipped;  // stream bytes the fault may cost
    std::function<void(const StreamState&)> counters;
};

TEST_F(ReaderTest, SurvivesEveryFaultOfChannelB) {
    const uint64_t rate = 250'000;
    const std::vector<FaultCase> cases = {
        {"bytes that break the alignment (inside the fourth block)",
         [](emu::TsFileSource& s, uint64_t, uint64_t at) { s.insertBytes(at + 3 * TsBlockSize + 500, 77); }, 2000,
         2 * TsBlockSize, [](const StreamState& s) { EXPECT_GE(s.TsMisalignedCount.load(), 1); }},
        {"lost sync for 40 packets (from the third packet of the fourth block)",
         [](emu::TsFileSource& s, uint64_t, uint64_t at) { s.loseSync(at + 3 * TsBlockSize + 2 * 188, 40 * 188); },
         2000, 40 * 188 + 3 * TsBlockSize, [](const StreamState& s) { EXPECT_GE(s.TsMisalignedCount.load(), 1); }},
        {"short reads of 800 bytes",
         [](emu::TsFileSource& s, uint64_t t, uint64_t) { s.shortReads(t + 200'000, t + 2'200'000, 800, 150'000); },
         2000, 4 * TsBlockSize, [](const StreamState& s) { EXPECT_EQ(s.TsShortCount.load(), 0); }},
        {"very short reads of 300 bytes at 2000 kS/s",
         [](emu::TsFileSource& s, uint64_t t, uint64_t) { s.shortReads(t + 200'000, t + 2'200'000, 300, 150'000); },
         2000, 14 * 300 + 2 * TsBlockSize,
         [](const StreamState& s) {
             EXPECT_GE(s.TsVeryShortCount.load(), 5);
             EXPECT_EQ(s.TsDirectRead.load(), 1);
         }},
        {"very short reads of 300 bytes at 300 kS/s (queued mode)",
         [](emu::TsFileSource& s, uint64_t t, uint64_t) { s.shortReads(t + 200'000, t + 2'200'000, 300, 150'000); },
         300, 2 * 300 + 2 * TsBlockSize,
         [](const StreamState& s) {
             EXPECT_GE(s.TsVeryShortCount.load(), 1);
             EXPECT_EQ(s.TsDirectRead.load(), 0);
         }},
        {"a stall of four seconds",
         [](emu::TsFileSource& s, uint64_t t, uint64_t) { s.stall(t + 200'000, t + 4'200'000); }, 2000, 2 * TsBlockSize,
         [](const StreamState&) {}},
    };
    for (const FaultCase& fault : cases) {
        SCOPED_TRACE(fault.name);
        rig::ReaderRig r(file, rate, &clock);
        StreamState& s = r.state;
        s.RecordArmed = 1;
        captureOn(s);  // misaligned blocks are counted where the capture looks at them
        s.SymbolRateKs = fault.symbolRateKs;
        ASSERT_TRUE(r.start());
        ASSERT_TRUE(r.readMore(1));
        // Paused between two blocks: the next read begins a block at a known stream position.
        TsReader()->Suspend();
        ASSERT_TRUE(rig::waitUntil([] { return TsReader()->Paused(); }));
        fault.inject(*r.source, clock.nowMicroseconds(), r.source->readBytes() + r.source->lostBytes());
        TsReader()->Resume();
        ASSERT_TRUE(r.readMore(2'000'000, 60));
        EXPECT_EQ(s.TsThreadRunning.load(), 1);
        ASSERT_TRUE(StopGetTSThread());
        CloseRecordFile();
        // Whole packets of the stream, in order, and none that is no packet or is cut.
        const auto recorded = r.recording();
        EXPECT_EQ(rig::nonPackets(recorded), 0u);
        EXPECT_EQ(packetsNotOf(file, recorded), 0u);
        const rig::Coverage c = rig::cover(r.tapped(), recorded, TsPacketSize);
        EXPECT_EQ(c.foreign, 0u);
        EXPECT_LE(c.skipped, fault.maxSkipped);
        EXPECT_GE(c.end + 2 * TsBlockSize, r.tapped().size()) << "no block taken after the fault";
        fault.counters(s);
        s.AnalysisCaptureOn = 0;
    }
}

// Bytes inserted into the last packet of a block: where no sync byte follows it, the cut packet
// reaches neither the recording nor the graph, whether the next block is read in the same batch
// or the batch ends with that block and the next byte is queued already.
TEST_F(ReaderTest, APacketCutAtTheEndOfABlockIsLeftOutWhenTheNextByteIsAtHand) {
    const struct {
        const char* what;
        uint32_t block;        // the cut block, from the first read after the pause (0)
        uint64_t queuedBytes;  // queued when the reader goes on (0: a second's worth)
    } cases[] = {
        {"the next block in the same batch", 5, 0},
        {"the batch ends with that block", 3, 4 * TsBlockSize + 77 + 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig::ReaderRig r(file, 250'000, &clock);
        recordAndFeed(r.state);
        ASSERT_TRUE(r.start());
        ASSERT_TRUE(r.readMore(1));
        TsReader()->Suspend();
        ASSERT_TRUE(rig::waitUntil([] { return TsReader()->Paused(); }));
        const uint64_t at = r.source->readBytes() + r.source->lostBytes();
        r.source->insertBytes(at + c.block * TsBlockSize + 6 * 188 + 60, 77);
        // Time for the bytes to queue up: the reader takes the whole blocks in one batch.
        const uint64_t queued = r.source->available(clock.nowMicroseconds());
        clock.advance(c.queuedBytes == 0 ? 1'000'000 : (c.queuedBytes - std::min(c.queuedBytes, queued)) * 4);
        TsReader()->Resume();
        ASSERT_TRUE(r.readMore(40 * TsBlockSize, 60));
        ASSERT_TRUE(StopGetTSThread());
        CloseRecordFile();
        const auto recorded = r.recording();
        ASSERT_GE(recorded.size(), 30u * TsBlockSize);
        EXPECT_EQ(packetsNotOf(file, recorded), 0u);
        std::lock_guard lock(r.feed.mutex);
        EXPECT_EQ(packetsNotOf(file, r.feed.bytes), 0u);
    }
}

TEST_F(ReaderTest, UnpluggedBoxStopsTheStreamAndKeepsTheRecording) {
    rig::ReaderRig r(file, 250'000, &clock);
    StreamState& s = r.state;
    s.RecordArmed = 1;
    r.source->unplugAt(clock.nowMicroseconds() + 1'000'000);
    s.TsDataPresent = 1;
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(rig::waitUntil([&] { return s.TsThreadRunning.load() == 0 && s.TsDataPresent.load() == 0; }));
    ASSERT_TRUE(rig::waitUntil([&] { return r.window.dataLost > 0 && !r.window.memo.isEmpty(); }));
    EXPECT_TRUE(r.window.memo.last().startsWith("Transport stream stopped: ")) << r.window.memo.last().toStdString();
    EXPECT_EQ(s.RecordArmed.load(), 0);
    EXPECT_FALSE(RecordFileOpen());
    // The reader goes on waiting for the box and stops cleanly.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(StopGetTSThread());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    const auto recorded = rig::readFile(r.lastRecording().toStdString());
    ASSERT_FALSE(recorded.empty());
    ASSERT_EQ(recorded.size() % TsBlockSize, 0u);
    const rig::Coverage c = rig::cover(r.tapped(), recorded);
    EXPECT_EQ(c.foreign, 0u);
    EXPECT_EQ(c.skipped, 0u);
    EXPECT_EQ(r.window.memo.filter("Transport stream stopped").size(), 1);
}

TEST_F(ReaderTest, GatePausesBetweenBlocksAndLosesNothing) {
    rig::ReaderRig r(file, 250'000, &clock);
    StreamState& s = r.state;
    s.RecordArmed = 1;
    ASSERT_TRUE(StartGetTSThread(r.link(), s));
    TGetTSThread* reader = TsReader();
    ASSERT_TRUE(rig::waitUntil([&] { return reader->Paused(); }));
    EXPECT_EQ(r.source->readBytes(), 0u) << "a new reader waits for its first resume";
    reader->Resume();
    ASSERT_TRUE(r.readMore(50 * TsBlockSize));
    const uint64_t purgedAtStart = r.source->lostBytes();
    reader->Suspend();
    ASSERT_TRUE(rig::waitUntil([&] { return reader->Paused(); }));
    const uint64_t readAtPause = r.source->readBytes();
    const auto recordedAtPause = r.recording().size();
    clock.advance(2'000'000);  // the stream goes on arriving meanwhile
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(r.source->readBytes(), readAtPause);
    EXPECT_EQ(r.recording().size(), recordedAtPause);
    reader->Resume();
    ASSERT_TRUE(r.readMore(600'000));
    ASSERT_TRUE(StopGetTSThread());
    CloseRecordFile();
    const rig::Coverage c = rig::cover(r.tapped(), r.recording());
    EXPECT_EQ(c.skipped, 0u);
    EXPECT_EQ(r.source->lostBytes(), purgedAtStart);
}

TEST_F(ReaderTest, TerminateReachesAPausedReader) {
    rig::ReaderRig r(file, 250'000, &clock);
    StreamState& s = r.state;
    ASSERT_TRUE(StartGetTSThread(r.link(), s));
    ASSERT_TRUE(rig::waitUntil([] { return TsReader()->Paused(); }));
    const auto t0 = std::chrono::steady_clock::now();
    TsReader()->Terminate();
    TsReader()->WaitFor();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(r.source->readBytes(), 0u);
}

TEST_F(ReaderTest, CaptureTakesAnalysisMaxPlusOneBlocksAndEnablesTheTimerOnce) {
    rig::ReaderRig r(file, 250'000, &clock);
    StreamState& s = r.state;
    captureOn(s, 5);
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.readMore(40 * TsBlockSize));
    ASSERT_TRUE(rig::waitUntil([&] { return !r.window.timer.isEmpty(); }));
    EXPECT_EQ(s.AnalysisCount.load(), 6);
    EXPECT_EQ(r.window.timer, QList<bool>{true});
    for (uint32_t b = 0; b < 6; ++b)
        EXPECT_TRUE(AllPacketStartsSynced(AnalysisBuffer[b].data()));
    ASSERT_TRUE(StopGetTSThread());
    QCoreApplication::processEvents();
    EXPECT_EQ(r.window.timer, (QList<bool>{true, false})) << "the loop's end disables the timer";
    s.AnalysisCaptureOn = 0;
}

// The blocks read while a change of carrier is made are the carrier's before: the analysis,
// which starts again at the change, never captures them; once it is made, it captures again.
TEST_F(ReaderTest, BlocksReadWhileTheCarrierChangesAreNotCaptured) {
    rig::ReaderRig r(file, 250'000, &clock);
    StreamState& s = r.state;
    captureOn(s);
    MarkReceptionChange(s);  // under way
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.readMore(40 * TsBlockSize));
    EXPECT_EQ(s.AnalysisCount.load(), 0);

    MarkReceptionChange(s);  // made
    ASSERT_TRUE(r.readMore(40 * TsBlockSize));
    EXPECT_TRUE(rig::waitUntil([&] { return s.AnalysisCount.load() > 0; }));
    s.AnalysisCaptureOn = 0;
}

// The first captured block enables the analysis timer, a USB error disables it again: the
// GUI thread, busy meanwhile, must end with the timer off, whenever it serves the calls.
TEST_F(ReaderTest, UsbErrorAfterTheFirstCapturedBlockLeavesTheAnalysisTimerOff) {
    rig::ReaderRig r(file, 250'000, &clock);
    StreamState& s = r.state;
    captureOn(s);
    // The start waits 500 ms; the box goes 200 ms after the reader began.
    r.source->unplugAt(clock.nowMicroseconds() + 700'000);
    ASSERT_TRUE(r.start());
    // No events served until the reader has captured and then lost the stream.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(s.AnalysisCount.load() > 0 && s.TsThreadRunning.load() == 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(s.AnalysisCount.load(), 0);
    ASSERT_EQ(s.TsThreadRunning.load(), 0);
    QCoreApplication::processEvents();
    ASSERT_FALSE(r.window.timer.isEmpty());
    EXPECT_TRUE(r.window.timer.first()) << "the first captured block enables the timer";
    EXPECT_FALSE(r.window.timer.last()) << "the USB error disables it";
    EXPECT_EQ(s.AnalysisTimerRequest.load(), 0);
    s.AnalysisCaptureOn = 0;
}

// A stop waits for the reader's end, not a fixed time: a reader that has already ended costs
// the stop only its settling time after the resume.
TEST_F(ReaderTest, AStopWaitsOnlyUntilTheReaderHasEnded) {
    rig::ReaderRig r(file, 250'000, &clock);
    ASSERT_TRUE(StartGetTSThread(r.link(), r.state));
    ASSERT_TRUE(rig::waitUntil([] { return TsReader()->Paused(); }));
    TsReader()->Terminate();
    ASSERT_TRUE(rig::waitUntil([] { return TsReader()->Ended(); }));
    const uint64_t before = clock.nowMicroseconds();
    ASSERT_TRUE(StopGetTSThread(20'000));
    EXPECT_EQ(clock.nowMicroseconds() - before, 20'000u);
    EXPECT_EQ(TsReader(), nullptr);
}

// A new reader comes 500 ms after the end of the one before: after one freed earlier only
// what is left of that time is waited (nothing seconds later, as at the end of a Reset NIM);
// after one the start replaces itself, the whole of it.
TEST_F(ReaderTest, AStartWaitsWhatIsLeftOfHalfASecondSinceTheReaderBeforeEnded) {
    rig::ReaderRig r(file, 250'000, &clock);
    struct Case {
        uint64_t sinceEndUs;
        uint64_t waitUs;
    };
    for (const Case c :
         {Case{0, 500'000}, Case{100'000, 400'000}, Case{499'000, 1'000}, Case{500'000, 0}, Case{3'000'000, 0}}) {
        ASSERT_TRUE(StartGetTSThread(r.link(), r.state));
        ASSERT_TRUE(StopGetTSThread());
        clock.advance(c.sinceEndUs);
        const uint64_t before = clock.nowMicroseconds();
        ASSERT_TRUE(StartGetTSThread(r.link(), r.state));
        EXPECT_EQ(clock.nowMicroseconds() - before, c.waitUs) << c.sinceEndUs << " us after the end";
        ASSERT_TRUE(StopGetTSThread());
    }
    // Replacing a reader: its end, then the whole wait.
    ASSERT_TRUE(StartGetTSThread(r.link(), r.state));
    clock.advance(3'000'000);
    const uint64_t before = clock.nowMicroseconds();
    ASSERT_TRUE(StartGetTSThread(r.link(), r.state));
    EXPECT_GE(clock.nowMicroseconds() - before, 2 * 500'000u);  // the end's own 500 ms and the start's
}

// The block's other packets are still recorded: five of the seven, as the packet before the
// damaged one has no sync byte after it and may be cut.
TEST_F(ReaderTest, MisalignedBlockIsNotCapturedButItsPacketsAreRecorded) {
    // A stream whose fourth packet of every seventh has a wrong sync byte.
    std::vector<uint8_t> damaged(file.begin(), file.begin() + 100 * TsBlockSize);
    for (size_t b = 0; b < 100; ++b)
        damaged[b * TsBlockSize + 3 * 188] = 0x00;
    rig::ReaderRig r(damaged, 250'000, &clock);
    StreamState& s = r.state;
    captureOn(s, 100);
    s.RecordArmed = 1;
    ASSERT_TRUE(r.run(30 * TsBlockSize));
    EXPECT_EQ(s.AnalysisCount.load(), 0);
    EXPECT_GE(s.TsMisalignedCount.load(), 25);
    const auto recorded = r.recording();
    EXPECT_GE(recorded.size(), 25 * 5 * 188);
    EXPECT_EQ(rig::nonPackets(recorded), 0u);
    s.AnalysisCaptureOn = 0;
}

TEST_F(ReaderTest, GraphFeedGetsTotalBuffersBlocksPerCall) {
    rig::ReaderRig r(file, 250'000, &clock);
    StreamState& s = r.state;
    s.GraphFeedOn = 1;
    s.TotalBuffers = 10;
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.readMore(35 * TsBlockSize));
    s.GraphFeedOn = 0;  // a rebuild of the graph: no further calls
    ASSERT_TRUE(rig::waitUntil([&] {
        std::lock_guard lock(r.feed.mutex);
        return !r.feed.sends.empty();
    }));
    size_t calls = 0;
    {
        std::lock_guard lock(r.feed.mutex);
        calls = r.feed.sends.size();
        EXPECT_EQ(r.feed.buffers, std::vector<uint32_t>{13'160});
        for (uint32_t n : r.feed.sends)
            EXPECT_EQ(n, 13'160u);
    }
    ASSERT_TRUE(r.readMore(30 * TsBlockSize));
    std::lock_guard lock(r.feed.mutex);
    EXPECT_LE(r.feed.sends.size(), calls + 1);
}

// A stream of `blocks` blocks, each packet told apart by a count in its payload: video on
// 0x100 and audio on 0x101; a PAT and an H.264 key frame begin block `firstKey` and every
// `keyEvery` blocks after it (0: that one only).
std::vector<uint8_t> keyFrameStream(uint32_t blocks, uint32_t firstKey, uint32_t keyEvery) {
    std::vector<uint8_t> out;
    for (uint32_t n = 0; n < blocks * TsPacketsPerBlock; ++n) {
        const uint32_t block = n / TsPacketsPerBlock;
        const bool keyBlock =
            block == firstKey || (keyEvery && block > firstKey && (block - firstKey) % keyEvery == 0);
        const bool pat = keyBlock && n % TsPacketsPerBlock == 0;
        const bool key = keyBlock && n % TsPacketsPerBlock == 1;
        const uint16_t pid = pat ? 0 : (key || n % 2 ? 0x100 : 0x101);
        std::array<uint8_t, TsPacketSize> p;
        p.fill(0xFF);
        p[0] = TsSyncByte;
        p[1] = static_cast<uint8_t>(((pat || key) ? 0x40 : 0) | (pid >> 8));
        p[2] = static_cast<uint8_t>(pid & 0xFF);
        p[3] = static_cast<uint8_t>(0x10 | (n & 0x0F));
        if (key) {
            const uint8_t pes[] = {0, 0, 1, 0xE0, 0, 0, 0x80, 0, 0, 0, 0, 0, 1, 0x65};
            std::copy(std::begin(pes), std::end(pes), p.begin() + 4);
        }
        for (int b = 0; b < 4; ++b)
            p[TsPacketSize - 4 + b] = static_cast<uint8_t>(n >> (8 * b));
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The blocks taken while the feed is off are held; a graph mapped then gets, in its first
// call, the held packets from the last key frame on and then the live ones: every packet from
// there on once, in order. A stop at the gate starts the held packets again.
TEST_F(ReaderTest, AGraphThatStartsGetsTheHeldPacketsThenTheLiveOnes) {
    const struct {
        const char* what;
        uint32_t keyEvery;
        bool pause;     // the reader waits at its gate after the first key frame went by
        bool replayed;  // the graph starts on held packets
    } cases[] = {
        {"a key frame every 40 blocks", 40, false, true},
        {"one key frame", 0, false, true},
        {"one key frame, before a stop at the gate", 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig::ReaderRig r(keyFrameStream(2500, 60, c.keyEvery), 25'000, &clock);
        StreamState& s = r.state;
        s.TotalBuffers = 10;
        ASSERT_TRUE(r.start());
        ASSERT_TRUE(r.readMore(130 * TsBlockSize));
        size_t readAtPause = 0;
        if (c.pause) {
            TsReader()->Suspend();
            ASSERT_TRUE(rig::waitUntil([] { return TsReader()->Paused(); }));
            readAtPause = r.tapped().size();
            TsReader()->Resume();
            ASSERT_TRUE(r.readMore(20 * TsBlockSize));
        }
        {
            std::lock_guard lock(r.feed.mutex);
            r.feed.startVideoPid = 0x100;
        }
        s.GraphFeedOn = 1;
        ASSERT_TRUE(r.readMore(300 * TsBlockSize));
        ASSERT_TRUE(StopGetTSThread());

        const auto stream = r.tapped();
        std::lock_guard lock(r.feed.mutex);
        EXPECT_EQ(r.feed.replays, c.replayed ? 1 : 0);
        // The live blocks read, less those still held for the next call.
        ASSERT_GE(r.feed.bytes.size(), (300u - uint32_t(s.TotalBuffers.load())) * TsBlockSize);
        const rig::Coverage fed = rig::cover(stream, r.feed.bytes, TsPacketSize);
        EXPECT_EQ(fed.foreign, 0u) << "a packet came twice or out of order";
        EXPECT_EQ(fed.skipped, 0u) << "a packet was lost between the held and the live ones";
        EXPECT_GE(fed.end + 30 * TsBlockSize, stream.size());
        if (c.replayed) {
            // From the PAT before the key frame, which came before the feed went on.
            EXPECT_EQ(r.feed.bytes[1], 0x40);
            EXPECT_EQ(r.feed.bytes[2], 0x00);
            EXPECT_EQ(r.feed.bytes[TsPacketSize + 2], 0x00);
            EXPECT_EQ(r.feed.bytes[TsPacketSize + 4 + 13], 0x65);
        } else {
            EXPECT_GE(fed.firstAt + TsBlockSize, readAtPause) << "packets from before the stop were sent";
        }
    }
}

// A graph that waits for its key frame gets each block as it comes, not TotalBuffers blocks at
// a time: it starts with the call that brings the key frame, and the live blocks follow it.
TEST_F(ReaderTest, AGraphWaitingForItsKeyFrameGetsEachBlockAsItComes) {
    // A block every 3.3 ms: ten of them come well within the feed's hold. The key frame comes
    // in block 1500, after the graph has started.
    rig::ReaderRig r(keyFrameStream(2500, 1500, 0), 400'000, &clock);
    StreamState& s = r.state;
    s.TotalBuffers = 10;
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.readMore(30 * TsBlockSize));
    {
        std::lock_guard lock(r.feed.mutex);
        r.feed.startVideoPid = 0x100;
        r.feed.waitsForKey = true;
    }
    s.GraphFeedOn = 1;
    ASSERT_TRUE(r.readMore(1500 * TsBlockSize));
    ASSERT_TRUE(StopGetTSThread());

    std::lock_guard lock(r.feed.mutex);
    EXPECT_EQ(r.feed.replays, 1);
    const std::vector<uint32_t>& waiting = r.feed.sendsWhileWaiting;
    const uint32_t largest = waiting.empty() ? 0 : *std::max_element(waiting.begin(), waiting.end());
    EXPECT_LT(largest, uint32_t(s.TotalBuffers.load()) * TsBlockSize) << "a call waited for TotalBuffers blocks";
    const rig::Coverage fed = rig::cover(r.tapped(), r.feed.bytes, TsPacketSize);
    EXPECT_EQ(fed.foreign, 0u) << "a packet came twice or out of order";
}

TEST(GraphFeedHold, HeldBlocksGoWhenTheNextWouldComeTooLate) {
    const struct {
        uint32_t held;
        uint64_t heldForUs, intervalUs;
        bool due;
    } cases[] = {
        {0, 500'000, 500'000, false},  // nothing held
        {1, 0, 0, false},              // the pace not known yet
        {1, 0, 120'000, true},         // 66 kS/s: a block every 120 ms goes at once
        {3, 60'000, 30'000, false},    // the next one still comes in time
        {4, 90'000, 30'000, true},
        {9, 45'000, 5'000, false},     // a wide carrier fills its calls
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeedDueNow(c.held, c.heldForUs, c.intervalUs), c.due) << c.held << " " << c.heldForUs << " " << c.intervalUs;
}

TEST_F(ReaderTest, ANarrowCarriersBlocksReachTheGraphWithoutWaitingForAFullCall) {
    rig::ReaderRig r(file, 10'908, &clock);  // 66 kS/s, DVB-S2 QPSK 2/3
    StreamState& s = r.state;
    s.GraphFeedOn = 1;
    s.TotalBuffers = 10;
    ASSERT_TRUE(r.run(14 * TsBlockSize));
    std::lock_guard lock(r.feed.mutex);
    EXPECT_EQ(r.feed.buffers, std::vector<uint32_t>{13'160});
    ASSERT_GE(r.feed.bytes.size(), 10 * TsBlockSize);
    // Each block goes on its own once the pace is known (from the second block on).
    ASSERT_FALSE(r.feed.sends.empty());
    EXPECT_LE(r.feed.sends.front(), 2 * TsBlockSize);
    for (size_t i = 1; i < r.feed.sends.size(); ++i)
        EXPECT_EQ(r.feed.sends[i], TsBlockSize) << i;
    EXPECT_EQ(rig::cover(r.tapped(), r.feed.bytes).skipped, 0u);
}

TEST_F(ReaderTest, RecordingSwitchOpensAtTheNextBlockAndClosesWithAMessage) {
    rig::ReaderRig r(file, 250'000, &clock);
    SetRecordCallsign("F6XYZ");
    imgRecordClick(r.state, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.window.memo.last(), "Recording ready to start  ");
    EXPECT_TRUE(r.window.recordLed);
    EXPECT_FALSE(RecordFileOpen()) << "no file before the stream flows";
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(rig::waitUntil([] { return RecordFileOpen(); }));
    const QString path = RecordFilePath();
    EXPECT_TRUE(QFileInfo(path).fileName().contains(
        QRegularExpression("^F6XYZ_\\d\\d_\\d\\d_\\d{4}_\\d\\dh\\d\\d_\\d\\d\\.TS$")))
        << path.toStdString();
    ASSERT_TRUE(r.readMore(20 * TsBlockSize));
    imgRecordClick(r.state, false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(RecordFileOpen());
    EXPECT_EQ(r.window.memo.last(), "Recording stopped.");
    EXPECT_FALSE(r.window.recordLed);
    const auto recorded = rig::readFile(path.toStdString());
    ASSERT_GE(recorded.size(), 19 * TsBlockSize);
    EXPECT_EQ(rig::cover(r.tapped(), recorded).foreign, 0u);
    SetRecordCallsign("NO CALL");
}

// A recording switched off and on within its name's second: the first file stays whole and the
// second gets a numbered name.
TEST_F(ReaderTest, RecordingStartedAgainInTheSameSecondKeepsTheFirst) {
    rig::ReaderRig r(file, 250'000, &clock);
    StreamState& s = r.state;
    SetRecordCallsign("F6XYZ");
    // The names of this second and the next ones exist already.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int k = 0; k < 3; ++k) {
        taken << RecordFileName("F6XYZ", now.addSecs(k));
        QFile f(taken.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("first recording");
    }
    s.RecordArmed = 1;
    RecordBlocks(s, file.data(), 2);
    const QString path = RecordFilePath();
    ASSERT_FALSE(path.isEmpty());
    CloseRecordFile();
    const QString name = QFileInfo(path).fileName();
    EXPECT_TRUE(taken.contains(name.left(name.size() - 5) + ".TS")) << name.toStdString();
    EXPECT_TRUE(name.endsWith("_2.TS")) << name.toStdString();
    for (const QString& t : taken) {
        QFile f(t);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "first recording") << t.toStdString();
    }
    EXPECT_EQ(rig::readFile(path.toStdString()), std::vector<uint8_t>(file.begin(), file.begin() + 2 * TsBlockSize));
    SetRecordCallsign("NO CALL");
}

// Any callsign records, in the current folder: what a file name cannot hold becomes '-'.
TEST_F(ReaderTest, EveryCallsignRecordsInTheCurrentFolder) {
    rig::ReaderRig r(file, 250'000, &clock);
    const QString folder = QDir::current().absolutePath();
    const struct {
        QString callsign;
        QString starts;
    } cases[] = {{"F6ABC/P", "F6ABC-P_"},
                 {"/x/e", "-x-e_"},
                 {"../../x", "..-..-x_"},
                 {QString::fromLatin1("F6\0AB", 5), "F6-AB_"},
                 {"..", ".._"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callsign.toStdString());
        SetRecordCallsign(c.callsign);
        r.state.RecordArmed = 1;
        RecordBlocks(r.state, file.data(), 2);
        const QString path = RecordFilePath();
        CloseRecordFile();
        ASSERT_FALSE(path.isEmpty());
        const QFileInfo recorded(path);
        EXPECT_EQ(recorded.absolutePath(), folder);
        EXPECT_TRUE(recorded.fileName().startsWith(c.starts)) << path.toStdString();
        EXPECT_EQ(recorded.size(), qint64(2 * TsBlockSize));
    }
    SetRecordCallsign("NO CALL");
}

TEST(RecordFileNames, NumberedWhenTheNameExists) {
    const struct {
        const char* name;
        int n;
        const char* numbered;
    } cases[] = {{"F6XYZ_07_03_2021_21h05_09.TS", 1, "F6XYZ_07_03_2021_21h05_09.TS"},
                 {"F6XYZ_07_03_2021_21h05_09.TS", 2, "F6XYZ_07_03_2021_21h05_09_2.TS"},
                 {"F6.XY_07_03_2021_21h05_09.TS", 12, "F6.XY_07_03_2021_21h05_09_12.TS"}};
    for (const auto& c : cases)
        EXPECT_EQ(NumberedRecordFileName(c.name, c.n), c.numbered) << c.name << " " << c.n;
}

// A portable callsign records as the reader runs, its separator made '-'.
TEST_F(ReaderTest, APortableCallsignRecordsAsTheReaderRuns) {
    rig::ReaderRig r(file, 250'000, &clock);
    StreamState& s = r.state;
    SetRecordCallsign("F6XYZ/P");
    s.RecordArmed = 1;
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.readMore(20 * TsBlockSize));
    ASSERT_TRUE(StopGetTSThread());
    const QStringList recorded = QDir(r.dir.path()).entryList({"*.TS"}, QDir::Files);
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_TRUE(recorded[0].startsWith("F6XYZ-P_")) << recorded[0].toStdString();
    EXPECT_GE(QFileInfo(r.dir.filePath(recorded[0])).size(), qint64(19 * TsBlockSize));
    EXPECT_EQ(s.RecordArmed.load(), 1);
    SetRecordCallsign("NO CALL");
}

// Slow: one block per write; at the box's highest rate: many blocks per write, the last one cut.
TEST_F(ReaderTest, FailingRecordingWriteKeepsTheBlocksWritten) {
    for (const uint64_t rate : {uint64_t{250'000}, emu::ChannelBMaxByteRate}) {
        SCOPED_TRACE(rate);
        rig::ReaderRig r(file, rate, &clock);
        StreamState& s = r.state;
        // Files of this process may not grow past 30.5 blocks.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = 30 * TsBlockSize + 600;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        s.RecordArmed = 1;
        ASSERT_TRUE(r.start());
        ASSERT_TRUE(rig::waitUntil([&] { return s.RecordArmed.load() == 0; }));
        ASSERT_TRUE(r.readMore(20 * TsBlockSize));
        setrlimit(RLIMIT_FSIZE, &previous);
        ASSERT_TRUE(StopGetTSThread());
        QCoreApplication::processEvents();
        ASSERT_FALSE(r.window.memo.isEmpty());
        EXPECT_TRUE(r.window.memo.last().startsWith("Recording stopped: cannot write ")) << r.window.memo.last().toStdString();
        EXPECT_FALSE(r.window.memo.last().contains("Unknown error")) << "the reason is the system's";
        const auto recorded = rig::readFile(r.lastRecording().toStdString());
        EXPECT_EQ(recorded.size(), 30 * TsBlockSize);
        const rig::Coverage c = rig::cover(r.tapped(), recorded);
        EXPECT_EQ(c.blocks, 30u);
        EXPECT_EQ(c.skipped, 0u);
    }
}

// At the box's highest rate the blocks waiting are handed on together: the recording, the
// graph feed and the capture still get every block once, in stream order.
TEST_F(ReaderTest, BlocksHandedOnTogetherKeepTheirOrder) {
    rig::ReaderRig r(file, emu::ChannelBMaxByteRate, &clock);
    StreamState& s = r.state;
    s.SymbolRateKs = 45000;
    s.RecordArmed = 1;
    s.GraphFeedOn = 1;
    s.TotalBuffers = 3;
    captureOn(s, 400);
    ASSERT_TRUE(r.run(3000 * TsBlockSize));

    const auto stream = r.tapped();
    const auto recorded = r.recording();
    ASSERT_EQ(recorded.size() % TsBlockSize, 0u);
    const rig::Coverage c = rig::cover(stream, recorded);
    EXPECT_GE(c.blocks, 2900u);
    EXPECT_EQ(c.foreign, 0u);
    EXPECT_EQ(c.skipped, 0u);
    {
        std::lock_guard lock(r.feed.mutex);
        for (uint32_t n : r.feed.sends)
            EXPECT_EQ(n, 3 * TsBlockSize);
        ASSERT_GE(r.feed.bytes.size(), 2800 * TsBlockSize);
        EXPECT_TRUE(std::equal(r.feed.bytes.begin(), r.feed.bytes.end(), recorded.begin()))
            << "the graph and the recording got other blocks";
    }
    ASSERT_EQ(s.AnalysisCount.load(), 401);
    EXPECT_TRUE(std::equal(AnalysisBuffer[0].begin(), AnalysisBuffer[0].end(), recorded.begin()));
    EXPECT_TRUE(std::equal(AnalysisBuffer[400].begin(), AnalysisBuffer[400].end(), recorded.begin() + 400 * TsBlockSize));
    s.AnalysisCaptureOn = 0;
}

namespace {

// A block of seven packets numbered from `first` (in their second header byte), with the
// packets of `bad` (bit p: packet p) made no packets: by their sync byte (even p) or by the
// reserved adaptation field control (odd p).
TsBlock numberedBlock(uint8_t first, unsigned bad = 0) {
    TsBlock b{};
    for (uint32_t p = 0; p < TsPacketsPerBlock; ++p) {
        uint8_t* packet = b.data() + p * TsPacketSize;
        packet[0] = TsSyncByte;
        packet[1] = static_cast<uint8_t>(first + p);
        packet[3] = 0x10;
        if (bad >> p & 1)
            (p % 2 == 0 ? packet[0] : packet[3]) = p % 2 == 0 ? 0x00 : 0x07;
    }
    return b;
}

std::vector<int> numbers(const TsPacketPacker::Blocks& out) {
    std::vector<int> n;
    for (uint32_t b = 0; b < out.count; ++b)
        for (uint32_t p = 0; p < TsPacketsPerBlock; ++p)
            n.push_back(out.first[b][p * TsPacketSize + 1]);
    return n;
}

std::vector<int> range(int from, int to) {
    std::vector<int> n;
    for (int i = from; i < to; ++i)
        n.push_back(i);
    return n;
}

}  // namespace

TEST(TsPacketPacker, LeavesOutWhatIsNoPacketAndPacksTheRestInWholeBlocks) {
    TsPacketPacker packer;
    // Whole blocks of packets go on as they are.
    const TsBlock clean[2] = {numberedBlock(0), numberedBlock(7)};
    TsPacketPacker::Blocks out = packer.take(clean, 2);
    EXPECT_EQ(out.first, clean);
    EXPECT_EQ(out.count, 2u);

    // Packets 16 (no sync byte) and 19 (reserved adaptation field control) left out, and 15,
    // which no sync byte follows: one whole block, four packets wait.
    const TsBlock damaged[2] = {numberedBlock(14, 0b0100100), numberedBlock(21)};
    out = packer.take(damaged, 2);
    EXPECT_EQ(numbers(out), (std::vector<int>{14, 17, 18, 20, 21, 22, 23}));
    EXPECT_EQ(packer.waiting(), 4u);
    // ... and come first with the next packets.
    const TsBlock next[1] = {numberedBlock(28)};
    out = packer.take(next, 1);
    EXPECT_EQ(numbers(out), (std::vector<int>{24, 25, 26, 27, 28, 29, 30}));
    EXPECT_EQ(packer.waiting(), 4u);

    // Nothing but sync bytes: no packet.
    TsBlock syncBytes;
    syncBytes.fill(TsSyncByte);
    const TsBlock flood[3] = {syncBytes, syncBytes, syncBytes};
    out = packer.take(flood, 3);
    EXPECT_EQ(out.count, 0u);
    EXPECT_EQ(packer.waiting(), 4u);
    const TsBlock more[3] = {numberedBlock(35), numberedBlock(42), numberedBlock(49)};
    out = packer.take(more, 3);
    EXPECT_EQ(numbers(out), range(31, 52));
    EXPECT_EQ(packer.waiting(), 4u);
}

// Bytes inserted into a packet cut it: it keeps its sync byte and header, and where the next
// packet's start is at hand, no sync byte stands there.
TEST(TsPacketPacker, LeavesOutAPacketThatNoSyncByteFollows) {
    const struct {
        const char* what;
        unsigned bad;      // packets without their sync byte
        bool cutAfter[2];  // the byte read after each block is no sync byte
        bool flags;        // cutAfter given
        std::vector<int> passed;
    } cases[] = {
        {"a clean run", 0, {false, false}, true, range(0, 14)},
        {"a cut inside a block: the packet before the lost start goes too",
         0b0010000,
         {false, false},
         true,
         {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"a cut last packet of the first block", 0, {true, false}, true, {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13}},
        {"a cut last packet of the second", 0, {false, true}, true, range(0, 13)},
        {"what follows the blocks not known", 0, {true, true}, false, range(0, 14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TsPacketPacker packer;
        const TsBlock blocks[2] = {numberedBlock(0, c.bad), numberedBlock(7)};
        std::vector<int> passed = numbers(packer.take(blocks, 2, c.flags ? c.cutAfter : nullptr));
        // The packets still waiting come first with the next block.
        const TsBlock next[1] = {numberedBlock(100)};
        for (int n : numbers(packer.take(next, 1)))
            if (n < 100)
                passed.push_back(n);
        EXPECT_EQ(passed, c.passed);
    }
}

TEST(CaptureBlocks, TakesARunAsBlockByBlock) {
    TsBlock good;
    good.fill(0x11);
    for (uint32_t p = 0; p < TsPacketsPerBlock; ++p)
        good[p * TsPacketSize] = TsSyncByte;
    TsBlock bad = good;
    bad[3 * TsPacketSize] = 0x00;
    struct Case {
        const char* name;
        uint16_t held, max;     // AnalysisCount before, AnalysisMax
        std::string run;        // g good, b bad
        uint16_t heldAfter;
        uint32_t misaligned;
        bool first;
    };
    const Case cases[] = {
        {"empty buffer", 0, 10, "ggg", 3, 0, true},
        {"bad first block", 0, 10, "bgg", 2, 1, true},
        {"not the first", 4, 10, "gbg", 6, 1, false},
        {"limit inside the run: up to max + 1, nothing counted beyond", 8, 9, "ggbbg", 10, 0, false},
        {"full already", 10, 9, "gb", 10, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamState st;
        InitAnalyseBuffer(st);
        st.AnalysisCount = c.held;
        st.AnalysisMax = c.max;
        st.AnalysisCaptureOn = 1;
        std::vector<TsBlock> run;
        for (char k : c.run)
            run.push_back(k == 'g' ? good : bad);
        const CaptureTally t = CaptureBlocks(st, run.data(), static_cast<uint32_t>(run.size()));
        EXPECT_EQ(st.AnalysisCount.load(), c.heldAfter);
        EXPECT_EQ(t.misaligned, c.misaligned);
        EXPECT_EQ(t.first, c.first);
    }
    StreamState off;
    off.AnalysisMax = 10;
    off.AnalysisCaptureOn = 0;
    TsBlock one = bad;
    const CaptureTally t = CaptureBlocks(off, &one, 1);
    EXPECT_EQ(t.misaligned, 0u) << "capture off: nothing looked at";
    EXPECT_EQ(off.AnalysisCount.load(), 0);
}

TEST(ReaderRestart, MissingChannelBIsReportedAndTheReaderStopsCleanly) {
    platform::VirtualClock clock;
    rig::ReaderRig r({}, 1000, &clock);
    StreamState& s = r.state;
    hw::CloseChannelB(r.link());
    r.link().FtHandleB = 0;
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(rig::waitUntil([&] { return r.notifier.messages().size() >= 3; }));
    const QStringList messages = r.notifier.messages();
    EXPECT_TRUE(messages.contains("no more USB device"));
    EXPECT_TRUE(messages.contains("pb restart USB deviceB"));
    EXPECT_TRUE(messages.contains("pb DeviceB timeout"));
    ASSERT_TRUE(StopGetTSThread());
    EXPECT_EQ(s.TsThreadRunning.load(), 0);
}

// The reader's message boxes are put up by the GUI thread (a dialog belongs there), and the
// reader does not wait for them.
TEST(ReaderRestart, MessagesOfTheChannelRestartAreShownOnTheGuiThread) {
    class ThreadNotifier : public platform::Notifier {
    public:
        void showMessage(const QString& text, platform::MessageIcon) override {
            std::lock_guard lock(mutex);
            shown.push_back({text, QThread::currentThread()});
        }
        std::mutex mutex;
        std::vector<std::pair<QString, QThread*>> shown;
    };
    platform::VirtualClock clock;
    rig::ReaderRig r({}, 1000, &clock);
    StreamState& s = r.state;
    ThreadNotifier notifier;
    platform::Notifier* previous = platform::setNotifier(&notifier);
    hw::CloseChannelB(r.link());
    r.link().FtHandleB = 0;
    ASSERT_TRUE(r.start());
    // The reader goes on past its restart while nobody serves the GUI thread's events.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (s.TsThreadRunning.load() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(rig::waitUntil([&] {
        std::lock_guard lock(notifier.mutex);
        return notifier.shown.size() >= 3;
    }));
    ASSERT_TRUE(StopGetTSThread());
    platform::setNotifier(previous);
    std::lock_guard lock(notifier.mutex);
    ASSERT_GE(notifier.shown.size(), 3u);
    EXPECT_EQ(notifier.shown[0].first, "no more USB device");
    for (const auto& [text, thread] : notifier.shown)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread()) << text.toStdString();
}

// A message box runs its own event loop: the reader's next message comes after the operator
// closed the one before, never stacked on top of it.
TEST(ReaderRestart, MessagesOfTheReaderComeOneAfterAnother) {
    class ModalNotifier : public platform::Notifier {
    public:
        void showMessage(const QString& text, platform::MessageIcon) override {
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            shown << text;
            // The box is open a while; the event loop goes on meanwhile.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
            while (std::chrono::steady_clock::now() < until)
                QCoreApplication::processEvents();
            --depth;
        }
        int depth = 0;
        int maxDepth = 0;
        QStringList shown;
    };
    platform::VirtualClock clock;
    rig::ReaderRig r({}, 1000, &clock);
    StreamState& s = r.state;
    ModalNotifier notifier;
    platform::Notifier* previous = platform::setNotifier(&notifier);
    hw::CloseChannelB(r.link());
    r.link().FtHandleB = 0;
    ASSERT_TRUE(r.start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (s.TsThreadRunning.load() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(rig::waitUntil([&] { return notifier.shown.size() >= 3 && notifier.depth == 0; }));
    ASSERT_TRUE(StopGetTSThread());
    platform::setNotifier(previous);
    EXPECT_EQ(notifier.maxDepth, 1);
    EXPECT_EQ(notifier.shown.mid(0, 3), (QStringList{"no more USB device", "pb restart USB deviceB", "pb DeviceB timeout"}));
}

TEST(ReaderRestart, StartReplacesTheReader) {
    platform::VirtualClock clock;
    rig::ReaderRig r(rig::readFile(testdata::fixture("two_programs.ts")), 250'000, &clock);
    StreamState& s = r.state;
    ASSERT_TRUE(r.start());
    ASSERT_TRUE(r.readMore(10 * TsBlockSize));
    ASSERT_TRUE(StartGetTSThread(r.link(), s));
    EXPECT_TRUE(TsReader()->Suspended()) << "a new reader, paused until resumed";
    EXPECT_EQ(s.TsThreadRunning.load(), 0);
    EXPECT_EQ(s.TsLastRead.load(), 0u);
    TsReader()->Resume();
    ASSERT_TRUE(r.readMore(10 * TsBlockSize));
}

}  // namespace
