#pragma once
// The demodulator's registers at the chips' DemodAddress: per-demodulator ones named by
// their path-1 address (moved to the second path by the path offset), global ones as they are.

#include "hardware/chip_state.h"
#include "hardware/register_io.h"

#include <cstdint>

namespace receiver {

struct DemodPort {
    hw::ChipState& chips;

    bool read(uint16_t path1, uint8_t& v) const {
        return hw::ReadDemodRegister(chips.link, chips.DemodAddress, chips.pathRegister(path1), v);
    }
    bool write(uint16_t path1, uint8_t v) const {
        return hw::WriteDemodRegister(chips.link, chips.DemodAddress, chips.pathRegister(path1), v);
    }
    bool readGlobal(uint16_t reg, uint8_t& v) const {
        return hw::ReadDemodRegister(chips.link, chips.DemodAddress, reg, v);
    }
    bool writeGlobal(uint16_t reg, uint8_t v) const {
        return hw::WriteDemodRegister(chips.link, chips.DemodAddress, reg, v);
    }
};

}  // namespace receiver
