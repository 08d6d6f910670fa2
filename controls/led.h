#pragma once
// TzLed: one indicator lamp, round with a bezel, square with a frame, or simply round, lit or
// unlit, in one of eight colour pairs or in colours its owner supplies. It blinks on a timer
// of its own or lights for a set time (a pulse).

#include "controls/control_base.h"

#include <QColor>

class QTimer;

namespace ctl {

enum LedStyleType { lstRound, lstSquare, lstSimpleRound };
enum LedColorType { lctRed, lctBlue, lctGreen, lctyellow, lctMangenta, lctGrey, lctCyan, lctWhite, lctUser };

// Lit and unlit colour of each LedColorType (lctUser: red / maroon before its events).
QColor LedTableColour(LedColorType colour, bool lit);

// The scale unit k = width div 17 within 1..6, and the thin pen h = k div 2, at least 1.
struct LedScale {
    int k;
    int h;
};
LedScale LedScaleFor(int width);

class TzLed : public TzControl {
    Q_OBJECT

public:
    // May change the colour the lamp is drawn in (only for lctUser).
    using TGetColorEvent = std::function<void(QColor& theColor)>;

    explicit TzLed(QWidget* parent = nullptr);

    bool SteelLook() const { return fSteel; }
    void SetSteelLook(bool on) { SetProperty(fSteel, on); }
    LedStyleType LedStyle() const { return fStyle; }
    void SetLedStyle(LedStyleType style) { SetProperty(fStyle, style); }
    // Stored and repainted at once, changed or not.
    LedColorType LEDColor() const { return fLEDColor; }
    void SetLEDColor(LedColorType colour);
    // The lamp's lit state (not the widget's enabled state): a change repaints at once and
    // fires OnChange.
    bool Enabled() const { return fLEDON; }
    void SetEnabled(bool lit);
    bool Blink() const { return fIsBlink; }
    void SetBlink(bool on);
    // In ms; 0 or less gives no blinking.
    int BlinkInterval() const { return fInterval; }
    void SetBlinkInterval(int ms);

    // Lights the lamp for duration x 100 ms (restarting a pulse under way); ignored while
    // blinking. A duration of 0 ends at the next turn of the event loop.
    void Pulse(unsigned duration);
    // A 500 ms pulse.
    void Flash() { Pulse(5); }

    // The colour the lamp is drawn in now.
    QColor LampColour() const;

    TNotifyEvent OnChange;
    TGetColorEvent OnGetOnColor;
    TGetColorEvent OnGetOffColor;

protected:
    void Paint(QPainter& canvas) override;
    virtual void BlinkTick();
    virtual void PulseEnd();

private:
    void FreeTimer();
    void StartBlinkTimer();

    bool fSteel = false;
    LedColorType fLEDColor = lctRed;
    bool fLEDON = false;
    bool fIsBlink = false;
    QTimer* fTimer = nullptr;  // the one timer of blinking and pulses
    int fInterval = 500;
    LedStyleType fStyle = lstRound;
};

}  // namespace ctl
