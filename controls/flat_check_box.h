#pragma once
// Flat button base and flat check box. TzcFlatCustomBtn is an
// owner-drawn button base; TzcFlatCustomCheckBox (published as TzcCheckBox) draws its
// 13 x 13 box, one of three 7 x 7 check glyphs, a dotted grayed state, eleven frame styles
// that can react to the mouse and the focus, and its caption, into an off-screen picture
// that is then copied to the control.
//
// Setting Checked or State from code fires OnClick, but only when the value changes.

#include "controls/caption.h"
#include "controls/control_base.h"
#include "controls/dialog_keys.h"
#include "controls/flat_frame.h"
#include "controls/gdi_draw.h"
#include "controls/standard_colors.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <array>
#include <vector>

namespace ctl {

enum TzcBtnGlyphType { zcbgNormal, zcbgType1, zcbgType2 };
enum TzcFanceDefLook { dlfBold, dlfNone };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// ---- Geometry and glyphs (no display needed) ----

constexpr int CheckBoxSize = 13;
// The 7 x 7 glyph: row i, column j is drawn.
bool CheckGlyphCell(TzcBtnGlyphType glyph, int row, int column);
// The 12 x 12 grayed pattern: white with grey (RGB 128, 128, 128) pixels at the odd columns
// of the even rows.
const QImage& GrayedPattern();

struct CheckBoxGeometry {
    GdiRect box;   // the 13 x 13 box
    GdiRect text;  // the caption's area (already shrunk by 2 on every side)
    GdiRect focus; // the focus rectangle (the caption's area grown back by 2, by 3 on the right for right alignment)
};
// Box at the left (text from 17) or, with taRightJustify, at the right (text up to width - 17);
// its top by placement: centred (height - 13) div 2 (toward zero), top 0, bottom height - 13.
CheckBoxGeometry CheckBoxLayout(int width, int height, TAlignment alignment, zbHorzAlign placement);
// The pixels of the glyph in a box: cell (i, j) at (box.Left + j + 3, box.Top + i + 3).
std::vector<QPoint> CheckGlyphPixels(TzcBtnGlyphType glyph, const GdiRect& box);
// The grey pixels of the grayed state in a box: the 10 x 10 top-left part of the pattern
// fitted into the box shrunk by 2 (9 x 9 pixels, so its last row and column drop out).
std::vector<QPoint> GrayedPixels(const GdiRect& box);

// Everything the painting of a check box depends on.
struct CheckBoxLook {
    int width = 97;
    int height = 20;
    QColor color{clBtnFace};
    QColor glyphBkColor{clWindow};
    QColor glyphColor{clBlack};
    QColor frameColor{clBlack};
    QColor shadowColor{clGray};
    QColor nonShadowColor{clBtnFace};
    TzcBtnType frameStyle = zcbtFlat;
    TzcBtnGlyphType glyphType = zcbgNormal;
    TCheckBoxState state = cbUnchecked;
    bool enabled = true;
    bool focused = false;
    bool mouseIn = false;
    bool focusFrame = true;
    TzcFanceDefLook defaultLook = dlfNone;
    TAlignment alignment = taLeftJustify;
    zbHorzAlign horzAlign = zbha_Center;
    bool multipleLines = false;
    bool wordWrap = false;
    QString caption;
    QFont font;
    QColor fontColour{clWindowText};
};
// Steps 1 to 6 of DrawControl, with the painter's origin at the control's top-left corner.
void PaintCheckBox(QPainter& painter, const CheckBoxLook& look);

// ---- The controls ----

class TzcFlatCustomBtn : public TzControl {
    Q_OBJECT

public:
    explicit TzcFlatCustomBtn(QWidget* parent = nullptr);

