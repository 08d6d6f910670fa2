// The instrument panel's figures as the worked examples give them.

#include "receiver/quality_figures.h"

#include <gtest/gtest.h>

using namespace receiver;

// rfLevelDbm reads the table level as tenths of a dB below zero and adds a per-board offset: 650
// gives -65, which becomes -57 on boards 0 to 2, -76 on 7, -66 on 6, -56 on 5 and -52 on 3; boards
// 4 and 9 get no value.
TEST(QualityFigures, RfLevelPerBoardWithAgc2AtTheFloor) {
    const struct {
        uint8_t board;
        uint16_t agc1;
        int tableLevel, agc2Gain;
        std::optional<int> dbm;
    } cases[] = {
        {1, 5000, 650, -123, -57},  // AGC1 above its floor: the AGC2 gain is not added
        {1, 8, 650, -123, -69},     // round(-57 + round(-12.3)) = -69
        {1, 10, 650, -125, -69},    // round(-12.5) = -12 (halves to even)
        {7, 5000, 650, 0, -76},
        {6, 5000, 650, 0, -66},
        {5, 5000, 650, 0, -56},
        {3, 5000, 650, 0, -52},
        {2, 5000, 650, 0, -57},
        {0, 5000, 650, 0, -57},
        {1, 5000, 655, 0, -58},   // -65.5 + 8 = -57.5 -> -58
        {1, 5000, 645, 0, -56},   // -64.5 + 8 = -56.5 -> -56
        {4, 5000, 650, 0, std::nullopt},  // no level table
        {9, 5000, 650, 0, std::nullopt},
    };
    // The AGC2 gain, in tenths of a dB, is rounded and added only when AGC1 is as low as 8 or 10;
    // halves round to even, so -57.5 gives -58 and -56.5 gives -56.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.board) << " " << c.agc1 << " " << c.tableLevel);
        EXPECT_EQ(rfLevelDbm(c.board, c.agc1, c.tableLevel, c.agc2Gain), c.dbm);
    }
}

// As the cases use the limits, AGC2 above 1000 or AGC1 below 20,000 + 100 steps the bar up, AGC1
// above 40,000 steps it down, and both conditions together cancel out.
TEST(QualityFigures, BasebandGainStepsOncePerPassWithinTheBoardsBounds) {
    const BasebandGainLimits limits{1000, 40000, 20000};
    const struct {
        uint8_t board;
        uint16_t agc2, agc1;
        int bar, next;
    } cases[] = {
        {1, 1001, 30000, 3, 4},   // AGC2 above its limit: up
        {1, 500, 20099, 3, 4},    // AGC1 below low + 100: up
        {1, 500, 20100, 3, 3},    // at low + 100: stays
        {1, 1001, 30000, 8, 8},   // the top of 1 and 4
        {4, 500, 40001, 3, 2},    // AGC1 above high: down
        {1, 500, 40001, 0, 0},
        {3, 1001, 30000, 13, 14},
        {3, 1001, 30000, 14, 14},
        {3, 500, 40001, 2, 2},    // the bottom of 3
        {3, 500, 40001, 3, 2},
        {1, 1001, 40001, 3, 3},   // one up and one down in the same pass
        {5, 1001, 30000, 3, 3},   // other boards: nothing
        {2, 500, 40001, 3, 3},
        {7, 1001, 30000, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.board) << " " << c.agc2 << " " << c.agc1 << " " << c.bar);
        // Only boards 1, 3 and 4 move the bar, one step per call, within 0..8 on boards 1 and 4
        // and within 2..14 on board 3; every other board returns the bar unchanged.
        EXPECT_EQ(basebandGainStep(c.board, c.agc2, c.agc1, limits, c.bar), c.next);
    }
}

TEST(QualityFigures, LockGauges) {
    EXPECT_DOUBLE_EQ(carrierLockGauge(0x80), -64 * 100 / 191.0);  // -33.5
    EXPECT_NEAR(carrierLockGauge(0x80), -33.5, 0.01);
    EXPECT_DOUBLE_EQ(carrierLockGauge(127), 100.0);
    EXPECT_EQ(timingLockGauge(0x7FFF, false), 255);
    // With the flag set, the intermediate is clamped to 100 before the 2.55 scaling, so both forms
    // saturate at 255.
    EXPECT_EQ(timingLockGauge(0x7FFF, true), 255);  // 185 clamped to 100
    EXPECT_EQ(timingLockGauge(-32768, false), 0);   // -97 clamped to 0
    // (40000 div 1024) x 800 div 255 - 97 = 39 x 800 div 255 - 97 = 25; 25 x 2.55 = 63.75 -> 64.
    EXPECT_EQ(timingLockGauge(40000 - 32768, false), 64);
    EXPECT_EQ(timingLockGauge(40000 - 32768, true), 117);  // round(46.25) = 46; 46 x 2.55 = 117.3
}

