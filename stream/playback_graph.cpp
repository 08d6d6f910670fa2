#include "stream/playback_graph.h"

#include "controls/wave_volume.h"
#include "platform/notifier.h"
#include "stream/playback_feed.h"
#include "stream/video_panel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/base/gstbasesink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <stdexcept>

#include <unistd.h>

namespace stream {

// ---------------------------------------------------------------------------------------
// Names, places, codec tables
// ---------------------------------------------------------------------------------------

namespace {

std::mutex placesMutex;
QString templateDirectory;  // empty: the program's directory
QString saveDirectory;      // empty: the current directory

std::mutex hiddenMutex;
std::set<QString> hiddenElements;
std::atomic<bool> sourceLinkRefused{false};

// The design's names are compared upper-cased; in GStreamer names '_' stands for a space.
QString normalisedName(const gchar* name) {
    return QString::fromUtf8(name ? name : "").toUpper().replace(QLatin1Char('_'), QLatin1Char(' '));
}

bool elementAvailable(const char* factory) {
    {
        std::lock_guard lock(hiddenMutex);
        if (hiddenElements.count(QString::fromLatin1(factory)))
            return false;
    }
    GstElementFactory* f = gst_element_factory_find(factory);
    if (!f)
        return false;
    gst_object_unref(f);
    return true;
}

GstElement* makeElement(const char* factory, const char* name = nullptr) {
    if (!elementAvailable(factory))
        return nullptr;
    return gst_element_factory_make(factory, name);
}

// A fault behind a build failure that the message texts do not name: for the log only.
void diagnostic(const QString& text) { std::fprintf(stderr, "playback: %s\n", text.toLocal8Bit().constData()); }

QString missingElementText(const QString& what, const QStringList& factories) {
    QStringList named;
    for (const QString& f : factories)
        named << QStringLiteral("%1 (Debian package %2)").arg(f, debianPackageOf(f));
    return QStringLiteral("No %1: GStreamer element %2 is not installed.").arg(what, named.join(QStringLiteral(" or ")));
}

const char* parserOf(VideoCodecKind codec) {
    switch (codec) {
    case VideoCodecKind::Mpeg1:
    case VideoCodecKind::Mpeg2: return "mpegvideoparse";
    case VideoCodecKind::H264: return "h264parse";
    case VideoCodecKind::H265: return "h265parse";
    case VideoCodecKind::None: break;
    }
    return nullptr;
}

const char* parserOf(AudioCodecKind codec) {
    switch (codec) {
    case AudioCodecKind::Mpa: return "mpegaudioparse";
    case AudioCodecKind::Aac: return "aacparse";
    case AudioCodecKind::Ac3: return "ac3parse";
    case AudioCodecKind::None: break;
    }
    return nullptr;
}

// The media type of each output pin (the design's table), as caps.
const char* pinCapsOf(VideoCodecKind codec) {
    switch (codec) {
    case VideoCodecKind::Mpeg2: return "video/mpeg, mpegversion=(int)2, systemstream=(boolean)false";
    case VideoCodecKind::H264: return "video/x-h264";
    case VideoCodecKind::H265: return "video/x-h265";
    default: break;
    }
    return nullptr;
}

const char* pinCapsOf(AudioCodecKind codec) {
    switch (codec) {
    case AudioCodecKind::Mpa: return "audio/mpeg, mpegversion=(int)1";
    case AudioCodecKind::Aac: return "audio/mpeg, mpegversion=(int){ 2, 4 }";
    case AudioCodecKind::Ac3: return "audio/x-ac3; audio/x-eac3";
    default: break;
    }
    return nullptr;
}

}  // namespace

QString graphFileName(const QString& videoCodec, const QString& audioCodec) {
    return QStringLiteral("decod ") + videoCodec + QLatin1Char(' ') + audioCodec + QStringLiteral(".grf");
}

void setGraphTemplateDirectory(const QString& directory) {
    std::lock_guard lock(placesMutex);
    templateDirectory = directory;
}

void setGraphSaveDirectory(const QString& directory) {
    std::lock_guard lock(placesMutex);
    saveDirectory = directory;
}

QString graphTemplateDirectory() {
    std::lock_guard lock(placesMutex);
    if (!templateDirectory.isEmpty())
        return templateDirectory;
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

QString graphSaveDirectory() {
    std::lock_guard lock(placesMutex);
    return saveDirectory.isEmpty() ? QDir::currentPath() : saveDirectory;
}

QString findFileNoCase(const QString& directory, const QString& name) {
    QDir dir(directory);
    if (name.isEmpty() || !dir.exists())
        return {};
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    const QString wanted = name.toCaseFolded();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.toCaseFolded() == wanted)
            return dir.filePath(entry);
    return {};
}

QStringList decoderCandidates(VideoCodecKind codec) {
    switch (codec) {
    case VideoCodecKind::Mpeg1:
    case VideoCodecKind::Mpeg2: return {QStringLiteral("avdec_mpeg2video"), QStringLiteral("mpeg2dec")};
    case VideoCodecKind::H264: return {QStringLiteral("avdec_h264"), QStringLiteral("openh264dec")};
    case VideoCodecKind::H265: return {QStringLiteral("avdec_h265"), QStringLiteral("libde265dec")};
    case VideoCodecKind::None: break;
    }
    return {};
}

QStringList decoderCandidates(AudioCodecKind codec) {
    switch (codec) {
    case AudioCodecKind::Mpa: return {QStringLiteral("mpg123audiodec"), QStringLiteral("avdec_mp2float")};
    case AudioCodecKind::Aac: return {QStringLiteral("avdec_aac"), QStringLiteral("faad")};
    case AudioCodecKind::Ac3: return {QStringLiteral("avdec_ac3"), QStringLiteral("a52dec")};
    case AudioCodecKind::None: break;
    }
    return {};
}

QString debianPackageOf(const QString& element) {
    if (element.startsWith(QLatin1String("avdec_")))
        return QStringLiteral("gstreamer1.0-libav");
    static const QStringList base = {"appsrc", "appsink", "videoconvert", "audioconvert", "audioresample",
                                     "volume", "capsfilter", "queue", "decodebin", "fakesink"};
    static const QStringList good = {"mpegaudioparse", "aacparse", "ac3parse", "mpg123audiodec",
                                     "audiopanorama", "autoaudiosink", "pulsesink"};
    static const QStringList bad = {"tsdemux", "mpegvideoparse", "h264parse", "h265parse", "faad", "openh264dec"};
    static const QStringList ugly = {"mpeg2dec", "a52dec"};
    if (element == QLatin1String("queue") || element == QLatin1String("capsfilter") ||
        element == QLatin1String("fakesink"))
        return QStringLiteral("libgstreamer1.0-0");
    if (base.contains(element))
        return QStringLiteral("gstreamer1.0-plugins-base");
    if (good.contains(element))
        return QStringLiteral("gstreamer1.0-plugins-good");
    if (bad.contains(element))
        return QStringLiteral("gstreamer1.0-plugins-bad");
    if (ugly.contains(element))
        return QStringLiteral("gstreamer1.0-plugins-ugly");
    if (element == QLatin1String("libde265dec"))
        return QStringLiteral("gstreamer1.0-plugins-bad");
    return QStringLiteral("a GStreamer plugin package");
}

uint32_t DibHeaderSize(const DibHeader& h) {
    uint32_t colours = h.biClrUsed;
    if (colours == 0 && h.biBitCount >= 1 && h.biBitCount <= 8)
        colours = 1u << h.biBitCount;
    uint32_t size = h.biSize + 4 * colours;
    if (h.biCompression == 3 && h.biSize == 40)
        size += 12;
    return size;
}

uint32_t DibStride(int32_t width, uint16_t bitCount) {
    return static_cast<uint32_t>(((static_cast<int64_t>(width) * bitCount + 31) / 32) * 4);
}

uint32_t DibImageSize(DibHeader& h) {
    if (h.biCompression == 0 || h.biCompression == 3) {
        const int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        h.biSizeImage = DibStride(h.biWidth, h.biBitCount) * static_cast<uint32_t>(height);
    }
    return h.biSizeImage;
}

namespace playback_testing {
void hideElements(const QStringList& factories) {
    std::lock_guard lock(hiddenMutex);
    hiddenElements.clear();
    for (const QString& f : factories)
        hiddenElements.insert(f);
}
void refuseSourceLink(bool refuse) { sourceLinkRefused.store(refuse); }
}  // namespace playback_testing

// ---------------------------------------------------------------------------------------
// Audio level: the wave mapper of TzcWaveVolume
// ---------------------------------------------------------------------------------------

namespace {

std::atomic<uint32_t> audioLevel{0xFFFFFFFFu};

class PlaybackWaveMapper : public ctl::WaveMapper {
public:
    bool hasVolumeControl() override { return true; }
    bool getVolume(uint32_t& volume) override {
        volume = audioLevel.load();
        return true;
    }
    bool setVolume(uint32_t volume) override { return setPlaybackAudioLevel(volume); }
};

PlaybackWaveMapper playbackWaveMapper;

}  // namespace

void installPlaybackWaveMapper() {
    if (!ctl::waveMapper())
        ctl::setWaveMapper(&playbackWaveMapper);
}

uint32_t playbackAudioLevel() { return audioLevel.load(); }

// ---------------------------------------------------------------------------------------
// The graph
// ---------------------------------------------------------------------------------------

namespace {

class TDirectShowGraph;

// GUI-thread helper of a graph: polls the bus, watches for PIDs that carry nothing and
// keeps the DOT dump current.
class GraphWatcher : public QObject {
public:
    explicit GraphWatcher(TDirectShowGraph* graph);
    void poll();

private:
    TDirectShowGraph* graph_;
    QTimer timer_;
};

class TDirectShowGraph {
public:
    explicit TDirectShowGraph(VideoPanel* owner);
    ~TDirectShowGraph();