    // The setters invalidate when the value changes; those of MultipleLines, WordWrap and
    // HorzAlign also when it stays.
    TAlignment Alignment() const { return fAlign; }
    void SetAlignment(TAlignment value) { SetProperty(fAlign, value); }
    bool MultipleLines() const { return fMulti; }
    void SetMultipleLines(bool value) {
        fMulti = value;
        Invalidate();
    }
    bool WordWrap() const { return fWordWrap; }
    void SetWordWrap(bool value) {
        fWordWrap = value;
        Invalidate();
    }
    zbHorzAlign HorzAlign() const { return fHorzAlign; }
    void SetHorzAlign(zbHorzAlign value) {
        fHorzAlign = value;
        Invalidate();
    }
    TzcFanceDefLook DefaultLook() const { return fDeflook; }
    void SetDefaultLook(TzcFanceDefLook value) { SetProperty(fDeflook, value); }
    QColor GlyphBkColor() const { return fGlyphBkColor; }
    void SetGlyphBkColor(const QColor& value) { SetProperty(fGlyphBkColor, value); }
    QColor GlyphColor() const { return fGlyphColor; }
    void SetGlyphColor(const QColor& value) { SetProperty(fGlyphColor, value); }
    TzcBtnType FrameStyle() const { return fLook; }
    void SetFrameStyle(TzcBtnType value) { SetProperty(fLook, value); }
    QColor FrameColor() const { return fFrameColor; }
    void SetFrameColor(const QColor& value) { SetProperty(fFrameColor, value); }
    QColor ShadowColor() const { return fShadowColor; }
    void SetShadowColor(const QColor& value) { SetProperty(fShadowColor, value); }
    QColor NonShadowColor() const { return fNonShadowColor; }
    void SetNonShadowColor(const QColor& value) { SetProperty(fNonShadowColor, value); }
    bool FocusFrame() const { return fFocusFrame; }
    void SetFocusFrame(bool value) { SetProperty(fFocusFrame, value); }
    TzcBtnGlyphType GlyphType() const { return fGlyphType; }
    void SetGlyphType(TzcBtnGlyphType value) { SetProperty(fGlyphType, value); }
    QColor Color() const { return fColor; }
    void SetColor(const QColor& value) { SetProperty(fColor, value); }
    // At most 255 characters; "&" marks the accelerator.
    QString Caption() const { return fCaption; }
    void SetCaption(const QString& value) { SetProperty(fCaption, LimitCaption(value)); }
    bool TabStop() const { return focusPolicy() == Qt::StrongFocus; }
    void SetTabStop(bool value) { setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus); }

    // The platform's Loaded (after the window was built).
    void Loaded() { fStarted = true; }
    bool Started() const { return fStarted; }
    bool MouseIn() const { return fMouseIn; }

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

protected:
    virtual void DrawControl(QPainter& canvas) {}  // empty on purpose in the base
    void Paint(QPainter& canvas) override { DrawControl(canvas); }
    // Double-buffered like every control, but OnPaint is not fired by these classes.
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    // A control that cannot take the focus lets clicks through to what lies below.
    void UpdateHitTest();

    TAlignment fAlign = taCenter;
    bool fMulti = false;
    bool fWordWrap = false;
    zbHorzAlign fHorzAlign = zbha_Center;
    TzcFanceDefLook fDeflook = dlfNone;
    bool fStarted = false;
    QColor fGlyphBkColor{clWindow};
    QColor fGlyphColor{clBlack};
    TzcBtnType fLook = zcbtFlat;
    bool fMouseIn = false;
    QColor fFrameColor{clBlack};
    QColor fShadowColor{clGray};
    QColor fNonShadowColor{clBtnFace};
    bool fFocusFrame = true;
    TzcBtnGlyphType fGlyphType = zcbgNormal;
    QColor fColor{clBtnFace};
    QString fCaption;
};

class TzcFlatCustomCheckBox : public TzcFlatCustomBtn, public DialogKeyTarget {
    Q_OBJECT

public:
    explicit TzcFlatCustomCheckBox(QWidget* parent = nullptr);

    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool value) { SetProperty(FAllowGrayed, value); }
    // Checked is State = cbChecked; setting it sets State.
    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    // When the value differs: store it and Click (fires OnClick).
    void SetState(TCheckBoxState value);

    // Marks the control changed, fires OnClick, invalidates.
    void Click() override;
    // Only when the control can take the focus: unchecked -> grayed (AllowGrayed) or
    // checked; checked -> unchecked; grayed -> checked.
    virtual void ToggleState();

    // The caption's accelerator focuses the box and toggles it when it then has the focus.
    bool DialogChar(QChar character) override;

    CheckBoxLook Look() const;

protected:
    void DrawControl(QPainter& canvas) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void press(QMouseEvent* e);

    bool FAllowGrayed = false;
    TCheckBoxState FState = cbUnchecked;
    bool fPressed = false;    // a left press that began on the box is held
    bool fSpaceDown = false;  // Space went down on the box
    bool fModified = false;
};

class TzcCheckBox : public TzcFlatCustomCheckBox {
    Q_OBJECT

public:
    explicit TzcCheckBox(QWidget* parent = nullptr) : TzcFlatCustomCheckBox(parent) {}
};

}  // namespace ctl