// cnMeterMax moves the meter to 45 at 16.0 dB and back to 15 below 15.0 dB; between those, as at
// 15.5 dB, it keeps the maximum passed in, so the scale holds steady near either edge.
TEST(QualityFigures, CnScaleTextsAndCorrection) {
    EXPECT_EQ(cnMeterMax(160, 15), 45);
    EXPECT_EQ(cnMeterMax(155, 15), 15);  // sticky between 15.0 and 16.0 dB
    EXPECT_EQ(cnMeterMax(155, 45), 45);
    EXPECT_EQ(cnMeterMax(149, 45), 15);

    // At reference 87 a rate below 1,000,000 S/s divides the figure by 1.07, so 120 / 1.07 =
    // 112.15 gives 112; at exactly 1,000,000, or at reference 56, the figure passes through
    // unchanged.
    EXPECT_EQ(correctedDvbs2Cn(120, 87, 18, 27'500'000), 100);
    EXPECT_EQ(correctedDvbs2Cn(120, 87, 17, 999'999), 112);  // round(112.15)
    EXPECT_EQ(correctedDvbs2Cn(120, 87, 17, 1'000'000), 120);
    EXPECT_EQ(correctedDvbs2Cn(120, 56, 18, 500'000), 120);

    const struct {
        int cn;
        CnTextForm form;
        const char* text;
    } texts[] = {
        {96, CnTextForm::Dvbs, "10 dB"},       {8, CnTextForm::Dvbs, "0.8 dB"},
        {10, CnTextForm::Dvbs, "1 dB"},        {15, CnTextForm::Dvbs2, "2 dB"},
        {14, CnTextForm::Dvbs2, "1.4 dB"},     {125, CnTextForm::Stv0910Dvbs2, "12.5dB"},
        {150, CnTextForm::Stv0910Dvbs, "15dB"}, {149, CnTextForm::Stv0910Dvbs, "14.9dB"},
        {-25, CnTextForm::Stv0910Dvbs2, "-2.5dB"}, {125, CnTextForm::Dvbs2, "12 dB"},  // halves to even
    };
    // The plain forms write a space before dB and show 96 as 10 and 125 as 12, with halves to
    // even, yet keep a decimal for 8 and 14; the Stv0910 forms keep one decimal, drop a trailing
    // .0 and keep the minus sign.
    for (const auto& t : texts)
        EXPECT_EQ(cnText(t.cn, t.form), QString::fromLatin1(t.text)) << t.cn;
}

// The report is D followed by the margin rounded half to even: 7.9 - 4.2 = 3.7 gives D4, and 6.5 -
// 4.0 = 2.5 gives D2; a C/N below the needed value shows the bad icon instead.
TEST(QualityFigures, MarginDisplay) {
    const MarginDisplay good = marginDisplay(true, 7.9, 4.2, false);
    EXPECT_TRUE(good.mustBeShown);
    EXPECT_FALSE(good.badIcon);
    EXPECT_EQ(good.report, QStringLiteral("D4"));
    EXPECT_FALSE(good.vberShown);  // the DVB-S branch leaves the bit-error text alone
    EXPECT_TRUE(marginDisplay(true, 7.9, 4.2, true).vberShown);

    const MarginDisplay bad = marginDisplay(true, 3.9, 4.2, false);
    EXPECT_TRUE(bad.mustBeShown);
    EXPECT_TRUE(bad.badIcon);
    EXPECT_FALSE(bad.report);
    EXPECT_TRUE(bad.vberShown);

    const MarginDisplay none = marginDisplay(false, 20, 4.2, true);
    EXPECT_FALSE(none.mustBeShown || none.badIcon || none.report || none.vberShown);
    EXPECT_TRUE(none.vberFull);
    EXPECT_EQ(marginText(9.25, 4.0), QStringLiteral("D5"));
    EXPECT_EQ(marginText(6.5, 4.0), QStringLiteral("D2"));  // 2.5 -> 2
    EXPECT_EQ(percentText(12.5), QStringLiteral("12%"));
}

// ldpcGauge tops out at 100; ldpcCount multiplies the third argument by 20 on board 1 but joins
// the two bytes, high then low, on board 5.
TEST(QualityFigures, LdpcCountsAndGauge) {
    EXPECT_EQ(ldpcGauge(7000), 100);
    EXPECT_EQ(ldpcGauge(6479), 99);
    EXPECT_EQ(ldpcGauge(0), 0);
    EXPECT_EQ(ldpcCount(1, 0x12, 3), 60u);  // LDPCERR0 x 20
    EXPECT_EQ(ldpcCount(5, 0x12, 3), 0x1203u);
    EXPECT_TRUE(ldpcCounterCleared(4));
    EXPECT_FALSE(ldpcCounterCleared(7));
}

TEST(QualityFigures, ErrorCounterSetupByGroup) {
    const ErrorCounterSetup s = errorCounterSetup(0, "searching", 12, 1, 2);
    EXPECT_FALSE(s.dvbs2);
    EXPECT_EQ(s.errctrl1, 0xC2);
    EXPECT_EQ(s.errctrl2, 0xC0);
    EXPECT_EQ(s.caption, QStringLiteral("TS error count"));
    // Both groups apply: DVB-S2 wins.
    const ErrorCounterSetup both = errorCounterSetup(0, "DVB-S2", 1, 4, 0);
    EXPECT_TRUE(both.dvbs2);
    EXPECT_EQ(both.caption, QStringLiteral("Frame rate"));
    EXPECT_EQ(both.errctrl1, 0x40);
    // Auto before any standard: the DVB-S2 group.
    EXPECT_TRUE(errorCounterSetup(2, "", 1, 1, 0).dvbs2);
    EXPECT_EQ(errorCounterSetup(2, "DVB-S", 5, 1, 11).caption, QStringLiteral("bit ~BER"));
    // No item chosen (-1) counts the first type.
    EXPECT_EQ(errorCounterSetup(0, "", -1, 1, -1).errctrl1, 0x00);
}

TEST(QualityFigures, CodeRateAndModcodTexts) {
    // fecText reads the two hex digits as numerator and denominator, so 0x56 becomes 5/6, and 0
    // gives the padded ERR text, for which fecThresholdIndex has no index.
    EXPECT_EQ(fecText(0x56), QStringLiteral("5/6"));
    EXPECT_EQ(fecText(0x12), QStringLiteral("1/2"));
    EXPECT_EQ(fecText(0), QStringLiteral("    ERR"));
    EXPECT_EQ(fecThresholdIndex("5/6"), 3);
    EXPECT_EQ(fecThresholdIndex("7/8"), 5);
    EXPECT_FALSE(fecThresholdIndex("    ERR"));
    EXPECT_EQ(frameSuffix(1), QStringLiteral("_LP"));
    EXPECT_EQ(frameSuffix(2), QStringLiteral("_S"));
    const auto r = rollOffOf(0x52);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text, QStringLiteral("25"));
    EXPECT_DOUBLE_EQ(r->value, 0.25);
    EXPECT_FALSE(rollOffOf(0x53));
    EXPECT_EQ(rollOffOf(0xD2)->text, QStringLiteral("15"));
}

// In these rows MODCOD 4 fills the two QPSK slots, 14 adds 8PSK, 20 fills QPSK, 8PSK and 16APSK,
// and 26 fills QPSK and both APSK slots; with the second argument fixed, QPSK is 9 throughout and
// the rate moves the rest.
TEST(QualityFigures, PllPresetsOfAModcod) {
    const struct {
        uint8_t modcod;
        uint32_t rate;
        PllPresets p;
    } cases[] = {
        {14, 2'000'000, {9, 10, 8, {}, {}}},
        {14, 1'000'000, {9, 12, 8, {}, {}}},
        {14, 100'000, {9, 12, 11, {}, {}}},
        {14, 5'000'000, {9, 10, 9, {}, {}}},
        {4, 5'000'000, {9, 9, {}, {}, {}}},
        {20, 1'000'000, {9, {}, 12, 10, {}}},
        {20, 5'000'000, {9, {}, 10, 9, {}}},
        {26, 2'000'000, {9, {}, {}, 10, 10}},
        {26, 4'000'001, {9, {}, {}, 10, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.modcod) << " " << c.rate);
        const PllPresets p = pllPresets(c.modcod, 0x39, c.rate);
        EXPECT_EQ(p.qpsk, c.p.qpsk);
        EXPECT_EQ(p.qpsk2, c.p.qpsk2);
        EXPECT_EQ(p.psk8, c.p.psk8);
        EXPECT_EQ(p.apsk16, c.p.apsk16);
        EXPECT_EQ(p.apsk32, c.p.apsk32);
    }
}

// The measured text is the raw rate followed by S, the deviation keeps its sign, and the found
// rate is rounded to kS/s with halves to even.
TEST(QualityFigures, SymbolRateAndWidthTexts) {
    const SymbolRateTexts t = symbolRateTexts(2'000'600, -600, 0.35);
    EXPECT_EQ(t.measured, QStringLiteral("2000600S"));
    EXPECT_EQ(t.found, QStringLiteral("2000 kS/s"));
    EXPECT_EQ(t.width, QStringLiteral("2701 Khz"));
    EXPECT_EQ(t.deviation, QStringLiteral("-600S"));
    // 2,000,500 S/s: k = 2000 (halves to even), width round(1.35 x 2000) = 2700.
    EXPECT_EQ(symbolRateTexts(2'000'500, 0, 0.35).width, QStringLiteral("2700 Khz"));
}
