#pragma once
// Colour and gradient buttons.
//
// TzColorBtn: a focusable, owner-painted push button with a plain face colour, a two-tone
// 3-D frame, optional flat (hover-only frame) behaviour, three ways of marking the default
// button, caption placement in both directions and the keyboard behaviour of a dialog
// button (Enter, Escape, Space, accelerator keys, modal result). TzGradBtn fills the face
// with a colour gradient in bands.
//
// Properties are read as Name() and written as SetName(value); events are the public
// std::function members with the platform's names (OnClick, OnMouseEnter, ...).
// The geometry and colours of the painting are plain functions below, so that they can be
// checked without a display.

#include "controls/caption.h"
#include "controls/control_base.h"
#include "controls/dialog_keys.h"
#include "controls/gdi_draw.h"
#include "controls/modal_result.h"
#include "controls/standard_colors.h"

#include <QColor>
#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ctl {

enum TzcDefLook { dlBold, dlFrame, dlNone };
enum gradType { gHorz, gVert, gCenter, gTopLeftBottomRight, gTopRightBottomLeft, gDiagLeft, gDiagRight };

// ---- Geometry and colours (no display needed) ----

// The platform's MulDiv: number x numerator / denominator computed in 64 bits and rounded
// to the nearest integer, halves away from zero; -1 for a zero denominator (as the
// platform answers; the painting below never divides by zero).
int MulDiv(int number, int numerator, int denominator);

// d: 1 when DefaultLook is dlFrame and the button is focused or Default, else 0.
int ColorBtnInset(TzcDefLook look, bool focused, bool isDefault);
// Whether the 3-D frame is drawn: always unless Flat, and then only while hovered and
// enabled, while a mouse press is in progress or while drawn pressed.
bool ColorBtnFrameShown(bool flat, bool hovered, bool enabled, bool dragging, bool down);

struct FrameLine {
    std::vector<QPoint> points;  // a polyline (its last point is not drawn)
    QColor colour;
};
// The four frame polylines in drawing order (outer left and top, inner right and bottom,
// inner left and top, outer right and bottom) of a button width x height, inset d.
std::array<FrameLine, 4> ColorBtnFrameLines(int width, int height, int d, bool pressed, const QColor& shadow,
                                            const QColor& highlight);
// The caption rectangle (5, 5, W1 - 4, H1 - 4), moved by (1, 1) when enabled and pressed.
GdiRect ColorBtnCaptionRect(int width, int height, bool movedPressed);
// The focus mark: the client rectangle shrunk by d + 3 on every side.
GdiRect ColorBtnFocusRect(int width, int height, int d);

// TopRGB and DRGB: the red, green and blue of Color, and EndColor minus Color per channel.
struct GradientSteps {
    std::array<int16_t, 3> top{};
    std::array<int16_t, 3> delta{};
};
GradientSteps ComputeColorSteps(const QColor& color, const QColor& endColor);
// The colour of band i out of n: per channel top + MulDiv(i, delta, n), truncated to a byte.
QColor GradientBandColor(const GradientSteps& steps, int i, int n);

struct GradientFill {
    GdiRect rect;
    QColor colour;
};
// The fills of a gradient face in drawing order, for a button width x height drawn
// pressed or not. Color = EndColor: one fill of the client rectangle. gVert, gHorz: Bands + 1
// bands. gCenter: rings from Color outside to EndColor in the centre. The diagonal kinds:
// no fill. Bands below 1 are taken as 1; a gCenter button too small for a ring (n = 0) gets
// its centre rectangle filled with EndColor.
std::vector<GradientFill> GradientFills(gradType type, int width, int height, int bands, bool pressed,
                                        const QColor& color, const QColor& endColor);

// Everything the painting of a button depends on.
struct ColorBtnLook {
    int width = 89;
    int height = 33;
    QColor color{clWindow};
    QColor highlight{clBtnHighlight};
    QColor shadow{clBtnShadow};
    bool flat = false;
    bool hovered = false;
    bool enabled = true;
    bool dragging = false;
    bool down = false;
    bool focused = false;
    bool isDefault = false;
    bool showFocus = true;
    TzcDefLook defaultLook = dlBold;
    QString caption;
    QFont font;
    QColor fontColour{clWindowText};
    bool multipleLines = false;
    bool wordWrap = false;
    zbHorzAlign horzAlign = zbha_Center;
    TAlignment alignment = taCenter;
    // TzGradBtn
    bool gradient = false;
    gradType fillType = gVert;
    QColor endColor{clBtnFace};
    int bands = 75;
};
// Paints the whole button (face, 3-D frame, default frame, caption, focus mark) with the
// painter's origin at its top-left corner.
void PaintColorBtn(QPainter& painter, const ColorBtnLook& look);

// Where the pointer is: the control under the cursor. Tests replace it; an empty function
// restores the platform's answer.
void SetControlUnderCursorProbe(std::function<QWidget*()> probe);
QWidget* ControlUnderCursor();

// ---- The controls ----

class TzColorBtn : public TzControl, public DialogKeyTarget {
    Q_OBJECT

public:
    explicit TzColorBtn(QWidget* parent = nullptr);

