// The register-name maps: their sizes, telling rows and blocks, the two paths of the STV0910,
// the set-up lists written in their vocabulary, and the choice of map by board type.

#include "hardware/register_maps.h"
#include "hardware/setup_list.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "hardware/stv0913_registers.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace hw;

namespace {

using Map = std::span<const RegisterContent>;

enum class Family { Stv0903, Stv0913, Stv0910 };

Map mapOf(Family f) {
    switch (f) {
    case Family::Stv0903: return stv0903::RegisterMap;
    case Family::Stv0913: return stv0913::RegisterMap;
    case Family::Stv0910: return stv0910::RegisterMap;
    }
    return {};
}

const char* nameOf(Family f) {
    switch (f) {
    case Family::Stv0903: return "STV0903";
    case Family::Stv0913: return "STV0913";
    case Family::Stv0910: return "STV0910";
    }
    return "";
}

// A row as the maps' description gives it; no address where it gives none.
struct Row {
    Family family;
    size_t index;
    std::string_view name;
    std::optional<uint16_t> address;
};

void expectRows(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        const Map map = mapOf(r.family);
        ASSERT_LT(r.index, map.size()) << nameOf(r.family) << " " << r.name;
        EXPECT_EQ(map[r.index].Name, r.name) << nameOf(r.family) << " index " << r.index;
        if (r.address) {
            EXPECT_EQ(map[r.index].Address, *r.address) << nameOf(r.family) << " " << r.name;
        }
    }
}

}  // namespace

TEST(RegisterMaps, SizesAndEntries) {
    const struct {
        Family family;
        size_t size;
    } cases[] = {{Family::Stv0903, 405}, {Family::Stv0913, 408}, {Family::Stv0910, 960}};
    for (const auto& c : cases) {
        SCOPED_TRACE(nameOf(c.family));
        const Map map = mapOf(c.family);
        EXPECT_EQ(map.size(), c.size);
        std::set<std::string_view> names;
        std::set<uint16_t> addresses;
        for (const RegisterContent& r : map) {
            EXPECT_FALSE(r.ReadOnly) << r.Name;
            EXPECT_TRUE(names.insert(r.Name).second) << r.Name << " twice";
            EXPECT_TRUE(addresses.insert(r.Address).second) << r.Name << ": address twice";
            // No blanks, leading or trailing: which names had trailing ones is not known.
            EXPECT_EQ(r.Name.find(' '), std::string_view::npos) << "'" << r.Name << "'";
            EXPECT_GE(r.Address, 0xF100) << r.Name;
        }
    }
}

TEST(RegisterMaps, TellingRows) {
    expectRows({
        {Family::Stv0903, 0, "MID", 0xF100},
        {Family::Stv0913, 0, "MID", 0xF100},
        {Family::Stv0910, 0, "MID", 0xF100},
        {Family::Stv0903, 1, "DACR1", 0xF113},
        {Family::Stv0913, 1, "DID", 0xF101},
        {Family::Stv0910, 1, "DID", 0xF101},
        {Family::Stv0903, 97, "ACRPRESC", 0xF1AC},
        {Family::Stv0903, 98, "ACRDIV", 0xF1AD},
        {Family::Stv0913, 403, "DISRXSHORT22K", 0xF71C},
        {Family::Stv0913, 404, "ACRPRESC", 0xF71E},
        {Family::Stv0913, 405, "ACRDIV", 0xF71F},
        {Family::Stv0910, 536, "P2_DISRXSHORT22K", 0xF75C},
        {Family::Stv0910, 537, "P2_ACRPRESC", 0xF75E},
        {Family::Stv0910, 538, "P2_ACRDIV", 0xF75F},
        {Family::Stv0910, 936, "P1_DISRXSHORT22K", 0xF71C},
        {Family::Stv0910, 937, "P1_ACRPRESC", 0xF71E},
        {Family::Stv0910, 938, "P1_ACRDIV", 0xF71F},
        {Family::Stv0903, 404, "TSTDISRX", 0xFF67},
        {Family::Stv0913, 407, "TCTL4", 0xFF48},
        {Family::Stv0910, 959, "TSTTSRS", 0xFF6D},
    });
}

