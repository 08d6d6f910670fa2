// The four tuner drivers: synthesiser values of given frequencies, the registers they leave
// on the emulated tuners, read-backs, bandwidth and gain codes, probes.

#include "chip_fixture.h"
#include "hardware/boards.h"
#include "hardware/register_io.h"
#include "hardware/stb6100.h"
#include "hardware/stv6110.h"
#include "hardware/stv6111.h"
#include "hardware/stv6120.h"
#include "hardware/tuner_detect.h"
#include "hardware/tuner_port.h"

using namespace hw;

// Pins the tables' sizes and a few samples; the STV6120 filter table falls from 6,976 at index 0
// to 854 at index 31.
TEST(TunerTables, SizesAndSamples) {
    EXPECT_EQ(Stv6120InitTable.size(), 25u);
    EXPECT_EQ(Stv6120InitTable[9], 0xF4);
    EXPECT_EQ(Stv6120InitTable[24], 0x8C);
    EXPECT_EQ(Stv6120FilterTable.size(), 32u);
    EXPECT_EQ(Stv6120FilterTable[0], 6976);
    EXPECT_EQ(Stv6120FilterTable[5], 3136);
    EXPECT_EQ(Stv6120FilterTable[31], 854);
    EXPECT_EQ(Stv6111InitTable.back(), 0x11);
    EXPECT_EQ(Stv6110InitTable, (std::array<uint8_t, 5>{0x5F, 0x18, 0xE7, 0x7F, 0x00}));
    EXPECT_EQ(Stb6100InitTable.front(), 0xE1);
    EXPECT_EQ(Stb6100InitTable.back(), 0xDE);
}

// Codes are 0 up to 10 MHz and 31 from 71 MHz on, so bandwidths outside the range are clamped
// rather than rejected.
TEST(TunerMath, BandwidthCodes) {
    const struct {
        unsigned mhz;
        uint8_t code;
    } cases[] = {{0, 0}, {8, 0}, {10, 0}, {11, 1}, {12, 1}, {13, 1}, {15, 3}, {32, 11}, {71, 31}, {72, 31}, {100, 31}};
    for (const auto& c : cases)
        EXPECT_EQ(bandwidthCode(c.mhz), c.code) << c.mhz;
}

