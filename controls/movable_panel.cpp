/*
 * Implements a panel dragged with the mouse, plus geometry helpers that need no display. A left
 * press on the panel's own area (not a child) grabs the mouse and shows a DragOutline window, and
 * each move recomputes that outline in screen coordinates. On release the panel moves by the
 * pointer's travel; DoUpdate then lets OnBeforeUpdate adjust the bounds and keeps them inside the
 * parent, and ApplyStick docks or places the panel. An event filter on the parent realigns an
 * aligned panel whenever the parent is resized. Painting collects the properties through Look()
 * into a PanelLook for PaintPanel.
 */
#include "controls/movable_panel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>

namespace ctl {

// ---- Geometry ----

PanelBounds LimitToParent(PanelBounds b, bool parentIsForm, int parentWidth, int parentHeight) {
    // Only the top-left corner is pulled back into range, and with a form parent nothing limits
    // the right or bottom edge. Example: bounds (-5, 10, 50, 20) become (0, 10, 50, 20).
    if (b.top < 0)
        b.top = 0;
    if (b.left < 0)
        b.left = 0;
    if (!parentIsForm) {
        // Example: parent 200 wide, left 170, width 50: 200 < 220, so left becomes 200 - 50 - 1 =
        // 149. This runs after the clamp to 0, so a panel at least as wide as its parent ends with
        // a negative left.
        if (parentWidth < b.left + b.width)
            b.left = parentWidth - b.width - 1;
        if (parentHeight < b.top + b.height)
            b.top = parentHeight - b.height - 1;
    }
    return b;
}

QRect DragOutlineRect(const QRect& bounds, QPoint grab, QPoint pointer) {
    // Both points are in the panel's coordinates, so only their difference matters. Example:
    // bounds at (10, 10), grab (5, 5) and pointer (25, 8) put the outline at (30, 13).
    return bounds.translated(pointer.x() - grab.x(), pointer.y() - grab.y());
}

StickPlacement StickRule(TzStickType stick, bool oldStyle, int parentClientWidth, int parentClientHeight, int width,
                         int height) {
    StickPlacement p;
    // New style docks through the alignment alone and leaves Left and Top at -1, except stBoth,
    // which aligns to the top and also sets left to 0.
    if (!oldStyle) {
        p.alignChanged = true;
        switch (stick) {
        case stNone: p.align = alNone; break;
        case stleft: p.align = alLeft; break;
        case stTop: p.align = alTop; break;
        case stRight: p.align = alRight; break;
        case stBottom: p.align = alBottom; break;
        case stBoth:
            p.align = alTop;
            p.left = 0;
            break;
        }
        return p;
    }
    // Old style clears the alignment, then only moves the panel. stRight and stBottom put its far
    // edge on the parent's edge: a parent 300 wide and a panel 100 wide give left 200.
    p.alignChanged = true;
    p.align = alNone;
    switch (stick) {
    case stNone: break;
    case stleft: p.left = 0; break;
    case stTop: p.top = 0; break;
    case stRight: p.left = parentClientWidth - width; break;
    case stBottom: p.top = parentClientHeight - height; break;
    case stBoth:
        p.top = 0;
        p.left = 0;
        break;
    }
    return p;
}

// Right and bottom keep the control's own width or height and place it against the far edge. Top
// and bottom stretch across the full client width; left and right stretch over the full height.
QRect AlignedRect(TAlign align, const QRect& current, const QSize& parentClient) {
    const int pw = parentClient.width();
    const int ph = parentClient.height();
    switch (align) {
    case alNone: return current;
    case alTop: return QRect(0, 0, pw, current.height());
    case alBottom: return QRect(0, ph - current.height(), pw, current.height());
    case alLeft: return QRect(0, 0, current.width(), ph);
    case alRight: return QRect(pw - current.width(), 0, current.width(), ph);
    case alClient: return QRect(0, 0, pw, ph);
    }
    // Reached only for a value outside the enum; the control then keeps its place.
    return current;
}

namespace {

void bevelColours(TPanelBevel bevel, QColor& top, QColor& bottom) {
    // A lowered bevel swaps the two colours. Every other bevel, bvSpace included, gets the
    // highlight on top.
    top = bevel == bvLowered ? QColor(clBtnShadow) : QColor(clBtnHighlight);
    bottom = bevel == bvLowered ? QColor(clBtnHighlight) : QColor(clBtnShadow);
}

}  // namespace

// Draws in this order: background, the optional sunken edge, outer bevel, a border frame in the
// panel colour, inner bevel, then the face fill and the caption.
void PaintPanel(QPainter& painter, const PanelLook& look) {
    GdiRect r{0, 0, look.width, look.height};
    painter.fillRect(QRect(0, 0, look.width, look.height), look.color);
    if (look.borderStyle == bsSingle) {
        // The sunken client edge of a bordered 3-D panel.
        GdiDrawEdge(painter, r, EdgeKind::SunkenOuter, bfRect, true);
        GdiDrawEdge(painter, r, EdgeKind::SunkenInner, bfRect, true);
    }
    QColor top, bottom;
    if (look.bevelOuter != bvNone) {
        bevelColours(look.bevelOuter, top, bottom);
        Frame3D(painter, r, top, bottom, look.bevelWidth);
    }
    Frame3D(painter, r, look.color, look.color, look.borderWidth);
    if (look.bevelInner != bvNone) {
        bevelColours(look.bevelInner, top, bottom);
        Frame3D(painter, r, top, bottom, look.bevelWidth);
    }
    GdiFillRect(painter, r, look.color);
    if (look.caption.isEmpty())
        return;
    painter.setFont(look.font);
    const int fontHeight = QFontMetrics(look.font).height();
    // Centres one line of text vertically in r. Example: with r from 0 to 41 and a font 15 high,
    // the line spans rows 13 to 28.
    r.Top = (r.Bottom + r.Top - fontHeight) / 2;
    r.Bottom = r.Top + fontHeight;
    GdiDrawText(painter, r, look.caption, CaptionLayout(zbha_Center, look.alignment, false, false), look.fontColour);
}

// ---- TzMovePanel ----

TzMovePanel::TzMovePanel(QWidget* parent) : TzControl(parent) {
    // Starts at the size PanelLook assumes by default. Mouse tracking delivers moves even when no
    // button is pressed.
    resize(185, 41);
    setMouseTracking(true);
    // fOldStyle still has its default (true) here, so stNone only clears the alignment.
    SetStickWhere(stNone);
    raise();
    fOldStyle = true;
    WatchParent();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Focus is watched application-wide. OnEnter fires when the focus moves from outside into
        // the panel or one of its descendants. OnExit fires when the focus leaves for another
        // widget; when the focus goes to no widget at all, OnExit does not fire.
        connect(app, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            Guarded([&] {
                auto within = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
                const bool was = within(old);
                const bool is = within(now);
                if (!was && is && OnEnter)
                    OnEnter();
                else if (was && !is && now && OnExit)
                    OnExit();
            });
        });
    }
}

