/*
 * Tests the rocker switch through its layout helpers, its setters and events, its mouse, keyboard
 * and focus handling, and the pictures it paints to an image. The layout helpers take the switch
 * size, the control's width and height, and the glyph placement, and the hit polygons, lamps and
 * faces are taken from the layout they return. The fixture logs OnOn, OnOff and OnClick into
 * events in the order they fire, so most checks compare that list. In every toggle here, the state
 * event comes before click. Exceptions from handlers must reach a ScopedNotifier once pending
 * events are processed.
 */
#include "controls/comp_canvas.h"
#include "controls/rocker_switch.h"
#include "controls/steel_brush.h"
#include "support/recording_notifier.h"
#include "widget_events.h"

#include <QLineEdit>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace ctl;

// Each size step adds 10 to both glyph dimensions, from 25 by 40 at size 1 to 45 by 60 at size 3.
TEST(RockerGeometry, ProportionsBySize) {
    struct Case {
        int size, gw, gh, H1, H2, H3, H4, W1, W2;
    };
    for (const Case& c : {Case{1, 25, 40, 2, 10, 14, 14, 2, 4}, Case{2, 35, 50, 4, 12, 17, 17, 3, 6},
                          Case{3, 45, 60, 6, 15, 20, 19, 4, 8}}) {
        const RockerLayout l = RockerLayoutFor(c.size, 100, 100, zcgp_Top);
        EXPECT_EQ(l.glyph.size(), QSize(c.gw, c.gh)) << c.size;
        EXPECT_EQ(l.H1, c.H1) << c.size;
        EXPECT_EQ(l.H2, c.H2) << c.size;
        EXPECT_EQ(l.H3, c.H3) << c.size;
        EXPECT_EQ(l.H4, c.H4) << c.size;
        EXPECT_EQ(l.W1, c.W1) << c.size;
        EXPECT_EQ(l.W2, c.W2) << c.size;
    }
}

// On 45 by 60 the glyph is centred across the caption's direction: (45 - 25) / 2 = 10 for top and
// bottom, and (60 - 40) / 2 = 10 for left and right. With the glyph on top, the caption starts
// after a one-pixel gap at row 41 and keeps the remaining 60 - 41 = 19 rows. On the right, the
// glyph starts at x 18.
TEST(RockerGeometry, GlyphAndCaptionByPlacement) {
    struct Case {
        TzcOnOffGraphPlacement align;
        QRect glyph, caption;
    };
    // Size 1 on 45 x 60: glyph 25 x 40.
    const Case table[] = {
        {zcgp_Top, {10, 0, 25, 40}, {0, 41, 45, 19}},
        {zcgp_Bottom, {10, 20, 25, 40}, {0, 0, 45, 19}},
        {zcgp_Left, {0, 10, 25, 40}, {26, 0, 19, 60}},
        {zcgp_Right, {18, 10, 25, 40}, {0, 0, 19, 60}},
    };
    for (const Case& c : table) {
        const RockerLayout l = RockerLayoutFor(1, 45, 60, c.align);
        EXPECT_EQ(l.glyph, c.glyph) << c.align;
        EXPECT_EQ(l.caption, c.caption) << c.align;
    }
}

// The on polygon is the lower half of the tilted rocker (rows 16 to 30) and the off polygon is the
// upper half (rows 10 to 24).
TEST(RockerGeometry, HitRegionsAreTheTwoHalvesOfTheRocker) {
    const RockerLayout l = RockerLayoutFor(1, 45, 60, zcgp_Top);
    EXPECT_EQ(RockerOnPolygon(l), QPolygon({{12, 16}, {33, 16}, {31, 30}, {10, 30}}));
    EXPECT_EQ(RockerOffPolygon(l), QPolygon({{10, 10}, {31, 10}, {33, 24}, {12, 24}}));
}