// The first and last entry of every block.
TEST(RegisterMaps, BlockBoundaries) {
    expectRows({
        // STV0903: globals (FSK modem and DiSEqC included), demodulator, SMAPCOEF, built-in tuner
        // control, Viterbi and packet delineator, LDPC and BCH, TS output and counters, tests.
        {Family::Stv0903, 0, "MID", 0xF100},
        {Family::Stv0903, 98, "ACRDIV", 0xF1AD},
        {Family::Stv0903, 99, "IQCONST", 0xF400},
        {Family::Stv0903, 268, "FFECFG", 0xF4D8},
        {Family::Stv0903, 269, "SMAPCOEF7", 0xF500},
        {Family::Stv0903, 276, "LOCKTIME0", 0xF525},
        {Family::Stv0903, 277, "TNRCFG", 0xF4E0},
        {Family::Stv0903, 290, "TNRRESTE", 0xF4F7},
        {Family::Stv0903, 291, "VITSCALE", 0xF532},
        {Family::Stv0903, 331, "PDELCTRL3", 0xF56F},
        {Family::Stv0903, 332, "NBITER_NF4", 0xFA03},
        {Family::Stv0903, 365, "BCHERR", 0xFA98},
        {Family::Stv0903, 366, "TSSTATEM", 0xF570},
        {Family::Stv0903, 399, "FSPYBER", 0xF5B2},
        {Family::Stv0903, 400, "RCCFG2", std::nullopt},
        {Family::Stv0903, 401, "TSGENERAL", std::nullopt},
        {Family::Stv0903, 402, "TSTRES0", 0xFF11},
        {Family::Stv0903, 404, "TSTDISRX", 0xFF67},
        // STV0913: as the STV0903 but a single tuner-control register, DVB-S FEC and DiSEqC blocks.
        {Family::Stv0913, 69, "FSKRLOSS", 0xF188},
        {Family::Stv0913, 243, "SMAPCOEF7", std::nullopt},
        {Family::Stv0913, 257, "LOCKTIME0", std::nullopt},
        {Family::Stv0913, 258, "TNRCFG2", 0xF4E1},
        {Family::Stv0913, 299, "NBITER_NF4", std::nullopt},
        {Family::Stv0913, 334, "STATUSMAXITER", 0xFABD},
        {Family::Stv0913, 369, "TSGENERAL", std::nullopt},
        {Family::Stv0913, 370, "SFECSTATUS", 0xF5C3},
        {Family::Stv0913, 381, "SFERRCNT0", 0xF5DB},
        {Family::Stv0913, 382, "DISIRQCFG", 0xF700},
        {Family::Stv0913, 405, "ACRDIV", 0xF71F},
        {Family::Stv0913, 406, "TSTRES0", std::nullopt},
        {Family::Stv0913, 407, "TCTL4", std::nullopt},
        // STV0910: globals, the blocks of path 2, shared LDPC and BCH, path 1, re-clocking, tests.
        {Family::Stv0910, 81, "FSKRLOSS", std::nullopt},
        {Family::Stv0910, 82, "P2_IQCONST", 0xF200},
        {Family::Stv0910, 338, "P2_PDELCTRL3", 0xF36F},
        {Family::Stv0910, 339, "P2_NBITER_NF1", 0xFAC0},
        {Family::Stv0910, 376, "P2_NBITER_SF10", 0xFAE5},
        {Family::Stv0910, 377, "GAINLLR_NF1", 0xFA40},
        {Family::Stv0910, 433, "BCHERR", 0xFA98},
        {Family::Stv0910, 434, "P2_MAXEXTRAITER", 0xFAB6},
        {Family::Stv0910, 450, "P2_NBITER_SF27", 0xFAF3},
        {Family::Stv0910, 451, "P2_TSSTATEM", 0xF370},
        {Family::Stv0910, 514, "P2_SFERRCNT0", 0xF3DB},
        {Family::Stv0910, 515, "P2_DISIRQCFG", 0xF740},
        {Family::Stv0910, 538, "P2_ACRDIV", 0xF75F},
        {Family::Stv0910, 539, "P1_IQCONST", 0xF400},
        {Family::Stv0910, 938, "P1_ACRDIV", 0xF71F},
        {Family::Stv0910, 947, "TSGENERAL", std::nullopt},
        {Family::Stv0910, 948, "TSTRES0", std::nullopt},
        {Family::Stv0910, 949, "TSTOUT", std::nullopt},
        {Family::Stv0910, 950, "TSTIN", std::nullopt},
        {Family::Stv0910, 951, "P2_TSTDMD", 0xFF20},
        {Family::Stv0910, 952, "P1_TSTDMD", 0xFF40},
        {Family::Stv0910, 958, "P1_TPKDELIN", 0xFF57},
        {Family::Stv0910, 959, "TSTTSRS", 0xFF6D},
    });
}

TEST(RegisterMaps, Stv0910GlobalsHoldBothRepeaters) {
    const Map map = stv0910::RegisterMap;
    size_t i = 0;
    while (i < map.size() && map[i].Name != "I2CCFG")
        ++i;
    ASSERT_LT(i + 3, size_t{82});
    EXPECT_EQ(map[i + 1].Name, "P1_I2CRPT");
    EXPECT_EQ(map[i + 1].Address, 0xF12A);
    EXPECT_EQ(map[i + 2].Name, "P2_I2CRPT");
    EXPECT_EQ(map[i + 2].Address, 0xF12B);
    EXPECT_EQ(map[i + 3].Name, "GPIO0CFG");
    EXPECT_EQ(map[i + 3].Address, 0xF140);
}

