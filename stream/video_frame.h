#pragma once
// One decoded picture as the playback graph hands it to the video panel and to snapshots.
//
// The decoder's planar YUV 4:2:0 picture is kept as it is (no full-size colour conversion
// per frame); the panel asks for it at its own size (one nearest-sample conversion of the
// pixels it shows), a snapshot for the whole picture. Both conversions are cached.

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
    // A picture already in RGB.
    static std::shared_ptr<const VideoFrame> fromImage(const QImage& image);

    QSize size() const { return size_; }
    // The whole picture (RGB32).
    QImage image() const;
    // The picture at `target` size, each pixel sampled from the nearest source pixel (RGB32).
    QImage scaled(const QSize& target) const;

private:
    VideoFrame() = default;
    void convert(QImage& out) const;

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
