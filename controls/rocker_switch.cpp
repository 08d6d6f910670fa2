/*
 * Implements on/off switch controls. TzcCustomOnOff keeps the state and turns a mouse press, Space
 * or Enter into a Click that toggles it and fires OnOn or OnOff. A mouse press counts only inside
 * the region of the opposite state. Subclasses supply those regions and the drawing (DrawOn,
 * DrawOff, DrawDisabled); the base class splits the control into a top and a bottom half.
 * TzcLightOnOff draws a rocker glyph of size 1 to 3; free functions turn a RockerLayout into its
 * regions, faces and lamp.
 */
#include "controls/rocker_switch.h"

#include "controls/gdi_draw.h"
#include "controls/gdi_shapes.h"
#include "controls/steel_brush.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace ctl {

// The glyph is 10 x size + 15 wide and 10 x size + 30 high, and the caption gets the rest beside
// it with a one-pixel gap. Example, size 1: glyph 25 x 40, H1 = 2, H2 = 10, and the remaining 28
// splits into H4 = 14 and H3 = 14; W1 = 2, W2 = 4.
RockerLayout RockerLayoutFor(int size, int width, int height, TzcOnOffGraphPlacement align) {
    RockerLayout l{};
    l.size = size;
    const int gw = 10 * size + 15;
    const int gh = 10 * size + 30;
    switch (align) {
    case zcgp_Top:
        l.glyph = QRect((width - gw) / 2, 0, gw, gh);
        l.caption = QRect(0, gh + 1, width, height - gh - 1);
        break;
    case zcgp_Bottom:
        l.glyph = QRect((width - gw) / 2, height - gh, gw, gh);
        l.caption = QRect(0, 0, width, height - gh - 1);
        break;
    case zcgp_Left:
        l.glyph = QRect(0, (height - gh) / 2, gw, gh);
        l.caption = QRect(gw + 1, 0, width - gw - 1, height);
        break;
    case zcgp_Right:
        // On the right the glyph sits 2 pixels in from the edge; on the left it touches the edge.
        l.glyph = QRect(width - gw - 2, (height - gh) / 2, gw, gh);
        l.caption = QRect(0, 0, width - gw - 1, height);
        break;
    }
    l.H1 = 2 * size;
    l.H2 = gh / 4;
    // H3 takes the odd pixel when the rest is odd, so H1 + H2 + H3 + H4 always equals the glyph
    // height.
    const int rest = gh - l.H1 - l.H2;
    l.H4 = rest / 2;
    l.H3 = rest - l.H4;
    l.W1 = gw / 10;
    l.W2 = 2 * (gw / 10);
    return l;
}

QSize RockerMinimumSize(int size) {
    // Three pixels more than the glyph in each direction.
    return QSize(10 * size + 18, 10 * size + 33);
}

namespace {

// The glyph's left, top, width and height.
struct G {
    int l, t, w, h;
    explicit G(const RockerLayout& r) : l(r.glyph.x()), t(r.glyph.y()), w(r.glyph.width()), h(r.glyph.height()) {}
};

QPolygon blackEdge(const RockerLayout& r) {
    const G g(r);
    // At size 1 only a strip along the bottom edge is black; larger sizes add a strip down the
    // right side.
    if (r.size == 1)
        return QPolygon({{g.l + r.W2 - 1, g.t + g.h - 1}, {g.l + r.W2 - 1, g.t + g.h}, {g.l + g.w, g.t + g.h}, {g.l + g.w, g.t + g.h - 1}});
    return QPolygon({{g.l + g.w - 1, g.t},
                     {g.l + g.w - 1, g.t + g.h - 1},
                     {g.l + r.W2 - 1, g.t + g.h - 1},
                     {g.l + r.W2 - 1, g.t + g.h},
                     {g.l + g.w, g.t + g.h},
                     {g.l + g.w, g.t}});
}

}  // namespace

