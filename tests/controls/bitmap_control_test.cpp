// the bitmap control and its image operations.
#include "controls/bitmap_control.h"
#include "support/recording_notifier.h"

#include <QCoreApplication>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using namespace ctl;

// Builds a w by h RGB32 picture filled with one colour, the starting point for most effect tests.
QImage solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// A picture whose every pixel differs: (x * 40, y * 40, 7).
QImage distinct(int w, int h) {
    // Channels x * 40 and y * 40 stay within 0..255 for x and y up to 6 (6 * 40 = 240). Every
    // picture here is at most 5 wide and high, so no two pixels share a colour.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 40, y * 40, 7));
    return img;
}

// Forces alpha to 0xFF so the pixel compares equal to qRgb values, which are always opaque,
// whatever alpha the image holds.
QRgb px(const QImage& img, int x, int y) { return img.pixel(x, y) | 0xFF000000u; }

// PercentLevel maps 0..100 onto 0..255 and sends halves to the even neighbour: 50 gives 127.5,
// which becomes 128, and 30 gives 76.5, which becomes 76. The GreyLevel halves in the comments
// imply weights of 0.30, 0.59 and 0.11 on red, green and blue.
TEST(BitmapLevels, PercentAndGreyLevelsRoundHalvesToEven) {
    EXPECT_EQ(PercentLevel(50), 128);  // 127.5
    EXPECT_EQ(PercentLevel(100), 255);
    EXPECT_EQ(PercentLevel(0), 0);
    EXPECT_EQ(PercentLevel(10), 26);   // 25.5
    EXPECT_EQ(PercentLevel(30), 76);   // 76.5
    EXPECT_EQ(PercentLevel(150), 255); // held to 0 .. 100
    EXPECT_EQ(GreyLevel(255, 0, 0), 76);   // 76.5
    EXPECT_EQ(GreyLevel(0, 255, 0), 150);  // 150.45
    EXPECT_EQ(GreyLevel(0, 0, 255), 28);   // 28.05
    EXPECT_EQ(GreyLevel(255, 255, 255), 255);
}

// Darken subtracts PercentLevel(level) from each channel and stops at 0. At 50, 200 - 128 = 72,
// and 100 - 128 drops to 0. Lighten adds the level and stops at 255: 100 + 128 = 228, 200 + 128 is
// held at 255, and 0 + 128 = 128.
TEST(BitmapEffects, DarkenSubtractsTheRoundedLevel) {
    QImage img = solid(2, 2, QColor(200, 100, 20));
    DarkenBitmap(img, false, 50, QColor());
    EXPECT_EQ(px(img, 1, 1), qRgb(72, 0, 0));
    QImage all = solid(2, 2, QColor(255, 255, 255));
    DarkenBitmap(all, false, 100, QColor());
    EXPECT_EQ(px(all, 0, 0), qRgb(0, 0, 0));
    QImage light = solid(2, 2, QColor(1, 2, 3));
    LightenBitmap(light, false, 100, QColor());
    EXPECT_EQ(px(light, 0, 0), qRgb(255, 255, 255));
    QImage half = solid(1, 1, QColor(100, 200, 0));
    LightenBitmap(half, false, 50, QColor());
    EXPECT_EQ(px(half, 0, 0), qRgb(228, 255, 128));
}

