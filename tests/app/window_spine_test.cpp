// The window's start-up from step 23 on, as the operator sees its faults, the splash hint, the
// first showing, the "reconfig" button's order and the drag watch.

#include "app/main_window.h"
#include "app/window_spine.h"
#include "controls/gradient_button.h"
#include "controls/led.h"
#include "emulator/box_factory.h"
#include "platform/clock.h"
#include "stream/playback_graph.h"
#include "stream/ts_reader.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QMoveEvent>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Two box descriptions given to describedBox; ReconfigureRunsItsHandlersInOrder expects the
// setTsCroise step for this one and not for Board1.
const char* const PlusBoard5 = "board = 5\nacbus = 0x04\ndevice = Varkendaler A\ndevice = Varkendaler B\n";
const char* const Board1 = "board = 1\ndevice = Varkendaler A\ndevice = Varkendaler B\n";

// Returns the first visible top-level widget named SplashHint, or null when none is visible;
// qobject_cast also yields null if that widget is not a QLabel. The tests call it while a message
// is up and again after start-up, to check that the hint has gone.
QLabel* shownSplash() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "SplashHint" && w->isVisible())
            return qobject_cast<QLabel*>(w);
    return nullptr;
}

// Notes the splash on screen when a message box comes up; can throw in place of showing it.
class SplashWatchingNotifier : public platform::Notifier {
public:
    QStringList messages;
    // Filled only when a splash was visible at the message, so it can hold fewer entries than
    // messages.
    QStringList splashTexts;
    bool throwOnMessage = false;
    // Records the message and the splash text before throwing, so SplashGoesWhenAStepThrows still
    // sees one splash text when the step fails.
    void showMessage(const QString& text, platform::MessageIcon) override {
        messages << text;
        if (QLabel* splash = shownSplash())
            splashTexts << splash->text();
        if (throwOnMessage)
            throw std::runtime_error("a step failed");
    }
};

class WindowSpine : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps the notifier that setNotifier returns, so TearDown can put it back after the test.
        previous_ = platform::setNotifier(&notifier);
        qputenv("VARKENDALE_AUDIO_SINK", "fakesink");
    }
    void TearDown() override {
        qunsetenv("VARKENDALE_AUDIO_SINK");
        platform::setNotifier(previous_);
        // Clears any refusal a test set, so a failed graph in one test does not carry into the
        // next.
        stream::playback_testing::refuseSourceLink(false);
    }
    platform::VirtualClock clock;
    // Declared after clock, so it is built after the clock and destroyed before it; the virtual
    // clock stays installed for the whole test.
    platform::ScopedClock useClock{clock};
    SplashWatchingNotifier notifier;

private:
    platform::Notifier* previous_ = nullptr;
};

}  // namespace

TEST_F(WindowSpine, PlaybackGraphAtStartUp) {
    const struct {
        bool graphFails;
        bool led;
        bool memoLine;
    } cases[] = {{false, true, false}, {true, false, true}};
    // Each case makes its own box and window inside the loop, so the graph left by one case does
    // not decide the other's result.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.graphFails ? "graph fails" : "graph built");
        notifier.messages.clear();
        notifier.splashTexts.clear();
        // Set before FormCreate, so the refusal applies to the graph that the start-up builds.
        stream::playback_testing::refuseSourceLink(c.graphFails);
        testsupport::InstalledBox box(testsupport::describedBox(PlusBoard5));
        TfrmMain window;
        window.playback.VideoCodec = "Mpeg2";
        window.playback.AudioCodec = "MPA";
        ASSERT_TRUE(window.FormCreate({}));
        EXPECT_EQ(window.control<ctl::TzLed>("LedGraphe")->Enabled(), c.led);
        EXPECT_EQ(window.Memo1->toPlainText().split('\n').contains("DirectShow error"), c.memoLine);
        EXPECT_EQ(stream::PlaybackGraphExists(), c.led);
        // The graph's own message comes up over the splash, which is gone once the start-up ended.
        if (c.graphFails) {
            // Exactly one message came up while the splash was visible: the graph's failure.
            ASSERT_EQ(notifier.splashTexts.size(), 1);
            EXPECT_TRUE(notifier.splashTexts[0].contains("Varkendaler with NIM Serit FTS-433x detected"));
        }
        EXPECT_EQ(shownSplash(), nullptr);
        // Checked in both cases: the buffer text and the disabled photo button do not depend on
        // whether the graph was built.
        EXPECT_EQ(window.control<QLabel>("NbBufferTxt")->text(), "13160 bytes");
        EXPECT_FALSE(window.control<QWidget>("ClickPhoto")->isEnabled());
    }
}

