/*
 * Implements colour and gradient push buttons. Pure functions turn a ColorBtnLook snapshot into a
 * face fill, 3-D frame lines, an optional default frame, the caption and a focus mark, and
 * PaintColorBtn draws them in that order. TzColorBtn keeps the state behind that snapshot. fDown
 * is the sunken look, fDraging is a mouse press in progress, fMouseInCtrl is the flat-button hover
 * and fActive marks the button that answers Enter. Mouse, key and focus events update these fields
 * and then repaint. TzGradBtn adds the fill type, end colour and band count to the look.
 */
#include "controls/gradient_button.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <climits>

namespace ctl {

// ---- Geometry and colours ----

int MulDiv(int number, int numerator, int denominator) {
    // Returns -1 for a zero denominator and for results beyond ±INT_MAX. 64-bit intermediates keep
    // number times numerator from overflowing first.
    if (denominator == 0)
        return -1;
    int64_t a = number;
    int64_t c = denominator;
    if (c < 0) {
        a = -a;
        c = -c;
    }
    const int64_t product = a * numerator;
    // Rounds half away from zero. For example, MulDiv(1,5,2) is (5+1)/2 = 3, and MulDiv(-1,5,2) is
    // (-5-1)/2 = -3.
    const int64_t result = product >= 0 ? (product + c / 2) / c : (product - c / 2) / c;
    if (result > INT_MAX || result < -INT_MAX)
        return -1;
    return static_cast<int>(result);
}

int ColorBtnInset(TzcDefLook look, bool focused, bool isDefault) {
    // The inset of 1 leaves the outermost pixel ring free for the black default frame that
    // PaintColorBtn draws in step 3.
    return (look == dlFrame && (focused || isDefault)) ? 1 : 0;
}

bool ColorBtnFrameShown(bool flat, bool hovered, bool enabled, bool dragging, bool down) {
    return !flat || (hovered && enabled) || dragging || down;
}

std::array<FrameLine, 4> ColorBtnFrameLines(int width, int height, int d, bool pressed, const QColor& shadow,
                                            const QColor& highlight) {
    const int w1 = width - 1;
    const int h1 = height - 1;
    const QColor black(clBlack);
    // There are two rings, each split into a top-left and a bottom-right polyline. Unpressed, the
    // outer ring is shadow over black and the inner is highlight over shadow. Pressed, the black
    // and highlight swap places, which turns the raised look into a sunken one.
    return {{
        {{{d, h1 - d}, {d, d}, {w1 - d, d}}, shadow},
        {{{w1 - d - 1, d + 1}, {w1 - d - 1, h1 - d - 1}, {d, h1 - d - 1}}, shadow},
        {{{d + 1, h1 - d}, {d + 1, d + 1}, {w1 - d, d + 1}}, pressed ? black : highlight},
        {{{w1 - d, d}, {w1 - d, h1 - d}, {d, h1 - d}}, pressed ? highlight : black},
    }};
}

GdiRect ColorBtnCaptionRect(int width, int height, bool movedPressed) {
    // For example, 89x33 gives {5,5,84,28}, and pressed it shifts to {6,6,85,29}.
    GdiRect r{5, 5, width - 1 - 4, height - 1 - 4};
    if (movedPressed)
        r.Offset(1, 1);
    return r;
}

GdiRect ColorBtnFocusRect(int width, int height, int d) {
    GdiRect r{0, 0, width, height};
    // The focus mark sits three pixels inside the frame inset. For example, 89x33 with d=0 gives
    // {3,3,86,30}.
    r.Inflate(-(d + 3), -(d + 3));
    return r;
}

GradientSteps ComputeColorSteps(const QColor& color, const QColor& endColor) {
    GradientSteps steps;
    const int top[3] = {color.red(), color.green(), color.blue()};
    const int end[3] = {endColor.red(), endColor.green(), endColor.blue()};
    for (int c = 0; c < 3; ++c) {
        steps.top[c] = static_cast<int16_t>(top[c]);
        // The delta is signed, so a channel that fades downwards gets a negative step.
        steps.delta[c] = static_cast<int16_t>(end[c] - top[c]);
    }
    return steps;
}

QColor GradientBandColor(const GradientSteps& steps, int i, int n) {
    int v[3];
    for (int c = 0; c < 3; ++c)
        v[c] = (steps.top[c] + MulDiv(i, steps.delta[c], n)) & 0xFF;
    return QColor(v[0], v[1], v[2]);
}

std::vector<GradientFill> GradientFills(gradType type, int width, int height, int bands, bool pressed,
                                        const QColor& color, const QColor& endColor) {
    std::vector<GradientFill> fills;
    // Equal colours need no bands, so a single fill covers the whole button.
    if (color.rgb() == endColor.rgb()) {
        fills.push_back({{0, 0, width, height}, color});
        return fills;
    }
    // Pressed shifts every band down and right by one pixel, which makes the face appear to sink.
    const int off = pressed ? 1 : 0;
    const int w1 = width - 1;
    const int h1 = height - 1;
    const int b = std::max(bands, 1);
    const GradientSteps steps = ComputeColorSteps(color, endColor);
    switch (type) {
    case gVert:
        // Draws b + 1 strips, with band i running from i*h1/(b+1) to (i+1)*h1/(b+1). For example,
        // h1=32 and 3 bands give edges at 0, 8, 16, 24 and 32. The last strip is band b, which is
        // the end colour.
        for (int i = 0; i <= b; ++i) {
            const int y0 = MulDiv(i, h1, b + 1);
            const int y1 = MulDiv(i + 1, h1, b + 1);
            fills.push_back({{off, off + y0, off + w1, off + y1}, GradientBandColor(steps, i, b)});
        }
        break;
    case gHorz:
        for (int i = 0; i <= b; ++i) {
            const int x0 = MulDiv(i, w1, b + 1);
            const int x1 = MulDiv(i + 1, w1, b + 1);
            fills.push_back({{off + x0, off, off + x1, off + h1}, GradientBandColor(steps, i, b)});
        }
        break;
    case gCenter: {
        GdiRect r{off, off, width + off, height + off};
        r.Inflate(-1, -1);
        int n = b;
        // The ring count is capped at half the shorter inner side, so each ring gets at least one
        // pixel.
        if (w1 / 2 < n)
            n = w1 / 2;
        if (h1 / 2 < n)
            n = h1 / 2;
        // A button too small for any ring is filled with the end colour.
        if (n <= 0) {
            fills.push_back({r, endColor});
            break;
        }
        // Ring thickness per axis. For example, 89x33 with 16 bands gives w1=88, h1=32, n=16,
        // sx=44/16=2 and sy=16/16=1.
        const int sx = std::max((w1 / 2) / n, 1);
        const int sy = std::max((h1 / 2) / n, 1);
        for (int i = 0; i <= n; ++i) {
            const QColor c = GradientBandColor(steps, i, n);
            // After n rings the remaining centre is filled solid with band n, which is the end
            // colour. Ring i is four strips along the current rectangle's edges.
            if (i == n) {
                fills.push_back({r, c});
            } else {
                fills.push_back({{r.Left, r.Top, r.Right, r.Top + sy}, c});
                fills.push_back({{r.Left, r.Top, r.Left + sx, r.Bottom}, c});
                fills.push_back({{r.Left, r.Bottom - sy, r.Right, r.Bottom}, c});
                fills.push_back({{r.Right - sx, r.Top, r.Right, r.Bottom}, c});
            }
            r.Inflate(-sx, -sy);
        }
        break;
    }
    case gTopLeftBottomRight:
    case gTopRightBottomLeft:
    case gDiagLeft:
    case gDiagRight:
        break;  // no face fill: the white of the picture shows
    }
    return fills;
}

void PaintColorBtn(QPainter& painter, const ColorBtnLook& look) {
    const int w = look.width;
    const int h = look.height;
    const int d = ColorBtnInset(look.defaultLook, look.focused, look.isDefault);

    // 1. The face.
    if (look.gradient) {
        // The white base shows through wherever the band fills leave gaps. For the fill types that
        // produce no bands, it is the whole face.
        painter.fillRect(QRect(0, 0, w, h), Qt::white);
        for (const GradientFill& f : GradientFills(look.fillType, w, h, look.bands, look.down, look.color,
                                                   look.endColor))
            GdiFillRect(painter, f.rect, f.colour);
    } else {
        painter.fillRect(QRect(0, 0, w, h), look.color);
    }

    // 2. The 3-D frame.
    if (ColorBtnFrameShown(look.flat, look.hovered, look.enabled, look.dragging, look.down))
        for (const FrameLine& line : ColorBtnFrameLines(w, h, d, look.down, look.shadow, look.highlight))
            GdiPolyline(painter, line.points, line.colour);

    // 3. The default-button frame.
    if (look.defaultLook == dlFrame && (look.focused || look.isDefault))
        GdiFrameRect(painter, {0, 0, w, h}, QColor(clBlack));

    // 4. The caption.
    QFont font = look.font;
    if (look.defaultLook == dlBold)
        font.setBold(look.focused || look.isDefault);
    painter.setFont(font);
    const GdiRect textRect = ColorBtnCaptionRect(w, h, look.enabled && look.down);
    DrawCaption(painter, textRect, look.caption,
                CaptionLayout(look.horzAlign, look.alignment, look.multipleLines, look.wordWrap), look.enabled,
                look.fontColour);

    // 5. The focus mark.
    if (look.focused && look.enabled && look.showFocus)
        GdiDrawFocusRect(painter, ColorBtnFocusRect(w, h, d));
}

namespace {

std::function<QWidget*()>& cursorProbe() {
    // A function-local static, so one probe is shared by all buttons.
    static std::function<QWidget*()> probe;
    return probe;
}

}  // namespace

void SetControlUnderCursorProbe(std::function<QWidget*()> probe) {
    cursorProbe() = std::move(probe);
}

QWidget* ControlUnderCursor() {
    // When a probe has been installed, its answer replaces the widget under the cursor's screen
    // position. An empty probe falls back to QApplication::widgetAt.
    if (cursorProbe())
        return cursorProbe()();
    return QApplication::widgetAt(QCursor::pos());
}

// ---- TzColorBtn ----

TzColorBtn::TzColorBtn(QWidget* parent) : TzControl(parent) {
    resize(89, 33);
    SetTabStop(true);
    setMouseTracking(true);  // the mouse-move event fires without a button held, as on the platform
    EnsureDialogKeyDispatch();
    // Focus changes anywhere in the application arrive here, but only those landing in this
    // button's own window reach FocusChangedNotice.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            Guarded([&] {
                if (now && now->window() == window())
                    FocusChangedNotice(now);
            });
        });
    }
}

