/*
 * Holds a picture as rows of blue, green and red bytes, padded to the stride, in one vector, with
 * fCalcSet holding a pointer to each row. The constructors and allocate size the buffer and
 * rebuild the row table whenever the memory changes. Copying rebuilds the table, while moving
 * keeps it, because the moved vector keeps its memory. Pixel and row access check bounds, and the
 * filters change the bytes in place. View shows the buffer to QPainter without a copy.
 */
#include "controls/fast_bitmap.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

namespace ctl {

namespace {

std::mt19937& randomSource() {
    // The seed is 0, so the noise is the same from run to run until SetRandSeed is called.
    static std::mt19937 source(0);
    return source;
}

// The design's Random(n): 0 .. n - 1 (0 for n below 1).
int random(int n) {
    if (n <= 1)
        return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(randomSource());
}

// Runs fn on each pixel (its blue, green and red bytes), rows top to bottom and pixels left
// to right.
template <class Fn>
void forEachPixel(uint8_t* const* rows, int width, int height, Fn&& fn) {
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rows[y];
        for (int x = 0; x < width; ++x, p += 3)
            fn(p);
    }
}

}  // namespace

void TzFastBmp::SetRandSeed(uint32_t seed) {
    randomSource().seed(seed);
}

TzFastBmp::TzFastBmp(int width, int height) {
    allocate(width, height);
}

TzFastBmp::TzFastBmp(const QImage& bmp) {
    allocate(bmp.width(), bmp.height());
    if (fWidth == 0 || fHeight == 0)
        return;
    // A QImage scan line has its own stride, so each row copies only Width x 3 bytes, and the
    // padding bytes stay zero.
    const QImage bgr = bmp.convertToFormat(QImage::Format_BGR888);
    for (int y = 0; y < fHeight; ++y)
        std::memcpy(fCalcSet[y], bgr.constScanLine(y), static_cast<size_t>(fWidth) * 3);
}

TzFastBmp::TzFastBmp(const TzFastBmp& other)
    : fWidth(other.fWidth), fHeight(other.fHeight), fSize(other.fSize), fRowI(other.fRowI), fBits(other.fBits) {
    // The row pointers of other point into other's memory, so the copy builds its own table over
    // the copied bytes.
    buildRowTable();
}

TzFastBmp& TzFastBmp::operator=(const TzFastBmp& other) {
    if (this != &other)
        *this = TzFastBmp(other);
    return *this;
}

TzFastBmp::TzFastBmp(TzFastBmp&& other) noexcept {
    takeFrom(other);
}

TzFastBmp& TzFastBmp::operator=(TzFastBmp&& other) noexcept {
    if (this != &other)
        takeFrom(other);
    return *this;
}

void TzFastBmp::takeFrom(TzFastBmp& other) noexcept {
    fWidth = other.fWidth;
    fHeight = other.fHeight;
    fSize = other.fSize;
    fRowI = other.fRowI;
    // The pixel memory moves with its row table, which stays valid.
    fBits = std::move(other.fBits);
    fCalcSet = std::move(other.fCalcSet);
    other.allocate(0, 0);  // an empty picture: allocates nothing
}

void TzFastBmp::allocate(int width, int height) {
    fWidth = std::max(width, 0);
    fHeight = std::max(height, 0);
    // For example, width 5 gives a stride of 15 + 1 = 16, so a height of 2 gives 32 bytes.
    fRowI = Stride(fWidth);
    fSize = fRowI * fHeight;
    fBits.assign(static_cast<size_t>(fSize), 0);
    buildRowTable();
}

void TzFastBmp::buildRowTable() {
    fCalcSet.resize(static_cast<size_t>(fHeight));
    for (int y = 0; y < fHeight; ++y)
        fCalcSet[y] = fBits.data() + static_cast<size_t>(y) * fRowI;
}