QPolygon RockerOnPolygon(const RockerLayout& r) {
    const G g(r);
    // This polygon matches the lower face drawn in the off state, so a press on that face turns
    // the switch on. The off polygon below likewise matches the upper face drawn in the on state.
    return QPolygon({{g.l + r.W1, g.t + r.H1 + r.H3},
                     {g.l + g.w - r.W1, g.t + r.H1 + r.H3},
                     {g.l + g.w - r.W2, g.t + g.h - r.H2},
                     {g.l, g.t + g.h - r.H2}});
}

QPolygon RockerOffPolygon(const RockerLayout& r) {
    const G g(r);
    return QPolygon({{g.l, g.t + r.H2},
                     {g.l + g.w - r.W2, g.t + r.H2},
                     {g.l + g.w - r.W1, g.t + r.H2 + r.H4},
                     {g.l + r.W1, g.t + r.H2 + r.H4}});
}

// Faces are drawn in list order, so later ones cover earlier ones where they overlap, and the
// black edge comes last.
std::vector<RockerFace> RockerFaces(const RockerLayout& r, bool on) {
    const G g(r);
    const int L = g.l, T = g.t, R = g.l + g.w, B = g.t + g.h;
    // The two states mirror the H1 and H2 bands. When on, the highlight band at the top is H2 high
    // and the bottom shadow H1; when off, the top band is H1 and the bottom shadow H2.
    if (on)
        return {
            {QPolygon({{R, T}, {R, B}, {R - r.W1, B - r.H1}, {R - r.W1, B - r.H1 - r.H3}, {R - r.W2, T + r.H2}}), RockerFace::Shadow},
            {QPolygon({{L + r.W1, B - r.H1}, {R - r.W1, B - r.H1}, {R, B}, {L + r.W2, B}}), RockerFace::Shadow},
            {QPolygon({{L + r.W2, T}, {R, T}, {R - r.W2, T + r.H2}, {L, T + r.H2}}), RockerFace::HighLight},
            {QPolygon({{L, T + r.H2}, {R - r.W2, T + r.H2}, {R - r.W1, T + r.H2 + r.H4}, {L + r.W1, T + r.H2 + r.H4}}), RockerFace::Face},
            {QPolygon({{L + r.W1, T + r.H2 + r.H4}, {R - r.W1, T + r.H2 + r.H4}, {R - r.W1, B - r.H1}, {L + r.W1, B - r.H1}}), RockerFace::Face},
            {blackEdge(r), RockerFace::Black},
        };
    return {
        {QPolygon({{R, T}, {R, B}, {R - r.W2, B - r.H2}, {R - r.W1, T + r.H1 + r.H3}, {R - r.W1, T + r.H1}}), RockerFace::Shadow},
        {QPolygon({{R, B}, {L + r.W2, B}, {L, B - r.H2}, {R - r.W2, B - r.H2}}), RockerFace::Shadow},
        {QPolygon({{L + r.W2, T}, {R, T}, {R - r.W1, T + r.H1}, {L + r.W1, T + r.H1}}), RockerFace::HighLight},
        {QPolygon({{L + r.W1, T + r.H1}, {R - r.W1, T + r.H1}, {R - r.W1, T + r.H1 + r.H3}, {L + r.W1, T + r.H1 + r.H3}}), RockerFace::Face},
        {QPolygon({{L + r.W1, T + r.H1 + r.H3}, {R - r.W1, T + r.H1 + r.H3}, {R - r.W2, B - r.H2}, {L, B - r.H2}}), RockerFace::Face},
        {blackEdge(r), RockerFace::Black},
    };
}

