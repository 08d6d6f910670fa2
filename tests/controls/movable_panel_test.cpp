// the movable panel.
#include "controls/movable_panel.h"
#include "support/recording_notifier.h"
#include "widget_events.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace ctl;

// LimitToParent takes the bounds as left, top, width and height, then a flag for a form parent,
// then the parent's width and height. In the second case 250 + 100 passes 300, so left becomes 300
// - 100 - 1 = 199 and top becomes 200 - 50 - 1 = 149. In the last case left 10 passes the left
// check, then 10 + 400 passes 300, so left becomes 300 - 400 - 1 = -101.
TEST(MovePanelGeometry, LimitsToTheParent) {
    // Negative top and left become 0.
    EXPECT_EQ(LimitToParent({-5, -7, 100, 50}, false, 300, 200), (PanelBounds{0, 0, 100, 50}));
    // Past the right or bottom edge of a parent that is not a form: one pixel short of flush.
    EXPECT_EQ(LimitToParent({250, 180, 100, 50}, false, 300, 200), (PanelBounds{199, 149, 100, 50}));
    // Exactly flush stays.
    EXPECT_EQ(LimitToParent({200, 150, 100, 50}, false, 300, 200), (PanelBounds{200, 150, 100, 50}));
    // In a form only the left and top limits apply.
    EXPECT_EQ(LimitToParent({250, 180, 100, 50}, true, 300, 200), (PanelBounds{250, 180, 100, 50}));
    // A panel wider than its parent ends left of it (the right limit comes last).
    EXPECT_EQ(LimitToParent({10, 0, 400, 50}, false, 300, 200), (PanelBounds{-101, 0, 400, 50}));
}

// The outline moves by the pointer's movement since the grab, (30, -5) - (10, 5) = (20, -10),
// which takes (50, 60) to (70, 50). The size is kept.
TEST(MovePanelGeometry, TheOutlineFollowsThePointer) {
    EXPECT_EQ(DragOutlineRect(QRect(50, 60, 100, 40), QPoint(10, 5), QPoint(30, -5)), QRect(70, 50, 100, 40));
}

// In these cases a true second argument (the old style) answers with coordinates, and false
// answers with an alignment. Old-style stRight puts left at 300 - 100 = 200, flush against the
// right edge, with top -1. stBottom puts top at 200 - 50 = 150.
TEST(MovePanelGeometry, StickRules) {
    StickPlacement p = StickRule(stRight, true, 300, 200, 100, 50);
    EXPECT_EQ(p.align, alNone);
    EXPECT_EQ(p.left, 200);
    EXPECT_EQ(p.top, -1);
    p = StickRule(stBottom, true, 300, 200, 100, 50);
    EXPECT_EQ(p.top, 150);
    p = StickRule(stBoth, true, 300, 200, 100, 50);
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.top, 0);
    p = StickRule(stBoth, false, 300, 200, 100, 50);
    EXPECT_EQ(p.align, alTop);
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(StickRule(stleft, false, 300, 200, 100, 50).align, alLeft);
    EXPECT_EQ(StickRule(stNone, false, 300, 200, 100, 50).align, alNone);
    // AlignedRect stretches the panel along the aligned edge and keeps its size across it. alTop
    // keeps height 50 at y 0, alRight keeps width 100 at x 300 - 100, and alBottom puts height 50
    // at y 200 - 50.
    EXPECT_EQ(AlignedRect(alTop, QRect(30, 40, 100, 50), QSize(300, 200)), QRect(0, 0, 300, 50));
    EXPECT_EQ(AlignedRect(alRight, QRect(30, 40, 100, 50), QSize(300, 200)), QRect(200, 0, 100, 200));
    EXPECT_EQ(AlignedRect(alBottom, QRect(30, 40, 100, 50), QSize(300, 200)), QRect(0, 150, 300, 50));
}

