// The measurement reads on the emulated demodulators: which registers of which path, the
// averaging waits, the reference read beside the noise, and what a failed read leaves.

#include "chip_fixture.h"
#include "hardware/measurement_reads.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"

using namespace hw;

namespace {

// The chip answers `value` there, whatever it hears (the noise registers hear noise).
void setWord(emu::DemodulatorModel& d, uint16_t high, uint16_t value) {
    // The high byte goes at `high` and the low byte at high + 1. For 40000 = 0x9C40 that is 0x9C
    // then 0x40. Both are stuck, so writes by the code under test cannot change what is read.
    d.setStuck(high, static_cast<uint8_t>(value >> 8));
    d.setStuck(static_cast<uint16_t>(high + 1), static_cast<uint8_t>(value & 0xFF));
}

}  // namespace

using MeasurementReads = ChipTest;

// Boards 5 and 7 read the same registers 0x200 below the STV0903 addresses. Each row matches the
// pure conversions: board 1's AGC1 40000 gives rfLevelFromAgc1's 420, and board 5's AGC2 20000
// gives agc2Gain's -131 with limits 0xFFFF/4658 at 27500 kS/s, reference 87 and ratio 1.0. Board
// 1's row matches ratio 0.5 instead, so the read picks the ratio by board.
TEST_F(MeasurementReads, RfLevelAndAgc2GainOfTheDrivenPath) {
    const struct {
        int board;
        uint16_t offset;
        uint16_t agc1;
        int level;
        uint16_t agc2;
        int gain;
        uint16_t upper, lower;
    } cases[] = {
        {1, 0, 40000, 420, 12000, -121, 40000, 8250},  // 60 MHz master clock
        {3, 0, 0, 770, 10000, -35, 0xFFFF, 6600},
        {5, 0x200, 38500, 190, 20000, -131, 0xFFFF, 4658},
        {7, 0x200, 47000, 30, 30000, -340, 19058, 4648},
    };
    for (const auto& c : cases) {
        installBoard(c.board);
        setWord(demodModel(), stv0903::AGCIQIN1 - c.offset, c.agc1);
        setWord(demodModel(), stv0903::AGC2I1 - c.offset, c.agc2);
        // The outputs start at values no case expects, so an output the read leaves untouched
        // would show as a mismatch.
        uint16_t agc1 = 1, agc2 = 1, upper = 1, lower = 1;
        int level = -1, gain = 1;
        ASSERT_TRUE(ReadAgc1Level(chips(), chips().BoardType, agc1, level));
        EXPECT_EQ(agc1, c.agc1);
        EXPECT_EQ(level, c.level) << c.board;
        ASSERT_TRUE(ReadAgc2Gain(chips(), chips().BoardType, 27500, 87, upper, lower, gain, agc2));
        EXPECT_EQ(agc2, c.agc2);
        EXPECT_EQ(gain, c.gain) << c.board;
        EXPECT_EQ(upper, c.upper) << c.board;
        EXPECT_EQ(lower, c.lower) << c.board;
    }
}

// Board 4 has no RF-level table and agc2Gain gives nothing for it. Both reads still succeed and
// return the raw AGC words, but level, gain and both limits keep their preset values.
TEST_F(MeasurementReads, BoardWithoutTablesKeepsItsOutputs) {
    installBoard(4);
    setWord(demodModel(), stv0903::AGCIQIN1, 30000);
    setWord(demodModel(), stv0903::AGC2I1, 30000);
    uint16_t agc1 = 0, agc2 = 0, upper = 7, lower = 8;
    int level = -1, gain = 9;
    ASSERT_TRUE(ReadAgc1Level(chips(), 4, agc1, level));
    EXPECT_EQ(agc1, 30000);
    EXPECT_EQ(level, -1);
    ASSERT_TRUE(ReadAgc2Gain(chips(), 4, 27500, 87, upper, lower, gain, agc2));
    EXPECT_EQ(agc2, 30000);
    EXPECT_EQ(gain, 9);
    EXPECT_EQ(upper, 7);
    EXPECT_EQ(lower, 8);
}