QRect RockerLamp(const RockerLayout& r, bool on) {
    const G g(r);
    const int B = g.t + g.h;
    QPoint from, to;
    if (on) {
        // Example, size 1 with the glyph at (0, 0), on: from is (8, 34) and to is (20, 38). The
        // size-1 shift moves from to (7, 32), giving the inclusive rect (7, 32)-(19, 37).
        from = {g.l + r.W2 + 2 * r.W1, B - 3 * r.H1};
        to = {g.l + g.w - 2 * r.W2 + r.W1 + 1, B - 2 * r.H1};
    } else {
        from = {g.l + r.W2 + r.W1, B - 2 * r.H1 - r.H2};
        to = {g.l + g.w - 2 * r.W2 + 1, B - r.H1 - r.H2};
    }
    if (r.size == 1)
        from += QPoint(-1, -2);
    // to is exclusive, hence the -1 for QRect's inclusive corner; DrawState adds the 1 back for
    // DrawRoundRect.
    return QRect(from, to - QPoint(1, 1));
}

// --- TzcCustomOnOff ---

TzcCustomOnOff::TzcCustomOnOff(QWidget* parent) : TzControl(parent) {
    // Tab focus only; a mouse press takes the focus through the explicit setFocus, and only inside
    // the switching region.
    setFocusPolicy(Qt::TabFocus);
    SetDoubleClicks(false);
    resize(89, 33);
    EnsureDialogKeyDispatch();
}

void TzcCustomOnOff::SetCaption(const QString& caption) {
    if (caption == fCaption)
        return;
    fCaption = caption;
    Invalidate();
}

void TzcCustomOnOff::SetSwitchOn(bool on) {
    // Only a real change repaints and fires an event: OnOn when turning on, OnOff when turning
    // off.
    if (on == fOn)
        return;
    fOn = on;
    Invalidate();
    const TNotifyEvent& event = on ? OnOn : OnOff;
    if (event)
        event();
}

void TzcCustomOnOff::Click() {
    // Click needs a press that is still down, or keyboard input that set fKeyBoard. A mouse press
    // outside the switching region leaves fDown false, so the click its release produces toggles
    // nothing.
    if (!fDown && !fKeyBoard)
        return;
    // All press state is cleared before toggling, so handlers called from SetSwitchOn see a
    // released switch.
    fKeyBoard = false;
    fDown = false;
    fDraging = false;
    SetSwitchOn(!fOn);
    TzControl::Click();
}

bool TzcCustomOnOff::Focusable() const {
    return CanFocus(this);  // also out of the tab order
}

bool TzcCustomOnOff::InClient(QPoint p) const {
    return p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() <= height();
}

void TzcCustomOnOff::SetDown(bool down) {
    if (down != fDown) {
        fDown = down;
        Refresh();
    }
}

QRegion TzcCustomOnOff::CreateOnRegion() const {
    // Default regions: the top half switches on and the bottom half off, and an odd extra row goes
    // to the bottom. Example: height 33 gives rows 0-15 and 16-32.
    return QRegion(0, 0, width(), height() / 2);
}

QRegion TzcCustomOnOff::CreateOffRegion() const {
    return QRegion(0, height() / 2, width(), height() - height() / 2);
}

void TzcCustomOnOff::Paint(QPainter& p) {
    if (fSteel)
        p.fillRect(rect(), SteelPatternBrush());
    else
        p.fillRect(rect(), fBackColor);
    p.setPen(QPen(Qt::black, 1));
    if (!isEnabled())
        DrawDisabled(p);
    else if (fOn)
        DrawOn(p);
    else
        DrawOff(p);
    // The focus rectangle is drawn last, over the glyph, and only when fFrame is set.
    if (hasFocus() && isEnabled() && fFrame)
        GdiDrawFocusRect(p, {0, 0, width(), height()});
}

void TzcCustomOnOff::DrawCaption(const QRect& r, QPainter& p) {
    QFont f = font();
    f.setBold(hasFocus() && fBold);
    p.setFont(f);
    const bool shifted = isEnabled() && fDown && fShowPress;
    // Placed as the platform's DrawText places it: the vertical placement applies to one line.
    ctl::DrawCaption(p, GdiRect::FromQRect(shifted ? r.translated(1, 1) : r), fCaption,
                     CaptionLayout(fHorzAlign, fAlign, fMulti, fWordWrap), isEnabled(),
                     palette().color(foregroundRole()));
}

