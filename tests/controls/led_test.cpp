/*
 * Tests the lamp control through its geometry and colour helpers, its setters and OnChange event,
 * its timed pulse and blink, and the pictures it paints to an image. The timed tests drive the Qt
 * event loop with wev::runFor and wev::runUntil, so they wait in real time and check state only
 * after those calls return. Once a pulse or blink has finished, no QTimer child may be left on the
 * lamp, and two tests check this with findChildren. An exception thrown from a handler during a
 * tick must reach a ScopedNotifier rather than escape the event loop.
 */
#include "controls/comp_canvas.h"
#include "controls/led.h"
#include "controls/steel_brush.h"
#include "support/recording_notifier.h"
#include "widget_events.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace ctl;

// The cases fit k = width / 17 held to 1..6, and h = k / 2 with at least 1. So 34 gives k 2 and h
// 1, 101 gives k 5 and h 2, and 500 stops at k 6 and h 3. Only the width is passed, so the
// control's height plays no part here.
TEST(LedGeometry, ScaleUnitFollowsTheWidth) {
    struct Case {
        int width, k, h;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{17, 1, 1}, Case{33, 1, 1}, Case{34, 2, 1}, Case{68, 4, 2},
                          Case{101, 5, 2}, Case{102, 6, 3}, Case{500, 6, 3}}) {
        const LedScale s = LedScaleFor(c.width);
        // Streaming the width labels a failing case with the width that produced it.
        EXPECT_EQ(s.k, c.k) << c.width;
        EXPECT_EQ(s.h, c.h) << c.width;
    }
}

// In most rows the unlit shade turns each 255 channel of the lit shade into 128. lctGrey goes out
// to black instead, and lctUser falls back to the red pair.
TEST(LedGeometry, ColourTable) {
    struct Case {
        LedColorType colour;
        QColor lit, unlit;
    };
    const Case table[] = {
        {lctRed, {255, 0, 0}, {128, 0, 0}},        {lctBlue, {0, 0, 255}, {0, 0, 128}},
        {lctGreen, {0, 255, 0}, {0, 128, 0}},      {lctyellow, {255, 255, 0}, {128, 128, 0}},
        {lctMangenta, {255, 0, 255}, {128, 0, 128}}, {lctGrey, {192, 192, 192}, {0, 0, 0}},
        {lctCyan, {0, 255, 255}, {0, 128, 128}},   {lctWhite, {255, 255, 255}, {128, 128, 128}},
        {lctUser, {255, 0, 0}, {128, 0, 0}},
    };
    for (const Case& c : table) {
        EXPECT_EQ(LedTableColour(c.colour, true), c.lit) << c.colour;
        EXPECT_EQ(LedTableColour(c.colour, false), c.unlit) << c.colour;
    }
}

// A new lamp is 17 by 17, unlit and red, so its lamp colour is the unlit red from the table.
// Blinking is off, with an interval of 500.
TEST(Led, Defaults) {
    TzLed led;
    EXPECT_EQ(led.size(), QSize(17, 17));
    EXPECT_FALSE(led.SteelLook());
    EXPECT_EQ(led.LedStyle(), lstRound);
    EXPECT_EQ(led.LEDColor(), lctRed);
    EXPECT_FALSE(led.Enabled());
    EXPECT_FALSE(led.Blink());
    EXPECT_EQ(led.BlinkInterval(), 500);
    EXPECT_EQ(led.LampColour(), QColor(128, 0, 0));
}

// For lctUser, LampColour calls OnGetOffColor or OnGetOnColor and passes the table colour by
// reference, so the handler may keep it or replace it. With no handler set, the table's red pair
// is used.
TEST(Led, UserColoursComeFromTheEvents) {
    TzLed led;
    led.SetLEDColor(lctUser);
    EXPECT_EQ(led.LampColour(), QColor(128, 0, 0));
    led.OnGetOffColor = [](QColor& c) { c = QColor(1, 2, 3); };
    // The handler first checks that it received the lit table colour, then overwrites it.
    led.OnGetOnColor = [](QColor& c) {
        EXPECT_EQ(c, QColor(255, 0, 0));
        c = QColor(4, 5, 6);
    };
    EXPECT_EQ(led.LampColour(), QColor(1, 2, 3));
    led.SetEnabled(true);
    EXPECT_EQ(led.LampColour(), QColor(4, 5, 6));
    // Only lctUser asks.
    led.SetLEDColor(lctGreen);
    // The handlers stay set after the switch to lctGreen but are no longer called, and since the
    // lamp is enabled it shows the lit green.
    EXPECT_EQ(led.LampColour(), QColor(0, 255, 0));
}

