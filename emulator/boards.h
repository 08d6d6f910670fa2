#pragma once
// The chips of each board type, placed on the emulated bus at the addresses that board uses.

#include "emulator/emulated_box.h"

namespace emu {

// The demodulator's 8-bit I2C write address on a board type (0 for none).
uint8_t demodulatorAddress(int boardType);

// Attaches the demodulator, tuners and LNAs of the box's board type.
void populateBoard(EmulatedBox& box);

}  // namespace emu
