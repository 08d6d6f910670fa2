// The playback graph on GStreamer: every codec pair plays fixtures made by ffmpeg into the
// video panel and the audio sink; snapshots, templates, the saved graph, the DOT dump, the
// feed and PID calls and their failure messages.

#include "platform/clock.h"
#include "stream/codec_elements.h"
#include "stream/dib_header.h"
#include "stream/feed_history.h"
#include "stream/graph_worker.h"
#include "stream/gst_elements.h"
#include "stream/gst_packages.h"
#include "stream/playback_feed.h"
#include "stream/playback_support.h"
#include "stream/playback_volume.h"
#include "stream/stream_window.h"

#include "controls/wave_volume.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <condition_variable>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using playtest::PlaybackTest;
using playtest::pumpFor;
using playtest::pumpUntil;

namespace {

struct Pair {
    const char* fixture;
    const char* video;
    const char* audio;
};

void PrintTo(const Pair& pair, std::ostream* os) { *os << pair.fixture << " as " << pair.video << " + " << pair.audio; }

std::string pairName(const ::testing::TestParamInfo<Pair>& info) {
    return std::string(info.param.video) + "_" + info.param.audio + "_" +
           QString::fromLatin1(info.param.fixture).section('.', 0, 0).replace('_', "").toStdString();
}

void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// An audio sink (a fakesink) that notes the threads it is stopped on (its change from ready to
// null: when its graph is freed), and whose start (paused to playing) can be held up.
struct SinkStops {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread::id> threads;
    bool holdStarts = false;
    bool startHeld = false;  // a start waits
    std::vector<std::thread::id> taken() {
        std::lock_guard lock(mutex);
        return std::exchange(threads, {});
    }
    void hold() {
        std::lock_guard lock(mutex);
        holdStarts = true;
    }
    bool waitHeld() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [this] { return startHeld; });
    }
    void release() {
        std::lock_guard lock(mutex);
        holdStarts = false;
        changed.notify_all();
    }
};
SinkStops sinkStops;
GstElementClass* fakeSinkClass = nullptr;

GstStateChangeReturn noteSinkStop(GstElement* element, GstStateChange change) {
    if (change == GST_STATE_CHANGE_READY_TO_NULL) {
        std::lock_guard lock(sinkStops.mutex);
        sinkStops.threads.push_back(std::this_thread::get_id());
    }
    if (change == GST_STATE_CHANGE_PAUSED_TO_PLAYING) {
        std::unique_lock lock(sinkStops.mutex);
        sinkStops.startHeld = sinkStops.holdStarts;
        sinkStops.changed.notify_all();
        sinkStops.changed.wait(lock, [] { return !sinkStops.holdStarts; });
        sinkStops.startHeld = false;
    }
    return fakeSinkClass->change_state(element, change);
}

// The factory name of that sink (registered once), for VARKENDALE_AUDIO_SINK; empty when it
// cannot be made.
QByteArray stopNotingSink() {
    static const bool registered = [] {
        if (!stream::ensureGstreamer())
            return false;
        GstElementFactory* fake = gst_element_factory_find("fakesink");
        if (!fake)
            return false;
        auto* loaded = GST_ELEMENT_FACTORY(gst_plugin_feature_load(GST_PLUGIN_FEATURE(fake)));
        gst_object_unref(fake);
        if (!loaded)
            return false;
        const GType parent = gst_element_factory_get_element_type(loaded);
        gst_object_unref(loaded);
        GTypeQuery query;
        g_type_query(parent, &query);
        GTypeInfo info{};
        info.class_size = guint16(query.class_size);
        info.instance_size = guint16(query.instance_size);
        info.class_init = [](gpointer klass, gpointer) {
            fakeSinkClass = GST_ELEMENT_CLASS(g_type_class_peek_parent(klass));
            GST_ELEMENT_CLASS(klass)->change_state = &noteSinkStop;
        };
        const GType type = g_type_register_static(parent, "VkStopNotingSink", &info, GTypeFlags(0));
        return gst_element_register(nullptr, "vkstopnotingsink", GST_RANK_NONE, type) != FALSE;
    }();
    return registered ? QByteArrayLiteral("vkstopnotingsink") : QByteArray();
}

}  // namespace

class PlaybackCodecPairs : public PlaybackTest, public ::testing::WithParamInterface<Pair> {};

// Frames of the picture's size reach the panel and are painted, sound reaches the sink, and
// the snapshot is the picture shown.
TEST_P(PlaybackCodecPairs, PlaysIntoThePanelAndTheAudioSink) {
    const Pair pair = GetParam();
    REQUIRE_FIXTURE(playtest::playbackFixture(pair.fixture));
    ASSERT_TRUE(build(pair.video, pair.audio)) << error.toStdString();
    EXPECT_TRUE(messages.recorder.messages().isEmpty()) << messages.recorder.messages().join('|').toStdString();
    startFeeding(pair.fixture);
    ASSERT_TRUE(waitForPicture()) << "frames painted " << panel->framesPainted() << ", audio buffers "
                                  << stream::playbackStats().audioBuffers << ", notice "
                                  << stream::playbackStats().notice.toStdString();
    const auto stats = stream::playbackStats();
    EXPECT_EQ(stats.videoWidth, 320);
    EXPECT_EQ(stats.videoHeight, 240);
    EXPECT_EQ(panel->currentFrame().size(), QSize(320, 240));
    EXPECT_TRUE(stats.lastError.isEmpty()) << stats.lastError.toStdString();

    // The snapshot is the frame the panel shows (both change with every frame: retry).
    QImage snapshot, shown;
    for (int attempt = 0; attempt < 20; ++attempt) {
        snapshot = stream::GrabVideoFrame();
        shown = panel->currentFrame();
        if (!snapshot.isNull() && snapshot == shown.convertToFormat(snapshot.format()))
            break;
        QThread::msleep(7);
    }
    ASSERT_FALSE(snapshot.isNull());
    EXPECT_EQ(snapshot, shown.convertToFormat(snapshot.format()));
    // The red band on the left of the test picture, in the snapshot and in the panel's pixel
    // check (the panel is the picture's size here).
    EXPECT_TRUE(playtest::nearColour(snapshot.pixel(10, 120), qRgb(255, 0, 0)))
        << std::hex << snapshot.pixel(10, 120);
    const int tcolor = panel->pixel(10, 120);
    EXPECT_TRUE(playtest::nearColour(qRgb(tcolor & 0xFF, (tcolor >> 8) & 0xFF, (tcolor >> 16) & 0xFF), qRgb(255, 0, 0)))
        << std::hex << tcolor;

    // The native size goes out through ResizeVideoWindow.
    int width = 0, height = 0;
    stream::ResizeVideoWindow(width, height, true);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
}

