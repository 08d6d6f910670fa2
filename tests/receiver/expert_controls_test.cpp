// The carrier-loop, expert and front-end controls on the emulated chips of each board:
// the registers each handler writes, in order, and what its read-back shows.

#include "bringup_fixture.h"
#include "receiver/carrier_loop_controls.h"
#include "receiver/expert_registers.h"
#include "receiver/front_end_settings.h"

using namespace receiver;

namespace {

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

// One box file and how far its per-demodulator registers lie below the path-1 addresses the tests
// are written in. reg() and setReg() subtract it, so 0xF438 on a box with 0x200 is 0xF238.
struct Board {
    const char* box;
    uint16_t offset;  // path offset of the per-demodulator registers
};
// Three boxes sit at offset 0 and three at 0x200. The loops over this table run each check once
// per box, and the delineator test uses a non-zero offset to tell which boxes read the 16APSK
// table.
constexpr Board Boards[] = {{"board1.box", 0},     {"board2.box", 0},     {"board3.box", 0},
                            {"board5.box", 0x200}, {"board6.box", 0x200}, {"board7.box", 0x200}};

// Fixture whose write log holds only the writes of the handler under test, so the order and count
// checks see nothing from bring-up.
class ExpertControlsTest : public StartedBoardTest {
protected:
    void startBoard(const char* file) {
        StartedBoardTest::startBoard(file);
        // Cleared after the base start-up, which writes to the same model; without this, every
        // expected address list would begin with the bring-up's writes.
        demodModel().writeLog().clear();
    }
    // Returned by reference so a test can clear the log between handlers and compare the next
    // handler's writes alone.
    Writes& writes() { return demodModel().writeLog(); }
    // The addresses of the logged writes in the order they happened, with values dropped and
    // repeats kept, so a handler writing one register twice shows it twice.
    std::vector<uint16_t> writtenAddresses() {
        std::vector<uint16_t> a;
        for (const auto& w : writes())
            a.push_back(w.first);
        return a;
    }
    // Reads the emulated register directly, outside the logged path; uint16_t(path1 - offset)
    // gives the chip address, e.g. 0xF451 - 0x200 = 0xF251.
    uint8_t reg(uint16_t path1, uint16_t offset) { return demodModel().reg(uint16_t(path1 - offset)); }
    // Presets a register without adding to writes(): the read-back test expects an empty log right
    // after a setReg.
    void setReg(uint16_t path1, uint16_t offset, uint8_t v) { demodModel().setReg(uint16_t(path1 - offset), v); }
};

}  // namespace

