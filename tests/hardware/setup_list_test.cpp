// The demodulators' set-up lists: their contents against the chips' telling rows, the two
// paths of the STV0910, and how a list is applied.

#include "chip_fixture.h"
#include "hardware/register_io.h"
#include "hardware/setup_list.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "hardware/stv0913_registers.h"

#include <algorithm>
#include <optional>
#include <set>

using namespace hw;

namespace {

enum class Chip { Stv0903, Stv0913, Stv0910 };

// Gives the set-up list of a chip; the empty span after the switch is reached only with a value
// outside the enum.
std::span<const RegisterWrite> listOf(Chip c) {
    switch (c) {
    case Chip::Stv0903: return Stv0903SetupList;
    case Chip::Stv0913: return Stv0913SetupList;
    case Chip::Stv0910: return Stv0910SetupList;
    }
    return {};
}

// Scans the list front to back and returns the value of the first write to `address`, or none when
// the list does not write it. In the three main lists no address repeats, so the first write is
// the only one.
std::optional<uint8_t> valueIn(std::span<const RegisterWrite> list, uint16_t address) {
    for (const RegisterWrite& w : list)
        if (w.address == address)
            return w.value;
    return std::nullopt;
}

// A demodulator that stops acknowledging once it has taken `acceptWrites` register writes.
class TiringDemod : public emu::RegisterDevice16 {
public:
    explicit TiringDemod(size_t acceptWrites) : accept_(acceptWrites) {}
    // Once `accept_` writes are logged, every select fails, for reads as well as writes, so with 0
    // even the first write is refused. Before that it defers to RegisterDevice16.
    bool select(bool read) override { return writeLog().size() < accept_ && RegisterDevice16::select(read); }

private:
    size_t accept_;
};

}  // namespace

// Uniqueness here is what lets valueIn and the later tests treat an address's first write as its
// only one.
TEST(SetupLists, SizesAndNoRegisterTwice) {
    const struct {
        Chip chip;
        size_t size;
    } cases[] = {{Chip::Stv0903, 274}, {Chip::Stv0913, 273}, {Chip::Stv0910, 643}};
    for (const auto& c : cases) {
        const auto list = listOf(c.chip);
        EXPECT_EQ(list.size(), c.size);
        std::set<uint16_t> seen;
        for (const RegisterWrite& w : list)
            EXPECT_TRUE(seen.insert(w.address).second) << "0x" << std::hex << w.address << " twice";
    }
}