TEST(RockerGeometry, LampsAndEdges) {
    const RockerLayout s1 = RockerLayoutFor(1, 45, 60, zcgp_Top);
    // The small lamp sits one pixel further left and two higher than its formula.
    EXPECT_EQ(RockerLamp(s1, true), QRect(QPoint(17, 32), QPoint(29, 35)));
    // The off lamp for size 1 spans (15, 24) to (27, 27), eight rows above the on lamp and two
    // columns to its left.
    EXPECT_EQ(RockerLamp(s1, false), QRect(QPoint(15, 24), QPoint(27, 27)));
    const RockerLayout s2 = RockerLayoutFor(2, 55, 70, zcgp_Top);  // glyph at (10, 0), 35 x 50
    EXPECT_EQ(RockerLamp(s2, true), QRect(QPoint(22, 38), QPoint(36, 41)));
    // For size 1 the on faces end with a four-point face, and for size 2 with a six-point one. The
    // off picture for size 1 has six faces.
    EXPECT_EQ(RockerFaces(s1, true).back().points.size(), 4);
    EXPECT_EQ(RockerFaces(s2, true).back().points.size(), 6);
    EXPECT_EQ(RockerFaces(s1, false).size(), 6u);
}

// Each minimum is the glyph plus 3 in both directions: 28 by 43 for size 1 and 48 by 63 for size
// 3.
TEST(RockerGeometry, MinimumSize) {
    EXPECT_EQ(RockerMinimumSize(1), QSize(28, 43));
    EXPECT_EQ(RockerMinimumSize(3), QSize(48, 63));
}

// A new switch is 45 by 60 at size 1 and starts off, with green lamp colours. Its caption is
// centred, focus is shown in bold rather than with a frame, and it is a tab stop.
TEST(Rocker, Defaults) {
    TzcLightOnOff light;
    EXPECT_EQ(light.size(), QSize(45, 60));
    EXPECT_EQ(light.Color(), QColor(clBtnFace));
    EXPECT_FALSE(light.ShowTextPress());
    EXPECT_EQ(light.Size(), 1);
    EXPECT_EQ(light.OnColor(), QColor(0, 255, 0));
    EXPECT_EQ(light.OffColor(), QColor(0, 128, 0));
    EXPECT_EQ(light.GlyphAlign(), zcgp_Top);
    EXPECT_FALSE(light.SwitchOn());
    EXPECT_TRUE(light.UseFocusBold());
    EXPECT_FALSE(light.UseFocusFrame());
    EXPECT_EQ(light.Alignment(), taCenter);
    EXPECT_EQ(light.HorzAlign(), zbha_Center);
    EXPECT_TRUE(light.TabStop());
}

// SetSize(3) grows the 45 by 60 default to the size-3 minimum. SetBounds cannot shrink the control
// below the minimum for its current size.
TEST(Rocker, SizeKeepsTheControlLargeEnough) {
    TzcLightOnOff light;
    light.SetSize(3);
    EXPECT_EQ(light.size(), QSize(48, 63));
    light.SetBounds(0, 0, 10, 10);
    EXPECT_EQ(light.size(), QSize(48, 63));
    light.SetSize(1);
    light.SetBounds(0, 0, 10, 10);
    EXPECT_EQ(light.size(), QSize(28, 43));
}

// Records the events in the order they come.
class RockerTest : public ::testing::Test {
protected:
    QWidget window;
    // The window is the parent, so the window deletes the switch.
    TzcLightOnOff* sw = new TzcLightOnOff(&window);
    QStringList events;
    bool swallow = false;  // key handlers swallow the key
    // The two halves of the tilted rocker share rows 16..24.
    const QPoint upper{20, 12};  // in the off region only
    const QPoint lower{20, 27};  // in the on region only

    void SetUp() override {
        window.resize(200, 200);
        sw->SetCaption("Constell");
        sw->OnOn = [this] { events << "on"; };
        sw->OnOff = [this] { events << "off"; };
        sw->OnClick = [this] { events << "click"; };
    }
};

// Setting the state from code logs only the state event, once for each real change, and never a
// click.
TEST_F(RockerTest, SettingFromCodeFiresOnlyOnOrOff) {
    sw->SetSwitchOn(true);
    sw->SetSwitchOn(true);
    sw->SetSwitchOn(false);
    EXPECT_EQ(events, QStringList({"on", "off"}));
}

