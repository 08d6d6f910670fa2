/*
 * Draws a bar graph of up to SpectrumChannels values between Min and Max. Each value becomes a
 * percentage, and SpectrumBarGeometry turns it into a column. Optional top caps of TopSize rows
 * and a striped LED look are painted over the bars. The setters clamp both the stored values and
 * the range, so Paint can trust them.
 */
#include "controls/led_bar_graph.h"

#include "controls/gdi_shapes.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ctl {

namespace {

// Rows beyond these are far outside any graph; keeping to them keeps the drawing in range.
constexpr int64_t RowLimit = 1000000;

}  // namespace

int SpectrumPercent(int value, int min, int max) {
    // Computed in 64 bits and truncated: min 0, max 200 and value 150 give 75. SetMin and SetMax
    // each leave fMax above fMin, so Paint never divides by zero.
    const int64_t p = (static_cast<int64_t>(value) - min) * 100 / (static_cast<int64_t>(max) - min);
    return static_cast<int>(std::clamp<int64_t>(p, -RowLimit, RowLimit));
}

SpectrumBar SpectrumBarGeometry(int index, int channels, int width, int height, int percent, bool useSep) {
    // The bar pitch and the pixels per percent are extended-precision floats.
    const long double w1 = static_cast<long double>(width) / channels;
    const long double h1 = height / 100.0L;
    SpectrumBar bar;
    bar.x1 = static_cast<int>(std::trunc(index * w1));
    // For width 100 with 3 channels, index 1 gives x1 = trunc(33.3) = 33 and x2 = trunc(66.7) =
    // 66, which becomes 65 with a separator.
    bar.x2 = static_cast<int>(std::trunc((index + 1) * w1)) - (useSep ? 1 : 0);
    // For height 100 and percent 75, y = 100 - 75 = 25. The clamp keeps extreme percentages within
    // int.
    bar.y = static_cast<int>(std::clamp<long double>(height - std::trunc(percent * h1), -RowLimit, RowLimit));
    return bar;
}

TzcSpectrum::TzcSpectrum(QWidget* parent) : TzControl(parent) {
    setMinimumSize(SpectrumMinWidth, SpectrumMinHeight);
    resize(100, 100);
}

void TzcSpectrum::SetTopSize(int rows) {
    // Values above 255 become 255 and negative values become 0; only a real change repaints.
    rows = std::clamp(rows, 0, 255);
    if (rows != fTop) {
        fTop = rows;
        Invalidate();
    }
}

void TzcSpectrum::SetNumberOfChannels(int channels) {
    // Counts outside 1..SpectrumChannels are ignored without notice.
    if (channels < 1 || channels > SpectrumChannels || channels == fNum)
        return;
    fNum = channels;
    Invalidate();
}

void TzcSpectrum::ClampAll() {
    for (int& value : fData)
        value = std::clamp(value, fMin, fMax);
}

void TzcSpectrum::SetMin(int value) {
    // A minimum at or above the maximum becomes fMax - 1: with fMax 100, SetMin(150) stores 99.
    // The stored values are then clamped into the new range.
    fMin = value >= fMax ? fMax - 1 : value;
    ClampAll();
    Invalidate();
}

void TzcSpectrum::SetMax(int value) {
    fMax = value <= fMin ? fMin + 1 : value;
    ClampAll();
    Invalidate();
}

void TzcSpectrum::SetChannel(int channel, int value) {
    if (channel < 1 || channel > SpectrumChannels)
        return;
    // Channels are numbered from 1; out-of-range channels are ignored.
    fData[channel - 1] = std::max(std::min(value, fMax), fMin);
    Invalidate();
}

int TzcSpectrum::GetChannel(int channel) const {
    // An out-of-range channel reads as 0, the same as a stored 0.
    return channel >= 1 && channel <= SpectrumChannels ? fData[channel - 1] : 0;
}

void TzcSpectrum::Paint(QPainter& p) {
    const int W = width();
    const int H = height();
    p.fillRect(0, 0, W, H, fLed ? fBarOff : fFaceColor);
    for (int i = 0; i < fNum; ++i) {
        const int percent = SpectrumPercent(fData[i], fMin, fMax);
        const SpectrumBar bar = SpectrumBarGeometry(i, fNum, W, H, percent, fSplit);
        p.fillRect(CornerRect(bar.x1, H, bar.x2, bar.y), fBarColor);
        p.fillRect(bar.x2, 0, 1, H, fFaceColor);  // the separator, drawn with or without UseSep
        if (fTop > 0)
            p.fillRect(CornerRect(bar.x1, bar.y, bar.x2, bar.y + fTop), fTopColor);
    }
    if (fLed)
        for (int r = 1; r < H; r += 2)
            p.fillRect(0, r, W, 1, fFaceColor);
}

void TzcSpectrum::changeEvent(QEvent* e) {
    // Palette changes trigger a repaint; the event is then passed on to the base class.
    if (e->type() == QEvent::PaletteChange)
        Invalidate();
    TzControl::changeEvent(e);
}

}  // namespace ctl