TzMovePanel::~TzMovePanel() {
    // The outline is a top-level window with no parent, so nothing else deletes it. QPointer gives
    // null when it was never created, and deleting null does nothing.
    delete fOutline.data();
}

void TzMovePanel::SetStickWhere(TzStickType value) {
    fStick = value;
    ApplyStick();
}

void TzMovePanel::SetStickOldStyle(bool value) {
    // An unchanged value returns early so the stick rule is not reapplied. SetStickWhere has no
    // such check and reapplies the rule every time.
    if (value == fOldStyle)
        return;
    fOldStyle = value;
    ApplyStick();
}

void TzMovePanel::SetAlign(TAlign value) {
    fAlign = value;
    Realign();
}

void TzMovePanel::SetCaption(const QString& value) {
    fCaption = value;
    update();
}

void TzMovePanel::SetAlignment(TAlignment value) {
    fAlignment = value;
    update();
}

void TzMovePanel::SetBevelInner(TPanelBevel value) {
    fBevelInner = value;
    update();
}

void TzMovePanel::SetBevelOuter(TPanelBevel value) {
    fBevelOuter = value;
    update();
}

void TzMovePanel::SetBevelWidth(int value) {
    // The bevel width is at least 1, while the border width below may be 0.
    fBevelWidth = std::max(value, 1);
    update();
}

void TzMovePanel::SetBorderWidth(int value) {
    fBorderWidth = std::max(value, 0);
    update();
}

void TzMovePanel::SetBorderStyle(TBorderStyle value) {
    fBorderStyle = value;
    update();
}

