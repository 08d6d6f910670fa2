/*
 * Paints the memo's 3-pixel border, offers line-by-line access to its plain text, and implements a
 * plain-text memo with a length limit, frame styles and callbacks. The frame setters store their
 * value and call DrawFrame, which only schedules a repaint. event() then paints the border over
 * the base class's painting, using a MemoFrameLook that FrameLook builds. TMemoLines treats
 * document blocks as lines and skips a final empty block. Typing and pasting are both checked
 * against RoomLeft so that MaxLength holds.
 */
#include "controls/framed_memo.h"

#include "controls/flat_frame.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <climits>

namespace ctl {

// The cast in PaintMemoFrame depends on the memo's first eleven styles having the same numbers as
// the check box's. This assert checks the first, a middle and the last one.
static_assert(int(zcetNormal) == int(zcbtNormal) && int(zcetFlatRaised) == int(zcbtFlatRaised) &&
                  int(zcetAlwaysFlatShadow) == int(zcbtAlwaysFlatShadow),
              "the memo's first styles are the check box's frame styles");

// ---- Geometry ----

std::array<GdiRect, 4> MemoBorderStrips(const GdiRect& r) {
    // The strips are the left, top, right and bottom sides, each MemoBorder thick, overlapping at
    // the corners. At width 185 and a border of 3, the left strip covers 0..3 and the right strip
    // 182..185.
    return {{
        {r.Left, r.Top, r.Left + MemoBorder, r.Bottom},
        {r.Left, r.Top, r.Right, r.Top + MemoBorder},
        {r.Right - MemoBorder, r.Top, r.Right, r.Bottom},
        {r.Left, r.Bottom - MemoBorder, r.Right, r.Bottom},
    }};
}

void PaintMemoFrame(QPainter& painter, const MemoFrameLook& look) {
    // r covers the whole widget, because the border lies outside the viewport.
    GdiRect r{0, 0, look.width, look.height};
    const TzcEditType s = look.style;
    const bool hovered = look.hovered;

    // 1. The corner square between both scroll bars.
    if (look.bothScrollBars)
        GdiFillRect(painter,
                    {r.Right - look.scrollBarWidth - MemoBorder, r.Bottom - look.scrollBarHeight - MemoBorder, r.Right,
                     r.Bottom},
                    look.color);

    // 2. The border by style; every style starts with the strips in the memo's colour. The
    // styles up to zcetAlwaysFlatShadow are the check box's frame styles, drawn with the
    // button face between the edges.
    for (const GdiRect& strip : MemoBorderStrips(r))
        GdiFillRect(painter, strip, look.color);
    // Styles after zcetAlwaysFlatShadow are the advanced ones, and this test depends on the enum
    // order. Flat styles return here, with the button face filled between the edges.
    if (s <= zcetAlwaysFlatShadow) {
        PaintFlatFrame(painter, r, static_cast<TzcBtnType>(s), hovered,
                       {look.frameColor, look.shadowColor, look.nonShadowColor}, true);
        return;
    }

    // 3. The frame lines of the advanced styles.
    const QColor fc = look.frameColor;
    // Inset 0 draws on the outermost pixel and inset 1 one pixel further in. Right and Bottom lie
    // just past the last pixel, hence the -1. Only the sides set in look.where get a line.
    auto sideLines = [&](int inset) {
        if (look.where & zcefLeft)
            GdiPolyline(painter, {{r.Left + inset, r.Top}, {r.Left + inset, r.Bottom}}, fc);
        if (look.where & zcefRight)
            GdiPolyline(painter, {{r.Right - 1 - inset, r.Top}, {r.Right - 1 - inset, r.Bottom}}, fc);
        if (look.where & zcefTop)
            GdiPolyline(painter, {{r.Left, r.Top + inset}, {r.Right - 1, r.Top + inset}}, fc);
        if (look.where & zcefBottom)
            GdiPolyline(painter, {{r.Left, r.Bottom - 1 - inset}, {r.Right, r.Bottom - 1 - inset}}, fc);
    };
    if ((s == zcetAdvFocusFrame && hovered) || s == zcetAlwaysAdvFocusFrame) {
        sideLines(0);
    } else if ((s == zcetAdvThickFrame && hovered) || s == zcetAlwaysAdvThickFrame) {
        sideLines(0);
        sideLines(1);
    }
}

// ---- TMemoLines ----

int TMemoLines::Count() const {
    // A document always has at least one block. Text ending in a line break leaves an empty last
    // block that is not counted. So "a\nb\n" has 3 blocks and a Count of 2, and an empty document
    // has a Count of 0.
    const QTextDocument* d = fMemo->document();
    int n = d->blockCount();
    if (d->lastBlock().text().isEmpty())
        --n;
    return n;
}

QString TMemoLines::Strings(int i) const {
    // An out-of-range index returns an empty string.
    if (i < 0 || i >= Count())
        return QString();
    return fMemo->document()->findBlockByNumber(i).text();
}

void TMemoLines::Add(const QString& s) {
    QTextDocument* d = fMemo->document();
    QTextCursor c(d);
    // For example, Add("b") turns "a" into "a\nb", turns "a\n" into "a\nb\n", and turns an empty
    // memo into "b\n".
    c.movePosition(QTextCursor::End);
    // As the platform's memo: after a line that ends the text without a line break the new
    // line follows a break; otherwise it is followed by one.
    if (d->lastBlock().text().isEmpty())
        c.insertText(s + QLatin1Char('\n'));
    else
        c.insertText(QLatin1Char('\n') + s);
    // The caret moves to the end and is scrolled into view, even when the line was added from
    // code.
    fMemo->setTextCursor(c);
    fMemo->ensureCursorVisible();
}

void TMemoLines::Insert(int i, const QString& s) {
    const int count = Count();
    // Appending at Count goes through Add, so the rule about trailing breaks still holds. Any
    // other valid index inserts the text and a break at the start of block i, which pushes the old
    // line i down.
    if (i == count) {
        Add(s);
        return;
    }
    if (i < 0 || i > count)
        return;
    QTextCursor c(fMemo->document()->findBlockByNumber(i));
    c.insertText(s + QLatin1Char('\n'));
    fMemo->setTextCursor(c);
    fMemo->ensureCursorVisible();
}

void TMemoLines::Delete(int i) {
    if (i < 0 || i >= Count())
        return;
    QTextDocument* d = fMemo->document();
    const QTextBlock block = d->findBlockByNumber(i);
    QTextCursor c(block);
    // A line is removed together with its following break. The last block has no following block,
    // so only its text goes and an empty last block remains. Count then ignores that block, so it
    // drops by one either way: "a\nb" with Delete(1) becomes "a\n", whose Count is 1.
    const QTextBlock next = block.next();
    if (next.isValid())
        c.setPosition(next.position(), QTextCursor::KeepAnchor);
    else
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
}

void TMemoLines::Clear() {
    fMemo->clear();
}

QString TMemoLines::Text() const {
    return fMemo->toPlainText();
}

void TMemoLines::SetText(const QString& text) {
    fMemo->setPlainText(text);
}

QStringList TMemoLines::ToStringList() const {
    QStringList list;
    const int n = Count();
    for (int i = 0; i < n; ++i)
        list << Strings(i);
    return list;
}

// ---- TzcCustomMemo ----

TzcCustomMemo::TzcCustomMemo(QWidget* parent) : QPlainTextEdit(parent) {
    // The border is the memo's own: a 3-pixel frame that it paints itself; the scroll bars
    // and the text lie inside it.
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    // The frame width reserves the border band around the viewport and scroll bars. PaintMemoFrame
    // then draws over that band.
    setLineWidth(MemoBorder);
    setMidLineWidth(0);
    resize(185, 89);
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor(clWindow));
    p.setColor(QPalette::Text, QColor(clWindowText));
    setPalette(p);
    setTabChangesFocus(true);  // WantTabs off
    viewport()->setMouseTracking(true);
    document()->setDocumentMargin(2);  // the text close to the border, as in the platform's memo
    // By default there are no scroll bars and lines wrap at the widget's width.
    SetScrollBars(ssNone);
    SetWordWrap(true);
    // This fires for every change, including those made through TMemoLines and SetText.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        Guarded([&] {
            if (OnChange)
                OnChange();
        });
    });
}

