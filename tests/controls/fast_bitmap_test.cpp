// the fast 24-bit bitmap.
#include "controls/fast_bitmap.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <vector>

namespace {

using ctl::TColor;
using ctl::TzFastBmp;

// Packs the channels in TColor order: red in the low byte, then green, then blue in bits 16..23.
// For example, bgr(10, 20, 30) is 0x1E140A.
constexpr TColor bgr(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// A picture whose every channel of pixel (x, y) is values[y][x].
TzFastBmp greyPicture(const std::vector<std::vector<int>>& values) {
    TzFastBmp f(int(values[0].size()), int(values.size()));
    for (int y = 0; y < f.Height(); ++y)
        for (int x = 0; x < f.Width(); ++x)
            f.SetPixel(x, y, bgr(values[y][x], values[y][x], values[y][x]));
    return f;
}

// Reads only the low, red byte. The pictures tested this way are grey, so red stands for all three
// channels.
std::vector<std::vector<int>> redChannel(const TzFastBmp& f) {
    std::vector<std::vector<int>> v(f.Height(), std::vector<int>(f.Width()));
    for (int y = 0; y < f.Height(); ++y)
        for (int x = 0; x < f.Width(); ++x)
            v[y][x] = f.GetPixel(x, y) & 0xFF;
    return v;
}

// A row holds 3 bytes per pixel, rounded up to a multiple of 4: 5 pixels give 15 bytes, stored as
// 16; 6 give 18, stored as 20; 7 give 21, stored as 24. Size is stride x height = 16 x 3 = 48.
// CalcSet holds one pointer per row, at Bits() + y * stride.
TEST(TzFastBmp, RowStrideIsTheRowRoundedUpToFourBytes) {
    EXPECT_EQ(TzFastBmp::Stride(5), 16);
    EXPECT_EQ(TzFastBmp::Stride(4), 12);
    EXPECT_EQ(TzFastBmp::Stride(6), 20);
    EXPECT_EQ(TzFastBmp::Stride(7), 24);
    TzFastBmp f(5, 3);
    EXPECT_EQ(f.Width(), 5);
    EXPECT_EQ(f.Height(), 3);
    EXPECT_EQ(f.RowI(), 16);
    EXPECT_EQ(f.Size(), 48);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(f.CalcSet()[y], f.Bits() + y * 16);
}

// Pixel 1 starts 3 bytes into its row, and its bytes run blue, green, red: 30, 20, 10.
TEST(TzFastBmp, PixelsAreStoredBlueGreenRed) {
    TzFastBmp f(2, 2);
    f.SetPixel(1, 1, bgr(10, 20, 30));
    const uint8_t* p = f.CalcSet()[1] + 3;
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    EXPECT_EQ(f.GetPixel(1, 1), bgr(10, 20, 30));
}

// Reads outside the picture return -1, and writes outside leave every byte exactly as it was.
TEST(TzFastBmp, OutsideThePictureGetPixelIsMinusOneAndSetPixelDoesNothing) {
    TzFastBmp f(3, 2);
    EXPECT_EQ(f.GetPixel(-1, 0), -1);
    EXPECT_EQ(f.GetPixel(3, 0), -1);
    EXPECT_EQ(f.GetPixel(0, 2), -1);
    const std::vector<uint8_t> before(f.Bits(), f.Bits() + f.Size());
    f.SetPixel(3, 0, bgr(255, 255, 255));
    f.SetPixel(0, -1, bgr(255, 255, 255));
    EXPECT_EQ(std::vector<uint8_t>(f.Bits(), f.Bits() + f.Size()), before);
}

// The value the comment names clBtnFace has its top bit set, and writing it stores the resolved
// colour (240, 240, 240).
TEST(TzFastBmp, SystemColoursAreResolved) {
    TzFastBmp f(1, 1);
    f.SetPixel(0, 0, static_cast<TColor>(0x8000000F));  // clBtnFace
    EXPECT_EQ(f.GetPixel(0, 0), bgr(240, 240, 240));
}

// SetLine copies raw bytes, so bytes 1, 2, 3 become pixel 0 with blue 1, green 2 and red 3.
// GetScanLine copies the same bytes back out, and GetLine returns the row pointer itself.
TEST(TzFastBmp, LinesCopyInAndOut) {
    TzFastBmp f(2, 2);
    const uint8_t row[6] = {1, 2, 3, 4, 5, 6};
    f.SetLine(1, row);
    EXPECT_EQ(f.GetPixel(0, 1), bgr(3, 2, 1));
    uint8_t out[6] = {};
    f.GetScanLine(1, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(row, row + 6));
    EXPECT_EQ(f.GetLine(1), f.CalcSet()[1]);
    // Rows outside: no pointer, no copy.
    EXPECT_EQ(f.GetLine(2), nullptr);
    EXPECT_EQ(f.GetLine(-1), nullptr);
    // Rows 5 and -3 lie outside the two rows; these calls must do nothing and must not crash.
    f.SetLine(5, row);
    f.GetScanLine(-3, out);
}

// A negative width gives width 0 and size 0. The filters that follow then have no pixels to
// process and must not crash.
TEST(TzFastBmp, NegativeSizeGivesAnEmptyPicture) {
    TzFastBmp f(-4, 3);
    EXPECT_EQ(f.Width(), 0);
    EXPECT_EQ(f.Size(), 0);
    EXPECT_EQ(f.GetPixel(0, 0), -1);
    f.Contrast(100);
    f.Sharpen(1);
    f.Blur(2);
}

// Constructing from a QImage copies its pixels. Draw at (2, 3) puts pixel (2, 1) at (4, 4) and
// pixel (0, 0) at (2, 3), while (1, 3), outside the drawn area, stays black. ToImage converts back
// to a QImage.
TEST(TzFastBmp, CreateFromBmpCopiesThePixelsAndDrawPutsThemBack) {
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(QColor(1, 2, 3));
    img.setPixel(2, 1, qRgb(200, 100, 50));
    const TzFastBmp f(img);
    EXPECT_EQ(f.Width(), 3);
    EXPECT_EQ(f.Height(), 2);
    EXPECT_EQ(f.GetPixel(0, 0), bgr(1, 2, 3));
    EXPECT_EQ(f.GetPixel(2, 1), bgr(200, 100, 50));
    QImage target(6, 5, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter p(&target);
    f.Draw(p, 2, 3);
    p.end();
    EXPECT_EQ(target.pixel(4, 4), qRgb(200, 100, 50));
    EXPECT_EQ(target.pixel(2, 3), qRgb(1, 2, 3));
    EXPECT_EQ(target.pixel(1, 3), qRgb(0, 0, 0));
    EXPECT_EQ(f.ToImage().pixel(2, 1), qRgb(200, 100, 50));
}

// A copy gets its own buffer, with row pointers into that buffer rather than the source's. A move
// leaves the source with width 0.
TEST(TzFastBmp, CopiesOwnTheirRows) {
    TzFastBmp a(2, 2);
    TzFastBmp b = a;
    b.SetPixel(0, 0, bgr(9, 9, 9));
    EXPECT_EQ(a.GetPixel(0, 0), 0);
    EXPECT_EQ(b.CalcSet()[1], b.Bits() + b.RowI());
    TzFastBmp c = std::move(b);
    EXPECT_EQ(c.GetPixel(0, 0), bgr(9, 9, 9));
    EXPECT_EQ(b.Width(), 0);
}

// Contrast moves each channel away from 127 by (v - 127) x level div 255 and clamps the result. At
// 255, 200 becomes 273 and is held at 255, 50 becomes -27 and is held at 0, 128 becomes 129, and
// 127 stays.
TEST(TzFastBmp, ContrastPushesValuesAwayFrom127) {
    TzFastBmp f = greyPicture({{200, 50, 127, 128}});
    f.Contrast(255);
    EXPECT_EQ(redChannel(f), (std::vector<std::vector<int>>{{255, 0, 127, 129}}));
    TzFastBmp g = greyPicture({{200, 50}});
    g.Contrast(100);  // delta 73 x 100 div 255 = 28; 77 x 100 div 255 = 30
    EXPECT_EQ(redChannel(g), (std::vector<std::vector<int>>{{228, 20}}));
}

// Saturation takes the channel mean a, then sets each channel to a + (v - a) x s div 255. Here a =
// 190 div 3 = 63. At 0 every channel becomes 63, and at 255 nothing changes. At 510 the spread
// doubles: 30 becomes 63 - 66 = -3, held at 0; 60 becomes 57; 100 becomes 137.
TEST(TzFastBmp, SaturationZeroGivesTheChannelMeanAnd255KeepsThePixel) {
    TzFastBmp f(1, 1);
    f.SetPixel(0, 0, bgr(30, 60, 100));
    TzFastBmp g = f;
    f.Saturation(0);
    EXPECT_EQ(f.GetPixel(0, 0), bgr(63, 63, 63));  // 190 div 3
    g.Saturation(255);
    EXPECT_EQ(g.GetPixel(0, 0), bgr(30, 60, 100));
    TzFastBmp h(1, 1);
    h.SetPixel(0, 0, bgr(30, 60, 100));
    h.Saturation(510);  // a + 2 (v - a), clamped
    EXPECT_EQ(h.GetPixel(0, 0), bgr(0, 57, 137));
}

TEST(TzFastBmp, SharpenZeroTakesTheMeanOfTheFourNeighboursInTheDesignsOrder) {
    // Worked by hand: the left neighbour and the row above are already sharpened; row 1
    // stands above row 0; the last column and row look back.
    TzFastBmp f = greyPicture({{0, 0, 0}, {0, 100, 0}, {0, 0, 0}});
    // With weight 0 the divisor is 4. The centre becomes (left 50 + right 0 + up 50 + down 0) div
    // 4 = 25, where left and up have already been rewritten in place.
    f.Sharpen(0);
    EXPECT_EQ(redChannel(f), (std::vector<std::vector<int>>{{0, 50, 25}, {50, 25, 18}, {25, 18, 18}}));
}

TEST(TzFastBmp, SharpenWeighsThePixel) {
    TzFastBmp f = greyPicture({{10, 10, 10}, {10, 90, 10}, {10, 10, 10}});
    // Weight 4 gives divisor 8 and counts the centre four times. 4 x 90 = 360 alone exceeds 8 x
    // 40, so the centre stays above 40.
    f.Sharpen(4);
    // Centre: (left, already sharpened + right 10 + up, already sharpened + down 10 + 4 x 90) div 8.
    const auto r = redChannel(f);
    EXPECT_EQ(r[1][1], (r[1][0] + 10 + r[0][1] + 10 + 4 * 90) / 8);
    EXPECT_GT(r[1][1], 40);
}

TEST(TzFastBmp, SharpenOutsideItsWorkingRangeChangesNothing) {
    TzFastBmp f = greyPicture({{0, 10}, {20, 30}});
    const auto before = redChannel(f);
    // Weight -4 would make the divisor 4 + w zero, and neither -4 nor -1 may change any pixel.
    f.Sharpen(-4);  // would divide by zero
    f.Sharpen(-1);
    EXPECT_EQ(redChannel(f), before);
    // A single row, or a single pixel, has no row above or below. Sharpen must still run, and the
    // lone 77 keeps its value.
    TzFastBmp line = greyPicture({{0, 40, 80}});  // one row: no row above or below
    line.Sharpen(0);
    TzFastBmp dot = greyPicture({{77}});
    dot.Sharpen(0);
    EXPECT_EQ(redChannel(dot)[0][0], 77);
}

// The lone 200 in the corner falls to 50 and spreads into every other pixel, down to 3 at the far
// end of the first row and 5 in the far corner.
TEST(TzFastBmp, BlurAveragesTheDiagonalSamplesWrittenAtOnce) {
    TzFastBmp f = greyPicture({{200, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    f.Blur(1);
    EXPECT_EQ(redChannel(f), (std::vector<std::vector<int>>{{50, 12, 3}, {15, 13, 3}, {7, 6, 5}}));
}

TEST(TzFastBmp, BlurZeroAndBlurBeyondThePictureChangeNothing) {
    TzFastBmp f = greyPicture({{1, 50, 200}, {90, 3, 7}});
    const auto before = redChannel(f);
    f.Blur(0);
    EXPECT_EQ(redChannel(f), before);
    // A radius of at least the width and the height leaves every pixel unchanged, as Blur(0) does.
    f.Blur(3);  // at least the width and the height: every sample is the pixel itself
    EXPECT_EQ(redChannel(f), before);
}

// GaussianBlur(2) must match Blur(2), Blur(1) and Blur(0) run in that order.
TEST(TzFastBmp, GaussianBlurRunsBlurDownToZero) {
    const std::vector<std::vector<int>> v = {{200, 0, 0, 9}, {0, 0, 70, 0}, {0, 30, 0, 0}, {5, 0, 0, 255}};
    TzFastBmp a = greyPicture(v);
    TzFastBmp b = greyPicture(v);
    a.GaussianBlur(2);
    b.Blur(2);
    b.Blur(1);
    b.Blur(0);
    EXPECT_EQ(redChannel(a), redChannel(b));
}

// Noise amounts of 1, 0 and a negative value all leave the pixels unchanged.
TEST(TzFastBmp, NoiseOfOneChangesNothing) {
    TzFastBmp f = greyPicture({{0, 128, 255}});
    const auto before = redChannel(f);
    f.ColorNoise(1);
    f.BWNoise(1);
    f.ColorNoise(0);
    f.BWNoise(-5);
    EXPECT_EQ(redChannel(f), before);
}

TEST(TzFastBmp, NoiseStaysInItsRangeAndBlackAndWhiteNoiseKeepsGreyGrey) {
    // A fixed seed makes the noise sequence repeatable. Black-and-white noise adds one offset to
    // all three channels, so grey stays grey, and at 50 the offset lies in -25..24. Colour noise
    // draws each channel separately, so some pixels end up with red different from green.
    TzFastBmp::SetRandSeed(7);
    TzFastBmp f(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            f.SetPixel(x, y, bgr(100, 100, 100));
    TzFastBmp g = f;
    f.BWNoise(50);
    g.ColorNoise(50);
    bool changed = false;
    bool coloured = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const TColor c = f.GetPixel(x, y);
            const int r = c & 0xFF, gg = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            EXPECT_TRUE(r == gg && gg == b);
            EXPECT_GE(r, 75);  // 100 + 0 - 25
            EXPECT_LE(r, 124);  // 100 + 49 - 25
            changed |= r != 100;
            const TColor d = g.GetPixel(x, y);
            coloured |= (d & 0xFF) != ((d >> 8) & 0xFF);
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_GE((d >> (8 * ch)) & 0xFF, 75);
                EXPECT_LE((d >> (8 * ch)) & 0xFF, 124);
            }
        }
    EXPECT_TRUE(changed);
    EXPECT_TRUE(coloured);
}

}  // namespace