void TzMovePanel::SetColor(const QColor& value) {
    fColor = value;
    update();
}

bool TzMovePanel::ParentIsForm() const {
    QWidget* p = parentWidget();
    // No parent, or a parent that is a top-level window, counts as a form. So does a main window's
    // central widget, found through the parent's parent.
    if (!p || p->isWindow())
        return true;
    auto* main = qobject_cast<QMainWindow*>(p->parentWidget());
    return main && main->centralWidget() == p;
}

void TzMovePanel::Loaded() {
    ApplyStick();
}

void TzMovePanel::ApplyStick() {
    // Raising first keeps the panel above its siblings whether or not it moves.
    raise();
    QWidget* p = parentWidget();
    const int pw = p ? p->width() : 0;
    const int ph = p ? p->height() : 0;
    const StickPlacement s = StickRule(fStick, fOldStyle, pw, ph, width(), height());
    if (s.alignChanged)
        fAlign = s.align;
    // Without a parent there is no right or bottom edge to place against.
    const bool needsParent = fOldStyle && (fStick == stRight || fStick == stBottom);
    // Left and top are applied in separate moves, so a -1 leaves that coordinate alone. Without a
    // parent, pw and ph are 0, and an old-style right or bottom stick would put the panel at minus
    // its own size, so the move is skipped.
    if (p || !needsParent) {
        if (s.left != -1)
            move(s.left, y());
        if (s.top != -1)
            move(x(), s.top);
    }
    // Applies the alignment the stick rule may just have set; in new style this docks the panel.
    Realign();
}

void TzMovePanel::DoUpdate() {
    // The handler edits copies of the current bounds. The panel stays hidden meanwhile, so the
    // intermediate moves are not seen.
    int x0 = x();
    int y0 = y();
    int w0 = width();
    int h0 = height();
    const bool visible = !isHidden();
    hide();
    if (OnBeforeUpdate) {
        try {
            OnBeforeUpdate(x0, y0, w0, h0);
        } catch (...) {
            if (visible)
                show();  // the panel does not stay hidden when the handler fails
            throw;
        }
    }
    // Height goes before width and top before left, each in its own call. The result is the (x0,
    // y0, w0, h0) the handler left.
    resize(width(), h0);
    resize(w0, h0);
    move(x(), y0);
    move(x0, y0);
    QWidget* p = parentWidget();
    // A missing parent counts as a form, so the zero sizes passed then are never used for the
    // right and bottom limit.
    const PanelBounds limited = LimitToParent({x(), y(), width(), height()}, ParentIsForm(), p ? p->width() : 0,
                                              p ? p->height() : 0);
    move(limited.left, limited.top);
    if (visible)
        show();
}

void TzMovePanel::Realign() {
    QWidget* p = parentWidget();
    // With alNone the geometry is left alone, so a freely placed panel does not move when its
    // parent is resized.
    if (!p || fAlign == alNone)
        return;
    setGeometry(AlignedRect(fAlign, geometry(), p->size()));
}

void TzMovePanel::WatchParent() {
    QWidget* p = parentWidget();
    // The filter follows the parent. The old parent is released before the new one is watched, so
    // resizes of a former parent no longer realign the panel.
    if (fWatchedParent == p)
        return;
    if (fWatchedParent)
        fWatchedParent->removeEventFilter(this);
    fWatchedParent = p;
    if (p)
        p->installEventFilter(this);
}

bool TzMovePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fWatchedParent && event->type() == QEvent::Resize)
        Guarded([&] { Realign(); });
    // Returning false lets the parent handle its own resize as well.
    return false;
}

void TzMovePanel::changeEvent(QEvent* e) {
    TzControl::changeEvent(e);
    // A new parent needs a new watch and an immediate realign to its size.
    if (e->type() == QEvent::ParentChange) {
        WatchParent();
        Realign();
    } else if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange) {
        update();
    }
}

void TzMovePanel::resizeEvent(QResizeEvent* e) {
    TzControl::resizeEvent(e);
    if (OnResize)
        OnResize();
}

PanelLook TzMovePanel::Look() const {
    PanelLook look;
    look.width = width();
    look.height = height();
    look.color = fColor;
    look.bevelOuter = fBevelOuter;
    look.bevelInner = fBevelInner;
    look.bevelWidth = fBevelWidth;
    look.borderWidth = fBorderWidth;
    look.borderStyle = fBorderStyle;
    look.caption = fCaption;
    look.alignment = fAlignment;
    look.font = font();
    look.fontColour = FontColor();
    return look;
}

