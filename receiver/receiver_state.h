#pragma once
// Receiver values shared by the window's code: set by the module bring-up and the
// symbol-rate and tuner handlers.

#include <cstdint>

namespace receiver {

// Tuning range of the module (kHz).
inline uint32_t TunerFreqMin = 0;
inline uint32_t TunerFreqMax = 0;
// Lowest accepted symbol rate (S/s): 65000 after detection, 32000 in the STV0910's low-rate mode.
inline uint32_t SymbolRateMin = 65'000;
// Requested symbol rate (S/s); its kS/s twin is stream::SymbolRateKs.
inline uint32_t SymbolRate = 0;
// Highest step of the tuner-bandwidth slider (TBarBandWidth.Max) for the module's tuner.
inline int TunerBandwidthMax = 31;
// Bandwidth (MHz) last reported by a tuner bandwidth operation.
inline uint8_t BandWidthMiseMhz = 0;

}  // namespace receiver
