#include "stream/directshow_graph.h"

#include "platform/thread_order.h"
#include "stream/gst_elements.h"
#include "stream/playback_feed.h"
#include "stream/playback_volume.h"
#include "stream/sample_frame.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gst/app/gstappsrc.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace stream {

namespace {

// How far the graph's time starts before its start: held packets up to this old keep their times.
constexpr GstClockTime ReplayReachNs = 60 * GST_SECOND;
// How long a graph on a video PID waits, from its start, for a key frame held whole before it
// takes the feed as it comes.
constexpr uint64_t ReplayKeyWaitNs = 2'500'000'000;
// The latency a graph shown ahead of the stream's delay runs with: the held data's margin
// (ReplayLeadMarginNs) already covers the feed's, so this covers the decoding alone.
constexpr GstClockTime ReplayLatencyNs = 100 * GST_MSECOND;
// A picture or sound buffer this much after its time counts as late; a late one widens the
// latency by its lateness and this much more.
constexpr GstClockTime LateToleranceNs = 20 * GST_MSECOND;
constexpr GstClockTime LatencyWideningStepNs = 50 * GST_MSECOND;
// Pictures shown ahead of the sound slow down to it by this part of their spacing.
constexpr GstClockTime PictureCatchUp = 8;

void setTsOffset(GstElement* sink, int64_t offsetNs) {
    if (sink && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "ts-offset"))
        g_object_set(sink, "ts-offset", gint64(offsetNs), nullptr);
}

// A callback on one of the graph's streaming threads. GStreamer runs them after the change that
// runs the graph and before the one that stops it ends, ordered by locks of its own: the
// thread sanitizer is told so (the streaming threads are not ordered among themselves).
const void* startKey(const void* graph) { return graph; }
const void* stopKey(const void* graph) { return static_cast<const char*>(graph) + 1; }

class StreamingCall {
public:
    explicit StreamingCall(const void* graph) : graph_(graph) { platform::takeOver(startKey(graph_)); }
    ~StreamingCall() { platform::handOver(stopKey(graph_)); }
    StreamingCall(const StreamingCall&) = delete;
    StreamingCall& operator=(const StreamingCall&) = delete;

private:
    const void* graph_;
};

qint64 nowMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

std::atomic<bool> noticesFrench{false};

// The note of a mapped PID that has carried nothing for a while.
QString silentPidNote(bool video, int pid) {
    const QString text = noticesFrench.load() ? (video ? QStringLiteral("Pas de données sur le PID vidéo %1 (0x%2)")
                                                       : QStringLiteral("Pas de données sur le PID audio %1 (0x%2)"))
                                              : (video ? QStringLiteral("No data on video PID %1 (0x%2)")
                                                       : QStringLiteral("No data on audio PID %1 (0x%2)"));
    return text.arg(pid).arg(pid, 4, 16, QLatin1Char('0'));
}

QString errorNote(const QString& error) {
    return (noticesFrench.load() ? QStringLiteral("Erreur de lecture : ") : QStringLiteral("Playback error: ")) + error;
}

}  // namespace

void setPlaybackNoticesFrench(bool french) { noticesFrench.store(french); }

TDirectShowGraph::TDirectShowGraph(VideoPanel* ownerPanel) : owner(ownerPanel) {
    if (ownerPanel)
        panelLink = ownerPanel->newLink();
}

TDirectShowGraph::~TDirectShowGraph() {
    watcher_.reset();
    dot_.remove();
    if (pipeline_) {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        platform::takeOver(stopKey(this));  // the streaming threads have ended
        if (padAddedId_ && demux_)
            g_signal_handler_disconnect(demux_, padAddedId_);
    }
    for (GstElement** e : {&source_, &demux_, &videoRenderer_, &audioRenderer_, &videoPin_, &audioPin_, &volume_,
                           &panorama_}) {
        if (*e)
            gst_object_unref(*e);
        *e = nullptr;
    }
    if (bus_)
        gst_object_unref(bus_);
    if (pipeline_)
        gst_object_unref(pipeline_);
    if (clock_)
        gst_object_unref(clock_);
}

bool TDirectShowGraph::setBuffer(uint32_t byteCount) {
    if (byteCount == 0 || byteCount % TsPacketSize != 0 || byteCount > 64u * 1316u)
        return false;
    std::lock_guard lock(feedMutex_);
    bufferSize_ = byteCount;
    feedOut_.reserve(byteCount + 4 * TsPacketSize);
    return true;
}

