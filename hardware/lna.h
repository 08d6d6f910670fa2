#pragma once
// The STVVGLNA low-noise amplifiers of the dual-tuner boards: 0xCE in front of RF socket A,
// 0xC8 in front of socket B, behind the repeater of the demodulator at 0xD2.

#include <array>
#include <cstdint>

namespace hw {

struct ChipState;

constexpr uint8_t LnaSocketA = 0xCE;
constexpr uint8_t LnaSocketB = 0xC8;

extern const std::array<uint8_t, 4> LnaInitTable;
// Gain in hundredths of a dB, by gain code (0 to 31) x 4 + band (0 to 3).
extern const std::array<int32_t, 128> LnaGainTable;

double lnaGainDb(uint8_t code, uint8_t band);

// 0xFF at once on boards other than 5 and 6.
uint8_t DetectSTVVGLNA(ChipState& chips, uint8_t board, uint8_t lna);
bool WriteSTVVGLNARegisters(ChipState& chips, uint8_t lna, const std::array<uint8_t, 4>& registers);
bool ReadSTVVGLNARegisters(ChipState& chips, uint8_t lna, std::array<uint8_t, 4>& registers);
bool ReadSTVVGLNAGain(ChipState& chips, uint8_t lna, double& db);

}  // namespace hw