// Each box's expected write list is its path-1 list shifted by its offset. Boxes 1 and 3 write
// nine registers, box 2 eleven (adding 0xF499 and 0xF49A), and boxes 5 to 7 thirteen (adding
// 0xF49E and 0xF49F as well). Every list ends with 0xF43D and 0xF451.
TEST_F(ExpertControlsTest, DerotatorConfigWritesInOrderOnEveryBoard) {
    // The 16APSK and 32APSK loop registers only where the chip has them.
    const struct {
        const char* box;
        uint16_t offset;
        std::vector<uint16_t> path1;
    } cases[] = {
        {"board1.box", 0, {0xF438, 0xF439, 0xF43A, 0xF497, 0xF49C, 0xF498, 0xF49D, 0xF43D, 0xF451}},
        {"board3.box", 0, {0xF438, 0xF439, 0xF43A, 0xF497, 0xF49C, 0xF498, 0xF49D, 0xF43D, 0xF451}},
        {"board2.box", 0, {0xF438, 0xF439, 0xF43A, 0xF497, 0xF49C, 0xF498, 0xF49D, 0xF499, 0xF49A, 0xF43D, 0xF451}},
        {"board5.box", 0x200, {0xF438, 0xF439, 0xF43A, 0xF497, 0xF49C, 0xF498, 0xF49D, 0xF499, 0xF49E, 0xF49A, 0xF49F,
                               0xF43D, 0xF451}},
        {"board6.box", 0x200, {0xF438, 0xF439, 0xF43A, 0xF497, 0xF49C, 0xF498, 0xF49D, 0xF499, 0xF49E, 0xF49A, 0xF49F,
                               0xF43D, 0xF451}},
        {"board7.box", 0x200, {0xF438, 0xF439, 0xF43A, 0xF497, 0xF49C, 0xF498, 0xF49D, 0xF499, 0xF49E, 0xF49A, 0xF49F,
                               0xF43D, 0xF451}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        // A fresh start per box, so neither registers nor the log carry over from the previous
        // case.
        startBoard(c.box);
        CarrierLoopControls m;
        // Element k is bit k: elements 1, 3, 5 and 7 set give 0x02 + 0x08 + 0x20 + 0x80 = 0xAA.
        m.bit = {false, true, false, true, false, true, false, true};  // 0xAA
        m.TrackBarACLCm = 2;
        m.TBarPllcorrQPSK = 11;
        m.TrackBarBCLCm = 1;
        m.TrackBarBCLCe = 9;
        m.aclc2[S2Qpsk] = {1, 0};
        m.pllCorrS2 = {12, 10, 7, 6};
        m.bclc2[S2Qpsk] = {0, 4};
        m.bclc2[S2_8psk] = {3, 14};
        m.TrackBarCarFreqExp = 7;
        m.TrackBarCarFreqBeta = 9;
        m.TrackBarRTCalpha = 4;
        m.TrackBarRTCbeta = 5;
        // Writes the whole set in one sequence and then reads the controls back from the chip into
        // m, which the checks below rely on.
        ChangeDerotatorConfig(chips(), m, log);
        std::vector<uint16_t> expected;
        for (uint16_t a : c.path1)
            expected.push_back(uint16_t(a - c.offset));
        EXPECT_EQ(writtenAddresses(), expected);
        EXPECT_EQ(reg(0xF438, c.offset), 0xAA);
        EXPECT_EQ(reg(0xF439, c.offset), 0x2B);  // the QPSK PLL correction is the exponent
        // Each pair packs its first value into the high nibble and its second into the low one. 1
        // and 9 give 0x19, CarFreq exponent 7 with beta 9 gives 0x79, and RTC alpha 4 with beta 5
        // gives 0x45.
        EXPECT_EQ(reg(0xF43A, c.offset), 0x19);
        // 0x1C is aclc2[S2Qpsk]'s 1 in the high nibble with the first pllCorrS2 value, 12, in the
        // low nibble, not the pair's own 0.
        EXPECT_EQ(reg(0xF497, c.offset), 0x1C);
        // The BCLC registers come back with bit 7 set above the packed pair: {0, 4} gives 0x84 and
        // {3, 14} gives 0x80 + 0x3E.
        EXPECT_EQ(reg(0xF49C, c.offset), 0x84);
        EXPECT_EQ(reg(0xF49D, c.offset), 0x80 + 0x3E);
        EXPECT_EQ(reg(0xF43D, c.offset), 0x79);
        EXPECT_EQ(reg(0xF451, c.offset), 0x45);
        // No write failed, so nothing was logged.
        EXPECT_TRUE(memo.isEmpty());
        // The read-back: the boxes and sliders as the chip holds them.
        EXPECT_EQ(m.bit, (std::array<bool, 8>{false, true, false, true, false, true, false, true}));
        // Read back from the low nibble of 0xF439, where the QPSK PLL correction 11 was written.
        EXPECT_EQ(m.TrackBarACLCe, 11);
        EXPECT_EQ(m.aclc2[S2Qpsk].second, 12);
        EXPECT_EQ(m.TrackBarCarFreqExp, 7);
        EXPECT_EQ(m.TrackBarRTCbeta, 5);
    }
}

TEST_F(ExpertControlsTest, DerotatorReadBackClampsAndFailedWritesAreLogged) {
    startBoard("board1.box");
    setReg(0xF451, 0, 0x6F);  // RTC: beta 15 is beyond the slider
    CarrierLoopControls m;
    // Reads 0x6F as alpha 6 and beta 15, and shows beta as 8, the top of its slider.
    AfficheDerotatorConfig(chips(), m);
    EXPECT_EQ(m.TrackBarRTCalpha, 6);
    EXPECT_EQ(m.TrackBarRTCbeta, 8);
    EXPECT_TRUE(writes().empty());  // a refresh writes nothing
    // Writing the read-back controls puts the held value on the chip: alpha 6 and beta 8 give
    // 0x68.
    ChangeDerotatorConfig(chips(), m, log);
    EXPECT_EQ(reg(0xF451, 0), 0x68);

    // From here every access to this register fails on the model. Box 1 has offset 0, so this is
    // also the chip address.
    demodModel().refuseAccessTo(0xF43A);
    ChangeDerotatorConfig(chips(), m, log);
    // One line for the failing BCLC write; the rest of the sequence logs no other text.
    EXPECT_EQ(memo, QStringList{" problème écriture BCLC"});
    EXPECT_EQ(writes().back().first, 0xF451);  // the sequence went on
}

TEST_F(ExpertControlsTest, DerotatorAlgorithmGroups) {
    for (const Board& b : Boards) {
        SCOPED_TRACE(b.box);
        startBoard(b.box);
        // Presets whose changed bits show what each click touches: 0xC1 to 0xC6 changes only bits
        // 2..0, and 0xF5 to 0xF6 only bits 1..0.
        setReg(0xF438, b.offset, 0xC1);
        setReg(0xF490, b.offset, 0xF5);
        setReg(0xF416, b.offset, 0x18);
        int searches = 0;
        CarrierLoopControls m;
        m.RgDerotAlgo = 2;  // citroen2
        m.RgDerotator = 1;  // On
        m.RgAlgo = 2;       // native
        // The callback stands for the search relaunch; each click here calls it once.
        RgDerotAlgoClick(chips(), m, log, [&] { ++searches; });
        EXPECT_EQ(reg(0xF438, b.offset), 0xC6);  // bits 2..0 = 110
        EXPECT_EQ(reg(0xF490, b.offset), 0xF6);
        const uint16_t dmdistate = uint16_t(0xF416 - b.offset);
        // The sequence opens by writing 0x1C, which is the preset 0x18 with bit 2 set, to this
        // register and closes by writing 0x18 back.
        EXPECT_EQ(writes().front(), std::make_pair(dmdistate, uint8_t(0x1C)));
        EXPECT_EQ(writes().back(), std::make_pair(dmdistate, uint8_t(0x18)));
        EXPECT_EQ(searches, 1);
        // m.bit is refreshed from 0xF438 after the change: bit 2 of 0xC6 is set.
        EXPECT_EQ(m.bit[2], true);  // refreshed

        // Algo2 alone keeps CARCFG and CAR2CFG's bit 2.
        writes().clear();
        m.RgAlgo = 0;
        // 0xF6 becomes 0xF4, clearing bits 1..0 and keeping bit 2, while 0xF438 stays 0xC6.
        RgAlgoClick(chips(), m, log, [&] { ++searches; });
        EXPECT_EQ(reg(0xF490, b.offset), 0xF4);
        EXPECT_EQ(reg(0xF438, b.offset), 0xC6);
        EXPECT_EQ(searches, 2);

        CarrierLoopControls read;
        // Reads the three groups back from the chip alone, into fresh controls, and they must
        // match the items that were clicked.
        getDerotatorSetup(chips(), read);
        EXPECT_EQ(read.RgDerotAlgo, 2);
        EXPECT_EQ(read.RgDerotator, 1);
        EXPECT_EQ(read.RgAlgo, 0);
    }
}

TEST_F(ExpertControlsTest, SpectrumInversionAndCarrierDeviation) {
    for (const Board& b : Boards) {
        SCOPED_TRACE(b.box);
        startBoard(b.box);
        // 0xE7 reads as item 2. Writing item 3 gives 0x37, which changes only bits 7..4 and keeps
        // the low nibble 7.
        setReg(0xF410, b.offset, 0xE7);
        CarrierLoopControls m;
        AfficheIQmode(chips(), m);
        EXPECT_EQ(m.IQmode, 2);
        m.IQmode = 3;
        SetIQswapMode(chips(), m);
        EXPECT_EQ(reg(0xF410, b.offset), 0x37);  // bits 7..6 cleared
        EXPECT_EQ(m.IQmode, 3);
    }

    // Frequency received: the sign button decides how the LNB offset counts.
    EXPECT_EQ(frequencyReceived(0, 739000, 739000, 0, 9750000, "+"), -9011000);
    // With "+", the LNB frequency is taken from the tuner frequency: 739000 - 9750000 = -9011000.
    // With "-", it is added and the first argument counts too: 9750000 + 739000 - 3 = 10488997.
    EXPECT_EQ(frequencyReceived(-3, 739000, 739000, 0, 9750000, "-"), 10488997);
    EXPECT_EQ(frequencyReceived(0, 1000000, 1000000, 2.5, 0, "-"), 1000000 - 2);  // 2.5 rounds to even
    // A calibration that cannot correct the frequency gives none, and the read-out is left.
    EXPECT_EQ(frequencyReceived(0, 1000000, 1000000, 1e308, 0, "-"), std::nullopt);

    // The carrier offset is negated on board 5; CFR registers hold +10 kHz's worth there.
    rx.TunerFreqRead = 1'180'000;
    rx.IfRequested = 1'180'000;
    // chips() is still the last box the loop started. The text is the tuner frequency plus the
    // carrier offset the call left in rx, in kHz.
    const auto d = AfficheCarrierDeviation(chips(), rx, "-");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->StFreqReal, QString::number(1'180'000 + rx.CarrierOffset) + " kHz");
    // An unusable calibration makes the whole read-out absent, just as frequencyReceived gives
    // nullopt for it.
    rx.CalibrationPpm = 1e308;
    EXPECT_FALSE(AfficheCarrierDeviation(chips(), rx, "-"));
}

