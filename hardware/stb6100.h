#pragma once
// The STB6100 tuner of board 3 (27 MHz reference), written through the demodulator at
// 0xD4 and read as one block of its twelve registers.

#include <array>
#include <cstdint>

namespace hw {

struct ChipState;

// Registers 1 to 11.
extern const std::array<uint8_t, 11> Stb6100InitTable;

struct Stb6100Synth {
    uint32_t frequency = 0;  // clamped to 950,000 .. 2,150,000 kHz
    uint8_t odiv = 0;
    uint8_t psd2 = 0;
    uint8_t band = 0;        // VCO band
    uint32_t ni = 0;
    uint32_t nf = 0;
    uint32_t tuned = 0;
};
Stb6100Synth stb6100Synth(uint32_t wantedKhz);
uint32_t stb6100Frequency(uint32_t ni, uint32_t nf, uint8_t psd2, uint8_t odiv);
// Gain code of a baseband gain in dB, and the gain of a code.
uint8_t stb6100GainCode(int db);

bool InitSTB6100(ChipState& chips, uint8_t tuner);
bool TuneSTB6100(ChipState& chips, uint8_t tuner, uint32_t wantedKhz, uint32_t& tunedKhz);
bool ReadSTB6100Frequency(ChipState& chips, uint8_t tuner, uint32_t& kHz);
bool WriteSTB6100Bandwidth(ChipState& chips, uint8_t tuner, uint8_t mhz, uint8_t& mhzSet);
bool ReadSTB6100Bandwidth(ChipState& chips, uint8_t tuner, uint8_t& mhz);
bool ReadSTB6100BasebandGain(ChipState& chips, uint8_t tuner, int& db, bool& flag);
bool WriteSTB6100BasebandGain(ChipState& chips, uint8_t tuner, int db, int& dbSet);
bool ReadSTB6100Registers(ChipState& chips, uint8_t tuner, std::array<uint8_t, 12>& registers);

}  // namespace hw
