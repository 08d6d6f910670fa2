#pragma once
// One decoded picture as the playback graph hands it to the video panel and to snapshots.
//
// The graph's converter hands over BGRx pictures (the layout of QImage::Format_RGB32): they
// are wrapped where they lie, the mapped buffer kept alive by the image and its copies, and
// painted scaled by the painter. A saved graph's sink may take planar YUV 4:2:0 straight
// from the decoder: that picture is kept as it is and converted when asked, at the panel's
// size (nearest sample) or whole for a snapshot; both conversions are cached.

#include <QImage>
#include <QPainter>
#include <QRect>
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

    // `picture` with a copy of it already made at the panel's size (RGB32), which paint()
    // uses; size(), image() and scaled() stay those of `picture`.
    static std::shared_ptr<const VideoFrame> withDisplay(const std::shared_ptr<const VideoFrame>& picture,
                                                         const QImage& display);

    QSize size() const { return size_; }
    // The size of the panel-size copy (empty without one).
    QSize displaySize() const { return display_.size(); }
    // The whole picture (RGB32).
    QImage image() const;
    // The picture at `target` size, each pixel sampled from the nearest source pixel (RGB32).
    QImage scaled(const QSize& target) const;
    // Draws the whole picture over `target`, each pixel from the nearest source pixel (from
    // the panel-size copy when there is one).
    void paint(QPainter& painter, const QRect& target) const;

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
    QImage display_;
};

}  // namespace stream