// A row with no value checks that the list leaves the address alone. Some rows take another chip's
// constant, as STV0903 with stv0913::NCOARSE1, to check that address is absent from this chip's
// list.
TEST(SetupLists, TellingRows) {
    const struct {
        Chip chip;
        uint16_t address;
        std::optional<uint8_t> value;  // none: the list does not write it
    } rows[] = {
        // repeater, PLL
        {Chip::Stv0903, stv0903::I2CRPT, 0x44},
        {Chip::Stv0913, stv0913::I2CRPT, 0x34},
        {Chip::Stv0910, stv0910::P1_I2CRPT, 0x38},
        {Chip::Stv0910, stv0910::P2_I2CRPT, 0x38},
        {Chip::Stv0903, stv0903::NCOARSE, 0x13},
        {Chip::Stv0913, stv0913::NCOARSE, 0x39},
        {Chip::Stv0910, stv0910::NCOARSE, 0x39},
        {Chip::Stv0903, stv0913::NCOARSE1, std::nullopt},
        {Chip::Stv0913, stv0913::NCOARSE1, 0x1E},
        {Chip::Stv0913, stv0913::NCOARSE2, 0x04},
        {Chip::Stv0910, stv0910::NCOARSE1, 0x12},
        {Chip::Stv0910, stv0910::NCOARSE2, 0x04},
        {Chip::Stv0903, stv0903::SYNTCTRL, 0x22},
        {Chip::Stv0913, stv0913::SYNTCTRL, 0x02},
        {Chip::Stv0910, stv0910::FILTCTRL, 0x01},
        // AGC1, AGC2, DVB mode
        {Chip::Stv0903, stv0903::AGC1CN, 0x99},
        {Chip::Stv0913, stv0913::AGC1CN, 0x9B},
        {Chip::Stv0910, stv0910::P2_AGC1CN, 0x99},
        {Chip::Stv0903, stv0903::AGC2O, 0x5A},
        {Chip::Stv0913, stv0913::AGC2O, 0x5B},
        {Chip::Stv0910, stv0910::P1_AGC2REF, 0x38},
        {Chip::Stv0903, stv0903::DMDCFGMD, 0x59},
        {Chip::Stv0913, stv0913::DMDCFGMD, 0x59},
        {Chip::Stv0910, stv0910::P2_DMDCFGMD, 0xC9},
        {Chip::Stv0903, stv0903::DMDMODCOD, 0x1C},
        {Chip::Stv0913, stv0913::DMDCFG2, 0xFB},
        {Chip::Stv0910, stv0910::P2_DMDMODCOD, 0x10},
        // symbol rate and carrier windows
        {Chip::Stv0903, stv0903::SFRINIT1, 0x07},
        {Chip::Stv0903, stv0903::SFRUP0, 0xF6},
        {Chip::Stv0903, stv0903::SFRLOW0, 0x34},
        {Chip::Stv0913, stv0913::SFRINIT0, 0xE3},
        {Chip::Stv0913, stv0913::SFRUP1, 0x39},
        {Chip::Stv0913, stv0913::SFRLOW1, 0x38},
        {Chip::Stv0910, stv0910::P2_SFRUP1, 0x3F},
        {Chip::Stv0910, stv0910::P1_SFRUP0, 0xFF},
        {Chip::Stv0910, stv0910::P1_SFRLOW1, 0x2E},
        {Chip::Stv0903, stv0903::CFRUP1, 0x01},
        {Chip::Stv0903, stv0903::CFRLOW1, 0xFE},
        {Chip::Stv0913, stv0913::CFRINIT0, 0xF9},
        {Chip::Stv0910, stv0910::P2_CFRINIT1, 0x01},
        {Chip::Stv0910, stv0910::P1_CFRINIT0, 0xF5},
        // MODCOD lists
        {Chip::Stv0903, stv0903::MODCODLST0, 0xFF},
        {Chip::Stv0903, stv0903::MODCODLST1, 0xF3},
        {Chip::Stv0903, stv0903::MODCODLSTE, 0xFF},
        {Chip::Stv0903, stv0903::MODCODLSTF, 0x0F},
        {Chip::Stv0913, stv0903::MODCODLST0, std::nullopt},
        {Chip::Stv0913, stv0913::MODCODLSTF, 0xFF},
        {Chip::Stv0910, stv0910::P1_MODCODLST4, 0x3F},
        {Chip::Stv0910, stv0910::P2_MODCODLST4, 0xFF},
        // Viterbi, TS output, error counters
        {Chip::Stv0903, stv0903::PRVIT, 0x00},
        {Chip::Stv0910, stv0910::P2_PRVIT, 0x00},
        {Chip::Stv0903, stv0903::TSSTATEM, 0xB0},
        {Chip::Stv0913, stv0913::TSSTATEM, 0xF0},
        {Chip::Stv0910, stv0910::P2_TSSTATEM, 0xF0},
        {Chip::Stv0913, stv0913::TSCFGH, 0x40},
        {Chip::Stv0910, stv0910::P1_TSCFGH, 0x80},
        {Chip::Stv0910, stv0910::P2_TSCFGM, 0x04},
        {Chip::Stv0903, stv0903::TSSPEED, 0xFF},
        {Chip::Stv0913, stv0913::TSSPEED, 0x33},
        {Chip::Stv0903, stv0903::ERRCTRL1, 0x35},
        {Chip::Stv0913, stv0913::ERRCTRL2, 0xC1},
        {Chip::Stv0903, stv0903::TSGENERAL, 0x00},
        {Chip::Stv0910, stv0910::TSGENERAL, 0x00},
        // 22 kHz tone dividers
        {Chip::Stv0903, stv0903::ACRPRESC, 0x01},
        {Chip::Stv0903, stv0903::ACRDIV, 0x14},
        {Chip::Stv0913, stv0913::ACRDIV, 0x14},
        {Chip::Stv0910, stv0910::P2_ACRPRESC, 0x01},
        {Chip::Stv0910, stv0910::P1_ACRDIV, 0x14},
        // test registers
        {Chip::Stv0903, stv0903::TSTDISRX, 0x00},
        {Chip::Stv0913, stv0913::TCTL4, 0x00},
        {Chip::Stv0910, stv0910::TSTTSRS, 0x00},
    };
    for (const auto& r : rows)
        EXPECT_EQ(valueIn(listOf(r.chip), r.address), r.value)
            << "chip " << int(r.chip) << " register 0x" << std::hex << r.address;
}

