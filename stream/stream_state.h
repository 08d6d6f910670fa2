#pragma once
// State of the transport stream and playback, shared between the GUI
// thread, the reader thread and the playback graph. Plain C++ atomics only (the fuzz
// build compiles the parser, which reads some of these, without Qt).

#include <atomic>
#include <cstdint>

namespace stream {

// Owned by the window; the reader thread, capture, analysis, recording and UDP output
// take it by reference.
struct StreamState {
    // Feed blocks to the playback graph (cleared while the graph is rebuilt).
    std::atomic<uint8_t> GraphFeedOn{0};
    // Blocks gathered before each feed call (2..30).
    std::atomic<int32_t> TotalBuffers{10};
    // The reader loop is active / the demodulator reports TS data.
    std::atomic<uint8_t> TsThreadRunning{0};
    std::atomic<uint8_t> TsDataPresent{0};
    // 0 none, 1 DVB-S, 2 DVB-S2.
    std::atomic<uint8_t> DetectedStandard{0};
    // Requested symbol rate, kS/s.
    std::atomic<int32_t> SymbolRateKs{0};
    // The changes of carrier (retune, search relaunch), two steps each: odd while a change is
    // being made (the reader hands nothing on: what comes is the carrier's before), even again
    // once it is made (the reader starts afresh, channel B purged). Nothing of the carrier
    // before reaches a graph started at the change.
    std::atomic<uint32_t> ReceptionGeneration{0};
    // Capture limit in blocks (at most 9360).
    std::atomic<uint16_t> AnalysisMax{0};

    // --- The reader thread's state (written by the reader, read by the GUI thread) ---

    // Blocks held in the capture buffer (see ts_capture.h).
    std::atomic<uint16_t> AnalysisCount{0};
    // The reader copies blocks into the capture buffer (the automatic program search's switch).
    std::atomic<uint8_t> AnalysisCaptureOn{1};
    // The program list has been printed: capture stops.
    std::atomic<uint8_t> ProgramListShown{0};
    // 1 = enable, 0 = disable the 250 ms analysis timer at the next call into the GUI thread.
    std::atomic<uint8_t> AnalysisTimerRequest{0};
    // 1 = read channel B directly; 0 = wait for 376 queued bytes before each read.
    std::atomic<uint8_t> TsDirectRead{1};
    // Bytes held by the current block (after a step) or returned by the last read.
    std::atomic<uint32_t> TsLastRead{0};
    // Bytes of good blocks since the reader thread started (bit rate and packet count).
    std::atomic<uint32_t> TsTotalBytes{0};
    // Error counters, 0..65534 (cleared by the symbol-rate and frequency entries).
    std::atomic<uint16_t> TsMisalignedCount{0};  // blocks without 0x47 at every packet start
    std::atomic<uint16_t> TsShortCount{0};       // alignments not completed within 200 reads
    std::atomic<uint16_t> TsVeryShortCount{0};   // channel-B reads of at most 375 bytes
    // Recording requested by the operator (the file is opened by the reader at its next good block).
    std::atomic<uint8_t> RecordArmed{0};
    // Forward each block as one UDP datagram.
    std::atomic<uint8_t> UdpForwardOn{0};
    // When the last reader ended (platform clock, GUI thread): a new one starts 500 ms after it.
    std::atomic<uint8_t> ReaderEnded{0};
    std::atomic<uint64_t> ReaderEndedUs{0};

    // Every field back to its start value.
    void reset() {
        GraphFeedOn.store(0);
        TotalBuffers.store(10);
        TsThreadRunning.store(0);
        TsDataPresent.store(0);
        DetectedStandard.store(0);
        SymbolRateKs.store(0);
        AnalysisMax.store(0);
        AnalysisCount.store(0);
        AnalysisCaptureOn.store(1);
        ProgramListShown.store(0);
        AnalysisTimerRequest.store(0);
        TsDirectRead.store(1);
        TsLastRead.store(0);
        TsTotalBytes.store(0);
        TsMisalignedCount.store(0);
        TsShortCount.store(0);
        TsVeryShortCount.store(0);
        RecordArmed.store(0);
        UdpForwardOn.store(0);
        ReaderEnded.store(0);
        ReaderEndedUs.store(0);
    }
};

}  // namespace stream
