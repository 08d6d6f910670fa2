/*
 * Wraps the GStreamer calls the playback graph makes: a single initialisation, making elements,
 * recursive lookups in a bin, a pad-template test, and moving or releasing elements.
 * elementAvailable consults the hidden set, which playback_testing::hideElements fills under a
 * mutex, so makeElement and makeAudioSink treat a hidden factory as not installed. Lookups hand
 * back a new reference or nullptr.
 */
#include "stream/gst_elements.h"

#include "stream/playback_graph.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace stream {

namespace {

std::mutex hiddenMutex;
std::set<QString> hiddenElements;

}  // namespace

bool ensureGstreamer() {
    static std::once_flag once;
    static bool ok = false;
    // call_once makes concurrent first callers wait for a single gst_init_check. A failure is
    // remembered and is not retried.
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

QString normalisedName(const gchar* name) {
    // A null name gives an empty string. For example, "video_decoder" becomes "VIDEO DECODER".
    return QString::fromUtf8(name ? name : "").toUpper().replace(QLatin1Char('_'), QLatin1Char(' '));
}

bool elementAvailable(const char* factory) {
    {
        std::lock_guard lock(hiddenMutex);
        if (hiddenElements.count(QString::fromLatin1(factory)))
            return false;
    }
    // The factory is looked up only to test that it exists, and its reference is dropped at once.
    GstElementFactory* f = gst_element_factory_find(factory);
    if (!f)
        return false;
    gst_object_unref(f);
    return true;
}

GstElement* makeElement(const char* factory, const char* name) {
    if (!elementAvailable(factory))
        return nullptr;
    return gst_element_factory_make(factory, name);
}

GstElement* makeAudioSink(const char* name) {
    const QByteArray wanted = qgetenv("VARKENDALE_AUDIO_SINK");
    GstElement* sink = nullptr;
    // An unset or empty variable goes straight to the automatic sink. A named sink that is hidden
    // or not installed also falls through to it.
    if (!wanted.isEmpty())
        sink = makeElement(wanted.constData(), name);
    if (!sink)
        sink = makeElement("autoaudiosink", name);
    if (!sink)
        sink = makeElement("fakesink", name);
    // The property is set only when the chosen sink's class has it, because g_object_set warns on
    // a property the class lacks.
    if (sink && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "sync"))
        g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

void dropElements(const std::vector<GstElement*>& elements) {
    for (GstElement* e : elements)
        if (e)
            gst_object_unref(gst_object_ref_sink(e));
}

GstElement* findByName(GstElement* bin, const QStringList& names) {
    GstElement* found = nullptr;
    // rank is the index of the best name matched so far, and only a strictly earlier name replaces
    // the match. For example, with names {A, B}: B is found, then A replaces it, and a later B is
    // ignored.
    qsizetype rank = names.size();
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        const qsizetype index = names.indexOf(normalisedName(GST_OBJECT_NAME(element)));
        if (index >= 0 && index < rank) {
            // The reference to the replaced match is released, so only the returned one is held.
            if (found)
                gst_object_unref(found);
            found = GST_ELEMENT(gst_object_ref(element));
            rank = index;
        }
        // The GValue holds a reference to the current element, and reset drops it before the next
        // step.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

GstElement* findByFactory(GstElement* bin, const char* factory) {
    GstElement* found = nullptr;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    // The loop stops at the first match, so there is never an earlier reference to release.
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

bool hasSometimesSource(GstElement* element) {
    for (GList* l = gst_element_class_get_pad_template_list(GST_ELEMENT_GET_CLASS(element)); l; l = l->next) {
        auto* templ = static_cast<GstPadTemplate*>(l->data);
        if (GST_PAD_TEMPLATE_DIRECTION(templ) == GST_PAD_SRC && GST_PAD_TEMPLATE_PRESENCE(templ) == GST_PAD_SOMETIMES)
            return true;
    }
    return false;
}

void moveInto(GstElement* element, GstBin* target) {
    GstObject* parent = gst_object_get_parent(GST_OBJECT(element));
    // The element is already in target: only the reference from get_parent is released.
    if (parent == GST_OBJECT(target)) {
        gst_object_unref(parent);
        return;
    }
    // The element is held across the move, because removing it drops the old bin's reference
    // before gst_bin_add takes a new one.
    gst_object_ref(element);
    if (parent) {
        gst_bin_remove(GST_BIN(parent), element);
        gst_object_unref(parent);
    }
    gst_bin_add(target, element);
    gst_object_unref(element);
}

void logGraphFault(const QString& text) { std::fprintf(stderr, "playback: %s\n", text.toLocal8Bit().constData()); }

namespace playback_testing {
// Each call replaces the whole set, so an empty list makes every factory visible again.
void hideElements(const QStringList& factories) {
    std::lock_guard lock(hiddenMutex);
    hiddenElements.clear();
    for (const QString& f : factories)
        hiddenElements.insert(f);
}
}  // namespace playback_testing

}  // namespace stream
