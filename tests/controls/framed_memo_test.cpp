// the framed memo.
#include "controls/framed_memo.h"
#include "controls/gradient_button.h"
#include "support/recording_notifier.h"
#include "widget_events.h"

#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace ctl;

// Fills the image with magenta before painting, so any pixel PaintMemoFrame leaves alone reads
// back as (255, 0, 255). The tests use that to tell the untouched client area apart from the
// painted border.
QImage render(const MemoFrameLook& look) {
    QImage img(look.width, look.height, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    PaintMemoFrame(p, look);
    return img;
}

// Passing the colour constant through QColor gives the opaque form that QImage::pixel returns for
// a Format_RGB32 image, so the two compare equal.
QRgb rgb(QRgb c) { return QColor(c).rgb(); }

// A 40 x 20 aqua look. Its 3-pixel border covers columns 0-2 and 37-39 and rows 0-2 and 17-19, so
// (10, 10) lies in the client area.
MemoFrameLook small(TzcEditType style) {
    MemoFrameLook look;
    look.width = 40;
    look.height = 20;
    look.style = style;
    look.color = QColor(clAqua);
    return look;
}

TEST(MemoFrame, BorderStripsAreThreePixelsWide) {
    // The strips come in the order left, top, right, bottom, and their right and bottom edges are
    // exclusive. For 40 x 20 the right strip starts at 40 - 3 = 37 and the bottom strip at 20 - 3
    // = 17.
    const auto strips = MemoBorderStrips({0, 0, 40, 20});
    EXPECT_EQ(strips[0], (GdiRect{0, 0, 3, 20}));
    EXPECT_EQ(strips[1], (GdiRect{0, 0, 40, 3}));
    EXPECT_EQ(strips[2], (GdiRect{37, 0, 40, 20}));
    EXPECT_EQ(strips[3], (GdiRect{0, 17, 40, 20}));
}

// While not hovered, the flat style paints all three border pixels in the memo colour. Once
// hovered it draws a sunken outer edge, then a black second ring, then a light inner right and
// bottom, and it keeps the third ring in the memo colour.
TEST(MemoFrame, DefaultFlatShowsAPlainBorderUntilHovered) {
    MemoFrameLook look = small(zcetFlat);
    QImage img = render(look);
    for (QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(2, 2), QPoint(39, 19), QPoint(20, 18), QPoint(38, 10)})
        EXPECT_EQ(img.pixel(p), rgb(clAqua)) << p.x() << "," << p.y();
    EXPECT_EQ(img.pixel(10, 10), qRgb(255, 0, 255));  // the client area is not touched
    look.hovered = true;
    img = render(look);
    EXPECT_EQ(img.pixel(0, 0), rgb(clBtnShadow));      // sunken outer
    EXPECT_EQ(img.pixel(39, 19), rgb(clBtnHighlight));
    EXPECT_EQ(img.pixel(1, 10), rgb(clBlack));         // the black line
    EXPECT_EQ(img.pixel(10, 1), rgb(clBlack));
    EXPECT_EQ(img.pixel(38, 10), rgb(cl3DLight));      // sunken inner right
    EXPECT_EQ(img.pixel(10, 18), rgb(cl3DLight));
    EXPECT_EQ(img.pixel(2, 10), rgb(clAqua));          // the third pixel stays in the memo colour
}

// Hovered is left false here, yet the normal style still draws the sunken outer shadow.
TEST(MemoFrame, NormalIsAlwaysSunken) {
    EXPECT_EQ(render(small(zcetNormal)).pixel(0, 0), rgb(clBtnShadow));
}

// With the default FrameWhere, the advanced focus frame draws only a black bottom row (row 19,
// across all 40 columns) while focused, and only the memo colour otherwise.
TEST(MemoFrame, AdvancedFocusFrameDrawsOnlyTheNamedSides) {
    MemoFrameLook look = small(zcetAdvFocusFrame);
    look.hovered = true;  // focused
    QImage img = render(look);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(img.pixel(x, 19), rgb(clBlack)) << x;
    EXPECT_EQ(img.pixel(10, 0), rgb(clAqua));
    EXPECT_EQ(img.pixel(0, 10), rgb(clAqua));
    EXPECT_EQ(img.pixel(39, 10), rgb(clAqua));
    look.hovered = false;
    EXPECT_EQ(render(look).pixel(10, 19), rgb(clAqua));
    // The "Always" variant draws without hover. Its lines are two pixels thick, on columns 0-1 and
    // rows 0-1, and only on the sides named in where.
    look.style = zcetAlwaysAdvThickFrame;
    look.where = zcefLeft | zcefTop;
    img = render(look);
    EXPECT_EQ(img.pixel(0, 10), rgb(clBlack));
    EXPECT_EQ(img.pixel(1, 10), rgb(clBlack));
    EXPECT_EQ(img.pixel(10, 0), rgb(clBlack));
    EXPECT_EQ(img.pixel(10, 1), rgb(clBlack));
    EXPECT_EQ(img.pixel(39, 0), rgb(clAqua));   // the top line ends at right - 2
    EXPECT_EQ(img.pixel(10, 19), rgb(clAqua));
}