bool TDirectShowGraph::sendData(const uint8_t* buffer, uint32_t byteCount, const FeedHistory* held) {
    if (!buffer && byteCount > 0)
        return false;
    // The reader never waits for a change of PIDs (and so neither does a change of carrier
    // nor the free of a graph, which wait for the reader): what comes meanwhile is in the
    // history the graph starts from.
    std::unique_lock lock(feedMutex_, std::defer_lock);
    while (!lock.try_lock()) {
        if (changingPids_.load())
            return true;
        std::this_thread::yield();
    }
    if (replayDue_.load() && held) {
        std::vector<uint8_t> replay;
        std::vector<FeedHistory::Stamp> stamps;
        FeedHistory::Timing timing;
        const uint64_t now = FeedTimeNs();
        const bool waited = now - std::min(now, runSinceNs_) >= ReplayKeyWaitNs;
        if (held->appendReplay(selector_.videoPid(), videoCodec_, replay, &stamps, now, &timing, selector_.audioPid()) &&
            (timing.keyWhole || waited)) {
            // The held packets, each run with the time it was fed, then nothing more: these end
            // with the call's own. Shown ahead of the stream's delay by what the held data allows.
            replayDue_.store(false);
            replayedAtNs_.store(now);
            replayLeadNs_.store(timing.leadNs);
            if (timing.leadNs > 0) {
                // The key frame's picture due now, the pictures after it at their spacing.
                leadNs_ = timing.leadNs + ReplayLatencyNs;
                gst_pipeline_set_latency(GST_PIPELINE(pipeline_), ReplayLatencyNs);
                aheadCeilingNs_.store(leadNs_ + ReplayLeadMarginNs);
                aheadLatencyNs_.store(ReplayLatencyNs);
                // The sound at the lead its own margin allows, from the start, so that none of
                // it comes late; the pictures slow down to it (PictureCatchUp).
                const uint64_t soundBehind = uint64_t(int64_t(timing.leadNs) - timing.soundLeadNs);
                setTsOffset(audioRenderer_, int64_t(soundBehind));
                soundOffsetNs_.store(soundBehind);
                pictureOffsetGoalNs_.store(soundBehind);
            }
            // A key frame due later than its decoding takes is shown at its time: shown at
            // once, its picture would stand still until the pictures after it are due.
            if (timing.keyDueNs > timing.leadNs + ReplayLatencyNs)
                firstPictureDue_.store(false);
            for (size_t k = 0; k < stamps.size(); ++k) {
                const size_t end = k + 1 < stamps.size() ? stamps[k + 1].offset : replay.size();
                if (!push(replay.data() + stamps[k].offset, end - stamps[k].offset, stamps[k].stampNs))
                    return false;
            }
            return true;
        }
        // Until a key frame has come whole, the feed stays in the history (a replay takes it);
        // the silence watch counts what came on the PIDs meanwhile.
        if (isStreamPid(selector_.videoPid()) && !waited) {
            for (uint32_t at = 0; at + TsPacketSize <= byteCount; at += TsPacketSize) {
                const int pid = ((buffer[at + 1] & 0x1F) << 8) | buffer[at + 2];
                if (pid == selector_.videoPid())
                    heldVideoPackets_.fetch_add(1, std::memory_order_relaxed);
                else if (pid == selector_.audioPid())
                    heldAudioPackets_.fetch_add(1, std::memory_order_relaxed);
            }
            return true;
        }
    }
    replayDue_.store(false);
    return push(buffer, byteCount, FeedTimeNs());
}