TEST_F(ExpertControlsTest, DelineatorRefreshReadsTheTablesOfTheBoard) {
    for (const Board& b : Boards) {
        SCOPED_TRACE(b.box);
        startBoard(b.box);
        setReg(0xF554, b.offset, 0x5A);  // HYSTTHRESH
        setReg(0xF497, b.offset, 0x3F);  // ACLC2S2Q: e 15 clamps to 14
        setReg(0xF49C, b.offset, 0x92);  // BCLC2S2Q
        setReg(0xF499, b.offset, 0x27);  // ACLC2S216A
        setReg(0xF420, b.offset, 0xAB);  // CORRELMANT
        // Written at the same address on every box, without the offset.
        demodModel().setReg(0xFA48, 0xC0);  // GAINLLR_NF9: 192 clamps to 127
        DelineatorControls d;
        // Preset so the check below shows whether the refresh overwrote the 16APSK entry or left
        // it alone.
        d.loop[8] = {0, 1};
        AfficheDelineatorStatus(chips(), d);
        // Each pair is read as high nibble, then low nibble: 0x5A gives {5, 10}. 0x3F gives {3,
        // 14}, with the low nibble held to 14, and the same 14 shows as the first PLL correction.
        EXPECT_EQ(d.loop[0], (MantExp{5, 10}));
        EXPECT_EQ(d.loop[2], (MantExp{3, 14}));
        // 0x92 gives {1, 2}: bit 7 is not part of the pair, so the first value comes from bits
        // 6..4 only.
        EXPECT_EQ(d.loop[3], (MantExp{1, 2}));
        EXPECT_EQ(d.pllCorrS2[0], 14);
        EXPECT_EQ(d.CorrelMantBar, 0xAB);
        EXPECT_EQ(d.ldpc[1], 127);
        // The 16APSK table is read only on the STV0910 boards.
        EXPECT_EQ(d.loop[8], (b.offset ? MantExp{2, 7} : MantExp{0, 1}));
        // A refresh only reads.
        EXPECT_TRUE(writes().empty());
    }
}

