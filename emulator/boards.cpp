#include "emulator/boards.h"

namespace emu {

uint8_t demodulatorAddress(int boardType) {
    switch (boardType) {
    case 1:
    case 2:
    case 4:
        return 0xD0;
    case 3:
        return 0xD4;
    case 5:
    case 6:
        return 0xD2;
    case 7:
        return 0xD6;
    default:
        return 0;
    }
}

void populateBoard(EmulatedBox& box) {
    const int board = box.description().boardType;
    const uint8_t demodAddress = demodulatorAddress(board);
    if (demodAddress == 0)
        return;
    auto demod = std::make_shared<RegisterDevice16>();
    box.bus().attach(demodAddress, demod);
    // The repeater (I2CRPT bit 7) opens the secondary bus of the tuners and LNAs.
    auto gate = [d = demod.get()] { return (d->reg(0xF12A) & 0x80) != 0; };
    box.bus().attach(0xC0, std::make_shared<RegisterDevice8>(), gate);
    if (board == 7)
        box.bus().attach(0xC6, std::make_shared<RegisterDevice8>(), gate);
    if (board == 6) {
        box.bus().attach(0xC8, std::make_shared<RegisterDevice8>(), gate);
        box.bus().attach(0xCE, std::make_shared<RegisterDevice8>(), gate);
    }
}

}  // namespace emu