// Frequencies are in kHz and clamped to 143,750 through 2,450,000. The rows fit wanted × P = (N +
// F / 2^18) × 15,000: at 1,000,000 with P 4 that is 4,000,000, and 266 + 174,763 / 262,144 =
// 266.667, times 15,000, is 4,000,000. P falls as the frequency rises: 16 up to 287,500, 8 just
// above it, 2 at the top.
TEST(TunerMath, Stv6120Synthesiser) {
    const struct {
        uint32_t wanted;
        uint32_t p, n, f;
        uint8_t chargePump, filter;
        uint32_t tuned;
    } cases[] = {
        {1'000'000, 4, 266, 174'763, 6, 5, 1'000'000},
        {2'450'000, 2, 326, 174'763, 7, 0, 2'450'000},
        {3'000'000, 2, 326, 174'763, 7, 0, 2'450'000},
        {143'750, 16, 153, 87'381, 0, 31, 143'750},
        {100'000, 16, 153, 87'381, 0, 31, 143'750},
        {287'500, 16, 306, 174'763, 7, 30, 287'500},
        {287'501, 8, 153, 87'521, 0, 30, 287'501},
        {2'197'500, 2, 293, 0, 7, 0, 2'197'500},  // VCO 4395 MHz
        {2'197'000, 2, 292, 244'668, 6, 0, 2'197'000},
    };
    for (const auto& c : cases) {
        const Stv6120Synth s = stv6120Synth(c.wanted);
        EXPECT_EQ(s.p, c.p) << c.wanted;
        EXPECT_EQ(s.n, c.n) << c.wanted;
        EXPECT_EQ(s.f, c.f) << c.wanted;
        EXPECT_EQ(s.chargePump, c.chargePump) << c.wanted;
        EXPECT_EQ(s.filterIndex, c.filter) << c.wanted;
        EXPECT_EQ(s.tuned, c.tuned) << c.wanted;
    }
}

// The reference is passed in kHz and the rows fit wanted × P = (N + F / 2^18) × reference:
// 1,000,000 × 4 / 16,000 is exactly 250, so F is 0. 100,000 is raised to 650,000, which is 162.5 ×
// 16,000 / 4.
TEST(TunerMath, Stv6111Synthesiser) {
    const struct {
        uint32_t wanted, reference;
        uint32_t p, n, f;
        uint8_t chargePump;
        uint32_t tuned;
    } cases[] = {
        {1'000'000, 16'000, 4, 250, 0, 5, 1'000'000},
        {1'300'001, 16'000, 2, 162, 131'105, 0, 1'300'001},
        {1'234'567, 16'000, 4, 308, 168'231, 7, 1'234'567},
        {1'000'000, 15'000, 4, 266, 174'763, 5, 1'000'000},
        {100'000, 16'000, 4, 162, 131'072, 0, 650'000},
    };
    for (const auto& c : cases) {
        const Stv6111Synth s = stv6111Synth(c.wanted, c.reference);
        EXPECT_EQ(s.p, c.p) << c.wanted;
        EXPECT_EQ(s.n, c.n) << c.wanted;
        EXPECT_EQ(s.f, c.f) << c.wanted;
        EXPECT_EQ(s.chargePump, c.chargePump) << c.wanted;
        EXPECT_EQ(s.tuned, c.tuned) << c.wanted;
    }
}

// The tuned frequency is N steps in Hz, given in kHz: 4,000 × 250,000 Hz is 1,000,000 kHz. Wanted
// values above 2,600,000 are clamped to it.
TEST(TunerMath, Stv6110Synthesiser) {
    const struct {
        uint32_t wanted;
        uint8_t d, s, r;
        uint32_t step, n, tuned;
    } cases[] = {
        {1'000'000, 1, 0, 3, 250'000, 4000, 1'000'000},
        {1'500'000, 0, 0, 3, 500'000, 3000, 1'500'000},
        {2'600'000, 0, 1, 2, 1'000'000, 2600, 2'600'000},
        {1'100'000, 1, 1, 2, 500'000, 2200, 1'100'000},
        {3'000'000, 0, 1, 2, 1'000'000, 2600, 2'600'000},
    };
    for (const auto& c : cases) {
        const Stv6110Synth s = stv6110Synth(c.wanted);
        EXPECT_EQ(s.d, c.d) << c.wanted;
        EXPECT_EQ(s.s, c.s) << c.wanted;
        EXPECT_EQ(s.r, c.r) << c.wanted;
        EXPECT_EQ(s.stepHz, c.step) << c.wanted;
        EXPECT_EQ(s.n, c.n) << c.wanted;
        EXPECT_EQ(s.tuned, c.tuned) << c.wanted;
    }
}

// Unlike the other synthesisers this one does not land on the wanted value exactly: 1,200,000
// tunes to 1,199,997.
TEST(TunerMath, Stb6100Synthesiser) {
    const struct {
        uint32_t wanted;
        uint8_t odiv, psd2, band;
        uint32_t ni, nf, tuned;
    } cases[] = {
        {1'200'000, 0, 0, 1, 88, 455, 1'199'997},
        {950'000, 1, 1, 10, 70, 190, 950'010},
        {2'150'000, 0, 1, 12, 79, 322, 2'149'980},
        {1'075'000, 1, 1, 0, 79, 322, 1'074'990},
        {1'325'001, 0, 1, 2, 49, 38, 1'325'004},
    };
    for (const auto& c : cases) {
        const Stb6100Synth s = stb6100Synth(c.wanted);
        EXPECT_EQ(s.odiv, c.odiv) << c.wanted;
        EXPECT_EQ(s.psd2, c.psd2) << c.wanted;
        EXPECT_EQ(s.band, c.band) << c.wanted;
        EXPECT_EQ(s.ni, c.ni) << c.wanted;
        EXPECT_EQ(s.nf, c.nf) << c.wanted;
        EXPECT_EQ(s.tuned, c.tuned) << c.wanted;
    }
    const struct {
        int db;
        uint8_t code;
    } gains[] = {{-14, 2}, {-10, 2}, {-9, 3}, {-8, 3}, {0, 7}, {13, 13}, {14, 14}, {20, 14}};
    // Gain codes fit 7 + db / 2 with C++ division truncating toward zero, clamped to 2 through 14:
    // -9 / 2 is -4, giving 3, and 20 / 2 is 10, giving 17, clamped to 14.
    for (const auto& g : gains)
        EXPECT_EQ(stb6100GainCode(g.db), g.code) << g.db;
}

namespace {

// An STV6120 whose register `failing` does not answer reads.
class DeafStv6120 : public emu::Stv6120Model {
public:
    explicit DeafStv6120(uint8_t failing) : failing_(failing) {}
    // A read whose register pointer sits on the failing register is refused at selection; writes,
    // and reads of any other register, go to the normal model.
    bool select(bool read) override { return !(read && pointer_ == failing_) && Stv6120Model::select(read); }

private:
    uint8_t failing_;
};

// Counts writes to the I2C repeater register in the demodulator's log; each repeater open and each
// close is one such write.
int repeaterWrites(emu::DemodulatorModel& d) {
    int n = 0;
    for (const auto& [reg, value] : d.writeLog())
        n += reg == I2CRPT;
    return n;
}

}  // namespace

using TunerDrivers = ChipTest;

TEST_F(TunerDrivers, Stv6120TuningLeavesTheWorkedRegisters) {
    auto& t = chip<emu::Stv6120Model>(0xC0);
    ASSERT_TRUE(InitSTV6120(chips(), 0xC0));
    // Init must copy the whole 25-byte table into registers 0 to 24.
    for (uint8_t r = 0; r < 25; ++r)
        EXPECT_EQ(t.reg(r), Stv6120InitTable[r]) << int(r);
    uint32_t tuned = 0;
    ASSERT_TRUE(TuneSTV6120(chips(), 0xC0, 1'000'000, tuned));
    EXPECT_EQ(tuned, 1'000'000u);
    // N 266, F 174763 (0x2AAAB), divider code 1, charge pump 6, filter index 5.
    const std::pair<uint8_t, uint8_t> expected[] = {{2, 0x0A}, {3, 0x57}, {4, 0x55}, {5, 0x6D},
                                                    {6, 0x32}, {7, 0x45}, {8, 0x09}};
    for (const auto& [reg, value] : expected)
        EXPECT_EQ(t.reg(reg), value) << int(reg);
    uint32_t back = 0;
    bool locked = false;
    ASSERT_TRUE(ReadSTV6120Frequency(chips(), 0xC0, back, locked));
    EXPECT_EQ(back, 1'000'000u);
    EXPECT_TRUE(locked);
    // Tuner 2 still holds its initial N and F: 0xCE, 0x54 ... with divider code 1.
    ASSERT_TRUE(ReadSTV6120Frequency2(chips(), 0xC0, back, locked));
    // Tuner 2 was never tuned, so its frequency comes from the init table's N and F bytes, and it
    // reports no lock.
    EXPECT_EQ(back, stv6120Frequency(0xCE, (0x54 >> 1) | (0x55 << 7) | (5u << 15), 1));
    EXPECT_FALSE(locked);
}

TEST_F(TunerDrivers, Stv6120CalibrationThatNeverEndsIsNoError) {
    // calibration_reads of 1000 makes the emulated calibration outlast the driver's wait;
    // TuneSTV6120 still returns true and the read-back reports no lock.
    installBoard(5, {{"calibration_reads", "1000"}});
    auto& t = chip<emu::Stv6120Model>(0xC0);
    ASSERT_TRUE(InitSTV6120(chips(), 0xC0));
    uint32_t tuned = 0;
    EXPECT_TRUE(TuneSTV6120(chips(), 0xC0, 1'500'000, tuned));
    EXPECT_EQ(t.reg(8) & 0x04, 0x04);  // still calibrating
    uint32_t back = 0;
    bool locked = true;
    ASSERT_TRUE(ReadSTV6120Frequency(chips(), 0xC0, back, locked));
    EXPECT_FALSE(locked);
}

TEST_F(TunerDrivers, Stv6120ReadBackFailureLeaves99999) {
    // The deaf model replaces the tuner at 0xC0, answering only while the demodulator's repeater
    // is open; its refusal of register 4 makes the read fail.
    box->bus().attach(0xC0, std::make_shared<DeafStv6120>(4), [this] { return demodModel().repeaterOpen(); });
    uint32_t back = 0;
    bool locked = false;
    EXPECT_FALSE(ReadSTV6120Frequency(chips(), 0xC0, back, locked));
    // On failure the frequency holds the FrequencyNotRead marker, not zero or a partial value.
    EXPECT_EQ(back, FrequencyNotRead);
}

TEST_F(TunerDrivers, Stv6120BandwidthAndGain) {
    auto& t = chip<emu::Stv6120Model>(0xC0);
    ASSERT_TRUE(InitSTV6120(chips(), 0xC0));
    // Requests are clamped to 10 through 72 MHz; register 6 keeps 0xA0 in its top bits and takes
    // the code in its low five: 72 gives 0xA0 | 31 = 0xBF, 10 gives 0xA0, 32 gives 0xA0 | 11 =
    // 0xAB.
    const struct { uint8_t mhz, set, reg6; } bandwidths[] = {{100, 72, 0xBF}, {8, 10, 0xA0}, {32, 32, 0xAB}};
    for (const auto& b : bandwidths) {
        uint8_t set = 0;
        ASSERT_TRUE(WriteSTV6120Bandwidth(chips(), 0xC0, b.mhz, set));
        EXPECT_EQ(set, b.set);
        EXPECT_EQ(t.reg(6), b.reg6);  // divider code kept, bit 7 set after the calibration
        EXPECT_EQ(t.reg(8) & 0x02, 0);
        uint8_t read = 0;
        ASSERT_TRUE(ReadSTV6120Bandwidth(chips(), 0xC0, read));
        EXPECT_EQ(read, b.set);
    }
    const struct {
        int db, set;
    } gains[] = {{-4, 0}, {7, 6}, {16, 16}, {40, 16}};
    // Gains are clamped to 0 through 16 dB, and an odd 7 dB is set as 6; the upper nibble of
    // register 1 stays 0x50 throughout.
    for (const auto& g : gains) {
        int set = -1, read = -1;
        ASSERT_TRUE(WriteSTV6120BasebandGain(chips(), 0xC0, g.db, set));
        EXPECT_EQ(set, g.set);
        ASSERT_TRUE(ReadSTV6120BasebandGain(chips(), 0xC0, read));
        EXPECT_EQ(read, g.set);
        EXPECT_EQ(t.reg(1) & 0xF0, 0x50);
    }
    // The four flags land in bits 5 and 6 of registers 1 and 11, leaving 0x20 and 0x40 there.
    ASSERT_TRUE(WriteSTV6120SynthControl(chips(), 0xC0, true, false, true, false));
    EXPECT_EQ(t.reg(1) & 0x60, 0x20);
    EXPECT_EQ(t.reg(11) & 0x60, 0x40);
}

// The probe makes four reads, each opening and closing the repeater; with registers 0 to 3 at 0xFF
// it reports 0xFF, and once register 2 holds 0x42 it reports that. With no tuner it still makes
// the eight repeater writes and reports 0xFF, as it does for board 9.
TEST_F(TunerDrivers, ProbeMakesFourReadsAndTakesTheFirstAnswer) {
    auto& t = chip<emu::Stv6120Model>(0xC0);
    for (uint8_t r = 0; r < 4; ++r)
        t.setReg(r, 0xFF);
    demodWrites().clear();
    EXPECT_EQ(DetectTuner(chips(), 5, 0xC0), 0xFF);
    EXPECT_EQ(repeaterWrites(demodModel()), 8);  // four reads, each opening and closing the repeater
    t.setReg(2, 0x42);
    EXPECT_EQ(DetectTuner(chips(), 5, 0xC0), 0x42);

    installBoard(5, {{"tuner", "none"}});
    EXPECT_EQ(DetectTuner(chips(), 5, 0xC0), 0xFF);
    EXPECT_EQ(repeaterWrites(demodModel()), 8);
    EXPECT_EQ(DetectTuner(chips(), 9, 0xC0), 0xFF);
}

// Boards 1, 2, 3 and 7 each probe their own tuner model at 0xC0; board 3's STB6100 reports what
// its register 0 holds.
TEST_F(TunerDrivers, ProbeOfEachBoardsTuner) {
    for (int board : {1, 2, 3, 7}) {
        installBoard(board);
        EXPECT_EQ(DetectTuner(chips(), static_cast<uint8_t>(board), 0xC0), 0x00) << board;  // register 0 answers 0
    }
    installBoard(3);
    chip<emu::Stb6100Model>(0xC0).setReg(0, 0x81);
    EXPECT_EQ(DetectTuner(chips(), 3, 0xC0), 0x81);
}

// Each case tunes directly, then clears registers 4 to 7 and tunes again through the board's tuner
// operations and reference, which must give the same bytes. For 1,234,567 at 16 MHz, N 308 = 0x134
// and F 168,231 = 0x29127: register 4 takes 0x34, register 5 (0x27 << 1) | 1 = 0x4F, register 6
// the low byte of F >> 7 = 0x22, register 7 (7 << 5) | (F >> 15) = 0xE5.
TEST_F(TunerDrivers, Stv6111OnBothBoards) {
    const struct {
        int board;
        uint8_t tuner;
        bool (*tune)(ChipState&, uint8_t, uint32_t, uint32_t&);
        uint32_t wanted;
        uint8_t r4, r5, r6, r7;  // N, N/F, F, F/charge pump
    } cases[] = {
        {2, 0xC0, TuneSTV6111At16MHz, 1'234'567, 0x34, 0x4F, 0x22, 0xE5},
        {7, 0xC0, TuneSTV6111At30MHz, 1'000'000, 0x0A, 0x57, 0x55, 0xA5},
        {7, 0xC6, TuneSTV6111At30MHz, 1'300'001, 0xAD, 0xF0, 0xAA, 0x02},
    };
    for (const auto& c : cases) {
        installBoard(c.board);
        auto& t = chip<emu::Stv6111Model>(c.tuner);
        ASSERT_TRUE(InitSTV6111(chips(), c.tuner));
        uint32_t tuned = 0;
        ASSERT_TRUE(c.tune(chips(), c.tuner, c.wanted, tuned)) << c.wanted;
        EXPECT_EQ(tuned, c.wanted);
        EXPECT_EQ((std::array<uint8_t, 4>{t.reg(4), t.reg(5), t.reg(6), t.reg(7)}),
                  (std::array<uint8_t, 4>{c.r4, c.r5, c.r6, c.r7}))
            << c.wanted;
        // The board's tuner operations choose the same variant.
        const BoardFacts& board = chips().board();
        for (int k = 4; k <= 7; ++k)
            t.setReg(static_cast<uint8_t>(k), 0);
        ASSERT_TRUE(board.tuner->tune(chips(), c.tuner, board.tunerReferenceKhz, c.wanted, tuned));
        EXPECT_EQ((std::array<uint8_t, 4>{t.reg(4), t.reg(5), t.reg(6), t.reg(7)}),
                  (std::array<uint8_t, 4>{c.r4, c.r5, c.r6, c.r7}))
            << c.wanted;
        EXPECT_EQ(t.reg(2) & 0x80, 0);  // calibration done: bit 7 cleared again
        EXPECT_EQ(t.reg(9) & 0x04, 0);
        uint32_t back = 0;
        ASSERT_TRUE(ReadSTV6111Frequency(chips(), c.tuner, back));
        EXPECT_EQ(back, c.wanted);
    }
    // Board 7 carries two STV6111s, at 0xC0 and 0xC6; register 0 of the second starts at 0 and is
    // set only when that tuner is tuned.
    installBoard(7);
    EXPECT_EQ(chip<emu::Stv6111Model>(0xC6).reg(0), 0);
    uint32_t tuned = 0;
    ASSERT_TRUE(TuneSTV6111At30MHz(chips(), 0xC6, 2'000'000, tuned));
    EXPECT_EQ(chip<emu::Stv6111Model>(0xC6).reg(0), 0x7C);  // reference set-up of the 30 MHz board
    EXPECT_EQ(chip<emu::Stv6111Model>(0xC0).reg(0), 0);     // the other tuner untouched
}

// Requests are clamped to 12 through 100 MHz and the code (MHz - 12) / 2, truncated, goes to bits
// 2 to 7 of register 8 with bits 0 and 1 kept from the init table: 34 gives 11, 100 gives 44, and
// 13 gives 0, read back as 12.
TEST_F(TunerDrivers, Stv6111Bandwidth) {
    installBoard(2);
    auto& t = chip<emu::Stv6111Model>(0xC0);
    ASSERT_TRUE(InitSTV6111(chips(), 0xC0));
    const struct {
        uint8_t mhz, set, code;
    } cases[] = {{5, 12, 0}, {13, 12, 0}, {34, 34, 11}, {100, 100, 44}, {200, 100, 44}};
    for (const auto& c : cases) {
        uint8_t set = 0, read = 0;
        ASSERT_TRUE(WriteSTV6111Bandwidth(chips(), 0xC0, c.mhz, set));
        EXPECT_EQ(set, c.set) << int(c.mhz);
        EXPECT_EQ(t.reg(8), (Stv6111InitTable[8] & 0x03) | (c.code << 2)) << int(c.mhz);
        ASSERT_TRUE(ReadSTV6111Bandwidth(chips(), 0xC0, read));
        EXPECT_EQ(read, c.set);
    }
}

TEST_F(TunerDrivers, Stv6110TuningBandwidthAndGain) {
    installBoard(1);
    auto& t = chip<emu::Stv6110Model>(0xC0);
    ASSERT_TRUE(InitSTV6110(chips(), 0xC0));
    // Each frequency must be tuned exactly and read back, with register 0 at 0x07 and the checked
    // bits of registers 1 and 5 clear after every tune.
    for (uint32_t f : {1'000'000u, 1'500'000u, 2'600'000u}) {
        uint32_t tuned = 0, back = 0;
        ASSERT_TRUE(TuneSTV6110(chips(), 0xC0, f, tuned));
        EXPECT_EQ(tuned, f);
        ASSERT_TRUE(ReadSTV6110Frequency(chips(), 0xC0, back));
        EXPECT_EQ(back, f);
        EXPECT_EQ(t.reg(0), 0x07);
        EXPECT_EQ(t.reg(1) & 0xC0, 0);
        EXPECT_EQ(t.reg(5) & 0x04, 0);
    }
    // After 2,600,000, register 3 holds R 2 in bits 6 and 7, S 1 in bit 5, D 0 in bit 4 and the
    // top bits of N 2600, which are 10; register 2 holds N's low byte.
    EXPECT_EQ(t.reg(3), (2 << 6) | (1 << 5) | (0 << 4) | (2600 >> 8));
    EXPECT_EQ(t.reg(2), 2600 & 0xFF);
    uint8_t set = 0, read = 0;
    ASSERT_TRUE(WriteSTV6110Bandwidth(chips(), 0xC0, 32, set));
    EXPECT_EQ(set, 32);
    // A 32 MHz request sets code 11 together with bit 6 in register 4.
    EXPECT_EQ(t.reg(4), (0x00 & 0xA0) | 11 | 0x40);
    ASSERT_TRUE(ReadSTV6110Bandwidth(chips(), 0xC0, read));
    EXPECT_EQ(read, 32);
    int gain = 0;
    // An odd gain of 9 dB is set and read back as 8.
    ASSERT_TRUE(WriteSTV6110BasebandGain(chips(), 0xC0, 9, gain));
    EXPECT_EQ(gain, 8);
    ASSERT_TRUE(ReadSTV6110BasebandGain(chips(), 0xC0, gain));
    EXPECT_EQ(gain, 8);
}

TEST_F(TunerDrivers, Stv6110TunedStaysZeroUntilSuccess) {
    installBoard(1, {{"tuner", "none"}});
    uint32_t tuned = 123;
    // A failed tune sets tuned to 0 rather than leaving the caller's 123.
    EXPECT_FALSE(TuneSTV6110(chips(), 0xC0, 1'000'000, tuned));
    EXPECT_EQ(tuned, 0u);
}

TEST_F(TunerDrivers, Stb6100TuningReadBackAndGain) {
    installBoard(3);
    auto& t = chip<emu::Stb6100Model>(0xC0);
    ASSERT_TRUE(InitSTB6100(chips(), 0xC0));
    // Registers 1 to 11 take the 11-byte init table, each table index one below its register.
    for (uint8_t r = 1; r <= 11; ++r)
        EXPECT_EQ(t.reg(r), Stb6100InitTable[r - 1]) << int(r);
    const struct {
        uint32_t wanted, tuned;
        // Register 2 takes NI and register 3 the low byte of NF, matching the synthesiser rows for
        // the same frequencies.
        uint8_t r1, r2, r3, r4;
    } cases[] = {
        {1'200'000, 1'199'997, 0x61, 88, 455 & 0xFF, 0x39},
        {950'000, 950'010, 0x7A, 70, 190, 0x3C},
        {2'150'000, 2'149'980, 0x6C, 79, 322 & 0xFF, 0x3D},
    };
    for (const auto& c : cases) {
        uint32_t tuned = 0, back = 0;
        ASSERT_TRUE(TuneSTB6100(chips(), 0xC0, c.wanted, tuned));
        EXPECT_EQ(tuned, c.tuned);
        EXPECT_EQ((std::array<uint8_t, 4>{t.reg(1), t.reg(2), t.reg(3), t.reg(4)}),
                  (std::array<uint8_t, 4>{c.r1, c.r2, c.r3, c.r4}))
            << c.wanted;
        // Registers 9 and 10 are left at 0x0D and 0xFB after every tune.
        EXPECT_EQ(t.reg(9), 0x0D);
        EXPECT_EQ(t.reg(10), 0xFB);
        EXPECT_EQ(t.reg(0) & 1, 1);  // locked
        ASSERT_TRUE(ReadSTB6100Frequency(chips(), 0xC0, back));
        EXPECT_EQ(back, c.tuned);
    }
    const struct {
        int db, set;
    } gains[] = {{-10, -10}, {-9, -8}, {13, 12}, {20, 14}, {2, 2}};
    // Set gains come back as 2 × (code - 7) after the rounding above: -9 gives -8, 13 gives 12,
    // and 20 is clamped to 14.
    for (const auto& g : gains) {
        int set = 0, read = 0;
        bool flag = false;
        ASSERT_TRUE(WriteSTB6100BasebandGain(chips(), 0xC0, g.db, set));
        EXPECT_EQ(set, g.set) << g.db;
        ASSERT_TRUE(ReadSTB6100BasebandGain(chips(), 0xC0, read, flag));
        EXPECT_EQ(read, g.set);
        EXPECT_TRUE(flag);  // register 5 bit 5 kept from the table (0x3E)
    }
    uint8_t bw = 0;
    ASSERT_TRUE(WriteSTB6100Bandwidth(chips(), 0xC0, 40, bw));
    EXPECT_EQ(bw, 40);
    // A 40 MHz bandwidth leaves code 15 with bits 6 and 7 set in register 6.
    EXPECT_EQ(t.reg(6), 15 | 0xC0);
    ASSERT_TRUE(ReadSTB6100Bandwidth(chips(), 0xC0, bw));
    EXPECT_EQ(bw, 40);
}

TEST_F(TunerDrivers, DumpsReadEveryRegister) {
    installBoard(3);
    ASSERT_TRUE(InitSTB6100(chips(), 0xC0));
    // The STB6100 dump is indexed by register, so entries 1 and 11 hold the first and last init
    // bytes.
    std::array<uint8_t, 12> block{};
    ASSERT_TRUE(ReadSTB6100Registers(chips(), 0xC0, block));
    EXPECT_EQ(block[1], 0xE1);
    EXPECT_EQ(block[11], 0xDE);

    installBoard(5);
    ASSERT_TRUE(InitSTV6120(chips(), 0xC0));
    std::array<uint8_t, 25> regs{};
    const uint64_t start = clock.nowMicroseconds();
    ASSERT_TRUE(ReadSTV6120Registers(chips(), regs));
    EXPECT_EQ(regs, Stv6120InitTable);
    // Reading the 25 registers must take at least 260 ms on the test clock.
    EXPECT_GE(clock.nowMicroseconds() - start, 26 * 10'000u);

    // A register that does not answer spoils the result, not the rest of the dump.
    box->bus().attach(0xC0, std::make_shared<DeafStv6120>(3), [this] { return demodModel().repeaterOpen(); });
    // The fill shows which entries were written: the refused register 3 keeps 0xEE, while register
    // 4 after it is still read.
    regs.fill(0xEE);
    EXPECT_FALSE(ReadSTV6120Registers(chips(), regs));
    EXPECT_EQ(regs[3], 0xEE);
    EXPECT_EQ(regs[4], 0x00);
}
