#pragma once
// One step of the block alignment: read channel B and make one block of seven packets
// that starts on a packet boundary. Shared by the reader thread (channel B of the box)
// and the scan command (a file). Plain C++; it updates the reader's counters and
// TsLastRead / TsDirectRead in stream_state.h.

#include "stream/stream_state.h"
#include "stream/ts_block.h"

#include <cstdint>
#include <vector>

namespace stream {

// Reads of at most this many bytes are "very short"; the queued mode waits for one more.
constexpr uint32_t TsVeryShortRead = 375;
// Reads that may complete one aligned block.
constexpr int TsCompletionReads = 200;

// Where the alignment reads from.
class TsByteChannel {
public:
    virtual ~TsByteChannel() = default;
    // Reads up to `count` bytes (at most one block) into buffer(); returns how many came.
    virtual uint32_t read(uint32_t count) = 0;
    virtual const uint8_t* buffer() const = 0;
    // Queued mode: waits until `minimum` bytes are queued or `timeoutMs` passed.
    virtual bool waitForQueue(uint32_t minimum, uint32_t timeoutMs) = 0;
    // Asked between the reads that complete a block: true gives the block up (stop or pause).
    virtual bool abandon() = 0;
};

// The first offset i in 0..1127 with the sync byte at i and at i + 188, both within the
// `count` bytes; -1 when there is none.
int FindSyncPair(const uint8_t* bytes, uint32_t count);

// Whether the 188 bytes at `p` are a transport packet: the sync byte, and an adaptation field
// control other than the reserved 00 (which a decoder discards).
inline bool IsTsPacket(const uint8_t* p) { return p[0] == TsSyncByte && (p[3] & 0x30) != 0; }

// What the recording, the UDP sender and the playback feed get: whole packets only, in whole
// blocks of seven. The packets of the blocks taken that are no packets are left out, and the
// others packed together; up to six of them wait for the next blocks.
class TsPacketPacker {
public:
    struct Blocks {
        const TsBlock* first;
        uint32_t count;
    };
    // The whole blocks of packets ready after `count` more blocks; valid until the next call.
    // Blocks of seven packets, with none waiting, are handed back as they are. A packet whose
    // successor's start is at hand goes on only when a sync byte stands there: within a
    // block, and after block b when `cutAfter` is given (cutAfter[b]: the byte read after
    // block b is no sync byte).
    Blocks take(const TsBlock* blocks, uint32_t count, const bool* cutAfter = nullptr);
    // Packets waiting for a block of their own.
    uint32_t waiting() const { return waiting_; }
    // Forgets the packets waiting (the stream they came from has ended).
    void clear() { *this = TsPacketPacker(); }

private:
    std::vector<TsBlock> packed_;
    uint32_t waiting_ = 0;     // packets of the block at `rest_`
    uint32_t rest_ = 0;        // where those packets lie in packed_
};

// One step; true when `block` now holds 1316 bytes that begin with the sync byte.
// Counts very short reads, incomplete alignments and blocks that do not begin with 0x47.
// `firstByte`, when given, gets the first byte the step read (-1 when none came): after a
// whole block, the byte that follows it in the stream.
bool ReadAlignedBlock(StreamState& st, TsByteChannel& channel, TsBlock& block, int* firstByte = nullptr);

}  // namespace stream
