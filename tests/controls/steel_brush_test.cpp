/*
 * Tests the shared 8 by 8 steel pattern, which is silver with white dots wherever both the column
 * and the row are odd. Every call must return the same instance, and the brush must tile the
 * pattern from the painter's origin.
 */
#include "controls/steel_brush.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QRgb silver = qRgb(192, 192, 192);
const QRgb white = qRgb(255, 255, 255);

TEST(SteelBrush, SilverWithSixteenWhiteDotsOnOddColumnsOfOddRows) {
    const QImage& brush = ctl::SteelBrush();
    ASSERT_EQ(brush.size(), QSize(8, 8));
    int whites = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool dot = (x % 2 == 1) && (y % 2 == 1);
            EXPECT_EQ(brush.pixel(x, y), dot ? white : silver) << x << "," << y;
            // Counting the whites confirms 4 odd columns times 4 odd rows, giving 16 dots.
            whites += brush.pixel(x, y) == white;
        }
    EXPECT_EQ(whites, 16);
    EXPECT_EQ(brush.pixel(1, 1), white);
    EXPECT_EQ(brush.pixel(0, 0), silver);
}

TEST(SteelBrush, TheSharedPatternIsBuiltOnce) {
    EXPECT_EQ(&ctl::SteelBrush(), &ctl::SteelBrush());
}

TEST(SteelBrush, FillTilesThePatternFromTheOrigin) {
    QImage image(20, 12, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        // Each pixel must equal the pattern at (x % 8, y % 8), so the 20 by 12 fill starts new
        // tiles at columns 8 and 16 and at row 8.
        p.fillRect(image.rect(), ctl::SteelPatternBrush());
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), ctl::SteelBrush().pixel(x % 8, y % 8)) << x << "," << y;
}

}  // namespace
