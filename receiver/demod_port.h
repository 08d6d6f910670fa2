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
    // A field of `width` bits from bit `shift` of a per-demodulator register.
    bool readField(uint16_t path1, int shift, int width, int& value) const {
        uint8_t v = 0;
        if (!read(path1, v))
            return false;
        value = (v >> shift) & ((1 << width) - 1);
        return true;
    }
    // Read, replace the field, write back; false at the first failure.
    bool writeField(uint16_t path1, int shift, int width, int value) const {
        uint8_t v = 0;
        if (!read(path1, v))
            return false;
        const int mask = ((1 << width) - 1) << shift;
        return write(path1, static_cast<uint8_t>((v & ~mask) | ((value << shift) & mask)));
    }
};

}  // namespace receiver