// A raised outer bevel draws highlight on the top and left and shadow on the bottom and right, and
// the corner checks pin down which colour owns each corner. bvLowered swaps the two colours.
TEST(MovePanelPaint, RaisedBevelAndBorderPixels) {
    PanelLook look;
    look.width = 20;
    look.height = 10;
    look.color = QColor(clAqua);
    QImage img(20, 10, QImage::Format_RGB32);
    QPainter p(&img);
    PaintPanel(p, look);
    p.end();
    EXPECT_EQ(img.pixel(0, 0), QColor(clBtnHighlight).rgb());
    EXPECT_EQ(img.pixel(0, 8), QColor(clBtnHighlight).rgb());   // the top-left line runs down the left
    EXPECT_EQ(img.pixel(0, 9), QColor(clBtnShadow).rgb());      // the bottom line takes the bottom-left corner
    EXPECT_EQ(img.pixel(19, 0), QColor(clBtnShadow).rgb());     // the bottom-right line takes the top-right corner
    EXPECT_EQ(img.pixel(19, 9), QColor(clBtnShadow).rgb());
    // Inside the bevel, the panel is filled with look.color.
    EXPECT_EQ(img.pixel(5, 5), QColor(clAqua).rgb());
    look.bevelOuter = bvLowered;
    QImage low(20, 10, QImage::Format_RGB32);
    QPainter q(&low);
    PaintPanel(q, look);
    q.end();
    EXPECT_EQ(low.pixel(0, 0), QColor(clBtnShadow).rgb());
    EXPECT_EQ(low.pixel(19, 9), QColor(clBtnHighlight).rgb());
}

// Puts a 100 by 60 panel at (50, 50) inside a 300 by 200 child of the window, so the limits for a
// parent that is not a form apply. OnBeforeUpdate records the bounds it receives. When setSize is
// true, it also resizes the panel to 40 by 30 through its reference arguments.
class MovePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
        area = new QWidget(&window);  // a parent that is not a form
        area->setGeometry(0, 0, 300, 200);
        panel = new TzMovePanel(area);
        panel->setGeometry(50, 50, 100, 60);
        panel->OnClick = [this] { ++clicks; };
        panel->OnBeforeUpdate = [this](int& x, int& y, int& w, int& h) {
            ++updates;
            seen = {x, y, w, h};
            if (setSize) {
                w = 40;
                h = 30;
            }
        };
    }
    // Press, one move, then release at the same point, all in panel coordinates. The release point
    // decides whether OnClick fires.
    void drag(QPoint from, QPoint to) {
        wev::press(panel, from);
        wev::move(panel, to);
        wev::release(panel, to);
    }
    QWidget window;
    QWidget* area = nullptr;
    TzMovePanel* panel = nullptr;
    int clicks = 0;
    int updates = 0;
    bool setSize = false;
    PanelBounds seen;
};

// This test ignores the fixture's panel; a panel with no parent shows the defaults.
TEST_F(MovePanelTest, Defaults) {
    TzMovePanel p;
    EXPECT_EQ(p.StickWhere(), stNone);
    EXPECT_TRUE(p.StickOldStyle());
    EXPECT_FALSE(p.OnBeforeUpdate);
    EXPECT_EQ(p.size(), QSize(185, 41));
    EXPECT_EQ(p.BevelOuter(), bvRaised);
    EXPECT_EQ(p.BevelInner(), bvNone);
    EXPECT_FALSE(p.Moving());
}

