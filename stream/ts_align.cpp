/*
 * Turns the raw bytes of a TsByteChannel into blocks of seven packets that start on a sync byte,
 * and repacks blocks so that only whole packets go on. alignStep reads once, finds two sync bytes
 * one packet apart, keeps the bytes from there, and tops the block up with further reads. Along
 * the way it updates TsLastRead, the error counters and the read mode. ReadAlignedBlock adds a
 * check of the block's first byte. TsPacketPacker keeps its partial block in packed_ between
 * calls.
 */
#include "stream/ts_align.h"

#include "stream/stream_state.h"

#include <algorithm>
#include <cstring>

namespace stream {
namespace {

// Below this symbol rate a very short direct read switches to the queued mode for good.
constexpr int32_t QueuedModeBelowKs = 400;
constexpr uint32_t QueuedModeMinimum = TsVeryShortRead + 1;  // 376
constexpr uint32_t QueuedModeTimeoutMs = 1000;
constexpr int LastSyncOffset = static_cast<int>(TsBlockSize - TsPacketSize) - 1;  // 1127

bool alignStep(StreamState& st, TsByteChannel& channel, TsBlock& block, int* firstByte) {
    const bool direct = st.TsDirectRead.load(std::memory_order_relaxed) != 0;
    if (!direct)
        channel.waitForQueue(QueuedModeMinimum, QueuedModeTimeoutMs);
    const uint32_t n = std::min(channel.read(TsBlockSize), TsBlockSize);
    if (firstByte)
        *firstByte = n > 0 ? channel.buffer()[0] : -1;
    st.TsLastRead.store(n, std::memory_order_relaxed);
    if (n <= TsVeryShortRead) {
        IncrementErrorCount(st.TsVeryShortCount);
        // Happens only in direct mode and below 400 kS/s. Nothing here sets TsDirectRead back to
        // 1, so every later step waits for at least 376 queued bytes.
        if (direct && st.SymbolRateKs.load(std::memory_order_relaxed) < QueuedModeBelowKs)
            st.TsDirectRead.store(0);
        return false;
    }
    const int start = FindSyncPair(channel.buffer(), n);
    if (start < 0)
        return false;
    // For example, a read of 1316 bytes with the pair at offset 40 keeps 1276 bytes, and the loop
    // then asks for the missing 40.
    uint32_t held = n - static_cast<uint32_t>(start);
    std::memcpy(block.data(), channel.buffer() + start, held);
    st.TsLastRead.store(held, std::memory_order_relaxed);
    for (int attempt = 0; attempt < TsCompletionReads && held < TsBlockSize; ++attempt) {
        if (channel.abandon())
            return false;
        const uint32_t wanted = TsBlockSize - held;
        const uint32_t got = std::min(channel.read(wanted), wanted);
        std::memcpy(block.data() + held, channel.buffer(), got);
        held += got;
        st.TsLastRead.store(held, std::memory_order_relaxed);
    }
    if (held == TsBlockSize)
        return true;
    IncrementErrorCount(st.TsShortCount);
    return false;
}

}  // namespace

int FindSyncPair(const uint8_t* bytes, uint32_t count) {
    // With 400 bytes, offsets 0 to 211 are tried, because the second sync byte must also lie
    // within the count.
    for (int i = 0; i <= LastSyncOffset && static_cast<uint32_t>(i) + TsPacketSize < count; ++i)
        if (bytes[i] == TsSyncByte && bytes[i + TsPacketSize] == TsSyncByte)
            return i;
    return -1;
}

TsPacketPacker::Blocks TsPacketPacker::take(const TsBlock* blocks, uint32_t count, const bool* cutAfter) {
    const auto passes = [&](uint32_t b, uint32_t p) {
        const uint8_t* packet = blocks[b].data() + p * TsPacketSize;
        if (!IsTsPacket(packet))
            return false;
        // Inserted bytes cut the packet they fall in: its successor's start has no sync byte.
        if (p + 1 < TsPacketsPerBlock)
            return packet[TsPacketSize] == TsSyncByte;
        return !(cutAfter && cutAfter[b]);
    };
    if (waiting_ == 0) {
        bool allPackets = true;
        for (uint32_t b = 0; b < count && allPackets; ++b)
            for (uint32_t p = 0; p < TsPacketsPerBlock && allPackets; ++p)
                allPackets = passes(b, p);
        if (allPackets)
            return {blocks, count};
    }
    // At most six waiting packets plus seven per block always fit in count + 1 blocks.
    if (packed_.size() < count + 1)
        packed_.resize(count + 1);
    // The last call left the waiting packets at packed_[rest_]; they move to the front so the new
    // packets follow them.
    if (rest_ != 0)
        packed_[0] = packed_[rest_];
    uint32_t packets = waiting_;
    for (uint32_t b = 0; b < count; ++b)
        for (uint32_t p = 0; p < TsPacketsPerBlock; ++p) {
            if (!passes(b, p))
                continue;
            std::memcpy(packed_[packets / TsPacketsPerBlock].data() + packets % TsPacketsPerBlock * TsPacketSize,
                        blocks[b].data() + p * TsPacketSize, TsPacketSize);
            ++packets;
        }
    // For example, 3 waiting packets and 2 blocks with one bad packet give 16 packets: 2 whole
    // blocks are returned and 2 packets wait in packed_[2].
    rest_ = packets / TsPacketsPerBlock;
    waiting_ = packets % TsPacketsPerBlock;
    return {packed_.data(), rest_};
}

bool ReadAlignedBlock(StreamState& st, TsByteChannel& channel, TsBlock& block, int* firstByte) {
    const bool good = alignStep(st, channel, block, firstByte);
    // Runs after every step, good or not, and counts a misaligned block whenever the first byte is
    // not the sync byte.
    if (block[0] != TsSyncByte) {
        IncrementErrorCount(st.TsMisalignedCount);
        return false;
    }
    return good;
}

}  // namespace stream
