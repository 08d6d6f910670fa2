// The demodulators' set-up lists: their contents against the chips' telling rows, the two
// paths of the STV0910, and how a list is applied.

#include "chip_fixture.h"
#include "hardware/register_io.h"
#include "hardware/setup_list.h"

#include <algorithm>
#include <optional>
#include <set>

using namespace hw;

namespace {

enum class Chip { Stv0903, Stv0913, Stv0910 };

std::span<const RegisterWrite> listOf(Chip c) {
    switch (c) {
    case Chip::Stv0903: return Stv0903SetupList;
    case Chip::Stv0913: return Stv0913SetupList;
    case Chip::Stv0910: return Stv0910SetupList;
    }
    return {};
}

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
    bool select(bool read) override { return writeLog().size() < accept_ && RegisterDevice16::select(read); }

private:
    size_t accept_;
};

}  // namespace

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

TEST(SetupLists, TellingRows) {
    const struct {
        Chip chip;
        uint16_t address;
        std::optional<uint8_t> value;  // none: the list does not write it
    } rows[] = {
        // repeater, PLL
        {Chip::Stv0903, 0xF12A, 0x44}, {Chip::Stv0913, 0xF12A, 0x34}, {Chip::Stv0910, 0xF12A, 0x38},
        {Chip::Stv0910, 0xF12B, 0x38}, {Chip::Stv0903, 0xF1B3, 0x13}, {Chip::Stv0913, 0xF1B3, 0x39},
        {Chip::Stv0910, 0xF1B3, 0x39}, {Chip::Stv0903, 0xF1B4, std::nullopt}, {Chip::Stv0913, 0xF1B4, 0x1E},
        {Chip::Stv0913, 0xF1B5, 0x04}, {Chip::Stv0910, 0xF1B4, 0x12}, {Chip::Stv0910, 0xF1B5, 0x04},
        {Chip::Stv0903, 0xF1B6, 0x22}, {Chip::Stv0913, 0xF1B6, 0x02}, {Chip::Stv0910, 0xF1B7, 0x01},
        // AGC1, AGC2, DVB mode
        {Chip::Stv0903, 0xF406, 0x99}, {Chip::Stv0913, 0xF406, 0x9B}, {Chip::Stv0910, 0xF206, 0x99},
        {Chip::Stv0903, 0xF42C, 0x5A}, {Chip::Stv0913, 0xF42C, 0x5B}, {Chip::Stv0910, 0xF42D, 0x38},
        {Chip::Stv0903, 0xF414, 0x59}, {Chip::Stv0913, 0xF414, 0x59}, {Chip::Stv0910, 0xF214, 0xC9},
        {Chip::Stv0903, 0xF411, 0x1C}, {Chip::Stv0913, 0xF415, 0xFB}, {Chip::Stv0910, 0xF211, 0x10},
        // symbol rate and carrier windows
        {Chip::Stv0903, 0xF45E, 0x07}, {Chip::Stv0903, 0xF461, 0xF6}, {Chip::Stv0903, 0xF463, 0x34},
        {Chip::Stv0913, 0xF45F, 0xE3}, {Chip::Stv0913, 0xF460, 0x39}, {Chip::Stv0913, 0xF462, 0x38},
        {Chip::Stv0910, 0xF260, 0x3F}, {Chip::Stv0910, 0xF461, 0xFF}, {Chip::Stv0910, 0xF462, 0x2E},
        {Chip::Stv0903, 0xF442, 0x01}, {Chip::Stv0903, 0xF446, 0xFE}, {Chip::Stv0913, 0xF449, 0xF9},
        {Chip::Stv0910, 0xF248, 0x01}, {Chip::Stv0910, 0xF449, 0xF5},
        // MODCOD lists
        {Chip::Stv0903, 0xF4B0, 0xFF}, {Chip::Stv0903, 0xF4B1, 0xF3}, {Chip::Stv0903, 0xF4BE, 0xFF},
        {Chip::Stv0903, 0xF4BF, 0x0F}, {Chip::Stv0913, 0xF4B0, std::nullopt}, {Chip::Stv0913, 0xF4BF, 0xFF},
        {Chip::Stv0910, 0xF4B4, 0x3F}, {Chip::Stv0910, 0xF2B4, 0xFF},
        // Viterbi, TS output, error counters
        {Chip::Stv0903, 0xF53C, 0x00}, {Chip::Stv0910, 0xF33C, 0x00}, {Chip::Stv0903, 0xF570, 0xB0},
        {Chip::Stv0913, 0xF570, 0xF0}, {Chip::Stv0910, 0xF370, 0xF0}, {Chip::Stv0913, 0xF572, 0x40},
        {Chip::Stv0910, 0xF572, 0x80}, {Chip::Stv0910, 0xF373, 0x04}, {Chip::Stv0903, 0xF580, 0xFF},
        {Chip::Stv0913, 0xF580, 0x33}, {Chip::Stv0903, 0xF598, 0x35}, {Chip::Stv0913, 0xF59C, 0xC1},
        {Chip::Stv0903, 0xF630, 0x00}, {Chip::Stv0910, 0xF630, 0x00},
        // 22 kHz tone dividers
        {Chip::Stv0903, 0xF1AC, 0x01}, {Chip::Stv0903, 0xF1AD, 0x14}, {Chip::Stv0913, 0xF71F, 0x14},
        {Chip::Stv0910, 0xF75E, 0x01}, {Chip::Stv0910, 0xF71F, 0x14},
        // test registers
        {Chip::Stv0903, 0xFF67, 0x00}, {Chip::Stv0913, 0xFF48, 0x00}, {Chip::Stv0910, 0xFF6D, 0x00},
    };
    for (const auto& r : rows)
        EXPECT_EQ(valueIn(listOf(r.chip), r.address), r.value)
            << "chip " << int(r.chip) << " register 0x" << std::hex << r.address;
}