// Setting the state the lamp already has fires nothing: false on a new lamp and the second true
// are both ignored. That leaves one change for on and one for off.
TEST(Led, OnChangeFiresOncePerChange) {
    TzLed led;
    int changes = 0;
    led.OnChange = [&] { ++changes; };
    led.SetEnabled(false);
    EXPECT_EQ(changes, 0);
    led.SetEnabled(true);
    led.SetEnabled(true);
    led.SetEnabled(false);
    EXPECT_EQ(changes, 2);
}

// Pulse lights the lamp at once, and the lamp later goes out by itself. OnChange counts both
// edges, which gives 2.
TEST(Led, PulseLightsForItsDurationThenLeavesNoTimer) {
    TzLed led;
    int changes = 0;
    led.OnChange = [&] { ++changes; };
    led.Pulse(3);
    EXPECT_TRUE(led.Enabled());
    // The lamp is still lit 150 ms in, so Pulse(3) lasts longer than that.
    wev::runFor(150);
    EXPECT_TRUE(led.Enabled());
    EXPECT_TRUE(wev::runUntil([&] { return !led.Enabled(); }, 2000));
    // Pending deferred deletions are delivered before findChildren runs, so a timer scheduled for
    // deletion is already gone when it looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(led.findChildren<QTimer*>().isEmpty());
    EXPECT_EQ(changes, 2);
}

// A second Pulse while the first is still running starts the period again from that call, and the
// lamp must still go out within the 2000 ms limit.
TEST(Led, ASecondPulseRestartsThePeriod) {
    TzLed led;
    led.Pulse(3);
    wev::runFor(200);
    led.Pulse(3);
    wev::runFor(200);
    EXPECT_TRUE(led.Enabled());  // 400 ms after the first pulse
    EXPECT_TRUE(wev::runUntil([&] { return !led.Enabled(); }, 2000));
}

// Pulse(0) still lights the lamp at once, and the lamp must go out again within 500 ms.
TEST(Led, APulseOfZeroEndsAtOnce) {
    TzLed led;
    led.Pulse(0);
    EXPECT_TRUE(led.Enabled());
    EXPECT_TRUE(wev::runUntil([&] { return !led.Enabled(); }, 500));
}

// The interval of 10000 keeps any blink tick out of the test. A lamp that stays unlit with no
// OnChange therefore shows that Flash did nothing while blinking.
TEST(Led, PulseIsIgnoredWhileBlinking) {
    TzLed led;
    led.SetBlinkInterval(10000);
    led.SetBlink(true);
    int changes = 0;
    led.OnChange = [&] { ++changes; };
    led.Flash();
    EXPECT_FALSE(led.Enabled());
    EXPECT_EQ(changes, 0);
}

// With an interval of 20, three changes come quickly. SetBlink(false) then stops further changes,
// leaves the lamp as the last tick set it, and leaves no timer child.
TEST(Led, BlinkToggles) {
    TzLed led;
    led.SetBlinkInterval(20);
    int changes = 0;
    led.OnChange = [&] { ++changes; };
    led.SetBlink(true);
    EXPECT_TRUE(wev::runUntil([&] { return changes >= 3; }, 2000));
    led.SetBlink(false);
    const bool left = led.Enabled();
    const int after = changes;
    wev::runFor(100);
    EXPECT_EQ(changes, after);
    EXPECT_EQ(led.Enabled(), left);  // the state the last tick left
    EXPECT_TRUE(led.findChildren<QTimer*>().isEmpty());
}

// An interval of 0 leaves blinking switched on but idle. Raising the interval while blinking is on
// starts the ticks without calling SetBlink again.
TEST(Led, ABlinkIntervalOfZeroNeverTicks) {
    TzLed led;
    led.SetBlinkInterval(0);
    int changes = 0;
    led.OnChange = [&] { ++changes; };
    led.SetBlink(true);
    wev::runFor(50);
    EXPECT_EQ(changes, 0);
    led.SetBlinkInterval(20);  // a working interval starts it
    EXPECT_TRUE(wev::runUntil([&] { return changes >= 1; }, 2000));
}