// The always-thick style draws a two-pixel ring in frameColor on every side and leaves the third
// ring, seen at (2, 2), in the memo colour.
TEST(MemoFrame, FocusAndThickFrames) {
    MemoFrameLook look = small(zcetAlwaysFlatThickFrame);
    look.frameColor = QColor(clRed);
    QImage img = render(look);
    for (QPoint p : {QPoint(0, 0), QPoint(39, 0), QPoint(39, 19), QPoint(0, 19), QPoint(1, 1), QPoint(38, 18)})
        EXPECT_EQ(img.pixel(p), rgb(clRed)) << p.x() << "," << p.y();
    EXPECT_EQ(img.pixel(2, 2), rgb(clAqua));
    // The flat focus style stays in the memo colour until hovered and then draws a one-pixel ring,
    // so (1, 1) is still aqua.
    look.style = zcetFlatFocusFrame;
    EXPECT_EQ(render(look).pixel(0, 0), rgb(clAqua));
    look.hovered = true;
    img = render(look);
    EXPECT_EQ(img.pixel(0, 0), rgb(clRed));
    EXPECT_EQ(img.pixel(1, 1), rgb(clAqua));
}

// While not hovered, the flat shadow style puts nonShadowColor on the inner right column (38) and
// inner bottom row (18) and the memo colour on the left.
TEST(MemoFrame, ShadowAndRaisedStyles) {
    MemoFrameLook look = small(zcetFlatShadow);
    look.nonShadowColor = QColor(clYellow);
    look.shadowColor = QColor(clNavy);
    QImage img = render(look);
    EXPECT_EQ(img.pixel(38, 10), rgb(clYellow));
    EXPECT_EQ(img.pixel(10, 18), rgb(clYellow));
    EXPECT_EQ(img.pixel(0, 10), rgb(clAqua));
    // Once hovered, the outermost right column and bottom row switch to shadowColor, and column 37
    // still shows nonShadowColor.
    look.hovered = true;
    img = render(look);
    EXPECT_EQ(img.pixel(39, 10), rgb(clNavy));
    EXPECT_EQ(img.pixel(37, 10), rgb(clYellow));
    EXPECT_EQ(img.pixel(10, 19), rgb(clNavy));
    // The raised style swaps the sunken colours: a light top-left and a dark bottom-right outside,
    // the button face instead of black on the second ring, and a button-shadow inner right.
    look.style = zcetAlwaysFlatRaised;
    img = render(look);
    EXPECT_EQ(img.pixel(0, 0), rgb(cl3DLight));
    EXPECT_EQ(img.pixel(39, 19), rgb(cl3DDkShadow));
    EXPECT_EQ(img.pixel(1, 10), rgb(clBtnFace));      // the button-face fill, no black line
    EXPECT_EQ(img.pixel(38, 10), rgb(clBtnShadow));   // raised inner right
}

// With both scroll bars, the square between them is filled in the memo colour. It runs from (60 -
// 14 - 3, 40 - 14 - 3) = (43, 23) to the inner border. Column 42, just left of it, stays magenta,
// and without bothScrollBars the square is not painted.
TEST(MemoFrame, BothScrollBarsGetTheirCornerSquareInTheMemoColour) {
    MemoFrameLook look = small(zcetAlwaysFlatThickFrame);
    look.width = 60;
    look.height = 40;
    look.bothScrollBars = true;
    look.scrollBarWidth = 14;
    look.scrollBarHeight = 14;
    const QImage img = render(look);
    EXPECT_EQ(img.pixel(60 - 14 - 3, 40 - 14 - 3), rgb(clAqua));
    EXPECT_EQ(img.pixel(50, 30), rgb(clAqua));
    EXPECT_EQ(img.pixel(60 - 14 - 4, 30), qRgb(255, 0, 255));
    look.bothScrollBars = false;
    EXPECT_EQ(render(look).pixel(50, 30), qRgb(255, 0, 255));
}

