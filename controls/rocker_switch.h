#pragma once
// Two-state switches. TzcCustomOnOff keeps the on/off state, toggles it on a press in the
// region of the other state released inside the control, or from the keyboard, fires
// OnOn/OnOff and OnClick, and draws its background and caption; subclasses draw the three
// states and give the two hit regions. TzcLightOnOff draws a rocker in a housing, in three
// sizes, with a lamp in OnColor or OffColor and the caption beside, above or below it.
//
// Setting SwitchOn from code fires only OnOn or OnOff, never OnClick.

#include "controls/caption.h"
#include "controls/control_base.h"
#include "controls/dialog_keys.h"
#include "controls/standard_colors.h"

#include <QColor>
#include <QPolygon>
#include <QRegion>
#include <vector>

namespace ctl {

enum TzcOnOffGraphPlacement { zcgp_Top, zcgp_Bottom, zcgp_Left, zcgp_Right };

// Where a rocker of size S (1..3) lies on a control of width x height.
struct RockerLayout {
    int size;          // S
    QRect glyph;       // gl, gt, gw, gh: the rocker and its housing
    QRect caption;     // the caption rectangle
    int W1, W2, H1, H2, H3, H4;  // proportions of the rocker
};
RockerLayout RockerLayoutFor(int size, int width, int height, TzcOnOffGraphPlacement align);
// The smallest control that holds a rocker of size S: (10 S + 18) x (10 S + 33).
QSize RockerMinimumSize(int size);

// Press here to switch on: the lower half of the rocker.
QPolygon RockerOnPolygon(const RockerLayout& l);
// Press here to switch off: the upper half.
QPolygon RockerOffPolygon(const RockerLayout& l);

// One face of the rocker drawn in a state, filled with the colour of its role and outlined black.
struct RockerFace {
    enum Role { Shadow, HighLight, Face, Black };
    QPolygon points;
    Role role;
};
// The faces of the on or off state, in drawing order.
std::vector<RockerFace> RockerFaces(const RockerLayout& l, bool on);
// The lamp of the on or off state: its box (right column and bottom row left out).
QRect RockerLamp(const RockerLayout& l, bool on);

class TzcCustomOnOff : public TzControl, public DialogKeyTarget {
    Q_OBJECT

public:
    explicit TzcCustomOnOff(QWidget* parent = nullptr);

    QString Caption() const { return fCaption; }
    void SetCaption(const QString& caption);
    bool UseFocusBold() const { return fBold; }
    void SetUseFocusBold(bool on) { SetProperty(fBold, on); }
    bool UseFocusFrame() const { return fFrame; }
    void SetUseFocusFrame(bool on) { SetProperty(fFrame, on); }
    bool ShowTextPress() const { return fShowPress; }
    void SetShowTextPress(bool on) { SetProperty(fShowPress, on); }
    QColor BackColor() const { return fBackColor; }
    void SetBackColor(const QColor& colour) { SetProperty(fBackColor, colour); }
    // Takes the focus when the mouse enters.
    bool Autofocus() const { return fAutoFocus; }
    void SetAutofocus(bool on) { fAutoFocus = on; }
    // A change fires OnOn or OnOff (never OnClick).
    bool SwitchOn() const { return fOn; }
    void SetSwitchOn(bool on);
    zbHorzAlign HorzAlign() const { return fHorzAlign; }
    void SetHorzAlign(zbHorzAlign placement) { SetProperty(fHorzAlign, placement); }
    bool MultipleLines() const { return fMulti; }
    void SetMultipleLines(bool on) { SetProperty(fMulti, on); }
    bool WordWrap() const { return fWordWrap; }
    void SetWordWrap(bool on) { SetProperty(fWordWrap, on); }
    TAlignment Alignment() const { return fAlign; }
    void SetAlignment(TAlignment alignment) { SetProperty(fAlign, alignment); }
    QColor Color() const { return fColor; }
    void SetColor(const QColor& colour) { SetProperty(fColor, colour); }
    QColor HighLightColor() const { return fHigh; }
    void SetHighLightColor(const QColor& colour) { SetProperty(fHigh, colour); }
    QColor ShadowColor() const { return fShadow; }
    void SetShadowColor(const QColor& colour) { SetProperty(fShadow, colour); }
    bool SteelLook() const { return fSteel; }
    void SetSteelLook(bool on) { SetProperty(fSteel, on); }
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool on) { setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus); }
    // Pressed (by the mouse in a hit region, or by Space).
    bool IsDown() const { return fDown; }

    // Toggles when a press or a key asked for it, then fires OnClick; otherwise nothing.
    void Click() override;
    // The caption's accelerator, typed with Alt or left by the other controls, toggles a
    // switch that can take the focus.
    bool DialogChar(QChar character) override;

    TNotifyEvent OnOn;
    TNotifyEvent OnOff;
    TNotifyEvent OnEnter;  // the focus came
    TNotifyEvent OnExit;   // the focus went
    TKeyEvent OnKeyDown;   // may set the key to 0 to swallow it
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

