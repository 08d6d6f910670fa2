#pragma once
// The analysis capture buffer: blocks that the reader thread copies for the PSI analysis.
// The reader appends; the GUI thread parses the blocks below AnalysisCount and resets the
// buffer. Plain C++.

#include "stream/stream_state.h"
#include "stream/ts_block.h"

#include <array>
#include <cstdint>

namespace stream {

constexpr uint32_t AnalysisBufferBlocks = 9362;
constexpr uint16_t AnalysisMaxLimit = 9360;

// The captured blocks; AnalysisBuffer[0 .. AnalysisCount - 1] are valid.
extern std::array<TsBlock, AnalysisBufferBlocks> AnalysisBuffer;

enum class CaptureResult {
    NotWanted,   // capture off, list shown, or buffer at its limit
    Captured,    // copied
    First,       // copied, and it is the first block since the buffer was reset
    Misaligned,  // a packet start without 0x47: not copied
};

// Reader side: offers one good block to the capture. The caller counts Misaligned and
// enables the analysis timer on First.
CaptureResult CaptureBlock(StreamState& st, const uint8_t* block);

// What a run of blocks offered together gave.
struct CaptureTally {
    uint32_t misaligned = 0;  // blocks refused for a packet start without 0x47
    bool first = false;       // one of them was the first block since the buffer was reset
};
// Reader side: offers `count` good blocks, in order, as CaptureBlock would one by one, under
// one lock.
CaptureTally CaptureBlocks(StreamState& st, const TsBlock* blocks, uint32_t count);

// Zeroes every block and sets AnalysisCount to 0.
void InitAnalyseBuffer(StreamState& st);
// The capture starts again at its first block (the blocks held are written over).
void RestartCapture(StreamState& st);
// Drops the first `count` blocks held; the blocks captured after them move to the front, so
// that a capture read up to `count` goes on without losing one.
void DropCapturedBlocks(StreamState& st, uint16_t count);

}  // namespace stream
