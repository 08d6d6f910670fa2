#pragma once
// TzMovePanel, a panel the operator moves with the mouse. Pressing
// the left button on the panel and dragging shows a dotted outline that follows the pointer
// over the whole screen; releasing the button moves the panel there, lets the owner adjust
// the final bounds (OnBeforeUpdate), keeps the panel inside its parent and then docks or
// places it by StickWhere.
//
// The panel also paints as the platform's panel does: bevels, border and a centred caption.
// Child controls sit on it; a press on a child control is the child's, not a drag.

#include "controls/caption.h"
#include "controls/control_base.h"
#include "controls/gdi_draw.h"
#include "controls/standard_colors.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

namespace ctl {

enum TzStickType { stNone, stleft, stTop, stRight, stBottom, stBoth };
// The platform's alignment of a control within its parent's client area.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle { bsNone, bsSingle };

// (var X, Y, W, H): the bounds the panel is about to take; the handler may change them.
using TUpdateEvent = std::function<void(int& x, int& y, int& w, int& h)>;
using TResizeEvent = std::function<void()>;

// ---- Geometry (no display needed) ----

struct PanelBounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PanelBounds&) const = default;
};
// Steps 4 and 5 of DoUpdate on bounds already set: a negative top or left becomes 0; then,
// in a parent that is not a form, a panel past the parent's right (bottom) edge moves to
// parent width - width - 1 (parent height - height - 1).
PanelBounds LimitToParent(PanelBounds b, bool parentIsForm, int parentWidth, int parentHeight);
// The outline during a drag, in the parent's coordinates: the bounds moved by the pointer's
// travel from the grab point.
QRect DragOutlineRect(const QRect& bounds, QPoint grab, QPoint pointer);
// The stick rule: the alignment it sets, and the Left and Top it sets (-1: unchanged).
struct StickPlacement {
    TAlign align = alNone;
    int left = -1;
    int top = -1;
    bool alignChanged = false;  // old style sets the alignment to none first; stNone old style only that
};
StickPlacement StickRule(TzStickType stick, bool oldStyle, int parentClientWidth, int parentClientHeight, int width,
                         int height);
// Where an aligned control lies in its parent's client area (alNone: where it is).
QRect AlignedRect(TAlign align, const QRect& current, const QSize& parentClient);

// Everything the painting of the panel depends on.
struct PanelLook {
    int width = 185;
    int height = 41;
    QColor color{clBtnFace};
    TPanelBevel bevelOuter = bvRaised;
    TPanelBevel bevelInner = bvNone;
    int bevelWidth = 1;
    int borderWidth = 0;
    TBorderStyle borderStyle = bsNone;
    QString caption;
    TAlignment alignment = taCenter;
    QFont font;
    QColor fontColour{clWindowText};
};
void PaintPanel(QPainter& painter, const PanelLook& look);

class DragOutline;

class TzMovePanel : public TzControl {
    Q_OBJECT

public:
    explicit TzMovePanel(QWidget* parent = nullptr);
    ~TzMovePanel() override;

    TzStickType StickWhere() const { return fStick; }
    void SetStickWhere(TzStickType value);
    bool StickOldStyle() const { return fOldStyle; }
    void SetStickOldStyle(bool value);
    TUpdateEvent OnBeforeUpdate;

    // The panel's usual properties.
    TAlign Align() const { return fAlign; }
    void SetAlign(TAlign value);
    QString Caption() const { return fCaption; }
    void SetCaption(const QString& value);
    TAlignment Alignment() const { return fAlignment; }
    void SetAlignment(TAlignment value);
    TPanelBevel BevelInner() const { return fBevelInner; }
    void SetBevelInner(TPanelBevel value);
    TPanelBevel BevelOuter() const { return fBevelOuter; }
    void SetBevelOuter(TPanelBevel value);
    int BevelWidth() const { return fBevelWidth; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return fBorderWidth; }
    void SetBorderWidth(int value);
    TBorderStyle BorderStyle() const { return fBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    QColor Color() const { return fColor; }
    void SetColor(const QColor& value);
    bool Locked() const { return fLocked; }
    void SetLocked(bool value) { fLocked = value; }
    // In the tab order or not; a click never takes the focus.
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool value) { setFocusPolicy(value ? Qt::TabFocus : Qt::NoFocus); }

    TNotifyEvent OnEnter;  // the focus moved into the panel
    TNotifyEvent OnExit;   // the focus left the panel
    TResizeEvent OnResize;

    // The platform's Loaded (after the window was built): applies the stick rule.
    void Loaded();
    // Brings the panel to the front and docks or places it by StickWhere.
    void ApplyStick();
    // Takes the bounds through OnBeforeUpdate and keeps the panel inside its parent.
    void DoUpdate();

    // The drag state: whether a drag is in progress, and the outline in screen coordinates.
    bool Moving() const { return fMoving; }
    QRect DragRect() const { return fRect; }
    // The grab point and the last pointer position, in the panel's coordinates.
    QPoint GrabPoint() const { return {fLeft, fTop}; }
    QPoint LastPointer() const { return {fX, fY}; }
    // Whether the parent counts as a form (a window, or a main window's central area).
    bool ParentIsForm() const;

    PanelLook Look() const;

protected:
    void Paint(QPainter& canvas) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* e) override;

private:
    void Realign();
    void WatchParent();
    QRect ToScreen(const QRect& inParent) const;
    void ShowOutline(const QRect& screenRect);
    void HideOutline();

    bool fOldStyle = true;
    bool fMoving = false;
    int fLeft = 0;
    int fTop = 0;
    int fX = 0;
    int fY = 0;
    QRect fRect;
    TzStickType fStick = stNone;

    TAlign fAlign = alNone;
    QString fCaption;
    TAlignment fAlignment = taCenter;
    TPanelBevel fBevelInner = bvNone;
    TPanelBevel fBevelOuter = bvRaised;
    int fBevelWidth = 1;
    int fBorderWidth = 0;
    TBorderStyle fBorderStyle = bsNone;
    QColor fColor{clBtnFace};
    bool fLocked = false;
    bool fChildPress = false;  // the press under way began on a child control
    QPointer<QWidget> fWatchedParent;
    QPointer<DragOutline> fOutline;
};

// The dotted outline of a drag: a frameless window over every other window, transparent
// to the mouse, with a one-pixel dotted border (black and white dots).
class DragOutline : public QWidget {
    Q_OBJECT

public:
    DragOutline();

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace ctl