void TzColorBtn::SetShowFocus(bool value) {
    fShowFocusRect = value;
    update();
}

void TzColorBtn::SetFlat(bool value) {
    if (value == fFlat)
        return;
    fFlat = value;
    RefreshHoverState();
    update();
}

void TzColorBtn::SetHorzAlign(zbHorzAlign value) {
    fHorzAlign = value;
    update();
}

void TzColorBtn::SetMultipleLines(bool value) {
    fMulti = value;
    update();
}

void TzColorBtn::SetWordWrap(bool value) {
    fWordWrap = value;
    update();
}

void TzColorBtn::SetDefault(bool value) {
    fDefault = value;
    // The window re-sends its focus notice for its focused control, so that every button
    // of the window re-evaluates whether it answers Enter.
    QWidget* form = window();
    QWidget* focused = form->focusWidget();
    QList<TzColorBtn*> buttons = form->findChildren<TzColorBtn*>();
    // findChildren does not return the form itself, so a button that is itself a window is added
    // by hand.
    if (form == this)
        buttons.prepend(this);
    for (TzColorBtn* b : buttons)
        if (b->window() == form)
            b->FocusChangedNotice(focused);
}

void TzColorBtn::SetColor(const QColor& value) {
    fColor = value;
    update();
}

void TzColorBtn::SetCaption(const QString& value) {
    fCaption = LimitCaption(value);
    update();
}