TEST_F(RockerTest, PressInTheOtherStatesHalfAndReleaseInsideToggles) {
    wev::click(sw, upper);  // the half of the present state: nothing
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(sw->SwitchOn());
    // A press in the on half while the switch is off shows it down but fires nothing until
    // release.
    wev::press(sw, lower);
    EXPECT_TRUE(sw->IsDown());
    EXPECT_TRUE(events.isEmpty());
    wev::release(sw, lower);
    EXPECT_FALSE(sw->IsDown());
    // Releasing inside fires the state event before OnClick.
    EXPECT_EQ(events, QStringList({"on", "click"}));
    // Now on: the lower half does nothing, the upper half switches off.
    wev::click(sw, lower);
    EXPECT_TRUE(sw->SwitchOn());
    wev::click(sw, upper);
    EXPECT_FALSE(sw->SwitchOn());
    EXPECT_EQ(events, QStringList({"on", "click", "off", "click"}));
}

// Moving out of the hit region clears the down state, and moving back in restores it. A release
// outside leaves the state unchanged and logs nothing.
TEST_F(RockerTest, ReleasingOutsideDoesNotToggle) {
    wev::press(sw, lower);
    wev::move(sw, {80, 22});
    EXPECT_FALSE(sw->IsDown());
    wev::move(sw, {21, 27});  // back inside: pressed again
    EXPECT_TRUE(sw->IsDown());
    wev::move(sw, {80, 22});
    wev::release(sw, {80, 22});
    EXPECT_FALSE(sw->IsDown());
    EXPECT_FALSE(sw->SwitchOn());
    EXPECT_TRUE(events.isEmpty());
}

// The double-click event after the first click counts as a press in the upper half, so its release
// switches the switch off.
TEST_F(RockerTest, ADoubleClickIsASecondPress) {
    wev::click(sw, lower);
    wev::mouse(sw, QEvent::MouseButtonDblClick, upper);
    wev::release(sw, upper);
    EXPECT_EQ(events, QStringList({"on", "click", "off", "click"}));
}

// The first press marks the switch down. The press and release sent as repeats (last argument
// true) are ignored, so only the final release toggles, and only once.
TEST_F(RockerTest, SpaceTogglesOncePerPressAndRelease) {
    wev::activate(&window);
    wev::focus(sw);
    ASSERT_TRUE(sw->hasFocus());
    wev::keyPress(sw, Qt::Key_Space);
    EXPECT_TRUE(sw->IsDown());
    wev::keyPress(sw, Qt::Key_Space, Qt::NoModifier, {}, true);  // held down
    wev::keyRelease(sw, Qt::Key_Space, Qt::NoModifier, {}, true);
    wev::keyPress(sw, Qt::Key_Space, Qt::NoModifier, {}, true);
    EXPECT_TRUE(events.isEmpty());
    wev::keyRelease(sw, Qt::Key_Space);
    EXPECT_FALSE(sw->IsDown());
    EXPECT_EQ(events, QStringList({"on", "click"}));
}

