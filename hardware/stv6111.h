#pragma once
// The STV6111 tuner: board 2 (16 MHz reference) and the two tuners of board 7 at 0xC0
// and 0xC6 (30 MHz quartz divided by 2).

#include <array>
#include <cstdint>

namespace hw {

struct ChipState;

extern const std::array<uint8_t, 11> Stv6111InitTable;

struct Stv6111Synth {
    uint32_t frequency = 0;  // clamped to 650,000 .. 2,600,000 kHz
    uint32_t p = 0;          // 4 or 2
    uint32_t n = 0;
    uint32_t f = 0;
    uint8_t chargePump = 0;
    uint32_t tuned = 0;
};
Stv6111Synth stv6111Synth(uint32_t wantedKhz, uint32_t referenceKhz);

bool InitSTV6111(ChipState& chips, uint8_t tuner);
bool TuneSTV6111At16MHz(ChipState& chips, uint8_t tuner, uint32_t wantedKhz, uint32_t& tunedKhz);
bool TuneSTV6111At30MHz(ChipState& chips, uint8_t tuner, uint32_t wantedKhz, uint32_t& tunedKhz);
bool ReadSTV6111Frequency(ChipState& chips, uint8_t tuner, uint32_t& kHz);
bool WriteSTV6111Bandwidth(ChipState& chips, uint8_t tuner, uint8_t mhz, uint8_t& mhzSet);
bool ReadSTV6111Bandwidth(ChipState& chips, uint8_t tuner, uint8_t& mhz);
bool ReadSTV6111Registers(ChipState& chips, uint8_t tuner, std::array<uint8_t, 11>& registers);

}  // namespace hw
