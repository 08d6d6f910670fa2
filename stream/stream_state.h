#pragma once
// Module-level state of the transport stream and playback, shared between the GUI
// thread, the reader thread and the playback graph.

#include <atomic>
#include <cstdint>

namespace stream {

// Feed blocks to the playback graph (cleared while the graph is rebuilt).
inline std::atomic<uint8_t> GraphFeedOn{0};
// Blocks gathered before each feed call (2..30).
inline std::atomic<int32_t> TotalBuffers{10};
// The reader loop is active / the demodulator reports TS data.
inline std::atomic<uint8_t> TsThreadRunning{0};
inline std::atomic<uint8_t> TsDataPresent{0};
// 0 none, 1 DVB-S, 2 DVB-S2.
inline std::atomic<uint8_t> DetectedStandard{0};
// Requested symbol rate, kS/s.
inline std::atomic<int32_t> SymbolRateKs{0};
// Capture limit in blocks (at most 9360).
inline std::atomic<uint16_t> AnalysisMax{0};

}  // namespace stream