// ---- The control ----

TEST(TzcMemo, Defaults) {
    // FrameWhere defaults to the bottom side only. That is why the advanced focus frame in the
    // focus test below shows just a bottom line.
    TzcMemo m;
    EXPECT_EQ(m.FrameWhere(), TzcEditFrameType(zcefBottom));
    EXPECT_EQ(m.FrameStyle(), zcetFlat);
    EXPECT_EQ(m.FrameColor(), QColor(clBlack));
    EXPECT_EQ(m.ShadowColor(), QColor(clGray));
    EXPECT_EQ(m.NonShadowColor(), QColor(clBtnFace));
    EXPECT_EQ(m.Color(), QColor(clWindow));
    EXPECT_EQ(m.frameWidth(), MemoBorder);  // the 3-pixel border on every side
    EXPECT_FALSE(m.MouseIn());
    EXPECT_EQ(m.Lines().Count(), 0);
    EXPECT_TRUE(m.WantReturns());
    EXPECT_FALSE(m.WantTabs());
    EXPECT_EQ(m.ScrollBars(), ssNone);
}

// Lines keeps the memo text as one line per entry.
TEST(TzcMemo, LinesBehaveAsThePlatformsMemo) {
    TzcMemo m;
    TMemoLines& lines = m.Lines();
    lines.Add("first");
    lines.Add("second");
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines.Strings(1), "second");
    // An index past Count gives an empty string rather than failing.
    EXPECT_EQ(lines.Strings(2), "");
    // Each line added to an empty memo ends with a line break, so two adds give "first\nsecond\n".
    EXPECT_EQ(m.Text(), "first\nsecond\n");
    lines.Insert(1, "middle");
    EXPECT_EQ(lines.ToStringList(), (QStringList{"first", "middle", "second"}));
    lines.Delete(0);
    EXPECT_EQ(lines.ToStringList(), (QStringList{"middle", "second"}));
    lines.Delete(7);  // outside: nothing
    // An empty string still counts as a line, so Count goes from 2 to 3.
    lines.Add("");
    EXPECT_EQ(lines.Count(), 3);
    lines.Clear();
    EXPECT_EQ(lines.Count(), 0);
    m.SetText("a\nb");  // no final line break
    EXPECT_EQ(lines.Count(), 2);
    lines.Add("c");
    // When the text has no final break, Add puts a break before the new line and none after it, so
    // "a\nb" becomes "a\nb\nc".
    EXPECT_EQ(m.Text(), "a\nb\nc");
    EXPECT_EQ(lines.Count(), 3);
}

// Fifty lines overflow a memo 60 pixels high, so the vertical range grows above 0, and Add leaves
// the scroll bar at its maximum so the newest line is in view.
TEST(TzcMemo, AddScrollsToTheNewLine) {
    TzcMemo m;
    m.resize(150, 60);
    m.SetScrollBars(ssVertical);
    m.show();
    for (int i = 0; i < 50; ++i)
        m.Lines().Add(QString("line %1").arg(i));
    // Lets the queued layout and scroll-range updates run before the scroll bar is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(m.verticalScrollBar()->value(), m.verticalScrollBar()->maximum());
    EXPECT_GT(m.verticalScrollBar()->maximum(), 0);
}

// The memo is 60 pixels high, so row 59 is its bottom border row, where the advanced focus frame
// draws its bottom line.
TEST(TzcMemo, FocusAndHoverRedrawTheFrame) {
    QWidget w;
    w.resize(300, 200);
    auto* edit = new QLineEdit(&w);
    auto* m = new TzcMemo(&w);
    m->setGeometry(0, 40, 150, 60);
    m->SetFrameStyle(zcetAdvFocusFrame);
    int enters = 0, leaves = 0;
    m->OnMouseEnter = [&] { ++enters; };
    m->OnMouseLeave = [&] { ++leaves; };
    wev::activate(&w);
    wev::focus(edit);
    QImage img = m->grab().toImage();
    EXPECT_EQ(img.pixel(75, 59), rgb(clWindow));
    // Giving the memo the focus sets Hovered, which turns the bottom line black while the other
    // sides keep the memo colour.
    wev::focus(m);
    ASSERT_TRUE(m->hasFocus());
    EXPECT_TRUE(m->Hovered());
    img = m->grab().toImage();
    EXPECT_EQ(img.pixel(75, 59), rgb(clBlack));   // only a bottom line
    EXPECT_EQ(img.pixel(75, 0), rgb(clWindow));
    EXPECT_EQ(img.pixel(0, 30), rgb(clWindow));
    // With the focus elsewhere, a mouse enter alone is enough to draw the bottom line again.
    wev::focus(edit);
    wev::enter(m);
    EXPECT_TRUE(m->MouseIn());
    EXPECT_EQ(m->grab().toImage().pixel(75, 59), rgb(clBlack));
    wev::leave(m);
    EXPECT_FALSE(m->MouseIn());
    // Only the explicit enter and leave fire the handlers. The focus changes before them add
    // nothing to either count.
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
}

