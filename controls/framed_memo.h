#pragma once
// The framed memo. TzcCustomMemo, published as TzcMemo: a
// multi-line text memo that takes a 3-pixel border on every side and paints it itself, in
// one of fifteen frame styles that can react to the mouse and the focus, with optional
// frame lines on chosen sides. The scroll bars lie inside the border.
//
// Lines() gives the memo's lines as the platform's memo does: Add appends a line (the text
// then ends with a line break, which starts no counted line), and the memo scrolls to it.

#include "controls/caption.h"
#include "controls/control_base.h"
#include "controls/dialog_keys.h"
#include "controls/gdi_draw.h"
#include "controls/standard_colors.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <array>

namespace ctl {

enum TzcEditType {
    zcetNormal,
    zcetFlat,
    zcetAlwaysFlat,
    zcetFlatFocusFrame,
    zcetAlwaysFlatFocusFrame,
    zcetFlatThickFrame,
    zcetAlwaysFlatThickFrame,
    zcetFlatRaised,
    zcetAlwaysFlatRaised,
    zcetFlatShadow,
    zcetAlwaysFlatShadow,
    zcetAdvFocusFrame,
    zcetAlwaysAdvFocusFrame,
    zcetAdvThickFrame,
    zcetAlwaysAdvThickFrame
};
// TzcEditFrameType: a set of sides, one bit each.
enum TzcEditFrameSide : unsigned { zcefLeft = 1, zcefTop = 2, zcefRight = 4, zcefBottom = 8 };
using TzcEditFrameType = unsigned;
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

constexpr int MemoBorder = 3;

// ---- Geometry (no display needed) ----

struct MemoFrameLook {
    int width = 185;
    int height = 89;
    QColor color{clWindow};
    QColor frameColor{clBlack};
    QColor shadowColor{clGray};
    QColor nonShadowColor{clBtnFace};
    TzcEditType style = zcetFlat;
    TzcEditFrameType where = zcefBottom;
    bool hovered = false;  // the mouse is over the memo or it has the focus
    bool bothScrollBars = false;
    int scrollBarWidth = 0;   // of the vertical scroll bar
    int scrollBarHeight = 0;  // of the horizontal scroll bar
};
// The four 3-pixel border strips of R: left, top, right, bottom.
std::array<GdiRect, 4> MemoBorderStrips(const GdiRect& r);
// DrawFrame over the whole memo (painter origin at its top-left corner).
void PaintMemoFrame(QPainter& painter, const MemoFrameLook& look);

class TzcCustomMemo;

// The lines of a memo.
class TMemoLines {
public:
    explicit TMemoLines(TzcCustomMemo* memo) : fMemo(memo) {}
    // Lines of the text; a final line break starts no counted line.
    int Count() const;
    // Line i ("" outside the lines).
    QString Strings(int i) const;
    QString operator[](int i) const { return Strings(i); }
    // Appends the line (and a line break) and scrolls to it.
    void Add(const QString& s);
    // Inserts the line before line i (i = Count appends).
    void Insert(int i, const QString& s);
    void Delete(int i);
    void Clear();
    // The text, lines joined by line breaks.
    QString Text() const;
    void SetText(const QString& text);
    QStringList ToStringList() const;

private:
    TzcCustomMemo* fMemo;
};

class TzcCustomMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TzcCustomMemo(QWidget* parent = nullptr);

    TzcEditFrameType FrameWhere() const { return fWhere; }
    void SetFrameWhere(TzcEditFrameType value);
    TzcEditType FrameStyle() const { return fLook; }
    void SetFrameStyle(TzcEditType value);
    QColor FrameColor() const { return fFrameColor; }
    void SetFrameColor(const QColor& value);
    QColor ShadowColor() const { return fShadowColor; }
    void SetShadowColor(const QColor& value);
    QColor NonShadowColor() const { return fNonShadowColor; }
    void SetNonShadowColor(const QColor& value);

    // The usual memo properties.
    TMemoLines& Lines() { return fLines; }
    const TMemoLines& Lines() const { return fLines; }
    QString Text() const { return toPlainText(); }
    void SetText(const QString& text) { fLines.SetText(text); }
    void Clear() { fLines.Clear(); }
    TScrollStyle ScrollBars() const { return fScrollBars; }
    void SetScrollBars(TScrollStyle value);
    bool WordWrap() const { return fWordWrap; }
    void SetWordWrap(bool value);
    bool WantReturns() const { return fWantReturns; }
    void SetWantReturns(bool value) { fWantReturns = value; }
    bool WantTabs() const { return !tabChangesFocus(); }
    void SetWantTabs(bool value) { setTabChangesFocus(!value); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool value) { setReadOnly(value); }
    // The most characters the operator can type (0: no limit); text set by code is not cut.
    int MaxLength() const { return fMaxLength; }
    void SetMaxLength(int value) { fMaxLength = value < 0 ? 0 : value; }
    TAlignment Alignment() const { return fAlignment; }
    void SetAlignment(TAlignment value);
    QColor Color() const { return palette().color(QPalette::Base); }
    void SetColor(const QColor& value);
    QColor FontColor() const { return palette().color(QPalette::Text); }
    void SetFontColor(const QColor& value);

    bool MouseIn() const { return fMouseIn; }
    // Hovered: the mouse is over the memo or it has the focus.
    bool Hovered() const { return fMouseIn || hasFocus(); }
    MemoFrameLook FrameLook() const;
    // Repaints the border (DrawFrame).
    void DrawFrame();
    // The platform's Loaded: nothing beyond the inherited behaviour.
    void Loaded() {}

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnChange;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    friend class TMemoLines;
    int RoomLeft() const;

    QColor fFrameColor{clBlack};
    QColor fShadowColor{clGray};
    QColor fNonShadowColor{clBtnFace};
    bool fMouseIn = false;
    TzcEditType fLook = zcetFlat;
    TzcEditFrameType fWhere = zcefBottom;

    TMemoLines fLines{this};
    TScrollStyle fScrollBars = ssNone;
    bool fWordWrap = true;
    bool fWantReturns = true;
    int fMaxLength = 0;
    TAlignment fAlignment = taLeftJustify;
    bool fClicked = false;
};

class TzcMemo : public TzcCustomMemo {
    Q_OBJECT

public:
    explicit TzcMemo(QWidget* parent = nullptr) : TzcCustomMemo(parent) {}
};

}  // namespace ctl
