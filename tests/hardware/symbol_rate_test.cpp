// Master clock programming and the symbol-rate registers.

#include "chip_fixture.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "hardware/stv0913_registers.h"
#include "hardware/symbol_rate.h"

using namespace hw;

namespace {

// Joins two neighbouring 8-bit registers, the one at high as the top byte and high + 1 as the
// bottom, so bytes 0x3A and 0xAA read as 0x3AAA.
uint16_t pair(emu::DemodulatorModel& d, uint16_t high) {
    return static_cast<uint16_t>((d.reg(high) << 8) | d.reg(static_cast<uint16_t>(high + 1)));
}

}  // namespace

using SymbolRate = ChipTest;

// Each row sets one board's master clock, writes a rate in kS/s with a narrow or wide window, and
// checks the returned init value and the three register pairs from base: init, the upper limit at
// base + 2 and the lower limit at base + 4. For 27,500 kS/s at 120 MHz, 27,500,000 × 65536 /
// 120,000,000 is 15,018.7, kept as 15,018 = 0x3AAA.
TEST_F(SymbolRate, RegistersOfARate) {
    const struct {
        int board;
        uint32_t clock;
        uint32_t rateKs;
        bool wide;
        uint16_t init, up, low;
    } cases[] = {
        {1, 120'000'000, 27'500, false, 0x3AAA, 0x3BD7, 0x397E},
        {1, 120'000'000, 27'500, true, 0x3AAA, 0x5800, 0x1D55},
        {5, 135'000'000, 27'500, false, 0x3426, 0x3531, 0x331B},
        // The upper limit capped at 45 MS/s, rounded up to hold the rate (0x5555 reads 44,999,542 S/s).
        {5, 135'000'000, 45'000, true, 0x5555, 0x5556, 0x2AAA},
        {1, 60'000'000, 100, true, 0x006D, 0x00A3, 0x0046},      // the lower limit raised to 65 kS/s
        {5, 67'500'000, 33, true, 0x0020, 0x0030, 0x001F},        // 32 kS/s at the low clock
        {5, 135'000'000, 33, true, 0x0010, 0x0018, 0x001F},       // 65 kS/s at the normal clock
        // Narrow at the lowest rates: the upper limit rounded up to the rate, not truncated below it.
        {5, 67'500'000, 33, false, 0x0020, 0x0021, 0x001F},
        {5, 67'500'000, 32, false, 0x001F, 0x0020, 0x001E},
        {1, 60'000'000, 65, false, 0x0046, 0x0048, 0x0045},
        {3, 54'000'000, 26'470, false, 0x7D7D, 0x7FFF, 0x7AFA},   // a limit of 0x7FFF or more
        {3, 54'000'000, 26'469, false, 0x7D7B, 0x7FFE, 0x7AF9},
        {3, 54'000'000, 18'000, true, 0x5555, 0x7FFF, 0x2AAA},
        {3, 54'000'000, 17'999, true, 0x5554, 0x7FFE, 0x2AAA},
        {1, 60'000'000, 29'411, false, 0x7D7D, 0x7FFF, 0x7AFA},
        {1, 60'000'000, 29'410, false, 0x7D7B, 0x7FFE, 0x7AF9},
    };
    for (const auto& c : cases) {
        installBoard(c.board);
        auto& d = demodModel();
        int32_t init = 0;
        // Boards 5 and up go through the STV0910 path on its second demodulator's registers; lower
        // boards go through the STV0903 path.
        const uint16_t base = c.board >= 5 ? stv0910::P2_SFRINIT1 : stv0903::SFRINIT1;
        if (c.board >= 5) {
            // The write takes its clock from the chip state, so the clock is stored before each
            // call; the same 27,500 kS/s gives 0x3AAA at 120 MHz but 0x3426 at 135 MHz.
            chips().MasterClock0910 = c.clock;
            ASSERT_TRUE(WriteSymbolRateSTV0910(chips(), c.rateKs, c.wide, init));
        } else {
            chips().MasterClock0903 = c.clock;
            ASSERT_TRUE(WriteSymbolRate(chips(), c.rateKs, c.wide, init));
        }
        SCOPED_TRACE(testing::Message() << c.rateKs << " kS/s at " << c.clock << (c.wide ? " wide" : " narrow"));
        // Only the low 15 bits of the expected init are compared, both for the returned value and
        // for the pair left in the registers.
        EXPECT_EQ(init, c.init & 0x7FFF);
        EXPECT_EQ(pair(d, base), c.init & 0x7FFF);
        EXPECT_EQ(pair(d, base + 2), c.up);
        EXPECT_EQ(pair(d, base + 4), c.low);
    }
}

// Whatever the clock, the narrow window's limits hold the rate asked for between them.
TEST_F(SymbolRate, NarrowWindowHoldsTheRate) {
    for (const auto& [board, mclk] : {std::pair{5, 67'500'000u}, {5, 135'000'000u}, {1, 60'000'000u}, {3, 54'000'000u}}) {
        installBoard(board);
        auto& d = demodModel();
        const uint16_t base = board >= 5 ? stv0910::P2_SFRINIT1 : stv0903::SFRINIT1;
        // Steps by 1 kS/s from 32 to 199, then by 37 from 200 up to 1,976, the last value at or
        // below 2,000.
        for (uint32_t ks = 32; ks <= 2'000; ks += ks < 200 ? 1 : 37) {
            int32_t init = 0;
            if (board >= 5) {
                chips().MasterClock0910 = mclk;
                ASSERT_TRUE(WriteSymbolRateSTV0910(chips(), ks, false, init));
            } else {
                chips().MasterClock0903 = mclk;
                ASSERT_TRUE(WriteSymbolRate(chips(), ks, false, init));
            }
            // Converts a 16-bit limit back to S/s: at 67.5 MHz and 33 kS/s the upper limit 0x0021
            // reads 33 × 1,029.97 = 33,989 S/s and the lower 0x001F reads 31,929 S/s, so 33,000
            // lies between them.
            const auto rateOf = [&](uint16_t v) { return uint64_t(v) * mclk / 65536.0; };
            EXPECT_GE(rateOf(pair(d, base + 2)), ks * 1000.0) << ks << " kS/s at " << mclk;
            EXPECT_LE(rateOf(pair(d, base + 4)), ks * 1000.0) << ks << " kS/s at " << mclk;
        }
    }
}

// Both write paths must refuse a rate above 45,000 kS/s, leave init at its -1 sentinel and send no
// register write. The middle value times 1000 is 4,294,968,000, which passes 2^32 by 704, so
// 32-bit arithmetic would see 704 S/s.
TEST_F(SymbolRate, RatesAbove45000KsAreRefusedUntouched) {
    installBoard(1);
    for (uint32_t ks : {45'001u, 4'294'968u /* x 1000 would wrap to a small rate */, 0xFFFFFFFFu}) {
        demodWrites().clear();
        int32_t init = -1;
        EXPECT_FALSE(WriteSymbolRate(chips(), ks, false, init)) << ks;
        EXPECT_FALSE(WriteSymbolRateSTV0910(chips(), ks, true, init)) << ks;
        EXPECT_EQ(init, -1);
        EXPECT_TRUE(demodWrites().empty()) << ks;
    }
}

// For each STV0903 or STV0913 board at low and normal speed, SetMasterClock must store the clock
// and quartz and make exactly the listed writes, then one write of DEMOD. Board 2 uses STV0913
// registers but still stores its clock in MasterClock0903.
TEST_F(SymbolRate, MasterClockOfEachBoard) {
    const struct {
        int board;
        bool low;
        uint32_t clock;
        uint32_t quartz;
        std::vector<std::pair<uint16_t, uint8_t>> writes;  // without the DEMOD read-modify-write
        bool demodBit3;
    } cases[] = {
        {1, true, 60'000'000, 16'000'000, {{stv0903::SYNTCTRL, 0x22}, {stv0903::NCOARSE, 14}}, false},
        {1, false, 120'000'000, 16'000'000, {{stv0903::SYNTCTRL, 0x22}, {stv0903::NCOARSE, 29}}, true},
        {2,
         true,
         60'000'000,
         16'000'000,
         {{stv0913::SYNTCTRL, 0x02}, {stv0913::NCOARSE, 0x39}, {stv0913::NCOARSE1, 15}, {stv0913::NCOARSE2, 4}},
         false},
        {2,
         false,
         120'000'000,
         16'000'000,
         {{stv0913::SYNTCTRL, 0x02}, {stv0913::NCOARSE, 0x39}, {stv0913::NCOARSE1, 30}, {stv0913::NCOARSE2, 4}},
         true},
        {3, true, 54'000'000, 27'000'000, {{stv0903::SYNTCTRL, 0x02}, {stv0903::NCOARSE, 11}}, false},
        {3, false, 135'000'000, 27'000'000, {{stv0903::SYNTCTRL, 0x22}, {stv0903::NCOARSE, 19}}, true},
    };
    for (const auto& c : cases) {
        installBoard(c.board);
        // DEMOD is preset to all zeros or all ones so the read-modify-write shows only bit 3:
        // setting it on 0x00 gives 0x08, clearing it on 0xFF gives 0xF7.
        demodModel().setReg(stv0903::DEMOD, c.demodBit3 ? 0x00 : 0xFF);
        demodWrites().clear();
        ASSERT_TRUE(SetMasterClock(chips(), static_cast<uint8_t>(c.board), c.low)) << c.board;
        EXPECT_EQ(chips().MasterClock0903, c.clock) << c.board << c.low;
        EXPECT_EQ(chips().Quartz0903, c.quartz);
        auto writes = demodWrites();
        // One write more than listed: the DEMOD update, which has to come last.
        ASSERT_EQ(writes.size(), c.writes.size() + 1);
        EXPECT_EQ(writes.back(), std::make_pair(uint16_t(stv0903::DEMOD), uint8_t(c.demodBit3 ? 0x08 : 0xF7)));
        writes.pop_back();
        EXPECT_EQ(writes, c.writes);
    }
}

// On board 7 the STV0910 clock change must follow this exact write order, storing 67.5 or 135 MHz
// as the clock; NCOARSE1 is 9 at low speed and 18 at normal.
TEST_F(SymbolRate, Stv0910ClockSequence) {
    for (bool low : {true, false}) {
        installBoard(7);
        demodWrites().clear();
        ASSERT_TRUE(SetMasterClockSTV0910(chips(), 7, low));
        EXPECT_EQ(chips().MasterClock0910, low ? 67'500'000u : 135'000'000u);
        std::vector<std::pair<uint16_t, uint8_t>> expected{{stv0910::SYNTCTRL, 0xC2},
                                                           {stv0910::P1_DMDISTATE, 0x1F},
                                                           {stv0910::P1_DMDISTATE, 0x1C},
                                                           {stv0910::P2_DMDISTATE, 0x1F},
                                                           {stv0910::P2_DMDISTATE, 0x1C},
                                                           {stv0910::NCOARSE, 0x39},
                                                           {stv0910::NCOARSE1, uint8_t(low ? 9 : 18)},
                                                           {stv0910::NCOARSE2, 4}};
        // Only at low speed is bit 3 of DEMOD set on both paths, path 2 first, before the two
        // closing SYNTCTRL writes.
        if (low)
            expected.insert(expected.end(), {{stv0910::P2_DEMOD, 0x08}, {stv0910::P1_DEMOD, 0x08}});
        expected.insert(expected.end(), {{stv0910::SYNTCTRL, 0x42}, {stv0910::SYNTCTRL, 0x02}});
        // At normal speed only path 2's state register gets 0x1F then 0x15; at low speed path 1's
        // gets them too, before path 2's.
        if (low)
            expected.insert(expected.end(), {{stv0910::P1_DMDISTATE, 0x1F}, {stv0910::P1_DMDISTATE, 0x15}});
        expected.insert(expected.end(), {{stv0910::P2_DMDISTATE, 0x1F}, {stv0910::P2_DMDISTATE, 0x15}});
        EXPECT_EQ(demodWrites(), expected) << low;
    }
}

TEST_F(SymbolRate, ClockOperationsRefuseOtherBoardsWithoutTraffic) {
    // Counters are reset so the final check counts only the refused calls below.
    box->resetCounters();
    // SetMasterClock refuses boards 0 and 5 to 7, SetMasterClockSTV0910 refuses 0 to 4, and
    // neither may put a single write on the bus.
    for (uint8_t board : {0, 5, 6, 7})
        EXPECT_FALSE(SetMasterClock(chips(), board, false)) << int(board);
    for (uint8_t board : {0, 1, 2, 3, 4})
        EXPECT_FALSE(SetMasterClockSTV0910(chips(), board, false)) << int(board);
    EXPECT_EQ(box->counters().writes, 0u);
}

TEST_F(SymbolRate, FailureKeepsWhatWasWritten) {
    // Board 3 at normal speed: the clock is updated before NCOARSE is written.
    installBoard(3);
    // A marker value, so any update of the stored clock would show.
    chips().MasterClock0903 = 1;
    // With 0xD4 silenced the first write fails, and SetMasterClock must give up without storing
    // the 135 MHz of board 3.
    box->bus().setSilenced(0xD4, true);
    EXPECT_FALSE(SetMasterClock(chips(), 3, false));
    EXPECT_EQ(chips().MasterClock0903, 1u);  // the first write failed: no clock yet
}

// The rows fit sfr × clock / 2^32, truncated: 0x3AAA0000 at 120 MHz gives 15,018 × 120,000,000 /
// 65536 = 27,498,779.3, so 27,498,779, and 0x10000000 at 135 MHz gives 135,000,000 / 16.
TEST(SymbolRateReadBack, Table) {
    const struct {
        uint32_t sfr;
        uint32_t clock;
        uint32_t rate;
    } rates[] = {{0x3AAA0000, 120'000'000, 27'498'779}, {0, 135'000'000, 0}, {0x10000000, 135'000'000, 8'437'500}};
    for (const auto& r : rates)
        EXPECT_EQ(measuredSymbolRate(r.sfr, r.clock), r.rate) << std::hex << r.sfr;

    const struct {
        uint32_t rate;
        int32_t tmg;
        int32_t offset;
    } offsets[] = {{27'500'000, 0, 0}, {27'500'000, 0x1000, 210}, {27'500'000, -0x1000, -210}, {27'500'000, 0x100000, 53'711}};
    // The offsets fit rate × tmg / 2^29 rounded to nearest and symmetric in sign: 27,500,000 ×
    // 0x1000 / 2^29 is 209.8, giving 210, and 0x100000 gives 53,710.9, so 53,711.
    for (const auto& o : offsets)
        EXPECT_EQ(timingOffset(o.rate, o.tmg), o.offset) << o.tmg;
}

TEST_F(SymbolRate, ReadBackOfThePath) {
    installBoard(5);
    chips().MasterClock0910 = 135'000'000;
    auto& d = demodModel();
    const uint8_t sfr[] = {0x34, 0x26, 0x00, 0x00};
    for (int k = 0; k < 4; ++k)
        d.setReg(static_cast<uint16_t>(stv0910::P2_SFR3 + k), sfr[k]);
    // The three timing bytes form 0xFFF000, which as a 24-bit signed value is -0x1000 and gives
    // -210 at this rate.
    d.setReg(stv0910::P2_TMGREG2, 0xFF);  // a negative timing register
    d.setReg(stv0910::P2_TMGREG1, 0xF0);
    d.setReg(stv0910::P2_TMGREG0, 0x00);
    SymbolRateReading r;
    ASSERT_TRUE(ReadSymbolRateSTV0910(chips(), r));
    EXPECT_EQ(r.sfr, (std::array<uint8_t, 4>{0x34, 0x26, 0x00, 0x00}));
    EXPECT_EQ(r.rate, 27'500'152u);
    EXPECT_EQ(r.timingOffset, -210);
}