// Changing the blink interval while not blinking must not cut a running pulse short, so the lamp
// is still lit 250 ms later.
TEST(Led, ChangingTheIntervalDuringAPulseLeavesTheLampLit) {
    TzLed led;
    led.Pulse(1);
    led.SetBlinkInterval(300);
    wev::runFor(250);
    EXPECT_TRUE(led.Enabled());
}

// OnChange throws on the first blink tick. The notifier must receive the exception's message while
// the loop keeps running, so runUntil can return. Blinking is stopped at the end so that no
// further tick throws.
TEST(Led, AnExceptionInATickIsReportedAndGoesNoFurther) {
    testsupport::ScopedNotifier notifier;
    TzLed led;
    led.OnChange = [] { throw EzCompCanvasException("We are not drawing"); };
    led.SetBlinkInterval(10);
    led.SetBlink(true);
    EXPECT_TRUE(wev::runUntil([&] { return !notifier.recorder.messages().isEmpty(); }, 2000));
    EXPECT_EQ(notifier.recorder.messages().first(), "We are not drawing");
    led.SetBlink(false);
}

struct StyleCase {
    LedStyleType style;
    int width, height;
};

// Each StyleCase is painted twice on a parent whose window colour is (10, 20, 30), and the centre
// pixel must show first the unlit green, then the lit green.
class LedPicture : public ::testing::TestWithParam<StyleCase> {};

TEST_P(LedPicture, LitAndUnlitLampAtTheCentre) {
    QWidget parent;
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    parent.setPalette(palette);
    TzLed led(&parent);
    led.resize(GetParam().width, GetParam().height);
    led.SetLedStyle(GetParam().style);
    led.SetLEDColor(lctGreen);
    // Integer halves pick the centre pixel, so 25 by 23 gives (12, 11).
    const QPoint centre(GetParam().width / 2, GetParam().height / 2);
    EXPECT_EQ(led.PaintToImage().pixelColor(centre), QColor(0, 128, 0));
    led.SetEnabled(true);
    const QImage lit = led.PaintToImage();
    EXPECT_EQ(lit.pixelColor(centre), QColor(0, 255, 0));
    // Outside a round lamp, the parent's colour.
    if (GetParam().style != lstSquare) {
        // The square style is left out because its lamp covers this bottom-left corner.
        EXPECT_EQ(lit.pixelColor(0, lit.height() - 1), QColor(10, 20, 30));
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, LedPicture,
                         ::testing::Values(StyleCase{lstRound, 21, 21}, StyleCase{lstRound, 25, 23},
                                           StyleCase{lstRound, 102, 102}, StyleCase{lstSimpleRound, 17, 17},
                                           StyleCase{lstSquare, 21, 21}, StyleCase{lstSquare, 60, 60}));

// The steel pattern repeats every 8 pixels from the widget's origin. Row 19 of the picture
// therefore matches row 19 % 8 = 3 of the brush, and row 20 matches row 4.
TEST(LedPictureSteel, SteelLookShowsThePatternAroundTheLamp) {
    TzLed led;
    led.resize(21, 21);
    led.SetSteelLook(true);
    const QImage pic = led.PaintToImage();
    EXPECT_EQ(pic.pixel(1, 19), SteelBrush().pixel(1, 19 % 8));
    EXPECT_EQ(pic.pixel(0, 20), SteelBrush().pixel(0, 20 % 8));
}

// At width 34 the scale unit k is 2, so 4k = 8 puts the first highlight's corner at (8, 8) and 7k
// = 14 puts the second one's at (14, 8). Column 33 is the last column of the picture.
TEST(LedPictureSquare, FramesAndHighlights) {
    TzLed led;
    led.resize(34, 34);  // k = 2
    led.SetLedStyle(lstSquare);
    led.SetEnabled(true);
    const QImage pic = led.PaintToImage();
    EXPECT_EQ(pic.pixelColor(8, 8), QColor(255, 255, 255));    // highlight (4k, 4k, 6k, 5k)
    EXPECT_EQ(pic.pixelColor(14, 8), QColor(192, 192, 192));  // highlight (7k, 4k, 9k, 5k)
    EXPECT_EQ(pic.pixelColor(34 - 12, 34 - 10), QColor(128, 128, 128));  // reflection
    EXPECT_EQ(pic.pixelColor(33, 20), QColor(0, 0, 0));  // outer frame at the right
}

}  // namespace
