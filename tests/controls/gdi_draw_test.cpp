// The drawing helpers, key and mouse event helpers and dialog-key dispatch shared by the controls.
#include "controls/control_base.h"
#include "controls/dialog_keys.h"
#include "controls/gdi_draw.h"
#include "controls/system_colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using namespace ctl;

// PolylinePixels walks each segment pixel by pixel and omits the final end point. From (0,0) to
// (3,0) it gives x = 0, 1, 2; a shared corner such as (0,0) appears once, and a diagonal steps one
// pixel on both axes.
TEST(GdiDraw, PolylinesLeaveOutTheirLastPoint) {
    EXPECT_EQ(PolylinePixels({{0, 0}, {3, 0}}), (std::vector<QPoint>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(PolylinePixels({{0, 2}, {0, 0}, {2, 0}}), (std::vector<QPoint>{{0, 2}, {0, 1}, {0, 0}, {1, 0}}));
    EXPECT_EQ(PolylinePixels({{0, 0}, {2, 2}}), (std::vector<QPoint>{{0, 0}, {1, 1}}));
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // GdiPolyline paints exactly those pixels, so the first point (3,3) is black and the last
    // point (0,0) stays white.
    GdiPolyline(p, {{3, 3}, {0, 3}, {0, 0}}, Qt::black);
    p.end();
    EXPECT_EQ(img.pixel(3, 3), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(1, 3), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(0, 1), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));  // the last point
}

// Right and bottom are exclusive, so {1,1,3,3} fills only (1,1) to (2,2). The inverted {4,4,2,2}
// counts as empty and paints nothing.
TEST(GdiDraw, RectanglesExcludeRightAndBottomAndInvertedOnesFillNothing) {
    QImage img(5, 5, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    GdiFillRect(p, {1, 1, 3, 3}, Qt::black);
    GdiFillRect(p, {4, 4, 2, 2}, Qt::red);
    p.end();
    EXPECT_EQ(img.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(3, 3), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(3, 2), qRgb(255, 255, 255));
    EXPECT_TRUE((GdiRect{4, 4, 2, 2}).IsEmpty());
}

// With adjust set, GdiDrawEdge paints top and left in the shadow colour and then bottom and right
// in the highlight, so the top-right corner (3,0) takes the highlight. Each drawn side moves its
// rectangle edge in by one.
TEST(GdiDraw, EdgesDrawTopLeftThenBottomRightAndAdjust) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    GdiRect r{0, 0, 4, 4};
    GdiDrawEdge(p, r, EdgeKind::SunkenOuter, bfRect, true);
    p.end();
    EXPECT_EQ(r, (GdiRect{1, 1, 3, 3}));
    EXPECT_EQ(img.pixel(0, 0), QColor(clBtnShadow).rgb());
    EXPECT_EQ(img.pixel(3, 0), QColor(clBtnHighlight).rgb());
    EXPECT_EQ(img.pixel(0, 3), QColor(clBtnHighlight).rgb());
    EXPECT_EQ(img.pixel(1, 1), qRgb(255, 255, 255));
    GdiRect partial{0, 0, 4, 4};
    QImage other(4, 4, QImage::Format_RGB32);
    QPainter q(&other);
    // Only the right and bottom sides are drawn, so only Right and Bottom shrink: {0,0,4,4}
    // becomes {0,0,3,3}.
    GdiDrawEdge(q, partial, EdgeKind::SunkenInner, bfRight | bfBottom, true);
    EXPECT_EQ(partial, (GdiRect{0, 0, 3, 3}));
}

TEST(GdiDraw, FocusRectangleInvertsEveryOtherPixelAndTwiceRemovesIt) {
    // The outline of {0,0,4,3} has 10 pixels, and keeping those whose x + y is even leaves the 5
    // listed.
    const auto pixels = FocusRectPixels({0, 0, 4, 3});
    for (QPoint pt : pixels)
        EXPECT_EQ((pt.x() + pt.y()) % 2, 0);
    EXPECT_EQ(pixels.size(), 5u);  // (0,0) (2,0) (0,2) (2,2) (3,1)
    QImage img(6, 6, QImage::Format_RGB32);
    img.fill(QColor(10, 20, 30));
    const QImage before = img;
    QPainter p(&img);
    GdiDrawFocusRect(p, {1, 1, 5, 5});
    p.end();
    // Inversion takes each channel to 255 minus it, so (10, 20, 30) becomes (245, 235, 225). (1,1)
    // has an even sum and is inverted, while (2,1) has an odd sum and is skipped.
    EXPECT_EQ(img.pixel(1, 1), qRgb(245, 235, 225));
    EXPECT_EQ(img.pixel(2, 1), qRgb(10, 20, 30));
    // (4,4) is the last pixel inside {1,1,5,5}, because right and bottom are exclusive, and 4 + 4
    // is even.
    EXPECT_EQ(img.pixel(4, 4), qRgb(245, 235, 225));
    EXPECT_EQ(img.pixel(2, 2), qRgb(10, 20, 30));  // inside: untouched
    // Inverting the same pixels a second time restores every one of them, so the image equals the
    // copy taken before.
    QPainter again(&img);
    GdiDrawFocusRect(again, {1, 1, 5, 5});
    again.end();
    EXPECT_EQ(img, before);
}

TEST(GdiDraw, Frame3DRings) {
    QImage img(5, 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    GdiRect r{0, 0, 5, 4};
    // With width 1, Frame3D paints top and left in the first colour and right and bottom in the
    // second, so both the top-right (4,0) and bottom-left (0,3) corners are blue, and the
    // rectangle shrinks by one on each side.
    Frame3D(p, r, Qt::red, Qt::blue, 1);
    p.end();
    EXPECT_EQ(r, (GdiRect{1, 1, 4, 3}));
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(0, 2), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(4, 0), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(0, 3), qRgb(0, 0, 255));
}

TEST(SystemColours, ResolveToWindowsDefaults) {
    // Values carrying the 0x80000000 flag resolve through the system-colour table, and an index
    // the table lacks gives 0. A plain RGB value comes back unchanged.
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x8000000F)), 0xF0F0F0);
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x80000005)), 0xFFFFFF);
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x80000010)), 0xA0A0A0);
    EXPECT_EQ(ColorToRGB(0x00FFFF), 0x00FFFF);
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x800000FF)), 0);
}

