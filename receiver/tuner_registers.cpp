/*
 * Describes, per tuner chip, how its register block is read and how the dumps show it, in a table
 * keyed by the chip's ops pointer. tunerRegisterBlock finds an entry by that pointer.
 * readTunerRegisters looks up the board's own tuner and calls that entry's reader, which fills the
 * caller's vector with exactly the entry's count of bytes.
 */
#include "receiver/tuner_registers.h"

#include "hardware/stb6100.h"
#include "hardware/stv6110.h"
#include "hardware/stv6111.h"
#include "hardware/stv6120.h"

#include <algorithm>
#include <array>

namespace receiver {
namespace {

// Adapts a fixed-size chip reader to the table's vector signature; on a failed read the vector is
// left untouched.
template <size_t N, bool (*Read)(hw::ChipState&, uint8_t, std::array<uint8_t, N>&)>
bool readBlock(hw::ChipState& chips, uint8_t tuner, std::vector<uint8_t>& values) {
    std::array<uint8_t, N> r{};
    if (!Read(chips, tuner, r))
        return false;
    values.assign(r.begin(), r.end());
    return true;
}

// The STV6120's block read knows its one address.
bool readStv6120(hw::ChipState& chips, uint8_t, std::vector<uint8_t>& values) {
    std::array<uint8_t, 25> r{};
    if (!hw::ReadSTV6120Registers(chips, r))
        return false;
    values.assign(r.begin(), r.end());
    return true;
}

const TunerRegisterBlock Blocks[] = {
    {&hw::Stv6110Ops, 8, readBlock<8, hw::ReadSTV6110Registers>, true, false, " %X - ", nullptr, false},
    {&hw::Stv6111Ops, 11, readBlock<11, hw::ReadSTV6111Registers>, true, true, " %X - ", nullptr, true},
    {&hw::Stv6120Ops, 25, readStv6120, true, false, " %X - ", nullptr, false},
    {&hw::Stb6100Ops, 12, readBlock<12, hw::ReadSTB6100Registers>, false, false, " $%X - ",
     "pb lecture registres du STB6100", false},
};

}  // namespace

const TunerRegisterBlock* tunerRegisterBlock(const hw::TunerOps* ops) {
    // The match is by pointer identity, so an ops object not listed in Blocks has no block.
    const auto it = std::find_if(std::begin(Blocks), std::end(Blocks), [ops](const auto& b) { return b.ops == ops; });
    return it == std::end(Blocks) ? nullptr : &*it;
}

bool readTunerRegisters(hw::ChipState& chips, uint8_t tuner, std::vector<uint8_t>& values) {
    const TunerRegisterBlock* block = tunerRegisterBlock(chips.board().tuner);
    return block && block->read(chips, tuner, values);
}

}  // namespace receiver
