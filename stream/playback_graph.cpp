/*
 * Keeps the one playback graph behind a process-wide pointer guarded by a shared mutex, and
 * carries out the graph operations and the feed calls on it. A build publishes the graph under the
 * exclusive lock. Readers and feed calls enter it under the shared lock, so taking the pointer out
 * waits for any call still inside. A failing feed call or PID change detaches the graph it used
 * and hands it to freeGraph, which retires it on the GUI thread and deletes it on the graph
 * worker. Messages from threads other than the GUI thread are posted, not shown.
 */
#include "stream/playback_graph.h"

#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/queued_call.h"
#include "platform/waits.h"
#include "stream/directshow_graph.h"
#include "stream/graph_worker.h"
#include "stream/gst_elements.h"
#include "stream/playback_feed.h"
#include "stream/playback_volume.h"
#include "stream/stream_window.h"

#include <QCoreApplication>
#include <QThread>

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace stream {

// ---------------------------------------------------------------------------------------
// The one graph (PlaybackGraph) and its operations
// ---------------------------------------------------------------------------------------

namespace {

std::shared_mutex graphMutex;       // guards `playbackGraph` (the pointer)
TDirectShowGraph* playbackGraph = nullptr;
// Counts successful builds only; it is incremented under the exclusive lock as the graph is
// published.
std::atomic<uint64_t> graphBuilds{0};

// A graph taken out of the global (nobody can enter it from then on) ends its watch on the
// GUI thread, then the graph worker stops and frees it, after whatever was handed to it
// before: no thread waits for that.
void freeGraph(TDirectShowGraph* graph) {
    if (!graph)
        return;
    const auto retireAndFree = [graph] {
        graph->retire();
        graphWorker().post([graph] { delete graph; });
    };
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, or when already on the GUI thread, the retire runs here; from
    // the reader thread or the graph worker it is queued to the GUI thread.
    if (!app || QThread::currentThread() == app->thread())
        retireAndFree();
    else
        platform::postQueued(app, retireAndFree);
}

// With `expected`, the graph is taken out only if it is still that one. A call that failed on a
// graph since replaced or freed gets nullptr and frees nothing, so the newer graph stays in place.
TDirectShowGraph* detach(TDirectShowGraph* expected = nullptr) {
    std::unique_lock lock(graphMutex);
    if (expected && playbackGraph != expected)
        return nullptr;
    TDirectShowGraph* graph = playbackGraph;
    playbackGraph = nullptr;
    return graph;
}

}  // namespace

bool CreateDirectShowGraph(VideoPanel* owner, bool useGraphFile, bool saveGraphFile, const QString& fileName,
                           bool addToRot, QString& errorText) {
    // Any current graph is freed first, so at most one exists and a failed build leaves none.
    FreeDirectShowGraph();
    errorText.clear();
    installPlaybackWaveMapper();
    auto graph = std::make_unique<TDirectShowGraph>(owner);
    bool ok = false;
    bool shownAtOnce = false;
    try {
        if (!ensureGstreamer()) {
            errorText = QStringLiteral("Filter graph creation error.");
        } else {
            ok = graph->build(useGraphFile, saveGraphFile, fileName, addToRot, errorText, shownAtOnce);
        }
    } catch (...) {
        // A throw from the build frees the half-built graph here and reports a fixed message
        // instead of errorText.
        graph.reset();
        platform::showMessage(QStringLiteral("DirectShow Start error --> verify your video.grf file"),
                              platform::MessageIcon::Error);
        return false;
    }
    // The build already showed its own message, so errorText is not shown again; the unique_ptr
    // deletes the graph on return.
    if (shownAtOnce)
        return false;
    if (!errorText.isEmpty())
        platform::showMessage(errorText, ok ? platform::MessageIcon::Warning : platform::MessageIcon::Error);
    if (!ok)
        return false;
    // The graph is published only once fully built, so the feed never enters a graph still being
    // built.
    std::unique_lock lock(graphMutex);
    playbackGraph = graph.release();
    graphBuilds.fetch_add(1);
    return true;
}

uint64_t playbackGraphBuilds() { return graphBuilds.load(); }

void FreeDirectShowGraph() { freeGraph(detach()); }

bool PlaybackGraphExists() {
    std::shared_lock lock(graphMutex);
    return playbackGraph != nullptr;
}

void Mpeg2DemultiplexerSetNewPids(int videoPid, int audioPid) {
    TDirectShowGraph* graph = nullptr;
    {
        std::shared_lock lock(graphMutex);
        graph = playbackGraph;
    }
    if (!graph) {
        platform::showMessage(QStringLiteral("SetNewPids \"No Graph\""));
        return;
    }
    // The stop and the start run on the graph worker; the graph is handed to it to be freed
    // only from this (the GUI) thread, after this job.
    graph->mapPids(videoPid, audioPid);
    // On failure the job detaches only this graph, never a newer one. It posts its message because
    // it runs off the GUI thread.
    graphWorker().post([graph, videoPid, audioPid] {
        if (graph->setNewPids(videoPid, audioPid))
            return;
        freeGraph(detach(graph));
        postMessage(QStringLiteral("Mpeg2DemultiplexerSetNewPids error"), platform::MessageIcon::Error);
    });
}

bool FinishGraphChanges(int boundMs) { return graphWorker().finish(boundMs); }
bool EndGraphChanges(int boundMs) { return graphWorker().end(boundMs); }

bool WaitGraphRunning(uint64_t boundUs) {
    platform::Clock& clock = platform::clock();
    bool running = false;
    // Polled every millisecond; a slice ends when the graph runs or is gone.
    platform::waitFor(boundUs, [&](uint64_t sliceUs) {
        const uint64_t start = clock.nowMicroseconds();
        for (;;) {
            {
                std::shared_lock lock(graphMutex);
                if (!playbackGraph)
                    return true;
                if (playbackGraph->takesData(1000))
                    return running = true;
            }
            if (clock.nowMicroseconds() - start >= sliceUs)
                return false;
            clock.nap(1000);
        }
    });
    return running;
}

void ResizeVideoWindow(int& width, int& height, bool windowless) {
    TDirectShowGraph* graph = nullptr;
    {
        std::shared_lock lock(graphMutex);
        graph = playbackGraph;
    }
    if (!graph)
        return;
    // This is the starting size. With a windowless panel, a valid native size replaces it, and a
    // width of 21 falls back to it.
    width = 720;
    height = 540;
    if (windowless) {
        const QSize native = graph->nativeSize();
        if (native.isValid()) {
            width = native.width();
            height = native.height();
        }
        if (width == 21) {
            width = 720;
            height = 540;
        }
        if (VideoPanel* panel = graph->owner.data())
            panel->update();
    } else if (VideoPanel* panel = graph->owner.data()) {
        width = panel->width();
        height = panel->height();
        panel->update();
    }
}

QImage GrabVideoFrame() {
    // The shared lock is kept while the image is read, so the graph cannot be detached meanwhile.
    std::shared_lock lock(graphMutex);
    if (!playbackGraph)
        return {};
    return playbackGraph->currentImage();
}

PlaybackStats playbackStats() {
    std::shared_lock lock(graphMutex);
    return playbackGraph ? playbackGraph->stats() : PlaybackStats{};
}

QString describePlaybackGraph() {
    std::shared_lock lock(graphMutex);
    return playbackGraph ? playbackGraph->describe() : QString();
}

bool setPlaybackAudioLevel(uint32_t level) {
    // The level is stored before the graph is checked, so it outlasts this graph and a later graph
    // can take it; without a graph the call counts as done.
    storePlaybackAudioLevel(level);
    std::shared_lock lock(graphMutex);
    return playbackGraph ? playbackGraph->applyAudioLevel(level) : true;
}

// The feed (stream/playback_feed.h), on the reader thread: its messages and the graph LED go
// to the GUI thread, queued.

void UniversalSourceSetBuffer(uint32_t byteCount) {
    bool ok = true;
    TDirectShowGraph* graph = nullptr;
    {
        std::shared_lock lock(graphMutex);
        graph = playbackGraph;
        if (graph)
            ok = graph->setBuffer(byteCount);
    }
    if (!graph) {
        postMessage(QStringLiteral("UniversalSourceSetBuffer \"No Graph\""));
        postGraphGone();
        return;
    }
    // The shared lock was released above: detach takes the exclusive lock on the same mutex, which
    // this thread could not get while holding the shared one.
    if (!ok) {
        freeGraph(detach(graph));
        postMessage(QStringLiteral("UniversalSource Buffer issue => stop"), platform::MessageIcon::Error);
        postGraphGone();
    }
}

namespace {

void sendData(const std::atomic<uint8_t>* feedOn, const uint8_t* buffer, uint32_t byteCount, const FeedHistory* held) {
    bool ok = true;
    TDirectShowGraph* graph = nullptr;
    {
        std::shared_lock lock(graphMutex);
        // A null switch (plain UniversalSourceSendData) always sends. A switch found off returns
        // with no message and no LED change.
        if (feedOn && !feedOn->load())
            return;
        graph = playbackGraph;
        if (graph)
            ok = graph->sendData(buffer, byteCount, held);
    }
    // A missing graph is reported on every call, queued, since this runs on the reader thread.
    if (!graph) {
        postMessage(QStringLiteral("UniversalSourceSendData \"No Graph\""));
        postGraphGone();
        return;
    }
    if (!ok) {
        freeGraph(detach(graph));
        postMessage(QStringLiteral("UniversalSourceSendData stop"), platform::MessageIcon::Error);
        postGraphGone();
    }
}

}  // namespace

uint64_t FeedTimeNs() {
    // These are steady_clock nanoseconds since that clock's own epoch, so only differences between
    // stamps carry meaning.
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

bool UniversalSourceStartPending() {
    std::shared_lock lock(graphMutex);
    return playbackGraph && playbackGraph->startPending();
}

void UniversalSourceSendData(const uint8_t* buffer, uint32_t byteCount) {
    sendData(nullptr, buffer, byteCount, nullptr);
}

void UniversalSourceSendDataWhileOn(const std::atomic<uint8_t>& feedOn, const uint8_t* buffer, uint32_t byteCount,
                                    const FeedHistory* held) {
    sendData(&feedOn, buffer, byteCount, held);
}

}  // namespace stream