ColorBtnLook TzColorBtn::Look() const {
    ColorBtnLook look;
    look.width = width();
    look.height = height();
    look.color = fColor;
    look.highlight = fHigh;
    look.shadow = fShadow;
    look.flat = fFlat;
    look.hovered = fMouseInCtrl;
    look.enabled = isEnabled();
    look.dragging = fDraging;
    look.down = fDown;
    look.focused = hasFocus();
    look.isDefault = fDefault;
    look.showFocus = fShowFocusRect;
    look.defaultLook = fDeflook;
    look.caption = fCaption;
    look.font = font();
    look.fontColour = FontColor();
    look.multipleLines = fMulti;
    look.wordWrap = fWordWrap;
    look.horzAlign = fHorzAlign;
    look.alignment = fAlign;
    return look;
}

void TzColorBtn::Paint(QPainter& canvas) {
    PaintColorBtn(canvas, Look());
}

void TzColorBtn::ApplyDefaultStyle(bool active) {
    // The platform's default-push-button style kind; owner painting shows it through
    // DefaultLook only.
    if (fDefaultStyle != active) {
        fDefaultStyle = active;
        update();
    }
}

void TzColorBtn::RefreshHoverState() {
    if (!fFlat || !isEnabled())
        return;
    if (ControlUnderCursor() == this) {
        // Clearing the flag first lets MouseEnterNotice's !fMouseInCtrl test pass, and setting it
        // first lets MouseLeaveNotice's test pass. In both cases the look is repainted to match
        // where the cursor really is.
        fMouseInCtrl = false;
        MouseEnterNotice();
    } else {
        fMouseInCtrl = true;
        MouseLeaveNotice();
    }
}

