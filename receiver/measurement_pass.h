#pragma once
// The 100 ms measurement pass: holds the constellation drawing, reads the demodulator's
// state through the displays in their order (the lock supervision among them), follows the
// transport-stream reader (lamp, indicator lines, 22 kHz tone in its "TS" mode, bit rate,
// stream stop) and lets the constellation draw once at the end.

#include "receiver/lock_supervision.h"

#include <cstdint>

namespace receiver {

// What the pass keeps between passes.
struct PassState {
    uint8_t TonePassCount = 0;       // passes since the last pointing tone
    uint32_t LastPassTick = 0;       // ms tick of the previous pass
    uint32_t PassTimeSum = 0;        // ms, current group of ten passes
    uint8_t PassTimeCount = 0;       // passes in the current group
    uint32_t TsBytesAtLastPass = 0;  // TsTotalBytes as the previous pass saw it
    uint32_t TsQuietMs = 0;          // ms of passes in a row without bytes (held at the stop limit)
    uint8_t TracePassCount = 0;      // thins the carrier-offset trace while the reader runs
    // The window is being dragged: passes do nothing until it is released.
    bool paused = false;
};

class MeasurementPass {
public:
    MeasurementPass(hw::ChipState& chips, ReceiverState& rx, stream::StreamState& streamState, PassState& pass, LockState& lock,
                    const LockChoices& choices, ReceiverView& view, SearchControl& search, QualityDisplays& displays,
                    ReaderGate* reader)
        : chips_(chips),
          stream_(streamState),
          pass_(pass),
          choices_(choices),
          view_(view),
          displays_(displays),
          supervision_(chips, rx, streamState, lock, choices, view, search, displays, reader) {}

    // One pass (AfficheMesures), run by tmrUpdate every 100 ms.
    void tmrUpdateTimer();
    // The equaliser's taps to the two bar graphs.
    void AfficheEqualizer();

    LockSupervision& lock() { return supervision_; }

private:
    void followReader();
    uint32_t passPeriod();
    void showBitRate(uint32_t elapsedMs);
    void restartPicture();
    void traceStep();
    void extraPanelReads();
    // The 22 kHz tone in its "TS" mode: on (0) or off (2).
    void toneForStream(uint8_t value);

    hw::ChipState& chips_;
    stream::StreamState& stream_;
    PassState& pass_;
    const LockChoices& choices_;
    ReceiverView& view_;
    QualityDisplays& displays_;
    LockSupervision supervision_;
};

// Texts of the pass: the average period of ten passes and the bit rate of a pass.
QString passPeriodText(uint32_t sumMs);
QString bitRateText(uint32_t bytes, uint32_t elapsedMs);
// The codec items the picture restart goes through (ChoixCodecVideo): there and back.
std::array<int, 2> codecToggle(int item);

}  // namespace receiver