TEST_F(ExpertControlsTest, SingleRegisterMirrors) {
    for (const Board& b : Boards) {
        SCOPED_TRACE(b.box);
        startBoard(b.box);
        ExpertControls c;
        // Equaliser: items to values and back; an unknown speed keeps the item.
        const std::pair<int, uint8_t> equaliser[] = {{3, 0x44}, {0, 0x00}, {4, 0x47}, {1, 0x40}};
        for (auto [item, value] : equaliser) {
            c.RgEquaCfg = item;
            SetEqualCfg(chips(), c, log);
            EXPECT_EQ(reg(0xF46F, b.offset), value);
            c.RgEquaCfg = -1;
            AfficheEqualCfg(chips(), c);
            EXPECT_EQ(c.RgEquaCfg, item);
        }
        // 0x45 matches no item, so the read leaves the item at 1, the last one the loop set.
        setReg(0xF46F, b.offset, 0x45);
        AfficheEqualCfg(chips(), c);
        EXPECT_EQ(c.RgEquaCfg, 1);

        // KDIV78 beyond its slider shows 127 and stays 200 on the chip: a read never writes.
        setReg(0xF545, b.offset, 200);
        setReg(0xF539, b.offset, 3);
        writes().clear();
        GetKDIV78(chips(), c);
        GetVTH78(chips(), c);
        EXPECT_EQ(c.KDIV78Bar, 127);
        // Shows 5 for the register value 3; the read wrote nothing.
        EXPECT_EQ(c.VTH78Bar, 5);
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(reg(0xF545, b.offset), 200);
        c.KDIV78Bar = 100;
        SetKDIV78(chips(), c);
        EXPECT_EQ(reg(0xF545, b.offset), 100);

        // Timing lock levels: rise, then fall.
        c.TrackBarThRise = 0x30;
        c.TrackBarThFall = 0x20;
        writes().clear();
        SetTimingLockDetectLevel(chips(), c);
        // Exactly two writes, rise before fall, each at its own register.
        EXPECT_EQ(writes(), (Writes{{uint16_t(0xF453 - b.offset), 0x30}, {uint16_t(0xF454 - b.offset), 0x20}}));

        // Carrier step 256 and the kept bit 6.
        setReg(0xF44A, b.offset, 0x40);
        // The step is 256 * 4 = 0x0400. Its high byte 0x04 goes into 0xF44A beside the kept bit 6
        // and a set bit 7, giving 0xC4, and its low byte 0x00 goes into 0xF44B.
        c.TrackBarCFRINC = 256;
        uint16_t step = 0;
        SetCFRInc(chips(), c, step);
        EXPECT_EQ(reg(0xF44A, b.offset), 0xC4);
        EXPECT_EQ(reg(0xF44B, b.offset), 0x00);
        EXPECT_EQ(step, 0x0400);

        // AGC1 period: bit 3 only.
        setReg(0xF406, b.offset, 0x33);
        c.RgAGC1Speed = 1;
        // 0x33 becomes 0x3B: speed item 1 sets bit 3, and every other bit of the preset stays.
        RgAGC1SpeedClick(chips(), c);
        EXPECT_EQ(reg(0xF406, b.offset), 0x3B);

        // Constellation mode, point and speed.
        c.RgConstellMode = 2;
        c.RgPointMeasure = 5;
        c.RgNOSspeed = 6;
        SetConstellModeAndPointOfMeasure(chips(), c, log);
        SetConstellSpeed(chips(), c, log);
        // 0x45 is mode 2 shifted left by five plus point 5. The speed item 6 lands in the low
        // three bits of 0xF401.
        EXPECT_EQ(reg(0xF400, b.offset), 0x45);
        EXPECT_EQ(reg(0xF401, b.offset) & 7, 6);

        // IQ swap text: written only when it changes.
        setReg(0xF533, b.offset, 0x01);
        // Returns whether the shown text changed: true on the first read of 0x01, and false when
        // the second read finds the same state.
        EXPECT_TRUE(getIQswapState(chips(), c));
        EXPECT_EQ(c.EtatIQswapTxt, "ON");
        EXPECT_FALSE(getIQswapState(chips(), c));
        EXPECT_TRUE(memo.isEmpty());
    }
}

