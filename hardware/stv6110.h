/*
 * Declares the STV6110 tuner's init table, synthesiser settings and chip operations. stv6110Synth
 * is pure, while the other functions talk to the chip through ChipState.
 */
#pragma once
// The STV6110 tuner of boards 1 and 4 (16 MHz reference).

#include <array>
#include <cstdint>

namespace hw {

struct ChipState;

// Written from register 0 upward by InitSTV6110.
extern const std::array<uint8_t, 5> Stv6110InitTable;

struct Stv6110Synth {
    uint32_t frequency = 0;  // clamped to 650,000 .. 2,600,000 kHz
    uint8_t d = 0;           // output divider select
    uint8_t s = 0;           // prescaler select
    uint8_t r = 0;           // reference divider code
    // The step in Hz of one N count: 16 MHz / 2^(r+1) / 2^(d+1).
    uint32_t stepHz = 0;
    // Holds at most 12 bits because r is chosen so that it does; frequencies are rounded to the
    // nearest step.
    uint32_t n = 0;
    uint32_t tuned = 0;
};
Stv6110Synth stv6110Synth(uint32_t wantedKhz);

bool InitSTV6110(ChipState& chips, uint8_t tuner);
bool TuneSTV6110(ChipState& chips, uint8_t tuner, uint32_t wantedKhz, uint32_t& tunedKhz);
bool ReadSTV6110Frequency(ChipState& chips, uint8_t tuner, uint32_t& kHz);
bool WriteSTV6110Bandwidth(ChipState& chips, uint8_t tuner, uint8_t mhz, uint8_t& mhzSet);
bool ReadSTV6110Bandwidth(ChipState& chips, uint8_t tuner, uint8_t& mhz);
bool ReadSTV6110BasebandGain(ChipState& chips, uint8_t tuner, int& db);
bool WriteSTV6110BasebandGain(ChipState& chips, uint8_t tuner, int db, int& dbSet);
// All eight registers are read even after a failure.
bool ReadSTV6110Registers(ChipState& chips, uint8_t tuner, std::array<uint8_t, 8>& registers);

}  // namespace hw