// Each per-demodulator register is there twice, "P1_" and "P2_"; path 1's blocks repeat path 2's
// in the same order.
TEST(RegisterMaps, Stv0910HoldsEachPathRegisterTwice) {
    std::set<std::string> path1, path2;
    size_t globals = 0;
    for (const RegisterContent& r : stv0910::RegisterMap) {
        const std::string name(r.Name);
        if (name.starts_with("P1_"))
            path1.insert(name.substr(3));
        else if (name.starts_with("P2_"))
            path2.insert(name.substr(3));
        else
            ++globals;
    }
    EXPECT_EQ(path1.size(), 405u);
    EXPECT_EQ(path2.size(), 405u);
    EXPECT_EQ(globals, 150u);
    EXPECT_EQ(path1, path2);

    std::vector<std::string> path2Blocks, path1Blocks;
    for (size_t i = 82; i <= 538; ++i)
        if (stv0910::RegisterMap[i].Name.starts_with("P2_"))
            path2Blocks.emplace_back(stv0910::RegisterMap[i].Name.substr(3));
    for (size_t i = 539; i <= 938; ++i)
        path1Blocks.emplace_back(stv0910::RegisterMap[i].Name.substr(3));
    EXPECT_EQ(path2Blocks, path1Blocks);
}

// The set-up lists are written in the maps' vocabulary: every register they write is in the map
// of its chip.
TEST(RegisterMaps, SetupListsWriteOnlyMappedRegisters) {
    const struct {
        Family family;
        std::vector<RegisterWrite> writes;
    } cases[] = {
        {Family::Stv0903, {Stv0903SetupList.begin(), Stv0903SetupList.end()}},
        {Family::Stv0913, {Stv0913SetupList.begin(), Stv0913SetupList.end()}},
        {Family::Stv0913, {Stv0913SetupAdditions.begin(), Stv0913SetupAdditions.end()}},
        {Family::Stv0910, {Stv0910SetupList.begin(), Stv0910SetupList.end()}},
        {Family::Stv0910, {Stv0910HoldPath1}},
    };
    for (const auto& c : cases) {
        std::set<uint16_t> mapped;
        for (const RegisterContent& r : mapOf(c.family))
            mapped.insert(r.Address);
        for (const RegisterWrite& w : c.writes)
            EXPECT_TRUE(mapped.count(w.address)) << nameOf(c.family) << " 0x" << std::hex << w.address;
    }
}

TEST(RegisterMaps, ChosenByBoardType) {
    const std::map<uint8_t, size_t> sizes{{0, 0}, {1, 405}, {2, 408}, {3, 405}, {4, 0},
                                          {5, 960}, {6, 960}, {7, 0}, {8, 0}, {255, 0}};
    for (const auto& [board, size] : sizes)
        EXPECT_EQ(RegisterMapForBoard(board).size(), size) << "board " << int(board);
    EXPECT_EQ(RegisterMapForBoard(1).data(), stv0903::RegisterMap.data());
    EXPECT_EQ(RegisterMapForBoard(3).data(), stv0903::RegisterMap.data());
    EXPECT_EQ(RegisterMapForBoard(6).data(), stv0910::RegisterMap.data());
}

// Code that serves every family names a per-demodulator register by its path-1 name: the
// STV0903's and STV0913's register at the same address as the STV0910's "P1_" one.
TEST(RegisterMaps, PathOneNamesAgreeAcrossFamilies) {
    std::map<std::string_view, uint16_t> stv0910;
    for (const RegisterContent& r : stv0910::RegisterMap)
        stv0910[r.Name.starts_with("P1_") ? r.Name.substr(3) : r.Name] = r.Address;
    for (const RegisterContent& r : stv0913::RegisterMap) {
        ASSERT_TRUE(stv0910.count(r.Name)) << r.Name;
        EXPECT_EQ(stv0910[r.Name], r.Address) << r.Name;
    }
    // The STV0903 keeps its DiSEqC among the globals; everything else it shares sits where the
    // STV0913 has it.
    std::map<std::string_view, uint16_t> stv0913;
    for (const RegisterContent& r : stv0913::RegisterMap)
        stv0913[r.Name] = r.Address;
    std::set<std::string_view> moved;
    for (const RegisterContent& r : stv0903::RegisterMap)
        if (stv0913.count(r.Name) && stv0913[r.Name] != r.Address)
            moved.insert(r.Name);
    EXPECT_EQ(moved, (std::set<std::string_view>{"DISTXSTATUS", "ACRPRESC", "ACRDIV"}));
}
