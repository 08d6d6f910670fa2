// What a locked carrier shows in the registers, read through the receiver's accessors: the
// worked examples of the symbol-rate, carrier-offset, MODCOD and bit-rate encodings.

#include "hardware/measurement_reads.h"
#include "hardware/symbol_rate.h"

#include <cmath>
#include <map>
#include "signal_fixture.h"

using searchdriver::DvbMode;
using searchdriver::Search;

TEST_F(SignalTest, LockedCarrierReadsBackAsTheRegistersEncodeIt) {
    // The tuner 12 MHz (board 5) or 5 MHz (board 1) below the carrier.
    const struct {
        int board;
        const char* carrier;
        uint32_t tunerKHz;
        std::array<uint8_t, 4> sfr;   // rate x 2^32 / master clock
        uint32_t rate;                // as the receiver's formula reads it back
        std::array<uint8_t, 3> cfr;   // minus the baseband offset x 2^24 / master clock
        int32_t offsetKHz;            // as the receiver reads it (baseband: negated on board 5)
        uint8_t puncture;
    } cases[] = {
        // 135 MHz; the STV6120 swaps I and Q, so +12 MHz shows as -12 MHz in baseband.
        {5, "carrier = 1412000, 27500, DVB-S, 3/4, 10, -45\n", 1400000, {0x34, 0x25, 0xED, 0x09}, 27'499'998,
         {0x16, 0xC1, 0x6C}, -11999, 0x34},
        // 120 MHz; the STV6110 keeps the sign.
        {1, "carrier = 1405000, 27500, DVB-S, 7/8, 10, -45\n", 1400000, {0x3A, 0xAA, 0xAA, 0xAB}, 27'499'999,
         {0xF5, 0x55, 0x55}, 5001, 0x78},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        install(c.board, c.carrier);
        search(searchFor(c.tunerKHz, 27500, DvbMode::DvbS));
        ASSERT_TRUE(waitForLock(200));
        const hw::DemodStatus s = status();
        EXPECT_EQ(s.dmdState >> 5, 3);  // DVB-S
        EXPECT_EQ(s.dstatus, 0xE8);     // carrier, timing and definitive lock
        EXPECT_EQ(s.vstatusVit & 0x18, 0x18);
        EXPECT_EQ(s.tsStatus, 0x81);
        hw::SymbolRateReading r;
        ASSERT_TRUE(c.board == 5 ? hw::ReadSymbolRateSTV0910(chips(), r) : hw::ReadSymbolRate(chips(), r));
        EXPECT_EQ(r.sfr, c.sfr);
        EXPECT_EQ(r.rate, c.rate);
        EXPECT_EQ(r.timingOffset, 0);
        int32_t offset = 0;
        ASSERT_TRUE(hw::ReadCarrierOffset(chips(), offset));
        EXPECT_EQ(offset, c.offsetKHz);
        std::array<uint8_t, 3> cfr{};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(searchdriver::read(chips(), static_cast<uint16_t>(hw::stv0903::CFR2 + i), cfr[i]));
        EXPECT_EQ(cfr, c.cfr);
        uint8_t code = 0;
        ASSERT_TRUE(hw::ReadViterbiPuncture(chips(), code));
        EXPECT_EQ(code, c.puncture);
    }
}

TEST_F(SignalTest, LockedDvbs2CarrierShowsItsModcodFrameRollOffAndRate) {
    install(5, "carrier = 1180000, 1500, DVB-S2, 8/9 QPSK, 9, -50\n"
               "frame = short\npilots = on\nrolloff = 0.25\n");
    search(searchFor(1180000, 1500));
    ASSERT_TRUE(waitForLock(200));
    const hw::DemodStatus st = status();
    EXPECT_EQ(st.dmdState >> 5, 2);  // DVB-S2
    EXPECT_EQ(st.dstatus, 0xE8);
    EXPECT_EQ(st.pdelStatus1, 0x03);  // LDPC locked
    EXPECT_EQ(st.tsStatus, 0x81);
    uint8_t modcod = 0, framePilot = 0;
    const char* name = nullptr;
    ASSERT_TRUE(hw::ReadModcod(chips(), modcod, name, framePilot));
    EXPECT_EQ(modcod, 10);
    EXPECT_STREQ(name, "8/9 QPSK");
    EXPECT_EQ(framePilot, 3);  // short frames with pilots
    // The three MODCOD registers agree in bits 6..0: MODCOD 10, frame type 3.
    uint8_t dmd = 0, plh = 0, pdel = 0, obs = 0;
    ASSERT_TRUE(searchdriver::read(chips(), hw::stv0903::DMDMODCOD, dmd));
    ASSERT_TRUE(searchdriver::read(chips(), hw::stv0903::PLHMODCOD, plh));
    ASSERT_TRUE(searchdriver::read(chips(), hw::stv0903::PDELSTATUS2, pdel));
    EXPECT_EQ(dmd & 0x7F, 0x2B);
    EXPECT_EQ(plh & 0x7F, 0x2B);
    EXPECT_EQ(pdel & 0x7F, 0x2B);
    // Roll-off 0.25 in TMGOBS bits 7-6, valid (bits 5-0 0x12).
    ASSERT_TRUE(searchdriver::read(chips(), hw::stv0903::TMGOBS, obs));
    EXPECT_EQ(obs, 0x52);
    hw::SymbolRateReading r;
    ASSERT_TRUE(hw::ReadSymbolRateSTV0910(chips(), r));
    EXPECT_EQ(r.sfr, (std::array<uint8_t, 4>{0x02, 0xD8, 0x2D, 0x83}));
    EXPECT_EQ(r.rate, 1'499'999u);
    // 1.5 MS/s x (14232 - 80) / (8100 + 90 + 5 x 36) = 2,536,200 bit/s: 308 steps of 135 MHz / 16384.
    uint32_t bitRate = 0;
    ASSERT_TRUE(hw::ReadTsBitrate(chips(), bitRate));
    EXPECT_EQ(bitRate, 2'537'842u);
}