// For an ordinary key the order is OnKeyDown, OnKeyPress, OnKeyUp. Space logs no key press and
// toggles only after OnKeyUp. With swallow set, both handlers change the key to 0, so the space no
// longer toggles: the switch stays on and is not left down.
TEST_F(RockerTest, KeyEventsFireAndOnKeyDownCanSwallowSpace) {
    wev::activate(&window);
    wev::focus(sw);
    sw->OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
        events << QString("down %1").arg(key == Qt::Key_Space ? "space" : "other");
        if (swallow)
            key = 0;
    };
    sw->OnKeyUp = [this](int& key, Qt::KeyboardModifiers) {
        events << "up";
        if (swallow)
            key = 0;
    };
    sw->OnKeyPress = [this](QChar& c) { events << QString("press ") + c; };
    wev::tap(sw, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(events, QStringList({"down other", "press x", "up"}));
    events.clear();
    wev::tap(sw, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(events, QStringList({"down space", "up", "on", "click"}));
    events.clear();
    swallow = true;
    wev::tap(sw, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(events, QStringList({"down space", "up"}));
    EXPECT_TRUE(sw->SwitchOn());
    EXPECT_FALSE(sw->IsDown());
}

// Leaving the tab order does not stop a mouse press from taking the focus, and once focused the
// switch toggles on Return.
TEST_F(RockerTest, OutOfTheTabOrderAPressStillTakesTheFocus) {
    auto* edit = new QLineEdit(&window);
    edit->move(0, 100);
    sw->SetTabStop(false);
    EXPECT_FALSE(sw->TabStop());
    wev::activate(&window);
    wev::focus(edit);
    wev::press(sw, lower);
    EXPECT_TRUE(sw->hasFocus());
    wev::release(sw, lower);
    EXPECT_EQ(events, QStringList({"on", "click"}));
    wev::keyPress(sw, Qt::Key_Return);
    EXPECT_EQ(events, QStringList({"on", "click", "off", "click"}));
}

// Return toggles only a switch that has the focus, and Key_Enter toggles it too.
TEST_F(RockerTest, EnterTogglesAFocusedSwitch) {
    wev::keyPress(sw, Qt::Key_Return);  // not focused
    EXPECT_TRUE(events.isEmpty());
    wev::activate(&window);
    wev::focus(sw);
    wev::keyPress(sw, Qt::Key_Return);
    wev::keyPress(sw, Qt::Key_Enter);
    EXPECT_EQ(events, QStringList({"on", "click", "off", "click"}));
}

// Moving the focus away while space holds the switch down releases it, so the later key release
// toggles nothing.
TEST_F(RockerTest, LosingTheFocusReleasesAPress) {
    QWidget other(&window);
    other.setFocusPolicy(Qt::StrongFocus);
    wev::activate(&window);
    wev::focus(sw);
    wev::keyPress(sw, Qt::Key_Space);
    ASSERT_TRUE(sw->IsDown());
    other.setFocus();
    EXPECT_FALSE(sw->IsDown());
    wev::keyRelease(sw, Qt::Key_Space);
    EXPECT_TRUE(events.isEmpty());
}

// The ampersand makes C the caption's accelerator, so Alt+C toggles even while the edit has the
// focus, and the edit receives no character. With the switch focused, a plain c also toggles. The
// accelerator still works out of the tab order (the events reach six), but not while the switch is
// disabled.
TEST_F(RockerTest, TheCaptionsAcceleratorToggles) {
    auto* edit = new QLineEdit(&window);
    sw->move(0, 40);
    sw->SetCaption("&Constell");
    wev::activate(&window);
    wev::focus(edit);
    wev::tap(edit, Qt::Key_C, Qt::AltModifier, "c");  // Alt+character, before the edit sees it
    EXPECT_EQ(events, QStringList({"on", "click"}));
    EXPECT_EQ(edit->text(), QString());
    wev::focus(sw);
    wev::tap(sw, Qt::Key_C, Qt::NoModifier, "c");  // the switch takes no characters
    EXPECT_EQ(events, QStringList({"on", "click", "off", "click"}));
    sw->SetTabStop(false);  // out of the tab order, still able to take the focus
    wev::focus(edit);
    wev::tap(edit, Qt::Key_C, Qt::AltModifier, "c");
    EXPECT_EQ(events.size(), 6);
    sw->setEnabled(false);
    wev::tap(edit, Qt::Key_C, Qt::AltModifier, "c");
    EXPECT_EQ(events.size(), 6);
}

// While disabled, the switch ignores the mouse, space and Return alike.
TEST_F(RockerTest, ADisabledSwitchCannotBeToggled) {
    wev::activate(&window);
    wev::focus(sw);
    sw->setEnabled(false);
    wev::click(sw, lower);
    wev::tap(sw, Qt::Key_Space);
    wev::keyPress(sw, Qt::Key_Return);
    EXPECT_FALSE(sw->SwitchOn());
    EXPECT_TRUE(events.isEmpty());
}

// Without autofocus, an enter event leaves the focus on the other widget; with autofocus, the same
// event takes the focus. OnMouseEnter fires both times.
TEST_F(RockerTest, AutofocusTakesTheFocusWhenTheMouseEnters) {
    int entered = 0;
    sw->OnMouseEnter = [&] { ++entered; };
    QWidget other(&window);
    other.setFocusPolicy(Qt::StrongFocus);
    wev::activate(&window);
    wev::focus(&other);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(sw, &enter);
    EXPECT_FALSE(sw->hasFocus());
    sw->SetAutofocus(true);
    QCoreApplication::sendEvent(sw, &enter);
    EXPECT_TRUE(sw->hasFocus());
    EXPECT_EQ(entered, 2);
}

// OnClick throws after the switch has already turned on. The state change stays, and the message
// reaches the notifier once pending events are processed.
TEST_F(RockerTest, AnExceptionInAHandlerIsReportedAndGoesNoFurther) {
    testsupport::ScopedNotifier notifier;
    sw->OnClick = [] { throw EzCompCanvasException("No component to draw on"); };
    wev::click(sw, lower);
    EXPECT_TRUE(sw->SwitchOn());
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.recorder.messages(), QStringList({"No component to draw on"}));
}

class RockerPicture : public RockerTest {};

// (21, 26) lies inside the off lamp, (15, 24)-(27, 27), and (23, 34) lies inside the on lamp, (17,
// 32)-(29, 35). So each checked pixel shows the colour of the current state.
TEST_F(RockerPicture, TheLampShowsTheState) {
    sw->SetOnColor(QColor(1, 200, 3));
    sw->SetOffColor(QColor(4, 100, 6));
    EXPECT_EQ(sw->PaintToImage().pixelColor(21, 26), QColor(4, 100, 6));
    sw->SetSwitchOn(true);
    const QImage on = sw->PaintToImage();
    EXPECT_EQ(on.pixelColor(23, 34), QColor(1, 200, 3));
    EXPECT_EQ(on.pixelColor(2, 2), QColor(clBtnFace));  // background
}

// When disabled, the housing takes Color and no pixel shows the default off colour, so no lamp is
// drawn.
TEST_F(RockerPicture, DisabledShowsTheHousingOnly) {
    sw->SetColor(QColor(50, 60, 70));
    sw->setEnabled(false);
    const QImage pic = sw->PaintToImage();
    EXPECT_EQ(pic.pixelColor(20, 20), QColor(50, 60, 70));
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            ASSERT_NE(pic.pixelColor(x, y), QColor(0, 128, 0)) << x << "," << y;
}

// Bold is turned off so that the caption looks the same with and without focus, leaving the frame
// as the only difference. Every pixel in FocusRectPixels must be inverted, and every other pixel
// must be unchanged. Masking with 0xFFFFFF drops the alpha byte before comparing.
TEST_F(RockerPicture, FocusFrameIsTheDottedFocusRectangleAroundTheControl) {
    sw->SetUseFocusBold(false);
    sw->SetUseFocusFrame(true);
    const QImage unfocused = sw->PaintToImage();
    wev::activate(&window);
    wev::focus(sw);
    ASSERT_TRUE(sw->hasFocus());
    const QImage focused = sw->PaintToImage();
    const ctl::GdiRect client{0, 0, sw->width(), sw->height()};
    std::set<std::pair<int, int>> dots;
    for (const QPoint& p : ctl::FocusRectPixels(client))
        dots.insert({p.x(), p.y()});
    ASSERT_FALSE(dots.empty());
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            const QRgb before = unfocused.pixel(x, y) & 0xFFFFFF;
            const QRgb after = focused.pixel(x, y) & 0xFFFFFF;
            if (dots.count({x, y}))
                ASSERT_EQ(after, before ^ 0xFFFFFF) << x << "," << y;
            else
                ASSERT_EQ(after, before) << x << "," << y;
        }
}

