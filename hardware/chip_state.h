#pragma once
// The module and its chips: which module is plugged in, where its demodulator answers,
// how it is clocked and which bridge model drives it. Set by the module bring-up, the
// clock programming and the start-up's model recognition; handed, with the bridge link it
// sits behind, to every chip operation. The window owns the one of the program.

#include "hardware/boards.h"
#include "hardware/model_flags.h"

#include <cstdint>

namespace hw {

struct FtdiLink;

struct ChipState {
    explicit ChipState(FtdiLink& bridge) : link(bridge) {}
    ChipState(const ChipState&) = delete;
    ChipState& operator=(const ChipState&) = delete;

    // The bridge the chips are reached through.
    FtdiLink& link;

    // Module code: 0 none, 1 STV0903 + STV6110, 2 STV0913 + STV6111, 3 STV0903 + STB6100,
    // 4 never assigned (treated like 1), 5 STV0910 + STV6120, 6 as 5 with LNAs,
    // 7 STV0910 + two STV6111 (see the board table).
    uint8_t BoardType = 0;
    // 8-bit I2C write address of the demodulator (0 until one was identified).
    uint8_t DemodAddress = 0;
    // 0, or 0x200 on the STV0910 boards so that a path-1 address minus it drives path 2.
    uint16_t DemodPathOffset = 0;

    // Quartz of the module (16, 27 or 30 MHz) and master clock of the STV0903/STV0913 (Hz).
    uint32_t Quartz0903 = 16'000'000;
    uint32_t MasterClock0903 = 60'000'000;
    // Quartz and master clock of the STV0910 (Hz).
    uint32_t Quartz0910 = 30'000'000;
    uint32_t MasterClock0910 = 135'000'000;

    // The bridge model, recognised once at start-up (see model_flags.h).
    uint8_t ModelPlus = 0;
    uint8_t ModelNamed = 0;
    uint8_t ModelPro = 0;
    uint8_t ModelPro2 = 0;  // only ever set

    ModelFlags modelFlags() const { return {ModelPlus != 0, ModelNamed != 0, ModelPro != 0, ModelPro2 != 0}; }
    void setModelFlags(const ModelFlags& f) {
        ModelPlus = f.plus;
        ModelNamed = f.named;
        ModelPro = f.pro;
        if (f.pro2)
            ModelPro2 = 1;
    }

    // The facts of the board type.
    const BoardFacts& board() const { return boardFacts(BoardType); }

    // A per-demodulator register: its path-1 address minus the path offset.
    uint16_t pathRegister(uint16_t path1Address) const { return static_cast<uint16_t>(path1Address - DemodPathOffset); }

    // The clock of every conversion between register values and rates, offsets and gains.
    uint32_t conversionClock() const { return DemodPathOffset != 0 ? MasterClock0910 : MasterClock0903; }

    // Back to the values before any detection.
    void reset();
};

inline bool isStv0910Board(uint8_t board) { return boardFacts(board).demod == DemodChip::Stv0910; }

inline void ChipState::reset() {
    BoardType = 0;
    DemodAddress = 0;
    DemodPathOffset = 0;
    Quartz0903 = 16'000'000;
    MasterClock0903 = 60'000'000;
    Quartz0910 = 30'000'000;
    MasterClock0910 = 135'000'000;
    ModelPlus = ModelNamed = ModelPro = ModelPro2 = 0;
}

}  // namespace hw