    // CreateDirectShowGraph's steps 2 to 13. Returns false when the build failed; `shown`
    // is set when a failure was already shown at once (no end-of-build message then).
    bool build(bool useGraphFile, bool saveGraphFile, const QString& fileName, bool addToRot, QString& error,
               bool& shownAtOnce);

    bool setBuffer(uint32_t byteCount);
    bool sendData(const uint8_t* buffer, uint32_t byteCount);
    bool setNewPids(int videoPid, int audioPid);
    bool applyAudioLevel(uint32_t level);
    QImage currentImage();
    QSize nativeSize();
    PlaybackStats stats();
    QString describe();
    void watch();  // GUI thread, from the watcher

    QPointer<VideoPanel> owner;
    std::shared_ptr<VideoPanelLink> panelLink;

private:
    friend class GraphWatcher;
    static void onPadAdded(GstElement* element, GstPad* pad, gpointer self);
    static GstFlowReturn onNewSample(GstAppSink* sink, gpointer self);
    static GstPadProbeReturn onAudioBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static void onEndPadAdded(GstElement* element, GstPad* pad, gpointer self);

    bool addGraphToRot();
    void removeGraphFromRot();
    void writeDot();
    bool loadGraphFromFile(const QString& path, QString& detail);
    bool renderVideo(QString& detail);
    bool renderAudio(QString& detail);
    bool connectBranch(GstElement* end, GstPad* open, const std::vector<GstElement*>& chain, GstElement* renderer);
    void countAudioAt(GstElement* sink);
    GstElement* findByName(const QStringList& names);
    GstElement* findByFactory(const char* factory);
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
    std::vector<std::pair<GstElement*, GstElement*>> laterLinks_;

    PidSelector selector_;
    std::mutex feedMutex_;
    std::vector<uint8_t> feedOut_;
    uint32_t bufferSize_ = 0;

    int activeVideoPid_ = -1;  // FActiveVideoPid
    int activeAudioPid_ = -1;  // FActiveAudioPid
    std::atomic<bool> running_{false};

