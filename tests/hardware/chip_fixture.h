#pragma once
// The emulated box of a board type with the module variables set as the bring-up sets them.

#include "box_fixture.h"
#include "hardware/chip_state.h"

#include <map>
#include <string>

class ChipTest : public EmulatedBoxTest {
protected:
    void SetUp() override { installBoard(5); }
    void TearDown() override {
        hw::ResetChipState();
        EmulatedBoxTest::TearDown();
    }

    void installBoard(int board, const std::map<std::string, std::string>& extra = {}) {
        emu::BoxDescription d = emu::defaultBox();
        d.boardType = board;
        d.extra = extra;
        install(d);
        hw::ResetChipState();
        hw::BoardType = static_cast<uint8_t>(board);
        hw::DemodAddress = emu::demodulatorAddress(board);
        hw::DemodPathOffset = hw::isStv0910Board(hw::BoardType) ? 0x200 : 0;
    }

    emu::DemodulatorModel& demodModel() { return *emu::demodulatorOf(*box); }
    template <typename Model>
    Model& chip(uint8_t address) {
        return *emu::chipAt<Model>(*box, address);
    }
    // Register writes the demodulator received since the last clear.
    std::vector<std::pair<uint16_t, uint8_t>>& demodWrites() { return demodModel().writeLog(); }
};
