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

// Zeroes every block and sets AnalysisCount to 0.
void InitAnalyseBuffer(StreamState& st);

}  // namespace stream
