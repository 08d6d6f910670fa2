#pragma once
// Shared by the playback tests: a shown video panel, the graph's places in a temporary
// folder, a silent audio sink, message recording, and playing a fixture into the graph.

#include "stream/playback_graph.h"
#include "stream/stream_state.h"
#include "stream/ts_file_feeder.h"
#include "stream/video_panel.h"

#include "support/recording_notifier.h"
#include "stream/test_data.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace playtest {

inline std::string playbackFixture(const std::string& name) { return "playback/" + name; }

// Runs the event loop until `done` holds or `timeoutMs` passes; true when it held.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

inline void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("VARKENDALE_AUDIO_SINK", "fakesink");
        qputenv("GST_DEBUG_DUMP_DOT_DIR", dots.path().toUtf8());
        stream::setGraphTemplateDirectory(templates.path());
        stream::setGraphSaveDirectory(saves.path());
        stream::playback_testing::hideElements({});
        panel = std::make_unique<stream::VideoPanel>();
        panel->resize(320, 240);
        panel->show();
        streamState.GraphFeedOn.store(0);
    }
    void TearDown() override {
        stopFeeding();
        stream::FreeDirectShowGraph();
        streamState.GraphFeedOn.store(0);
        stream::playback_testing::hideElements({});
        stream::setGraphTemplateDirectory({});
        stream::setGraphSaveDirectory({});
        panel.reset();
        QCoreApplication::processEvents();
    }

    bool build(const QString& video, const QString& audio, bool useFile = false, bool save = false, bool rot = false) {
        error.clear();
        return stream::CreateDirectShowGraph(panel.get(), useFile, save, stream::graphFileName(video, audio), rot, error);
    }

    // Maps the PIDs, switches the feed on and plays the fixture at the stream's pace.
    void startFeeding(const std::string& fixture, int videoPid = 256, int audioPid = 257, bool loop = false) {
        startFeedingFile(testdata::fixture(playbackFixture(fixture)), videoPid, audioPid, loop);
    }
    void startFeedingFile(const std::string& path, int videoPid, int audioPid, bool loop) {
        stream::Mpeg2DemultiplexerSetNewPids(videoPid, audioPid);
        streamState.GraphFeedOn.store(1);
        feeder = std::make_unique<stream::TsFileFeeder>();
        feeder->setFeedFlag(&streamState.GraphFeedOn);
        QString why;
        ASSERT_TRUE(feeder->open(QString::fromStdString(path), &why)) << why.toStdString();
        feeder->setLoop(loop);
        feeder->start();
    }

    void stopFeeding() {
        if (feeder)
            feeder->stop();
        feeder.reset();
    }

    bool waitForPicture(uint64_t frames = 5, uint64_t audioBuffers = 5, int timeoutMs = 8000) {
        return pumpUntil(
            [&] {
                const auto s = stream::playbackStats();
                return panel->framesPainted() >= frames && s.audioBuffers >= audioBuffers;
            },
            timeoutMs);
    }

    QTemporaryDir templates, saves, dots;
    std::unique_ptr<stream::VideoPanel> panel;
    // The graph feed switch the feeder follows, as the reader follows the window's.
    stream::StreamState streamState;
    std::unique_ptr<stream::TsFileFeeder> feeder;
    testsupport::ScopedNotifier messages;
    QString error;
};

// Near-equality of colours (decoding rounds).
inline bool nearColour(QRgb a, QRgb b, int tolerance = 40) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace playtest
