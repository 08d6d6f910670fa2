#pragma once
// The transport-stream block: seven 188-byte packets, the unit in which the stream is
// read, captured, recorded, sent over UDP and fed to the playback graph. Plain C++ (the
// fuzz build compiles the parser without Qt).

#include <array>
#include <atomic>
#include <cstdint>

namespace stream {

constexpr uint32_t TsPacketSize = 188;
constexpr uint32_t TsPacketsPerBlock = 7;
constexpr uint32_t TsBlockSize = TsPacketSize * TsPacketsPerBlock;  // 1316
constexpr uint8_t TsSyncByte = 0x47;

using TsBlock = std::array<uint8_t, TsBlockSize>;

// True when all seven packet starts of the block hold the sync byte.
inline bool AllPacketStartsSynced(const uint8_t* block) {
    for (uint32_t p = 0; p < TsPacketsPerBlock; ++p)
        if (block[p * TsPacketSize] != TsSyncByte)
            return false;
    return true;
}

// The stream's error counters show 0..65534: the increment that would give 65535 gives 0.
inline uint16_t NextErrorCount(uint16_t value) { return value >= 65534 ? 0 : static_cast<uint16_t>(value + 1); }

inline void IncrementErrorCount(uint16_t& counter) { counter = NextErrorCount(counter); }

// The reader thread increments while the GUI thread may clear: one atomic step, so that a
// clear is never overwritten by an increment of the count before it.
inline void IncrementErrorCount(std::atomic<uint16_t>& counter) {
    uint16_t value = counter.load(std::memory_order_relaxed);
    while (!counter.compare_exchange_weak(value, NextErrorCount(value), std::memory_order_relaxed))
        ;
}

}  // namespace stream
