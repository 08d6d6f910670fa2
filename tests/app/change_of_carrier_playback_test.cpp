// The picture at a change of carrier, the window started as the program starts it on the
// emulated box (board 5) and left to run in real time, on two 4000 kS/s carriers with the same
// PIDs and pictures of two sizes: once the change is made nothing of the carrier before is
// shown; the list's automatic choice of the program the graph already plays leaves the picture
// as it is; once the stream stops, the panel shows that there is no picture, with notes in the
// window's language.

#include "app/control_widgets.h"
#include "controls/led.h"
#include "stream/playback_graph.h"
#include "stream/playback_support.h"
#include "support/playback_window.h"

#include <QDeadlineTimer>
#include <QLabel>

#include <gtest/gtest.h>

#include <fstream>

namespace {

const QSize SizeA(640, 360), SizeB(480, 270);

std::string carrierLine(uint32_t khz, const std::string& fixture) {
    return testsupport::playbackCarrierLine(khz, 4000, fixture);
}

class ChangeOfCarrierPlayback : public testsupport::PlaybackWindow {
protected:
    void SetUp() override {
        PlaybackWindow::SetUp();
        for (const char* f : {"carrier_4000_640x360.ts", "carrier_4000_480x270.ts"})
            if (!std::ifstream(testdata::fixture(playtest::playbackFixture(f))))
                GTEST_SKIP() << "fixture " << f << " missing (tools/make-fixtures.sh)";
    }

    // The program's start on board 5 with a carrier at 1255 MHz, frequency preset 1 (carrier A,
    // 640x360, unless `lines` give it), `lines` besides; the window shown, its timers running,
    // the picture of 640x360 on the panel.
    void start(const std::string& lines, bool carrierA = true) {
        startWindow((carrierA ? carrierLine(1255000, "carrier_4000_640x360.ts") : "") + lines, 4000);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(playtest::pumpUntil(
            [&] { return window->streamState.ProgramListShown.load() != 0 && panel().frameSize() == SizeA; }, 30000))
            << "no picture of carrier A";
    }

    bool lockLit() { return window->control<app::ImageLed>("LedLockDefinitif")->tag() != 0; }
};

}  // namespace

// Typed frequencies between the two carriers, back and forth: from the change on, every
// picture the panel shows is of the carrier now tuned, none of the carrier before (neither a
// frame left in the old graph nor one made from its packets), and the new one plays.
TEST_F(ChangeOfCarrierPlayback, NothingOfTheCarrierBeforeIsShownAfterTheChange) {
    start(carrierLine(1300000, "carrier_4000_480x270.ts"));
    std::vector<QSize> shown;
    QObject scope;  // the connection ends with the test's body
    QObject::connect(&panel(), &stream::VideoPanel::frameShown, &scope, [&] { shown.push_back(panel().frameSize()); });
    const struct {
        const char* frequency;
        QSize before, after;
    } changes[] = {{"01300000", SizeA, SizeB}, {"01255000", SizeB, SizeA}, {"01300000", SizeA, SizeB}};
    for (const auto& c : changes) {
        SCOPED_TRACE(c.frequency);
        shown.clear();
        type("mskFrequency", QString::fromLatin1(c.frequency));
        EXPECT_NE(panel().frameSize(), c.before) << "the picture before is still shown at the change";
        ASSERT_TRUE(playtest::pumpUntil([&] { return std::count(shown.begin(), shown.end(), c.after) >= 25; }, 20000))
            << "the new carrier's picture does not play";
        EXPECT_EQ(std::count(shown.begin(), shown.end(), c.before), 0);
    }
}

// After a retune the list finds program 1, which the graph built at the change already plays:
// the names are shown, the graph is not built again and the picture stays on the panel.
TEST_F(ChangeOfCarrierPlayback, TheListsChoiceOfTheProgramPlayingLeavesThePicture) {
    start(carrierLine(1300000, "carrier_4000_480x270.ts"));
    type("mskFrequency", QStringLiteral("01300000"));
    const uint64_t builds = stream::playbackGraphBuilds();
    ASSERT_TRUE(playtest::pumpUntil([&] { return panel().frameSize() == SizeB; }, 20000));
    bool grey = false;
    ASSERT_TRUE(playtest::pumpUntil(
        [&] {
            grey = grey || !panel().hasPicture();
            return window->streamState.ProgramListShown.load() != 0 &&
                   window->control<QLabel>("ProgramRcvTxt")->text() != QString();
        },
        20000));
    playtest::pumpFor(1000);
    EXPECT_FALSE(grey) << "the panel went grey after the new carrier's first picture";
    EXPECT_TRUE(panel().hasPicture());
    EXPECT_EQ(stream::playbackGraphBuilds(), builds);
    // The codec text as the graph's build for the pair left it.
    const QString codec = window->control<QLabel>("CodecTxt")->text();
    EXPECT_TRUE(codec.startsWith("V") && codec.contains(" + ")) << codec.toStdString();
}

// The stream stops for six seconds, the carrier going off air or the stream stalling under a
// carrier still locked: once it has stopped the panel shows that there is no picture, until
// the stream is back and its picture plays again.
TEST_F(ChangeOfCarrierPlayback, ThePanelShowsNoPictureOnceTheStreamStops) {
    const struct {
        const char* what;
        std::string lines;
        bool carrierA;
    } cases[] = {
        {"carrier off air", "schedule = 14, 1, off\nschedule = 20, 1, on\n", true},
        {"stream stalled, carrier locked",
         "carrier = 1255000, 4000, DVB-S2, 2/3 QPSK, 10, -50\nframe = normal\npilots = off\nts_file = " +
             testdata::fixture(playtest::playbackFixture("carrier_4000_640x360.ts")) +
             "\nts_rate = 661118\nts_stall = 14000, 20000\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.lines, c.carrierA);
        auto flowing = [&, last = uint32_t(0), since = QDeadlineTimer(0)]() mutable {
            const uint32_t bytes = window->streamState.TsTotalBytes.load();
            if (bytes != last) {
                last = bytes;
                since.setRemainingTime(500);
            }
            return !since.hasExpired();
        };
        ASSERT_TRUE(panel().hasPicture());
        ASSERT_TRUE(playtest::pumpUntil([&] { return !flowing(); }, 30000)) << "the stream did not stop";
        EXPECT_TRUE(playtest::pumpUntil([&] { return !panel().hasPicture(); }, 3000))
            << "the last picture stays while nothing is received";
        EXPECT_TRUE(playtest::pumpUntil([&] { return panel().frameSize() == SizeA; }, 20000))
            << "no picture once the stream is back";
        TearDown();
        SetUp();
    }
}

// Once the stream has stopped, the notes under the panel's caption name the PIDs that carry
// nothing in the window's language (the settings' default, French), as the caption is.
TEST_F(ChangeOfCarrierPlayback, TheNotesUnderTheCaptionAreInTheWindowsLanguage) {
    start("schedule = 14, 1, off\n");
    const QString notes = QStringLiteral(
        "Pas de données sur le PID vidéo 256 (0x0100)\n"
        "Pas de données sur le PID audio 257 (0x0101)");
    EXPECT_TRUE(playtest::pumpUntil([&] { return panel().notice() == notes; }, 30000))
        << panel().notice().toStdString();
    EXPECT_EQ(panel().caption(), QStringLiteral("Pas de vidéo ou mauvais PID/codec"));
}