INSTANTIATE_TEST_SUITE_P(AllPairs, PlaybackCodecPairs,
                         ::testing::Values(Pair{"Mpeg2_MPA.ts", "Mpeg2", "MPA"}, Pair{"Mpeg2_AAC.ts", "Mpeg2", "AAC"},
                                           Pair{"Mpeg2_AC3.ts", "Mpeg2", "AC3"}, Pair{"H264_MPA.ts", "H264", "MPA"},
                                           Pair{"H264_AAC.ts", "H264", "AAC"}, Pair{"H264_AC3.ts", "H264", "AC3"},
                                           Pair{"H265_MPA.ts", "H265", "MPA"}, Pair{"H265_AAC.ts", "H265", "AAC"},
                                           Pair{"H265_AC3.ts", "H265", "AC3"},
                                           // MPEG-1 video plays through the "Mpeg2" choice.
                                           Pair{"Mpeg1_MPA.ts", "Mpeg2", "MPA"},
                                           // AAC in LATM and E-AC-3 play through "AAC" and "AC3".
                                           Pair{"H264_AACLATM.ts", "H264", "AAC"},
                                           Pair{"Mpeg2_EAC3.ts", "Mpeg2", "AC3"}),
                         pairName);

// AAC in LATM is declared as such to the demultiplexer: all its sound after the first
// configuration is decoded, not a few frames here and there.
TEST_F(PlaybackTest, LatmAacPlaysItsWholeSound) {
    REQUIRE_FIXTURE(playtest::playbackFixture("H264_AACLATM.ts"));
    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    startFeeding("H264_AACLATM.ts");
    ASSERT_TRUE(pumpUntil([&] { return feeder->finished(); }, 8000));
    pumpFor(1000);
    EXPECT_GE(stream::playbackStats().audioBuffers, 40u);
}