TEST_F(MovePanelTest, DraggingShowsTheOutlineAndMovesThePanelOnRelease) {
    // The press starts the move and stores the grab point. The outline begins over the panel in
    // global coordinates, so the expected rectangle is mapped through the area's origin.
    wev::press(panel, {10, 10});
    EXPECT_TRUE(panel->Moving());
    EXPECT_EQ(panel->GrabPoint(), QPoint(10, 10));
    const QPoint origin = area->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(panel->DragRect(), QRect(origin + QPoint(50, 50), QSize(100, 60)));
    wev::move(panel, {30, 25});
    // The move of (20, 15) shifts the outline to (70, 65), while the panel itself stays at (50,
    // 50).
    EXPECT_EQ(panel->DragRect(), QRect(origin + QPoint(70, 65), QSize(100, 60)));
    EXPECT_EQ(panel->pos(), QPoint(50, 50));  // only the outline moves during the drag
    EXPECT_EQ(panel->LastPointer(), QPoint(30, 25));
    wev::release(panel, {30, 25});
    EXPECT_FALSE(panel->Moving());
    EXPECT_EQ(panel->pos(), QPoint(70, 65));
    EXPECT_EQ(updates, 1);
    // OnBeforeUpdate runs once, on release, and sees the new bounds.
    EXPECT_EQ(seen, (PanelBounds{70, 65, 100, 60}));
    EXPECT_EQ(clicks, 1);  // released on the panel: the standard click
}

// A press and release with no move still runs OnBeforeUpdate once and leaves the panel at (50,
// 50).
TEST_F(MovePanelTest, AClickWithoutMovingKeepsThePlaceButStillUpdates) {
    wev::click(panel, {10, 10});
    EXPECT_EQ(panel->pos(), QPoint(50, 50));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(MovePanelTest, DroppingPartlyOutsideIsHeldInside) {
    // The pointer moves by (-110, -110), which would put the panel at (-60, -60); the left and top
    // limits turn that into (0, 0).
    drag({10, 10}, {-100, -100});  // left of and above the parent
    EXPECT_EQ(panel->pos(), QPoint(0, 0));
    // From (0, 0) the pointer moves by (290, 240), and the right and bottom limits turn (290, 240)
    // into (199, 139).
    drag({10, 10}, {300, 250});  // past the right and bottom edges: one pixel short of flush
    EXPECT_EQ(panel->pos(), QPoint(300 - 100 - 1, 200 - 60 - 1));
    EXPECT_EQ(clicks, 0);  // released away from the panel
}

TEST_F(MovePanelTest, InAFormOnlyTheLeftAndTopLimitsApply) {
    // The window has no parent, so ParentIsForm is true and only the left and top limits apply.
    // The move of (390, 290) lands at (400, 300), beyond the window's own 400 by 300 size.
    auto* top = new TzMovePanel(&window);  // the window is a form
    top->setGeometry(10, 10, 100, 60);
    EXPECT_TRUE(top->ParentIsForm());
    wev::press(top, {10, 10});
    wev::move(top, {400, 300});
    wev::release(top, {400, 300});
    EXPECT_EQ(top->pos(), QPoint(400, 300));
    QMainWindow main;
    auto* central = new QWidget(&main);
    main.setCentralWidget(central);
    // The central widget of a QMainWindow also counts as a form parent, while the fixture's plain
    // area does not.
    TzMovePanel inMain(central);
    EXPECT_TRUE(inMain.ParentIsForm());
    EXPECT_FALSE(panel->ParentIsForm());
}

// The pointer moves 250 to the right, so left would become 300. The handler first shrinks the
// panel to 40 by 30, and the right limit then uses the new width: 300 - 40 - 1 = 259.
TEST_F(MovePanelTest, OnBeforeUpdateMaySetTheSizeBeforeThePositionIsLimited) {
    setSize = true;
    drag({10, 10}, {260, 10});  // would end at left 300
    EXPECT_EQ(panel->size(), QSize(40, 30));
    EXPECT_EQ(panel->pos(), QPoint(300 - 40 - 1, 50));
}

TEST_F(MovePanelTest, StickRightInOldStyleLandsAgainstTheRightEdge) {
    // Setting stRight moves the panel at once, to 300 - 100 = 200.
    panel->SetStickWhere(stRight);
    EXPECT_EQ(panel->x(), 200);
    // The drag moves by (-40, 30), yet the panel ends flush with the right edge with no one-pixel
    // gap, while its top follows the drag to 50 + 30 = 80.
    drag({10, 10}, {-30, 40});
    EXPECT_EQ(panel->x(), 300 - 100);
    EXPECT_EQ(panel->y(), 80);
}

// In the new style, stBoth sets alTop, which stretches the panel across the area's width at the
// top and keeps its height of 60. While aligned, the panel follows the area's resize, and a drag
// leaves it where it is. Going back to stNone clears the alignment, and the old-style stBottom
// then puts the top at 200 - 60 = 140.
TEST_F(MovePanelTest, StickBothInNewStyleAlignsToTheTopWithLeftZero) {
    wev::activate(&window);
    panel->SetStickOldStyle(false);
    panel->SetStickWhere(stBoth);
    EXPECT_EQ(panel->Align(), alTop);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 300, 60));
    area->resize(350, 200);  // an aligned panel follows its parent
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 350, 60));
    drag({10, 10}, {60, 70});
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 350, 60));
    panel->SetStickWhere(stNone);
    EXPECT_EQ(panel->Align(), alNone);
    panel->SetStickOldStyle(true);
    panel->SetStickWhere(stBottom);
    EXPECT_EQ(panel->y(), 200 - 60);
}