namespace {

// The path-1 register of a path-2 register of the STV0910 list, or none for the others.
std::optional<uint16_t> path1Of(uint16_t a) {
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
    return (a >= 0xF400 && a < 0xF600) || (a >= 0xF700 && a < 0xF740) || (a >= 0xFA00 && a <= 0xFA33) || a == 0xFAB1;
}

}  // namespace

TEST(SetupLists, Stv0910PathsDifferInSixRegistersAndPathTwoComesFirst) {
    std::map<uint16_t, uint8_t> path2, path1;
    size_t lastPath2 = 0, firstPath1 = SIZE_MAX;
    std::vector<uint16_t> order2, order1;  // the demodulator, TS and DiSEqC blocks, as path-1 addresses
    for (size_t i = 0; i < Stv0910SetupList.size(); ++i) {
        const RegisterWrite& w = Stv0910SetupList[i];
        if (const auto p1 = path1Of(w.address)) {
            path2[*p1] = w.value;
            lastPath2 = i;
            if (w.address < 0xFA00)
                order2.push_back(*p1);
        } else if (isPath1(w.address)) {
            path1[w.address] = w.value;
            firstPath1 = std::min(firstPath1, i);
            if (w.address < 0xFA00)
                order1.push_back(w.address);
        }
    }
    EXPECT_LT(lastPath2, firstPath1);
    EXPECT_EQ(order2, order1);
    ASSERT_EQ(path2.size(), path1.size());
    std::map<uint16_t, std::pair<uint8_t, uint8_t>> differences;  // path-1 address: path 2, path 1
    for (const auto& [address, value] : path2) {
        ASSERT_TRUE(path1.count(address)) << std::hex << address;
        if (path1[address] != value)
            differences[address] = {value, path1[address]};
    }
    const std::map<uint16_t, std::pair<uint8_t, uint8_t>> expected{
        {0xF438, {0x46, 0x44}},  // CARCFG
        {0xF43B, {0x00, 0x1F}},  // ACLCS2
        {0xF43C, {0x00, 0x2F}},  // BCLCS2
        {0xF441, {0xF8, 0xF9}},  // CFRICFG
        {0xF4B4, {0xFF, 0x3F}},  // MODCODLST4
        {0xF582, {0xA8, 0x02}},  // TSSTATUS2
    };
    EXPECT_EQ(differences, expected);
}

TEST(SetupLists, AdditionsOfTheStv0913AndStv0910) {
    const std::vector<RegisterWrite> additions(Stv0913SetupAdditions.begin(), Stv0913SetupAdditions.end());
    EXPECT_EQ(additions, (std::vector<RegisterWrite>{{0xFA86, 0x14},
                                                     {0xF12A, 0x34},
                                                     {0xF1B6, 0x02},
                                                     {0xF11C, 0x00},
                                                     {0xF453, 0x1E},
                                                     {0xF492, 0x02},
                                                     {0xFF11, 0x80},
                                                     {0xFF11, 0x00}}));
    // GENCFG and TSTRES0 change what the list left; the others restate it.
    EXPECT_EQ(valueIn(Stv0913SetupList, 0xFA86), 0x1C);
    EXPECT_EQ(valueIn(Stv0913SetupList, 0xF12A), 0x34);
    EXPECT_EQ(Stv0910HoldPath1, (RegisterWrite{0xF416, 0x1F}));
    EXPECT_FALSE(valueIn(Stv0910SetupList, 0xF416));
}

using ApplySetupList = ChipTest;

TEST_F(ApplySetupList, WritesTheListInOrderWhateverThePathOffsetOrAddress) {
    const auto expected = [] {
        std::vector<std::pair<uint16_t, uint8_t>> v;
        for (const RegisterWrite& w : Stv0910SetupList)
            v.emplace_back(w.address, w.value);
        return v;
    }();
    for (int board : {5, 7}) {
        for (uint16_t offset : {0, 0x200}) {
            installBoard(board);
            DemodPathOffset = offset;
            ASSERT_TRUE(InitSTV0910(DemodAddress)) << board;
            EXPECT_EQ(demodWrites(), expected) << "board " << board << " offset " << offset;
            // Applied again (a module reset), the same writes come again.
            demodWrites().clear();
            ASSERT_TRUE(InitSTV0910(DemodAddress));
            EXPECT_EQ(demodWrites(), expected);
        }
    }
}

TEST_F(ApplySetupList, StopsAtTheFirstFailedWrite) {
    for (size_t accepted : {size_t(0), size_t(1), size_t(120), size_t(273)}) {
        installBoard(2);
        auto chip = std::make_shared<TiringDemod>(accepted);
        box->bus().attach(0xD0, chip);
        EXPECT_EQ(InitSTV0913(0xD0), accepted == Stv0913SetupList.size()) << accepted;
        ASSERT_EQ(chip->writeLog().size(), accepted);
        for (size_t i = 0; i < accepted; ++i)
            EXPECT_EQ(chip->reg(Stv0913SetupList[i].address), Stv0913SetupList[i].value);
        if (accepted < Stv0913SetupList.size()) {
            EXPECT_EQ(chip->reg(Stv0913SetupList[accepted].address), 0);  // never written
        }
    }
}
