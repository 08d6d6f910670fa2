#pragma once
// The chips of each board type, placed on the emulated bus at the addresses that board uses.

#include "emulator/demodulator_model.h"
#include "emulator/emulated_box.h"
#include "emulator/tuner_models.h"

#include <string>

namespace emu {

// The demodulator's 8-bit I2C write address on a board type (0 for none).
uint8_t demodulatorAddress(int boardType);

// Attaches the demodulator, tuners and LNAs of the box's board type. Keys of the box
// description that shape the chips (all optional):
//   demod_mid, demod_did   identity registers (default: the chip's own)
//   demod_stuck            registers that read a fixed value, "F536:FE, F100:00"
//   tuner = none           no tuner answers
//   lnas                   LNA addresses: "none", "C8", "CE" or "C8, CE" (board 6: both)
//   calibration_reads      reads until a tuner calibration completes (default 2)
//   oled                   "yes" (default) or "no": the OLED at 0x78
//   digole                 "yes" (default, 320 x 240 pixels), "no" or a size "128x64": the Digole at 0x4E
//   display_refusals       n (2 to 1000000): each display refuses one byte in every n it is given
void populateBoard(EmulatedBox& box);

// Whether the chip keys of a description are well formed; `error` names the first bad one.
bool checkChipKeys(const BoxDescription& description, std::string& error);
// A key of a box description that the chip models read (demod_mid, tuner, lnas, ...).
bool isChipKey(const std::string& key);

// The chips of a populated box (null where the board has none).
DemodulatorModel* demodulatorOf(EmulatedBox& box);
template <typename Model>
Model* chipAt(EmulatedBox& box, uint8_t address) {
    return dynamic_cast<Model*>(box.bus().device(address));
}

}  // namespace emu