void TzColorBtn::MouseEnterNotice() {
    // The guard detects whether the button was destroyed during the repaint or the focus change
    // before OnMouseEnter is called.
    QPointer<TzColorBtn> self(this);
    if (fFlat && !fMouseInCtrl && isEnabled()) {
        fMouseInCtrl = true;
        repaint();
    }
    if (fAutoFocus && !hasFocus() && CanFocus(this))
        setFocus(Qt::MouseFocusReason);
    if (self && OnMouseEnter)
        OnMouseEnter();
}

void TzColorBtn::MouseLeaveNotice() {
    if (fFlat && fMouseInCtrl && !fDraging) {
        fMouseInCtrl = false;
        update();
    }
    if (OnMouseLeave)
        OnMouseLeave();
}

void TzColorBtn::FocusChangedNotice(QWidget* focused) {
    auto* button = qobject_cast<TzColorBtn*>(focused);
    // A focused TzColorBtn makes only itself active. When focus is on any other kind of widget,
    // the button marked as default becomes active, so it answers Enter.
    fActive = button ? button == this : fDefault;
    ApplyDefaultStyle(fActive);
    // Losing focus cancels a pending keyboard or mouse press, so the button does not stay sunken.
    if (!hasFocus()) {
        fDown = false;
        fDraging = false;
    }
    RefreshHoverState();
    update();
}

bool TzColorBtn::InsidePress(const QPoint& p) const {
    // Hit test for presses and drags in widget coordinates.
    return p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height();
}

void TzColorBtn::Click() {
    // The hover, down and drag state is reset and repainted before any handler runs, so a handler
    // that opens a dialog leaves a plain button behind.
    fMouseInCtrl = false;
    RefreshHoverState();
    fDown = false;
    fDraging = false;
    repaint();
    // QPointer notices if the click handler destroys the dialog. ModalResult is stored as a
    // dynamic property so that the handler can read or reset it.
    QPointer<QDialog> dialog = qobject_cast<QDialog*>(window());
    if (dialog)
        dialog->setProperty("ModalResult", fModalResult);
    TzControl::Click();
    // As on the platform, the modal window closes once the click is handled, unless the
    // handler set its ModalResult back to 0.
    if (dialog && dialog->isVisible() && dialog->isModal()) {
        const int result = dialog->property("ModalResult").toInt();
        if (result != mrNone)
            dialog->done(result);
    }
}

bool TzColorBtn::DialogKey(int key, Qt::KeyboardModifiers modifiers) {
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && fActive;
    const bool escape = key == Qt::Key_Escape && fCancel;
    // Enter and Escape count only without Shift, Ctrl or Alt.
    const bool plain = !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if ((enter || escape) && plain && CanFocus(this)) {
        Click();
        return true;
    }
    return false;
}

bool TzColorBtn::DialogChar(QChar character) {
    // A character matching the caption's accelerator clicks the button if it can take focus.
    if (IsAccel(character, fCaption) && CanFocus(this)) {
        Click();
        return true;
    }
    return false;
}

void TzColorBtn::mousePressEvent(QMouseEvent* e) {
    QPointer<TzColorBtn> self(this);
    // The inherited handler fires OnMouseDown, which may destroy the button, hence the check on
    // self.
    TzControl::mousePressEvent(e);  // OnMouseDown
    if (!self)
        return;
    if (e->button() == Qt::LeftButton && isEnabled() && InsidePress(e->position().toPoint())) {
        if (!fDown) {
            setFocus(Qt::MouseFocusReason);
            fDown = true;
            repaint();
        }
        // fDraging marks a mouse press in progress, and mouseMoveEvent and mouseReleaseEvent act
        // on it.
        fDraging = true;
    }
    e->accept();
}

void TzColorBtn::mouseReleaseEvent(QMouseEvent* e) {
    QPointer<TzColorBtn> self(this);
    // On a flat button that has a popup menu, a right click drops the hover look before the menu
    // opens and re-evaluates it afterwards. The menu may have moved the cursor away in the
    // meantime.
    if (e->button() == Qt::RightButton && fFlat && fPopupMenu) {
        fMouseInCtrl = false;
        repaint();
        TzControl::mouseReleaseEvent(e);
        if (!self)
            return;
        // Checked again because the release handler may have removed the menu.
        if (fPopupMenu)
            fPopupMenu->popup(e->globalPosition().toPoint());
        RefreshHoverState();
        return;
    }
    TzControl::mouseReleaseEvent(e);  // the click when released inside, OnMouseUp
    if (!self)
        return;
    if (e->button() == Qt::RightButton && fPopupMenu)
        fPopupMenu->popup(e->globalPosition().toPoint());
    // The inherited handler has already produced the click if the release was inside. This only
    // ends the press and restores the hover look.
    if (e->button() == Qt::LeftButton && fDraging) {
        fDown = false;
        fDraging = false;
        repaint();
        RefreshHoverState();
    }
    e->accept();
}

