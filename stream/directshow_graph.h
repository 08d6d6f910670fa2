#pragma once
// The playback graph itself (the one that exists is kept by stream/playback_graph.cpp): its
// build from a template file or by hand (stream/graph_build.cpp), the feed, the PID mapping
// and what it reports (stream/directshow_graph.cpp).

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "stream/feed_history.h"
#include "stream/graph_dot.h"
#include "stream/graph_template.h"
#include "stream/graph_watch.h"
#include "stream/pid_selector.h"
#include "stream/playback_graph.h"
#include "stream/video_panel.h"

namespace stream {

class TDirectShowGraph {
public:
    explicit TDirectShowGraph(VideoPanel* owner);
    ~TDirectShowGraph();

    // CreateDirectShowGraph's steps 2 to 13. Returns false when the build failed; `shown`
    // is set when a failure was already shown at once (no end-of-build message then).
    bool build(bool useGraphFile, bool saveGraphFile, const QString& fileName, bool addToRot, QString& error,
               bool& shownAtOnce);

    bool setBuffer(uint32_t byteCount);
    // Feeds the bytes. The first call after the PIDs were mapped starts, when `held` holds a
    // key frame of the video PID, from that (held ends with these bytes) instead. While the
    // graph stops and starts on new PIDs it takes nothing and the call returns at once: the
    // bytes are in `held`, from which the graph starts.
    bool sendData(const uint8_t* buffer, uint32_t byteCount, const FeedHistory* held = nullptr);
    // Mapped, and no feed call since.
    bool startPending() const { return replayDue_.load(); }
    // GUI thread, as a change of PIDs is handed to the graph worker: the graph no longer
    // counts as running, and the silence watch follows the new PIDs from now on.
    void mapPids(int videoPid, int audioPid);
    // Graph worker: stops, maps the PIDs and runs the graph.
    bool setNewPids(int videoPid, int audioPid);
    // The graph has been run and its source takes data (its change from ready done); waits
    // up to `waitUs` (real time) for a change handed over or under way to end.
    bool takesData(uint64_t waitUs);
    // GUI thread, before the graph goes to the worker to be freed: its watch and its DOT dump
    // end here, and no picture of it reaches the panel from now on (its link is renewed).
    void retire();
    bool applyAudioLevel(uint32_t level);
    QImage currentImage();
    QSize nativeSize();
    PlaybackStats stats();
    QString describe();
    void watch();  // GUI thread, from the watcher