TEST_F(ExpertControlsTest, SymbolRateReadOuts) {
    // The rate is the register value times the master clock over 65536. 0x8000 gives half of 60
    // MHz, and 1638 * 135e6 / 65536 is just above 3374176.
    EXPECT_EQ(sfrRate(0x0666, 135'000'000), 3'374'176u);
    EXPECT_EQ(sfrRate(0x8000, 60'000'000), 30'000'000u);
    startBoard("board5.box");
    setReg(0xF45E, 0x200, 0x12);
    setReg(0xF45F, 0x200, 0x34);
    ExpertControls c;
    // The two bytes are read high then low, so 0x12 and 0x34 give 0x1234, and the rate uses the
    // STV0910 master clock.
    GetSFRInit(chips(), c);
    EXPECT_EQ(c.sfrInit, 0x1234);
    EXPECT_EQ(c.sfrInitRate, sfrRate(0x1234, chips().MasterClock0910));
}

TEST_F(ExpertControlsTest, FrontEndSettings) {
    for (const Board& b : Boards) {
        SCOPED_TRACE(b.box);
        startBoard(b.box);
        // 0x51 reads as DC offset item 1, IQ imbalance item 1 and quadrature item 0, and the raw
        // value is also shown in hex.
        setReg(0xF404, b.offset, 0x51);
        FrontEndSettings s;
        getIQCompensationState(chips(), s, log);
        EXPECT_EQ(s.RgDCoffsetComp, 1);
        EXPECT_EQ(s.RgIQImbComp, 1);
        EXPECT_EQ(s.RgQuadComp, 0);
        EXPECT_EQ(s.agc1cfgText, "51");
        s.RgQuadComp = 3;  // "On fixed"
        // Quadrature item 3 sets bits 3..2 of 0x51, giving 0x5D, and the read-back returns the
        // same item.
        compensationClick(chips(), s, Compensation::Quadrature, log);
        EXPECT_EQ(reg(0xF404, b.offset), 0x5D);
        EXPECT_EQ(s.RgQuadComp, 3);

        s.RgTSerrorBit = 1;
        // Item 1 gives 0x82 and item 0 gives 0x80: only bit 1 follows the item.
        RgTSerrorBitClick(chips(), s);
        EXPECT_EQ(reg(0xF572, b.offset), 0x82);
        s.RgTSerrorBit = 0;
        RgTSerrorBitClick(chips(), s);
        EXPECT_EQ(reg(0xF572, b.offset), 0x80);

        s.AGC1RefBar = 88;
        setSTV0903AGC1REf(chips(), s);
        EXPECT_EQ(reg(0xF407, b.offset), 88);
        s.AGC1betaBar = 5;
        s.RgAGC1Speed = 1;
        // The low nibble 0x0D is the speed bit 3 plus beta 5.
        setSTV0903AGC1betaAndPwm(chips(), s);
        EXPECT_EQ(reg(0xF406, b.offset) & 0x0F, 0x0D);
        s.AGC2coefBar = 6;
        setSTV0903AGC2Coef(chips(), s);
        EXPECT_EQ(s.AGC2coefBar, 6);

        // The AGC2 reference chooses the C/N calibration.
        const struct {
            int ref;
            bool struck;
        } refs[] = {{211, false}, {56, false}, {87, false}, {100, true}};
        for (const auto& r : refs) {
            s.AGC2RefBar = r.ref;
            setSTV0903AGC2Ref(chips(), rx, s);
            EXPECT_EQ(reg(0xF42D, b.offset), r.ref);
            EXPECT_EQ(rx.Agc2Ref, r.ref);
            EXPECT_EQ(s.noiseStruckOut, r.struck);
        }
        EXPECT_TRUE(memo.isEmpty());
    }
}

