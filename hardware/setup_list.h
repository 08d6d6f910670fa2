#pragma once
// The demodulators' register set-ups: fixed lists of (register, value) writes that take
// each chip from reset to the working configuration. Addresses are absolute; the STV0910
// list names both paths' registers itself.

#include "hardware/stv0910_registers.h"

#include <array>
#include <cstdint>
#include <span>

namespace hw {

struct FtdiLink;

struct RegisterWrite {
    uint16_t address;
    uint8_t value;
    bool operator==(const RegisterWrite&) const = default;
};

extern const std::array<RegisterWrite, 274> Stv0903SetupList;
extern const std::array<RegisterWrite, 273> Stv0913SetupList;
extern const std::array<RegisterWrite, 643> Stv0910SetupList;

// Written on the STV0913 after its list, whatever the list's result.
extern const std::array<RegisterWrite, 8> Stv0913SetupAdditions;
// Written on the STV0910 after its list: the first demodulator, which no path drives, held stopped.
constexpr RegisterWrite Stv0910HoldPath1{stv0910::P1_DMDISTATE, 0x1F};

// Writes the list in order at `device`; stops at the first failed write. True when every write succeeded.
bool applySetupList(FtdiLink& link, uint8_t device, std::span<const RegisterWrite> list);

bool InitSTV0903(FtdiLink& link, uint8_t device);
bool InitSTV0913(FtdiLink& link, uint8_t device);
bool InitSTV0910(FtdiLink& link, uint8_t device);

}  // namespace hw
