// The board table against the module codes' facts: chips, addresses, quartz and limits.

#include "hardware/boards.h"

#include <gtest/gtest.h>

#include <string>

using namespace hw;

// Each row is one board type's expected facts, checked field by field against boardFacts; boards 1
// and 4 share every value, as do 5 and 6.
TEST(Boards, EveryTypeAsTheModuleCodesDescribeIt) {
    const struct {
        uint8_t board;
        DemodChip demod;
        uint8_t address;
        uint16_t offset;
        uint32_t quartz, freqMin, freqMax;
        const TunerOps* tuner;
        uint8_t secondTuner;
        bool lnaSockets;
    } cases[] = {
        {1, DemodChip::Stv0903, 0xD0, 0, 16'000'000, 650'000, 2'600'000, &Stv6110Ops, 0, false},
        {2, DemodChip::Stv0913, 0xD0, 0, 16'000'000, 650'000, 2'600'000, &Stv6111Ops, 0, false},
        {3, DemodChip::Stv0903, 0xD4, 0, 27'000'000, 950'000, 2'150'000, &Stb6100Ops, 0, false},
        {4, DemodChip::Stv0903, 0xD0, 0, 16'000'000, 650'000, 2'600'000, &Stv6110Ops, 0, false},  // as 1
        {5, DemodChip::Stv0910, 0xD2, 0x200, 30'000'000, 144'000, 2'450'000, &Stv6120Ops, 0, true},
        {6, DemodChip::Stv0910, 0xD2, 0x200, 30'000'000, 144'000, 2'450'000, &Stv6120Ops, 0, true},
        {7, DemodChip::Stv0910, 0xD6, 0x200, 30'000'000, 650'000, 2'600'000, &Stv6111Ops, 0xC6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.board));
        const BoardFacts& f = boardFacts(c.board);
        EXPECT_EQ(f.board, c.board);
        EXPECT_EQ(f.demod, c.demod);
        ASSERT_NE(f.demodOps, nullptr);
        EXPECT_EQ(f.demodAddress, c.address);
        EXPECT_EQ(f.pathOffset, c.offset);
        EXPECT_EQ(f.quartz, c.quartz);
        EXPECT_EQ(f.tunerFreqMin, c.freqMin);
        EXPECT_EQ(f.tunerFreqMax, c.freqMax);
        EXPECT_EQ(f.tuner, c.tuner);
        // The first tuner is at 0xC0 on every type; only board 7 has a second, at 0xC6.
        EXPECT_EQ(f.tuners[0], 0xC0);
        EXPECT_EQ(f.tuners[1], c.secondTuner);
        EXPECT_EQ(f.lnaSockets, c.lnaSockets);
        // Only types below 5 drive their tuner through the demodulator.
        EXPECT_EQ(f.demodTunerControl, c.board < 5);
        EXPECT_TRUE(f.frontEnd);
        // Every type in the table has a tuner dump file.
        EXPECT_NE(f.tunerDumpFile, nullptr);
    }
    // Only board 5 turns into another when its LNAs are found.
    EXPECT_EQ(boardFacts(5).boardWithLnas, 6);
    // Board 6 is the fitted form that board 5 becomes.
    EXPECT_TRUE(boardFacts(6).lnasFitted);
    for (uint8_t board : {0, 1, 2, 3, 4, 6, 7})
        EXPECT_EQ(boardFacts(board).boardWithLnas, 0) << int(board);
}

// Type 0 and the out-of-table types 8 and 255 have no demodulator ops, tuner, front end or LNA
// sockets, yet 0 still probes the tuner via 0xD0 while 8 probes nothing and has no memo line.
TEST(Boards, NoModuleAndUnknownTypes) {
    for (uint8_t board : {0, 8, 255}) {
        SCOPED_TRACE(int(board));
        const BoardFacts& f = boardFacts(board);
        EXPECT_EQ(f.demodOps, nullptr);
        EXPECT_EQ(f.tuner, nullptr);
        EXPECT_FALSE(f.frontEnd);
        EXPECT_FALSE(f.lnaSockets);
    }
    EXPECT_EQ(boardFacts(0).tunerProbe, TunerProbe::ViaD0);
    EXPECT_EQ(boardFacts(8).tunerProbe, TunerProbe::None);
    EXPECT_EQ(boardFacts(8).memoLine, nullptr);
}

// Where several types share an address the lower one is given: 1 rather than 4 at 0xD0, 5 rather
// than 6 at 0xD2; no type sits at 0xD8.
TEST(Boards, TheFirstBoardAtEachAddress) {
    EXPECT_EQ(firstBoardAt(0xD0)->board, 1);
    EXPECT_EQ(firstBoardAt(0xD2)->board, 5);
    EXPECT_EQ(firstBoardAt(0xD4)->board, 3);
    EXPECT_EQ(firstBoardAt(0xD6)->board, 7);
    EXPECT_EQ(firstBoardAt(0xD8), nullptr);
}

TEST(Boards, DumpFilesAndTunerTexts) {
    EXPECT_STREQ(boardFacts(1).demodOps->dumpFile, "contenuSTV0903.txt");
    EXPECT_STREQ(boardFacts(2).demodOps->dumpFile, "contenuSTV0913.txt");
    EXPECT_STREQ(boardFacts(5).demodOps->dumpFile, "contenuSTV0910.txt");
    const struct {
        uint8_t board;
        const char* file;
    } tunerDumps[] = {{1, "contenuSTV6110.txt"},
                      {2, "contenuSTV6111.txt"},
                      {3, "contenuSTB6100.txt"},
                      {5, "contenuSTV6120.txt"},
                      {7, "contenuSTV6111AetB.txt"}};
    for (const auto& c : tunerDumps)
        EXPECT_STREQ(boardFacts(c.board).tunerDumpFile, c.file) << int(c.board);

    // The STV6111 steps its bandwidth from 12 MHz and has no baseband gain.
    for (const TunerOps* ops : {&Stv6110Ops, &Stv6111Ops, &Stv6120Ops, &Stb6100Ops}) {
        SCOPED_TRACE(ops->name);
        const bool stv6111 = ops == &Stv6111Ops;
        EXPECT_EQ(ops->bandwidthBaseMhz, stv6111 ? 12 : 10);
        EXPECT_EQ(ops->writeGain == nullptr, stv6111);
        EXPECT_EQ(ops->readGain == nullptr, stv6111);
        // Each tuner's bandwidth read failure text must name that tuner.
        EXPECT_NE(std::string(ops->bandwidthReadFailure).find(ops->name), std::string::npos);
    }
    // The STB6100 carries a -14 dB gain offset and the STV6120 has RF paths.
    EXPECT_EQ(Stb6100Ops.gainOffsetDb, -14);
    EXPECT_TRUE(Stv6120Ops.rfPaths);
}