TEST_F(ExpertControlsTest, FailedCompensationIsLogged) {
    startBoard("board2.box");
    // Both the write and the read-back of this register fail, so two lines are logged, in that
    // order.
    demodModel().refuseAccessTo(0xF404);
    FrontEndSettings s;
    s.RgDCoffsetComp = 2;
    compensationClick(chips(), s, Compensation::DcOffset, log);
    EXPECT_EQ(memo, (QStringList{"Could not set DC Offset Compensation.", "Could not read AGC1CFG."}));
}

TEST_F(ExpertControlsTest, GroupsWithoutAnItemAndValuesBeyondAFieldWriteNothingWrong) {
    startBoard("board5.box");
    setReg(0xF438, 0x200, 0xC5);
    setReg(0xF490, 0x200, 0xF6);
    setReg(0xF410, 0x200, 0x27);
    CarrierLoopControls m;
    m.RgDerotAlgo = -1;  // no item: CARCFG keeps its algorithm
    m.RgDerotator = 0;
    m.RgAlgo = -1;
    // With no algorithm item, only bit 2 of each register is cleared: 0xC5 becomes 0xC1 and 0xF6
    // becomes 0xF2.
    RgDerotAlgoClick(chips(), m, log, {});
    EXPECT_EQ(reg(0xF438, 0x200), 0xC1);
    EXPECT_EQ(reg(0xF490, 0x200), 0xF2);
    m.IQmode = -1;
    SetIQswapMode(chips(), m);
    // With no IQ item, the register is left as preset.
    EXPECT_EQ(reg(0xF410, 0x200), 0x27);

    // A slider beyond its field is held to it: CARFREQ's beta does not spill into the exponent.
    m = CarrierLoopControls{};
    m.TrackBarCarFreqExp = 2;
    m.TrackBarCarFreqBeta = 17;
    // Beta 17 is held to 15, giving 0x2F. OR-ed in unheld, 0x11 would make the register 0x31, with
    // exponent 3.
    ChangeDerotatorConfig(chips(), m, log);
    EXPECT_EQ(reg(0xF43D, 0x200), 0x2F);

    writes().clear();
    ExpertControls e;
    e.RgConstellMode = -1;
    e.RgNOSspeed = -1;
    e.RgAGC1Speed = -1;
    SetConstellModeAndPointOfMeasure(chips(), e, log);
    SetConstellSpeed(chips(), e, log);
    RgAGC1SpeedClick(chips(), e);
    FrontEndSettings s;
    s.RgQuadComp = -1;
    compensationClick(chips(), s, Compensation::Quadrature, log);
    // Every control is at -1, so none of these handlers writes or logs.
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(memo.isEmpty());
}