TEST_F(SignalTest, UnlockedPathShowsNoLock) {
    install(5, "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50\n");
    search(searchFor(1280000, 1500));  // nothing there
    clock.advance(500'000);
    const hw::DemodStatus st = status();
    EXPECT_EQ(st.dmdState >> 5, 0);  // searching
    EXPECT_EQ(st.dstatus, 0x00);
    EXPECT_EQ(st.pdelStatus1, 0x00);
    EXPECT_EQ(st.tsStatus, 0x00);
    int16_t timing = 0;
    ASSERT_TRUE(hw::ReadTimingLock(chips(), timing));
    EXPECT_EQ(timing, -32768);
}

TEST_F(SignalTest, LevelAndCnReadAsConfigured) {
    // The receiver's tables give back the level (dBm = -L/10 - board constant) and the C/N.
    const struct {
        int board;
        const char* carrier;
        Search search;
        int dbm;
        int cnX10;
    } cases[] = {
        {5, "carrier = 1600000, 2000, DVB-S2, 5/6 8PSK, 12.5, -48\n", searchFor(1600000, 2000), -48, 125},
        {1, "carrier = 1400000, 27500, DVB-S, 3/4, 10, -45\n", searchFor(1400000, 27500, DvbMode::DvbS), -45, 100},
        {1, "carrier = 1180000, 4000, DVB-S2, 2/3 QPSK, 7.5, -60\n", searchFor(1180000, 4000), -60, 75},
    };
    const std::map<int, int> constant{{1, -8}, {5, -9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.carrier);
        install(c.board, c.carrier);
        search(c.search);
        ASSERT_TRUE(waitForLock(300));
        uint16_t agc1 = 0;
        int level = 0;
        ASSERT_TRUE(hw::ReadAgc1Level(chips(), static_cast<uint8_t>(c.board), agc1, level));
        EXPECT_NEAR(-level / 10.0 - constant.at(c.board), c.dbm, 1.0);
        uint16_t noise = 0;
        int cn = 0;
        const bool s2 = c.search.mode == DvbMode::DvbS2;
        ASSERT_TRUE(c.board == 5 ? (s2 ? hw::ReadDvbs2CarrierToNoiseSTV0910(chips(), noise, cn) : hw::ReadDvbsCarrierToNoiseSTV0910(chips(), noise, cn))
                                 : (s2 ? hw::ReadDvbs2CarrierToNoise(chips(), noise, cn) : hw::ReadDvbsCarrierToNoise(chips(), noise, cn)));
        EXPECT_NEAR(cn, c.cnX10, 5);  // to the table's step
        EXPECT_LE(cn, c.cnX10);
    }
}

TEST_F(SignalTest, IqPowersWanderAboutTheReferenceMoreAsTheNoiseGrows) {
    // Sixty passes apart: the spread of I about the AGC2 reference, at a clean and a noisy C/N.
    const auto spread = [&](const char* carrier) {
        install(5, carrier);
        search(searchFor(1600000, 2000));
        EXPECT_TRUE(waitForLock(300));
        double sum = 0, squares = 0;
        const int n = 60;
        for (int k = 0; k < n; ++k) {
            uint8_t i = 0, q = 0;
            EXPECT_TRUE(hw::ReadIQPower(chips(), i, q));
            sum += i;
            squares += double(i) * i;
            clock.advance(100'000);
        }
        const double mean = sum / n;
        return std::pair{mean, std::sqrt(squares / n - mean * mean)};
    };
    const auto [cleanMean, clean] = spread("carrier = 1600000, 2000, DVB-S2, 5/6 8PSK, 20, -48\n");
    const auto [noisyMean, noisy] = spread("carrier = 1600000, 2000, DVB-S2, 1/2 QPSK, 2, -48\n");
    EXPECT_GT(clean, 0.5);  // never quite still
    EXPECT_GT(noisy, 2 * clean);
    // The AGC2 holds the power about its reference, whatever the noise.
    EXPECT_NEAR(noisyMean, cleanMean, 6);
}
