#pragma once
// Which module is plugged in and how its demodulator is clocked: set by the module
// bring-up and the clock programming, read by every chip operation.

#include "hardware/boards.h"

#include <cstdint>

namespace hw {

// Module code: 0 none, 1 STV0903 + STV6110, 2 STV0913 + STV6111, 3 STV0903 + STB6100,
// 4 never assigned (treated like 1), 5 STV0910 + STV6120, 6 as 5 with LNAs,
// 7 STV0910 + two STV6111.
inline uint8_t BoardType = 0;
// 8-bit I2C write address of the demodulator (0 until one was identified).
inline uint8_t DemodAddress = 0;
// 0, or 0x200 on the STV0910 boards so that a path-1 address minus it drives path 2.
inline uint16_t DemodPathOffset = 0;

// Quartz of the module (16, 27 or 30 MHz) and master clock of the STV0903/STV0913 (Hz).
inline uint32_t Quartz0903 = 16'000'000;
inline uint32_t MasterClock0903 = 60'000'000;
// Quartz and master clock of the STV0910 (Hz).
inline uint32_t Quartz0910 = 30'000'000;
inline uint32_t MasterClock0910 = 135'000'000;

inline bool isStv0910Board(uint8_t board) { return boardFacts(board).demod == DemodChip::Stv0910; }

// A per-demodulator register: its path-1 address minus the path offset.
inline uint16_t pathRegister(uint16_t path1Address) {
    return static_cast<uint16_t>(path1Address - DemodPathOffset);
}

// The clock of every conversion between register values and rates, offsets and gains.
inline uint32_t conversionClock() { return DemodPathOffset != 0 ? MasterClock0910 : MasterClock0903; }

// Back to the values before any detection (tests).
inline void ResetChipState() {
    BoardType = 0;
    DemodAddress = 0;
    DemodPathOffset = 0;
    Quartz0903 = 16'000'000;
    MasterClock0903 = 60'000'000;
    Quartz0910 = 30'000'000;
    MasterClock0910 = 135'000'000;
}

}  // namespace hw
