/*
 * Turns a decoded GStreamer sample into a shared VideoFrame without copying pixels. The sample's
 * buffer is mapped for reading, and the shared pointer that holds the mapping is handed to the
 * frame, so the buffer stays mapped until its last owner lets go. Planar 4:2:0 samples go through
 * fromI420, with a colour matrix and range taken from the caps. 32-bit BGR samples go through
 * fromMappedRgb32. Missing caps or buffer, a failed map or any other format yields null.
 */
#include "stream/sample_frame.h"

#include <gst/video/video.h>

namespace stream {

std::shared_ptr<const VideoFrame> frameFromSample(GstSample* sample) {
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    std::shared_ptr<const VideoFrame> picture;
    if (caps && buffer && gst_video_info_from_caps(&info, caps)) {
        const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(&info);
        // The mapping lives as long as the picture does.
        std::shared_ptr<GstVideoFrame> mapped;
        // Allocated by hand so that the deleter below can unmap and free it in one step; after a
        // failed map nothing is mapped, so it is only deleted.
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
            // Component indices, not plane indices, are used, so y, u and v come out right for
            // both I420 and YV12, whose U and V planes lie in opposite order.
            planes.y = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(f, 0));
            planes.u = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(f, 1));
            planes.v = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(f, 2));
            planes.yStride = GST_VIDEO_FRAME_COMP_STRIDE(f, 0);
            planes.uStride = GST_VIDEO_FRAME_COMP_STRIDE(f, 1);
            planes.vStride = GST_VIDEO_FRAME_COMP_STRIDE(f, 2);
            // The caps' matrix decides. When the caps leave it unknown, pictures taller than 576
            // lines count as BT.709 and the rest as BT.601; for example, 720 lines gives BT.709.
            const bool bt709 = info.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT709 ||
                               (info.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_UNKNOWN && info.height > 576);
            picture = VideoFrame::fromI420(GST_VIDEO_FRAME_WIDTH(f), GST_VIDEO_FRAME_HEIGHT(f), planes,
                                           bt709 ? VideoFrame::Matrix::Bt709 : VideoFrame::Matrix::Bt601,
                                           info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255, mapped);
        } else if (format == GST_VIDEO_FORMAT_BGRx || format == GST_VIDEO_FORMAT_BGRA) {
            GstVideoFrame* f = mapped.get();
            picture = VideoFrame::fromMappedRgb32(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(f, 0)),
                                                  GST_VIDEO_FRAME_WIDTH(f), GST_VIDEO_FRAME_HEIGHT(f),
                                                  GST_VIDEO_FRAME_PLANE_STRIDE(f, 0), mapped);
        }
    }
    return picture;
}

}  // namespace stream