bool TDirectShowGraph::push(const uint8_t* data, size_t size, uint64_t fedNs) {
    feedOut_.clear();
    selector_.process(data, uint32_t(size), feedOut_);
    if (feedOut_.empty())
        return true;
    GstBuffer* out = gst_buffer_new_allocate(nullptr, feedOut_.size(), nullptr);
    if (!out)
        return false;
    gst_buffer_fill(out, 0, feedOut_.data(), feedOut_.size());
    // Timed by when it was fed: its age taken back from the graph's clock, less the base time.
    if (clock_) {
        const GstClockTime now = gst_clock_get_time(clock_);
        const uint64_t feedNow = FeedTimeNs();
        const uint64_t age = (feedNow > fedNs ? feedNow - fedNs : 0) + leadNs_;
        const GstClockTime at = now > age ? now - age : 0;
        const GstClockTime base = gst_element_get_base_time(pipeline_);
        GST_BUFFER_PTS(out) = GST_BUFFER_DTS(out) = at > base ? at - base : 0;
    }
    const GstFlowReturn result = gst_app_src_push_buffer(GST_APP_SRC(source_), out);
    // While the graph is stopped the source refuses data (flushing): not an error, but the
    // tables that went with it are put out again when the graph runs.
    if (result == GST_FLOW_FLUSHING)
        selector_.repeatTables();
    return result == GST_FLOW_OK || result == GST_FLOW_FLUSHING;
}

void TDirectShowGraph::mapPids(int videoPid, int audioPid) {
    running_.store(false);
    activeVideoPid_ = isStreamPid(videoPid) ? videoPid : -1;
    activeAudioPid_ = isStreamPid(audioPid) ? audioPid : -1;
    const auto s = selector_.stats();
    lastVideoPackets_ = s.videoPackets + heldVideoPackets_.load(std::memory_order_relaxed);
    lastAudioPackets_ = s.audioPackets + heldAudioPackets_.load(std::memory_order_relaxed);
    runStartMs_ = lastVideoDataMs_ = lastAudioDataMs_ = nowMs();
    std::lock_guard lock(runMutex_);
    ++runsPending_;
}

