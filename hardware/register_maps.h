#pragma once
// The register-name maps of the three demodulator families: every register's name and
// address in the order of the chip maker's register map, as the register dump walks them.
// The maps and the register constants are made from hardware/data/<chip>-registers.tsv
// (see hardware/stv0903_registers.h and its siblings in the build tree).

#include <cstdint>
#include <span>
#include <string_view>

namespace hw {

struct RegisterContent {
    std::string_view Name;  // the chip maker's name, as the dump writes it
    uint16_t Address;       // 16-bit register address
    bool ReadOnly;
};

// The map of the demodulator of a board type: STV0903 for 1 and 3, STV0913 for 2, STV0910
// for 5 and 6; empty for the others (0, 4, 7).
std::span<const RegisterContent> RegisterMapForBoard(uint8_t board);

}  // namespace hw
