#pragma once
// The emulated box of a board type with fresh chip state set as the bring-up sets it.

#include "box_fixture.h"
#include "hardware/chip_state.h"

#include <map>
#include <optional>
#include <string>

class ChipTest : public EmulatedBoxTest {
protected:
    void SetUp() override { installBoard(5); }
    void TearDown() override {
        chipState.reset();
        EmulatedBoxTest::TearDown();
    }

    void installBoard(int board, const std::map<std::string, std::string>& extra = {}) {
        emu::BoxDescription d = emu::defaultBox();
        d.boardType = board;
        d.extra = extra;
        chipState.reset();
        install(d);
        hw::ChipState& c = chipState.emplace(link());
        c.BoardType = static_cast<uint8_t>(board);
        c.DemodAddress = emu::demodulatorAddress(board);
        c.DemodPathOffset = hw::isStv0910Board(c.BoardType) ? 0x200 : 0;
    }

    // The module of the installed box.
    hw::ChipState& chips() { return *chipState; }

    emu::DemodulatorModel& demodModel() { return *emu::demodulatorOf(*box); }
    template <typename Model>
    Model& chip(uint8_t address) {
        return *emu::chipAt<Model>(*box, address);
    }
    // Register writes the demodulator received since the last clear.
    std::vector<std::pair<uint16_t, uint8_t>>& demodWrites() { return demodModel().writeLog(); }

    std::optional<hw::ChipState> chipState;
};