TEST(DialogKeys, AcceleratorsOfCaptions) {
    // The accelerator is the character after a single &. A doubled && is a literal ampersand, so
    // "R&&&D" yields D, and a trailing & yields nothing.
    EXPECT_EQ(AcceleratorOf("&Quit"), QChar('Q'));
    EXPECT_EQ(AcceleratorOf("Save &as"), QChar('a'));
    EXPECT_TRUE(AcceleratorOf("R&&D").isNull());
    EXPECT_EQ(AcceleratorOf("R&&&D"), QChar('D'));
    EXPECT_TRUE(AcceleratorOf("end&").isNull());
    // IsAccel compares case-insensitively and is false for a caption without an accelerator.
    EXPECT_TRUE(IsAccel('q', "&Quit"));
    EXPECT_TRUE(IsAccel('Q', "&quit"));
    EXPECT_FALSE(IsAccel('u', "&Quit"));
    EXPECT_FALSE(IsAccel('q', "Quit"));
}

// TypedCharacter returns a character only when the event text is exactly one printable character.
// Space counts, while tab, carriage return, empty text and two characters give a null QChar.
TEST(KeyEvents, OnlyOnePrintableCharacterIsTyped) {
    struct Case {
        QString text;
        QChar typed;
    };
    const Case table[] = {{"a", 'a'}, {" ", ' '}, {"", QChar()}, {"\t", QChar()}, {"\r", QChar()}, {"ab", QChar()}};
    for (const Case& c : table) {
        const QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, c.text);
        EXPECT_EQ(TypedCharacter(&e), c.typed) << c.text.toStdString();
    }
}

// FireKeyEvent hands the handler the key by reference together with the modifiers and returns the
// key as the handler left it. With no handler the key comes back unchanged, and 0 means the key
// was swallowed.
TEST(KeyEvents, AHandlerThatSetsTheKeyToZeroSwallowsIt) {
    const QKeyEvent e(QEvent::KeyPress, Qt::Key_Space, Qt::ShiftModifier, " ");
    EXPECT_EQ(FireKeyEvent(nullptr, &e), Qt::Key_Space);
    Qt::KeyboardModifiers seen;
    EXPECT_EQ(FireKeyEvent([&](int&, Qt::KeyboardModifiers m) { seen = m; }, &e), Qt::Key_Space);
    EXPECT_EQ(seen, Qt::ShiftModifier);
    EXPECT_EQ(FireKeyEvent([](int& key, Qt::KeyboardModifiers) { key = Qt::Key_Return; }, &e), Qt::Key_Return);
    EXPECT_EQ(FireKeyEvent([](int& key, Qt::KeyboardModifiers) { key = 0; }, &e), 0);
}

// FireKeyPress returns true only when the handler clears the character, and changing it to another
// character does not count as swallowing.
TEST(KeyEvents, OnKeyPressSeesTypedCharactersAndSwallowsWithANullOne) {
    const QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    const QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    QString seen;
    auto record = [&](QChar& c) { seen += c; };
    EXPECT_FALSE(FireKeyPress(record, &letter));
    EXPECT_FALSE(FireKeyPress(record, &tab));  // not a typed character: the handler is not run
    EXPECT_EQ(seen, "x");
    EXPECT_FALSE(FireKeyPress([](QChar& c) { c = 'y'; }, &letter));  // changed, not swallowed
    EXPECT_TRUE(FireKeyPress([](QChar& c) { c = QChar(); }, &letter));
    EXPECT_FALSE(FireKeyPress(nullptr, &letter));
}

TEST(MouseEvents, HandlersGetTheButtonModifiersAndPosition) {
    // The local position (7.4, 3.6) is reported rounded to (7, 4). The global position (107, 203)
    // is not used.
    const QMouseEvent e(QEvent::MouseMove, QPointF(7.4, 3.6), QPointF(107, 203), Qt::NoButton, Qt::LeftButton,
                        Qt::ControlModifier);
    Qt::MouseButton button = Qt::LeftButton;
    Qt::KeyboardModifiers mods;
    QPoint at;
    FireMouseEvent(
        [&](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
            button = b;
            mods = m;
            at = QPoint(x, y);
        },
        &e, Qt::NoButton);
    EXPECT_EQ(button, Qt::NoButton);
    EXPECT_EQ(mods, Qt::ControlModifier);
    EXPECT_EQ(at, QPoint(7, 4));
    FireMouseEvent(nullptr, &e, Qt::NoButton);  // no handler: nothing happens
}

// Every parent between the control and the window has to be visible and enabled, but the top-level
// window itself need not have been shown.
TEST(DialogKeys, CanFocusNeedsVisibleEnabledControlsUpToTheWindow) {
    QWidget window;
    QWidget* panel = new QWidget(&window);
    QWidget* control = new QWidget(panel);
    EXPECT_TRUE(CanFocus(control));  // the window itself need not be shown
    panel->hide();
    EXPECT_FALSE(CanFocus(control));
    panel->show();
    panel->setEnabled(false);
    EXPECT_FALSE(CanFocus(control));
}

}  // namespace
