#pragma once
// Measurement reads of the demodulator at the chips' DemodAddress: the RF level, the AGC2 gain, the
// noise registers and C/N, the Viterbi error rate and the two error counters. Each returns
// true when every access and wait succeeded; outputs are delivered as they are known.

#include "hardware/measurement_tables.h"

#include <array>
#include <cstdint>

namespace hw {

struct ChipState;

// Master clock of the conversions over its nominal value (120 MHz, or 135 MHz on the STV0910).
double clockRatio(const ChipState& chips);

// AGCIQIN1/AGCIQIN0 and the RF level (0.1 dB) of the board's table; a board without a
// table leaves the level as it was.
bool ReadAgc1Level(ChipState& chips, uint8_t board, uint16_t& agc1, int& level);
// AGC2I1/AGC2I0 and the gain with its limits; a board without gain formulas leaves them.
bool ReadAgc2Gain(ChipState& chips, uint8_t board, uint32_t symbolRateKs, uint8_t agc2Ref, uint16_t& upper,
                  uint16_t& lower, int& gain, uint16_t& agc2);
// NOSDATA1/NOSDATA0 (NNOSFRAME1/NNOSFRAME0 of the STV0913 and STV0910).
bool ReadNoiseLevel(ChipState& chips, std::array<uint8_t, 2>& bytes);

// C/N (0.1 dB) from the mean of 16 readings of the noise registers of the chip family and
// standard. The mean is delivered once all readings succeeded, the C/N where the reference
// gives one.
bool ReadDvbsCarrierToNoise(ChipState& chips, uint16_t& meanNoise, int& cn);
bool ReadDvbsCarrierToNoiseSTV0910(ChipState& chips, uint16_t& meanNoise, int& cn);
bool ReadDvbs2CarrierToNoise(ChipState& chips, uint16_t& meanNoise, int& cn);
bool ReadDvbs2CarrierToNoiseSTV0910(ChipState& chips, uint16_t& meanNoise, int& cn);

// VERROR in percent of its full scale.
bool ReadViterbiErrorRate(ChipState& chips, uint8_t& percent);
// ERRCTRL1, ERRCTRL2, then the frame error counter FBERCPT4..FBERCPT0 cleared.
bool ConfigureErrorCounters(ChipState& chips, uint8_t errctrl1, uint8_t errctrl2);
// The two 23-bit error counts of ERRCNT12..10 and ERRCNT22..20.
bool ReadErrorCounters(ChipState& chips, uint32_t& counter1, uint32_t& counter2);

}  // namespace hw