namespace {

// The path-1 register of a path-2 register of the STV0910 list, or none for the others.
std::optional<uint16_t> path1Of(uint16_t a) {
    // Maps each path-2 block onto its path-1 counterpart, e.g. 0xF250 gives 0xF450, 0xF750 gives
    // 0xF710, 0xFAC5 gives 0xFA05, 0xFAE6 gives 0xFA26, and 0xFAB6 gives 0xFAB1. Shared LDPC/BCH
    // and global registers fall through to none.
    if (a >= 0xF200 && a < 0xF400)
        return a + 0x200;
    if (a >= 0xF740 && a < 0xF780)
        return a - 0x40;
    if (a >= 0xFAC0 && a <= 0xFAE5)
        return 0xFA00 + (a - 0xFAC0);
    if (a >= 0xFAE6 && a <= 0xFAF3)
        return 0xFA26 + (a - 0xFAE6);
    if (a == 0xFAB6)
        return 0xFAB1;
    return std::nullopt;
}

bool isPath1(uint16_t a) {
    // The ranges are the images of path1Of's ranges: 0xFA26 + (0xFAF3 - 0xFAE6) = 0xFA33 closes
    // the third. A write in none of them is global or shared and counts for neither path.
    return (a >= 0xF400 && a < 0xF600) || (a >= 0xF700 && a < 0xF740) || (a >= 0xFA00 && a <= 0xFA33) || a == 0xFAB1;
}

}  // namespace

TEST(SetupLists, Stv0910PathsDifferInSixRegistersAndPathTwoComesFirst) {
    std::map<uint16_t, uint8_t> path2, path1;
    // SIZE_MAX as the start lets std::min pick the first path-1 index. If the list had no path-1
    // write at all, the order check would pass on its own, and the size assertion below would be
    // what fails.
    size_t lastPath2 = 0, firstPath1 = SIZE_MAX;
    std::vector<uint16_t> order2, order1;  // the demodulator, TS and DiSEqC blocks, as path-1 addresses
    for (size_t i = 0; i < Stv0910SetupList.size(); ++i) {
        const RegisterWrite& w = Stv0910SetupList[i];
        if (const auto p1 = path1Of(w.address)) {
            path2[*p1] = w.value;
            lastPath2 = i;
            // Only the demodulator, TS and DiSEqC blocks, all below 0xFA00, are compared for
            // order. The LDPC iteration registers are compared by value only.
            if (w.address < 0xFA00)
                order2.push_back(*p1);
        } else if (isPath1(w.address)) {
            path1[w.address] = w.value;
            firstPath1 = std::min(firstPath1, i);
            if (w.address < 0xFA00)
                order1.push_back(w.address);
        }
    }
    // Every path-2 write must come before every path-1 write, not merely the first of each.
    EXPECT_LT(lastPath2, firstPath1);
    EXPECT_EQ(order2, order1);
    // Equal sizes together with the per-address lookup below mean both paths write exactly the
    // same registers.
    ASSERT_EQ(path2.size(), path1.size());
    std::map<uint16_t, std::pair<uint8_t, uint8_t>> differences;  // path-1 address: path 2, path 1
    for (const auto& [address, value] : path2) {
        ASSERT_TRUE(path1.count(address)) << std::hex << address;
        if (path1[address] != value)
            differences[address] = {value, path1[address]};
    }
    // Keyed by path-1 address, each pair holding path 2's value then path 1's; any seventh
    // difference or missing one fails the comparison.
    const std::map<uint16_t, std::pair<uint8_t, uint8_t>> expected{
        {stv0910::P1_CARCFG, {0x46, 0x44}},     {stv0910::P1_ACLCS2, {0x00, 0x1F}},
        {stv0910::P1_BCLCS2, {0x00, 0x2F}},     {stv0910::P1_CFRICFG, {0xF8, 0xF9}},
        {stv0910::P1_MODCODLST4, {0xFF, 0x3F}}, {stv0910::P1_TSSTATUS2, {0xA8, 0x02}},
    };
    EXPECT_EQ(differences, expected);
}