// Each operation reads a 16-bit noise mean from its register pair and the AGC2 reference from its
// own register. It then converts them with the matching table search, e.g. board 5's STV0910 DVB-S
// mean 4466 at reference 211 gives 59, as dvbsCnStv0910 does.
TEST_F(MeasurementReads, CarrierToNoisePerChipAndStandard) {
    enum Op { Dvbs, Dvbs2, Dvbs910, Dvbs2910 };
    const struct {
        int board;
        Op op;
        uint16_t noise;  // the register pair read
        uint16_t refRegister;
        uint8_t ref;
        uint16_t mean;
        int cn;
    } cases[] = {
        {1, Dvbs, stv0903::NOSDATAT1, stv0903::AGC2REF, 87, 5962, 100},
        {2, Dvbs, stv0903::NOSDATAT1, stv0903::AGC2REF, 56, 300, 400},
        {1, Dvbs2, stv0903::NNOSPLHT1, stv0903::AGC2REF, 87, 11088, -30},
        {3, Dvbs2, stv0903::NNOSPLHT1, stv0903::AGC2REF, 56, 4407, 100},
        {5, Dvbs910, stv0910::P2_NNOSDATAT1, stv0910::P2_AGC2REF, 211, 4466, 59},
        {6, Dvbs910, stv0910::P2_NNOSDATAT1, stv0910::P2_AGC2REF, 87, 4466, 100},
        {5, Dvbs2910, stv0910::P2_NNOSPLHT1, stv0910::P2_AGC2REF, 87, 11519, 0},
        {7, Dvbs2910, stv0910::P2_NNOSPLHT1, stv0910::P2_AGC2REF, 57, 651, 370},
    };
    for (const auto& c : cases) {
        installBoard(c.board);
        setWord(demodModel(), c.noise, c.mean);
        demodModel().setReg(c.refRegister, c.ref);
        uint16_t mean = 0;
        int cn = -999;
        const uint64_t start = clock.nowMicroseconds();
        bool ok = false;
        switch (c.op) {
        case Dvbs: ok = ReadDvbsCarrierToNoise(chips(), mean, cn); break;
        case Dvbs2: ok = ReadDvbs2CarrierToNoise(chips(), mean, cn); break;
        case Dvbs910: ok = ReadDvbsCarrierToNoiseSTV0910(chips(), mean, cn); break;
        case Dvbs2910: ok = ReadDvbs2CarrierToNoiseSTV0910(chips(), mean, cn); break;
        }
        ASSERT_TRUE(ok) << c.board << " op " << c.op;
        EXPECT_EQ(mean, c.mean) << c.board << " op " << c.op;
        EXPECT_EQ(cn, c.cn) << c.board << " op " << c.op;
        // Every C/N read, on every chip and standard, spends at least 21 ms of emulated time
        // waiting for the averaging.
        EXPECT_GE(clock.nowMicroseconds() - start, 21'000u);
    }
}

// Reference 100 is none of 56, 87 or 211, for which dvbsCn gives no value. The read still succeeds
// and sets the mean, but cn keeps its preset 77.
TEST_F(MeasurementReads, DvbsWithoutAKnownReferenceGivesOnlyTheMean) {
    installBoard(1);
    setWord(demodModel(), stv0903::NOSDATAT1, 5000);
    demodModel().setReg(stv0903::AGC2REF, 100);
    uint16_t mean = 0;
    int cn = 77;
    ASSERT_TRUE(ReadDvbsCarrierToNoise(chips(), mean, cn));
    EXPECT_EQ(mean, 5000);
    EXPECT_EQ(cn, 77);
}

// The demodulator address is silenced, so every register read and write fails. Each call must
// return false and leave every output at its preset value; the check runs after the bus is
// unsilenced.
TEST_F(MeasurementReads, FailedReadsDeliverNothing) {
    installBoard(5);
    setWord(demodModel(), stv0910::P2_NNOSPLHT1, 4000);
    box->bus().setSilenced(chips().DemodAddress, true);
    uint16_t mean = 3, agc1 = 4, agc2 = 5, upper = 6, lower = 7;
    int cn = 8, level = 9, gain = 10;
    uint8_t percent = 11;
    uint32_t e1 = 12, e2 = 13;
    EXPECT_FALSE(ReadDvbs2CarrierToNoiseSTV0910(chips(), mean, cn));
    EXPECT_FALSE(ReadAgc1Level(chips(), 5, agc1, level));
    EXPECT_FALSE(ReadAgc2Gain(chips(), 5, 27500, 87, upper, lower, gain, agc2));
    EXPECT_FALSE(ReadViterbiErrorRate(chips(), percent));
    EXPECT_FALSE(ReadErrorCounters(chips(), e1, e2));
    EXPECT_FALSE(ConfigureErrorCounters(chips(), 0x11, 0xC0));
    box->bus().setSilenced(chips().DemodAddress, false);
    EXPECT_EQ(std::make_tuple(mean, cn, agc1, level, agc2, upper, lower, gain, percent, e1, e2),
              std::make_tuple(3, 8, 4, 9, 5, 6, 7, 10, 11, 12u, 13u));
}

// The same register layout is exercised at offset 0 on board 1 and at 0x200 on board 5.
TEST_F(MeasurementReads, ErrorRateCountersAndNoiseBytes) {
    const struct {
        int board;
        uint16_t offset;
    } boards[] = {{1, 0}, {5, 0x200}};
    for (const auto& b : boards) {
        installBoard(b.board);
        auto& d = demodModel();
        d.setReg(stv0903::VERROR - b.offset, 128);
        // The top bit of each counter's high byte is dropped: 0xFF,0x12,0x34 gives 0x7F1234 and
        // 0x81,0x02,0x03 gives 0x010203.
        const uint8_t counts[] = {0xFF, 0x12, 0x34, 0x81, 0x02, 0x03};  // ERRCNT12..10, ERRCNT22..20
        for (int k = 0; k < 3; ++k) {
            d.setReg(static_cast<uint16_t>(stv0903::ERRCNT12 - b.offset + k), counts[k]);
            d.setReg(static_cast<uint16_t>(stv0903::ERRCNT22 - b.offset + k), counts[3 + k]);
        }
        d.setReg(stv0903::NOSDATA1 - b.offset, 0x12);  // NNOSFRAME1 on the STV0913 and STV0910
        d.setReg(stv0903::NOSDATA0 - b.offset, 0x34);

        uint8_t percent = 0;
        // A VERROR of 128 reads as 50 percent; the check after the loop shows 255 reads as 100.
        ASSERT_TRUE(ReadViterbiErrorRate(chips(), percent));
        EXPECT_EQ(percent, 50);
        uint32_t e1 = 0, e2 = 0;
        ASSERT_TRUE(ReadErrorCounters(chips(), e1, e2));
        EXPECT_EQ(e1, 0x7F1234u);
        EXPECT_EQ(e2, 0x010203u);
        std::array<uint8_t, 2> noise{};
        // The two noise bytes come back unchanged, high register first.
        ASSERT_TRUE(ReadNoiseLevel(chips(), noise));
        EXPECT_EQ(noise, (std::array<uint8_t, 2>{0x12, 0x34}));

        demodWrites().clear();
        // Configuring writes the two control bytes, then clears FBERCPT4 down to FBERCPT0 in that
        // order: seven writes, none read.
        ASSERT_TRUE(ConfigureErrorCounters(chips(), 0xC2, 0xC0));
        const uint16_t o = b.offset;
        EXPECT_EQ(demodWrites(), (std::vector<std::pair<uint16_t, uint8_t>>{{stv0903::ERRCTRL1 - o, 0xC2},
                                                                            {stv0903::ERRCTRL2 - o, 0xC0},
                                                                            {stv0903::FBERCPT4 - o, 0},
                                                                            {stv0903::FBERCPT3 - o, 0},
                                                                            {stv0903::FBERCPT2 - o, 0},
                                                                            {stv0903::FBERCPT1 - o, 0},
                                                                            {stv0903::FBERCPT0 - o, 0}}));
    }
    // Board 5 is still installed from the last loop pass, so P2_VERROR is the register read here.
    uint8_t percent = 0;
    demodModel().setReg(stv0910::P2_VERROR, 255);
    ASSERT_TRUE(ReadViterbiErrorRate(chips(), percent));
    EXPECT_EQ(percent, 100);
}