// With several lines, HorzAlign does not move the caption, so Top, Center and Bottom paint the
// same picture. A single line does move between Top and Center.
TEST_F(RockerPicture, SeveralCaptionLinesStartAtTheTopWhateverThePlacement) {
    sw->resize(60, 120);  // caption rectangle 0, 41, 60 x 79
    sw->SetCaption("TS1\nTS2");
    sw->SetMultipleLines(true);
    sw->SetHorzAlign(zbha_Top);
    const QImage top = sw->PaintToImage();
    sw->SetHorzAlign(zbha_Center);
    EXPECT_EQ(sw->PaintToImage(), top);
    sw->SetHorzAlign(zbha_Bottom);
    EXPECT_EQ(sw->PaintToImage(), top);
    // One line is placed.
    sw->SetMultipleLines(false);
    sw->SetCaption("TS1");
    sw->SetHorzAlign(zbha_Top);
    const QImage oneLine = sw->PaintToImage();
    sw->SetHorzAlign(zbha_Center);
    EXPECT_NE(sw->PaintToImage(), oneLine);
}

// Under the steel look, the background matches the brush pixel for pixel from the control's
// origin.
TEST_F(RockerPicture, SteelLookBackground) {
    sw->SetSteelLook(true);
    const QImage pic = sw->PaintToImage();
    EXPECT_EQ(pic.pixel(1, 1), SteelBrush().pixel(1, 1));
    EXPECT_EQ(pic.pixel(2, 1), SteelBrush().pixel(2, 1));
}

}  // namespace