// Video of one program and audio of another of the same stream: both play at their pace.
TEST_F(PlaybackTest, VideoAndAudioOfTwoProgramsPlay) {
    REQUIRE_FIXTURE("two_programs.ts");
    ASSERT_TRUE(build("Mpeg2", "MPA")) << error.toStdString();
    startFeedingFile(testdata::fixture("two_programs.ts"), 0x100, 0x103, true);
    // Three times round the one-second file, however slowly the machine runs.
    ASSERT_TRUE(pumpUntil([&] { return feeder->bytesFed() >= 3 * feeder->size(); }, 30'000));
    pumpFor(500);
    const auto s = stream::playbackStats();
    EXPECT_GE(s.videoFrames, 20u);  // of 30 at 10 a second
    EXPECT_GE(s.audioBuffers, 40u);
}

// The graph makes the pictures at the panel's size and the panel shows them there; a
// snapshot is the decoded picture at its own size, whole after the graph and its buffers
// are gone.
TEST_F(PlaybackTest, SnapshotOutlivesTheGraphAndThePanelScales) {
    REQUIRE_FIXTURE(playtest::playbackFixture("H264_AAC.ts"));
    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    startFeeding("H264_AAC.ts");
    ASSERT_TRUE(waitForPicture());
    // The red band is the left eighth of the picture, whatever the panel's size.
    for (const QSize size : {QSize(640, 120), QSize(160, 480)}) {
        panel->resize(size);
        const int tcolor = panel->pixel(size.width() / 16, size.height() / 2);
        EXPECT_TRUE(playtest::nearColour(qRgb(tcolor & 0xFF, (tcolor >> 8) & 0xFF, (tcolor >> 16) & 0xFF), qRgb(255, 0, 0)))
            << size.width() << "x" << size.height() << ": " << std::hex << tcolor;
        const int right = panel->pixel(size.width() * 3 / 16, size.height() / 2);
        EXPECT_NE(right, tcolor) << "the band is wider than an eighth at " << size.width() << "x" << size.height();
    }
    // The graph follows the size the panel paints at; the snapshot keeps the picture's.
    panel->resize(200, 100);
    panel->pixel(0, 0);
    EXPECT_TRUE(pumpUntil([] { return stream::playbackStats().shownSize == QSize(200, 100); }, 4000))
        << stream::playbackStats().shownSize.width() << "x" << stream::playbackStats().shownSize.height();
    const QImage snapshot = stream::GrabVideoFrame();
    ASSERT_EQ(snapshot.size(), QSize(320, 240));
    const QImage before = snapshot.copy();
    stopFeeding();
    stream::FreeDirectShowGraph();
    panel.reset();
    pumpFor(200);
    EXPECT_EQ(snapshot, before);
    EXPECT_TRUE(playtest::nearColour(snapshot.pixel(10, 120), qRgb(255, 0, 0))) << std::hex << snapshot.pixel(10, 120);
}

TEST_F(PlaybackTest, WithoutAGraphEveryCallSaysNoGraph) {
    const uint8_t block[188] = {0x47};
    stream::UniversalSourceSendData(block, sizeof block);
    stream::UniversalSourceSetBuffer(1316);
    stream::Mpeg2DemultiplexerSetNewPids(256, 257);
    EXPECT_EQ(messages.recorder.messages(),
              (QStringList{"UniversalSourceSendData \"No Graph\"", "UniversalSourceSetBuffer \"No Graph\"",
                           "SetNewPids \"No Graph\""}));
    int width = 1, height = 2;
    stream::ResizeVideoWindow(width, height, true);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 2);
    EXPECT_TRUE(stream::GrabVideoFrame().isNull());
}

// Before a picture is decoded the native size is unknown: 720 x 540; not windowless, the
// panel's size.
TEST_F(PlaybackTest, ResizeBeforeAnyPicture) {
    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    int width = 0, height = 0;
    stream::ResizeVideoWindow(width, height, true);
    EXPECT_EQ(QSize(width, height), QSize(720, 540));
    panel->resize(400, 300);
    stream::ResizeVideoWindow(width, height, false);
    EXPECT_EQ(QSize(width, height), QSize(400, 300));
    EXPECT_TRUE(stream::GrabVideoFrame().isNull());
}

// A PID that carries nothing plays nothing and says so, on the panel and in the graph's
// notice; the audio of the same stream still plays.
TEST_F(PlaybackTest, APidThatCarriesNothingSaysSo) {
    REQUIRE_FIXTURE(playtest::playbackFixture("H264_AAC.ts"));
    panel->setCaption("No Video or bad codec/PID");
    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    startFeeding("H264_AAC.ts", 0x300, 257, true);
    const QString expected = "No data on video PID 768 (0x0300)";
    EXPECT_TRUE(pumpUntil([&] { return panel->notice() == expected; }, 6000)) << panel->notice().toStdString();
    EXPECT_EQ(stream::playbackStats().notice, expected);
    EXPECT_EQ(panel->framesReceived(), 0u);
    EXPECT_FALSE(panel->hasPicture());
    EXPECT_GT(stream::playbackStats().audioBuffers, 0u);
    EXPECT_EQ(panel->pixel(10, 10), static_cast<int>(stream::VideoPanel::NoPictureTColor));
}

// Audio PID -1 leaves the audio unmapped: the picture plays, no sound reaches the sink.
TEST_F(PlaybackTest, AnUnmappedAudioPidPlaysPictureOnly) {
    REQUIRE_FIXTURE(playtest::playbackFixture("Mpeg2_MPA.ts"));
    ASSERT_TRUE(build("Mpeg2", "MPA")) << error.toStdString();
    startFeeding("Mpeg2_MPA.ts", 256, -1);
    ASSERT_TRUE(waitForPicture(5, 0));
    EXPECT_EQ(stream::playbackStats().audioPid, -1);
    EXPECT_EQ(stream::playbackStats().audioBuffers, 0u);
    EXPECT_EQ(stream::playbackStats().selector.audioPackets, 0u);
}

// Changing the PIDs stops the graph and runs it again on the new ones.
TEST_F(PlaybackTest, NewPidsStopAndRunTheGraph) {
    REQUIRE_FIXTURE(playtest::playbackFixture("H264_AAC.ts"));
    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    EXPECT_FALSE(stream::playbackStats().running);
    startFeeding("H264_AAC.ts", 0x300, 0x301, true);
    pumpFor(500);
    EXPECT_TRUE(stream::playbackStats().running);
    EXPECT_EQ(panel->framesReceived(), 0u);
    stream::Mpeg2DemultiplexerSetNewPids(256, 257);
    EXPECT_TRUE(waitForPicture());
    EXPECT_TRUE(messages.recorder.messages().isEmpty()) << messages.recorder.messages().join('|').toStdString();
}

// A change of PIDs and the free of a graph are handed to the graph worker: the calls return
// while the worker is busy, the graph runs on the new PIDs once it is done, and a graph
// freed brings no picture to the panel from the call on (its link is cut at once, whatever a
// streaming thread is doing) and stops on the worker, after what was handed to it before.
TEST_F(PlaybackTest, GraphChangesAreHandedToTheGraphWorker) {
    REQUIRE_FIXTURE(playtest::playbackFixture("H264_AAC.ts"));
    const QByteArray sink = stopNotingSink();
    ASSERT_FALSE(sink.isEmpty());
    qputenv("VARKENDALE_AUDIO_SINK", sink);
    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    const auto holdWorker = [] {
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        stream::graphWorker().post([released] { released.wait_for(std::chrono::seconds(30)); });
        return release;
    };
    auto release = holdWorker();
    stream::Mpeg2DemultiplexerSetNewPids(256, 257);
    EXPECT_FALSE(stream::playbackStats().running);
    EXPECT_FALSE(stream::WaitGraphRunning(50'000));
    release->set_value();
    ASSERT_TRUE(stream::WaitGraphRunning(10'000'000));
    EXPECT_EQ(stream::playbackStats().videoPid, 256);

    startFeeding("H264_AAC.ts", 256, 257, true);
    ASSERT_TRUE(waitForPicture());
    const std::shared_ptr<stream::VideoPanelLink> graphLink = panel->link();  // the graph's
    sinkStops.taken();
    release = holdWorker();
    streamState.GraphFeedOn.store(0);
    stream::FreeDirectShowGraph();
    EXPECT_FALSE(stream::PlaybackGraphExists());
    EXPECT_TRUE(sinkStops.taken().empty()) << "the graph was stopped on the GUI thread";
    const uint64_t received = panel->framesReceived();
    // As from a streaming thread that passed the graph's check just before the free.
    graphLink->present(stream::VideoFrame::fromImage(QImage(320, 240, QImage::Format_RGB32)));
    pumpFor(400);
    EXPECT_EQ(panel->framesReceived(), received) << "a freed graph's pictures reached the panel";
    release->set_value();
    EXPECT_TRUE(stream::FinishGraphChanges(10000));
    const std::vector<std::thread::id> stops = sinkStops.taken();
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_NE(stops.front(), std::this_thread::get_id()) << "the graph was stopped on the GUI thread";
    EXPECT_TRUE(messages.recorder.messages().isEmpty()) << messages.recorder.messages().join('|').toStdString();
}

// While a graph starts on new PIDs (its start held up here), the feed does not wait for it, so
// neither does the GUI thread that waits for the feed (the free of the graph at a retune; a
// change of carrier waits for the reader's hand-on): what comes meanwhile goes to the history,
// from which the graph starts once it runs.
TEST_F(PlaybackTest, NothingWaitsForAGraphThatIsStarting) {
    REQUIRE_FIXTURE(playtest::playbackFixture("H264_AAC.ts"));
    const QByteArray sink = stopNotingSink();
    ASSERT_FALSE(sink.isEmpty());
    qputenv("VARKENDALE_AUDIO_SINK", sink);
    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    QFile file(QString::fromStdString(testdata::fixture(playtest::playbackFixture("H264_AAC.ts"))));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.read(40 * stream::TsBlockSize);
    const auto* block = reinterpret_cast<const uint8_t*>(bytes.constData());
    stream::FeedHistory held;
    held.add(block, stream::TsBlockSize);
    streamState.GraphFeedOn.store(1);

    sinkStops.hold();
    struct Release {
        ~Release() { sinkStops.release(); }
    } release;
    stream::Mpeg2DemultiplexerSetNewPids(256, 257);
    ASSERT_TRUE(sinkStops.waitHeld()) << "the graph's start did not reach its sink";
    auto fed = std::async(std::launch::async, [&] {
        stream::UniversalSourceSendDataWhileOn(streamState.GraphFeedOn, block, stream::TsBlockSize, &held);
    });
    EXPECT_EQ(fed.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the feed waited for the start";
    auto freed = std::async(std::launch::async, [] { stream::FreeDirectShowGraph(); });
    EXPECT_EQ(freed.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the free waited for the start";
    sinkStops.release();
    fed.wait();
    freed.wait();
    EXPECT_TRUE(stream::FinishGraphChanges(10000));
    QCoreApplication::processEvents();
}

// The wait for the graph to run on its PIDs ends when it does, before any data, and at its
// bound when it does not (no graph, or built and not yet run), on the platform clock.
TEST_F(PlaybackTest, TheWaitForARunningGraphEndsWhenItRuns) {
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    const auto waited = [&](bool& ran) {
        const uint64_t from = clock.nowMicroseconds();
        ran = stream::WaitGraphRunning(160'000);
        return clock.nowMicroseconds() - from;
    };
    bool ran = true;
    EXPECT_EQ(waited(ran), 0u);
    EXPECT_FALSE(ran);
    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    EXPECT_GE(waited(ran), 160'000u);
    EXPECT_FALSE(ran);
    stream::Mpeg2DemultiplexerSetNewPids(256, 257);
    EXPECT_LT(waited(ran), 160'000u);
    EXPECT_TRUE(ran);
}

// The fixture's first picture is due 3 s after its first bytes (its decoder buffer delay):
// fed all at once after a new mapping, the picture shows as soon as it is decoded, long before
// its time even on a busy machine.
TEST_F(PlaybackTest, TheFirstPictureOfARunShowsWhenDecoded) {
    REQUIRE_FIXTURE(playtest::playbackFixture("H264_AAC_late.ts"));
    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    stream::Mpeg2DemultiplexerSetNewPids(256, 257);
    ASSERT_TRUE(stream::WaitGraphRunning(10'000'000));
    streamState.GraphFeedOn.store(1);
    feeder = std::make_unique<stream::TsFileFeeder>();
    feeder->setFeedFlag(&streamState.GraphFeedOn);
    feeder->setSpeed(0);  // no pacing: every byte at once
    QString why;
    ASSERT_TRUE(
        feeder->open(QString::fromStdString(testdata::fixture(playtest::playbackFixture("H264_AAC_late.ts"))), &why));
    QElapsedTimer timer;
    timer.start();
    feeder->start();
    ASSERT_TRUE(pumpUntil([&] { return panel->framesPainted() >= 1; }, 8000));
    EXPECT_LT(timer.elapsed(), 2000) << "the first picture waited for its presentation time";
    // The renderer leaves that picture out when its time comes: later ones follow in order.
    ASSERT_TRUE(pumpUntil([&] { return panel->framesReceived() >= 10; }, 8000));
    EXPECT_TRUE(stream::playbackStats().lastError.isEmpty());
}

// A graph mapped after the stream's key frame went by starts from the packets held since:
// the first call takes them (ending with its own block) and a picture comes without any
// further data; the next call carries its own block only.
TEST_F(PlaybackTest, AGraphThatStartsPlaysTheKeyFrameHeldBeforeIt) {
    REQUIRE_FIXTURE(playtest::playbackFixture("H264_AAC.ts"));
    QFile file(QString::fromStdString(testdata::fixture(playtest::playbackFixture("H264_AAC.ts"))));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    // The first 0.6 s of the stream (its second key frame comes at 1 s) were held while no
    // graph ran; the block of the first call follows them.
    const size_t heldBlocks = static_cast<size_t>(bytes.size()) * 3 / 10 / stream::TsBlockSize;
    stream::FeedHistory held;
    held.add(data, heldBlocks * stream::TsBlockSize);
    std::vector<uint8_t> expected;
    ASSERT_TRUE(held.appendReplay(256, stream::VideoCodecKind::H264, expected));
    ASSERT_GT(expected.size(), 10u * stream::TsBlockSize);

    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    stream::Mpeg2DemultiplexerSetNewPids(256, 257);
    ASSERT_TRUE(stream::WaitGraphRunning(10'000'000));
    streamState.GraphFeedOn.store(1);
    const uint8_t* block = data + heldBlocks * stream::TsBlockSize;
    held.add(block, stream::TsBlockSize);
    stream::UniversalSourceSendDataWhileOn(streamState.GraphFeedOn, block, stream::TsBlockSize, &held);
    const uint64_t first = stream::playbackStats().selector.inputPackets;
    EXPECT_EQ(first, expected.size() / stream::TsPacketSize + stream::TsPacketsPerBlock);
    EXPECT_TRUE(pumpUntil([&] { return panel->framesPainted() >= 1; }, 5000)) << "no picture from the held key frame";

    block += stream::TsBlockSize;
    held.add(block, stream::TsBlockSize);
    stream::UniversalSourceSendDataWhileOn(streamState.GraphFeedOn, block, stream::TsBlockSize, &held);
    EXPECT_EQ(stream::playbackStats().selector.inputPackets, first + stream::TsPacketsPerBlock);
    EXPECT_TRUE(messages.recorder.messages().isEmpty()) << messages.recorder.messages().join('|').toStdString();
}

// A graph started from packets held as the reader holds them, on carrier_125.ts (H.264 and
// AAC, whose sound is muxed close to its time).
class PlaybackAheadTest : public PlaybackTest {
protected:
    using Clock = std::chrono::steady_clock;
    // Builds and runs the graph, then plays the carrier into it as the reader hands the feed on
    // (into the history, then to the graph). The stream up to where its first key frame has
    // come whole (and on to its next clock reference) is held already, as if fed at the
    // stream's pace until now: the first call takes it, so that the graph starts where the
    // stream puts it, not where the machine's pace happens to. The rest follows at the stream's
    // pace; once the graph has taken its held packets, each call goes on `behind` late.
    void startHeldFeed(std::chrono::milliseconds behind) {
        const std::string fixture = playtest::playbackFixture("carrier_125.ts");
        REQUIRE_FIXTURE(fixture);
        QFile file(QString::fromStdString(testdata::fixture(fixture)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        const size_t packets = size_t(bytes.size()) / stream::TsPacketSize;
        const auto packet = [&](size_t i) { return data + i * stream::TsPacketSize; };

        // The stream's pace (a constant rate), from its first and last clock references.
        size_t firstClock = packets, lastClock = packets;
        for (size_t i = 0; i < packets; ++i)
            if (stream::packetPcr(packet(i)) >= 0) {
                firstClock = std::min(firstClock, i);
                lastClock = i;
            }
        ASSERT_LT(firstClock, lastClock);
        const double packetNs = double(stream::packetPcr(packet(lastClock)) - stream::packetPcr(packet(firstClock))) /
                                27e6 * 1e9 / double(lastClock - firstClock);
        const auto fedAt = [&](size_t i) { return uint64_t(double(i) * packetNs) + 1; };
        // Where the first key frame has come whole, then the next clock reference: the rest of
        // the stream starts there, its pace following on.
        size_t held = 0;
        {
            stream::FeedHistory scan;
            stream::FeedHistory::Timing timing;
            std::vector<uint8_t> out;
            while (held < packets && !timing.keyWhole) {
                scan.add(packet(held), stream::TsPacketSize, fedAt(held));
                ++held;
                out.clear();
                scan.appendReplay(256, stream::VideoCodecKind::H264, out, nullptr, fedAt(held), &timing, 257);
            }
            while (held < packets && stream::packetPcr(packet(held)) < 0)
                ++held;
        }
        ASSERT_LT(held, packets);
        QTemporaryFile rest;
        ASSERT_TRUE(rest.open());
        rest.write(bytes.constData() + held * stream::TsPacketSize, qint64((packets - held) * stream::TsPacketSize));
        rest.flush();

        ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
        stream::Mpeg2DemultiplexerSetNewPids(256, 257);
        ASSERT_TRUE(stream::WaitGraphRunning(10'000'000));
        streamState.GraphFeedOn.store(1);
        const size_t lastCall = held - std::min<size_t>(held, 2 * stream::TsPacketsPerBlock);
        const uint64_t now = stream::FeedTimeNs();
        for (size_t i = 0; i < held; ++i)
            held_.add(packet(i), stream::TsPacketSize, now - (fedAt(held) - fedAt(i)));
        stream::UniversalSourceSendDataWhileOn(streamState.GraphFeedOn, packet(lastCall),
                                               uint32_t((held - lastCall) * stream::TsPacketSize), &held_);
        started = stream::playbackStats();
        ASSERT_NE(started.replayedAtNs, 0u) << "the first call did not take the held packets";

        feeder = std::make_unique<stream::TsFileFeeder>();
        feeder->setBlocksPerCall(2);
        feeder->setSink([this, behind](const uint8_t* call, uint32_t size) {
            if (behind.count() == 0) {
                hand(call, size);
                return;
            }
            delayed_.emplace_back(Clock::now() + behind, std::vector<uint8_t>(call, call + size));
            while (!delayed_.empty() && delayed_.front().first <= Clock::now()) {
                hand(delayed_.front().second.data(), uint32_t(delayed_.front().second.size()));
                delayed_.pop_front();
            }
        });
        QString why;
        ASSERT_TRUE(feeder->open(rest.fileName(), &why)) << why.toStdString();
        feeder->start();
    }

    // Whether a run of `frames` pictures is shown with nothing late (no picture or sound
    // buffer after its time) before `within` more pictures have been (the stream's 12.5 a
    // second; a minute at most), or else the graph has widened its latency as far as it may (a
    // machine too busy to decode in time even then).
    static bool nothingLateOver(uint64_t frames, uint64_t within) {
        const uint64_t until = stream::playbackStats().videoFrames + within;
        uint64_t late = stream::playbackStats().lateBuffers;
        uint64_t from = stream::playbackStats().videoFrames;
        bool quiet = false;
        pumpUntil(
            [&] {
                const stream::PlaybackStats s = stream::playbackStats();
                if (s.lateBuffers != late) {
                    late = s.lateBuffers;
                    from = s.videoFrames;
                }
                quiet = s.videoFrames >= from + frames;
                return quiet || s.videoFrames >= until;
            },
            60'000);
        const stream::PlaybackStats s = stream::playbackStats();
        return quiet || (s.aheadCeilingNs > 0 && s.aheadLatencyNs >= s.aheadCeilingNs);
    }

    stream::PlaybackStats started;

private:
    void hand(const uint8_t* data, uint32_t size) {
        held_.add(data, size, stream::FeedTimeNs());
        stream::UniversalSourceSendDataWhileOn(streamState.GraphFeedOn, data, size, &held_);
    }
    stream::FeedHistory held_;
    std::deque<std::pair<Clock::time_point, std::vector<uint8_t>>> delayed_;
};

// The pictures run ahead by what theirs allow, the sound behind them by what its own lacks (the
// lead computed is checked in the feed history's tests): none of it comes late, and the
// pictures slow down to the sound, picture by picture.
TEST_F(PlaybackAheadTest, TheSoundKeepsItsOwnMarginAndThePicturesSlowDownToIt) {
    ASSERT_NO_FATAL_FAILURE(startHeldFeed(std::chrono::milliseconds(0)));
    ASSERT_GT(started.replayLeadNs, 0u) << "the graph did not start ahead";
    ASSERT_GT(started.soundBehindNs, 0) << "the sound had the pictures' margin: nothing to slow down to";
    ASSERT_LT(started.pictureBehindNs, started.soundBehindNs);
    // At most a fifth of the sound's offset per picture (a picture's spacing over 8, at most
    // 20 ms): they reach it over several pictures, within a few seconds of the stream.
    EXPECT_TRUE(pumpUntil(
        [&] {
            const stream::PlaybackStats s = stream::playbackStats();
            return s.pictureBehindNs == s.soundBehindNs;
        },
        60'000))
        << "the pictures are still " << (started.soundBehindNs - stream::playbackStats().pictureBehindNs) / 1e6
        << " ms ahead of the sound";
    const stream::PlaybackStats reached = stream::playbackStats();
    EXPECT_GE(reached.videoFrames, started.videoFrames + 3) << "the pictures jumped to the sound";
    // Nothing late over two seconds of pictures (on a slow machine, once the latency has
    // widened to its decoding), and the sound goes on with them.
    EXPECT_TRUE(nothingLateOver(25, 250))
        << "at a latency of " << stream::playbackStats().aheadLatencyNs / 1e6 << " ms";
    EXPECT_GT(stream::playbackStats().audioBuffers, reached.audioBuffers + 20);
}

// When the feed then falls behind for good (by 0.25 s here), the pictures and the sound come
// late at first; the latency widens by what they lacked, and they are in time again.
TEST_F(PlaybackAheadTest, ItGivesTimeBackWhenItsFeedFallsBehind) {
    ASSERT_NO_FATAL_FAILURE(startHeldFeed(std::chrono::milliseconds(250)));
    ASSERT_GE(started.replayLeadNs, 300'000'000u) << "the graph did not run ahead far enough to fall behind";
    EXPECT_TRUE(pumpUntil([&] { return stream::playbackStats().lateBuffers > 0; }, 5000))
        << "nothing came late: the feed did not fall behind its lead";
    // In time again: three seconds of pictures with nothing late, at a wider latency.
    EXPECT_TRUE(nothingLateOver(38, 250))
        << stream::playbackStats().lateBuffers << " buffers came late, at a latency of "
        << stream::playbackStats().aheadLatencyNs / 1e6 << " ms";
    const stream::PlaybackStats after = stream::playbackStats();
    EXPECT_GT(after.aheadLatencyNs, 100'000'000u);
    EXPECT_LE(after.aheadLatencyNs, started.replayLeadNs + 100'000'000u + stream::ReplayLeadMarginNs)
        << "widened beyond the stream's own delay and the margin";
    EXPECT_GT(after.videoFrames, started.videoFrames + 25);
}

// A widening does not hold the pictures back (a still picture for as long as it widens by): when
// each picture is due, the latency and the pictures' offset together, grows by no more than the
// slowing down to the sound does, at most 20 ms a picture.
TEST_F(PlaybackAheadTest, AWideningDoesNotHoldThePicturesBack) {
    ASSERT_NO_FATAL_FAILURE(startHeldFeed(std::chrono::milliseconds(250)));
    ASSERT_GE(started.replayLeadNs, 300'000'000u) << "the graph did not run ahead far enough to fall behind";
    const auto pictureDue = [](const stream::PlaybackStats& s) {
        return int64_t(s.aheadLatencyNs) + s.pictureBehindNs;
    };
    stream::PlaybackStats last = stream::playbackStats();
    int64_t widestJumpNs = 0;
    uint64_t framesAfterWidening = 0;
    pumpUntil(
        [&] {
            const stream::PlaybackStats s = stream::playbackStats();
            const int64_t allowed = int64_t(s.videoFrames - last.videoFrames + 1) * 20'000'000;
            widestJumpNs = std::max(widestJumpNs, pictureDue(s) - pictureDue(last) - allowed);
            if (s.aheadLatencyNs > last.aheadLatencyNs)
                framesAfterWidening = s.videoFrames;
            last = s;
            return framesAfterWidening > 0 && s.videoFrames >= framesAfterWidening + 25;
        },
        30'000);
    ASSERT_GT(framesAfterWidening, 0u) << "the latency did not widen: the feed did not fall behind its lead";
    EXPECT_LE(widestJumpNs, 0) << "the pictures were held back by " << (widestJumpNs / 1e6)
                               << " ms more than the slowing down allows";
    EXPECT_GT(last.videoFrames, framesAfterWidening + 20) << "the pictures stopped after the widening";
}

// MPEG-1 video has no pin of its own: built by hand it fails at once; a template for it plays.
TEST_F(PlaybackTest, Mpeg1BuildsOnlyFromATemplate) {
    REQUIRE_FIXTURE(playtest::playbackFixture("Mpeg1_MPA.ts"));
    EXPECT_FALSE(build("Mpeg1", "MPA"));
    EXPECT_EQ(messages.recorder.messages(), QStringList{"Filter demultiplexer video pin not found."});
    EXPECT_FALSE(stream::PlaybackGraphExists());

    messages.recorder.clear();
    // Found without regard to letter case; the branches end open and are rendered.
    writeFile(QDir(templates.path()).filePath("DECOD MPEG1mpa.GRF"),
              "# MPEG-1 video and MPEG audio\n"
              "appsrc name=Universal_Source ! tsdemux name=MPEG-2_Demultiplexer\n"
              "queue name=Video ! mpegvideoparse\n"
              "queue name=Audio\n");
    ASSERT_TRUE(build("Mpeg1", "MPA", true)) << error.toStdString();
    EXPECT_TRUE(stream::playbackStats().builtFromFile);
    startFeeding("Mpeg1_MPA.ts");
    EXPECT_TRUE(waitForPicture());
    EXPECT_EQ(panel->currentFrame().size(), QSize(320, 240));
}

TEST_F(PlaybackTest, AMissingTemplateFileBuildsByHand) {
    ASSERT_TRUE(build("H264", "AAC", true)) << error.toStdString();
    EXPECT_FALSE(stream::playbackStats().builtFromFile);
}

// Templates that cannot make a graph fail with the texts of their faults.
TEST_F(PlaybackTest, BadTemplatesFail) {
    struct Row {
        QByteArray description;
        QString error;  // the first line of the error text
    };
    const QString name = "decod H264AAC.grf";
    const Row rows[] = {
        {"appsrc name=Universal_Source ! ! tsdemux", name + " file not loaded (missing/invalid/incorrect)."},
        {"appsrc name=Universal_Source ! nosuchelement_xyz name=MPEG-2_Demultiplexer",
         name + " file not loaded (missing/invalid/incorrect)."},
        {"", name + " file not loaded (missing/invalid/incorrect)."},
        {"appsrc name=Universal_Source queue name=Video queue name=Audio", "Filter \"MPEG-2 Demultiplexer\" not found."},
        {"tsdemux name=MPEG-2_Demultiplexer queue name=Video queue name=Audio", "Filter \"Universal Source\" not found."},
        {"fakesrc name=Universal_Source ! tsdemux name=MPEG-2_Demultiplexer queue name=Video queue name=Audio",
         "Filter \"Universal Source\" interface not found."},
    };
    for (const Row& row : rows) {
        writeFile(QDir(templates.path()).filePath(name), row.description);
        messages.recorder.clear();
        EXPECT_FALSE(build("H264", "AAC", true)) << row.description.toStdString();
        EXPECT_EQ(error.section('\n', 0, 0), row.error) << row.description.toStdString();
        EXPECT_EQ(messages.recorder.messages(), QStringList{error}) << row.description.toStdString();
        EXPECT_FALSE(stream::PlaybackGraphExists());
    }
    // Without the pins: shown at once, with no error text.
    for (const auto& [description, text] :
         {std::pair{QByteArray("appsrc name=Universal_Source ! tsdemux name=MPEG-2_Demultiplexer queue name=Audio"),
                    QString("Filter demultiplexer video pin not found.")},
          std::pair{QByteArray("appsrc name=Universal_Source ! tsdemux name=MPEG-2_Demultiplexer queue name=2"),
                    QString("Filter demultiplexer audio pin not found.")}}) {
        writeFile(QDir(templates.path()).filePath(name), description);
        messages.recorder.clear();
        EXPECT_FALSE(build("H264", "AAC", true));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(messages.recorder.messages(), QStringList{text});
    }
}

// Only a missing element's name is added to the text of a template that cannot be loaded.
TEST_F(PlaybackTest, OnlyAMissingElementIsAddedToTheTemplateText) {
    const QString name = "decod H264AAC.grf";
    const QString text = name + " file not loaded (missing/invalid/incorrect).";
    for (const QByteArray& description : {QByteArray("appsrc name=Universal_Source ! ! tsdemux"), QByteArray("# nothing\n")}) {
        writeFile(QDir(templates.path()).filePath(name), description);
        EXPECT_FALSE(build("H264", "AAC", true));
        EXPECT_EQ(error, text) << description.toStdString();
    }
    writeFile(QDir(templates.path()).filePath(name), "appsrc name=Universal_Source ! nosuchelement_xyz");
    EXPECT_FALSE(build("H264", "AAC", true));
    EXPECT_TRUE(error.startsWith(text + "\n")) << error.toStdString();
    EXPECT_TRUE(error.contains("nosuchelement_xyz")) << error.toStdString();
}

// The source that cannot be connected to the demultiplexer ends the build there.
TEST_F(PlaybackTest, ASourceThatCannotBeConnectedEndsTheBuild) {
    stream::playback_testing::refuseSourceLink(true);
    const bool built = build("H264", "AAC");
    stream::playback_testing::refuseSourceLink(false);
    EXPECT_FALSE(built);
    EXPECT_EQ(error, "Could not connect pins Universal Source/MPEG-2 Demultiplexer.");
    EXPECT_EQ(messages.recorder.messages(), QStringList{error});
    EXPECT_FALSE(stream::PlaybackGraphExists());
}

// A missing decoder is named with its package; the graph is not built.
TEST_F(PlaybackTest, AMissingDecoderIsNamed) {
    stream::playback_testing::hideElements({"avdec_h265", "libde265dec"});
    EXPECT_FALSE(build("H265", "AC3"));
    EXPECT_TRUE(error.startsWith("Impossible to render Video. ")) << error.toStdString();
    EXPECT_TRUE(error.contains("avdec_h265 (Debian package gstreamer1.0-libav)")) << error.toStdString();
    EXPECT_EQ(messages.recorder.messages(), QStringList{error});

    stream::playback_testing::hideElements({"avdec_ac3", "a52dec"});
    messages.recorder.clear();
    EXPECT_FALSE(build("H265", "AC3"));
    EXPECT_TRUE(error.startsWith("Impossible to render Audio. ")) << error.toStdString();
    EXPECT_TRUE(error.contains("avdec_ac3")) << error.toStdString();
    EXPECT_FALSE(stream::PlaybackGraphExists());
}

// The saved graph ("New" + name) is a description that builds the same graph again.
TEST_F(PlaybackTest, TheSavedGraphLoadsAndPlays) {
    REQUIRE_FIXTURE(playtest::playbackFixture("H264_AC3.ts"));
    ASSERT_TRUE(build("H264", "AC3", false, true)) << error.toStdString();
    const QString saved = QDir(saves.path()).filePath("Newdecod H264AC3.grf");
    ASSERT_TRUE(QFileInfo::exists(saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char* part : {"appsrc name=Universal_Source", "tsdemux name=MPEG-2_Demultiplexer", "capsfilter name=Video",
                             "h264parse", "avdec_h264", "appsink name=Video_Mixing_Renderer", "capsfilter name=Audio",
                             "ac3parse", "volume name=Volume"})
        EXPECT_TRUE(text.contains(part)) << part << "\n" << text.toStdString();
    stream::FreeDirectShowGraph();

    // As the template of the pair.
    ASSERT_TRUE(QFile::copy(saved, QDir(templates.path()).filePath("decod H264AC3.grf")));
    ASSERT_TRUE(build("H264", "AC3", true)) << error.toStdString();
    EXPECT_TRUE(stream::playbackStats().builtFromFile);
    startFeeding("H264_AC3.ts");
    EXPECT_TRUE(waitForPicture());
    EXPECT_EQ(panel->currentFrame().size(), QSize(320, 240));
}

TEST_F(PlaybackTest, AnUnwritableSavePlaceFailsTheBuild) {
    stream::setGraphSaveDirectory("/proc/varkendale-no-such-dir");
    EXPECT_FALSE(build("Mpeg2", "MPA", false, true));
    EXPECT_TRUE(messages.recorder.messages().contains("impossible to save the graph."));
    EXPECT_FALSE(stream::PlaybackGraphExists());
}

// The failed save is shown once; the end of the build shows only an error text set before.
TEST_F(PlaybackTest, AFailedSaveIsShownOnce) {
    stream::setGraphSaveDirectory("/proc/varkendale-no-such-dir");
    EXPECT_FALSE(build("Mpeg2", "MPA", false, true));
    EXPECT_EQ(messages.recorder.messages(), QStringList{"impossible to save the graph."});
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    qputenv("GST_DEBUG_DUMP_DOT_DIR", "/proc/varkendale-no-such-dir");
    messages.recorder.clear();
    EXPECT_FALSE(build("Mpeg2", "MPA", false, true, true));
    EXPECT_EQ(error, "Filter graph could not be added to the ROT.");
    EXPECT_EQ(messages.recorder.messages(), (QStringList{"impossible to save the graph.", error}));
    EXPECT_FALSE(stream::PlaybackGraphExists());
}

// A video branch that does not reach the renderer gives no native size: that text replaces
// an earlier one, and the build goes on.
TEST_F(PlaybackTest, NoNativeVideoSizeReplacesTheRotText) {
    writeFile(QDir(templates.path()).filePath("decod Mpeg2MPA.grf"),
              "appsrc name=Universal_Source ! tsdemux name=MPEG-2_Demultiplexer\n"
              "queue name=Video ! fakesink\n"
              "queue name=Audio\n");
    qputenv("GST_DEBUG_DUMP_DOT_DIR", "/proc/varkendale-no-such-dir");
    EXPECT_TRUE(build("Mpeg2", "MPA", true, false, true));
    EXPECT_EQ(error, "get native Videosize raté.");
    EXPECT_EQ(messages.recorder.messages(), QStringList{error});
    EXPECT_TRUE(stream::PlaybackGraphExists());
}

// Registering for outside inspection writes the DOT dump; freeing the graph removes it.
TEST_F(PlaybackTest, TheDotDumpStandsForTheRunningObjectTable) {
    ASSERT_TRUE(build("H264", "AAC", false, false, true)) << error.toStdString();
    const QString dot = stream::playbackStats().dotFile;
    ASSERT_FALSE(dot.isEmpty());
    EXPECT_TRUE(dot.startsWith(dots.path()));
    EXPECT_TRUE(QFileInfo(dot).fileName().startsWith("FilterGraph "));
    QFile file(dot);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("digraph"));
    EXPECT_TRUE(text.contains("Universal_Source"));
    file.close();
    stream::FreeDirectShowGraph();
    EXPECT_FALSE(QFileInfo::exists(dot));

    // An unwritable place: the build goes on and its text is shown.
    qputenv("GST_DEBUG_DUMP_DOT_DIR", "/proc/varkendale-no-such-dir");
    messages.recorder.clear();
    EXPECT_TRUE(build("H264", "AAC", false, false, true));
    EXPECT_EQ(error, "Filter graph could not be added to the ROT.");
    EXPECT_EQ(messages.recorder.messages(), QStringList{error});
}

// A feed buffer that is no whole number of packets frees the graph.
TEST_F(PlaybackTest, ABadFeedBufferStopsTheGraph) {
    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    stream::UniversalSourceSetBuffer(13160);
    EXPECT_TRUE(messages.recorder.messages().isEmpty());
    stream::UniversalSourceSetBuffer(1000);
    EXPECT_EQ(messages.recorder.messages(), QStringList{"UniversalSource Buffer issue => stop"});
    EXPECT_FALSE(stream::PlaybackGraphExists());
    pumpFor(50);  // the graph is freed on this thread
}

// The feed's messages raised on the reader thread are put up by the GUI thread, which turns
// the graph LED off too; the reader goes on without waiting for them.
TEST_F(PlaybackTest, FeedMessagesOfTheReaderThreadReachTheWindow) {
    struct LedWindow : stream::StreamWindow {
        void memo1Line(const QString&) override {}
        void setAnalysisTimerEnabled(bool) override {}
        void showTsDataLost() override {}
        void setRecordLed(bool) override {}
        void setUdpLed(bool) override {}
        void setGraphLed(bool on) override { graphLed = on; }
        bool graphLed = true;
    } window;
    stream::setStreamWindow(&window);
    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    std::thread reader([] {
        const uint8_t block[188] = {0x47, 0x1F, 0xFF, 0x10};
        stream::UniversalSourceSendData(nullptr, 188);  // refused: the graph is freed
        stream::UniversalSourceSendData(block, sizeof block);
        stream::UniversalSourceSendData(block, sizeof block);  // the same box is still waiting
        stream::UniversalSourceSetBuffer(1316);
    });
    reader.join();
    EXPECT_TRUE(messages.recorder.messages().isEmpty()) << "nothing is put up on the reader thread";
    EXPECT_TRUE(window.graphLed);
    pumpFor(50);
    stream::setStreamWindow(nullptr);
    EXPECT_EQ(messages.recorder.messages(),
              (QStringList{"UniversalSourceSendData stop", "UniversalSourceSendData \"No Graph\"",
                           "UniversalSourceSetBuffer \"No Graph\""}));
    EXPECT_EQ(messages.recorder.offGuiThread(), 0);
    EXPECT_FALSE(window.graphLed);
    EXPECT_FALSE(stream::PlaybackGraphExists());
}

// Feeding from another thread while the graph is freed and rebuilt here.
TEST_F(PlaybackTest, FeedingWhileTheGraphIsRebuiltIsSafe) {
    REQUIRE_FIXTURE(playtest::playbackFixture("H264_AAC.ts"));
    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    stream::Mpeg2DemultiplexerSetNewPids(256, 257);
    stream::TsFileFeeder fast;
    ASSERT_TRUE(fast.open(QString::fromStdString(testdata::fixture(playtest::playbackFixture("H264_AAC.ts")))));
    fast.setSpeed(0);
    fast.setLoop(true);
    fast.setSink([](const uint8_t* data, uint32_t size) {
        if (stream::PlaybackGraphExists())
            stream::UniversalSourceSendData(data, size);
    });
    fast.start();
    for (int i = 0; i < 8; ++i) {
        stream::FreeDirectShowGraph();
        ASSERT_TRUE(build(i % 2 ? "H264" : "Mpeg2", "AAC")) << error.toStdString();
        stream::Mpeg2DemultiplexerSetNewPids(256, 257);
        pumpFor(30);
    }
    // On a loaded machine the feeder may not have run yet: give it a bounded while.
    for (int waited = 0; fast.bytesFed() == 0 && waited < 5000; waited += 50)
        pumpFor(50);
    fast.stop();
    EXPECT_GT(fast.bytesFed(), 0u);
}

// The codec change frees the graph right after switching the feed off: a feed call that
// comes in between finds the switch off, never a freed graph ("No Graph").
TEST_F(PlaybackTest, AFeedSwitchedOffNeverMeetsAFreedGraph) {
    REQUIRE_FIXTURE(playtest::playbackFixture("H264_AAC.ts"));
    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    stream::Mpeg2DemultiplexerSetNewPids(256, 257);
    streamState.GraphFeedOn.store(1);
    stream::TsFileFeeder fast;  // its feed follows the switch
    fast.setFeedFlag(&streamState.GraphFeedOn);
    ASSERT_TRUE(fast.open(QString::fromStdString(testdata::fixture(playtest::playbackFixture("H264_AAC.ts")))));
    fast.setSpeed(0);
    fast.setLoop(true);
    fast.start();
    for (int i = 0; i < 40; ++i) {
        streamState.GraphFeedOn.store(0);
        stream::FreeDirectShowGraph();
        ASSERT_TRUE(build(i % 2 ? "H264" : "Mpeg2", "AAC")) << error.toStdString();
        stream::Mpeg2DemultiplexerSetNewPids(256, 257);
        streamState.GraphFeedOn.store(1);
        pumpFor(10);
    }
    for (int waited = 0; fast.bytesFed() == 0 && waited < 5000; waited += 50)
        pumpFor(50);
    fast.stop();
    pumpFor(50);
    EXPECT_GT(fast.bytesFed(), 0u);
    EXPECT_TRUE(messages.recorder.messages().isEmpty()) << messages.recorder.messages().join('|').toStdString();
    EXPECT_TRUE(stream::PlaybackGraphExists());
}

// The audio level is kept across graphs and applied to each new one's volume element.
TEST_F(PlaybackTest, TheAudioLevelIsReappliedOnEveryRebuild) {
    stream::installPlaybackWaveMapper();
    ctl::TzcWaveVolume volume;
    volume.setLeftVolume(0);
    volume.setRightVolume(0);
    ASSERT_TRUE(volume.SetData());  // no graph yet: kept
    ASSERT_TRUE(build("Mpeg2", "MPA")) << error.toStdString();
    EXPECT_TRUE(stream::describePlaybackGraph().contains("volume name=Volume volume=0")) << stream::describePlaybackGraph().toStdString();

    volume.setLeftVolume(65535);
    volume.setRightVolume(32768);
    ASSERT_TRUE(volume.SetData());
    EXPECT_EQ(stream::playbackAudioLevel(), 0x8000FFFFu);
    ASSERT_TRUE(build("H264", "AAC")) << error.toStdString();
    const QString described = stream::describePlaybackGraph();
    EXPECT_FALSE(described.contains("volume name=Volume volume=")) << described.toStdString();  // full: the default
    EXPECT_TRUE(described.contains("panorama=-0.49")) << described.toStdString();

    ctl::TzcWaveVolume reader;
    EXPECT_EQ(reader.LeftVolume(), 65535);
    EXPECT_EQ(reader.RightVolume(), 32768);
    volume.setLeftVolume(65535);
    volume.setRightVolume(65535);
    volume.SetData();
}

// A template whose audio branch ends in a sink without a volume element cannot take the level.
TEST_F(PlaybackTest, ALevelWithoutAVolumeElementFails) {
    writeFile(QDir(templates.path()).filePath("decod Mpeg2MPA.grf"),
              "appsrc name=Universal_Source ! tsdemux name=MPEG-2_Demultiplexer\n"
              "queue name=Video\n"
              "queue name=Audio ! fakesink\n");
    ASSERT_TRUE(build("Mpeg2", "MPA", true)) << error.toStdString();
    EXPECT_FALSE(stream::setPlaybackAudioLevel(0x80008000u));
    stream::setPlaybackAudioLevel(0xFFFFFFFFu);
}

TEST(PlaybackNames, GraphFileName) {
    EXPECT_EQ(stream::graphFileName("H264", "AAC"), "decod H264AAC.grf");
}

TEST(PlaybackNames, DecodersAndTheirPackages) {
    EXPECT_EQ(stream::decoderCandidates(stream::VideoCodecKind::H264).front(), "avdec_h264");
    EXPECT_EQ(stream::debianPackageOf("avdec_h264"), "gstreamer1.0-libav");
    EXPECT_EQ(stream::debianPackageOf("h265parse"), "gstreamer1.0-plugins-bad");
    EXPECT_EQ(stream::debianPackageOf("mpg123audiodec"), "gstreamer1.0-plugins-good");
}

TEST(PlaybackDib, HeaderStrideAndImageSizes) {
    stream::DibHeader h;
    h.biWidth = 721;
    h.biHeight = -576;
    h.biBitCount = 24;
    EXPECT_EQ(stream::DibStride(721, 24), 2164u);  // 2163 bytes rounded up to 4
    EXPECT_EQ(stream::DibImageSize(h), 2164u * 576u);
    EXPECT_EQ(h.biSizeImage, 2164u * 576u);
    EXPECT_EQ(stream::DibHeaderSize(h), 40u);
    h.biBitCount = 8;
    EXPECT_EQ(stream::DibHeaderSize(h), 40u + 4u * 256u);
    h.biClrUsed = 16;
    EXPECT_EQ(stream::DibHeaderSize(h), 40u + 64u);
    h.biBitCount = 32;
    h.biClrUsed = 0;
    h.biCompression = 3;  // bit fields: three masks
    EXPECT_EQ(stream::DibHeaderSize(h), 52u);
    h.biCompression = 1;  // run-length: the header's own size stands
    h.biSizeImage = 1234;
    EXPECT_EQ(stream::DibImageSize(h), 1234u);
}