bool TDirectShowGraph::setNewPids(int videoPid, int audioPid) {
    changingPids_.store(true);
    const bool ok = [&] {
        // No feed call between the stop and the start: the first one after runs on the new PIDs.
        std::lock_guard feedLock(feedMutex_);
        running_.store(false);
        GstState state = GST_STATE_NULL;
        gst_element_get_state(pipeline_, &state, nullptr, 0);
        if (gst_element_set_state(pipeline_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
            return false;
        platform::takeOver(stopKey(this));  // the streaming threads have ended
        // A live graph whose video or audio PID carries nothing must still run: no sink waits
        // for a first buffer (sinks inside bins such as autoaudiosink exist from READY on).
        if (state == GST_STATE_NULL)
            forEachSink(pipeline_, [](GstElement* sink) { g_object_set(sink, "async", FALSE, nullptr); });
        selector_.setPids(isStreamPid(videoPid) ? videoPid : -1, isStreamPid(audioPid) ? audioPid : -1);
        selector_.restart();
        firstPictureTime_.store(GST_CLOCK_TIME_NONE);
        firstPictureDue_.store(true);
        // The graph's time starts well before now, so that held packets keep the times they
        // were fed (a graph that starts on them runs as if it had been fed since its key frame).
        if (!clock_) {
            clock_ = gst_system_clock_obtain();
            gst_pipeline_use_clock(GST_PIPELINE(pipeline_), clock_);
        }
        const GstClockTime now = gst_clock_get_time(clock_);
        gst_element_set_start_time(pipeline_, GST_CLOCK_TIME_NONE);
        gst_element_set_base_time(pipeline_, now > ReplayReachNs ? now - ReplayReachNs : 0);
        // At the stream's own delay and the graph's own latency until a replay shows it ahead.
        leadNs_ = 0;
        aheadLatencyNs_.store(0);
        lateNs_.store(0);
        setTsOffset(audioRenderer_, 0);
        setTsOffset(videoRenderer_, 0);
        soundOffsetNs_.store(0);
        pictureOffsetGoalNs_.store(0);
        pictureOffsetNs_.store(0);
        lastPicturePts_.store(GST_CLOCK_TIME_NONE);
        gst_pipeline_set_latency(GST_PIPELINE(pipeline_), GST_CLOCK_TIME_NONE);
        platform::handOver(startKey(this));  // to the streaming threads this starts
        if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return false;
        running_.store(true);
        runSinceNs_ = FeedTimeNs();
        ranAtNs_.store(runSinceNs_);
        replayedAtNs_.store(0);
        replayLeadNs_.store(0);
        replayDue_.store(true);
        dotDirty_.store(true);
        return true;
    }();
    changingPids_.store(false);
    {
        std::lock_guard lock(runMutex_);
        if (runsPending_.load() > 0)
            runsPending_.fetch_sub(1);
    }
    runDone_.notify_all();
    return ok;
}

bool TDirectShowGraph::takesData(uint64_t waitUs) {
    // A change handed to the worker first; then the source runs once it has left ready (a
    // live source does not preroll); the decoders behind the demultiplexer finish their own
    // change only when data has come.
    {
        std::unique_lock lock(runMutex_);
        if (!runDone_.wait_for(lock, std::chrono::microseconds(waitUs), [&] { return runsPending_.load() == 0; }))
            return false;
    }
    GstState state = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    const GstStateChangeReturn r = gst_element_get_state(source_, &state, &pending, waitUs * GST_USECOND);
    return running_.load() && r != GST_STATE_CHANGE_FAILURE && r != GST_STATE_CHANGE_ASYNC && state >= GST_STATE_PAUSED;
}

void TDirectShowGraph::retire() {
    retired_.store(true);
    // A picture that passed the check in show() before this finds its link cut: the panel
    // renews it now, unless a graph built since has done so already.
    if (VideoPanel* panel = owner.data(); panel && panel->link() == panelLink)
        panel->newLink();
    watcher_.reset();
    dot_.remove();
}

bool TDirectShowGraph::applyAudioLevel(uint32_t level) {
    if (!volume_)
        return audioRenderer_ == nullptr;  // no audio branch at all: nothing to set
    stream::applyAudioLevel(volume_, panorama_, level);
    return true;
}

QImage TDirectShowGraph::currentImage() {
    std::shared_ptr<const VideoFrame> frame;
    {
        std::lock_guard lock(imageMutex_);
        frame = image_;
    }
    return frame ? frame->image() : QImage();
}

QSize TDirectShowGraph::nativeSize() {
    std::lock_guard lock(imageMutex_);
    return image_ ? image_->size() : QSize();
}

PlaybackStats TDirectShowGraph::stats() {
    PlaybackStats s;
    s.graph = true;
    s.running = running_.load();
    s.builtFromFile = fromFile_;
    s.fileName = fileName_;
    s.videoCodec = QString::fromLatin1(videoCodecName(videoCodec_));
    s.audioCodec = QString::fromLatin1(audioCodecName(audioCodec_));
    s.videoPid = selector_.videoPid();
    s.audioPid = selector_.audioPid();
    s.selector = selector_.stats();
    s.videoFrames = videoFrames_.load();
    s.audioBuffers = audioBuffers_.load();
    s.ranAtNs = ranAtNs_.load();
    s.replayedAtNs = replayedAtNs_.load();
    s.replayLeadNs = replayLeadNs_.load();
    s.lateBuffers = lateBuffers_.load();
    s.pictureBehindNs = pictureOffsetNs_.load();
    s.soundBehindNs = int64_t(soundOffsetNs_.load());
    s.aheadLatencyNs = aheadLatencyNs_.load();
    s.aheadCeilingNs = aheadCeilingNs_.load();
    const QSize size = nativeSize();
    s.videoWidth = size.width();
    s.videoHeight = size.height();
    {
        std::lock_guard lock(imageMutex_);
        if (image_)
            s.shownSize = image_->preparedSize();
    }
    s.notice = notice_;
    {
        std::lock_guard lock(errorMutex_);
        s.lastError = lastError_;
    }
    s.dotFile = dot_.file();
    return s;
}

void TDirectShowGraph::watch() {
    const BusNews news = readBus(bus_, pipeline_);
    if (news.error) {
        std::lock_guard lock(errorMutex_);
        lastError_ = *news.error;
    }
    if (news.stateChanged)
        dotDirty_.store(true);
    if (dotDirty_.exchange(false))
        dot_.write(pipeline_);
    widenLatency();

    // Silence watch: a mapped PID that has carried nothing for two seconds says so.
    QStringList notes;
    if (running_.load()) {
        const qint64 now = nowMs();
        const auto s = selector_.stats();
        const uint64_t video = s.videoPackets + heldVideoPackets_.load(std::memory_order_relaxed);
        const uint64_t audio = s.audioPackets + heldAudioPackets_.load(std::memory_order_relaxed);
        if (video != lastVideoPackets_) {
            lastVideoPackets_ = video;
            lastVideoDataMs_ = now;
        }
        if (audio != lastAudioPackets_) {
            lastAudioPackets_ = audio;
            lastAudioDataMs_ = now;
        }
        if (activeVideoPid_ >= 0 && now - lastVideoDataMs_ >= 2000)
            notes << silentPidNote(true, activeVideoPid_);
        if (activeAudioPid_ >= 0 && now - lastAudioDataMs_ >= 2000)
            notes << silentPidNote(false, activeAudioPid_);
        std::lock_guard lock(errorMutex_);
        if (!lastError_.isEmpty())
            notes << errorNote(lastError_);
    }
    const QString notice = notes.join(QLatin1Char('\n'));
    if (notice != notice_) {
        notice_ = notice;
        if (!notice.isEmpty())
            std::fprintf(stderr, "playback: %s\n", notice.toLocal8Bit().constData());
        if (panelLink)
            panelLink->setNotice(notice);
    }
}

GstPadProbeReturn TDirectShowGraph::onAudioBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer selfPtr) {
    auto* self = static_cast<TDirectShowGraph*>(selfPtr);
    const StreamingCall call(self);
    self->audioBuffers_.fetch_add(1, std::memory_order_relaxed);
    const GstBuffer* buffer = nullptr;
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER)
        buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    else if (GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info); list && gst_buffer_list_length(list) > 0)
        buffer = gst_buffer_list_get(list, 0);
    if (buffer)
        self->noteLateness(pad, buffer, int64_t(self->soundOffsetNs_.load()), 0);
    return GST_PAD_PROBE_OK;
}

