/*
 * Watches a running pipeline on the GUI thread. GraphWatcher runs a callback every 250 ms from a
 * member timer. readBus drains the pending bus messages into a BusNews summary. Errors and
 * warnings are printed to stderr and errors stored in news.error. A missing-plugin element message
 * also sets news.error, and within one read the later report overwrites the earlier one.
 */
#include "stream/graph_watch.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace stream {

GraphWatcher::GraphWatcher(std::function<void()> poll) : poll_(std::move(poll)) {
    timer_.setInterval(250);
    // The timer is a member, so it stops when the watcher is destroyed and the lambda never calls
    // poll_ on a destroyed object.
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll_(); });
    timer_.start();
}

BusNews readBus(GstBus* bus, GstElement* pipeline) {
    BusNews news;
    // Pops without waiting, so the loop ends once nothing matching is pending;
    // gst_bus_pop_filtered discards the non-matching messages ahead of a match.
    while (GstMessage* msg = gst_bus_pop_filtered(
               bus, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_WARNING | GST_MESSAGE_STATE_CHANGED |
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
            if (isError)
                news.error = text;
            // A replay run ahead sets a latency below the one the elements report, on purpose:
            // the pipeline's warning about it says nothing wrong.
            const bool latencyBelowDetected = !isError && GST_MESSAGE_SRC(msg) == GST_OBJECT(pipeline) && err &&
                                              g_error_matches(err, GST_CORE_ERROR, GST_CORE_ERROR_CLOCK) && debug &&
                                              std::strstr(debug, "latency") != nullptr;
            // Only a warning from the pipeline itself that is a core clock error mentioning
            // latency is silenced; every error and every other warning is printed.
            if (!latencyBelowDetected)
                std::fprintf(stderr, "playback %s: %s\n", isError ? "error" : "warning", text.toLocal8Bit().constData());
            if (err)
                g_error_free(err);
            g_free(debug);
            break;
        }
        case GST_MESSAGE_STATE_CHANGED:
            // State changes of child elements are ignored; only the pipeline's own set the flag.
            if (GST_MESSAGE_SRC(msg) == GST_OBJECT(pipeline))
                news.stateChanged = true;
            break;
        case GST_MESSAGE_ELEMENT:
            if (const GstStructure* s = gst_message_get_structure(msg);
                s && gst_structure_has_name(s, "missing-plugin")) {
                // Replaces any error already read in this same call.
                news.error = QStringLiteral("missing GStreamer plugin: %1")
                                 .arg(QString::fromUtf8(gst_structure_get_string(s, "detail") ? gst_structure_get_string(s, "detail") : "?"));
            }
            break;
        default: break;
        }
        gst_message_unref(msg);
    }
    return news;
}

}  // namespace stream