void TzcCustomMemo::SetFrameWhere(TzcEditFrameType value) {
    if (value == fWhere)
        return;
    fWhere = value;
    DrawFrame();
}

void TzcCustomMemo::SetFrameStyle(TzcEditType value) {
    if (value == fLook)
        return;
    fLook = value;
    DrawFrame();
}

void TzcCustomMemo::SetFrameColor(const QColor& value) {
    if (value == fFrameColor)
        return;
    fFrameColor = value;
    DrawFrame();
}

void TzcCustomMemo::SetShadowColor(const QColor& value) {
    if (value == fShadowColor)
        return;
    fShadowColor = value;
    DrawFrame();
}

void TzcCustomMemo::SetNonShadowColor(const QColor& value) {
    if (value == fNonShadowColor)
        return;
    fNonShadowColor = value;
    DrawFrame();
}

void TzcCustomMemo::SetScrollBars(TScrollStyle value) {
    fScrollBars = value;
    const bool h = value == ssHorizontal || value == ssBoth;
    const bool v = value == ssVertical || value == ssBoth;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    DrawFrame();
}

void TzcCustomMemo::SetWordWrap(bool value) {
    fWordWrap = value;
    setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TzcCustomMemo::SetAlignment(TAlignment value) {
    fAlignment = value;
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(value == taRightJustify ? Qt::AlignRight : value == taCenter ? Qt::AlignHCenter : Qt::AlignLeft);
    document()->setDefaultTextOption(option);
}

void TzcCustomMemo::SetColor(const QColor& value) {
    QPalette p = palette();
    p.setColor(QPalette::Base, value);
    setPalette(p);
    DrawFrame();
}

void TzcCustomMemo::SetFontColor(const QColor& value) {
    QPalette p = palette();
    p.setColor(QPalette::Text, value);
    setPalette(p);
}

MemoFrameLook TzcCustomMemo::FrameLook() const {
    MemoFrameLook look;
    look.width = width();
    look.height = height();
    look.color = Color();
    look.frameColor = fFrameColor;
    look.shadowColor = fShadowColor;
    look.nonShadowColor = fNonShadowColor;
    look.style = fLook;
    look.where = fWhere;
    look.hovered = Hovered();
    look.bothScrollBars = fScrollBars == ssBoth;
    // A hidden bar falls back to the style's extent, so the corner square always has a size.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    look.scrollBarWidth = verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : extent;
    look.scrollBarHeight = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : extent;
    return look;
}

void TzcCustomMemo::DrawFrame() {
    update();
}

bool TzcCustomMemo::event(QEvent* e) {
    bool result = true;
    Guarded([&] {
        // The base painting runs first, so the border is drawn on top of it. The painter targets
        // the memo itself, not its viewport, so it can reach the frame band.
        result = QPlainTextEdit::event(e);
        if (e->type() == QEvent::Paint) {
            // After the platform's painting of the frame area: the memo's own border.
            QPainter painter(this);
            PaintMemoFrame(painter, FrameLook());
        }
    });
    return result;
}

bool TzcCustomMemo::viewportEvent(QEvent* e) {
    bool result = true;
    Guarded([&] { result = QPlainTextEdit::viewportEvent(e); });
    return result;
}

void TzcCustomMemo::enterEvent(QEnterEvent* e) {
    QPlainTextEdit::enterEvent(e);
    // zcetNormal does not react to hover, so for that style fMouseIn is left alone.
    if (fLook != zcetNormal) {
        fMouseIn = true;
        DrawFrame();
    }
    if (OnMouseEnter)
        OnMouseEnter();
}

void TzcCustomMemo::leaveEvent(QEvent* e) {
    QPlainTextEdit::leaveEvent(e);
    if (fLook != zcetNormal) {
        fMouseIn = false;
        DrawFrame();
    }
    if (OnMouseLeave)
        OnMouseLeave();
}

void TzcCustomMemo::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    DrawFrame();
    if (OnEnter)
        OnEnter();
}