void TDirectShowGraph::show(const std::shared_ptr<const VideoFrame>& picture) {
    // Retired: nothing more to make (a picture past this goes nowhere: retire() cuts the link).
    if (retired_.load())
        return;
    // The picture is made at the size the panel paints at here, on the streaming thread, in
    // one of its window's own images where it has one: the panel then paints it as it is.
    if (panelLink) {
        const QSize size = panelLink->paintSize();
        picture->scaled(size, panelLink->canvas(size));
    }
    {
        std::lock_guard lock(imageMutex_);
        image_ = picture;
    }
    videoFrames_.fetch_add(1, std::memory_order_relaxed);
    if (panelLink)
        panelLink->present(picture);
}

void TDirectShowGraph::noteLateness(GstPad* pad, const GstBuffer* buffer, int64_t offsetNs, uint64_t slackNs) {
    const GstClockTime latency = aheadLatencyNs_.load();
    if (latency == 0 || !GST_BUFFER_PTS_IS_VALID(buffer))
        return;
    GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (!event)
        return;
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    const GstClockTime running = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    gst_event_unref(event);
    if (!GST_CLOCK_TIME_IS_VALID(running))
        return;
    // When the renderer is to play it, as it syncs: base time, running time, latency and its offset.
    GstClockTime due = gst_element_get_base_time(pipeline_) + running + latency + GstClockTime(offsetNs);
    const GstClockTime now = gst_clock_get_time(clock_);
    if (now <= due + LateToleranceNs)
        return;
    lateBuffers_.fetch_add(1);
    if (now <= due + slackNs + LateToleranceNs)
        return;
    due += slackNs;
    uint64_t latest = lateNs_.load();
    while (now - due > latest && !lateNs_.compare_exchange_weak(latest, now - due)) {
    }
}

void TDirectShowGraph::catchUpWithSound(GstPad* pad, const GstBuffer* picture) {
    const GstClockTime pts = GST_BUFFER_PTS(picture);
    const GstClockTime last = lastPicturePts_.exchange(pts);
    const int64_t goal = int64_t(pictureOffsetGoalNs_.load());
    std::lock_guard lock(pictureOffsetMutex_);
    const int64_t offset = pictureOffsetNs_.load();
    if (offset >= goal || !GST_CLOCK_TIME_IS_VALID(pts) || !GST_CLOCK_TIME_IS_VALID(last) || pts <= last)
        return;
    const int64_t step = int64_t(std::min<uint64_t>((pts - last) / PictureCatchUp, 20 * GST_MSECOND));
    const int64_t slower = std::min(goal, offset + step);
    setTsOffset(GST_PAD_PARENT(pad), slower);
    pictureOffsetNs_.store(slower);
}

