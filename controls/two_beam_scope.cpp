/*
 * Works out where the scope's grid lines and beam points fall, and draws them. The free functions
 * turn Min, Max, the grid steps and the widget size into columns, rows and polylines, and Paint
 * calls them on each repaint. Channel inputs wait in fIn1 and fIn2 until Push shifts them into the
 * histories, either when called directly or through AutoPush on every channel write.
 */
#include "controls/two_beam_scope.h"


#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ctl {

namespace {

// Division that rounds toward negative infinity, where C++ truncates toward zero: floorDiv(-7, 2)
// gets -3 from the division, then -4 because the remainder is nonzero and the signs differ.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Ceiling as a negated floor: ceilDiv(7, 2) = -floorDiv(-7, 2) = 4.
int64_t ceilDiv(int64_t a, int64_t b) {
    return -floorDiv(-a, b);
}

}  // namespace

std::vector<int> ScopeGridColumns(int width, int step) {
    std::vector<int> columns;
    if (step <= 0)
        return columns;
    for (int c = step; c <= width - 1; c += step)
        columns.push_back(width - c);
    return columns;
}

std::vector<int> ScopeGridRows(int min, int max, int step, int height) {
    std::vector<int> rows;
    if (step == 0 || max <= min)
        return rows;
    const int64_t s = std::abs(static_cast<int64_t>(step));
    const int64_t range = static_cast<int64_t>(max) - min;
    const long double scale = height / 100.0L;  // extended precision, as drawn
    // A value v gives the percentage p = (v - min) x 100 div range; rather than visit every
    // value, look for a multiple of the step among the values of each percentage.
    for (int64_t p = 0; p < 100; ++p) {
        // lo..hi are the values whose percentage is exactly p, cut to strictly between min and
        // max; with min 0 and max 100, p 0 gives lo 1 and hi 0, so that percentage is skipped.
        const int64_t lo = std::max<int64_t>(min + ceilDiv(p * range, 100), int64_t(min) + 1);
        const int64_t hi = std::min<int64_t>(min + ceilDiv((p + 1) * range, 100) - 1, int64_t(max) - 1);
        // ceilDiv(lo, s) * s is the smallest multiple of the step at or above lo, so the
        // percentage gets a line only if that multiple is no more than hi.
        if (lo > hi || ceilDiv(lo, s) * s > hi)
            continue;
        const int y = height - static_cast<int>(std::nearbyintl(p * scale));  // halves to even
        // Rows only fall as p grows, so any duplicates are adjacent: at height 50, p 0 and p 1
        // (0.5 rounds to 0) both give row 50.
        if (rows.empty() || rows.back() != y)
            rows.push_back(y);
    }
    return rows;
}

int ScopeBeamRow(int value, int ajust, int min, int max, int height) {
    const int64_t range = static_cast<int64_t>(max) - min;
    const long double scale = height / 100.0L;
    // With min 0, max 100, height 100 and value 50, the offset is 5000 / 100 x 1 = 50 and the row
    // is 49; the product is taken in 64 bits.
    const long double offset =
        static_cast<long double>((static_cast<int64_t>(value) + ajust - min) * 100) / range * scale;
    const long double row = height - 1 - std::trunc(offset);
    return static_cast<int>(std::clamp<long double>(row, -1e6L, 1e6L));
}

QPolygon ScopeBeamPolyline(const BeamArray& beam, int ajust, int min, int max, int width, int height) {
    const int last = std::min(width, ScopeHistory - 1);
    QPolygon line;
    line.reserve(last + 2);
    // The first point repeats the newest value one column to the right of the rest, so the line
    // reaches the right edge.
    line << QPoint(width, ScopeBeamRow(beam[0], ajust, min, max, height));
    for (int i = 0; i <= last; ++i)
        line << QPoint(width - i - 1, ScopeBeamRow(beam[i], ajust, min, max, height));
    return line;
}

TzScope::TzScope(QWidget* parent) : TzControl(parent) {
    setMinimumSize(ScopeMinWidth, ScopeMinHeight);
    setMaximumWidth(ScopeMaxWidth);
    resize(122, 100);
}

void TzScope::SetMin(int value) {
    // Keeps Min below Max: with Max at 100, SetMin(150) stores 99.
    fMin = value >= fMax ? fMax - 1 : value;
    Invalidate();
}

void TzScope::SetMax(int value) {
    fMax = value <= fMin ? fMin + 1 : value;
    Invalidate();
}

void TzScope::SetGridXstep(int step) {
    // A step of 0 draws no grid columns.
    step = std::clamp(step, 0, width());
    if (step != fGridX) {
        fGridX = step;
        Invalidate();
    }
}

void TzScope::SetChannel1(int value) {
    fIn1 = value;
    if (fAutoPush)
        Push();
}

void TzScope::SetChannel2(int value) {
    fIn2 = value;
    if (fAutoPush)
        Push();
}

void TzScope::SetAjust1(int value) {
    if (value != fAjust1) {
        fAjust1 = value;
        Refresh();
    }
}

void TzScope::SetAjust2(int value) {
    if (value != fAjust2) {
        fAjust2 = value;
        Refresh();
    }
}

void TzScope::Push() {
    bool doPush = true;
    if (OnBeforePush)
        OnBeforePush(doPush);
    if (!doPush)
        return;
    // Moves elements 0..999 up one place and drops the oldest value, at 1000.
    std::copy_backward(fBeam1.begin(), fBeam1.end() - 1, fBeam1.end());
    std::copy_backward(fBeam2.begin(), fBeam2.end() - 1, fBeam2.end());
    fBeam1[0] = fIn1;
    fBeam2[0] = fIn2;
    Refresh();
}

void TzScope::SetAllChannel1(const BeamArray& values) {
    std::copy_n(values.begin(), ScopeHistory - 1, fBeam1.begin());
    Invalidate();
}

void TzScope::SetAllChannel2(const BeamArray& values) {
    std::copy_n(values.begin(), ScopeHistory - 1, fBeam2.begin());
    Invalidate();
}

void TzScope::Paint(QPainter& canvas) {
    const int w = width();
    const int h = height();
    canvas.fillRect(0, 0, w, h, fFaceColor);
    if (fGrid) {
        // Lines leave out their end pixel: columns stop at row h - 2, rows at column w - 2.
        for (int x : ScopeGridColumns(w, fGridX))
            canvas.fillRect(x, 0, 1, h - 1, fGridColor);
        for (int y : ScopeGridRows(fMin, fMax, fGridY, h))
            canvas.fillRect(0, y, w - 1, 1, fGridColor);
    }
    auto drawBeam = [&](const BeamArray& beam, int ajust, const QColor& colour) {
        canvas.setPen(QPen(colour, 1));
        canvas.drawPolyline(ScopeBeamPolyline(beam, ajust, fMin, fMax, w, h));
    };
    // Beam 2 is drawn after beam 1, so it lies over beam 1 where they meet.
    if (fUseBeam1)
        drawBeam(fBeam1, fAjust1, fBeamColor1);
    if (fUseBeam2)
        drawBeam(fBeam2, fAjust2, fBeamColor2);
}

void TzScope::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange)
        Invalidate();
    TzControl::changeEvent(e);
}

}  // namespace ctl
