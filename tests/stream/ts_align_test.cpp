#include "stream/ts_align.h"

#include "stream/stream_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <deque>
#include <thread>
#include <vector>

using namespace stream;

namespace {

// Channel B as a list of reads: each read returns the next scripted chunk, cut to the request
// (the rest of a chunk stays for the next read).
class ScriptedChannel : public TsByteChannel {
public:
    void add(std::vector<uint8_t> chunk) { chunks.push_back(std::move(chunk)); }
    uint32_t read(uint32_t count) override {
        ++reads;
        requests.push_back(count);
        if (chunks.empty())
            return 0;
        std::vector<uint8_t>& c = chunks.front();
        const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(c.size()));
        std::memcpy(buffer_, c.data(), n);
        c.erase(c.begin(), c.begin() + n);
        if (c.empty())
            chunks.pop_front();
        return n;
    }
    const uint8_t* buffer() const override { return buffer_; }
    bool abandon() override { return false; }
    bool waitForQueue(uint32_t minimum, uint32_t timeoutMs) override {
        waits.push_back({minimum, timeoutMs});
        return true;
    }
    std::deque<std::vector<uint8_t>> chunks;
    int reads = 0;
    std::vector<uint32_t> requests;
    std::vector<std::pair<uint32_t, uint32_t>> waits;

private:
    uint8_t buffer_[TsBlockSize];
};

// Stream bytes: packets of 188 with 0x47 at each start and a counter elsewhere (never 0x47).
std::vector<uint8_t> packetStream(size_t bytes, size_t phase = 0) {
    std::vector<uint8_t> s(bytes);
    for (size_t i = 0; i < bytes; ++i)
        s[i] = ((i + phase) % 188 == 0) ? 0x47 : static_cast<uint8_t>(0x10 + (i + phase) % 50);
    return s;
}

class AlignTest : public ::testing::Test {
protected:
    void SetUp() override {
        st.SymbolRateKs = 1000;
        block.fill(0);
    }
    StreamState st;
    ScriptedChannel channel;
    TsBlock block;
};

TEST_F(AlignTest, AlignedReadGivesTheBlockInOneRead) {
    channel.add(packetStream(TsBlockSize));
    EXPECT_TRUE(ReadAlignedBlock(st, channel, block));
    EXPECT_EQ(channel.reads, 1);
    EXPECT_EQ(st.TsLastRead.load(), TsBlockSize);
    EXPECT_TRUE(AllPacketStartsSynced(block.data()));
}

TEST_F(AlignTest, SyncPairAtOffset500CompletesWithOneMoreReadOf500) {
    // The stream's packet boundaries fall at offsets 500 + k * 188 of the first read.
    const std::vector<uint8_t> s = packetStream(TsBlockSize + 500, 188 - 500 % 188);
    std::vector<uint8_t> first(s.begin(), s.begin() + TsBlockSize);
    first[500 - 188 * 2] = 0x00;  // nothing earlier forms a pair: offsets 124 and 312 are no sync
    first[500 - 188] = 0x00;
    channel.add(first);
    channel.add(std::vector<uint8_t>(s.begin() + TsBlockSize, s.end()));
    ASSERT_TRUE(ReadAlignedBlock(st, channel, block));
    EXPECT_EQ(channel.reads, 2);
    EXPECT_EQ(channel.requests[1], 500u);
    EXPECT_EQ(std::memcmp(block.data(), s.data() + 500, TsBlockSize), 0);
}

TEST_F(AlignTest, NoSyncPairFailsAndHandsNothingOn) {
    std::vector<uint8_t> noise(TsBlockSize, 0x11);
    for (size_t i = 0; i < noise.size(); i += 3)
        noise[i] = 0x47;  // 0x47 only at multiples of 3: i and i + 188 never both
    channel.add(noise);
    EXPECT_FALSE(ReadAlignedBlock(st, channel, block));
    EXPECT_EQ(channel.reads, 1);
    EXPECT_EQ(st.TsMisalignedCount.load(), 1);  // the block (all zero) does not begin with 0x47
}

TEST_F(AlignTest, SyncPairOnlyAt1128OrLaterIsNotFound) {
    std::vector<uint8_t> s(TsBlockSize, 0x00);
    s[1128] = 0x47;
    s[1128 + 188 - 1] = 0x47;  // within the read but not a pair
    EXPECT_EQ(FindSyncPair(s.data(), TsBlockSize), -1);
    s[1127] = 0x47;
    s[1127 + 188] = 0x47;
    EXPECT_EQ(FindSyncPair(s.data(), TsBlockSize), 1127);
    std::vector<uint8_t> t(1400, 0x00);  // even with both bytes there, 1128 is too far
    t[1128] = 0x47;
    t[1128 + 188] = 0x47;
    EXPECT_EQ(FindSyncPair(t.data(), 1400), -1);
}

TEST_F(AlignTest, BothSyncBytesMustLieWithinTheRead) {
    std::vector<uint8_t> s(400, 0x00);
    s[250] = 0x47;  // its partner would be at 438, past the 400 bytes read
    EXPECT_EQ(FindSyncPair(s.data(), 400), -1);
}