void TDirectShowGraph::widenLatency() {
    if (lateNs_.load() == 0)
        return;
    // The latency changes only under the feed's lock (a new run resets it): skipped while a
    // change holds it, the lateness waits for the next watch.
    std::unique_lock lock(feedMutex_, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    const uint64_t late = lateNs_.exchange(0);
    const uint64_t latency = aheadLatencyNs_.load();
    if (latency == 0)
        return;
    const uint64_t widened = std::min(latency + late + LatencyWideningStepNs, aheadCeilingNs_.load());
    if (widened <= latency)
        return;
    // The pictures keep their times: they slow down to the wider latency as to the sound. Taken
    // off before the latency widens, so that no picture waits for both.
    {
        std::lock_guard offsetLock(pictureOffsetMutex_);
        const int64_t offset = pictureOffsetNs_.load() - int64_t(widened - latency);
        setTsOffset(videoRenderer_, offset);
        pictureOffsetNs_.store(offset);
    }
    gst_pipeline_set_latency(GST_PIPELINE(pipeline_), widened);
    aheadLatencyNs_.store(widened);
}

GstPadProbeReturn TDirectShowGraph::onPictureDecoded(GstPad* pad, GstPadProbeInfo* info, gpointer selfPtr) {
    auto* self = static_cast<TDirectShowGraph*>(selfPtr);
    const StreamingCall call(self);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer)
        return GST_PAD_PROBE_OK;
    self->catchUpWithSound(pad, buffer);
    // Pictures still ahead of the sound are late for it only by what they lack beyond it: until
    // then they slow down to it, and the latency need not widen for them.
    const int64_t offset = self->pictureOffsetNs_.load();
    const int64_t goal = int64_t(self->pictureOffsetGoalNs_.load());
    self->noteLateness(pad, buffer, offset, uint64_t(std::max<int64_t>(goal - offset, 0)));
    if (!self->firstPictureDue_.load(std::memory_order_relaxed))
        return GST_PAD_PROBE_OK;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        return GST_PAD_PROBE_OK;
    GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
    gst_caps_unref(caps);
    if (const std::shared_ptr<const VideoFrame> picture = frameFromSample(sample)) {
        self->firstPictureDue_.store(false);
        self->firstPictureTime_.store(GST_BUFFER_PTS(buffer));
        self->show(picture);
    }
    gst_sample_unref(sample);
    return GST_PAD_PROBE_OK;
}

GstFlowReturn TDirectShowGraph::onNewSample(GstAppSink* sink, gpointer selfPtr) {
    auto* self = static_cast<TDirectShowGraph*>(selfPtr);
    const StreamingCall call(self);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    // The first picture was shown already when it was decoded.
    const GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstClockTime early = self->firstPictureTime_.load();
    if (buffer && early != GST_CLOCK_TIME_NONE && GST_BUFFER_PTS(buffer) == early) {
        self->firstPictureTime_.store(GST_CLOCK_TIME_NONE);
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
    if (const std::shared_ptr<const VideoFrame> picture = frameFromSample(sample))
        self->show(picture);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void TDirectShowGraph::onPadAdded(GstElement*, GstPad* pad, gpointer selfPtr) {
    auto* self = static_cast<TDirectShowGraph*>(selfPtr);
    const StreamingCall call(self);
    gchar* name = gst_pad_get_name(pad);
    const QString padName = QString::fromUtf8(name);
    g_free(name);
    // tsdemux names its pads "<kind>_<program>_<pid hex>".
    bool ok = false;
    const int pid = padName.section(QLatin1Char('_'), -1).toInt(&ok, 16);
    GstElement* pin = nullptr;
    if (ok && pid == self->selector_.videoPid())
        pin = self->videoPin_;
    else if (ok && pid == self->selector_.audioPid())
        pin = self->audioPin_;
    else if (padName.startsWith(QLatin1String("video")))
        pin = self->videoPin_;
    else if (padName.startsWith(QLatin1String("audio")))
        pin = self->audioPin_;
    if (pin) {
        if (GstPad* sinkPad = gst_element_get_static_pad(pin, "sink")) {
            // A new program (new tables) brings new pads before the old ones go: the pin
            // follows the newest.
            if (GstPad* old = gst_pad_get_peer(sinkPad)) {
                gst_pad_unlink(old, sinkPad);
                gst_object_unref(old);
            }
            gst_pad_link_maybe_ghosting(pad, sinkPad);
            gst_object_unref(sinkPad);
        }
    }
    self->dotDirty_.store(true);
}

QString TDirectShowGraph::describe() { return describePipeline(pipeline_, demux_, fileName_, laterLinks_); }

}  // namespace stream
