#include "stream/panel_window_painter.h"

#include "stream/gst_elements.h"

#include <gst/gst.h>
#include <gst/video/videooverlay.h>

namespace stream {

PanelWindowPainter::PanelWindowPainter(uintptr_t window) {
    if (!ensureGstreamer())
        return;
    GstElement* sink = gst_element_factory_make("ximagesink", nullptr);
    if (!sink)
        return;
    gst_object_ref_sink(sink);
    // No clock, no preroll, no events of its own on the window (the panel takes the clicks
    // and repaints on exposure), the picture as it comes.
    g_object_set(sink, "sync", FALSE, "async", FALSE, "qos", FALSE, "handle-events", FALSE, "force-aspect-ratio", FALSE,
                 "enable-last-sample", FALSE, nullptr);
    gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink), window);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    GstPad* source = gst_pad_new("panel", GST_PAD_SRC);
    const bool linked = sinkPad && gst_pad_set_active(source, TRUE) && GST_PAD_LINK_SUCCESSFUL(gst_pad_link(source, sinkPad));
    if (sinkPad)
        gst_object_unref(sinkPad);
    if (!linked || gst_element_set_state(sink, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE ||
        !gst_pad_push_event(source, gst_event_new_stream_start("panel"))) {
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(source);
        gst_object_unref(sink);
        return;
    }
    sink_ = sink;
    source_ = source;
}

PanelWindowPainter::~PanelWindowPainter() {
    if (!sink_)
        return;
    gst_element_set_state(sink_, GST_STATE_NULL);
    gst_pad_set_active(source_, FALSE);
    gst_object_unref(source_);
    gst_object_unref(sink_);
}

bool PanelWindowPainter::paint(const QImage& picture) {
    if (!sink_ || picture.isNull() || picture.format() != QImage::Format_RGB32 ||
        picture.bytesPerLine() != picture.width() * 4)
        return false;
    std::lock_guard lock(mutex_);
    if (picture.size() != caps_) {
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
                                            picture.width(), "height", G_TYPE_INT, picture.height(), "framerate",
                                            GST_TYPE_FRACTION, 0, 1, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1,
                                            nullptr);
        const bool set = gst_pad_push_event(source_, gst_event_new_caps(caps));
        gst_caps_unref(caps);
        if (!set)
            return false;
        if (caps_.isEmpty()) {
            // Pictures with no time of their own: each shown as it comes.
            GstSegment segment;
            gst_segment_init(&segment, GST_FORMAT_TIME);
            gst_pad_push_event(source_, gst_event_new_segment(&segment));
        }
        caps_ = picture.size();
    }
    // The buffer keeps its own handle on the picture's pixels.
    auto* kept = new QImage(picture);
    const gsize size = gsize(kept->sizeInBytes());
    GstBuffer* buffer = gst_buffer_new_wrapped_full(
        GST_MEMORY_FLAG_READONLY, const_cast<uchar*>(kept->constBits()), size, 0, size, kept,
        [](gpointer image) { delete static_cast<QImage*>(image); });
    return gst_pad_push(source_, buffer) == GST_FLOW_OK;
}

}  // namespace stream