void TzMovePanel::Paint(QPainter& canvas) {
    PaintPanel(canvas, Look());
}

QRect TzMovePanel::ToScreen(const QRect& inParent) const {
    QWidget* p = parentWidget();
    // The outline is a top-level window, so parent coordinates are mapped to the screen. Without a
    // parent the rect is used as it is.
    const QPoint origin = p ? p->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    return inParent.translated(origin);
}

void TzMovePanel::ShowOutline(const QRect& screenRect) {
    if (!fOutline)
        fOutline = new DragOutline();
    fOutline->setGeometry(screenRect);
    fOutline->show();
}

void TzMovePanel::HideOutline() {
    if (fOutline)
        fOutline->hide();
}

void TzMovePanel::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    e->accept();
    // Kept until the release, so the moves and release of this press are left to the child as
    // well.
    fChildPress = childAt(pos) != nullptr;
    if (fChildPress)
        return;  // a press on a child control is the child's
    // Handlers run in the base class may delete the panel. The QPointer shows whether it still
    // exists before any member is touched.
    QPointer<TzMovePanel> self(this);
    TzControl::mousePressEvent(e);  // OnMouseDown
    if (!self || e->button() != Qt::LeftButton)
        return;
    // Grabbing the mouse keeps moves arriving when the pointer leaves the panel during the drag;
    // the grab is taken only while the panel is visible.
    if (isVisible())
        grabMouse();
    fMoving = true;
    // The grab point and the last pointer start equal, and fRect starts as the panel's own bounds
    // on screen.
    fLeft = fX = pos.x();
    fTop = fY = pos.y();
    fRect = ToScreen(geometry());
    ShowOutline(fRect);
}

void TzMovePanel::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    if (fChildPress && !fMoving)
        return;
    QPointer<TzMovePanel> self(this);
    TzControl::mouseMoveEvent(e);
    if (!self || !fMoving)
        return;
    const QPoint pos = e->position().toPoint();
    fX = pos.x();
    fY = pos.y();
    // Only the outline follows the pointer; the panel itself stays put until the release.
    fRect = ToScreen(DragOutlineRect(geometry(), QPoint(fLeft, fTop), pos));
    ShowOutline(fRect);
}

void TzMovePanel::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    // The release that ends a child's press only clears the flag.
    if (fChildPress && !fMoving) {
        fChildPress = false;
        return;
    }
    QPointer<TzMovePanel> self(this);
    TzControl::mouseReleaseEvent(e);  // the click when released inside, OnMouseUp
    if (!self || e->button() != Qt::LeftButton)
        return;
    // In every case the drag ends here, even when the update handler below fails.
    const bool wasMoving = fMoving;
    // fMoving is cleared before anything that can throw, so a failing handler never leaves a drag
    // under way.
    fMoving = false;
    if (wasMoving) {
        // Released only if this panel still holds the grab, since another widget may have taken
        // it.
        if (QWidget::mouseGrabber() == this)
            releaseMouse();
        HideOutline();
        const QPoint pos = e->position().toPoint();
        // A release at the grab point skips the move, but DoUpdate and the stick rule still run.
        if (pos.x() != fLeft || pos.y() != fTop) {
            const bool visible = !isHidden();
            hide();
            // Moved by the pointer's travel from the grab point, the same offset the outline
            // showed.
            move(x() + pos.x() - fLeft, y() + pos.y() - fTop);
            if (visible)
                show();
        }
        DoUpdate();
        ApplyStick();
    }
}

// ---- DragOutline ----

DragOutline::DragOutline()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
    // Translucent and transparent to the mouse, so the outline neither hides what lies under it
    // nor catches the pointer of the drag it follows.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void DragOutline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source composition writes the transparent fill as it is instead of blending, which clears
    // the window before the dots are drawn.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    // The screen cannot be inverted from here: black and white dots in turn stand for the
    // inverting dots of the platform (the focus rectangle's), visible on any background.
    for (const QPoint& p : BorderPixels({0, 0, width(), height()}))
        painter.fillRect(QRect(p, QSize(1, 1)), ((p.x() + p.y()) & 1) ? Qt::white : Qt::black);
}

}  // namespace ctl
