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


    // Frequency entry (kHz unless stated).
    uint32_t FreqRequested = 0;    // as typed
    uint32_t LnbOffset = 0;        // as typed
    uint32_t IfRequested = 0;      // from frequency, offset and sign
    int32_t LowSrOffsetHz = 0;     // tuner offset at low symbol rates (Hz)
    uint32_t IfProgrammed = 0;     // after the low-rate offset and the ppm correction
    uint32_t FreqMise = 0;         // as the tuner driver reports it tuned
    int32_t DeviationTarget = 0;   // carrier offset expected at lock
    int32_t CarrierOffset = 0;     // measured each pass, sign-corrected where the tuner swaps I and Q
    uint32_t TunerFreqRead = 99999;  // the tuner's read-back (99999: not read)
    double CalibrationPpm = 0.0;   // tuning correction
    uint8_t TsBitrateReset = 0;
    // The next lock runs the on-lock actions / the next launch may be a warm start.
    uint8_t LockActionsPending = 0;
    uint8_t WarmStartAllowed = 0;

    // Search.
    uint32_t SearchCount = 0;
    int64_t SearchStartOffset = 0;  // kHz: the derotator start the last full launch programmed
    int16_t CarrierInitValue = 0;
    uint16_t CarrierWindowUp = 0;
    uint16_t CarrierWindowLow = 0;
    int LastDemodModeShown = -1;  // none shown yet

    // DVB mode and FEC.
    double CnNeeded = 0.0;
    double RollOff = 0.35;

    // Carrier loop and the automatic baseband gain's thresholds.
    uint8_t LoopCoefA = 9;
    uint8_t LoopCoefB = 9;
    uint16_t BbGainAgc2Limit = 0;
    uint16_t BbGainAgc1High = 0;
    uint16_t BbGainAgc1Low = 0;

    // AGC2 reference last read back (it chooses the constellation gain and the C/N calibration).
    uint8_t Agc2Ref = 0;

    // LNB supply last set on the sockets of a Pro2 module (0, 13 or 18 V).
    uint8_t LnbVoltageA = 0;
    uint8_t LnbVoltageB = 0;

    void reset() { *this = ReceiverState{}; }
};

}  // namespace receiver
