/*
 * Reads a batch of I/Q symbol samples from the demodulator in one register read and scales them.
 * Each sample is stored both as an atomic latest value and as a pixel offset in a ring, which
 * drawConstellation paints over axes and a circle. A second ring holds carrier offsets, which
 * drawTrace plots as a line from the newest row at the bottom upward. Both rings leave slot 0
 * unused and index from 1.
 */
#include "receiver/constellation.h"

#include "hardware/chip_state.h"
#include "hardware/register_io.h"
#include "hardware/stv0903_registers.h"
#include "platform/delphi.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace receiver {

// Reference 211 scales by 0.98 and 56 by 1.85; any other reference scales by 1.2.
double constellationScale(uint8_t agc2Ref) { return agc2Ref == 211 ? 0.98 : agc2Ref == 56 ? 1.85 : 1.2; }

// The sample is rounded, then held to -128..128: raw 100 at scale 1.85 gives 185, held to 128.
int scaledSample(int raw, double scale) { return static_cast<int>(std::clamp<int64_t>(delphi::Round(raw * scale), -128, 128)); }

// With width 260, i = 128 lands 64 px right of centre, and i = -1 lands at -1.
QPoint ringPoint(int i, int q, int width, int height) {
    // Integer division truncating toward zero, as C++ does.
    return {(width / 2 - 2) * i / 128, (height / 2 - 2) * q / 128};
}

SymbolTick readSymbolTick(hw::ChipState& chips) {
    // Each sample asks for its ISYMB then QSYMB at the module's path address, so a single read
    // fetches them all.
    std::array<uint16_t, 2 * SamplesPerTick> regs{};
    for (size_t k = 0; k < SamplesPerTick; ++k) {
        regs[2 * k] = chips.pathRegister(hw::stv0903::ISYMB);
        regs[2 * k + 1] = chips.pathRegister(hw::stv0903::QSYMB);
    }
    std::array<uint8_t, 2 * SamplesPerTick> values{};
    size_t delivered = 0;
    hw::ReadDemodRegisters(chips.link, chips.DemodAddress, regs, values, delivered);
    SymbolTick tick;
    // A sample whose pair was not fully delivered stays empty.
    for (size_t k = 0; k < SamplesPerTick && 2 * k + 1 < delivered; ++k)
        tick[k] = std::array<int8_t, 2>{static_cast<int8_t>(values[2 * k]), static_cast<int8_t>(values[2 * k + 1])};
    return tick;
}

// A sample goes into ring slot ConstellIndex + k + 1, and an empty sample keeps its old slot. The
// index advances by a whole tick either way and returns to 0 once past the ring's last slot.
void storeTick(ConstellationState& state, const SymbolTick& tick, int panelWidth, int panelHeight) {
    for (size_t k = 0; k < SamplesPerTick; ++k) {
        if (!tick[k])
            continue;
        const int i = scaledSample((*tick[k])[0], state.ConstellScale);
        const int q = scaledSample((*tick[k])[1], state.ConstellScale);
        state.ConstellI[k].store(i);
        state.ConstellQ[k].store(q);
        state.ConstellRing[state.ConstellIndex + k + 1] = ringPoint(i, q, panelWidth, panelHeight);
    }
    state.ConstellIndex = static_cast<uint16_t>(state.ConstellIndex + SamplesPerTick);
    if (state.ConstellIndex > ConstellRingSize - 1)
        state.ConstellIndex = 0;
}

QImage drawConstellation(const std::array<QPoint, ConstellRingSize + 1>& ring, int panelWidth, int panelHeight) {
    const int w = std::max(1, panelWidth - 2);
    const int h = std::max(1, panelHeight - 2);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        p.setPen(ConstellAxisColour);
        p.setBrush(Qt::NoBrush);
        p.drawLine(0, h / 2, w, h / 2);
        p.drawLine(w / 2, 0, w / 2, h);
        p.drawEllipse(QRect(QPoint(w / 10, h / 10), QPoint(w * 9 / 10 - 1, h * 9 / 10 - 1)));
    }
    const QRgb yellow = ConstellPointColour.rgb();
    // Points falling outside the image are dropped, not clipped to its edge.
    for (size_t k = 1; k <= ConstellRingSize; ++k) {
        const int x = w / 2 + ring[k].x();
        const int y = h / 2 + ring[k].y();
        if (x >= 0 && y >= 0 && x < w && y < h)
            image.setPixel(x, y, yellow);
    }
    return image;
}

void initTrace(TraceState& trace) {
    trace.TraceInitialised = 1;
    trace.TraceCount = 0;
    trace.TraceHead = 0;
}

// The ring fills slots 1..r until the count reaches r; then the head cycles through them. With r =
// 3 the heads run 1, 2, 3, 1, 2.
void memoriseTrace(TraceState& trace, int rows, int32_t offsetKHz) {
    const int r = std::clamp(rows, 1, TraceRingSize);
    if (trace.TraceCount < r) {
        ++trace.TraceCount;
        trace.TraceHead = trace.TraceCount;
    } else if (++trace.TraceHead > r) {
        trace.TraceHead = 1;
    }
    trace.TraceRing[trace.TraceHead] = offsetKHz;
}

// Item 0 gives 16000 / 2 = 8000 and item 6 gives 16000 / 128 = 125.
double traceScale(int scanWidthItem) { return 16000.0 / (2 << std::clamp(scanWidthItem, 0, 6)); }

int traceColumn(int width, int32_t deviationTarget, int32_t offsetKHz, int scanWidthItem) {
    const int half = width / 2;
    // For width 200, target 0, offset 4000 and item 0: 100 - round(-4000 / 8000 * 100) = 150.
    return half - static_cast<int>(delphi::Round((deviationTarget - offsetKHz) / traceScale(scanWidthItem) * half));
}

QImage drawTrace(const TraceState& trace, int width, int rows, int scanWidthItem, int32_t deviationTarget,
                 const QColor& highlight) {
    const int w = std::max(1, width);
    const int r = std::clamp(rows, 1, TraceRingSize);
    QImage image(w, r, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setBrush(Qt::NoBrush);
    p.setPen(highlight);
    p.drawLine(w / 2, 0, w / 2, r);
    p.setPen(ConstellPointColour);
    QPolygon line;
    line << QPoint(w / 2, r);
    const int count = std::min<int>(trace.TraceCount, r);
    for (int i = 0; i < count; ++i) {
        // e walks back from the head and wraps to the top of the filled slots; row r - i - 1 puts
        // the newest value at the bottom.
        const int e = i < trace.TraceHead ? trace.TraceHead - i : trace.TraceHead + trace.TraceCount - i;
        line << QPoint(traceColumn(w, deviationTarget, trace.TraceRing[static_cast<size_t>(e)], scanWidthItem), r - i - 1);
    }
    p.drawPolyline(line);
    return image;
}

}  // namespace receiver
