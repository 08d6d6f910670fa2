#pragma once
// Whether the picture on the video panel still lives. Once the stream has stopped (no byte
// received for StalePictureMs) and the graph has given out the frames it held (none for
// StaleFramesMs), the picture shown is old: the panel is to show that there is no picture. A
// graph that gives no frame while the stream flows (waiting for a key frame) is left alone.
// Pure code, on the GUI thread.

#include <cstdint>

namespace stream {

constexpr uint64_t StalePictureMs = 1000;
constexpr uint64_t StaleFramesMs = 300;

class PictureWatch {
public:
    // At `nowMs`, with `bytes` received and `frames` given to the panel so far: true when the
    // bytes have stood still StalePictureMs and the frames StaleFramesMs.
    bool stale(uint64_t bytes, uint64_t frames, uint64_t nowMs) {
        const bool bytesMoved = seen_ && bytes != bytes_;
        const bool framesMoved = seen_ && frames != frames_;
        if (!seen_ || bytesMoved)
            bytesSinceMs_ = nowMs;
        if (!seen_ || framesMoved)
            framesSinceMs_ = nowMs;
        seen_ = true;
        bytes_ = bytes;
        frames_ = frames;
        return nowMs - bytesSinceMs_ >= StalePictureMs && nowMs - framesSinceMs_ >= StaleFramesMs;
    }

private:
    bool seen_ = false;
    uint64_t bytes_ = 0, frames_ = 0;
    uint64_t bytesSinceMs_ = 0, framesSinceMs_ = 0;
};

}  // namespace stream
