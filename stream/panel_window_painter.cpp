#include "stream/panel_window_painter.h"

#include "stream/gst_elements.h"

#include <gst/gst.h>
#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include <unordered_map>

namespace stream {

struct PanelWindowPainter::Canvases {
    std::mutex mutex;
    std::unordered_map<const uchar*, GstBuffer*> byPixels;  // the holders own the buffers

    GstBuffer* find(const uchar* pixels) {
        std::lock_guard lock(mutex);
        const auto it = byPixels.find(pixels);
        return it == byPixels.end() ? nullptr : gst_buffer_ref(it->second);
    }
};

namespace {

// One of the sink's images lent out as a QImage: mapped while the image lives.
struct Lent {
    std::shared_ptr<PanelWindowPainter::Canvases> canvases;
    GstVideoFrame frame;
    GstBuffer* buffer = nullptr;
};

void giveBack(void* info) {
    auto* lent = static_cast<Lent*>(info);
    {
        std::lock_guard lock(lent->canvases->mutex);
        lent->canvases->byPixels.erase(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&lent->frame, 0)));
    }
    gst_video_frame_unmap(&lent->frame);
    gst_buffer_unref(lent->buffer);
    delete lent;
}

GstCaps* capsFor(const QSize& size) {
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, size.width(),
                               "height", G_TYPE_INT, size.height(), "framerate", GST_TYPE_FRACTION, 0, 1,
                               "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
}

void dropPool(GstBufferPool*& pool) {
    if (!pool)
        return;
    gst_buffer_pool_set_active(pool, FALSE);
    gst_object_unref(pool);
    pool = nullptr;
}

}  // namespace

PanelWindowPainter::PanelWindowPainter(uintptr_t window) : canvases_(std::make_shared<Canvases>()) {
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
    // Images still lent out go back to the sink when their last copy goes.
    dropPool(pool_);
    gst_element_set_state(sink_, GST_STATE_NULL);
    gst_pad_set_active(source_, FALSE);
    gst_object_unref(source_);
    gst_object_unref(sink_);
}

bool PanelWindowPainter::announce(const QSize& size) {
    if (size == caps_)
        return true;
    // Pictures of a new size come after the panel was resized. The sink centres each picture in
    // the window's size as it last read it: have it read the window's size again (it redraws the
    // last picture, which the next one covers at once).
    gst_video_overlay_expose(GST_VIDEO_OVERLAY(sink_));
    dropPool(pool_);
    GstCaps* caps = capsFor(size);
    if (!gst_pad_push_event(source_, gst_event_new_caps(gst_caps_ref(caps)))) {
        gst_caps_unref(caps);
        return false;
    }
    if (caps_.isEmpty()) {
        // Pictures with no time of their own: each shown as it comes.
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        gst_pad_push_event(source_, gst_event_new_segment(&segment));
    }
    caps_ = size;
    // The sink's images at this size, as many as wanted (none held back for the sink alone).
    GstQuery* query = gst_query_new_allocation(caps, TRUE);
    GstBufferPool* pool = nullptr;
    guint bytes = 0, least = 0, most = 0;
    if (gst_pad_peer_query(source_, query) && gst_query_get_n_allocation_pools(query) > 0)
        gst_query_parse_nth_allocation_pool(query, 0, &pool, &bytes, &least, &most);
    gst_query_unref(query);
    if (pool) {
        GstStructure* config = gst_buffer_pool_get_config(pool);
        gst_buffer_pool_config_set_params(config, caps, bytes, least, 0);
        gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
        if ((gst_buffer_pool_set_config(pool, config) || gst_buffer_pool_is_active(pool)) &&
            gst_buffer_pool_set_active(pool, TRUE))
            pool_ = pool;
        else
            gst_object_unref(pool);
    }
    gst_caps_unref(caps);
    return true;
}

QImage PanelWindowPainter::canvas(const QSize& size) {
    if (!sink_ || size.isEmpty())
        return {};
    GstBuffer* buffer = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (!announce(size) || !pool_)
            return {};
        GstBufferPoolAcquireParams params{};
        params.flags = GST_BUFFER_POOL_ACQUIRE_FLAG_DONTWAIT;
        if (gst_buffer_pool_acquire_buffer(pool_, &buffer, &params) != GST_FLOW_OK)
            return {};
    }
    GstVideoInfo info;
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_BGRx, guint(size.width()), guint(size.height()));
    auto* lent = new Lent{canvases_, {}, buffer};
    if (!gst_video_frame_map(&lent->frame, &info, buffer, GstMapFlags(GST_MAP_READWRITE))) {
        gst_buffer_unref(buffer);
        delete lent;
        return {};
    }
    auto* pixels = static_cast<uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&lent->frame, 0));
    {
        std::lock_guard lock(canvases_->mutex);
        canvases_->byPixels[pixels] = buffer;
    }
    return QImage(pixels, size.width(), size.height(), GST_VIDEO_FRAME_PLANE_STRIDE(&lent->frame, 0),
                  QImage::Format_RGB32, &giveBack, lent);
}

bool PanelWindowPainter::paint(const QImage& picture) {
    if (!sink_ || picture.isNull() || picture.format() != QImage::Format_RGB32)
        return false;
    std::lock_guard lock(mutex_);
    if (!announce(picture.size()))
        return false;
    GstBuffer* buffer = canvases_->find(picture.constBits());
    if (!buffer) {
        if (picture.bytesPerLine() != picture.width() * 4)
            return false;
        // The buffer keeps its own handle on the picture's pixels; the sink copies them into
        // one of its images.
        auto* kept = new QImage(picture);
        const gsize size = gsize(kept->sizeInBytes());
        buffer = gst_buffer_new_wrapped_full(
            GST_MEMORY_FLAG_READONLY, const_cast<uchar*>(kept->constBits()), size, 0, size, kept,
            [](gpointer image) { delete static_cast<QImage*>(image); });
    }
    return gst_pad_push(source_, buffer) == GST_FLOW_OK;
}

}  // namespace stream