bool TzcCustomOnOff::DialogChar(QChar character) {
    // Only a character matching the caption's accelerator, on a control that can take the focus,
    // toggles the switch. Returning false leaves the character to other controls.
    if (!IsAccel(character, LimitCaption(fCaption)) || !Focusable())
        return false;
    fKeyBoard = true;
    Click();
    return true;
}

void TzcCustomOnOff::mousePressEvent(QMouseEvent* e) {
    TzControl::mousePressEvent(e);
    const QPoint p = e->position().toPoint();
    if (e->button() != Qt::LeftButton || !isEnabled() || !InClient(p))
        return;
    // The press itself toggles nothing: it arms fDown in the opposite state's region, and the
    // click on release toggles.
    if ((fOn ? CreateOffRegion() : CreateOnRegion()).contains(p)) {
        if (!fDown) {
            setFocus(Qt::MouseFocusReason);
            fDown = true;
            Refresh();
        }
        // fDraging marks a mouse-driven press, so moves can undo it and a Space release does not
        // click it.
        fDraging = true;
    }
}

void TzcCustomOnOff::mouseMoveEvent(QMouseEvent* e) {
    // Leaving the control lifts the press and coming back restores it. Since Click needs fDown, a
    // release outside toggles nothing.
    if (fDraging)
        SetDown(InClient(e->position().toPoint()));
    TzControl::mouseMoveEvent(e);
}

void TzcCustomOnOff::mouseReleaseEvent(QMouseEvent* e) {
    TzControl::mouseReleaseEvent(e);  // the click, when the press ends inside
    if (fDraging) {
        // Cleared only after the base handler, whose click has already used fDown.
        fDown = false;
        fDraging = false;
        Refresh();
    }
}

void TzcCustomOnOff::keyPressEvent(QKeyEvent* e) {
    // Enter comes as a reflected key, before the key-down handling and OnKeyDown.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && hasFocus() && Focusable()) {
        fKeyBoard = true;
        Click();
        return;
    }
    const int key = FireKeyEvent(OnKeyDown, e);
    // A key of 0 means OnKeyDown consumed the key.
    if (key == 0)
        return;  // swallowed by the handler
    if (key == Qt::Key_Space) {
        // Space only arms the press and the toggle comes on release; fDraging false marks the
        // press as coming from the keyboard.
        if (!fDown) {
            setFocus(Qt::OtherFocusReason);
            fDraging = false;
            fDown = true;
            Refresh();
        }
        return;
    }
    if (FireKeyPress(OnKeyPress, e))
        return;
    TzControl::keyPressEvent(e);
}

void TzcCustomOnOff::keyReleaseEvent(QKeyEvent* e) {
    const int key = FireKeyEvent(OnKeyUp, e);
    if (key == 0)
        return;
    if (key == Qt::Key_Space) {
        // Only a non-repeated release of a Space press still down clicks. A mouse-driven press
        // (fDraging), or a true LeftPressHeld(), blocks the click.
        if (!e->isAutoRepeat() && fDown && !fDraging && !LeftPressHeld()) {
            fDown = false;
            fKeyBoard = true;
            Click();
        }
        return;
    }
    TzControl::keyReleaseEvent(e);
}

void TzcCustomOnOff::enterEvent(QEnterEvent* e) {
    // With fAutoFocus, the pointer entering the control takes the focus.
    if (fAutoFocus && !hasFocus() && Focusable())
        setFocus(Qt::MouseFocusReason);
    TzControl::enterEvent(e);
}

void TzcCustomOnOff::focusInEvent(QFocusEvent* e) {
    TzControl::focusInEvent(e);
    Invalidate();
    if (OnEnter)
        OnEnter();
}

