/*
 * Draws one indicator lamp and drives its lit state. A table gives each LedColorType its lit and
 * unlit colour, and LedScaleFor turns the width into pen widths. Blinking and pulses share the
 * single QTimer in fTimer: SetBlink and SetBlinkInterval free it and build a new one, while Pulse
 * reuses and reconnects it. Every tick changes the state through SetEnabled, which repaints and
 * fires OnChange only when the state really changes. Paint fills the background, then draws the
 * chosen style scaled by k.
 */
#include "controls/led.h"

#include "controls/gdi_shapes.h"
#include "controls/standard_colors.h"
#include "controls/steel_brush.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <array>
#include <climits>

namespace ctl {

namespace {

struct ColourPair {
    QRgb lit;
    QRgb unlit;
};

// In the order of LedColorType.
constexpr std::array<ColourPair, 9> LedColours{{
    {clRed, clMaroon},
    {clBlue, clNavy},
    {clLime, clGreen},
    {clYellow, clOlive},
    {clFuchsia, clPurple},
    {clSilver, clBlack},
    {clAqua, clTeal},
    {clWhite, clGray},
    {clRed, clMaroon},
}};

}  // namespace

QColor LedTableColour(LedColorType colour, bool lit) {
    // An out-of-range enum value is clamped to the table's ends, so it gets red or white rather
    // than reading outside the table; lctUser gets the last entry, red and maroon.
    const ColourPair& pair = LedColours[std::clamp<int>(colour, lctRed, lctUser)];
    return QColor(lit ? pair.lit : pair.unlit);
}

LedScale LedScaleFor(int width) {
    // Width 17 gives k = 1 and h = 1, and width 68 gives k = 4 and h = 2. Width 200 gives 11,
    // which is capped to k = 6 and h = 3. A width below 17 still gives k = 1.
    const int k = std::clamp(width / 17, 1, 6);
    return {k, std::max(k / 2, 1)};
}

TzLed::TzLed(QWidget* parent) : TzControl(parent) {
    resize(17, 17);
}

void TzLed::SetLEDColor(LedColorType colour) {
    fLEDColor = colour;
    Refresh();
}

void TzLed::SetEnabled(bool lit) {
    // An unchanged state returns here, so repeated ticks or pulses on a lit lamp neither repaint
    // nor fire OnChange.
    if (lit == fLEDON)
        return;
    fLEDON = lit;
    Refresh();
    if (OnChange)
        OnChange();
}

void TzLed::FreeTimer() {
    if (!fTimer)
        return;
    // The timer may be the one whose tick runs now: let it go once the tick is over.
    fTimer->stop();
    fTimer->disconnect(this);
    fTimer->deleteLater();
    fTimer = nullptr;
}

void TzLed::StartBlinkTimer() {
    fTimer = new QTimer(this);
    fTimer->setInterval(fInterval);
    connect(fTimer, &QTimer::timeout, this, [this] { Guarded([this] { BlinkTick(); }); });
    // As with the desktop's timers, an interval of 0 never ticks.
    if (fInterval > 0)
        fTimer->start();
}

void TzLed::SetBlink(bool on) {
    if (on == fIsBlink)
        return;
    // The old timer is dropped even when switching on, so blinking always starts on a new timer
    // with the current interval.
    FreeTimer();
    fIsBlink = on;
    if (on)
        StartBlinkTimer();
    Refresh();
}

void TzLed::SetBlinkInterval(int ms) {
    if (ms == fInterval)
        return;
    // A running blink timer is rebuilt so that the new interval takes effect; when not blinking,
    // the value is only stored.
    FreeTimer();
    fInterval = ms;
    if (fIsBlink)
        StartBlinkTimer();
    Refresh();
}

void TzLed::Pulse(unsigned duration) {
    if (fIsBlink)
        return;
    // Any earlier timer connections from this lamp are removed, so a pulse already under way is
    // restarted rather than ending twice.
    if (!fTimer)
        fTimer = new QTimer(this);
    fTimer->stop();
    fTimer->disconnect(this);
    // The product is computed in 64 bits and capped: duration 5 gives 500 ms, and 30000000 gives
    // 3e9, which is capped to INT_MAX.
    fTimer->setInterval(static_cast<int>(std::min<uint64_t>(uint64_t(duration) * 100, INT_MAX)));
    connect(fTimer, &QTimer::timeout, this, [this] { Guarded([this] { PulseEnd(); }); });
    fTimer->start();
    // The pulse timer repeats, but PulseEnd frees it on the first tick, so the lamp goes dark
    // once.
    SetEnabled(true);
}

void TzLed::BlinkTick() {
    SetEnabled(!fLEDON);
}

void TzLed::PulseEnd() {
    // The timer goes first, so that an OnChange handler may start a new pulse.
    FreeTimer();
    SetEnabled(false);
}

QColor TzLed::LampColour() const {
    QColor colour = LedTableColour(fLEDColor, fLEDON);
    if (fLEDColor == lctUser) {
        // The handler gets the table colour (red or maroon) and may overwrite it through the
        // reference; without a handler that colour stays.
        const TGetColorEvent& event = fLEDON ? OnGetOnColor : OnGetOffColor;
        if (event)
            event(colour);
    }
    return colour;
}

void TzLed::Paint(QPainter& p) {
    const int W = width();
    const int H = height();
    const auto [k, h] = LedScaleFor(W);

    if (fSteel) {
        p.fillRect(0, 0, W, H, SteelPatternBrush());
    } else {
        const QWidget* parent = parentWidget();
        // Without a parent, the lamp's own Window colour is used.
        const QColor back = parent ? parent->palette().color(parent->backgroundRole())
                                   : palette().color(QPalette::Window);
        p.fillRect(0, 0, W, H, back);
    }

    const QColor lamp = LampColour();
    p.setBrush(lamp);
    // The lamp brush stays set for the ellipses below, so the outer ellipse and the lens are both
    // filled with the lamp colour.
    p.setPen(ShapePen(QColor(clBlack), k));

    // The reflection at the lower right and the highlight at the upper left.
    auto reflections = [&] {
        p.setPen(ShapePen(QColor(clGray), h));
        DrawArc(p, 4 * k, 4 * k, W - 4 * k, H - 4 * k, {W - 4 * k, H - 2 * k}, {W - 4 * k, H - 9 * k});
        p.setPen(ShapePen(QColor(clWhite), h));
        DrawArc(p, 4 * k, 4 * k, W - 4 * k, H - 4 * k, {8 * k, 0}, {7 * k, 9 * k});
        p.setPen(ShapePen(QColor(clSilver), h));
        DrawArc(p, 4 * k, 4 * k, W - 4 * k, H - 4 * k, {8 * k, 0}, {7 * k, 8 * k});
    };

    switch (fStyle) {
    case lstRound: {
        DrawEllipse(p, 0, 0, W, H);
        p.setPen(ShapePen(QColor(clSilver), k));
        DrawEllipse(p, k, k, W - k, H - k);  // the bezel ring
        p.setPen(ShapePen(QColor(clGray), k));
        // This arc overdraws part of the silver bezel in grey, giving it a shaded half.
        DrawArc(p, k, k, W - k, H - k, {k, H - k}, {W - k, k});
        p.setPen(ShapePen(QColor(clBlack), k));
        DrawEllipse(p, 2 * k, 2 * k, W - 2 * k, H - 2 * k);  // the lens
        // Four clips on the ring.
        const int cx = W / 2;
        const int cy = H / 2;
        // Each clip is an arc 3k either side of a side's midpoint on the bezel ring, drawn with
        // the black pen.
        DrawArc(p, k, k, W - k, H - k, {cx + 3 * k, k}, {cx - 3 * k, k});
        DrawArc(p, k, k, W - k, H - k, {cx - 3 * k, H - k}, {cx + 3 * k, H - k});
        DrawArc(p, k, k, W - k, H - k, {k, cy - 3 * k}, {k, cy + 3 * k});
        DrawArc(p, k, k, W - k, H - k, {W - k, cy + 3 * k}, {W - k, cy - 3 * k});
        reflections();
        break;
    }
    case lstSimpleRound:
        DrawEllipse(p, 0, 0, W, H);
        reflections();
        break;
    case lstSquare:
        // The face is filled first and the brush is cleared, so the frames below are outlines
        // only.
        p.fillRect(0, 0, W, H, lamp);
        p.setBrush(Qt::NoBrush);
        DrawPolyline(p, QPolygon({{k - 1, k - 1}, {W - 1, k - 1}, {W - 1, H - 1}, {k - 1, H - 1}, {k - 1, k - 1}}));
        DrawPolyline(p, QPolygon({{3 * k - 1, 3 * k - 1},
                              {W - 2 * k - 1, 3 * k - 1},
                              {W - 2 * k - 1, H - 2 * k - 1},
                              {3 * k - 1, H - 2 * k - 1},
                              {3 * k - 1, 3 * k - 1}}));
        p.setPen(ShapePen(QColor(clSilver), k));
        // A silver bevel runs up the left side and along the top, and a grey one along the right
        // side and bottom; the small bars are the square's reflection and highlight.
        DrawPolyline(p, QPolygon({{2 * k - 1, H - k - 1}, {2 * k - 1, 2 * k - 1}, {W - 2 * k + 1, 2 * k - 1}}));
        p.setPen(ShapePen(QColor(clGray), k));
        DrawPolyline(p, QPolygon({{W - k - 1, 3 * k - 1}, {W - k - 1, H - k - 1}, {2 * k - 1, H - k - 1}}));
        p.fillRect(W - 6 * k, H - 5 * k, 2 * k, k, QColor(clGray));
        p.fillRect(W - 9 * k, H - 5 * k, 2 * k, k, QColor(clGray));
        p.fillRect(4 * k, 4 * k, 2 * k, k, QColor(clWhite));
        p.fillRect(7 * k, 4 * k, 2 * k, k, QColor(clSilver));
        break;
    }
}

}  // namespace ctl
