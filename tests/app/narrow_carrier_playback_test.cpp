// Playback on narrow carriers, the window started as the program starts it on the emulated
// box (board 5) and left to run in real time: the stream files are muxed at each carrier's
// useful bit rate, as a transmitter sends them (tools/make-playback-fixtures.sh). The panel
// paints every frame and the sound output plays every buffer at the stream's own rates; a
// lost and found lock, a retune and a program choice each give a moving picture again.

#include "app/control_widgets.h"
#include "app/main_window.h"
#include "app/settings_glue.h"
#include "controls/gradient_button.h"
#include "emulator/box_files.h"
#include "stream/playback_graph.h"
#include "stream/playback_support.h"
#include "stream/ts_reader.h"
#include "stream/video_panel.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

// A DVB-S2 carrier of normal frames without pilots, QPSK 2/3, playing a fixture.
std::string carrierLine(uint32_t khz, int rateKs, const std::string& fixture) {
    return "carrier = " + std::to_string(khz) + ", " + std::to_string(rateKs) + ", DVB-S2, 2/3 QPSK, 10, -50, " +
           testdata::fixture(playtest::playbackFixture(fixture)) + "\nframe = normal\npilots = off\n";
}

// The stream's rates: frames per second and audio buffers (AAC frames of 1024 samples) per second.
struct StreamRates {
    double frames;
    double audio;
};

// How near the rates played must come to the stream's: 5 %. A sanitized build runs the
// program several times slower in real time; there the picture and the sound need only flow.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double RateTolerance = 0.95;
#else
constexpr double RateTolerance = 0.05;
#endif

class NarrowCarrierPlayback : public ::testing::Test {
protected:
    void SetUp() override { qputenv("VARKENDALE_AUDIO_SINK", "fakesink"); }
    void TearDown() override {
        stream::StopGetTSThread();
        window.reset();
        installed.reset();
        qunsetenv("VARKENDALE_AUDIO_SINK");
    }

    // The program's start on board 5 with these carriers, preset 1 at 1255 MHz with the
    // symbol rate `rateKs` in DVB-S2; the window shown, its timers running.
    void start(const std::string& carriers, int rateKs) {
        installed.emplace(testsupport::describedBox(boxFileText("board5.box") + carriers));
        window.emplace();
        ASSERT_TRUE(window->FormCreate({}));
        std::ofstream((settingsDir.path() + "/VarkendaleConfig.ini").toStdString())
            << "[SRPresetButtons]\nSR1Value=" << QString::asprintf("%04d", rateKs).toStdString()
            << "\n[modulation]\nDVBmode=DVBS2\n";
        window->startupState.ExeDir = settingsDir.path();
        window->settingsGlue->FullInitialisation();
        window->show();  // the first show starts the passes and the reader
    }

    stream::VideoPanel& panel() { return *window->pnlVideo; }

    // Runs the window until the panel has painted `frames` more frames; whether it did
    // within `timeoutMs`.
    bool paints(uint64_t frames, int timeoutMs) {
        const uint64_t from = panel().framesPainted();
        return playtest::pumpUntil([&] { return panel().framesPainted() >= from + frames; }, timeoutMs);
    }

    // Frames painted and audio buffers played per second over `ms` of the running window.
    StreamRates measure(int ms) {
        const uint64_t frames = panel().framesPainted();
        const uint64_t audio = stream::playbackStats().audioBuffers;
        QElapsedTimer timer;
        timer.start();
        playtest::pumpFor(ms);
        const double seconds = timer.elapsed() / 1000.0;
        return {(panel().framesPainted() - frames) / seconds, (stream::playbackStats().audioBuffers - audio) / seconds};
    }

    void type(const char* edit, const QString& text) {
        auto* e = window->control<QLineEdit>(edit);
        e->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(e, &enter);
    }

    QTemporaryDir settingsDir;
    testsupport::ScopedNotifier notifier;
    std::optional<testsupport::InstalledBox> installed;
    std::optional<TfrmMain> window;
};

}  // namespace

