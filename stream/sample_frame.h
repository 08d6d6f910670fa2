#pragma once
// A decoded GStreamer sample as a video frame.

#include <gst/gst.h>

#include <memory>

#include "stream/video_frame.h"

namespace stream {

// The picture of `sample`, kept mapped for as long as the frame or an image of it lives
// (I420 / YV12 / BGRx / BGRA), or null for another format or a sample that cannot be mapped.
std::shared_ptr<const VideoFrame> frameFromSample(GstSample* sample);

}  // namespace stream