void TzColorBtn::mouseMoveEvent(QMouseEvent* e) {
    if (!fMouseInCtrl)
        RefreshHoverState();
    if (fDraging) {
        const QPoint p = e->position().toPoint();
        const bool inside = InsidePress(p);
        // While dragging, the sunken look follows whether the pointer is inside, so releasing
        // outside leaves the button raised.
        if (inside != fDown) {
            fDown = inside;
            repaint();
        }
        // OnMouseMove is fired directly with no button instead of through the inherited handler
        // while a drag is active.
        FireMouseEvent(OnMouseMove, e, Qt::NoButton);
    } else {
        TzControl::mouseMoveEvent(e);
    }
    e->accept();
}

void TzColorBtn::enterEvent(QEnterEvent*) {
    MouseEnterNotice();
}

void TzColorBtn::leaveEvent(QEvent*) {
    MouseLeaveNotice();
}

void TzColorBtn::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    // Enter on the focused button clicks at once, with no press-and-release phase.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && hasFocus() && CanFocus(this)) {
        e->accept();
        Click();
        return;
    }
    if (key == Qt::Key_Space) {
        e->accept();
        // Space only sinks the button; the click comes on release in keyReleaseEvent. fDraging is
        // cleared so the release can tell a keyboard press from a mouse drag.
        if (!fDown) {
            setFocus(Qt::OtherFocusReason);
            RefreshHoverState();
            fDraging = false;
            fDown = true;
            repaint();
        }
        return;
    }
    // The event counts as handled when FireKeyEvent returns 0 or FireKeyPress returns true.
    if (FireKeyEvent(OnKeyDown, e) == 0 || FireKeyPress(OnKeyPress, e)) {
        e->accept();
        return;
    }
    e->ignore();  // on to the window: dialog keys and accelerators
}

void TzColorBtn::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space) {
        e->accept();
        // Auto-repeated releases while Space is held are swallowed, so only the real release
        // clicks.
        if (e->isAutoRepeat())
            return;
        // Skipped when a mouse drag started the press, so Space does not click a button the mouse
        // is holding down.
        if (fDown && !fDraging) {
            QPointer<TzColorBtn> self(this);
            Click();
            if (!self)
                return;
            fDown = false;
            RefreshHoverState();
            repaint();
        }
        return;
    }
    FireKeyEvent(OnKeyUp, e);
    e->ignore();
}

void TzColorBtn::focusInEvent(QFocusEvent*) {
    update();
    if (OnEnter)
        OnEnter();
}

void TzColorBtn::focusOutEvent(QFocusEvent*) {
    update();
    if (OnExit)
        OnExit();
}

void TzColorBtn::changeEvent(QEvent* e) {
    TzControl::changeEvent(e);
    switch (e->type()) {
    case QEvent::EnabledChange:
        // RefreshHoverState does nothing while disabled, so it runs again here to restore the
        // hover look once the button is re-enabled.
        RefreshHoverState();
        update();
        break;
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        update();
        break;
    default:
        break;
    }
}

// ---- TzGradBtn ----

TzGradBtn::TzGradBtn(QWidget* parent) : TzColorBtn(parent) {
    // The steps are derived from the colour and end colour, so each setter of either one below
    // recomputes them.
    ComputeColorSteps();
}

void TzGradBtn::SetFillType(gradType value) {
    fGType = value;
    ComputeColorSteps();
    update();
}

void TzGradBtn::SetEndColor(const QColor& value) {
    fEndColor = value;
    ComputeColorSteps();
    update();
}

// The band count does not enter the steps, so only a repaint is needed.
void TzGradBtn::SetBands(int value) {
    fBands = value;
    update();
}

void TzGradBtn::SetColor(const QColor& value) {
    TzColorBtn::SetColor(value);
    ComputeColorSteps();
    update();
}

void TzGradBtn::ComputeColorSteps() {
    fSteps = ctl::ComputeColorSteps(fColor, fEndColor);
}

ColorBtnLook TzGradBtn::Look() const {
    ColorBtnLook look = TzColorBtn::Look();
    // Turning gradient on makes PaintColorBtn lay the band fills over a white face instead of the
    // flat colour.
    look.gradient = true;
    look.fillType = fGType;
    look.endColor = fEndColor;
    look.bands = fBands;
    return look;
}

}  // namespace ctl