// The graph's failure message throws, so FormCreate ends with the exception. The single splash
// text shows the hint was up at that message, and the null splash shows it was taken down even
// though the start-up did not finish.
TEST_F(WindowSpine, SplashGoesWhenAStepThrows) {
    stream::playback_testing::refuseSourceLink(true);
    notifier.throwOnMessage = true;
    testsupport::InstalledBox box(testsupport::describedBox(PlusBoard5));
    TfrmMain window;
    EXPECT_THROW(window.FormCreate({}), std::runtime_error);
    EXPECT_EQ(notifier.splashTexts.size(), 1);
    EXPECT_EQ(shownSplash(), nullptr);
}

// The hint sits at the window's origin plus half the size difference. For 1000x600 with a 400x100
// text, that is (600/2, 500/2) = (300, 250). For the window at (100, 50), sized 1001x601, the
// halves 300.5 and 250.5 truncate to 300 and 250, giving (400, 300).
TEST(SplashHint, CentredOnTheWindow) {
    const struct {
        QRect window;
        QSize text;
        QRect hint;
    } cases[] = {
        {{0, 0, 1000, 600}, {400, 100}, {300, 250, 400, 100}},
        {{100, 50, 1001, 601}, {400, 100}, {400, 300, 400, 100}},
        // Wider than the window: the offset truncates toward zero.
        {{0, 0, 100, 100}, {301, 101}, {-100, 0, 301, 101}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::splashHintRect(c.window, c.text), c.hint);
}

// FormCreate does not start the reader; the first show does. A later hide and show keeps the same
// reader pointer.
TEST_F(WindowSpine, FirstShowStartsTheTimersAndTheReaderOnce) {
    testsupport::InstalledBox box(testsupport::describedBox(PlusBoard5));
    TfrmMain window;
    ASSERT_TRUE(window.FormCreate({}));
    EXPECT_EQ(stream::TsReader(), nullptr);
    window.show();
    EXPECT_EQ(window.startupState.FormShown, 1);
    EXPECT_TRUE(window.control<QTimer>("tmrUpdate")->isActive());
    EXPECT_TRUE(window.control<QTimer>("TmrConstell")->isActive());
    stream::TGetTSThread* reader = stream::TsReader();
    ASSERT_NE(reader, nullptr);
    window.hide();
    window.show();
    EXPECT_EQ(stream::TsReader(), reader);
}

TEST_F(WindowSpine, ReconfigureRunsItsHandlersInOrder) {
    const struct {
        const char* box;
        QStringList order;
    } cases[] = {
        {PlusBoard5,
         {"setOscilloScale", "mskSymbolRateChange", "setAgc1BetaAndPwm", "setAgc1Ref", "setAgc2Coef",
          "agc1SpeedClick", "dcOffsetCompClick", "mskFrequencyChange", "setTsCroise", "setErrorTypeControl",
          "mskPidChange 65535 65535"}},
        {Board1,
         {"setOscilloScale", "mskSymbolRateChange", "setAgc1BetaAndPwm", "setAgc1Ref", "setAgc2Coef",
          "agc1SpeedClick", "dcOffsetCompClick", "mskFrequencyChange", "setErrorTypeControl",
          "mskPidChange 65535 65535"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        testsupport::InstalledBox box(testsupport::describedBox(c.box));
        TfrmMain window;
        ASSERT_TRUE(window.FormCreate({}));
        window.btnReconfigureClick();  // the window's own handlers, as the parts filled them in
        QStringList ran;
        // note(name) returns a handler that appends name to ran. Both capture ran by reference, so
        // the recorders are only valid during this iteration.
        const auto note = [&ran](const char* name) { return [&ran, name] { ran << name; }; };
        app::SpineHandlers& h = window.spine;
        h.setOscilloScale = note("setOscilloScale");
        h.mskSymbolRateChange = note("mskSymbolRateChange");
        h.setAgc1BetaAndPwm = note("setAgc1BetaAndPwm");
        h.setAgc1Ref = note("setAgc1Ref");
        h.setAgc2Coef = note("setAgc2Coef");
        h.agc1SpeedClick = note("agc1SpeedClick");
        h.dcOffsetCompClick = note("dcOffsetCompClick");
        h.mskFrequencyChange = note("mskFrequencyChange");
        h.setTsCroise = note("setTsCroise");
        h.setErrorTypeControl = note("setErrorTypeControl");
        // Reads the PID edits when the handler runs, so the recorded text shows that both PIDs
        // already read 65535 at that point.
        h.mskPidChange = [&] {
            ran << "mskPidChange " + window.control<QLineEdit>("mskVideoPid")->text() + " " +
                       window.control<QLineEdit>("mskAudioPid")->text();
        };
        // Anything other than 0xFFFF works here. The PID handler is now a recorder, so the 0xFFFF
        // checked after the click must come from the click itself.
        window.playback.AppliedVideoPid = 256;
        {
            // The slider moved without its handler: the tuner still holds the start-up's gain.
            const QSignalBlocker quiet(window.control<QSlider>("TbarBaseBandGain"));
            // The blocker is released at the closing brace, before the click, so only this
            // setValue goes without the slider's handler.
            window.control<QSlider>("TbarBaseBandGain")->setValue(3);
        }
        // Clicks through the button's OnClick, not btnReconfigureClick, so the order checked is
        // the one the button runs.
        window.control<ctl::TzGradBtn>("ReconfigBtn")->OnClick();
        EXPECT_EQ(ran, c.order);
        EXPECT_EQ(window.playback.AppliedVideoPid, 0xFFFF);
        EXPECT_EQ(window.playback.AppliedAudioPid, 0xFFFF);
        // The baseband gain read back from the tuner, where the start-up set it.
        EXPECT_EQ(window.control<QSlider>("TbarBaseBandGain")->value(), 0);
    }
}

// Moves before the window is shown, and the program's own moves, give no signal. Spontaneous moves
// while shown give one true; after SettleMs without moves, they give one false.
TEST(WindowDragWatch, MovesOfTheShownWindowPauseUntilItSettles) {
    QWidget window;
    window.resize(200, 100);
    app::WindowDragWatch watch(&window);
    std::vector<bool> seen;
    QObject::connect(&watch, &app::WindowDragWatch::dragging, [&seen](bool on) { seen.push_back(on); });
    // Spins the event loop for at least ms of wall time, so the watch's timers can fire during the
    // wait.
    const auto pump = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    // The window manager's moves, as the window system reports them.
    const auto moveByTheSystem = [&window](int x) {
        // The event carries a new position of (x, 40) and the current position as the old one; the
        // window itself is not moved.
        QMoveEvent event(QPoint(x, 40), window.pos());
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(&window, &event);  // sendEvent would clear the flag
    };
    moveByTheSystem(40);  // not shown: no drag
    window.show();
    pump(50);
    window.move(60, 60);  // the program's own move: no drag
    pump(50);
    EXPECT_TRUE(seen.empty());
    // Five moves, at x = 50 through 90, each followed by about 20 ms of events. They must yield a
    // single true, so the watch must not settle between them.
    for (int x = 50; x < 100; x += 10) {
        moveByTheSystem(x);
        pump(20);
    }
    EXPECT_EQ(seen, std::vector<bool>{true});
    EXPECT_TRUE(watch.isDragging());
    // The extra 200 ms after SettleMs gives the settle timer room to fire once with no further
    // moves.
    pump(app::WindowDragWatch::SettleMs + 200);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(watch.isDragging());
}

// An active timer is stopped on a true and started again on a false. A timer that was stopped when
// the drag began stays stopped after it.
TEST(WindowDragWatch, TheConstellationSamplerIsHeldOnlyWhenItRan) {
    QTimer running, stopped;
    running.start(1000);
    app::holdTimerWhileDragged(&running, true);
    app::holdTimerWhileDragged(&stopped, true);
    EXPECT_FALSE(running.isActive());
    app::holdTimerWhileDragged(&running, false);
    app::holdTimerWhileDragged(&stopped, false);
    EXPECT_TRUE(running.isActive());
    EXPECT_FALSE(stopped.isActive());
}
