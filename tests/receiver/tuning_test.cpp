// Frequency and symbol-rate entry, the search launch, DVB mode and FEC, the carrier-loop
// choice, the LNB supply and the tone: the arithmetic as tables of cases, the handlers on
// the emulated box.

#include "bringup_fixture.h"
#include "hardware/transfer_trace.h"
#include "hardware/demod_accessors.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "hardware/stv0913_registers.h"
#include "receiver/tuner_controls.h"
#include "receiver/tuning.h"
#include "stream/stream_state.h"
#include "support/hook_standins.h"
#include "support/i2c_trace.h"

#include <cstdio>
#include <limits>
#include <optional>

using namespace receiver;
namespace r = hw::stv0903;

// --- Arithmetic ---

TEST(TuningArithmetic, TunerFrequencyFromFrequencyOffsetAndSign) {
    // With the caption "-", the result is the distance between frequency and offset: 10,368,000 -
    // 9,750,000 = 618,000, and for 100,000 against 9,750,000 it is 9,650,000. Every other caption
    // adds the two.
    struct Case {
        uint32_t f, offset;
        const char* sign;
        uint32_t want;
    } cases[] = {
        {10'368'000, 9'750'000, "-", 618'000},
        {100'000, 9'750'000, "-", 9'650'000},  // offset minus frequency, never negative
        {1'180'000, 0, "+", 1'180'000},
        {1'180'000, 10, "x", 1'180'010},  // any caption but "-" adds
    };
    for (const Case& c : cases)
        EXPECT_EQ(intermediateFrequency(c.f, c.offset, QString::fromLatin1(c.sign)), c.want) << c.f;
}

// Traced from the rows: on board 1 the shift is rate × 500 Hz down (250 → -125,000 Hz), and on
// board 5 it is rate × 800 Hz (250 → -200,000 Hz). The highest rate that still gets a shift
// depends on the frequency: 2400 at 1,200,000 kHz, 4000 at 800,000 kHz.
TEST(TuningArithmetic, LowRateOffset) {
    struct Case {
        uint32_t ifKhz, rateKs;
        uint8_t board;
        uint32_t min, max;
        uint32_t wantIf;
        int32_t wantHz;
        int wantBar;
        bool applied;
    } cases[] = {
        {1'200'000, 250, 5, 144'000, 2'450'000, 1'199'800, -200'000, -800, true},
        {1'200'000, 250, 1, 650'000, 2'600'000, 1'199'875, -125'000, -500, true},
        {1'200'000, 2400, 1, 650'000, 2'600'000, 1'198'800, -1'200'000, -500, true},
        {1'200'000, 2401, 1, 650'000, 2'600'000, 1'200'000, 0, 0, false},
        {800'000, 4000, 1, 650'000, 2'600'000, 798'000, -2'000'000, -500, true},
        {800'000, 4001, 1, 650'000, 2'600'000, 800'000, 0, 0, false},
        // Stops exactly at the band's bottom, with the offset reduced.
        {650'400, 2000, 1, 650'000, 2'600'000, 650'000, -400'000, -500, true},
        // Already below the band: left there for the range check to refuse.
        {618'000, 2000, 1, 650'000, 2'600'000, 618'000, 0, -500, true},
        // No rate yet: no offset, no quotient by it.
        {1'200'000, 0, 1, 650'000, 2'600'000, 1'200'000, 0, 0, false},
    };
    for (const Case& c : cases) {
        const LowRateOffset o = lowRateOffset(c.ifKhz, c.rateKs, c.board, c.min, c.max);
        EXPECT_EQ(o.ifKhz, c.wantIf) << c.ifKhz << " " << c.rateKs;
        EXPECT_EQ(o.offsetHz, c.wantHz) << c.ifKhz << " " << c.rateKs;
        EXPECT_EQ(o.bar, c.wantBar) << c.ifKhz << " " << c.rateKs;
        EXPECT_EQ(o.applied, c.applied) << c.ifKhz << " " << c.rateKs;
    }
}

TEST(TuningArithmetic, PpmCaptureLimitBandwidthAndScanWidth) {
    // The result is f + f × ppm / 1e6 in kHz: 1,000,000 at 10 ppm gives 1,000,010. At -2.5 ppm the
    // exact -2.5 kHz is rounded to even, giving 999,998.
    EXPECT_EQ(ppmCorrected(1'000'000, 10), 1'000'010);
    EXPECT_EQ(ppmCorrected(1'000'000, -2.5), 999'998);  // -2.5 rounds to the even -2
    // A correction that is no number of kHz a dword holds is none.
    for (double ppm :
         {1e308, -1e308, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e12}) {
        // Infinite, NaN and huge corrections all give nullopt: 1,255,000 kHz × 1e12 ppm / 1e6
        // would be 1.255e12 kHz, beyond what 32 bits hold.
        EXPECT_EQ(ppmShift(1'255'000, ppm), std::nullopt) << ppm;
        EXPECT_EQ(ppmCorrected(1'255'000, ppm), std::nullopt) << ppm;
    }
    // 1,000,000 × 4e9 / 1e6 = 4e9, which still fits below the 32-bit maximum, so it is returned.
    EXPECT_EQ(ppmShift(1'000'000, 4e9), 4'000'000'000);
    struct Case {
        uint32_t rateKs;
        uint16_t analysis;
        int step10, step12, scan;
    } cases[] = {
        {27'500, 9166, 26, 25, 0}, {45'000, 9360, 31, 31, 0}, {500, 125, 0, 0, 3}, {501, 83, 0, 0, 3},
        {4000, 666, 0, 0, 0},      {3999, 666, 0, 0, 1},      {124, 31, 0, 0, 6},  {125, 31, 0, 0, 5},
    };
    // Traced: analysisMax gives 27,500/3 = 9166, 500/4 = 125 and 501/6 = 83. It gives 9360 for
    // 45,000 rather than 15,000, so the result is bounded from above. The scan width item grows as
    // the rate falls: 0 from 4000 up, 1 at 3999, 3 at 500, 5 at 125 and 6 at 124.
    for (const Case& c : cases) {
        EXPECT_EQ(analysisMax(c.rateKs), c.analysis) << c.rateKs;
        EXPECT_EQ(bandwidthStep(c.rateKs, 10, 31), c.step10) << c.rateKs;
        EXPECT_EQ(bandwidthStep(c.rateKs, 12, 31), c.step12) << c.rateKs;
        EXPECT_EQ(scanWidthItem(c.rateKs), c.scan) << c.rateKs;
    }
}

TEST(TuningArithmetic, CarrierLoopBandsStartAtTheirLowerEdge) {
    struct Case {
        uint32_t sr;
        uint8_t f0903, f0910s2, f0910, hdr;
    } cases[] = {
        {159'999, 0x67, 0x5A, 0x4A, 0x40},   {160'000, 0x67, 0x9F, 0x7B, 0x40},   {260'000, 0x1D, 0x3D, 0x3D, 0x40},
        {2'000'000, 0x1A, 0x2C, 0x2C, 0x20}, {9'999'999, 0x1A, 0x2C, 0x2C, 0x20}, {10'000'000, 0x2B, 0x19, 0x19, 0x00},
    };
    // Each boundary rate (160,000, 2,000,000, 10,000,000) already takes the upper band's value,
    // while one symbol below it (159,999, 9,999,999) keeps the lower band's value.
    for (const Case& c : cases) {
        EXPECT_EQ(carrierLoop(c.sr, false, false).carfreq, c.f0903) << c.sr;
        EXPECT_EQ(carrierLoop(c.sr, true, true).carfreq, c.f0910s2) << c.sr;
        EXPECT_EQ(carrierLoop(c.sr, true, false).carfreq, c.f0910) << c.sr;
        EXPECT_EQ(carrierLoop(c.sr, true, false).carhdr, c.hdr) << c.sr;
    }
}

TEST(TuningArithmetic, DerotatorStartAndToneDivider) {
    // The start is -(offset × 65536 × 1000 / clock), cut toward zero. For 1000 kHz at 135 MHz: 1e6
    // × 65536 / 1.35e8 = 485.45, giving -485, and a negative offset gives +485.
    EXPECT_EQ(carrierInitValue(0, 135'000'000), 0);
    EXPECT_EQ(carrierInitValue(1000, 135'000'000), -485);  // -485.45
    EXPECT_EQ(carrierInitValue(-1000, 135'000'000), 485);
    // All four results equal clock / 704,000 rounded to nearest: 135e6 / 704,000 = 191.8 → 192,
    // and 60e6 / 704,000 = 85.2 → 85.
    EXPECT_EQ(toneDivider(135'000'000), 192);
    EXPECT_EQ(toneDivider(67'500'000), 96);
    EXPECT_EQ(toneDivider(60'000'000), 85);
    EXPECT_EQ(toneDivider(120'000'000), 170);
}

TEST(TuningArithmetic, LoopChoiceBySymbolRate) {
    struct Case {
        uint32_t sr;
        uint8_t board;
        uint8_t a, b;
        uint16_t agc1High;
    } cases[] = {
        {27'500'000, 1, 9, 9, 35'000},  {27'500'000, 2, 9, 9, 35'000}, {27'500'000, 5, 9, 9, 35'000},
        {120'000, 5, 10, 9, 28'000},    {90'000, 5, 13, 11, 28'000},   {90'000, 1, 15, 9, 28'000},
        {3'999'999, 1, 10, 9, 20'000},  {4'000'000, 1, 10, 9, 28'000}, {150'000, 2, 12, 9, 12'000},
        {1'000'000, 7, 11, 11, 14'000},
    };
    // The rows show that coefA depends on both rate and board below 27.5 MS/s: 90,000 gives 13 on
    // board 5 and 15 on board 1. The AGC1 threshold steps at 4,000,000 (20,000 below it, 28,000
    // from it up).
    for (const Case& c : cases) {
        const LoopChoice l = loopChoice(c.sr, c.board, false);
        EXPECT_EQ(l.coefA, c.a) << c.sr << " board " << int(c.board);
        EXPECT_EQ(l.coefB, c.b) << c.sr << " board " << int(c.board);
        EXPECT_EQ(l.agc1High, c.agc1High) << c.sr;
    }
    EXPECT_EQ(loopChoice(120'000, 5, false).agc2Limit, 290);
    // Thresholds in kS/s: a few thousands at 27500 kS/s, not a 16-bit cut of a huge value.
    EXPECT_EQ(loopChoice(27'500'000, 1, false).agc2Limit, 4206);
    // The third argument changes the AGC2 limit at the same rate and board.
    EXPECT_EQ(loopChoice(1'000'000, 1, true).agc2Limit, 481);
}

// --- On the emulated box ---

namespace {

// Records every log line in memo and every handler call, in order, in calls. applyBandwidth also
// forwards its step to onBandwidth when one is set, which MainRoad uses to run the real bandwidth
// handler.
struct FakeTuningHost : testsupport::QuietTuningHost {
    QStringList memo;
    std::vector<std::string> calls;
    void log(const QString& line) override { memo << line; }
    void changeVideoCodec() override { calls.push_back("changeVideoCodec"); }
    void autoProgramDetection() override { calls.push_back("autoProgramDetection"); }
    void showTunerFrequency() override { calls.push_back("showTunerFrequency"); }
    void applyBandwidth(int step) override {
        calls.push_back("applyBandwidth " + std::to_string(step));
        if (onBandwidth)
            onBandwidth(step);
    }
    std::function<void(int)> onBandwidth;
    void changeDerotatorConfig() override { calls.push_back("changeDerotatorConfig"); }
};

}  // namespace

class TuningOnBox : public BringUpTest {
protected:
    // The symbol rate is zeroed after start-up, so each test's first rate entry begins from no
    // rate.
    void start(const std::string& file) {
        installBox(file);
        ASSERT_TRUE(startModule());
        streamState.SymbolRateKs = 0;
    }
    // A new Tuning is built on every call over the same chips, rx, streamState, ui and fake
    // objects, so all state that must survive between handlers lives in those objects.
    Tuning tuning() { return Tuning(chips(), rx, streamState, ui, fake); }
    // Demodulator writes from now on.
    void clearWrites() { demod().writeLog().clear(); }
    // Returns the (register, value) pairs written to the demodulator since the last clearWrites,
    // in write order.
    std::vector<std::pair<uint16_t, uint8_t>> writes() { return demod().writeLog(); }

    // Both helpers put the text into the ui fields and then run the change handler, as a user
    // typing into the edits would.
    void enterRate(const char* kS) {
        ui.mskSymbolRate = QString::fromLatin1(kS);
        tuning().mskSymbolRateChange();
    }
    void enterFrequency(const char* kHz, const char* offset = "0", const char* sign = "+") {
        ui.mskFrequency = QString::fromLatin1(kHz);
        ui.MskLNBOffset = QString::fromLatin1(offset);
        ui.OffsetSignBtn = QString::fromLatin1(sign);
        tuning().mskFrequencyChange();
    }

    TuningControls ui;
    FakeTuningHost fake;
};

// 10,368,000 - 9,750,000 = 618,000 kHz, below board 1's 650,000 floor. The entry is refused and
// logged at both rates, yet the texts still show the asked IF and the asked sky frequency.
TEST_F(TuningOnBox, AFrequencyBelowTheBandIsRefusedAtEveryRate) {
    start("board1.box");
    for (const char* rate : {"27500", "2000"}) {
        enterRate(rate);
        fake.memo.clear();
        enterFrequency("10368000", "9750000", "-");
        EXPECT_EQ(ui.frequencyColour, RefusedColour) << rate;
        EXPECT_TRUE(fake.memo.contains("Bad frequency: 618000")) << rate << fake.memo.join('|').toStdString();
        EXPECT_EQ(ui.FrequenceIFDemandeeTxt, "618000kHz");
        EXPECT_EQ(ui.FreqWithLNBAsked, "10368000kHz");
    }
}

// A calibration whose correction is no frequency (1e308 ppm makes it infinite) is refused as
// any bad number is: the edits red, one line, nothing tuned or launched. One that gives a
// frequency out of the band is refused by the range check.
TEST_F(TuningOnBox, ACalibrationThatCannotCorrectTheFrequencyTunesNothing) {
    start("board5.box");
    ui.DVBmodeRg = DvbS;  // no MODCOD list written before the entry is read
    enterRate("27500");
    enterFrequency("1200000");
    ASSERT_EQ(ui.frequencyColour, AppliedColour);
    const struct {
        double ppm;
        const char* line;
    } cases[] = {
        {1e308, "Bad frequency: a calibration of 1e+308 ppm cannot correct 1300000 kHz"},
        {-1e308, "Bad frequency: a calibration of -1e+308 ppm cannot correct 1300000 kHz"},
        {1e12, "Bad frequency: a calibration of 1e+12 ppm cannot correct 1300000 kHz"},
        {1e6, "Bad frequency: 2600000"},
    };
    // The first three corrections make no frequency at all. 1e6 ppm doubles 1,300,000 to
    // 2,600,000, which the range check refuses, as its message shows. In every case nothing is
    // written and neither FreqMise nor SearchCount moves.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ppm);
        rx.CalibrationPpm = c.ppm;
        const uint32_t searches = rx.SearchCount, tuned = rx.FreqMise;
        fake.memo.clear();
        clearWrites();
        enterFrequency("1300000");
        EXPECT_EQ(ui.frequencyColour, RefusedColour);
        EXPECT_EQ(fake.memo, QStringList{QString::fromLatin1(c.line)});
        EXPECT_TRUE(writes().empty());  // the tuner is behind the demodulator's repeater
        EXPECT_EQ(rx.FreqMise, tuned);
        EXPECT_EQ(rx.SearchCount, searches);
        // A launch of its own (the FEC choice, the Doppler box) is refused the same way.
        if (c.ppm != 1e6) {
            fake.memo.clear();
            tuning().StartSearchClick();
            EXPECT_EQ(fake.memo.size(), 1);
            EXPECT_TRUE(writes().empty());
            EXPECT_EQ(rx.SearchCount, searches);
        }
    }
}

// At 250 kS/s on board 5 the low-rate shift applies as in lowRateOffset's first row: 1,200,000 kHz
// is tuned as 1,199,800, with the bar at -800 and the text "-200kHz". The launch is then a cold
// start, the host calls open with changeVideoCodec and close with program detection and the
// frequency read-back.
TEST_F(TuningOnBox, TunesWithTheLowRateOffsetAndLaunches) {
    start("board5.box");
    enterRate("250");
    fake.calls.clear();
    enterFrequency("1200000");
    EXPECT_EQ(ui.frequencyColour, AppliedColour);
    EXPECT_EQ(rx.IfProgrammed, 1'199'800u);
    EXPECT_EQ(ui.OffsetFreqBar, -800);
    EXPECT_EQ(ui.FreqOffsetTxt, "-200kHz");
    EXPECT_EQ(ui.ByteReceivedTxt, "000 kb/s");
    EXPECT_EQ(ui.nbSSCTxt, QString::number(rx.SearchCount));
    EXPECT_EQ(ui.DeviationCibleTxt, QString::number(int64_t(rx.IfRequested) - rx.FreqMise) + "kHz");
    EXPECT_EQ(demod().reg(hw::stv0910::P2_DMDISTATE), 0x15);  // cold start
    const std::vector<std::string> tail{"autoProgramDetection", "showTunerFrequency"};
    EXPECT_EQ(std::vector<std::string>(fake.calls.end() - 2, fake.calls.end()), tail);
    EXPECT_EQ(fake.calls.front(), "changeVideoCodec");
}

// Text that is not a number is logged with its own message. Each entry still calls
// changeVideoCodec once and nothing else, as the calls list shows.
TEST_F(TuningOnBox, EntryTextsThatAreNotNumbers) {
    start("board1.box");
    enterFrequency("12a45");
    EXPECT_TRUE(fake.memo.contains("Could not convert frequency 12a45 ."));
    enterFrequency("1200000", "x");
    EXPECT_TRUE(fake.memo.contains("Could not convert Offset: x ."));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"changeVideoCodec", "changeVideoCodec"}));
}

// 27,500 kS/s gives analysisMax 9166 and bandwidth step 26, matching the arithmetic table, and
// that step reaches the host through applyBandwidth.
TEST_F(TuningOnBox, SymbolRateEntryProgramsRateRangeAndBandwidth) {
    start("board1.box");
    enterRate("27500");
    EXPECT_EQ(ui.symbolRateColour, AppliedColour);
    EXPECT_EQ(streamState.SymbolRateKs.load(), 27'500);
    EXPECT_EQ(streamState.AnalysisMax.load(), 9166);
    EXPECT_EQ(ui.TBarBandWidth, 26);
    EXPECT_EQ(ui.RgTuningRange, 0);
    EXPECT_EQ(ui.FreqScanWidthRg, 0);
    EXPECT_EQ(demod().reg(r::DMDCFGMD) & 3, 1);
    EXPECT_NE(std::find(fake.calls.begin(), fake.calls.end(), "applyBandwidth 26"), fake.calls.end());
}

// A rate below the floor leaves the box, the master clock and the chip as they were, so the
// registers of the last accepted rate still mean that rate and a retune finds its carrier.
TEST_F(TuningOnBox, ARefusedRateIsNotTaken) {
    const struct {
        const char* box;
        std::vector<const char*> refused;
    } cases[] = {
        {"board1.box", {"60", "0"}},  // the STV0903 floor stays 65 kS/s with the box
        {"board5.box", {"31", "0"}},  // the STV0910 goes down to 32 kS/s
    };
    for (const auto& c : cases) {
        start(c.box);
        enterRate("2000");
        // Snapshot taken after 2000 kS/s was accepted. Each refused rate below must leave all of
        // these values unchanged.
        const uint32_t clock0903 = chips().MasterClock0903, clock0910 = chips().MasterClock0910;
        const bool low = ui.LowSRcheck, enabled = ui.LowSRcheckEnabled;
        for (const char* rate : c.refused) {
            SCOPED_TRACE(testing::Message() << c.box << " at " << rate);
            clearWrites();
            enterRate(rate);
            EXPECT_EQ(ui.symbolRateColour, RefusedColour);
            EXPECT_EQ(ui.LowSRcheck, low);
            EXPECT_EQ(ui.LowSRcheckEnabled, enabled);
            EXPECT_EQ(chips().MasterClock0903, clock0903);
            EXPECT_EQ(chips().MasterClock0910, clock0910);
            EXPECT_TRUE(writes().empty());
            EXPECT_EQ(streamState.SymbolRateKs.load(), 2'000);
        }
        // The next retune still works from the last accepted rate.
        enterFrequency("1200000");
        EXPECT_EQ(ui.frequencyColour, AppliedColour) << c.box;
    }
}

TEST_F(TuningOnBox, LowRateModeOnTheStv0910) {
    start("board5.box");
    // 60 kS/s on board 5 checks the low-rate box and disables it, lowers the minimum rate to
    // 32,000 and halves the STV0910 clock to 67.5 MHz. 2001 kS/s restores 135 MHz and unchecks the
    // box.
    enterRate("60");
    EXPECT_TRUE(ui.LowSRcheck);
    EXPECT_FALSE(ui.LowSRcheckEnabled);
    EXPECT_EQ(rx.SymbolRateMin, 32'000u);
    EXPECT_EQ(ui.symbolRateColour, AppliedColour);
    EXPECT_EQ(chips().MasterClock0910, 67'500'000u);
    enterRate("2001");
    EXPECT_FALSE(ui.LowSRcheck);
    EXPECT_EQ(chips().MasterClock0910, 135'000'000u);
}

TEST_F(TuningOnBox, LowRateBoxLeavesAboveItsRangeOnTheStv0903) {
    start("board1.box");
    // On board 1 a rate of 7000 kS/s lies above the low-rate range, so the box is unchecked and
    // disabled even though it was set beforehand.
    ui.LowSRcheck = true;
    enterRate("7000");
    EXPECT_FALSE(ui.LowSRcheck);
    EXPECT_FALSE(ui.LowSRcheckEnabled);
}

// The full launch, register by register, in its order (board 1: no path offset).
TEST_F(TuningOnBox, FullLaunchWritesInOrder) {
    start("board1.box");
    enterRate("27500");
    rx.IfRequested = rx.FreqMise = 1'200'000;
    rx.IfProgrammed = 1'200'000;
    // With DC offset compensation chosen, AGC1CFG is switched off early in the launch and written
    // again as its last step.
    ui.RgDCoffsetComp = 1;
    const uint8_t fifo = demod().reg(r::TSCFGH);
    clearWrites();
    tuning().StartSearchClick();
    std::vector<uint16_t> order;
    for (auto [reg, value] : writes())
        order.push_back(reg);
    const std::vector<uint16_t> want{r::CFRINIT1,  r::CFRINIT0,  r::CARCFG,  // derotator start
                                     r::TSCFGH,                              // FIFO reset pulse
                                     r::AGC1CFG,                             // DC offset compensation off
                                     r::DMDISTATE,                           // stopped
                                     r::CARCFG,    r::DMDCFGMD,  r::DMDCFG2, r::RTC,
                                     r::CARFREQ,                  // 27500 kS/s: no CARHDR
                                     r::DMDISTATE, r::DMDISTATE,  // launch
                                     r::TSCFGH,    r::TSCFGH,    r::TSCFGH,  r::AGC1CFG};
    EXPECT_EQ(order, want);
    EXPECT_EQ(demod().reg(r::DMDISTATE), 0x15);
    EXPECT_EQ(demod().reg(r::CARFREQ), 0x2B);
    EXPECT_EQ(demod().reg(r::DMDCFG2), 0x3B);
    // TSCFGH is written four times, once before the stop and three times after the launch, and
    // ends at the value it had before.
    EXPECT_EQ(demod().reg(r::TSCFGH), fifo);  // four pulses: as it started
    // The text is '$' plus the register in upper-case hex.
    EXPECT_EQ(ui.DMDCFGMDtxt, QStringLiteral("$%1").arg(demod().reg(r::DMDCFGMD), 0, 16).toUpper());
}

TEST_F(TuningOnBox, ALaunchWithoutAModeChoiceKeepsTheDvbMode) {
    // RgSRfix starts with no item chosen: the launch takes it as "A", not as -1 over the mode bits.
    start("board5.box");
    enterRate("27500");
    ui.Select2ModRg = Blind;
    struct Case {
        int rgSrFix;
        uint8_t high;  // DMDCFGMD bits 7..4 after the launch
    } cases[] = {{-1, 0x40}, {0, 0x40}, {1, 0x50}};
    for (const Case& c : cases) {
        ui.DVBmodeRg = DvbS;
        tuning().DVBmodeRgClick();
        ui.RgSRfix = c.rgSrFix;
        tuning().StartSearchClick();
        EXPECT_EQ(demod().reg(uint16_t(r::DMDCFGMD - 0x200)) & 0xF0, c.high) << c.rgSrFix;
    }
}

// With warm start allowed and the blind-at-init algorithm, a relaunch writes 0x18. The next
// frequency entry clears WarmStartAllowed and launches cold again (0x15).
TEST_F(TuningOnBox, WarmStartAfterALockUntilTheNextRetune) {
    start("board1.box");
    enterRate("27500");
    enterFrequency("1200000");
    rx.WarmStartAllowed = 1;
    ui.AlgoDeRecherche = BlindScanAtFreqInit;
    tuning().OnesearchClick();
    EXPECT_EQ(demod().reg(r::DMDISTATE), 0x18);
    enterFrequency("1200000");
    EXPECT_EQ(demod().reg(r::DMDISTATE), 0x15);
    EXPECT_EQ(rx.WarmStartAllowed, 0);
}

TEST_F(TuningOnBox, OtherAlgorithmsLeaveTheDemodulatorStopped) {
    start("board1.box");
    enterRate("27500");
    ui.AlgoDeRecherche = BlindScanAtFreqInit;
    tuning().StartSearchClick();
    // Only the low five bits are checked: any algorithm other than the cold start leaves them at
    // 0x1F.
    EXPECT_EQ(demod().reg(r::DMDISTATE) & 0x1F, 0x1F);
}

TEST_F(TuningOnBox, SearchCountRestartsAfter65000) {
    start("board1.box");
    // At 65,000 the count restarts at 0 instead of growing, and the text shows it.
    rx.SearchCount = 65'000;
    tuning().OnesearchClick();
    EXPECT_EQ(rx.SearchCount, 0u);
    EXPECT_EQ(ui.NbOneSearchTxt, "0");
}

TEST_F(TuningOnBox, DvbModesWriteDmdcfgmdAndTheLdpcClocks) {
    start("board5.box");
    enterRate("1500");
    ui.Select2ModRg = Blind;
    struct Case {
        int mode;
        uint8_t dmdcfgmd;
        const char* info;
    } cases[] = {{DvbS, 0x59, "DVB-S"}, {DvbS2, 0x99, "DVB-S2"}, {DvbAuto, 0xD9, ""}};
    // Only bits 7 and 6, the DVB mode, are compared here, because the launch that follows writes
    // the low bits. "Auto" clears the info text.
    for (const Case& c : cases) {
        ui.DVBmodeRg = c.mode;
        tuning().DVBmodeRgClick();
        // The DVB mode bits; the launch that follows sets the low ones.
        EXPECT_EQ(demod().reg(hw::stv0910::P2_DMDCFGMD) & 0xC0, c.dmdcfgmd & 0xC0) << c.mode;
        EXPECT_EQ(ui.InfoProgramTxt, c.info);
    }
    // DVB-S2 sets the 0x0D bits of STOPCLK2 and writes 0xFC to the MODCOD list; going back to
    // DVB-S clears those bits and writes 0xF7.
    ui.DVBmodeRg = DvbS2;
    tuning().DVBmodeRgClick();
    EXPECT_EQ(demod().reg(r::STOPCLK2) & 0x0D, 0x0D);
    EXPECT_EQ(demod().reg(hw::stv0910::P2_MODCODLST1), 0xFC);
    ui.DVBmodeRg = DvbS;
    tuning().DVBmodeRgClick();
    EXPECT_EQ(demod().reg(r::STOPCLK2) & 0x0D, 0);
    EXPECT_EQ(demod().reg(hw::stv0910::P2_MODCODLST1), 0xF7);
    // DVB-S enables the code rates the set-up left off (every one, none chosen), then the chosen one.
    EXPECT_EQ(demod().reg(hw::stv0910::P2_PRVIT), 0x7F);
    // Item 3 narrows PRVIT from 0x7F to 0x44.
    ui.FecSQPSKrg = 3;
    tuning().DVBmodeRgClick();
    EXPECT_EQ(demod().reg(hw::stv0910::P2_PRVIT), 0x44);
}

// "Auto" searches DVB-S as well: it enables the DVB-S code rates itself, whether or not the
// code-rate choice's handler runs or writes them.
TEST_F(TuningOnBox, AutoEnablesTheDvbSCodeRates) {
    const struct {
        int search, fec;
        const char* lastLock;  // DemodStateTxt
        uint8_t prvit;
    } cases[] = {
        {Blind, 0, "", 0x7F},          // "All" already chosen: its handler does not run
        {Blind, 2, "DVB-S2", 0x7F},    // after a DVB-S2 lock its handler only launches a search
        {Complet, 3, "", 0x44},        // the code rate chosen
        {Complet, 0, "DVB-S2", 0x7F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "search " << c.search << ", FEC " << c.fec << ", " << c.lastLock);
        start("board5.box");
        enterRate("1500");
        // PRVIT is zeroed before each case, so any non-zero value afterwards was written by the
        // "Auto" choice itself.
        demod().setReg(hw::stv0910::P2_PRVIT, 0x00);
        ui.Select2ModRg = c.search;
        ui.FecSQPSKrg = c.fec;
        ui.DemodStateTxt = QString::fromLatin1(c.lastLock);
        ui.DVBmodeRg = DvbAuto;
        tuning().DVBmodeRgClick();
        EXPECT_EQ(demod().reg(hw::stv0910::P2_DMDCFGMD) & 0xC0, 0xC0);
        EXPECT_EQ(demod().reg(hw::stv0910::P2_PRVIT), c.prvit);
    }
}

TEST_F(TuningOnBox, SoloFecWithAutoEndsOnDvbS) {
    start("board1.box");
    enterRate("27500");
    // SoloFec cannot run with "Auto": the choice falls back to DVB-S, both in the ui and in
    // DMDCFGMD's mode bits (0x40).
    ui.Select2ModRg = SoloFec;
    ui.DVBmodeRg = DvbAuto;
    tuning().DVBmodeRgClick();
    EXPECT_EQ(ui.DVBmodeRg, DvbS);
    EXPECT_EQ(demod().reg(r::DMDCFGMD) & 0xC0, 0x40);
}

TEST_F(TuningOnBox, DvbSCodeRate) {
    start("board1.box");
    enterRate("27500");
    ui.DVBmodeRg = DvbS;
    // Item 6 writes 0x60 to PRVIT, shows "7/8" and takes 5.8 as the needed C/N.
    ui.FecSQPSKrg = 6;
    tuning().FEC_DVBSRgClick();
    EXPECT_EQ(demod().reg(r::PRVIT), 0x60);
    EXPECT_DOUBLE_EQ(rx.CnNeeded, 5.8);
    EXPECT_EQ(ui.FecTxt, "7/8");
    EXPECT_TRUE(ui.CNneededTxtVisible);

    // Item 1 reads its C/N from CNRmini[0]. Text that does not parse is logged, and CnNeeded keeps
    // the last good value.
    ui.CNRmini[0] = "abcdB";
    ui.FecSQPSKrg = 1;
    tuning().FEC_DVBSRgClick();
    EXPECT_TRUE(fake.memo.contains("error CNneeded"));
    EXPECT_DOUBLE_EQ(rx.CnNeeded, 5.8);

    // After a DVB-S2 lock a code rate only launches a search.
    ui.DemodStateTxt = "DVB-S2";
    ui.FecSQPSKrg = 3;
    tuning().FEC_DVBSRgClick();
    // 0x41, not the 0x44 that item 3 writes at 775, shows that nothing was written after the
    // DVB-S2 lock.
    EXPECT_EQ(demod().reg(r::PRVIT), 0x41);
}

TEST_F(TuningOnBox, ToneRegistersOfEachFamily) {
    struct Case {
        const char* file;
        uint16_t divider, mode;
    } cases[] = {{"board1.box", r::F22TX, r::DISTXCTL},
                 {"board2.box", hw::stv0913::DISTXF22, hw::stv0913::DISTXCFG},  // not the STV0903's
                 {"board5.box", hw::stv0910::P2_DISTXF22, hw::stv0910::P2_DISTXCFG}};
    // Each family has its own divider and mode registers. The divider must equal toneDivider of
    // the clock that family runs on, and item 1 leaves the mode register at 0.
    for (const Case& c : cases) {
        start(c.file);
        ui.Rg22kHz = 1;
        tuning().Switch22kHzOnOffClick();
        const bool stv0910 = hw::isStv0910Board(chips().BoardType);
        EXPECT_EQ(demod().reg(c.divider), toneDivider(stv0910 ? chips().MasterClock0910 : chips().MasterClock0903))
            << c.file;
        EXPECT_EQ(demod().reg(c.mode), 0) << c.file;
        ui.Rg22kHz = 2;  // "TS" while the reader is suspended
        tuning().Switch22kHzOnOffClick();
        EXPECT_EQ(demod().reg(c.mode), 2) << c.file;
    }
}

TEST_F(TuningOnBox, LnbSupplyOfEachSocket) {
    // Each row sets the Pro2 flag, the caption and the item, then compares the supplies the box
    // reports on both sockets. Without Pro2 socket B stays at 0 whatever the caption.
    start("board6.box");  // a Pro2 bridge: socket B's supply on the ADBUS nibble
    struct Case {
        bool pro2;
        const char* caption;
        int item;
        int a, b;  // volts on socket A (ACBUS) and B (ADBUS nibble)
    } cases[] = {
        {false, "LNB volt", 1, 13, 0}, {false, "LNB volt", 2, 18, 0}, {true, "B_Volt", 2, 18, 18},
        {true, "B_Volt", 1, 18, 13},   {true, "A_Volt", 0, 0, 13},    {true, "B_Volt", 0, 0, 0},
    };
    for (const Case& c : cases) {
        chips().ModelPro2 = c.pro2;
        ui.RgLNBCaption = QString::fromLatin1(c.caption);
        ui.RgLNB = c.item;
        // The mask keeps every bit outside 0x90, and those bits must read the same after the
        // supply change.
        const uint8_t indicators = hw::ReadGpioHigh(link()) & 0x6F;
        tuning().setVoltageLNBClick();
        const emu::LnbSupplies lnb = box->lnbSupplies();
        EXPECT_EQ(lnb.socketA, c.a) << c.caption << " " << c.item;
        EXPECT_EQ(lnb.socketB.value_or(-1), c.b) << c.caption << " " << c.item;
        EXPECT_EQ(hw::ReadGpioHigh(link()) & 0x6F, indicators);  // the other ACBUS lines stay
    }
    // The last row turns both supplies off, so both recorded voltages end at 0.
    EXPECT_EQ(rx.LnbVoltageA, 0);
    EXPECT_EQ(rx.LnbVoltageB, 0);
}

TEST_F(TuningOnBox, OptimiseMovesTheLoopSliders) {
    start("board5.box");
    // 120 kS/s on board 5 gives coefA 10 and AGC2 limit 290, as in the loopChoice table.
    enterRate("120");
    EXPECT_EQ(rx.LoopCoefA, 10);
    EXPECT_EQ(ui.TBarPllcorrQPSK, 10);
    EXPECT_EQ(rx.BbGainAgc2Limit, 290);
    fake.calls.clear();
    ui.autoPllCorrQPSK = false;
    tuning().OptimiseParametres();
    // With the automatic box off, Optimise moves the slider to 9, the coefB of the same table row,
    // and the derotator handler runs exactly once.
    EXPECT_EQ(ui.TBarPllcorrQPSK, 9);
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "changeDerotatorConfig"), 1);
}

// A launch that ends early leaves the TS FIFO as it found it, and no register is written
// from a value that could not be read.
TEST_F(TuningOnBox, AnAbortedLaunchDoesNotLeaveTheFifoInReset) {
    start("board1.box");
    enterRate("27500");
    struct Case {
        uint16_t refused;
        bool relaunch;
    } cases[] = {{r::CARFREQ, false}, {r::DMDCFGMD, false}, {r::DMDISTATE, true}, {r::DMDISTATE, false}};
    for (const Case& c : cases) {
        const uint8_t fifo = demod().reg(r::TSCFGH);
        demod().refuseAccessTo(c.refused);
        clearWrites();
        fake.memo.clear();
        c.relaunch ? tuning().OnesearchClick() : tuning().StartSearchClick();
        demod().refuseAccessTo(-1);
        // Whatever step failed, TSCFGH is back to its value and the refused register was never
        // written.
        EXPECT_EQ(demod().reg(r::TSCFGH), fifo) << c.refused;
        for (auto [reg, value] : writes())
            EXPECT_NE(reg, c.refused);
    }
    // The relaunch logs the failed read and the launch it could not make.
    demod().refuseAccessTo(r::DMDISTATE);
    fake.memo.clear();
    tuning().OnesearchClick();
    demod().refuseAccessTo(-1);
    EXPECT_TRUE(fake.memo.contains("raté1"));
}

TEST_F(TuningOnBox, AFailedTsFifoReadSkipsThePulse) {
    start("board1.box");
    enterRate("27500");
    // The FIFO register cannot be read, so its reset pulses are skipped and logged. The launch
    // still reaches the cold start (0x15) and TSCFGH keeps its value.
    const uint8_t fifo = demod().reg(r::TSCFGH);
    demod().refuseAccessTo(r::TSCFGH);
    fake.memo.clear();
    tuning().StartSearchClick();
    demod().refuseAccessTo(-1);
    EXPECT_TRUE(fake.memo.contains("ReadS1 raté_proc_Startsearch"));
    EXPECT_EQ(demod().reg(r::TSCFGH), fifo);
    EXPECT_EQ(demod().reg(r::DMDISTATE), 0x15);
}

TEST_F(TuningOnBox, DvbS2LoopSlidersByFamily) {
    for (const char* file : {"board1.box", "board5.box"}) {
        start(file);
        ui.DvbS2LoopSliders[2] = {2, 14};  // ACLC2S2Q
        ui.DvbS2LoopSliders[3] = {3, 1};   // BCLC2S2Q
        clearWrites();
        // pathRegister turns each STV0903 name into the register of the board's path. The STV0910
        // needs 12 writes where the STV0903 needs 6, including the BCLC2S216A register checked
        // below.
        tuning().SetDVBS2LoopCoefs();
        const bool stv0910 = hw::isStv0910Board(chips().BoardType);
        EXPECT_EQ(demod().reg(chips().pathRegister(r::HYSTTHRESH)), 0x66) << file;
        EXPECT_EQ(demod().reg(chips().pathRegister(r::ACLC2S2Q)), 0x2E) << file;
        EXPECT_EQ(demod().reg(chips().pathRegister(r::BCLC2S2Q)), 0xB1) << file;
        EXPECT_EQ(writes().size(), stv0910 ? 12u : 6u) << file;
        if (stv0910) {
            EXPECT_EQ(demod().reg(hw::stv0910::P2_BCLC2S216A), 0x96);
        }
    }
    // The loop ends on board 5. With RTCS2 refused, the failure is logged and the writes after it
    // still land.
    demod().refuseAccessTo(chips().pathRegister(r::RTCS2));
    tuning().SetDVBS2LoopCoefs();
    EXPECT_TRUE(fake.memo.contains(" problem writing RTCS2"));
    EXPECT_EQ(demod().reg(hw::stv0910::P2_BCLC2S232A), 0x96);  // the writes go on
}

TEST_F(TuningOnBox, LowRateWindowHoldsTheDerotatorStart) {
    for (const char* file : {"board1.box", "board5.box"}) {
        start(file);
        enterRate("1500");
        rx.IfProgrammed = 1'200'000;
        // For offsets of -1000, 750 and 0 kHz the window is twice the start value on the side of
        // its sign and zero on the other side. Both halves are written to the chip, and CARCFG bit
        // 7 stays clear.
        for (int64_t offset : {-1000, 750, 0}) {
            tuning().OffsetFrequencyChange(offset);
            const int16_t v = rx.CarrierInitValue;
            EXPECT_EQ(rx.CarrierWindowUp, v >= 0 ? uint16_t(2 * v) : 0) << file << " " << offset;
            EXPECT_EQ(rx.CarrierWindowLow, v < 0 ? uint16_t(2 * v) : 0) << file << " " << offset;
            EXPECT_EQ(demod().reg(chips().pathRegister(r::CFRUP1)), rx.CarrierWindowUp >> 8);
            EXPECT_EQ(demod().reg(chips().pathRegister(r::CFRLOW0)), rx.CarrierWindowLow & 0xFF);
            EXPECT_EQ(demod().reg(chips().pathRegister(r::CARCFG)) & 0x80, 0);
        }
        // Beyond 0x4000 the window stays as it was.
        const uint16_t up = rx.CarrierWindowUp, low = rx.CarrierWindowLow;
        // The start value this offset gives lies beyond 0x4000, so neither half of the window
        // changes.
        tuning().OffsetFrequencyChange(40'000);
        EXPECT_EQ(rx.CarrierWindowUp, up);
        EXPECT_EQ(rx.CarrierWindowLow, low);
    }
}

// --- The launch as an outsider sees it: channel A's trace, decoded as I2C ---

TEST_F(TuningOnBox, TheTraceOfALaunchFollowsItsRegisterOrder) {
    start("board1.box");
    enterRate("27500");
    rx.IfRequested = rx.FreqMise = rx.IfProgrammed = 1'200'000;
    const std::string path = ::testing::TempDir() + "launch_trace.txt";
    std::remove(path.c_str());
    // Every transfer on channel A is written to the trace file until the name is cleared.
    // decodeTrace then turns it back into reads and writes to the demodulator's address.
    hw::setChannelATraceFile(path);
    tuning().StartSearchClick();
    hw::setChannelATraceFile("");
    using A = std::pair<char, uint16_t>;
    // Read-modify-write steps show a read right before each write. CFRINIT, RTC, CARFREQ and the
    // launch writes of DMDISTATE go out without a read.
    const std::vector<A> want{
        {'W', r::CFRINIT1},  {'W', r::CFRINIT0},  {'R', r::CARCFG},   {'W', r::CARCFG},  // derotator start
        {'R', r::TSCFGH},    {'W', r::TSCFGH},                                           // FIFO reset
        {'R', r::AGC1CFG},   {'W', r::AGC1CFG},                                          // DC offset off
        {'R', r::DMDISTATE}, {'W', r::DMDISTATE},                                        // stop
        {'R', r::CARCFG},    {'W', r::CARCFG},    {'R', r::DMDCFGMD}, {'W', r::DMDCFGMD},
        {'R', r::DMDCFGMD},  {'R', r::DMDCFG2},   {'W', r::DMDCFG2},  {'R', r::DMDCFG2},
        {'W', r::RTC},       {'W', r::CARFREQ},    // no CARHDR at 27.5 MS/s
        {'W', r::DMDISTATE}, {'W', r::DMDISTATE},  // launch
        {'R', r::TSCFGH},    {'W', r::TSCFGH},    {'R', r::TSCFGH},   {'W', r::TSCFGH},
        {'R', r::TSCFGH},    {'W', r::TSCFGH},    {'R', r::AGC1CFG},  {'W', r::AGC1CFG},  // DC offset on
    };
    EXPECT_EQ(testsupport::decodeTrace(path, demodAddress()), want);
    std::remove(path.c_str());
}

// --- The main road on the emulated signal ---

namespace {

// Two emulated carriers: 1,180,000 kHz at 1500 kS/s in DVB-S2 and 1,400,000 kHz at 27,500 kS/s in
// DVB-S.
const char* Carriers =
    "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50\n"
    "carrier = 1400000, 27500, DVB-S, 3/4, 10, -45\n";

}  // namespace

class MainRoad : public TuningOnBox {
protected:
    void startBoard(int board) {
        installBox("board = " + std::to_string(board) + "\n" + Carriers);
        ASSERT_TRUE(startModule());
        // The window's bandwidth slider handler.
        fake.onBandwidth = [this](int step) {
            TunerControls c;
            c.bandwidthPosition = step;
            setBandWidth(chips(), rx, c, [this](const QString& line) { fake.log(line); });
        };
        streamState.SymbolRateKs = 0;
        ui.Select2ModRg = Blind;
    }
    bool definitiveLock() {
        hw::DemodStatus s;
        // Lock counts only when both bits of 0x88 in dstatus are set; a failed status read counts
        // as no lock.
        return hw::ReadDemodStatus(chips(), s) && (s.dstatus & 0x88) == 0x88;
    }
    // Polls every 5 ms, advancing the emulated clock by 5000 per step, with a last check at the
    // limit.
    bool lockWithin(uint64_t ms) {
        for (uint64_t t = 0; t < ms; t += 5) {
            if (definitiveLock())
                return true;
            clock.advance(5000);
        }
        return definitiveLock();
    }
    void choose(int mode) {
        ui.DVBmodeRg = mode;
        tuning().DVBmodeRgClick();
    }
};

TEST_F(MainRoad, TypedFrequencyAndRateLockOnEveryBoard) {
    for (int board : {1, 2, 3, 5, 6, 7}) {
        SCOPED_TRACE(board);
        startBoard(board);
        choose(DvbS2);
        enterRate("1500");
        // 10,930,000 - 9,750,000 = 1,180,000 kHz, the DVB-S2 carrier. The second half tunes
        // straight to the DVB-S carrier.
        enterFrequency("10930000", "9750000", "-");
        EXPECT_EQ(ui.frequencyColour, AppliedColour);
        EXPECT_TRUE(lockWithin(500));

        choose(DvbS);
        ui.FecSQPSKrg = 0;  // "All", as the settings choose it at start
        tuning().FEC_DVBSRgClick();
        enterRate("27500");
        enterFrequency("1400000");
        EXPECT_TRUE(lockWithin(500));
    }
}

TEST_F(MainRoad, AWrongModeOrRateDoesNotLock) {
    startBoard(5);
    choose(DvbS);
    enterRate("1500");
    enterFrequency("1180000");
    // DVB-S on the DVB-S2 carrier and a rate of 1600 on the right mode both fail to lock.
    EXPECT_FALSE(lockWithin(1000));
    choose(DvbS2);
    enterRate("1600");
    enterFrequency("1180000");
    EXPECT_FALSE(lockWithin(1000));
    enterRate("1500");
    // Entering 1500 without a new frequency is enough, because the rate entry retunes and launches
    // a search.
    EXPECT_TRUE(lockWithin(500));  // the rate entry retunes and searches
}

TEST_F(TuningOnBox, AlgorithmChoiceShowsTheModeReadBack) {
    start("board5.box");
    struct Case {
        int item;
        uint8_t mode;
        const char* shown;
    } cases[] = {{NextChannel, 0x14, "Next Channel"},
                 {WarmStart, 0x18, "Warm start"},
                 {ColdStartSrInit, 0x15, "Cold start at SR_init"}};
    // Each algorithm item writes its own state value, shows its name, and shows the cold/warm text
    // only for warm start.
    for (const Case& c : cases) {
        ui.AlgoDeRecherche = c.item;
        tuning().ChangeAlgoRecherche();
        EXPECT_EQ(demod().reg(hw::stv0910::P2_DMDISTATE), c.mode);
        EXPECT_EQ(ui.SearchAlgo, c.shown);
        EXPECT_EQ(ui.ColdWarmTxtVisible, c.item == WarmStart);
    }
}

TEST_F(TuningOnBox, NoSearchModeOnlyRetunes) {
    start("board1.box");
    enterRate("27500");
    ui.DVBmodeRg = DvbS2;
    // -1 means no search mode is chosen. The DVB mode click then leaves the mode bits alone,
    // retunes through changeVideoCodec, and resets the algorithm to cold start at SR_init.
    ui.Select2ModRg = -1;
    const uint8_t modeBits = demod().reg(r::DMDCFGMD) & 0xC0;
    fake.calls.clear();
    tuning().DVBmodeRgClick();
    EXPECT_EQ(demod().reg(r::DMDCFGMD) & 0xC0, modeBits);
    EXPECT_EQ(fake.calls.front(), "changeVideoCodec");  // the retune
    EXPECT_EQ(ui.AlgoDeRecherche, ColdStartSrInit);
}
