#pragma once
// Small GStreamer helpers of the playback graph: making elements (those hidden for the
// tests count as not installed), finding them in a bin, moving and releasing them.

#include <QString>
#include <QStringList>

#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

#include <vector>

namespace stream {

// The design's names are compared upper-cased; in GStreamer names '_' stands for a space.
QString normalisedName(const gchar* name);

// GStreamer is initialised (once; false when it cannot be).
bool ensureGstreamer();

// The element factory is installed (and not hidden).
bool elementAvailable(const char* factory);
// A new element of `factory`, or nullptr when it is not available.
GstElement* makeElement(const char* factory, const char* name = nullptr);
// The audio output: the sink VARKENDALE_AUDIO_SINK names, else the automatic one, else a
// fakesink; it plays in time (sync).
GstElement* makeAudioSink(const char* name);
// Releases elements made but never added to a bin.
void dropElements(const std::vector<GstElement*>& elements);

// The first element of `bin` (recursively) under the first of the normalised names that
// occurs; a new reference or nullptr.
GstElement* findByName(GstElement* bin, const QStringList& names);
// The first element of `bin` (recursively) made by `factory`; a new reference or nullptr.
GstElement* findByFactory(GstElement* bin, const char* factory);

// The element offers sometimes source pads (decodebin and its kin).
bool hasSometimesSource(GstElement* element);
// Moves `element` into `target` (out of the bin it is in, if another).
void moveInto(GstElement* element, GstBin* target);

// A fault behind a build failure that the message texts do not name: for the log only.
void logGraphFault(const QString& text);

// Calls f(sink) for every sink of `pipeline`, recursively.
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

}  // namespace stream