void TzcCustomMemo::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    DrawFrame();
    if (OnExit)
        OnExit();
}

void TzcCustomMemo::changeEvent(QEvent* e) {
    QPlainTextEdit::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::EnabledChange)
        DrawFrame();
}

int TzcCustomMemo::RoomLeft() const {
    if (fMaxLength <= 0)
        return INT_MAX;
    // characterCount includes the document's closing separator, hence the -1. The selection is
    // added back because typing replaces it. For example, MaxLength 10 with "abc" (characterCount
    // 4) and one character selected gives 10 - 3 + 1 = 8. Zero or a negative value means no limit.
    return fMaxLength - (document()->characterCount() - 1) + textCursor().selectedText().size();
}

void TzcCustomMemo::keyPressEvent(QKeyEvent* e) {
    const int key = FireKeyEvent(OnKeyDown, e);
    if (key == 0) {
        e->accept();
        return;
    }
    // Return goes to the window unless WantReturns is set. Ctrl+Return always reaches the text.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !fWantReturns && !(e->modifiers() & Qt::ControlModifier)) {
        e->ignore();  // on to the window: the default button
        return;
    }
    if (FireKeyPress(OnKeyPress, e)) {
        e->accept();
        return;
    }
    // Only typed characters and line breaks are blocked once there is no room left. Other keys,
    // and every key in a read-only memo, still reach the base class.
    const bool typing = !TypedCharacter(e).isNull() || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (typing && !isReadOnly() && RoomLeft() <= 0) {
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TzcCustomMemo::keyReleaseEvent(QKeyEvent* e) {
    FireKeyEvent(OnKeyUp, e);
    QPlainTextEdit::keyReleaseEvent(e);
}

void TzcCustomMemo::insertFromMimeData(const QMimeData* source) {
    // Pasted text is cut to the room left, so with 5 characters of room a 12-character paste
    // inserts its first 5. Without a limit, or when the data has no text, the base class inserts
    // it.
    if (fMaxLength > 0 && source && source->hasText()) {
        const int room = RoomLeft();
        if (room <= 0)
            return;
        insertPlainText(source->text().left(room));
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void TzcCustomMemo::mousePressEvent(QMouseEvent* e) {
    QPlainTextEdit::mousePressEvent(e);
    // fClicked is set after the base class has handled the press. A later left release inside the
    // viewport fires OnClick.
    if (e->button() == Qt::LeftButton)
        fClicked = true;
    FireMouseEvent(OnMouseDown, e, e->button());
}

void TzcCustomMemo::mouseReleaseEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseReleaseEvent(e);
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton && fClicked) {
        fClicked = false;
        if (viewport()->rect().contains(p) && OnClick)
            OnClick();
    }
    FireMouseEvent(OnMouseUp, e, e->button());
}

void TzcCustomMemo::mouseMoveEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseMoveEvent(e);
    FireMouseEvent(OnMouseMove, e, Qt::NoButton);
}

void TzcCustomMemo::mouseDoubleClickEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton && OnDblClick)
        OnDblClick();
    // The second press of a double click also reports OnMouseDown, after OnDblClick.
    FireMouseEvent(OnMouseDown, e, e->button());
}

}  // namespace ctl
