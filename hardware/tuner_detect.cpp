/*
 * Probes for a tuner in the way the board's table names: registers 0 to 3 read one at a time
 * through one of three readers, or one 12-byte block read. 0xFF means that nothing answered.
 */
#include "hardware/tuner_detect.h"

#include "hardware/boards.h"
#include "hardware/chip_state.h"
#include "hardware/register_io.h"
#include "hardware/tuner_port.h"

#include <array>

namespace hw {
namespace {

// Only the first four bytes of the block count; a failed block read gives 0xFF.
uint8_t probeBlock(FtdiLink& link, uint8_t tuner) {
    std::array<uint8_t, 12> block{};
    if (!ReadTunerRegisterBlock(link, tuner, block))
        return 0xFF;
    for (int k = 0; k < 4; ++k)
        if (block[k] != 0xFF)
            return block[k];
    return 0xFF;
}

}  // namespace

uint8_t DetectTuner(ChipState& chips, uint8_t board, uint8_t tuner) {
    switch (boardFacts(board).tunerProbe) {
    case TunerProbe::ViaD0:
        return probeRegisters(TunerPort(chips.link, chips.DemodAddress, tuner, ReadTunerRegisterViaD0));
    case TunerProbe::ViaD2:
        return probeRegisters(TunerPort(chips.link, chips.DemodAddress, tuner, ReadTunerRegisterViaD2));
    case TunerProbe::Direct: return probeRegisters(TunerPort(chips.link, chips.DemodAddress, tuner, ReadTunerRegister));
    case TunerProbe::Block: return probeBlock(chips.link, tuner);
    // No probe, or a value outside the enumeration, gives 0xFF.
    case TunerProbe::None: break;
    }
    return 0xFF;
}

}  // namespace hw