TEST(SetupLists, AdditionsOfTheStv0913AndStv0910) {
    const std::vector<RegisterWrite> additions(Stv0913SetupAdditions.begin(), Stv0913SetupAdditions.end());
    // TSTRES0 is written twice, 0x80 then 0x00, so the additions are compared as an ordered vector
    // rather than a set.
    EXPECT_EQ(additions, (std::vector<RegisterWrite>{{stv0913::GENCFG, 0x14},
                                                     {stv0913::I2CRPT, 0x34},
                                                     {stv0913::SYNTCTRL, 0x02},
                                                     {stv0913::OUTCFG, 0x00},
                                                     {stv0913::TMGTHRISE, 0x1E},
                                                     {stv0913::CAR3CFG, 0x02},
                                                     {stv0913::TSTRES0, 0x80},
                                                     {stv0913::TSTRES0, 0x00}}));
    // GENCFG and TSTRES0 change what the list left; the others restate it.
    EXPECT_EQ(valueIn(Stv0913SetupList, stv0913::GENCFG), 0x1C);
    EXPECT_EQ(valueIn(Stv0913SetupList, stv0913::I2CRPT), 0x34);
    // Hold-path-1 is a single write that the main list never makes, so path 1's demodulator state
    // is set only by it.
    EXPECT_EQ(Stv0910HoldPath1, (RegisterWrite{stv0910::P1_DMDISTATE, 0x1F}));
    EXPECT_FALSE(valueIn(Stv0910SetupList, stv0910::P1_DMDISTATE));
}

using ApplySetupList = ChipTest;

// Neither the board nor the path offset changes what InitSTV0910 writes: the list goes out address
// by address, in order, for boards 5 and 7 and offsets 0 and 0x200.
TEST_F(ApplySetupList, WritesTheListInOrderWhateverThePathOffsetOrAddress) {
    const auto expected = [] {
        std::vector<std::pair<uint16_t, uint8_t>> v;
        for (const RegisterWrite& w : Stv0910SetupList)
            v.emplace_back(w.address, w.value);
        return v;
    }();
    for (int board : {5, 7}) {
        for (uint16_t offset : {0, 0x200}) {
            // Reinstalling the board for each combination starts every case from a fresh chip and
            // an empty write log.
            installBoard(board);
            chips().DemodPathOffset = offset;
            ASSERT_TRUE(InitSTV0910(link(), chips().DemodAddress)) << board;
            EXPECT_EQ(demodWrites(), expected) << "board " << board << " offset " << offset;
            // Applied again (a module reset), the same writes come again.
            demodWrites().clear();
            ASSERT_TRUE(InitSTV0910(link(), chips().DemodAddress));
            EXPECT_EQ(demodWrites(), expected);
        }
    }
}

TEST_F(ApplySetupList, StopsAtTheFirstFailedWrite) {
    // 273 is the whole STV0913 list, the one case where InitSTV0913 must report success. 0 refuses
    // the very first write.
    for (size_t accepted : {size_t(0), size_t(1), size_t(120), size_t(273)}) {
        installBoard(2);
        auto chip = std::make_shared<TiringDemod>(accepted);
        // Attached after installBoard(2), the tiring chip takes the place of the board's
        // demodulator at 0xD0.
        box->bus().attach(0xD0, chip);
        EXPECT_EQ(InitSTV0913(link(), 0xD0), accepted == Stv0913SetupList.size()) << accepted;
        // Exactly `accepted` writes logged proves no write is tried after the first refusal.
        ASSERT_EQ(chip->writeLog().size(), accepted);
        for (size_t i = 0; i < accepted; ++i)
            EXPECT_EQ(chip->reg(Stv0913SetupList[i].address), Stv0913SetupList[i].value);
        if (accepted < Stv0913SetupList.size()) {
            // No address repeats in the list, so a zero here shows the refused write and none
            // after it reached this register. This holds only on the assumption that the emulated
            // registers start at zero.
            EXPECT_EQ(chip->reg(Stv0913SetupList[accepted].address), 0);  // never written
        }
    }
}