TEST_F(AlignTest, VeryShortReadBelow400KsSwitchesToQueuedMode) {
    st.SymbolRateKs = 399;
    channel.add(packetStream(375));
    EXPECT_FALSE(ReadAlignedBlock(st, channel, block));
    EXPECT_EQ(st.TsVeryShortCount.load(), 1);
    EXPECT_EQ(st.TsDirectRead.load(), 0);
    // Queued mode: a wait for 376 bytes (1000 ms) before each read.
    channel.add(packetStream(TsBlockSize));
    EXPECT_TRUE(ReadAlignedBlock(st, channel, block));
    ASSERT_EQ(channel.waits.size(), 1u);
    EXPECT_EQ(channel.waits[0], std::make_pair(376u, 1000u));
    // A very short read in queued mode only counts.
    channel.add(packetStream(100));
    EXPECT_FALSE(ReadAlignedBlock(st, channel, block));
    EXPECT_EQ(st.TsVeryShortCount.load(), 2);
    EXPECT_EQ(st.TsDirectRead.load(), 0);
}

TEST_F(AlignTest, VeryShortReadAt400KsStaysDirect) {
    st.SymbolRateKs = 400;
    channel.add(packetStream(375));
    EXPECT_FALSE(ReadAlignedBlock(st, channel, block));
    EXPECT_EQ(st.TsVeryShortCount.load(), 1);
    EXPECT_EQ(st.TsDirectRead.load(), 1);
    EXPECT_TRUE(channel.waits.empty());
}

TEST_F(AlignTest, ShortReadsCompleteTheBlock) {
    const std::vector<uint8_t> s = packetStream(TsBlockSize);
    channel.add(std::vector<uint8_t>(s.begin(), s.begin() + 400));
    for (size_t at = 400; at < TsBlockSize; at += 100)
        channel.add(std::vector<uint8_t>(s.begin() + at, s.begin() + std::min<size_t>(at + 100, TsBlockSize)));
    ASSERT_TRUE(ReadAlignedBlock(st, channel, block));
    EXPECT_EQ(std::memcmp(block.data(), s.data(), TsBlockSize), 0);
    EXPECT_EQ(st.TsShortCount.load(), 0);
}

TEST_F(AlignTest, AlignmentNotCompletedWithin200ReadsIsShort) {
    channel.add(packetStream(400));
    EXPECT_FALSE(ReadAlignedBlock(st, channel, block));
    EXPECT_EQ(channel.reads, 1 + TsCompletionReads);
    EXPECT_EQ(st.TsShortCount.load(), 1);
    EXPECT_EQ(st.TsLastRead.load(), 400u);
}

TEST_F(AlignTest, ACounterAt65534WrapsToZero) {
    st.TsVeryShortCount = 65534;
    channel.add(packetStream(10));
    block[0] = 0x47;
    EXPECT_FALSE(ReadAlignedBlock(st, channel, block));
    EXPECT_EQ(st.TsVeryShortCount.load(), 0);
}

// The reader counts while the GUI thread clears (a new symbol rate or frequency): a clear
// must never be undone by an increment that read the count before it. Each clear is followed
// at once by a look; a lost clear shows the old count there, far above the few increments
// that can follow the clear. A clear may meet a descheduled look now and then, not often.
TEST(ErrorCounter, AClearFromAnotherThreadIsNeverLost) {
    std::atomic<uint16_t> counter{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> counting{false};
    std::thread reader([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            IncrementErrorCount(counter);
            counting.store(true, std::memory_order_relaxed);
        }
    });
    while (!counting.load())
        std::this_thread::yield();
    int lost = 0;
    const int clears = 200'000;
    for (int i = 0; i < clears; ++i) {
        counter.store(0);
        if (counter.load() > 2000)
            ++lost;
    }
    stop = true;
    reader.join();
    EXPECT_LT(lost, clears / 1000) << lost << " of " << clears << " clears were undone";
}

TEST_F(AlignTest, FailedStepAfterAGoodBlockIsNotMisaligned) {
    channel.add(packetStream(TsBlockSize));
    ASSERT_TRUE(ReadAlignedBlock(st, channel, block));
    EXPECT_FALSE(ReadAlignedBlock(st, channel, block));  // nothing to read
    EXPECT_EQ(st.TsMisalignedCount.load(), 0);
    EXPECT_EQ(st.TsLastRead.load(), 0u);
}

class AbandoningChannel : public ScriptedChannel {
public:
    bool abandon() override { return true; }
};

TEST(AlignAbandon, AStopBetweenCompletionReadsGivesTheBlockUp) {
    StreamState st;
    AbandoningChannel channel;
    channel.add(packetStream(500));
    TsBlock block{};
    EXPECT_FALSE(ReadAlignedBlock(st, channel, block));
    EXPECT_EQ(channel.reads, 1);
    EXPECT_EQ(st.TsShortCount.load(), 0);
}

}  // namespace