protected:
    void Paint(QPainter& canvas) override;
    // The three state drawings, empty in the base.
    virtual void DrawDisabled(QPainter& canvas) {}  // empty on purpose
    virtual void DrawOn(QPainter& canvas) {}  // empty on purpose
    virtual void DrawOff(QPainter& canvas) {}  // empty on purpose
    virtual void DrawCaption(const QRect& r, QPainter& canvas);
    // The regions where a press switches on / off.
    virtual QRegion CreateOnRegion() const;
    virtual QRegion CreateOffRegion() const;

    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool Focusable() const;
    bool InClient(QPoint p) const;
    void SetDown(bool down);

    QString fCaption;
    bool fKeyBoard = false;
    bool fAutoFocus = false;
    QColor fBackColor{clBtnFace};
    TAlignment fAlign = taCenter;
    QColor fColor{clFuchsia};
    QColor fHigh{clBtnHighlight};
    QColor fShadow{clBtnShadow};
    bool fMulti = false;
    bool fWordWrap = false;
    bool fShowPress = true;
    zbHorzAlign fHorzAlign = zbha_Center;
    bool fOn = false;
    bool fSteel = false;
    bool fFrame = false;
    bool fBold = true;
    bool fDown = false;
    bool fDraging = false;
};

class TzcLightOnOff : public TzcCustomOnOff {
    Q_OBJECT

public:
    explicit TzcLightOnOff(QWidget* parent = nullptr);

    // 1..3; a larger rocker enlarges the control as needed.
    int Size() const { return fSize; }
    void SetSize(int size);
    QColor OnColor() const { return fOnCol; }
    void SetOnColor(const QColor& colour) { SetProperty(fOnCol, colour); }
    QColor OffColor() const { return fOffCol; }
    void SetOffColor(const QColor& colour) { SetProperty(fOffCol, colour); }
    TzcOnOffGraphPlacement GlyphAlign() const { return fGlyphAlign; }
    void SetGlyphAlign(TzcOnOffGraphPlacement align) { SetProperty(fGlyphAlign, align); }

    RockerLayout Layout() const { return RockerLayoutFor(fSize, width(), height(), fGlyphAlign); }

protected:
    void DrawDisabled(QPainter& canvas) override;
    void DrawOn(QPainter& canvas) override;
    void DrawOff(QPainter& canvas) override;
    QRegion CreateOnRegion() const override;
    QRegion CreateOffRegion() const override;

private:
    void DrawState(QPainter& canvas, bool on);

    int fSize = 1;
    QColor fOnCol{clLime};
    QColor fOffCol{clGreen};
    TzcOnOffGraphPlacement fGlyphAlign = zcgp_Top;
};

}  // namespace ctl
