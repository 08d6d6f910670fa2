// Playback on narrow carriers, the window started as the program starts it on the emulated
// box (board 5) and left to run in real time: the stream files are muxed at each carrier's
// useful bit rate, as a transmitter sends them (tools/make-playback-fixtures.sh). The picture
// and the sound keep moving on the graph they started with; a lost and found lock (the
// carrier switched off and on as the test goes), a retune and a program choice each give a
// moving picture again. The rates played are timed by
// bench_playback: a busy machine slows them without any fault.

#include "app/control_widgets.h"
#include "controls/gradient_button.h"
#include "emulator/boards.h"
#include "emulator/signal_model.h"
#include "platform/clock.h"
#include "stream/playback_graph.h"
#include "stream/playback_support.h"
#include "support/playback_window.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::string carrierLine(uint32_t khz, int rateKs, const std::string& fixture) {
    return testsupport::playbackCarrierLine(khz, rateKs, fixture);
}

class NarrowCarrierPlayback : public testsupport::PlaybackWindow {
protected:
    // Runs the window until the panel has painted `frames` more frames; whether it did
    // within `timeoutMs`.
    bool paints(uint64_t frames, int timeoutMs) {
        const uint64_t from = panel().framesPainted();
        return playtest::pumpUntil([&] { return panel().framesPainted() >= from + frames; }, timeoutMs);
    }

    // Whether the picture and the sound keep moving for `slices` stretches in a row, each
    // giving a few new frames and sound buffers, with no graph built meanwhile.
    bool keepsMoving(int slices) {
        const uint64_t builds = stream::playbackGraphBuilds();
        for (int i = 0; i < slices; ++i) {
            const uint64_t audio = stream::playbackStats().audioBuffers;
            if (!paints(6, 5000)) {
                ADD_FAILURE() << "the picture stopped in stretch " << i;
                return false;
            }
            if (!playtest::pumpUntil([&] { return stream::playbackStats().audioBuffers >= audio + 6; }, 5000)) {
                ADD_FAILURE() << "the sound stopped in stretch " << i;
                return false;
            }
        }
        EXPECT_EQ(stream::playbackGraphBuilds(), builds) << "the graph was rebuilt while it played";
        return stream::playbackGraphBuilds() == builds;
    }
};

}  // namespace

TEST_F(NarrowCarrierPlayback, FramesAndSoundKeepMovingOnOneGraph) {
    const struct {
        int rateKs;
        const char* fixture;
    } cases[] = {{66, "carrier_66.ts"}, {125, "carrier_125.ts"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rateKs);
        REQUIRE_FIXTURE(playtest::playbackFixture(c.fixture));
        startWindow(carrierLine(1255000, c.rateKs, c.fixture), c.rateKs);
        // The lock (200,000 symbols of search), the program found, the first key frame.
        ASSERT_TRUE(paints(1, 20000)) << stream::playbackStats().notice.toStdString();
        EXPECT_TRUE(keepsMoving(15));
        TearDown();
        SetUp();
    }
}

TEST_F(NarrowCarrierPlayback, ALostLockARetuneAndAProgramChoiceGiveAMovingPictureAgain) {
    REQUIRE_FIXTURE(playtest::playbackFixture("carrier_66.ts"));
    REQUIRE_FIXTURE(playtest::playbackFixture("carrier_125.ts"));
    // The 66 kS/s carrier plays; a 125 kS/s one waits at 1300 MHz.
    startWindow(carrierLine(1255000, 66, "carrier_66.ts") + carrierLine(1300000, 125, "carrier_125.ts"), 66);
    ASSERT_TRUE(paints(12, 30000)) << "no moving picture before the loss";
    const stream::PlaybackStats before = stream::playbackStats();

    // The carrier goes off the air now, and comes back once its loss has been seen: the lock
    // lost (the reader stops) and found (it runs again), the picture moves on.
    emu::SignalModel& signal = *emu::demodulatorOf(**installed)->signal();
    const auto readerRuns = [&] { return window->streamState.TsThreadRunning.load() != 0; };
    signal.schedule(platform::clock().nowMicroseconds(), 0, 0, emu::ScheduleEntry::Kind::Off);
    ASSERT_TRUE(playtest::pumpUntil([&] { return !readerRuns(); }, 20000));
    signal.schedule(platform::clock().nowMicroseconds(), 0, 0, emu::ScheduleEntry::Kind::On);
    ASSERT_TRUE(playtest::pumpUntil(readerRuns, 20000));
    EXPECT_TRUE(paints(12, 15000)) << "no moving picture after the lock came back";

    // A program choice on the narrow carrier rebuilds the graph once: the picture moves again.
    const uint64_t builds = stream::playbackGraphBuilds();
    window->control<ctl::TzGradBtn>("program1Btn")->Click();
    EXPECT_EQ(stream::playbackGraphBuilds(), builds + 1);
    EXPECT_TRUE(paints(12, 6000)) << "no moving picture after the program choice";

    // A retune to the other carrier: its picture and sound keep moving.
    type("mskFrequency", QStringLiteral("01300000"));
    type("mskSymbolRate", QStringLiteral("00125"));
    ASSERT_TRUE(paints(12, 15000)) << "no moving picture after the retune";
    EXPECT_TRUE(keepsMoving(4));
    EXPECT_GT(stream::playbackStats().audioBuffers, before.audioBuffers);
}

// A program choice rebuilds the graph after the stream's key frame went by: one comes every
// 10 s here, so a graph that waited for the next would show nothing for seconds. It starts
// from the one already received and the picture moves within the time the stream itself
// holds its pictures back, then keeps moving.
TEST_F(NarrowCarrierPlayback, AProgramChoiceStartsFromTheKeyFrameAlreadyReceived) {
    REQUIRE_FIXTURE(playtest::playbackFixture("carrier_125_gop10.ts"));
    startWindow(carrierLine(1255000, 125, "carrier_125_gop10.ts"), 125);
    ASSERT_TRUE(playtest::pumpUntil(
        [&] { return window->streamState.ProgramListShown.load() != 0 && stream::playbackStats().videoFrames >= 1; },
        40000))
        << "no picture after the program was found";
    const uint64_t builds = stream::playbackGraphBuilds();
    window->control<ctl::TzGradBtn>("program1Btn")->Click();
    ASSERT_EQ(stream::playbackGraphBuilds(), builds + 1);
    EXPECT_TRUE(playtest::pumpUntil([] { return stream::playbackStats().videoFrames >= 12; }, 7000))
        << "the new graph waited for the next key frame";
    EXPECT_TRUE(keepsMoving(4));
}