    bool ShowFocus() const { return fShowFocusRect; }
    void SetShowFocus(bool value);
    TzcDefLook DefaultLook() const { return fDeflook; }
    void SetDefaultLook(TzcDefLook value) { SetProperty(fDeflook, value); }
    bool AutoFocus() const { return fAutoFocus; }
    void SetAutoFocus(bool value) { fAutoFocus = value; }
    bool Flat() const { return fFlat; }
    void SetFlat(bool value);
    zbHorzAlign HorzAlign() const { return fHorzAlign; }
    void SetHorzAlign(zbHorzAlign value);
    bool MultipleLines() const { return fMulti; }
    void SetMultipleLines(bool value);
    bool WordWrap() const { return fWordWrap; }
    void SetWordWrap(bool value);
    TAlignment Alignment() const { return fAlign; }
    void SetAlignment(TAlignment value) { SetProperty(fAlign, value); }
    bool Cancel() const { return fCancel; }
    void SetCancel(bool value) { fCancel = value; }
    TModalResult ModalResult() const { return fModalResult; }
    void SetModalResult(TModalResult value) { fModalResult = value; }
    bool Default() const { return fDefault; }
    void SetDefault(bool value);
    QColor Color() const { return fColor; }
    virtual void SetColor(const QColor& value);
    QColor HighLightColor() const { return fHigh; }
    void SetHighLightColor(const QColor& value) { SetProperty(fHigh, value); }
    QColor ShadowColor() const { return fShadow; }
    void SetShadowColor(const QColor& value) { SetProperty(fShadow, value); }
    // At most 255 characters; "&" marks the accelerator.
    QString Caption() const { return fCaption; }
    void SetCaption(const QString& value);
    // Only a left press inside takes the focus (the button does it itself), so a press
    // takes none through the focus policy.
    bool TabStop() const { return focusPolicy() == Qt::TabFocus; }
    void SetTabStop(bool value) { setFocusPolicy(value ? Qt::TabFocus : Qt::NoFocus); }
    QMenu* PopupMenu() const { return fPopupMenu; }
    void SetPopupMenu(QMenu* menu) { fPopupMenu = menu; }

    // Drawn pressed.
    bool IsDown() const { return fDown; }
    // Whether this button answers Enter now (focused, or the default button while no other
    // button of this kind has the focus).
    bool Active() const { return fActive; }
    bool MouseInControl() const { return fMouseInCtrl; }
    bool Dragging() const { return fDraging; }
    // The style kind last applied (true: default push button).
    bool DefaultStyleApplied() const { return fDefaultStyle; }

    // Clears hover and the pressed state, repaints, gives the window (a dialog) its modal
    // result, then fires OnClick.
    void Click() override;

    TNotifyEvent OnEnter;  // the button gained the focus
    TNotifyEvent OnExit;   // the button lost the focus
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    // Dialog keys: Enter when Active, Escape when Cancel, without Shift, Ctrl or Alt; the
    // caption's accelerator.
    bool DialogKey(int key, Qt::KeyboardModifiers modifiers) override;
    bool DialogChar(QChar character) override;

    // The look the next paint shows.
    virtual ColorBtnLook Look() const;

protected:
    void Paint(QPainter& canvas) override;
    void ApplyDefaultStyle(bool active);
    void RefreshHoverState();
    void MouseEnterNotice();
    void MouseLeaveNotice();
    void FocusChangedNotice(QWidget* focused);
    bool InsidePress(const QPoint& p) const;

    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

    QColor fColor{clWindow};

private:
    bool fShowFocusRect = true;
    bool fFlat = false;
    bool fMouseInCtrl = false;
    bool fAutoFocus = false;
    TAlignment fAlign = taCenter;
    QColor fHigh{clBtnHighlight};
    QColor fShadow{clBtnShadow};
    bool fDefault = false;
    bool fActive = false;
    bool fCancel = false;
    TModalResult fModalResult = mrNone;
    bool fMulti = false;
    bool fWordWrap = false;
    zbHorzAlign fHorzAlign = zbha_Center;
    TzcDefLook fDeflook = dlBold;
    bool fDown = false;
    bool fDraging = false;
    bool fDefaultStyle = false;
    QString fCaption;
    QPointer<QMenu> fPopupMenu;
};

class TzGradBtn : public TzColorBtn {
    Q_OBJECT

public:
    explicit TzGradBtn(QWidget* parent = nullptr);

    gradType FillType() const { return fGType; }
    void SetFillType(gradType value);
    QColor EndColor() const { return fEndColor; }
    void SetEndColor(const QColor& value);
    // Stored as given; the painting takes values below 1 as 1.
    int Bands() const { return fBands; }
    void SetBands(int value);
    void SetColor(const QColor& value) override;

    // TopRGB and DRGB as last computed.
    const GradientSteps& ColorSteps() const { return fSteps; }
    void ComputeColorSteps();

    ColorBtnLook Look() const override;

private:
    gradType fGType = gVert;
    QColor fEndColor{clBtnFace};
    int fBands = 75;
    GradientSteps fSteps;
};

}  // namespace ctl