// With the second argument true, pixels equal to the given key colour keep their value. White
// survives Darken while the 200 grey becomes 200 - 128 = 72. With the grey as key, Lighten keeps
// it at 200, and the white stays 255 because 255 + 26 is held there.
TEST(BitmapEffects, SaveBackKeepsPixelsOfTheKeyColour) {
    QImage img = solid(2, 1, QColor(clWhite));
    img.setPixel(1, 0, qRgb(200, 200, 200));
    QImage a = img, b = img, c = img;
    DarkenBitmap(a, true, 50, QColor(clWhite));
    LightenBitmap(b, true, 10, QColor(200, 200, 200));
    GreyScaleBitmap(c, true, QColor(200, 200, 200));
    EXPECT_EQ(px(a, 0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(px(a, 1, 0), qRgb(72, 72, 72));
    EXPECT_EQ(px(b, 1, 0), qRgb(200, 200, 200));
    EXPECT_EQ(px(b, 0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(px(c, 1, 0), qRgb(200, 200, 200));
}

// Each primary turns into the grey of its own GreyLevel, the same 76, 150 and 28 as in the level
// test.
TEST(BitmapEffects, GreyScaleOfThePrimaries) {
    QImage img(3, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 255, 0));
    img.setPixel(2, 0, qRgb(0, 0, 255));
    GreyScaleBitmap(img, false, QColor());
    EXPECT_EQ(px(img, 0, 0), qRgb(76, 76, 76));
    EXPECT_EQ(px(img, 1, 0), qRgb(150, 150, 150));
    EXPECT_EQ(px(img, 2, 0), qRgb(28, 28, 28));
}

// A pixel turns white when its channel sum is 383 or more and black at 382 or less, so the split
// lies at half of 3 x 255 = 765.
TEST(BitmapEffects, BlackAndWhiteTakesTheNearerOfBlackAndWhite) {
    QImage img(4, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));      // 255: black
    img.setPixel(1, 0, qRgb(0, 255, 255));    // 510: white
    img.setPixel(2, 0, qRgb(128, 128, 127));  // 383: white
    img.setPixel(3, 0, qRgb(128, 127, 127));  // 382: black
    BWBitmap(img);
    EXPECT_EQ(px(img, 0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(px(img, 1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(px(img, 2, 0), qRgb(255, 255, 255));
    EXPECT_EQ(px(img, 3, 0), qRgb(0, 0, 0));
    // A picture already in Format_Mono passes through with its format unchanged.
    QImage mono(8, 1, QImage::Format_Mono);
    mono.fill(1);
    BWBitmap(mono);
    EXPECT_EQ(mono.format(), QImage::Format_Mono);  // already monochrome: left as it is
}

// RasterHit25 marks one pixel in four, for example (1, 0) and (5, 0) in row 0 and (3, 1) in row 1.
// Over 8 x 4 that makes 8 hits. Rast50 paints the key where x + y is odd, 16 of 32.
TEST(BitmapEffects, RasterPatterns) {
    EXPECT_TRUE(RasterHit25(1, 0));
    EXPECT_TRUE(RasterHit25(5, 0));
    EXPECT_TRUE(RasterHit25(3, 1));
    EXPECT_FALSE(RasterHit25(1, 1));
    EXPECT_FALSE(RasterHit25(0, 0));
    // Magenta never occurs in the black picture, so counting key pixels counts exactly the raster
    // positions.
    const QRgb key = qRgb(255, 0, 255);
    QImage a = solid(8, 4, Qt::black), b = a, c = a;
    RasterBitmap(a, QColor(key), Rast25);
    RasterBitmap(b, QColor(key), Rast50);
    RasterBitmap(c, QColor(key), Rast75);
    int n25 = 0, n50 = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(px(a, x, y) == key, RasterHit25(x, y)) << x << "," << y;
            EXPECT_EQ(px(b, x, y) == key, ((x + y) & 1) == 1) << x << "," << y;
            n25 += px(a, x, y) == key;
            n50 += px(b, x, y) == key;
        }
    EXPECT_EQ(n25, 8);
    EXPECT_EQ(n50, 16);
    // Rast75: each Rast25 position up to width - 2, height - 2 with its right and lower neighbour.
    EXPECT_EQ(px(c, 1, 0), key);
    EXPECT_EQ(px(c, 2, 0), key);
    EXPECT_EQ(px(c, 1, 1), key);
    EXPECT_EQ(px(c, 3, 1), key);
    EXPECT_EQ(px(c, 4, 1), key);
    EXPECT_EQ(px(c, 3, 2), key);
    // (0, 0) is neither a Rast25 position nor the right or lower neighbour of one, so it keeps its
    // black.
    EXPECT_EQ(px(c, 0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(px(c, 7, 3), qRgb(0, 0, 0));  // (7, 3) is past width - 2
}

TEST(BitmapEffects, RotateNinetyTurnsASquareAQuarterTurn) {
    const QImage src = distinct(5, 5);
    QImage dst = solid(5, 5, QColor(clWhite));
    RotateBitmap(src, dst, 90);
    // Offsets from the centre (2, 2): the source pixel at (sx, sy) lands at (sy, -sx).
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // For example, destination offset (1, 0) reads source offset (0, 1): the pixel right
            // of the centre comes from the one below it.
            const int sx = -dy, sy = dx;
            EXPECT_EQ(px(dst, 2 + dx, 2 + dy), px(src, 2 + sx, 2 + sy)) << dx << "," << dy;
        }
    // c = 5 div 2: the outer ring receives nothing and keeps the key colour fill.
    EXPECT_EQ(px(dst, 0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(px(dst, 4, 2), qRgb(255, 255, 255));
}

// On a 9 x 9 destination the 3 x 3 source lands around the centre, so (4, 4) takes the source
// centre (1, 1). The corner (0, 0) has no source pixel and keeps the teal fill already in the
// destination.
TEST(BitmapEffects, RotateKeepsTheFillWhereTheSourceLiesOutside) {
    const QImage src = distinct(3, 3);
    QImage dst = solid(9, 9, QColor(clTeal));
    RotateBitmap(src, dst, 45);
    EXPECT_EQ(px(dst, 0, 0), QColor(clTeal).rgb());
    EXPECT_EQ(px(dst, 4, 4), px(src, 1, 1));
}

// Flip swaps rows top to bottom, so (0, 0) takes (0, 2); Mirror swaps columns, so (0, 0) takes (3,
// 0). Applying either one twice gives back a QImage equal to the source.
TEST(BitmapEffects, FlipAndMirrorTwiceRestoreThePicture) {
    const QImage src = distinct(4, 3);
    QImage a = src;
    FlipBitmap(a);
    EXPECT_EQ(px(a, 0, 0), px(src, 0, 2));
    EXPECT_EQ(px(a, 3, 2), px(src, 3, 0));
    FlipBitmap(a);
    EXPECT_EQ(a, src);
    QImage b = src;
    MirrorBitmap(b);
    EXPECT_EQ(px(b, 0, 0), px(src, 3, 0));
    MirrorBitmap(b);
    EXPECT_EQ(b, src);
}

// Only an exact colour match changes. (10, 20, 31) differs from the target by one in blue and is
// left alone.
TEST(BitmapEffects, ReplaceColourChangesExactlyThatColour) {
    QImage img = solid(2, 1, QColor(10, 20, 30));
    img.setPixel(1, 0, qRgb(10, 20, 31));
    ReplaceBitmapColor(img, QColor(10, 20, 30), QColor(clRed));
    EXPECT_EQ(px(img, 0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(px(img, 1, 0), qRgb(10, 20, 31));
}

// The bitmap is drawn with its corner at (1, 1). Its white key pixel lands on (1, 1) and lets the
// navy show through, its red pixel (1, 1) lands on (2, 2), and (0, 0) lies outside the drawn area.
TEST(BitmapEffects, TransparentDrawingKeepsTheBackgroundUnderTheKeyColour) {
    QImage bg = solid(4, 4, QColor(clNavy));
    QImage bmp = solid(2, 2, QColor(clWhite));
    bmp.setPixel(1, 1, qRgb(255, 0, 0));
    QPainter p(&bg);
    DrawTransparentBitmap(p, bmp, 1, 1, QColor(clWhite));
    // Painting is ended before any pixel of bg is read.
    p.end();
    EXPECT_EQ(px(bg, 1, 1), QColor(clNavy).rgb());
    EXPECT_EQ(px(bg, 2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(px(bg, 0, 0), QColor(clNavy).rgb());
}

// Each operation must accept a null QImage: there are no pixels to change, and the image stays
// null.
TEST(BitmapEffects, OperationsOnAnEmptyBitmapDoNothing) {
    QImage empty;
    DarkenBitmap(empty, true, 50, QColor(clWhite));
    GreyScaleBitmap(empty, false, QColor());
    BWBitmap(empty);
    RasterBitmap(empty, QColor(clWhite), Rast50);
    FlipBitmap(empty);
    FilterBitmap(empty, [](TzFastBmp& f) { f.Blur(3); });
    EXPECT_TRUE(empty.isNull());
}

// ---- The control ----

TEST(TzBitmap, Defaults) {
    // Without a bitmap the control is 30 x 30, transparent, with white as its key colour and
    // automatic key off.
    TzBitmap b;
    EXPECT_EQ(b.width(), 30);
    EXPECT_EQ(b.height(), 30);
    EXPECT_FALSE(b.AutoBackColor());
    EXPECT_FALSE(b.RealTransparent());
    EXPECT_TRUE(b.Transparent());
    EXPECT_EQ(b.TransparentColor(), QColor(clWhite));
    EXPECT_EQ(b.DrawType(), bdDrawNormal);
    EXPECT_FALSE(b.HasRows());
}

// Only with bdDrawNormal does SetBitMap resize the control to the bitmap, and a null bitmap
// resizes it to 30 x 30.
TEST(TzBitmap, NormalBitmapsSizeTheControlAndAnEmptyOneGives30By30) {
    TzBitmap b;
    b.SetBitMap(solid(40, 20, Qt::red));
    EXPECT_EQ(b.size(), QSize(40, 20));
    b.SetBitMap(QImage());
    EXPECT_EQ(b.size(), QSize(30, 30));
    // Stretch is chosen before the resize, so the following SetBitMap leaves the 364 x 130 size
    // alone.
    b.SetDrawType(bdDrawStretch);
    b.resize(364, 130);
    b.SetBitMap(solid(10, 10, Qt::red));
    EXPECT_EQ(b.size(), QSize(364, 130));  // only bdDrawNormal takes the bitmap's size
}

// The automatic key is the bottom-left pixel (0, height - 1), here (0, 3). Setting a key colour
// explicitly turns the automatic key off.
TEST(TzBitmap, SettingTheKeyColourSwitchesAutomaticKeyOff) {
    TzBitmap b;
    QImage img = solid(4, 4, Qt::red);
    img.setPixel(0, 3, qRgb(1, 2, 3));
    b.SetBitMap(img);
    b.SetAutoBackColor(true);
    EXPECT_EQ(b.TransparentColor(), QColor(1, 2, 3));  // the bottom-left pixel
    b.SetTransparentColor(QColor(clLime));
    EXPECT_FALSE(b.AutoBackColor());
    EXPECT_EQ(b.TransparentColor(), QColor(clLime));
}

// Darken takes the automatic key again before working. The bottom-left pixel was changed to 50
// after SetAutoBackColor, so the key becomes 50 and that pixel is kept. (1, 1) goes to 200 -
// PercentLevel(10) = 200 - 26 = 174.
TEST(TzBitmap, ImageOperationsTakeTheAutomaticKeyColourFirst) {
    TzBitmap b;
    QImage img = solid(4, 4, QColor(200, 200, 200));
    img.setPixel(0, 3, qRgb(10, 10, 10));
    b.SetBitMap(img);
    b.SetAutoBackColor(true);
    b.BitMap().setPixel(0, 3, qRgb(50, 50, 50));  // drawn on by code after the key was taken
    b.Darken(true, 10);
    EXPECT_EQ(b.TransparentColor(), QColor(50, 50, 50));
    EXPECT_EQ(px(b.BitMap(), 0, 3), qRgb(50, 50, 50));  // protected
    EXPECT_EQ(px(b.BitMap(), 1, 1), qRgb(174, 174, 174));
}

// Transparent rendering replaces key-colour pixels with the control colour. Opaque rendering draws
// the bitmap as it is. With realTransparent the key pixels get alpha 0, so whatever is behind the
// control shows.
TEST(TzBitmap, RenderingOpaqueTransparentAndRealTransparent) {
    BitmapLook look;
    look.width = 3;
    look.height = 1;
    look.bitmap = solid(3, 1, QColor(clWhite));
    look.bitmap.setPixel(1, 0, qRgb(255, 0, 0));
    look.colour = QColor(clAqua);
    // Transparent (default): the key colour becomes the control's colour.
    QImage out = RenderBitmapControl(look);
    EXPECT_EQ(out.pixel(0, 0), QColor(clAqua).rgb());
    EXPECT_EQ(out.pixel(1, 0), qRgb(255, 0, 0));
    // Opaque.
    look.transparent = false;
    EXPECT_EQ(RenderBitmapControl(look).pixel(0, 0), qRgb(255, 255, 255));
    // A system key colour draws opaque.
    look.transparent = true;
    // An invalid QColor as key makes rendering behave as opaque, so the white pixel stays white.
    look.keyColour = QColor();
    EXPECT_EQ(RenderBitmapControl(look).pixel(0, 0), qRgb(255, 255, 255));
    // RealTransparent: the parent shows.
    look.keyColour = QColor(clWhite);
    look.realTransparent = true;
    out = RenderBitmapControl(look);
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(out.pixel(1, 0), qRgb(255, 0, 0));
}

// A default look renders white. When centred, the offset is ((7 - 3) div 2, (5 - 3) div 2) = (2,
// 1), so the red 3 x 3 covers x 2..4 and y 1..3, and (1, 1) and (5, 3) show the teal key. Stretch
// scales the bitmap over the whole 7 x 5, so even (6, 4) is red.
TEST(TzBitmap, RenderingWithoutABitmapIsWhiteAndCentredPicturesSitOnTheKeyColour) {
    BitmapLook empty;
    EXPECT_EQ(RenderBitmapControl(empty).pixel(5, 5), qRgb(255, 255, 255));
    BitmapLook look;
    look.width = 7;
    look.height = 5;
    look.bitmap = solid(3, 3, Qt::red);
    look.drawType = bdDrawCenter;
    look.transparent = false;
    look.keyColour = QColor(clTeal);
    const QImage out = RenderBitmapControl(look);
    EXPECT_EQ(out.pixel(1, 1), QColor(clTeal).rgb());
    EXPECT_EQ(out.pixel(2, 1), qRgb(255, 0, 0));  // at ((7 - 3) div 2, (5 - 3) div 2)
    EXPECT_EQ(out.pixel(4, 3), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(5, 3), QColor(clTeal).rgb());
    look.drawType = bdDrawStretch;
    EXPECT_EQ(RenderBitmapControl(look).pixel(6, 4), qRgb(255, 0, 0));
}

// Each flip and mirror pair restores the bitmap. A 90-degree turn keeps 5 x 5 but leaves the
// corner in the white key fill, which ReplaceColor then turns black. The filter calls after that
// only need to keep the size.
TEST(TzBitmap, ControlOperationsWorkOnItsBitmap) {
    TzBitmap b;
    b.SetBitMap(distinct(5, 5));
    const QImage before = b.BitMap();
    b.Flip();
    b.Flip();
    b.Mirror();
    b.Mirror();
    EXPECT_EQ(b.BitMap(), before);
    b.Rotate(90);
    EXPECT_EQ(b.BitMap().size(), QSize(5, 5));
    EXPECT_EQ(px(b.BitMap(), 0, 0), qRgb(255, 255, 255));  // the key colour fill
    b.ReplaceColor(QColor(clWhite), QColor(clBlack));
    EXPECT_EQ(px(b.BitMap(), 0, 0), qRgb(0, 0, 0));
    b.GreyScale(false);
    b.BW();
    b.Contrast(10);
    b.Saturation(0);
    b.Sharpen(1);
    b.Blur(1);
    b.GaussianBlur(1);
    b.ColorNoise(3);
    b.BWNoise(3);
    b.Raster(Rast25);
    EXPECT_EQ(b.BitMap().size(), QSize(5, 5));
}

// The control is 20 x 10 but has no bitmap. Rotate, Darken, Raster, Flip and ReplaceColor all
// leave the bitmap null rather than creating one at the control's size.
TEST(TzBitmap, OperationsOnAnEmptyBitmapLeaveItEmpty) {
    TzBitmap b;
    b.resize(20, 10);
    b.Rotate(90);
    b.Darken(false, 50);
    b.Raster(Rast50);
    b.Flip();
    b.ReplaceColor(QColor(clWhite), QColor(clBlack));
    EXPECT_FALSE(b.HasRows());
    EXPECT_TRUE(b.BitMap().isNull());
}

// The handler counts its call and then throws. grab must not throw and must still show the red
// bitmap. The failure text reaches the notifier only after processEvents, so the report is
// delivered through the event queue.
TEST(TzBitmap, PaintFiresOnPaintAndAnExceptionThereIsReported) {
    testsupport::ScopedNotifier notifier;
    TzBitmap b;
    b.SetBitMap(solid(4, 4, Qt::red));
    int paints = 0;
    b.OnPaint = [&] {
        ++paints;
        throw std::runtime_error("paint handler failed");
    };
    QImage shot;
    EXPECT_NO_THROW(shot = b.grab().toImage());
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(shot.pixel(1, 1), qRgb(255, 0, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.recorder.messages(), QStringList{"paint handler failed"});
}

}  // namespace