    // ROT (the DOT dump)
    int rotEntry_ = -1;  // FRotEntry
    QString dotFile_;
    std::atomic<bool> dotDirty_{false};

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

template <typename F>
void forEachSink(GstElement* pipeline, F f) {
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        if (GST_IS_BASE_SINK(element))
            f(element);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

qint64 nowMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

GraphWatcher::GraphWatcher(TDirectShowGraph* graph) : graph_(graph) {
    timer_.setInterval(250);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start();
}

void GraphWatcher::poll() { graph_->watch(); }

TDirectShowGraph::TDirectShowGraph(VideoPanel* ownerPanel) : owner(ownerPanel) {
    if (ownerPanel)
        panelLink = ownerPanel->link();
}

TDirectShowGraph::~TDirectShowGraph() {
    watcher_.reset();
    removeGraphFromRot();
    if (pipeline_) {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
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
}

GstElement* TDirectShowGraph::findByName(const QStringList& names) {
    // The first element of the graph under the first of the names that occurs.
    GstElement* found = nullptr;
    qsizetype rank = names.size();
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline_));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        const qsizetype index = names.indexOf(normalisedName(GST_OBJECT_NAME(element)));
        if (index >= 0 && index < rank) {
            if (found)
                gst_object_unref(found);
            found = GST_ELEMENT(gst_object_ref(element));
            rank = index;
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

GstElement* TDirectShowGraph::findByFactory(const char* factory) {
    GstElement* found = nullptr;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline_));
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* f = gst_element_get_factory(element);
        if (f && g_strcmp0(GST_OBJECT_NAME(f), factory) == 0)
            found = GST_ELEMENT(gst_object_ref(element));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

bool TDirectShowGraph::addGraphToRot() {
    // "FilterGraph %p pid %8.8x": the DOT dump takes the item name of the ROT entry.
    QString dir = qEnvironmentVariable("GST_DEBUG_DUMP_DOT_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    const QString name = QString::asprintf("FilterGraph %p pid %8.8x.dot", static_cast<void*>(pipeline_),
                                           static_cast<unsigned>(::getpid()));
    dotFile_ = QDir(dir).filePath(name);
    QFile file(dotFile_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        dotFile_.clear();
        return false;
    }
    gchar* dot = gst_debug_bin_to_dot_data(GST_BIN(pipeline_), GST_DEBUG_GRAPH_SHOW_ALL);
    const bool ok = file.write(dot, static_cast<qint64>(strlen(dot))) >= 0;
    g_free(dot);
    return ok;
}

void TDirectShowGraph::writeDot() {
    if (rotEntry_ == -1 || dotFile_.isEmpty() || !pipeline_)
        return;
    QSaveFile file(dotFile_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    gchar* dot = gst_debug_bin_to_dot_data(GST_BIN(pipeline_), GST_DEBUG_GRAPH_SHOW_ALL);
    file.write(dot, static_cast<qint64>(strlen(dot)));
    g_free(dot);
    file.commit();
}

void TDirectShowGraph::removeGraphFromRot() {
    if (rotEntry_ != -1 && !dotFile_.isEmpty())
        QFile::remove(dotFile_);
    rotEntry_ = -1;
}

bool TDirectShowGraph::loadGraphFromFile(const QString& path, QString& detail) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        diagnostic(file.errorString());
        return false;
    }
    const QByteArray text = file.readAll();
    // Lines starting with '#' are comments.
    QByteArray description;
    for (const QByteArray& line : text.split('\n'))
        if (!line.trimmed().startsWith('#'))
            description += line + ' ';
    if (description.trimmed().isEmpty()) {
        diagnostic(QStringLiteral("empty graph description"));
        return false;
    }
    GError* err = nullptr;
    GstParseContext* context = gst_parse_context_new();
    GstElement* parsed = gst_parse_launch_full(description.constData(), context, GST_PARSE_FLAG_FATAL_ERRORS, &err);
    if (gchar** missing = gst_parse_context_get_missing_elements(context)) {
        QStringList names;
        for (gchar** m = missing; *m; ++m)
            names << QString::fromUtf8(*m);
        g_strfreev(missing);
        if (!names.isEmpty())
            detail = missingElementText(QStringLiteral("element named by the file"), names);
    }
    gst_parse_context_free(context);
    if (err) {
        diagnostic(QString::fromUtf8(err->message));
        g_error_free(err);
        if (parsed)
            gst_object_unref(parsed);
        return false;
    }
    if (!parsed) {
        diagnostic(QStringLiteral("empty graph description"));
        return false;
    }
    if (!GST_IS_PIPELINE(parsed)) {
        // A description of one element: the graph holds it alone.
        GstElement* single = parsed;
        parsed = gst_pipeline_new(nullptr);
        gst_bin_add(GST_BIN(parsed), single);
    }
    // The loaded graph takes the place of the empty one; the renderer made before moves in.
    GstElement* renderer = videoRenderer_;
    if (renderer) {
        gst_object_ref(renderer);
        gst_bin_remove(GST_BIN(pipeline_), renderer);
    }
    gst_object_unref(bus_);
    gst_object_unref(pipeline_);
    pipeline_ = GST_ELEMENT(gst_object_ref_sink(parsed));
    bus_ = gst_element_get_bus(pipeline_);
    if (renderer) {
        // A saved graph holds a renderer of that name already: ours takes another name.
        if (GstElement* same = gst_bin_get_by_name(GST_BIN(pipeline_), GST_OBJECT_NAME(renderer))) {
            gst_object_unref(same);
            gst_object_set_name(GST_OBJECT(renderer), "Video_Mixing_Renderer_Spare");
        }
        gst_bin_add(GST_BIN(pipeline_), renderer);
        gst_object_unref(renderer);
    }
    return true;
}

void TDirectShowGraph::configureSource() {
    GstCaps* caps = gst_caps_from_string("video/mpegts, systemstream=(boolean)true, packetsize=(int)188");
    g_object_set(source_, "caps", caps, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE,
                 "stream-type", 0 /* GST_APP_STREAM_TYPE_STREAM */, "max-bytes", static_cast<guint64>(8 << 20),
                 "block", FALSE, nullptr);
    gst_caps_unref(caps);
    // Drop the oldest bytes rather than grow without bound when the graph stalls.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(source_), "leaky-type"))
        g_object_set(source_, "leaky-type", 2 /* downstream */, nullptr);
}

GstElement* TDirectShowGraph::branchEnd(GstElement* pin, GstPad** openPad, bool& sometimes) {
    *openPad = nullptr;
    sometimes = false;
    GstElement* element = GST_ELEMENT(gst_object_ref(pin));
    for (int guard = 0; guard < 64; ++guard) {
        GstElement* next = nullptr;
        GstPad* unlinked = nullptr;
        bool hasSometimes = false;
        GstIterator* it = gst_element_iterate_src_pads(element);
        GValue item = G_VALUE_INIT;
        while (!next && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            auto* pad = GST_PAD(g_value_get_object(&item));
            if (GstPad* peer = gst_pad_get_peer(pad)) {
                GstElement* parent = gst_pad_get_parent_element(peer);
                // Through ghost pads of bins: take the bin itself as the next element.
                next = parent;
                gst_object_unref(peer);
            } else if (!unlinked) {
                unlinked = GST_PAD(gst_object_ref(pad));
            }
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        if (next) {
            if (unlinked)
                gst_object_unref(unlinked);
            gst_object_unref(element);
            element = next;
            continue;
        }
        if (unlinked) {
            *openPad = unlinked;
            return element;
        }
        for (GList* l = gst_element_class_get_pad_template_list(GST_ELEMENT_GET_CLASS(element)); l; l = l->next) {
            auto* templ = static_cast<GstPadTemplate*>(l->data);
            if (GST_PAD_TEMPLATE_DIRECTION(templ) == GST_PAD_SRC && GST_PAD_TEMPLATE_PRESENCE(templ) == GST_PAD_SOMETIMES)
                hasSometimes = true;
        }
        sometimes = hasSometimes;
        return element;
    }
    return element;
}

bool TDirectShowGraph::attachVideoRenderer(GstAppSink* sink) {
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &TDirectShowGraph::onNewSample;
    gst_app_sink_set_callbacks(sink, &callbacks, this, nullptr);
    GstCaps* caps = gst_app_sink_get_caps(sink);
    if (!caps) {
        caps = gst_caps_from_string("video/x-raw, format=(string){ I420, YV12 }");
        gst_app_sink_set_caps(sink, caps);
    }
    gst_caps_unref(caps);
    g_object_set(sink, "max-buffers", 2u, "drop", TRUE, "enable-last-sample", FALSE, "sync", TRUE, nullptr);
    return true;
}

namespace {

// Releases elements made but never added to a bin.
void dropElements(const std::vector<GstElement*>& elements) {
    for (GstElement* e : elements)
        if (e)
            gst_object_unref(gst_object_ref_sink(e));
}

// The open end gives decoded data already (caps within `rawCaps`, not ANY).
bool givesDecoded(GstPad* open, const char* rawCaps) {
    GstCaps* caps = gst_pad_query_caps(open, nullptr);
    GstCaps* raw = gst_caps_from_string(rawCaps);
    const bool decoded = caps && !gst_caps_is_any(caps) && gst_caps_is_subset(caps, raw);
    gst_caps_unref(raw);
    if (caps)
        gst_caps_unref(caps);
    return decoded;
}

// queue ! parser ! decoder for one codec, appended to `chain`; false with the missing
// element named in `detail`.
bool addDecoder(const char* parser, const QStringList& decoders, const QString& codec, std::vector<GstElement*>& chain,
                QString& detail, bool byContent = false) {
    if (!parser) {
        diagnostic(QStringLiteral("no decoder for the codec named by the file name"));
        return false;
    }
    GstElement* q = makeElement("queue");
    GstElement* p = makeElement(parser);
    GstElement* d = nullptr;
    for (const QString& name : decoders)
        if ((d = makeElement(name.toLatin1().constData())))
            break;
    if (!q || !p || !d) {
        dropElements({q, p, d});
        detail = !q   ? missingElementText(QStringLiteral("queue"), {QStringLiteral("queue")})
                 : !p ? missingElementText(codec + QStringLiteral(" parser"), {QString::fromLatin1(parser)})
                      : missingElementText(codec + QStringLiteral(" decoder"), decoders);
        return false;
    }
    g_object_set(q, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", static_cast<guint64>(3 * GST_SECOND),
                 nullptr);
    // One codec name covers forms that need different decoders (AAC in ADTS or LATM, AC-3
    // or E-AC-3): the decoder is then chosen by what the parser finds.
    if (byContent) {
        if (GstElement* automatic = makeElement("decodebin")) {
            dropElements({d});
            d = automatic;
        }
    }
    chain.insert(chain.end(), {q, p, d});
    return true;
}

bool hasSometimesSource(GstElement* element) {
    for (GList* l = gst_element_class_get_pad_template_list(GST_ELEMENT_GET_CLASS(element)); l; l = l->next) {
        auto* templ = static_cast<GstPadTemplate*>(l->data);
        if (GST_PAD_TEMPLATE_DIRECTION(templ) == GST_PAD_SRC && GST_PAD_TEMPLATE_PRESENCE(templ) == GST_PAD_SOMETIMES)
            return true;
    }
    return false;
}

// Moves `element` into `target` (out of the bin it is in, if another).
void moveInto(GstElement* element, GstBin* target) {
    GstObject* parent = gst_object_get_parent(GST_OBJECT(element));
    if (parent == GST_OBJECT(target)) {
        gst_object_unref(parent);
        return;
    }
    gst_object_ref(element);
    if (parent) {
        gst_bin_remove(GST_BIN(parent), element);
        gst_object_unref(parent);
    }
    gst_bin_add(target, element);
    gst_object_unref(element);
}

// Takes the sink a branch ends in as the renderer, dropping the one made before.
void adoptRenderer(GstElement*& renderer, GstElement* end) {
    if (end == renderer)
        return;
    if (renderer) {
        if (GstObject* parent = gst_object_get_parent(GST_OBJECT(renderer))) {
            gst_element_set_state(renderer, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(parent), renderer);
            gst_object_unref(parent);
        }
        gst_object_unref(renderer);
    }
    renderer = GST_ELEMENT(gst_object_ref(end));
}

}  // namespace

bool TDirectShowGraph::connectBranch(GstElement* end, GstPad* open, const std::vector<GstElement*>& chain,
                                     GstElement* renderer) {
    // Everything goes where the branch ends (the same bin), the renderer last.
    GstObject* parent = gst_object_get_parent(GST_OBJECT(end));
    GstBin* target = parent && GST_IS_BIN(parent) ? GST_BIN(parent) : GST_BIN(pipeline_);
    for (GstElement* e : chain)
        gst_bin_add(target, e);
    moveInto(renderer, target);
    if (parent)
        gst_object_unref(parent);
    bool ok = true;
    for (size_t i = 0; ok && i + 1 < chain.size(); ++i) {
        if (gst_element_link(chain[i], chain[i + 1]))
            continue;
        // An element whose output comes later (decodebin): link it when it comes.
        if (hasSometimesSource(chain[i])) {
            g_signal_connect(chain[i], "pad-added", G_CALLBACK(&TDirectShowGraph::onEndPadAdded), chain[i + 1]);
            laterLinks_.emplace_back(chain[i], chain[i + 1]);
        } else
            ok = false;
    }
    ok = ok && gst_element_link(chain.back(), renderer);
    if (ok && open) {
        GstPad* sinkPad = gst_element_get_static_pad(chain.front(), "sink");
        ok = GST_PAD_LINK_SUCCESSFUL(gst_pad_link(open, sinkPad));
        gst_object_unref(sinkPad);
    } else if (ok) {
        // Decodebin and its kin: link their streams when they come.
        g_signal_connect(end, "pad-added", G_CALLBACK(&TDirectShowGraph::onEndPadAdded), chain.front());
    }
    return ok;
}

void TDirectShowGraph::countAudioAt(GstElement* sink) {
    if (GstPad* pad = gst_element_get_static_pad(sink, "sink")) {
        gst_pad_add_probe(pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                          &TDirectShowGraph::onAudioBuffer, this, nullptr);
        gst_object_unref(pad);
    }
}

bool TDirectShowGraph::renderVideo(QString& detail) {
    GstPad* open = nullptr;
    bool sometimes = false;
    GstElement* end = branchEnd(videoPin_, &open, sometimes);
    const std::unique_ptr<GstElement, decltype(&gst_object_unref)> endRef(end, &gst_object_unref);
    const std::unique_ptr<GstPad, decltype(&gst_object_unref)> openRef(open, &gst_object_unref);
    if (!open && !sometimes) {
        // The branch ends in a sink of its own: an appsink there becomes the renderer.
        if (GST_IS_APP_SINK(end)) {
            adoptRenderer(videoRenderer_, end);
            attachVideoRenderer(GST_APP_SINK(videoRenderer_));
            videoRendererConnected_ = true;
        }
        return true;
    }
    std::vector<GstElement*> chain;
    // Sometimes pads (decodebin and its kin) are taken to give decoded pictures.
    if (open && !givesDecoded(open, "video/x-raw(ANY)") &&
        !addDecoder(parserOf(videoCodec_), decoderCandidates(videoCodec_), QString::fromLatin1(videoCodecName(videoCodec_)),
                    chain, detail))
        return false;
    GstElement* convert = makeElement("videoconvert");
    if (!convert) {
        dropElements(chain);
        detail = missingElementText(QStringLiteral("video converter"), {QStringLiteral("videoconvert")});
        return false;
    }
    chain.push_back(convert);
    if (!connectBranch(end, open, chain, videoRenderer_)) {
        diagnostic(QStringLiteral("the decoded pictures cannot be linked to the renderer"));
        return false;
    }
    attachVideoRenderer(GST_APP_SINK(videoRenderer_));
    videoRendererConnected_ = true;
    return true;
}

void TDirectShowGraph::onEndPadAdded(GstElement*, GstPad* pad, gpointer head) {
    auto* first = static_cast<GstElement*>(head);
    GstPad* sinkPad = gst_element_get_static_pad(first, "sink");
    if (sinkPad && !gst_pad_is_linked(sinkPad))
        gst_pad_link(pad, sinkPad);
    if (sinkPad)
        gst_object_unref(sinkPad);
}

GstElement* makeAudioSink() {
    const QByteArray wanted = qgetenv("VARKENDALE_AUDIO_SINK");
    GstElement* sink = nullptr;
    if (!wanted.isEmpty())
        sink = makeElement(wanted.constData(), "Default_DirectSound_Device");
    if (!sink)
        sink = makeElement("autoaudiosink", "Default_DirectSound_Device");
    if (!sink)
        sink = makeElement("fakesink", "Default_DirectSound_Device");
    if (sink && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "sync"))
        g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

bool TDirectShowGraph::renderAudio(QString& detail) {
    GstPad* open = nullptr;
    bool sometimes = false;
    GstElement* end = branchEnd(audioPin_, &open, sometimes);
    const std::unique_ptr<GstElement, decltype(&gst_object_unref)> endRef(end, &gst_object_unref);
    const std::unique_ptr<GstPad, decltype(&gst_object_unref)> openRef(open, &gst_object_unref);
    if (!open && !sometimes) {
        // Ends in a sink of its own: that is the audio renderer.
        adoptRenderer(audioRenderer_, end);
        countAudioAt(end);
        return true;
    }
    if (!open) {
        // A saved graph: the decoder's output is linked when it comes to the level element
        // of the file, whose chain ends in the renderer.
        if (GstElement* level = findByName({QStringLiteral("VOLUME")})) {
            GstPad* levelOpen = nullptr;
            bool levelSometimes = false;
            GstElement* tail = branchEnd(level, &levelOpen, levelSometimes);
            const bool endsInSink = !levelOpen && !levelSometimes && tail != level;
            if (endsInSink) {
                adoptRenderer(audioRenderer_, tail);
                countAudioAt(tail);
            }
            if (levelOpen)
                gst_object_unref(levelOpen);
            gst_object_unref(tail);
            gst_object_unref(level);
            if (endsInSink)
                return true;
        }
    }
    std::vector<GstElement*> chain;
    if (open && !givesDecoded(open, "audio/x-raw(ANY)") &&
        !addDecoder(parserOf(audioCodec_), decoderCandidates(audioCodec_), QString::fromLatin1(audioCodecName(audioCodec_)),
                    chain, detail, audioCodec_ == AudioCodecKind::Aac || audioCodec_ == AudioCodecKind::Ac3))
        return false;
    // Conversion, the level and the balance of the two channels.
    GstElement* convert = makeElement("audioconvert");
    GstElement* resample = makeElement("audioresample");
    GstElement* volume = makeElement("volume", "Volume");
    GstElement* panorama = makeElement("audiopanorama", "Balance");
    if (!convert || !resample || !volume) {
        dropElements({convert, resample, volume, panorama});
        dropElements(chain);
        detail = missingElementText(QStringLiteral("audio output element"),
                                    {QString::fromLatin1(!convert ? "audioconvert" : !resample ? "audioresample" : "volume")});
        return false;
    }
    chain.insert(chain.end(), {convert, resample, volume});
    if (panorama) {
        g_object_set(panorama, "method", 1 /* simple */, nullptr);
        chain.push_back(panorama);
    }
    if (!audioRenderer_) {
        audioRenderer_ = makeAudioSink();
        if (!audioRenderer_) {
            dropElements(chain);
            detail = missingElementText(QStringLiteral("audio sink"), {QStringLiteral("autoaudiosink")});
            return false;
        }
        gst_object_ref_sink(audioRenderer_);
    }
    if (!connectBranch(end, open, chain, audioRenderer_)) {
        diagnostic(QStringLiteral("the decoded sound cannot be linked to the audio renderer"));
        return false;
    }
    countAudioAt(audioRenderer_);
    return true;
}

GstPadProbeReturn TDirectShowGraph::onAudioBuffer(GstPad*, GstPadProbeInfo*, gpointer self) {
    static_cast<TDirectShowGraph*>(self)->audioBuffers_.fetch_add(1, std::memory_order_relaxed);
    return GST_PAD_PROBE_OK;
}

GstFlowReturn TDirectShowGraph::onNewSample(GstAppSink* sink, gpointer selfPtr) {
    auto* self = static_cast<TDirectShowGraph*>(selfPtr);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    std::shared_ptr<const VideoFrame> picture;
    if (caps && buffer && gst_video_info_from_caps(&info, caps)) {
        const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(&info);
        // The mapping lives as long as the picture does.
        std::shared_ptr<GstVideoFrame> mapped;
        auto* raw = new GstVideoFrame;
        if (gst_video_frame_map(raw, &info, buffer, GST_MAP_READ)) {
            mapped.reset(raw, [](GstVideoFrame* f) {
                gst_video_frame_unmap(f);
                delete f;
            });
        } else {
            delete raw;
        }
        if (!mapped) {
        } else if (format == GST_VIDEO_FORMAT_I420 || format == GST_VIDEO_FORMAT_YV12) {
            GstVideoFrame* f = mapped.get();
            VideoFrame::Planes planes;
            planes.y = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(f, 0));
            planes.u = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(f, 1));
            planes.v = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(f, 2));
            planes.yStride = GST_VIDEO_FRAME_COMP_STRIDE(f, 0);
            planes.uStride = GST_VIDEO_FRAME_COMP_STRIDE(f, 1);
            planes.vStride = GST_VIDEO_FRAME_COMP_STRIDE(f, 2);
            const bool bt709 = info.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT709 ||
                               (info.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_UNKNOWN && info.height > 576);
            picture = VideoFrame::fromI420(GST_VIDEO_FRAME_WIDTH(f), GST_VIDEO_FRAME_HEIGHT(f), planes,
                                           bt709 ? VideoFrame::Matrix::Bt709 : VideoFrame::Matrix::Bt601,
                                           info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255, mapped);
        } else if (format == GST_VIDEO_FORMAT_BGRx || format == GST_VIDEO_FORMAT_BGRA) {
            GstVideoFrame* f = mapped.get();
            const QImage wrapped(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(f, 0)), GST_VIDEO_FRAME_WIDTH(f),
                                 GST_VIDEO_FRAME_HEIGHT(f), GST_VIDEO_FRAME_PLANE_STRIDE(f, 0), QImage::Format_RGB32);
            picture = VideoFrame::fromImage(wrapped);  // a copy: the mapping can go
        }
    }
    if (picture) {
        {
            std::lock_guard lock(self->imageMutex_);
            self->image_ = picture;
        }
        self->videoFrames_.fetch_add(1, std::memory_order_relaxed);
        if (self->panelLink)
            self->panelLink->present(picture);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void TDirectShowGraph::onPadAdded(GstElement*, GstPad* pad, gpointer selfPtr) {
    auto* self = static_cast<TDirectShowGraph*>(selfPtr);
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

bool TDirectShowGraph::build(bool useGraphFile, bool saveGraphFile, const QString& fileName, bool addToRot,
                             QString& error, bool& shownAtOnce) {
    shownAtOnce = false;
    fileName_ = fileName;
    // The codec pair from the name: the video name from its 7th character (over 5 characters
    // "MPEG2", over 4 "H264" and "H265"), the audio name the 3 characters before the last 4.
    const QString videoName = fileName.mid(6).toUpper();
    const QString audioName = fileName.size() >= 7 ? fileName.mid(fileName.size() - 7, 3).toUpper() : QString();
    VideoCodecKind pinVideo = VideoCodecKind::None;
    if (videoName.left(5) == QLatin1String("MPEG2"))
        pinVideo = VideoCodecKind::Mpeg2;
    else if (videoName.left(4) == QLatin1String("H264"))
        pinVideo = VideoCodecKind::H264;
    else if (videoName.left(4) == QLatin1String("H265"))
        pinVideo = VideoCodecKind::H265;
    AudioCodecKind pinAudio = audioCodecFromName(audioName.toStdString());
    // What the selector's PMT declares: the pin's codec, or MPEG-1 for a name holding it (a
    // template may decode what the hand-built graph has no pin for).
    videoCodec_ = pinVideo != VideoCodecKind::None ? pinVideo
                  : videoName.left(5) == QLatin1String("MPEG1") ? VideoCodecKind::Mpeg1
                                                                 : VideoCodecKind::None;
    audioCodec_ = pinAudio;
    selector_.setCodecs(videoCodec_, audioCodec_);

    auto failAtOnce = [&](const QString& text) {
        platform::showMessage(text, platform::MessageIcon::Error);
        shownAtOnce = true;
        return false;
    };

    // 2. The filter graph manager.
    pipeline_ = gst_pipeline_new("Filter_Graph");
    if (!pipeline_) {
        error = QStringLiteral("Filter graph creation error.");
        return false;
    }
    gst_object_ref_sink(pipeline_);
    bus_ = gst_element_get_bus(pipeline_);

    // 3. Registration for outside inspection: the DOT dump.
    if (addToRot) {
        if (addGraphToRot()) {
            rotEntry_ = 1;
        } else {
            rotEntry_ = -1;
            error = QStringLiteral("Filter graph could not be added to the ROT.");
        }
    }

    // 4. The video renderer (the appsink the video panel paints from).
    videoRenderer_ = makeElement("appsink", "Video_Mixing_Renderer");
    if (!videoRenderer_) {
        error = QStringLiteral("Could not use the Video Mixing Renderer.");
        return false;
    }
    gst_object_ref_sink(videoRenderer_);
    if (!gst_bin_add(GST_BIN(pipeline_), videoRenderer_)) {
        error = QStringLiteral("Could not add \"Video Mixing Renderer\" filter.");
        return false;
    }

    // 5. From the template file, or 6. by hand.
    const QString templatePath = useGraphFile ? findFileNoCase(graphTemplateDirectory(), fileName) : QString();
    if (!templatePath.isEmpty()) {
        QString detail;
        if (!loadGraphFromFile(templatePath, detail)) {
            error = fileName + QStringLiteral(" file not loaded (missing/invalid/incorrect).");
            if (!detail.isEmpty())
                error += QLatin1Char('\n') + detail;
            return false;
        }
        fromFile_ = true;
        demux_ = findByName({QStringLiteral("MPEG-2 DEMULTIPLEXER"), QStringLiteral("MPEG-2 DEMULTIPLEXER 0000")});
        source_ = findByName({QStringLiteral("UNIVERSAL SOURCE")});
    } else {
        // 6.1 The push source.
        source_ = makeElement("appsrc", "Universal_Source");
        if (!source_) {
            error = QStringLiteral("Could not use the Universal Source filter.");
            return false;
        }
        gst_object_ref_sink(source_);
        if (!gst_bin_add(GST_BIN(pipeline_), source_)) {
            error = QStringLiteral("Could not add \"Universal Source\" filter.");
            return false;
        }
        // 6.2 The audio renderer.
        audioRenderer_ = makeAudioSink();
        if (!audioRenderer_) {
            error = QStringLiteral("Could not use the AudioRenderer filter.");
            return false;
        }
        gst_object_ref_sink(audioRenderer_);
        if (!gst_bin_add(GST_BIN(pipeline_), audioRenderer_)) {
            error = QStringLiteral("Could not add \"DirectSound Audio Renderer\" filter.");
            return false;
        }
        // 6.3 The demultiplexer.
        demux_ = makeElement("tsdemux", "MPEG-2_Demultiplexer");
        if (!demux_) {
            error = QStringLiteral("Could not use the MPEG-2 Demultiplexer filter.");
            if (!elementAvailable("tsdemux"))
                error += QLatin1Char('\n') + missingElementText(QStringLiteral("demultiplexer"), {QStringLiteral("tsdemux")});
            return false;
        }
        gst_object_ref_sink(demux_);
        if (!gst_bin_add(GST_BIN(pipeline_), demux_)) {
            error = QStringLiteral("Could not add \"MPEG-2 Demultiplexer\" filter.");
            return false;
        }
        // 6.4 The audio output pin, with the media type of the audio name (none for a name
        // that matches no codec).
        auto makePin = [this](const char* name, const char* caps) -> GstElement* {
            GstElement* pin = makeElement("capsfilter", name);
            if (!pin)
                return nullptr;
            gst_object_ref_sink(pin);
            GstCaps* c = gst_caps_from_string(caps);
            g_object_set(pin, "caps", c, nullptr);
            gst_caps_unref(c);
            gst_bin_add(GST_BIN(pipeline_), pin);
            return pin;
        };
        if (const char* caps = pinCapsOf(pinAudio); caps && !(audioPin_ = makePin("Audio", caps))) {
            return failAtOnce(pinAudio == AudioCodecKind::Mpa
                                  ? QStringLiteral("Could not create the audio output pin for the MPEG-2 Demultiplexer.")
                              : pinAudio == AudioCodecKind::Aac
                                  ? QStringLiteral("Could not create the AAC audio output pin for the MPEG-2 Demultiplexer.")
                                  : QStringLiteral("Could not create the AC3 audio output pin for the MPEG-2 Demultiplexer."));
        }
        // 6.5 The video output pin.
        if (const char* caps = pinCapsOf(pinVideo); caps && !(videoPin_ = makePin("Video", caps))) {
            return failAtOnce(pinVideo == VideoCodecKind::Mpeg2
                                  ? QStringLiteral("Could not create the Mpeg2 video output pin for the MPEG-2 Demultiplexer.")
                              : pinVideo == VideoCodecKind::H264
                                  ? QStringLiteral("Could not create the H264 video output pin for the MPEG-2 Demultiplexer.")
                                  : QStringLiteral("Could not create the H265 video output pin for the MPEG-2 Demultiplexer."));
        }
        // 6.6 Source "Output" to demultiplexer "MPEG-2 Stream".
        GstPad* out = gst_element_get_static_pad(source_, "src");
        GstPad* in = gst_element_get_static_pad(demux_, "sink");
        bool linked = false;
        if (!out || !in)
            error = QStringLiteral("Could not find correct pins Universal Source/MPEG-2 Demultiplexer.");
        else if (!(linked = !sourceLinkRefused.load() && GST_PAD_LINK_SUCCESSFUL(gst_pad_link(out, in))))
            error = QStringLiteral("Could not connect pins Universal Source/MPEG-2 Demultiplexer.");
        if (out)
            gst_object_unref(out);
        if (in)
            gst_object_unref(in);
        if (!linked)
            return false;
    }

    // 7. The filters and interfaces the graph works through.
    if (!demux_) {
        error = QStringLiteral("Filter \"MPEG-2 Demultiplexer\" not found.");
        return false;
    }
    if (!source_) {
        error = QStringLiteral("Filter \"Universal Source\" not found.");
        return false;
    }
    if (!GST_IS_APP_SRC(source_)) {
        error = QStringLiteral("Filter \"Universal Source\" interface not found.");
        return false;
    }
    configureSource();
    if (!GST_IS_PIPELINE(pipeline_)) {
        error = QStringLiteral("Filter media control interface not found.");
        return false;
    }

    // 8. The demultiplexer's pins.
    if (!videoPin_)
        videoPin_ = findByName({QStringLiteral("2"), QStringLiteral("VIDEO")});
    if (!videoPin_)
        return failAtOnce(QStringLiteral("Filter demultiplexer video pin not found."));
    if (!audioPin_)
        audioPin_ = findByName({QStringLiteral("3"), QStringLiteral("AUDIO")});
    if (!audioPin_)
        return failAtOnce(QStringLiteral("Filter demultiplexer audio pin not found."));
    padAddedId_ = g_signal_connect(demux_, "pad-added", G_CALLBACK(&TDirectShowGraph::onPadAdded), this);

    // 9. Render both pins: decoders and renderers.
    QString detail;
    if (!renderVideo(detail)) {
        error = QStringLiteral("Impossible to render Video.");
        if (!detail.isEmpty())
            error += QLatin1Char(' ') + detail;
        return false;
    }
    detail.clear();
    if (!renderAudio(detail)) {
        error = QStringLiteral("Impossible to render Audio.");
        if (!detail.isEmpty())
            error += QLatin1Char(' ') + detail;
        return false;
    }
    if (volume_ == nullptr)
        volume_ = findByFactory("volume");
    if (panorama_ == nullptr)
        panorama_ = findByFactory("audiopanorama");

    // 10. The graph's own clock choice.
    gst_pipeline_auto_clock(GST_PIPELINE(pipeline_));

    // 12. The native video size and the video position.
    if (!videoRendererConnected_) {
        error = QStringLiteral("get native Videosize raté.");
    } else if (panelLink) {
        if (VideoPanel* panel = owner.data())
            panel->update();
    }

    // The graph is left stopped (ready); the first PID mapping runs it.
    if (gst_element_set_state(pipeline_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        throw std::runtime_error("the graph does not start");
    // A live graph whose video or audio PID carries nothing must still run: no sink waits
    // for a first buffer (sinks inside bins such as autoaudiosink exist from READY on).
    forEachSink(pipeline_, [](GstElement* sink) { g_object_set(sink, "async", FALSE, nullptr); });
    applyAudioLevel(audioLevel.load());

    // 13. Save the graph.
    if (saveGraphFile) {
        const QString path = QDir(graphSaveDirectory()).filePath(QStringLiteral("New") + fileName);
        QFile file(path);
        bool saved = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (saved) {
            const QByteArray text = describe().toUtf8();
            saved = file.write(text) == text.size() && file.flush();
            file.close();
        }
        if (!saved) {
            // Shown here; the error text is left as it was (shown at the end when not empty).
            platform::showMessage(QStringLiteral("impossible to save the graph."), platform::MessageIcon::Error);
            return false;
        }
    }
    writeDot();
    watcher_ = std::make_unique<GraphWatcher>(this);
    return true;
}

bool TDirectShowGraph::setBuffer(uint32_t byteCount) {
    if (byteCount == 0 || byteCount % TsPacketSize != 0 || byteCount > 64u * 1316u)
        return false;
    std::lock_guard lock(feedMutex_);
    bufferSize_ = byteCount;
    feedOut_.reserve(byteCount + 4 * TsPacketSize);
    return true;
}

bool TDirectShowGraph::sendData(const uint8_t* buffer, uint32_t byteCount) {
    if (!buffer && byteCount > 0)
        return false;
    std::lock_guard lock(feedMutex_);
    feedOut_.clear();
    selector_.process(buffer, byteCount, feedOut_);
    if (feedOut_.empty())
        return true;
    GstBuffer* out = gst_buffer_new_allocate(nullptr, feedOut_.size(), nullptr);
    if (!out)
        return false;
    gst_buffer_fill(out, 0, feedOut_.data(), feedOut_.size());
    const GstFlowReturn result = gst_app_src_push_buffer(GST_APP_SRC(source_), out);
    // While the graph is stopped the source refuses data (flushing): not an error, but the
    // tables that went with it are put out again when the graph runs.
    if (result == GST_FLOW_FLUSHING)
        selector_.repeatTables();
    return result == GST_FLOW_OK || result == GST_FLOW_FLUSHING;
}

bool TDirectShowGraph::setNewPids(int videoPid, int audioPid) {
    running_.store(false);
    if (gst_element_set_state(pipeline_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        return false;
    activeVideoPid_ = isStreamPid(videoPid) ? videoPid : -1;
    activeAudioPid_ = isStreamPid(audioPid) ? audioPid : -1;
    selector_.setPids(activeVideoPid_, activeAudioPid_);
    selector_.restart();
    const auto s = selector_.stats();
    lastVideoPackets_ = s.videoPackets;
    lastAudioPackets_ = s.audioPackets;
    runStartMs_ = lastVideoDataMs_ = lastAudioDataMs_ = nowMs();
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return false;
    running_.store(true);
    dotDirty_.store(true);
    return true;
}

bool TDirectShowGraph::applyAudioLevel(uint32_t level) {
    if (!volume_)
        return audioRenderer_ == nullptr;  // no audio branch at all: nothing to set
    const double left = (level & 0xFFFF) / 65535.0;
    const double right = (level >> 16) / 65535.0;
    const double loudest = std::max(left, right);
    g_object_set(volume_, "volume", loudest, nullptr);
    if (panorama_) {
        // "simple" panning: a negative value lowers the right channel, a positive the left.
        double pan = 0.0;
        if (loudest > 0.0 && left != right)
            pan = left > right ? -(1.0 - right / left) : (1.0 - left / right);
        g_object_set(panorama_, "panorama", static_cast<gfloat>(pan), nullptr);
    }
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
    const QSize size = nativeSize();
    s.videoWidth = size.width();
    s.videoHeight = size.height();
    s.notice = notice_;
    {
        std::lock_guard lock(errorMutex_);
        s.lastError = lastError_;
    }
    s.dotFile = rotEntry_ != -1 ? dotFile_ : QString();
    return s;
}

void TDirectShowGraph::watch() {
    // Bus messages: errors and warnings, state changes (for the DOT dump).
    while (GstMessage* msg = gst_bus_pop_filtered(
               bus_, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_WARNING | GST_MESSAGE_STATE_CHANGED |
                                                 GST_MESSAGE_ELEMENT))) {
        switch (GST_MESSAGE_TYPE(msg)) {
        case GST_MESSAGE_ERROR:
        case GST_MESSAGE_WARNING: {
            GError* err = nullptr;
            gchar* debug = nullptr;
            if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR)
                gst_message_parse_error(msg, &err, &debug);
            else
                gst_message_parse_warning(msg, &err, &debug);
            const QString text = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(err ? err->message : "?"),
                                                               QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(msg))));
            const bool isError = GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR;
            // The audio output's fall-back to a silent sink is no playback error.
            if (isError) {
                std::lock_guard lock(errorMutex_);
                lastError_ = text;
            }
            std::fprintf(stderr, "playback %s: %s\n", isError ? "error" : "warning", text.toLocal8Bit().constData());
            if (err)
                g_error_free(err);
            g_free(debug);
            break;
        }
        case GST_MESSAGE_STATE_CHANGED:
            if (GST_MESSAGE_SRC(msg) == GST_OBJECT(pipeline_))
                dotDirty_.store(true);
            break;
        case GST_MESSAGE_ELEMENT:
            if (const GstStructure* s = gst_message_get_structure(msg);
                s && gst_structure_has_name(s, "missing-plugin")) {
                std::lock_guard lock(errorMutex_);
                lastError_ = QStringLiteral("missing GStreamer plugin: %1")
                                 .arg(QString::fromUtf8(gst_structure_get_string(s, "detail") ? gst_structure_get_string(s, "detail") : "?"));
            }
            break;
        default: break;
        }
        gst_message_unref(msg);
    }
    if (dotDirty_.exchange(false))
        writeDot();

    // Silence watch: a mapped PID that has carried nothing for two seconds says so.
    QStringList notes;
    if (running_.load()) {
        const qint64 now = nowMs();
        const auto s = selector_.stats();
        if (s.videoPackets != lastVideoPackets_) {
            lastVideoPackets_ = s.videoPackets;
            lastVideoDataMs_ = now;
        }
        if (s.audioPackets != lastAudioPackets_) {
            lastAudioPackets_ = s.audioPackets;
            lastAudioDataMs_ = now;
        }
        if (activeVideoPid_ >= 0 && now - lastVideoDataMs_ >= 2000)
            notes << QStringLiteral("No data on video PID %1 (0x%2)").arg(activeVideoPid_).arg(activeVideoPid_, 4, 16, QLatin1Char('0'));
        if (activeAudioPid_ >= 0 && now - lastAudioDataMs_ >= 2000)
            notes << QStringLiteral("No data on audio PID %1 (0x%2)").arg(activeAudioPid_).arg(activeAudioPid_, 4, 16, QLatin1Char('0'));
        std::lock_guard lock(errorMutex_);
        if (!lastError_.isEmpty())
            notes << QStringLiteral("Playback error: ") + lastError_;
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

// ---------------------------------------------------------------------------------------
// The saved-graph form: the pipeline as a gst-launch description
// ---------------------------------------------------------------------------------------

QString quoteValue(const QString& value) {
    bool plain = !value.isEmpty();
    for (QChar c : value)
        if (c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char(',') ||
            c == QLatin1Char(';') || c == QLatin1Char('!') || c == QLatin1Char('(') || c == QLatin1Char(')') ||
            c == QLatin1Char('\\') || c == QLatin1Char('=') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            plain = false;
    if (plain)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString describeElement(GstElement* element) {
    GstElementFactory* factory = gst_element_get_factory(element);
    QString text = QString::fromUtf8(factory ? GST_OBJECT_NAME(factory) : "bin");
    text += QStringLiteral(" name=") + quoteValue(QString::fromUtf8(GST_OBJECT_NAME(element)));
    guint count = 0;
    GParamSpec** params = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count);
    for (guint i = 0; i < count; ++i) {
        GParamSpec* param = params[i];
        if ((param->flags & G_PARAM_READWRITE) != G_PARAM_READWRITE || (param->flags & G_PARAM_DEPRECATED))
            continue;
        if (g_strcmp0(param->name, "name") == 0 || g_strcmp0(param->name, "parent") == 0)
            continue;
        if (param->owner_type == GST_TYPE_OBJECT || param->owner_type == G_TYPE_OBJECT)
            continue;
        GValue value = G_VALUE_INIT;
        g_value_init(&value, param->value_type);
        g_object_get_property(G_OBJECT(element), param->name, &value);
        if (!g_param_value_defaults(param, &value)) {
            // Caps as gst-launch writes them; other values in their serialised form.
            gchar* s = G_VALUE_HOLDS(&value, GST_TYPE_CAPS) && gst_value_get_caps(&value)
                           ? gst_caps_to_string(gst_value_get_caps(&value))
                           : gst_value_serialize(&value);
            if (s) {
                text += QLatin1Char(' ') + QString::fromUtf8(param->name) + QLatin1Char('=') +
                        quoteValue(QString::fromUtf8(s));
                g_free(s);
            }
        }
        g_value_unset(&value);
    }
    g_free(params);
    return text;
}

QString TDirectShowGraph::describe() {
    if (!pipeline_)
        return {};
    // The elements in order, sources first (the sorted iterator lists sinks first).
    std::vector<GstElement*> elements;
    GstIterator* it = gst_bin_iterate_sorted(GST_BIN(pipeline_));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        elements.push_back(GST_ELEMENT(gst_object_ref(g_value_get_object(&item))));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    std::reverse(elements.begin(), elements.end());

    auto isAlways = [](GstPad* pad) {
        GstPadTemplate* t = GST_PAD_PAD_TEMPLATE(pad);
        return t && GST_PAD_TEMPLATE_PRESENCE(t) == GST_PAD_ALWAYS;
    };
    struct Link {
        GstElement* from;
        QString fromPad;
        GstElement* to;
        QString toPad;
        bool always;
    };
    // Every link from each element's source pads.
    std::vector<Link> allLinks;
    for (GstElement* e : elements) {
        GstIterator* pads = gst_element_iterate_src_pads(e);
        GValue v = G_VALUE_INIT;
        while (gst_iterator_next(pads, &v) == GST_ITERATOR_OK) {
            auto* pad = GST_PAD(g_value_get_object(&v));
            if (GstPad* peer = gst_pad_get_peer(pad)) {
                if (GstElement* to = gst_pad_get_parent_element(peer)) {
                    allLinks.push_back({e, QString::fromUtf8(GST_OBJECT_NAME(pad)), to,
                                        QString::fromUtf8(GST_OBJECT_NAME(peer)), isAlways(pad) && isAlways(peer)});
                    gst_object_unref(to);  // still held by the pipeline
                }
                gst_object_unref(peer);
            }
            g_value_reset(&v);
        }
        g_value_unset(&v);
        gst_iterator_free(pads);
    }
    auto linksFrom = [&](GstElement* e) {
        std::vector<const Link*> out;
        for (const Link& l : allLinks)
            if (l.from == e)
                out.push_back(&l);
        return out;
    };
    auto linksInto = [&](GstElement* e) {
        int n = 0;
        for (const Link& l : allLinks)
            if (l.to == e)
                ++n;
        return n;
    };
    std::set<GstElement*> written;
    std::set<const Link*> chained;
    QStringList lines;
    lines << QStringLiteral("# Varkendale playback graph \"%1\" (gst-launch-1.0 syntax)").arg(fileName_);
    for (GstElement* start : elements) {
        if (written.count(start))
            continue;
        QString line = describeElement(start);
        written.insert(start);
        GstElement* current = start;
        for (;;) {
            const auto out = linksFrom(current);
            if (out.size() != 1)
                break;
            const Link* l = out.front();
            // A plain "a ! b" link: always pads on both sides, b fed by this link only.
            if (!l->always || written.count(l->to) || linksInto(l->to) != 1 ||
                GST_OBJECT_PARENT(l->to) != GST_OBJECT_PARENT(current))
                break;
            line += QStringLiteral(" ! ") + describeElement(l->to);
            written.insert(l->to);
            chained.insert(l);
            current = l->to;
        }
        lines << line;
    }
    // The other links by pad name. The demultiplexer's streams are linked by the graph when
    // it runs; other pads that come and go (a decoder chosen by content) are written as links
    // made when the pad comes.
    for (const Link& l : allLinks) {
        if (chained.count(&l) || l.from == demux_)
            continue;
        GstPad* pad = gst_element_get_static_pad(l.from, l.fromPad.toUtf8().constData());
        const bool dynamic = !pad || !isAlways(pad);
        if (pad)
            gst_object_unref(pad);
        lines << QStringLiteral("%1.%2 ! %3.%4")
                     .arg(QString::fromUtf8(GST_OBJECT_NAME(l.from)), dynamic ? QString() : l.fromPad,
                          QString::fromUtf8(GST_OBJECT_NAME(l.to)), l.toPad);
    }
    for (const auto& [from, to] : laterLinks_) {
        const bool made = std::any_of(allLinks.begin(), allLinks.end(),
                                      [&](const Link& l) { return l.from == from && l.to == to; });
        if (!made)
            lines << QStringLiteral("%1. ! %2.sink").arg(QString::fromUtf8(GST_OBJECT_NAME(from)),
                                                         QString::fromUtf8(GST_OBJECT_NAME(to)));
    }
    for (GstElement* e : elements)
        gst_object_unref(e);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// ---------------------------------------------------------------------------------------
// The one graph (PlaybackGraph) and its operations
// ---------------------------------------------------------------------------------------

std::shared_mutex graphMutex;       // guards `playbackGraph` (the pointer)
TDirectShowGraph* playbackGraph = nullptr;
std::atomic<uint64_t> graphBuilds{0};

// Takes the graph out of the global (nobody can enter it from then on) and frees it on the
// GUI thread, without waiting there.
void freeGraph(TDirectShowGraph* graph) {
    if (!graph)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        delete graph;
        return;
    }
    QMetaObject::invokeMethod(app, [graph] { delete graph; }, Qt::QueuedConnection);
}

TDirectShowGraph* detach(TDirectShowGraph* expected = nullptr) {
    std::unique_lock lock(graphMutex);
    if (expected && playbackGraph != expected)
        return nullptr;
    TDirectShowGraph* graph = playbackGraph;
    playbackGraph = nullptr;
    return graph;
}

bool ensureGstreamer() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        GError* err = nullptr;
        ok = gst_init_check(nullptr, nullptr, &err);
        if (err) {
            std::fprintf(stderr, "GStreamer: %s\n", err->message);
            g_error_free(err);
        }
    });
    return ok;
}

}  // namespace

bool CreateDirectShowGraph(VideoPanel* owner, bool useGraphFile, bool saveGraphFile, const QString& fileName,
                           bool addToRot, QString& errorText) {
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
        graph.reset();
        platform::showMessage(QStringLiteral("DirectShow Start error --> verify your video.grf file"),
                              platform::MessageIcon::Error);
        return false;
    }
    if (shownAtOnce)
        return false;
    if (!errorText.isEmpty())
        platform::showMessage(errorText, ok ? platform::MessageIcon::Warning : platform::MessageIcon::Error);
    if (!ok)
        return false;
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
    // The graph is freed only on this (the GUI) thread, so it stays valid here.
    if (!graph->setNewPids(videoPid, audioPid)) {
        freeGraph(detach(graph));
        platform::showMessage(QStringLiteral("Mpeg2DemultiplexerSetNewPids error"), platform::MessageIcon::Error);
    }
}

