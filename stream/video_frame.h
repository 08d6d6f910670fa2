#pragma once
// One decoded picture as the playback graph hands it to the video panel and to snapshots.
//
// The decoder's planar YUV 4:2:0 picture is kept as it is (no full-size colour conversion
// per frame); the graph makes it at the panel's size on its streaming thread (libyuv's
// nearest-sample scaling of the planes, then its conversion of the pixels shown), in the
// panel's window's own image where it has one, which the panel then paints as it is; a
// snapshot asks for the whole picture. Both conversions are cached. An RGB picture over a
// mapped buffer (BGRx) is wrapped where it lies, not copied.

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <mutex>

namespace stream {

class VideoFrame {
public:
    enum class Matrix { Bt601, Bt709 };

    struct Planes {
        const uint8_t* y = nullptr;
        const uint8_t* u = nullptr;
        const uint8_t* v = nullptr;
        int yStride = 0, uStride = 0, vStride = 0;
    };

    // A 4:2:0 picture (chroma at half width and half height); `keepAlive` owns the memory.
    static std::shared_ptr<const VideoFrame> fromI420(int width, int height, const Planes& planes, Matrix matrix,
                                                      bool fullRange, std::shared_ptr<const void> keepAlive);
    // A picture already in RGB (copied: the frame owns its pixels).
    static std::shared_ptr<const VideoFrame> fromImage(const QImage& image);
    // An RGB32 picture over memory that `keepAlive` owns (a mapped buffer), not copied: the
    // images handed out keep `keepAlive` for as long as any of them lives.
    static std::shared_ptr<const VideoFrame> fromMappedRgb32(const uchar* data, int width, int height,
                                                             qsizetype bytesPerLine, std::shared_ptr<const void> keepAlive);

    QSize size() const { return size_; }
    // The size scaled() last made the picture at (empty before).
    QSize preparedSize() const;
    // The whole picture (RGB32).
    QImage image() const;
    // The picture at `target` size, each pixel sampled from the nearest source pixel (RGB32).
    // When it has to be made, it is made in `canvas` if that is an RGB32 image of that size
    // held by nobody else (one of the window's own images), else in one of the thread's own.
    QImage scaled(const QSize& target, QImage canvas = QImage()) const;

private:
    VideoFrame() = default;
    // Makes the picture in `out`; false when its pixels could not be written where they are.
    bool convert(QImage& out) const;

    QSize size_;
    Planes planes_;
    Matrix matrix_ = Matrix::Bt601;
    bool fullRange_ = false;
    std::shared_ptr<const void> keepAlive_;
    mutable std::mutex cacheMutex_;
    mutable QImage full_;
    mutable QImage scaled_;
};

}  // namespace stream
