#pragma once
// TzFastBmp, a picture held as a 24-bit top-down pixel buffer
// with a table of row pointers, so that pixel loops run over memory instead of through a
// drawing canvas. Bounds-tested pixel access, whole-row access, in-place filters and one
// blit to a painter. The image operations of bitmap_effects.h are built on it.
//
// Row layout: stride = 3 x Width + (Width mod 4) bytes (the row rounded up to a multiple of
// four); a pixel is three bytes in the order blue, green, red.

#include "controls/system_colors.h"

#include <QImage>
#include <cstdint>
#include <vector>

class QPainter;

namespace ctl {

class TzFastBmp {
public:
    // Create(Width, Height): a picture of that size, black (the design leaves it undefined
    // until written). A negative size is taken as 0.
    TzFastBmp(int width, int height);
    // CreateFromBmp: a copy of the bitmap's pixels in the 24-bit format (alpha dropped).
    explicit TzFastBmp(const QImage& bmp);
    static TzFastBmp CreateFromBmp(const QImage& bmp) { return TzFastBmp(bmp); }

    TzFastBmp(const TzFastBmp& other);
    TzFastBmp& operator=(const TzFastBmp& other);
    TzFastBmp(TzFastBmp&& other) noexcept;
    TzFastBmp& operator=(TzFastBmp&& other) noexcept;

    // The row length in bytes for a width.
    static int Stride(int width) { return 3 * width + (width % 4); }

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    // Height x stride: the pixel memory in bytes.
    int Size() const { return fSize; }
    // The row stride in bytes.
    int RowI() const { return fRowI; }
    uint8_t* Bits() { return fBits.data(); }
    const uint8_t* Bits() const { return fBits.data(); }
    // The row table: CalcSet()[y] = Bits() + y x stride.
    uint8_t* const* CalcSet() const { return fCalcSet.data(); }

    // Outside 0 <= x < Width, 0 <= y < Height nothing happens; a system colour is resolved.
    void SetPixel(int x, int y, TColor color);
    // The pixel as a TColor (0x00BBGGRR); -1 outside the picture.
    TColor GetPixel(int x, int y) const;

    // The row pointer. The design does not test y; here a row outside the picture gives
    // nullptr and the copies below do nothing.
    uint8_t* GetLine(int y);
    // Copies Width x 3 bytes from line into row y.
    void SetLine(int y, const void* line);
    // Copies row y (Width x 3 bytes) into line.
    void GetScanLine(int y, void* line) const;

    // Copies the whole picture to the painter at (x, y), one to one, in one blit.
    void Draw(QPainter& canvas, int x, int y) const;
    // The picture as a 32-bit image (a copy).
    QImage ToImage() const;
    // The picture's memory seen as an image (no copy; valid while this object is unchanged).
    QImage View() const;

    // Filters, in place, rows top to bottom and pixels left to right.
    // v + r - (value div 2), r random in 0 .. value - 1 for each channel; clamped. A value
    // below 1 changes nothing.
    void ColorNoise(int value);
    // As ColorNoise with one r per pixel for all three channels.
    void BWNoise(int value);
    // delta = |127 - v| x value div 255; v + delta above 127, else v - delta; clamped.
    void Contrast(int value);
    // a = channel mean; a + value x (v - a) div 255; clamped.
    void Saturation(int value);
    // (left + right + up + down + value x v) div (value + 4), stored as a byte. The working
    // range is value >= 0; a negative value (value -4 would divide by zero) changes nothing.
    // A neighbour outside a picture one pixel wide or high is the pixel itself.
    void Sharpen(int value);
    // The mean of the four diagonal samples at distance value; an index outside the picture is
    // the current row or column. Value 0 changes nothing.
    void Blur(int value);
    // Blur with value, value - 1, ... 0.
    void GaussianBlur(int value);

    // The random source of the noise filters (the design's Random); a fixed seed by default.
    static void SetRandSeed(uint32_t seed);

private:
    void allocate(int width, int height);
    void buildRowTable();
    // Takes other's picture and leaves other empty.
    void takeFrom(TzFastBmp& other) noexcept;

    int fWidth = 0;
    int fHeight = 0;
    int fSize = 0;
    int fRowI = 0;
    std::vector<uint8_t> fBits;
    std::vector<uint8_t*> fCalcSet;
};

// The clamping of the filters: below 0 gives 0, above 255 gives 255.
inline uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace ctl
