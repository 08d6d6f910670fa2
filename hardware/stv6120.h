#pragma once
// The STV6120 dual tuner of boards 5 and 6 (tuner 1 and tuner 2, 15 MHz reference).

#include <array>
#include <cstdint>

namespace hw {

struct ChipState;

extern const std::array<uint8_t, 25> Stv6120InitTable;
// Low-pass filter thresholds (MHz x 3 compared with entries 1 to 31).
extern const std::array<uint16_t, 32> Stv6120FilterTable;

// Synthesiser settings of a wanted frequency (kHz, clamped to 143,750 .. 2,450,000).
struct Stv6120Synth {
    uint32_t frequency = 0;  // clamped
    uint8_t dividerCode = 0;  // P = 2 shl code
    uint32_t p = 0;
    uint32_t n = 0;
    uint32_t f = 0;           // 18-bit fraction
    uint8_t chargePump = 0;
    uint8_t filterIndex = 0;
    uint32_t tuned = 0;       // kHz
};
Stv6120Synth stv6120Synth(uint32_t wantedKhz);
// Frequency of the N, F and divider code read back.
uint32_t stv6120Frequency(uint32_t n, uint32_t f, uint8_t dividerCode);

bool InitSTV6120(ChipState& chips, uint8_t tuner);
bool TuneSTV6120(ChipState& chips, uint8_t tuner, uint32_t wantedKhz, uint32_t& tunedKhz);
bool ReadSTV6120Frequency(ChipState& chips, uint8_t tuner, uint32_t& kHz, bool& vcoLocked);
bool ReadSTV6120Frequency2(ChipState& chips, uint8_t tuner, uint32_t& kHz, bool& vcoLocked);
bool WriteSTV6120SynthControl(ChipState& chips, uint8_t tuner, bool tuner1Bit5, bool tuner1Bit6, bool tuner2Bit6,
                              bool tuner2Bit5);
bool ReadSTV6120Bandwidth(ChipState& chips, uint8_t tuner, uint8_t& mhz);
bool WriteSTV6120Bandwidth(ChipState& chips, uint8_t tuner, uint8_t mhz, uint8_t& mhzSet);
bool ReadSTV6120BasebandGain(ChipState& chips, uint8_t tuner, int& db);
bool WriteSTV6120BasebandGain(ChipState& chips, uint8_t tuner, int db, int& dbSet);
bool ReadSTV6120Registers(ChipState& chips, std::array<uint8_t, 25>& registers);

}  // namespace hw
