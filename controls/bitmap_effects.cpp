/*
 * Applies pixel operations to QImage bitmaps, mostly by converting into a TzFastBmp, editing its
 * rows of three bytes per pixel and converting back. eachPixel is the shared loop for the colour
 * changes and skips key-coloured pixels when asked; RasterBitmap and RotateBitmap set pixels
 * through TzFastBmp directly, while flips, colour replacement and transparent drawing work on
 * QImage scan lines. Levels are computed in integers with halves rounded to the even neighbour.
 * Key colours are packed red in the low byte, and an invalid QColor matches no pixel.
 */
#include "controls/bitmap_effects.h"

#include "platform/delphi.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace ctl {

namespace {

// n / 100 rounded to the nearest integer, halves to the even neighbour (n >= 0).
int roundHundredths(int n) {
    // Example: 12750 (50 percent times 255) gives q 127 and r 50; 127 is odd, so the result is
    // 128. 7650 (pure red's grey) gives 76 and r 50; 76 is even and stays.
    int q = n / 100;
    const int r = n % 100;
    if (r > 50 || (r == 50 && (q & 1)))
        ++q;
    return q;
}

TColor keyTColor(const QColor& key) {
    if (!key.isValid())
        return -1;  // a system colour: no pixel has it
    // -1 can never equal a packed colour, so it disables matching.
    return key.red() | (key.green() << 8) | (key.blue() << 16);
}

// Runs fn(pixel bytes b, g, r) over every pixel whose colour is not protected.
template <class Fn>
void eachPixel(QImage& bmp, bool saveBack, const QColor& key, Fn&& fn) {
    if (bmp.isNull() || bmp.height() == 0)
        return;
    TzFastBmp fast(bmp);
    // Without saveBack no pixel is protected, whatever the key.
    const TColor k = saveBack ? keyTColor(key) : -1;
    for (int y = 0; y < fast.Height(); ++y) {
        // Each row holds blue, green, red per pixel; the key test repacks them in keyTColor's
        // order before comparing.
        uint8_t* p = fast.CalcSet()[y];
        for (int x = 0; x < fast.Width(); ++x, p += 3) {
            if (saveBack && k >= 0 && (p[2] | (p[1] << 8) | (p[0] << 16)) == k)
                continue;
            fn(p);
        }
    }
    bmp = fast.ToImage();
}

}  // namespace

int PercentLevel(int percent) {
    // Out-of-range percentages are clamped first: 150 behaves as 100 and gives 255.
    return roundHundredths(std::clamp(percent, 0, 100) * 255);
}

int GreyLevel(int red, int green, int blue) {
    return roundHundredths(30 * red + 59 * green + 11 * blue);
}

bool HasKeyColour(QRgb pixel, const QColor& key) {
    return key.isValid() && qRed(pixel) == key.red() && qGreen(pixel) == key.green() && qBlue(pixel) == key.blue();
}

void DarkenBitmap(QImage& bmp, bool saveBack, int percent, const QColor& key) {
    const int level = PercentLevel(percent);
    eachPixel(bmp, saveBack, key, [level](uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>(std::max(p[c] - level, 0));
    });
}

void LightenBitmap(QImage& bmp, bool saveBack, int percent, const QColor& key) {
    const int level = PercentLevel(percent);
    eachPixel(bmp, saveBack, key, [level](uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>(std::min(p[c] + level, 255));
    });
}

void GreyScaleBitmap(QImage& bmp, bool saveBack, const QColor& key) {
    eachPixel(bmp, saveBack, key, [](uint8_t* p) {
        const uint8_t g = static_cast<uint8_t>(GreyLevel(p[2], p[1], p[0]));
        p[0] = p[1] = p[2] = g;
    });
}

void BWBitmap(QImage& bmp) {
    // Monochrome formats already hold only black and white, so they are returned unchanged.
    if (bmp.isNull() || bmp.format() == QImage::Format_Mono || bmp.format() == QImage::Format_MonoLSB)
        return;
    eachPixel(bmp, false, QColor(), [](uint8_t* p) {
        // 383 is just above half of 765; example: (128, 128, 127) sums to 383 and turns white,
        // (128, 127, 127) turns black.
        const uint8_t v = (p[0] + p[1] + p[2] >= 383) ? 255 : 0;
        p[0] = p[1] = p[2] = v;
    });
}

void FilterBitmap(QImage& bmp, const std::function<void(TzFastBmp&)>& filter) {
    if (bmp.isNull() || bmp.height() == 0)
        return;
    TzFastBmp fast(bmp);
    filter(fast);
    bmp = fast.ToImage();
}

bool RasterHit25(int x, int y) {
    // Example: row 0 hits x = 1, 5, 9 and row 1 hits x = 3, 7, 11, so each 4 x 2 block gets two of
    // its eight pixels.
    return ((y & 1) == 1 && x % 4 == 3) || ((y & 1) == 0 && x % 4 == 1);
}