void TzFastBmp::SetPixel(int x, int y, TColor color) {
    if (x < 0 || x >= fWidth || y < 0 || y >= fHeight)
        return;
    const TColor rgb = ColorToRGB(color);
    uint8_t* p = fCalcSet[y] + x * 3;
    // Reads the value as 0x00BBGGRR, the same form GetPixel builds: blue from bits 16 to 23, red
    // from the low byte.
    p[0] = static_cast<uint8_t>((rgb >> 16) & 0xFF);  // blue
    p[1] = static_cast<uint8_t>((rgb >> 8) & 0xFF);   // green
    p[2] = static_cast<uint8_t>(rgb & 0xFF);          // red
}

TColor TzFastBmp::GetPixel(int x, int y) const {
    if (x < 0 || x >= fWidth || y < 0 || y >= fHeight)
        return -1;
    const uint8_t* p = fCalcSet[y] + x * 3;
    return static_cast<TColor>(p[2] | (p[1] << 8) | (p[0] << 16));
}

uint8_t* TzFastBmp::GetLine(int y) {
    if (y < 0 || y >= fHeight)
        return nullptr;
    return fCalcSet[y];
}

void TzFastBmp::SetLine(int y, const void* line) {
    if (y < 0 || y >= fHeight || !line)
        return;
    std::memcpy(fCalcSet[y], line, static_cast<size_t>(fWidth) * 3);
}

void TzFastBmp::GetScanLine(int y, void* line) const {
    if (y < 0 || y >= fHeight || !line)
        return;
    std::memcpy(line, fCalcSet[y], static_cast<size_t>(fWidth) * 3);
}

QImage TzFastBmp::View() const {
    if (fWidth == 0 || fHeight == 0)
        return QImage();
    return QImage(fBits.data(), fWidth, fHeight, fRowI, QImage::Format_BGR888);
}

QImage TzFastBmp::ToImage() const {
    if (fWidth == 0 || fHeight == 0)
        return QImage();
    return View().convertToFormat(QImage::Format_RGB32);
}

void TzFastBmp::Draw(QPainter& canvas, int x, int y) const {
    if (fWidth == 0 || fHeight == 0)
        return;
    canvas.drawImage(x, y, View());
}

void TzFastBmp::ColorNoise(int value) {
    if (value < 1)
        return;
    // For example, with value 10: half is 5 and r is 0 to 9, so each channel moves by -5 to +4.
    const int half = value / 2;
    forEachPixel(fCalcSet.data(), fWidth, fHeight, [&](uint8_t* p) {
        // Red, green, blue, each with a random number of its own.
        p[2] = ClampByte(p[2] + random(value) - half);
        p[1] = ClampByte(p[1] + random(value) - half);
        p[0] = ClampByte(p[0] + random(value) - half);
    });
}

void TzFastBmp::BWNoise(int value) {
    if (value < 1)
        return;
    const int half = value / 2;
    forEachPixel(fCalcSet.data(), fWidth, fHeight, [&](uint8_t* p) {
        // One r shared by all three channels changes brightness only, not hue.
        const int r = random(value) - half;
        p[2] = ClampByte(p[2] + r);
        p[1] = ClampByte(p[1] + r);
        p[0] = ClampByte(p[0] + r);
    });
}

void TzFastBmp::Contrast(int value) {
    for (int y = 0; y < fHeight; ++y) {
        uint8_t* p = fCalcSet[y];
        for (int i = 0; i < fWidth * 3; ++i) {
            const int v = p[i];
            // For example, v 200 with value 100 gives delta 73 x 100 / 255 = 28, so the result is
            // 228; v 127 stays. A negative value moves bytes toward 127.
            const int delta = static_cast<int>(static_cast<int64_t>(std::abs(127 - v)) * value / 255);
            p[i] = ClampByte(v > 127 ? v + delta : v - delta);
        }
    }
}

