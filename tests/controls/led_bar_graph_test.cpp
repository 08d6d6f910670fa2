/*
 * Tests the spectrum bar graph in three layers: free geometry functions (percent of range, bar
 * columns and top row), checked with worked numbers; the state rules of TzcSpectrum (defaults,
 * channel clamping, bound handling, size and cap limits); and painted images of a 63 x 35,
 * 8-channel graph, sampled pixel by pixel. The paint tests call PaintToImage and compare colours
 * at chosen coordinates, so their expected rows and columns come from the same geometry checked at
 * the top.
 */
#include "controls/led_bar_graph.h"

#include <QImage>
#include <climits>
#include <gtest/gtest.h>

namespace {

using ctl::SpectrumArray;
using ctl::TzcSpectrum;

TEST(SpectrumGeometry, Percent) {
    EXPECT_EQ(ctl::SpectrumPercent(0, -64, 0), 100);
    EXPECT_EQ(ctl::SpectrumPercent(-64, -64, 0), 0);
    EXPECT_EQ(ctl::SpectrumPercent(-32, -64, 0), 50);
    EXPECT_EQ(ctl::SpectrumPercent(10, 0, 64), 15);     // 1000 div 64
    EXPECT_EQ(ctl::SpectrumPercent(-1, 0, 64), -1);     // toward zero: -100 div 64
    EXPECT_EQ(ctl::SpectrumPercent(INT_MAX, INT_MIN, INT_MAX), 100);  // no overflow
}

TEST(SpectrumGeometry, EightBarsOnSixtyThreeColumns) {
    // The pitch is 63 / 8 = 7.875 and each start is index x pitch rounded down, e.g. 3 x 7.875 =
    // 23.625 gives 23 and 7 x 7.875 = 55.125 gives 55.
    const int starts[] = {0, 7, 15, 23, 31, 39, 47, 55};
    for (int i = 0; i < 8; ++i) {
        const ctl::SpectrumBar bar = ctl::SpectrumBarGeometry(i, 8, 63, 35, 100, true);
        EXPECT_EQ(bar.x1, starts[i]) << i;
        // With separators on, a bar ends one column before the next bar starts, and the last bar
        // ends at column 62.
        EXPECT_EQ(bar.x2, (i < 7 ? starts[i + 1] : 63) - 1) << i;  // the separator column
        EXPECT_EQ(bar.y, 0);
    }
    // Without the separator, bar 1 ends on column 15, the start of bar 2, one column wider than
    // with it.
    EXPECT_EQ(ctl::SpectrumBarGeometry(1, 8, 63, 35, 100, false).x2, 15);
    // 50 % of 35 rows is 17.5, which drops to 17 rows, so the top row is 18.
    EXPECT_EQ(ctl::SpectrumBarGeometry(0, 8, 63, 35, 50, true).y, 35 - 17);
    // A zero percent bar starts at the height itself and so covers no row.
    EXPECT_EQ(ctl::SpectrumBarGeometry(0, 8, 63, 35, 0, true).y, 35);
}

// Pitch and pixels per percent are extended-precision floats; in doubles each case below
// comes out one pixel off.
TEST(SpectrumGeometry, PitchAndRowsInExtendedPrecision) {
    // The first five fields are the inputs to SpectrumBarGeometry and the last three the expected
    // bar.
    struct Case {
        int index, channels, width, height, percent;
        int x1, x2, y;
    };
    const Case cases[] = {
        {15, 20, 84, 35, 0, 62, 66, 35},    // 15 x 4.2 falls just short of 63
        {10, 11, 30, 35, 0, 27, 29, 35},    // 11 x 30/11 is 30
        {0, 8, 63, 57, 100, 0, 6, 0},       // 100 x 0.57 = 57: the full bar reaches row 0
        {0, 8, 63, 58, 50, 0, 6, 58 - 29},  // 50 x 0.58 = 29
        {0, 8, 63, 53, 100, 0, 6, 1},       // 100 x 0.53 = 52.99...
    };
    for (const Case& c : cases) {
        const ctl::SpectrumBar bar = ctl::SpectrumBarGeometry(c.index, c.channels, c.width, c.height, c.percent, true);
        EXPECT_EQ(bar.x1, c.x1) << c.index << " of " << c.channels << " on " << c.width;
        EXPECT_EQ(bar.x2, c.x2) << c.index << " of " << c.channels << " on " << c.width;
        EXPECT_EQ(bar.y, c.y) << c.percent << "% of " << c.height;
    }
}

TEST(Spectrum, Defaults) {
    TzcSpectrum s;
    EXPECT_EQ(s.size(), QSize(100, 100));
    EXPECT_TRUE(s.UseSep());
    EXPECT_TRUE(s.UseLed());
    EXPECT_EQ(s.BarColor(), QColor(0, 255, 0));
    EXPECT_EQ(s.BarOffColor(), QColor(0, 128, 0));
    EXPECT_EQ(s.TopColor(), QColor(255, 255, 0));
    EXPECT_EQ(s.TopSize(), 2);
    EXPECT_EQ(s.NumberOfChannels(), 20);
    EXPECT_EQ(s.FaceColor(), QColor(0, 0, 0));
    EXPECT_EQ(s.Min(), 0);
    EXPECT_EQ(s.Max(), 100);
    EXPECT_EQ(s.GetChannel(1), 0);
}

TEST(Spectrum, SetChannelLimitsTheValue) {
    TzcSpectrum s;
    // Channels are numbered 1..100, and SetChannel clamps to Min..Max, so 150 becomes 100 and -5
    // becomes 0.
    s.SetChannel(1, 150);
    s.SetChannel(2, -5);
    s.SetChannel(100, 42);
    EXPECT_EQ(s.GetChannel(1), 100);
    EXPECT_EQ(s.GetChannel(2), 0);
    EXPECT_EQ(s.GetChannel(100), 42);
}

TEST(Spectrum, ChannelsOutsideTheRangeAreIgnored) {
    TzcSpectrum s;
    // Indices 0, 101 and -3 fall outside 1..100; the loop confirms none of them wrote into a valid
    // slot.
    s.SetChannel(0, 50);
    s.SetChannel(101, 50);
    s.SetChannel(-3, 50);
    EXPECT_EQ(s.GetChannel(0), 0);
    EXPECT_EQ(s.GetChannel(101), 0);
    for (int c = 1; c <= 100; ++c)
        ASSERT_EQ(s.GetChannel(c), 0);
    // Channel counts outside 1..100 are rejected and the default 20 remains.
    s.SetNumberOfChannels(0);
    s.SetNumberOfChannels(101);
    EXPECT_EQ(s.NumberOfChannels(), 20);
    s.SetNumberOfChannels(100);
    EXPECT_EQ(s.NumberOfChannels(), 100);
}

TEST(Spectrum, ChangingABoundClampsTheStoredValues) {
    TzcSpectrum s;
    s.SetChannel(1, 80);
    s.SetChannel(2, 30);
    // Lowering Max pulls 80 down to 50; raising Min later lifts both 30 and the untouched channel
    // 3 to 40.
    s.SetMax(50);
    EXPECT_EQ(s.GetChannel(1), 50);
    EXPECT_EQ(s.GetChannel(2), 30);
    EXPECT_EQ(s.TopSize(), 2);
    s.SetMin(40);
    EXPECT_EQ(s.GetChannel(2), 40);
    EXPECT_EQ(s.GetChannel(3), 40);
}

TEST(Spectrum, BoundsKeepMinBelowMax) {
    TzcSpectrum s;
    // Min stays at least one below Max: with Max 100 it stops at 99, and with Min 0 a Max of -20
    // becomes 1.
    s.SetMin(100);
    EXPECT_EQ(s.Min(), 99);
    s.SetMin(150);
    EXPECT_EQ(s.Min(), 99);
    s.SetMin(0);
    s.SetMax(-20);
    EXPECT_EQ(s.Max(), 1);
}

TEST(Spectrum, SetAllChannelStoresValuesAsTheyAre) {
    TzcSpectrum s;
    SpectrumArray values{};
    values[0] = 500;
    values[1] = -500;
    values[99] = 7;
    // values[0] is channel 1; unlike SetChannel no clamping is applied.
    s.SetAllChannel(values);
    EXPECT_EQ(s.GetChannel(1), 500);
    EXPECT_EQ(s.GetChannel(2), -500);
    EXPECT_EQ(s.GetChannel(100), 7);
    s.resize(40, 40);
    // Passing means painting out-of-range values completes without failing.
    s.PaintToImage();  // bars beyond the edges are clipped
}

TEST(Spectrum, SizeLimits) {
    TzcSpectrum s;
    // Width and height have lower limits of 20 and 35.
    s.SetBounds(0, 0, 10, 10);
    EXPECT_EQ(s.size(), QSize(20, 35));
    s.SetBounds(0, 0, 3000, 2000);
    EXPECT_EQ(s.size(), QSize(3000, 2000));
}

TEST(Spectrum, TopSizeIsStoredAsAByte) {
    TzcSpectrum s;
    // Values outside 0..255 are clamped to that range.
    s.SetTopSize(0);
    EXPECT_EQ(s.TopSize(), 0);
    s.SetTopSize(300);
    EXPECT_EQ(s.TopSize(), 255);
    s.SetTopSize(-1);
    EXPECT_EQ(s.TopSize(), 0);
}

// The graphs of the equaliser taps: 63 x 35, 8 channels, no caps.
class TapGraph : public ::testing::Test {
protected:
    TzcSpectrum s;
    void SetUp() override {
        s.resize(63, 35);
        s.SetNumberOfChannels(8);
        s.SetTopSize(0);
    }
};

TEST_F(TapGraph, NegativeValuesHangFromTheTop) {
    s.SetMin(-64);
    s.SetMax(0);
    s.SetBarColor(QColor(0, 128, 0));
    s.SetBarOffColor(QColor(0, 255, 0));
    // In the range -64..0, -32 is 50 %, which is 17 rows on a height of 35.
    s.SetChannel(1, -32);  // 50 %: rows 18..34 in the bar colour
    s.SetChannel(2, -64);  // empty
    s.SetChannel(3, 0);    // full
    const QImage pic = s.PaintToImage();
    const QColor bar(0, 128, 0), off(0, 255, 0), face(0, 0, 0);
    EXPECT_EQ(pic.pixelColor(3, 18), bar);
    EXPECT_EQ(pic.pixelColor(3, 34), bar);
    EXPECT_EQ(pic.pixelColor(3, 16), off);
    EXPECT_EQ(pic.pixelColor(3, 17), face);  // LED stripe on every odd row
    EXPECT_EQ(pic.pixelColor(3, 19), face);
    EXPECT_EQ(pic.pixelColor(6, 20), face);  // separator of bar 0
    // Column 10 lies in bar 1 (columns 7..14), whose channel 2 is empty, so it shows only the off
    // colour.
    EXPECT_EQ(pic.pixelColor(10, 34), off);
    // Column 16 lies in bar 2 (15..22), channel 3 at Max, so even row 0 is lit.
    EXPECT_EQ(pic.pixelColor(16, 0), bar);
}

TEST_F(TapGraph, CapsOverTheBarTop) {
    s.SetTopSize(3);
    s.SetUseLed(false);
    s.SetChannel(1, 50);  // top row 35 - 17 = 18
    const QImage pic = s.PaintToImage();
    // The three cap rows 18..20 cover the top of the bar; above them, with LEDs off, the empty
    // part shows the face colour.
    EXPECT_EQ(pic.pixelColor(2, 17), QColor(0, 0, 0));
    EXPECT_EQ(pic.pixelColor(2, 18), QColor(255, 255, 0));
    EXPECT_EQ(pic.pixelColor(2, 20), QColor(255, 255, 0));
    EXPECT_EQ(pic.pixelColor(2, 21), QColor(0, 255, 0));
}

TEST_F(TapGraph, WithoutLedsAndSeparatorsTheBackgroundIsTheFace) {
    s.SetUseLed(false);
    s.SetUseSep(false);
    s.SetFaceColor(QColor(9, 9, 9));
    s.SetChannel(1, 100);
    const QImage pic = s.PaintToImage();
    for (int y = 0; y < 35; ++y) {
        // Column 30 is in bar 3, whose channel 4 was never set and stays at 0.
        ASSERT_EQ(pic.pixelColor(30, y), QColor(9, 9, 9)) << y;
        ASSERT_EQ(pic.pixelColor(3, y), QColor(0, 255, 0)) << y;  // full bar, no cap
    }
    // The separator of bar 0 stands at column 7 and the next bar, empty, leaves it.
    EXPECT_EQ(pic.pixelColor(7, 30), QColor(9, 9, 9));
}

}  // namespace