void RasterBitmap(QImage& bmp, const QColor& colour, TzRast pattern) {
    if (bmp.isNull() || bmp.height() == 0)
        return;
    TzFastBmp fast(bmp);
    // An invalid colour rasters in black.
    const TColor c = keyTColor(colour.isValid() ? colour : QColor(Qt::black));
    const int w = fast.Width();
    const int h = fast.Height();
    switch (pattern) {
    case Rast25:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (RasterHit25(x, y))
                    fast.SetPixel(x, y, c);
        break;
    case Rast50:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x + y) & 1)
                    fast.SetPixel(x, y, c);
        break;
    // The loops stop at width - 2 and height - 2 so the added right and lower neighbours stay
    // inside the bitmap.
    case Rast75:
        for (int y = 0; y <= h - 2; ++y)
            for (int x = 0; x <= w - 2; ++x)
                if (RasterHit25(x, y)) {
                    fast.SetPixel(x, y, c);
                    fast.SetPixel(x + 1, y, c);
                    fast.SetPixel(x, y + 1, c);
                }
        break;
    }
    bmp = fast.ToImage();
}

void RotateBitmap(const QImage& source, QImage& destination, int degrees) {
    if (destination.isNull() || source.isNull())
        return;
    const TzFastBmp src(source);
    TzFastBmp dst(destination);
    const int dw = dst.Width();
    const int dh = dst.Height();
    // c is half the larger destination side; with the four mirrored copies below, offsets up to c
    // - 1 each way around the destination centre are filled.
    const int c = std::max(dw, dh) / 2;
    const int scx = src.Width() / 2;
    const int scy = src.Height() / 2;
    const int dcx = dw / 2;
    const int dcy = dh / 2;
    const double turn = degrees * std::numbers::pi / 180.0;
    auto copy = [&](int sx, int sy, int dx, int dy) {
        // Source reads that GetPixel reports as -1 leave the destination pixel as it was.
        const TColor colour = src.GetPixel(sx, sy);
        if (colour != -1)
            dst.SetPixel(dx, dy, colour);
    };
    for (int i = 0; i < c; ++i) {
        for (int d = 0; d < c; ++d) {
            // Each destination offset (i, d) is turned back by its own angle plus the rotation to
            // find its source; i = 0 takes a right angle in place of atan of a division by zero.
            // Example at 0 degrees: i = 1, d = 0 gives r 1, f 1, g 0, copying source (scx + 1,
            // scy) to destination (dcx + 1, dcy).
            const double a = turn + (i != 0 ? std::atan(static_cast<double>(d) / i) : std::numbers::pi / 2);
            const int r = static_cast<int>(delphi::Round(std::sqrt(static_cast<double>(i) * i + static_cast<double>(d) * d)));
            const int f = static_cast<int>(delphi::Round(std::cos(a) * r));
            const int g = static_cast<int>(delphi::Round(r * std::sin(a)));
            copy(scx + f, scy + g, dcx + i, dcy + d);
            // The other three copies reuse f and g for the same point turned by 90, 180 and 270
            // degrees.
            copy(scx - f, scy - g, dcx - i, dcy - d);
            copy(scx + g, scy - f, dcx + d, dcy - i);
            copy(scx - g, scy + f, dcx - d, dcy + i);
        }
    }
    destination = dst.ToImage();
}

void FlipBitmap(QImage& bmp) {
    if (!bmp.isNull())
        bmp = bmp.mirrored(false, true);
}

void MirrorBitmap(QImage& bmp) {
    if (!bmp.isNull())
        bmp = bmp.mirrored(true, false);
}

void ReplaceBitmapColor(QImage& bmp, const QColor& oldColour, const QColor& newColour) {
    if (bmp.isNull() || !oldColour.isValid())
        return;
    // Conversion to RGB32 drops any alpha, so the replacement is written fully opaque.
    QImage result = bmp.convertToFormat(QImage::Format_RGB32);
    const QRgb replacement = qRgb(newColour.red(), newColour.green(), newColour.blue());
    for (int y = 0; y < result.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if (HasKeyColour(line[x], oldColour))
                line[x] = replacement;
    }
    bmp = result;
}

QImage TransparentCopy(const QImage& bmp, const QColor& key) {
    // ARGB32 so alpha can be set per pixel: key pixels become 0 (transparent black) and all others
    // are forced to full alpha.
    QImage result = bmp.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            line[x] = HasKeyColour(line[x], key) ? 0 : (line[x] | 0xFF000000u);
    }
    return result;
}

void DrawTransparentBitmap(QPainter& canvas, const QImage& bmp, int x, int y, const QColor& key) {
    if (bmp.isNull())
        return;
    canvas.drawImage(x, y, TransparentCopy(bmp, key));
}

}  // namespace ctl
