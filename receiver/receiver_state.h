#pragma once
// The receiver's tuning and measurement values: set by the module bring-up and the
// symbol-rate and tuner handlers, read by the window's code. The window owns the one of
// the program and hands it to the receiver code with the chips.

#include <cstdint>

namespace receiver {

struct ReceiverState {
    // Tuning range of the module (kHz).
    uint32_t TunerFreqMin = 0;
    uint32_t TunerFreqMax = 0;
    // Lowest accepted symbol rate (S/s): 65000 after detection, 32000 in the STV0910's low-rate mode.
    uint32_t SymbolRateMin = 65'000;
    // Highest step of the tuner-bandwidth slider (TBarBandWidth.Max) for the module's tuner.
    int TunerBandwidthMax = 31;
    // Bandwidth (MHz) last reported by a tuner bandwidth operation.
    uint8_t BandWidthMiseMhz = 0;

    void reset() { *this = ReceiverState{}; }
};

}  // namespace receiver