void TzcCustomOnOff::focusOutEvent(QFocusEvent* e) {
    // Losing the focus cancels any press, so a later release clicks nothing.
    fDown = false;
    fDraging = false;
    TzControl::focusOutEvent(e);
    Invalidate();
    if (OnExit)
        OnExit();
}

void TzcCustomOnOff::changeEvent(QEvent* e) {
    switch (e->type()) {
    case QEvent::EnabledChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        Invalidate();
        break;
    default:
        break;
    }
    TzControl::changeEvent(e);
}

// --- TzcLightOnOff ---

TzcLightOnOff::TzcLightOnOff(QWidget* parent) : TzcCustomOnOff(parent) {
    SetColor(clBtnFace);
    SetShowTextPress(false);
    // The minimum size keeps the glyph plus a 3-pixel margin for the current size.
    setMinimumSize(RockerMinimumSize(fSize));
    resize(45, 60);
}

void TzcLightOnOff::SetSize(int size) {
    // Out-of-range sizes are clamped, not ignored: 0 becomes 1 and 5 becomes 3.
    size = std::clamp(size, 1, 3);
    if (size == fSize)
        return;
    fSize = size;
    setMinimumSize(RockerMinimumSize(size));  // enlarges the control when it is too small
    Invalidate();
}

QRegion TzcLightOnOff::CreateOnRegion() const {
    // The press regions follow the rocker's faces rather than the control's halves.
    return QRegion(RockerOnPolygon(Layout()), Qt::OddEvenFill);
}

QRegion TzcLightOnOff::CreateOffRegion() const {
    return QRegion(RockerOffPolygon(Layout()), Qt::OddEvenFill);
}

void TzcLightOnOff::DrawState(QPainter& p, bool on) {
    const RockerLayout l = Layout();
    p.setPen(QPen(Qt::black, 1));
    // Each face gets a 1-pixel black outline and the fill its role selects.
    for (const RockerFace& face : RockerFaces(l, on)) {
        switch (face.role) {
        case RockerFace::Shadow: p.setBrush(ShadowColor()); break;
        case RockerFace::HighLight: p.setBrush(HighLightColor()); break;
        case RockerFace::Face: p.setBrush(Color()); break;
        case RockerFace::Black: p.setBrush(Qt::black); break;
        }
        p.drawPolygon(face.points, Qt::OddEvenFill);
    }
    const QColor lamp = on ? fOnCol : fOffCol;
    p.setPen(QPen(lamp, 1));
    p.setBrush(lamp);
    const QRect r = RockerLamp(l, on);
    // The corner radius grows with the size: 3, 6 or 9.
    DrawRoundRect(p, r.left(), r.top(), r.right() + 1, r.bottom() + 1, 3 * fSize, 3 * fSize);
    DrawCaption(l.caption, p);
}

void TzcLightOnOff::DrawOn(QPainter& p) {
    DrawState(p, true);
}

void TzcLightOnOff::DrawOff(QPainter& p) {
    DrawState(p, false);
}

void TzcLightOnOff::DrawDisabled(QPainter& p) {
    const RockerLayout l = Layout();
    // The disabled glyph is the same in both states: a flat rectangle in the face colour,
    // highlighted on the top and left and shadowed on the bottom and right.
    const int gl = l.glyph.x(), gt = l.glyph.y(), gw = l.glyph.width(), gh = l.glyph.height();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Color());
    p.drawPolygon(QPolygon({{gl, gt}, {gl, gt + gh}, {gl + gw, gt + gh}, {gl + gw, gt}}));
    GdiPolyline(p, {{gl, gt + gh}, {gl, gt}, {gl + gw + 1, gt}}, HighLightColor());
    GdiPolyline(p, {{gl + gw, gt + 1}, {gl + gw, gt + gh - 1}, {gl + 1, gt + gh - 1}}, ShadowColor());
    DrawCaption(l.caption, p);
}

}  // namespace ctl