    QPointer<VideoPanel> owner;
    std::shared_ptr<VideoPanelLink> panelLink;

private:
    static void onPadAdded(GstElement* element, GstPad* pad, gpointer self);
    static GstFlowReturn onNewSample(GstAppSink* sink, gpointer self);
    static GstPadProbeReturn onPictureDecoded(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    void show(const std::shared_ptr<const VideoFrame>& picture);
    static GstPadProbeReturn onAudioBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static void onEndPadAdded(GstElement* element, GstPad* pad, gpointer self);

    bool loadGraphFromFile(const QString& path, QString& detail);
    bool renderVideo(QString& detail);
    bool renderAudio(QString& detail);
    bool connectBranch(GstElement* end, GstPad* open, const std::vector<GstElement*>& chain, GstElement* renderer);
    void countAudioAt(GstElement* sink);
    bool attachVideoRenderer(GstAppSink* sink);
    void configureSource();

    // The chain from `pin` down to the element where it ends; sets `openPad` when that end
    // has an unlinked always source pad, `sometimes` when it only offers sometimes pads.
    GstElement* branchEnd(GstElement* pin, GstPad** openPad, bool& sometimes);

    GstElement* pipeline_ = nullptr;        // FGraphBuilder / FMediaControl
    GstElement* source_ = nullptr;          // FUniversalSourceFilter (appsrc)
    GstElement* demux_ = nullptr;           // FMpeg2DeMultiplexerFilter
    GstElement* videoRenderer_ = nullptr;   // the appsink (windowless control)
    bool videoRendererConnected_ = false;
    GstElement* audioRenderer_ = nullptr;   // the audio sink
    GstElement* videoPin_ = nullptr;        // FVideoPin
    GstElement* audioPin_ = nullptr;        // FAudioPin
    GstElement* volume_ = nullptr;
    GstElement* panorama_ = nullptr;
    GstBus* bus_ = nullptr;
    gulong padAddedId_ = 0;

    VideoCodecKind videoCodec_ = VideoCodecKind::None;
    AudioCodecKind audioCodec_ = AudioCodecKind::None;
    QString fileName_;
    bool fromFile_ = false;

    // Links made when the first element's output pad comes (written into the saved graph).
    LaterLinks laterLinks_;

    PidSelector selector_;
    std::mutex feedMutex_;
    std::atomic<bool> changingPids_{false};  // setNewPids holds the feed's lock across state changes
    std::vector<uint8_t> feedOut_;
    uint32_t bufferSize_ = 0;
    std::atomic<bool> replayDue_{false};  // the next feed call may start from held packets
    GstClock* clock_ = nullptr;           // the graph's clock, once it has run
    uint64_t leadNs_ = 0;                 // how far ahead of its feed time the graph shows the stream
    uint64_t runSinceNs_ = 0;             // when the graph last ran (FeedTimeNs)
    // Packets of the PIDs held back while a started graph waits for a key frame.
    std::atomic<uint64_t> heldVideoPackets_{0}, heldAudioPackets_{0};
    std::atomic<uint64_t> ranAtNs_{0}, replayedAtNs_{0}, replayLeadNs_{0};  // for stats()
    // A graph run ahead of the stream's delay: the latency it runs at (0: not ahead) and the
    // most it may take; the latest a picture or the sound came since the last watch. A late
    // one widens the latency, so that the ones after it are in time again.
    std::atomic<uint64_t> aheadLatencyNs_{0}, aheadCeilingNs_{0}, lateNs_{0}, lateBuffers_{0};
    // A buffer of the renderer run at `offsetNs` counts late after its time; the latency
    // widens for what it lacked beyond `slackNs`.
    void noteLateness(GstPad* pad, const GstBuffer* buffer, int64_t offsetNs, uint64_t slackNs);
    // The sound runs behind the pictures by what its own margin lacks (its renderer's offset);
    // the pictures' renderer slows down to it from the start (streaming thread). A widening of
    // the latency takes as much off the pictures' offset (GUI thread): they are not held back
    // by it, but slow down to it as to the sound. The offset and its renderer's property
    // change under pictureOffsetMutex_.
    std::atomic<uint64_t> soundOffsetNs_{0}, pictureOffsetGoalNs_{0};
    std::atomic<int64_t> pictureOffsetNs_{0};
    std::mutex pictureOffsetMutex_;
    std::atomic<GstClockTime> lastPicturePts_{GST_CLOCK_TIME_NONE};
    void catchUpWithSound(GstPad* pad, const GstBuffer* picture);
    void widenLatency();  // GUI thread, from the watch
    // Pushes packets fed at `fedNs` (FeedTimeNs) through the PID selector, timed by that.
    bool push(const uint8_t* data, size_t size, uint64_t fedNs);

    int activeVideoPid_ = -1;  // FActiveVideoPid
    int activeAudioPid_ = -1;  // FActiveAudioPid
    std::atomic<bool> running_{false};
    std::atomic<bool> retired_{false};
    std::mutex runMutex_;
    std::condition_variable runDone_;
    std::atomic<int> runsPending_{0};  // changes of PIDs handed over and not yet done (changed under runMutex_)

    GraphDotDump dot_;  // the ROT entry
    std::atomic<bool> dotDirty_{false};

    // The first picture of a run is shown as soon as it is decoded, not at its presentation
    // time (a live stream holds it back by its decoder buffer delay, most of a second): the
    // renderer then leaves that one out when its time comes. A replay whose key frame is due
    // well after its decoding has it shown at its time instead (FeedHistory::Timing::keyDueNs).
    std::atomic<bool> firstPictureDue_{true};
    std::atomic<GstClockTime> firstPictureTime_{GST_CLOCK_TIME_NONE};

    std::mutex imageMutex_;
    std::shared_ptr<const VideoFrame> image_;
    std::atomic<uint64_t> videoFrames_{0};
    std::atomic<uint64_t> audioBuffers_{0};

    // Silence watch (GUI thread)
    std::unique_ptr<GraphWatcher> watcher_;
    qint64 runStartMs_ = 0;
    uint64_t lastVideoPackets_ = 0, lastAudioPackets_ = 0;
    qint64 lastVideoDataMs_ = 0, lastAudioDataMs_ = 0;
    QString notice_;
    std::mutex errorMutex_;
    QString lastError_;
};

}  // namespace stream