// The label covers (0, 0) to (30, 20). A press at (5, 5) is handled as one passed on by the label,
// so it starts no drag and its release runs no update. The point (50, 40) lies outside the label
// and does start a drag.
TEST_F(MovePanelTest, APressOnAChildControlIsNotADrag) {
    auto* label = new QLabel("x", panel);
    label->setGeometry(0, 0, 30, 20);
    wev::press(panel, {5, 5});  // as the label passes it on
    EXPECT_FALSE(panel->Moving());
    wev::release(panel, {5, 5});
    EXPECT_EQ(updates, 0);
    wev::press(panel, {50, 40});
    EXPECT_TRUE(panel->Moving());
    wev::release(panel, {50, 40});
}

TEST_F(MovePanelTest, AFailingUpdateHandlerLeavesThePanelVisibleAndIsReported) {
    testsupport::ScopedNotifier notifier;
    wev::activate(&window);
    // The handler throws on release. The exception must not reach the drag helper, the panel must
    // stay visible, and the message reaches the notifier only after pending events are processed.
    panel->OnBeforeUpdate = [](int&, int&, int&, int&) { throw std::runtime_error("no room"); };
    EXPECT_NO_THROW(drag({10, 10}, {20, 20}));
    EXPECT_TRUE(panel->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.recorder.messages(), QStringList{"no room"});
    EXPECT_FALSE(panel->Moving());
}

// The panel is in the tab order, yet neither a left nor a right system click takes the focus from
// the edit. The two clicks give only one OnClick, so the right button fires none.
TEST_F(MovePanelTest, AClickDoesNotTakeTheFocusEvenInTheTabOrder) {
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(0, 250, 100, 20);
    wev::activate(&window);
    wev::focus(edit);
    ASSERT_TRUE(edit->hasFocus());
    panel->SetTabStop(true);
    EXPECT_TRUE(panel->TabStop());
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        wev::systemClick(panel, {10, 10}, button);
        EXPECT_TRUE(edit->hasFocus()) << button;
    }
    EXPECT_EQ(clicks, 1);
}

// The test asks only for at least one resize event.
TEST_F(MovePanelTest, EnterLeaveAndResizeEvents) {
    wev::activate(&window);
    int enters = 0, leaves = 0, resizes = 0;
    panel->OnMouseEnter = [&] { ++enters; };
    panel->OnMouseLeave = [&] { ++leaves; };
    panel->OnResize = [&] { ++resizes; };
    wev::enter(panel);
    wev::leave(panel);
    panel->resize(120, 60);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
    EXPECT_GE(resizes, 1);
}

}  // namespace