void ResizeVideoWindow(int& width, int& height, bool windowless) {
    TDirectShowGraph* graph = nullptr;
    {
        std::shared_lock lock(graphMutex);
        graph = playbackGraph;
    }
    if (!graph)
        return;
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
    audioLevel.store(level);
    std::shared_lock lock(graphMutex);
    return playbackGraph ? playbackGraph->applyAudioLevel(level) : true;
}

// The feed (stream/playback_feed.h), on the reader thread.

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
        platform::showMessage(QStringLiteral("UniversalSourceSetBuffer \"No Graph\""));
        return;
    }
    if (!ok) {
        freeGraph(detach(graph));
        platform::showMessage(QStringLiteral("UniversalSource Buffer issue => stop"), platform::MessageIcon::Error);
    }
}

void UniversalSourceSendData(const uint8_t* buffer, uint32_t byteCount) {
    bool ok = true;
    TDirectShowGraph* graph = nullptr;
    {
        std::shared_lock lock(graphMutex);
        graph = playbackGraph;
        if (graph)
            ok = graph->sendData(buffer, byteCount);
    }
    if (!graph) {
        platform::showMessage(QStringLiteral("UniversalSourceSendData \"No Graph\""));
        return;
    }
    if (!ok) {
        freeGraph(detach(graph));
        platform::showMessage(QStringLiteral("UniversalSourceSendData stop"), platform::MessageIcon::Error);
    }
}

}  // namespace stream