// The viewport starting at (3, 3) shows the content sits inside the 3-pixel border. The scroll bar
// container ends at 200 - 3 - 1 = 196, because QRect::right is inclusive.
TEST(TzcMemo, ScrollBarsLieInsideTheBorder) {
    TzcMemo m;
    m.resize(200, 100);
    m.SetScrollBars(ssBoth);
    m.SetFrameStyle(zcetAlwaysFlat);  // strips only, focused or not
    m.SetColor(QColor(clAqua));
    m.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(m.viewport()->geometry().topLeft(), QPoint(3, 3));
    // The vertical scroll bar's parent is the container QAbstractScrollArea places it in, and that
    // container's geometry is what has to stay inside the border.
    const QRect bar = m.verticalScrollBar()->parentWidget()->geometry();
    EXPECT_EQ(bar.right(), 200 - 3 - 1);
    const QImage img = m.grab().toImage();
    EXPECT_EQ(img.pixel(199, 99), rgb(clAqua));  // the corner square
    EXPECT_EQ(img.pixel(199, 50), rgb(clAqua));  // the right strip
    const int extent = m.verticalScrollBar()->width();
    // The corner square's top-left lies one scroll-bar extent plus the 3-pixel border in from the
    // right and bottom edges.
    const int cornerLeft = 200 - extent - 3, cornerTop = 100 - m.horizontalScrollBar()->height() - 3;
    EXPECT_EQ(img.pixel(cornerLeft, cornerTop), rgb(clAqua));  // the corner square
    EXPECT_EQ(img.pixel(cornerLeft + 5, cornerTop + 5), rgb(clAqua));
    // Thirty pixels left of the square is inside the horizontal scroll bar, so it must not be in
    // the memo colour.
    EXPECT_NE(img.pixel(cornerLeft - 30, cornerTop + 5), rgb(clAqua));  // the horizontal scroll bar
}

// MaxLength limits typed input only. The fourth key is ignored once the text holds 3 characters,
// but text added through Lines is not cut.
TEST(TzcMemo, MaxLengthStopsTyping) {
    TzcMemo m;
    m.SetMaxLength(3);
    for (const char* c : {"a", "b", "c", "d"})
        wev::tap(&m, Qt::Key_A, Qt::NoModifier, c);
    EXPECT_EQ(m.Text(), "abc");
    m.Lines().Add("code is not cut");
    EXPECT_TRUE(m.Text().contains("code is not cut"));
}

// While WantReturns is true, the memo takes Enter itself. Once it is false, Enter goes to the
// default button and the text stays as it was.
TEST(TzcMemo, WithoutWantReturnsEnterGoesToTheDefaultButton) {
    QWidget w;
    auto* m = new TzcMemo(&w);
    auto* ok = new TzGradBtn(&w);
    ok->move(0, 100);
    ok->SetDefault(true);
    int clicks = 0;
    ok->OnClick = [&] { ++clicks; };
    wev::activate(&w);
    wev::focus(m);
    wev::tap(m, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(clicks, 0);  // a memo that wants returns takes Enter
    m->SetWantReturns(false);
    const QString before = m->Text();
    wev::tap(m, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(m->Text(), before);
}

// The notifier records the message of each exception caught from an event handler. The check runs
// after processEvents so that reports still queued on the event loop are included, and the order
// shows OnChange failing before OnKeyDown.
TEST(TzcMemo, AnExceptionInAnEventHandlerIsReported) {
    testsupport::ScopedNotifier notifier;
    TzcMemo m;
    m.OnChange = [] { throw std::runtime_error("change failed"); };
    EXPECT_NO_THROW(m.Lines().Add("x"));
    m.OnKeyDown = [](int&, Qt::KeyboardModifiers) { throw std::runtime_error("key failed"); };
    EXPECT_NO_THROW(wev::tap(&m, Qt::Key_B, Qt::NoModifier, "b"));
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.recorder.messages(), (QStringList{"change failed", "key failed"}));
}

}  // namespace
