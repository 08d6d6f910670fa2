#include "stream/wave_sound.h"

#include "platform/queued_call.h"
#include "stream/gst_elements.h"

#include <QCoreApplication>

#include <gst/app/gstappsrc.h>

#include <atomic>
#include <cstdint>
#include <optional>

namespace stream {

namespace {

struct Sound {
    GstElement* pipeline = nullptr;
    uint64_t id = 0;
};

// The sound playing, owned by the GUI thread.
Sound current;
uint64_t lastId = 0;
QString lastSinkFactory;
std::atomic<int> live{0};

void release(GstElement* element) {
    if (!element)
        return;
    gst_element_set_state(element, GST_STATE_NULL);
    dropElements({element});
}

void freeCurrent() {
    if (!current.pipeline)
        return;
    release(current.pipeline);
    current = {};
    live.fetch_sub(1);
}

void finished(uint64_t id) {
    if (current.id == id)
        freeCurrent();
}

// On a streaming thread: the end of the sound or a failure frees it on the GUI thread.
GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    const auto type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
        const uint64_t id = GPOINTER_TO_SIZE(data);
        if (QCoreApplication* app = QCoreApplication::instance())
            platform::postQueued(app, [id] { finished(id); });
    }
    return GST_BUS_DROP;
}

// A sink of `factory` that plays in time.
GstElement* timedSink(const char* factory) {
    GstElement* sink = makeElement(factory, "Wave_Sound_Device");
    if (sink && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "sync"))
        g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// A sink that plays nothing, in time.
GstElement* silentSink() { return timedSink("fakesink"); }

QString factoryOf(GstElement* element) {
    GstElementFactory* f = gst_element_get_factory(element);
    return f ? QString::fromUtf8(GST_OBJECT_NAME(f)) : QString();
}

// The factory of the sink that plays: the automatic sink's choice inside it.
QString playingFactory(GstElement* sink) {
    QString chosen = factoryOf(sink);
    if (GST_IS_BIN(sink))
        forEachSink(sink, [&](GstElement* inner) { chosen = factoryOf(inner); });
    return chosen;
}

// The output's sink as chosen for the setting it was made under: the automatic sink probes
// the devices (and their libraries complain on stderr) once, later sounds take its choice.
struct OutputChoice {
    QByteArray setting;
    QByteArray factory;
};
std::optional<OutputChoice> output;

GstElement* makeOutput() {
    const QByteArray setting = qgetenv("VARKENDALE_AUDIO_SINK");
    if (output && output->setting == setting)
        if (GstElement* sink = timedSink(output->factory.constData()))
            return sink;
    GstElement* sink = makeAudioSink("Wave_Sound_Device");
    if (!sink || gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        release(sink);
        return nullptr;
    }
    output = OutputChoice{setting, playingFactory(sink).toUtf8()};
    return sink;
}

// The audio output, or a silent sink when that cannot be opened.
GstElement* openSink() {
    GstElement* sink = makeOutput();
    if (sink && gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE)
        return sink;
    release(sink);
    return silentSink();
}

GstElement* buildPipeline(GstElement* sink, GstElement** source) {
    GstElement* src = makeElement("appsrc");
    GstElement* parse = makeElement("wavparse");
    GstElement* convert = makeElement("audioconvert");
    GstElement* resample = makeElement("audioresample");
    if (!src || !parse || !convert || !resample || !sink) {
        dropElements({src, parse, convert, resample});
        release(sink);
        return nullptr;
    }
    GstCaps* caps = gst_caps_new_empty_simple("audio/x-wav");
    g_object_set(src, "caps", caps, "format", GST_FORMAT_BYTES, nullptr);
    gst_caps_unref(caps);
    GstElement* pipeline = gst_pipeline_new("wave-sound");
    gst_bin_add_many(GST_BIN(pipeline), src, parse, convert, resample, sink, nullptr);
    if (!gst_element_link_many(src, parse, convert, resample, sink, nullptr)) {
        release(pipeline);
        return nullptr;
    }
    *source = src;
    return pipeline;
}

// A pipeline set playing with the image pushed and closed; nullptr when it cannot play.
GstElement* startSound(const QByteArray& image, GstElement* sink, uint64_t id) {
    GstElement* source = nullptr;
    GstElement* pipeline = buildPipeline(sink, &source);
    if (!pipeline)
        return nullptr;
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, onBusMessage, GSIZE_TO_POINTER(id), nullptr);
    gst_object_unref(bus);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        release(pipeline);
        return nullptr;
    }
    gst_app_src_push_buffer(GST_APP_SRC(source), gst_buffer_new_memdup(image.constData(), image.size()));
    gst_app_src_end_of_stream(GST_APP_SRC(source));
    return pipeline;
}

}  // namespace

void PlayWaveImage(const QByteArray& image) {
    freeCurrent();
    if (image.isEmpty() || !ensureGstreamer())
        return;
    static const bool stopAtExit = (qAddPostRoutine(StopWaveSound), true);
    (void)stopAtExit;

    const uint64_t id = ++lastId;
    GstElement* sink = openSink();
    lastSinkFactory = sink ? playingFactory(sink) : QString();
    GstElement* pipeline = startSound(image, sink, id);
    if (!pipeline && lastSinkFactory != QLatin1String("fakesink")) {
        // The output opened but would not play: the sound goes nowhere, in time.
        if (GstElement* silent = silentSink()) {
            lastSinkFactory = QStringLiteral("fakesink");
            pipeline = startSound(image, silent, id);
        }
    }
    if (!pipeline)
        return;
    current = {pipeline, id};
    live.fetch_add(1);
}

void StopWaveSound() { freeCurrent(); }

bool WaveSoundPlaying() { return current.pipeline != nullptr; }

namespace wave_sound_testing {
QString sinkFactory() { return lastSinkFactory; }
int liveSounds() { return live.load(); }
}  // namespace wave_sound_testing

}  // namespace stream
