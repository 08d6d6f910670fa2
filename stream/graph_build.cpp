#include "stream/directshow_graph.h"

#include "platform/file_names.h"
#include "platform/notifier.h"
#include "stream/codec_elements.h"
#include "stream/graph_files.h"
#include "stream/gst_elements.h"
#include "stream/gst_packages.h"
#include "stream/playback_volume.h"

#include <QDir>

#include <gst/app/gstappsrc.h>

#include <atomic>
#include <stdexcept>

// Building the graph: CreateDirectShowGraph's steps, from a template file or by hand, and
// the rendering of each pin's branch down to our renderers.

namespace stream {

namespace {

std::atomic<bool> sourceLinkRefused{false};

}  // namespace

namespace playback_testing {
void refuseSourceLink(bool refuse) { sourceLinkRefused.store(refuse); }
}  // namespace playback_testing

bool TDirectShowGraph::loadGraphFromFile(const QString& path, QString& detail) {
    GstElement* parsed = readGraphTemplate(path, detail);
    if (!parsed)
        return false;
    // The loaded graph takes the place of the empty one; the renderer made before moves in.
    GstElement* renderer = videoRenderer_;
    if (renderer) {
        gst_object_ref(renderer);
        gst_bin_remove(GST_BIN(pipeline_), renderer);
    }
    gst_object_unref(bus_);
    gst_object_unref(pipeline_);
    pipeline_ = parsed;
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
    g_object_set(source_, "caps", caps, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", FALSE,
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
    if (GstPad* pad = gst_element_get_static_pad(GST_ELEMENT(sink), "sink")) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &TDirectShowGraph::onPictureDecoded, this, nullptr);
        gst_object_unref(pad);
    }
    return true;
}

namespace {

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
        logGraphFault(QStringLiteral("no decoder for the codec named by the file name"));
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
        logGraphFault(QStringLiteral("the decoded pictures cannot be linked to the renderer"));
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
        if (GstElement* level = findByName(pipeline_, {QStringLiteral("VOLUME")})) {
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
        audioRenderer_ = makeAudioSink("Default_DirectSound_Device");
        if (!audioRenderer_) {
            dropElements(chain);
            detail = missingElementText(QStringLiteral("audio sink"), {QStringLiteral("autoaudiosink")});
            return false;
        }
        gst_object_ref_sink(audioRenderer_);
    }
    if (!connectBranch(end, open, chain, audioRenderer_)) {
        logGraphFault(QStringLiteral("the decoded sound cannot be linked to the audio renderer"));
        return false;
    }
    countAudioAt(audioRenderer_);
    return true;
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
    if (addToRot && !dot_.add(pipeline_))
        error = QStringLiteral("Filter graph could not be added to the ROT.");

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
    const QString templatePath = useGraphFile ? platform::findFileNoCase(graphTemplateDirectory(), fileName) : QString();
    if (!templatePath.isEmpty()) {
        QString detail;
        if (!loadGraphFromFile(templatePath, detail)) {
            error = fileName + QStringLiteral(" file not loaded (missing/invalid/incorrect).");
            if (!detail.isEmpty())
                error += QLatin1Char('\n') + detail;
            return false;
        }
        fromFile_ = true;
        demux_ = findByName(pipeline_, {QStringLiteral("MPEG-2 DEMULTIPLEXER"), QStringLiteral("MPEG-2 DEMULTIPLEXER 0000")});
        source_ = findByName(pipeline_, {QStringLiteral("UNIVERSAL SOURCE")});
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
        audioRenderer_ = makeAudioSink("Default_DirectSound_Device");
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
        videoPin_ = findByName(pipeline_, {QStringLiteral("2"), QStringLiteral("VIDEO")});
    if (!videoPin_)
        return failAtOnce(QStringLiteral("Filter demultiplexer video pin not found."));
    if (!audioPin_)
        audioPin_ = findByName(pipeline_, {QStringLiteral("3"), QStringLiteral("AUDIO")});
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
        volume_ = findByFactory(pipeline_, "volume");
    if (panorama_ == nullptr)
        panorama_ = findByFactory(pipeline_, "audiopanorama");

    // 10. The graph's own clock choice.
    gst_pipeline_auto_clock(GST_PIPELINE(pipeline_));

    // 12. The native video size and the video position.
    if (!videoRendererConnected_) {
        error = QStringLiteral("get native Videosize raté.");
    } else if (panelLink) {
        if (VideoPanel* panel = owner.data())
            panel->update();
    }

    // The graph is left stopped; the first PID mapping makes it ready (the audio output
    // opened) and runs it, on the graph worker.
    applyAudioLevel(playbackAudioLevel());

    // 13. Save the graph.
    if (saveGraphFile) {
        const QString path = QDir(graphSaveDirectory()).filePath(QStringLiteral("New") + fileName);
        if (!writeGraphFile(path, describe())) {
            // Shown here; the error text is left as it was (shown at the end when not empty).
            platform::showMessage(QStringLiteral("impossible to save the graph."), platform::MessageIcon::Error);
            return false;
        }
    }
    dot_.write(pipeline_);
    watcher_ = std::make_unique<GraphWatcher>([this] { watch(); });
    return true;
}

}  // namespace stream