void TzFastBmp::Saturation(int value) {
    forEachPixel(fCalcSet.data(), fWidth, fHeight, [&](uint8_t* p) {
        // For example, blue 30, green 60 and red 90 give a = 60. Value 510 makes red 60 + 510 x 30
        // / 255 = 120 and blue 0; value 255 leaves the pixel as it was; value 0 makes every
        // channel 60.
        const int a = (p[0] + p[1] + p[2]) / 3;
        for (int c = 2; c >= 0; --c) {  // red, green, blue
            const int v = p[c];
            p[c] = ClampByte(a + static_cast<int>(static_cast<int64_t>(value) * (v - a) / 255));
        }
    });
}

void TzFastBmp::Sharpen(int value) {
    if (value < 0 || fWidth == 0 || fHeight == 0)
        return;
    const int w3 = fWidth * 3;
    std::vector<uint8_t> line(static_cast<size_t>(w3));
    for (int y = 0; y < fHeight; ++y) {
        // line is updated pixel by pixel, so the left neighbour of x is already sharpened, the
        // right one is not, and the row is written back whole afterwards.
        std::memcpy(line.data(), fCalcSet[y], static_cast<size_t>(w3));
        // Row above: y - 1 (already sharpened), or row 1 at the top; below: y + 1, or
        // y - 1 at the bottom. A picture one row high has neither: the pixel itself.
        const uint8_t* up = y > 0 ? fCalcSet[y - 1] : (fHeight > 1 ? fCalcSet[1] : nullptr);
        const uint8_t* down = y < fHeight - 1 ? fCalcSet[y + 1] : (y > 0 ? fCalcSet[y - 1] : nullptr);
        for (int x = 0; x < fWidth; ++x) {
            const int left = x > 0 ? x - 1 : (fWidth > 1 ? x + 1 : x);
            const int right = x < fWidth - 1 ? x + 1 : (x > 0 ? x - 1 : x);
            for (int c = 0; c < 3; ++c) {
                const int i = x * 3 + c;
                const int v = line[i];
                // For example, with value 4, a byte of 100 with four neighbours of 80 gives (320 +
                // 400) / 8 = 90.
                const int64_t sum = static_cast<int64_t>(line[left * 3 + c]) + line[right * 3 + c] +
                                    (up ? up[i] : v) + (down ? down[i] : v) + static_cast<int64_t>(value) * v;
                // The mask keeps the low byte of the quotient.
                line[i] = static_cast<uint8_t>((sum / (value + 4)) & 0xFF);
            }
        }
        std::memcpy(fCalcSet[y], line.data(), static_cast<size_t>(w3));
    }
}

void TzFastBmp::Blur(int value) {
    if (value == 0)
        return;
    // An index outside the picture falls back to the current one. For example, value 3 at x 1
    // gives xa = -2, which becomes 1, and xb = 4.
    auto inRange = [](int64_t i, int limit, int current) {
        return (i < 0 || i >= limit) ? current : static_cast<int>(i);
    };
    for (int y = 0; y < fHeight; ++y) {
        const int ya = inRange(static_cast<int64_t>(y) - value, fHeight, y);
        const int yb = inRange(static_cast<int64_t>(y) + value, fHeight, y);
        for (int x = 0; x < fWidth; ++x) {
            const int xa = inRange(static_cast<int64_t>(x) - value, fWidth, x);
            const int xb = inRange(static_cast<int64_t>(x) + value, fWidth, x);
            uint8_t* p = fCalcSet[y] + x * 3;
            for (int c = 0; c < 3; ++c) {
                // The filter works in place, so samples in rows above and to the left on this row
                // are already blurred. The sum is at most 1020, and >> 2 takes the mean rounded
                // down.
                const int sum = fCalcSet[ya][xa * 3 + c] + fCalcSet[ya][xb * 3 + c] + fCalcSet[yb][xa * 3 + c] +
                                fCalcSet[yb][xb * 3 + c];
                p[c] = static_cast<uint8_t>(sum >> 2);
            }
        }
    }
}

void TzFastBmp::GaussianBlur(int value) {
    // Value 2 runs Blur(2), Blur(1) and Blur(0), and the last changes nothing; a negative value
    // runs no pass.
    for (int v = value; v >= 0; --v)
        Blur(v);
}

}  // namespace ctl