TEST_F(NarrowCarrierPlayback, FramesAndSoundFollowTheStreamsRates) {
    const struct {
        int rateKs;
        const char* fixture;
        StreamRates stream;
    } cases[] = {{66, "carrier_66.ts", {12.5, 24000 / 1024.0}}, {125, "carrier_125.ts", {12.5, 48000 / 1024.0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rateKs);
        REQUIRE_FIXTURE(playtest::playbackFixture(c.fixture));
        start(carrierLine(1255000, c.rateKs, c.fixture), c.rateKs);
        // The lock (200,000 symbols of search), the program found, the first key frame.
        ASSERT_TRUE(paints(1, 20000)) << stream::playbackStats().notice.toStdString();
        ASSERT_TRUE(paints(5, 3000));
        const StreamRates played = measure(10000);
        EXPECT_NEAR(played.frames, c.stream.frames, RateTolerance * c.stream.frames);
        EXPECT_NEAR(played.audio, c.stream.audio, RateTolerance * c.stream.audio);
        TearDown();
        SetUp();
    }
}

TEST_F(NarrowCarrierPlayback, ALostLockARetuneAndAProgramChoiceGiveAMovingPictureAgain) {
    REQUIRE_FIXTURE(playtest::playbackFixture("carrier_66.ts"));
    REQUIRE_FIXTURE(playtest::playbackFixture("carrier_125.ts"));
    // The 66 kS/s carrier goes for two seconds; a 125 kS/s one waits at 1300 MHz.
    start(carrierLine(1255000, 66, "carrier_66.ts") + "schedule = 14, 1, off\nschedule = 16, 1, on\n" +
              carrierLine(1300000, 125, "carrier_125.ts"),
          66);
    ASSERT_TRUE(paints(12, 14000)) << "no moving picture before the loss";
    const stream::PlaybackStats before = stream::playbackStats();

    // The lock lost (the reader stops) and found (it runs again): the picture moves on.
    const auto readerRuns = [&] { return window->streamState.TsThreadRunning.load() != 0; };
    ASSERT_TRUE(playtest::pumpUntil([&] { return !readerRuns(); }, 20000));
    ASSERT_TRUE(playtest::pumpUntil(readerRuns, 10000));
    EXPECT_TRUE(paints(12, 8000)) << "no moving picture after the lock came back";

    // A program choice on the narrow carrier rebuilds the graph once: the picture moves again.
    const uint64_t builds = stream::playbackGraphBuilds();
    window->control<ctl::TzGradBtn>("program1Btn")->Click();
    EXPECT_EQ(stream::playbackGraphBuilds(), builds + 1);
    EXPECT_TRUE(paints(12, 6000)) << "no moving picture after the program choice";

    // A retune to the other carrier: its picture moves at its own rate.
    type("mskFrequency", QStringLiteral("01300000"));
    type("mskSymbolRate", QStringLiteral("00125"));
    ASSERT_TRUE(paints(12, 15000)) << "no moving picture after the retune";
    const StreamRates played = measure(4000);
    EXPECT_NEAR(played.frames, 12.5, RateTolerance * 12.5);
    EXPECT_GT(stream::playbackStats().audioBuffers, before.audioBuffers);
}

// A program choice rebuilds the graph after the stream's key frame went by: one comes every
// 10 s here, so a graph that waited for the next would show nothing for seconds. It starts
// from the one already received and the picture moves within the time the stream itself
// holds its pictures back, then at the stream's rate.
TEST_F(NarrowCarrierPlayback, AProgramChoiceStartsFromTheKeyFrameAlreadyReceived) {
    REQUIRE_FIXTURE(playtest::playbackFixture("carrier_125_gop10.ts"));
    start(carrierLine(1255000, 125, "carrier_125_gop10.ts"), 125);
    ASSERT_TRUE(playtest::pumpUntil(
        [&] { return window->streamState.ProgramListShown.load() != 0 && stream::playbackStats().videoFrames >= 1; },
        40000))
        << "no picture after the program was found";
    const uint64_t builds = stream::playbackGraphBuilds();
    window->control<ctl::TzGradBtn>("program1Btn")->Click();
    ASSERT_EQ(stream::playbackGraphBuilds(), builds + 1);
    EXPECT_TRUE(playtest::pumpUntil([] { return stream::playbackStats().videoFrames >= 12; }, 5000))
        << "the new graph waited for the next key frame";
    // From then on each picture at its own time.
    EXPECT_NEAR(measure(4000).frames, 12.5, RateTolerance * 12.5);
}
