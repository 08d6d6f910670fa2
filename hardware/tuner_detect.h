#pragma once
// The probe that finds a tuner behind the demodulator's repeater.

#include <cstdint>

namespace hw {

struct ChipState;

// The first register value other than 0xFF that the tuner answers among registers 0 to 3
// (the STB6100 of board 3: bytes 0 to 3 of one block read); 0xFF when nothing answered.
uint8_t DetectTuner(ChipState& chips, uint8_t board, uint8_t tuner);

}  // namespace hw
