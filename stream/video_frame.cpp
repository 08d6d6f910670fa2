#include "stream/video_frame.h"

#include <algorithm>
#include <array>
#include <vector>

namespace stream {

namespace {

// Fixed-point (x 256) YCbCr to RGB tables for one matrix and range.
struct YuvTables {
    std::array<int, 256> y{}, rv{}, gu{}, gv{}, bu{};
};

YuvTables makeTables(VideoFrame::Matrix matrix, bool fullRange) {
    // Kr, Kb of the matrix.
    const double kr = matrix == VideoFrame::Matrix::Bt709 ? 0.2126 : 0.299;
    const double kb = matrix == VideoFrame::Matrix::Bt709 ? 0.0722 : 0.114;
    const double kg = 1.0 - kr - kb;
    const double yScale = fullRange ? 1.0 : 255.0 / 219.0;
    const double cScale = fullRange ? 1.0 : 255.0 / 224.0;
    const int yOffset = fullRange ? 0 : 16;
    YuvTables t;
    for (int i = 0; i < 256; ++i) {
        const double c = (i - 128) * cScale;
        t.y[i] = static_cast<int>((i - yOffset) * yScale * 256.0 + 0.5);
        t.rv[i] = static_cast<int>(c * 2.0 * (1.0 - kr) * 256.0);
        t.bu[i] = static_cast<int>(c * 2.0 * (1.0 - kb) * 256.0);
        t.gu[i] = static_cast<int>(-c * 2.0 * (1.0 - kb) * kb / kg * 256.0);
        t.gv[i] = static_cast<int>(-c * 2.0 * (1.0 - kr) * kr / kg * 256.0);
    }
    return t;
}

const YuvTables& tablesFor(VideoFrame::Matrix matrix, bool fullRange) {
    static const YuvTables t601 = makeTables(VideoFrame::Matrix::Bt601, false);
    static const YuvTables t709 = makeTables(VideoFrame::Matrix::Bt709, false);
    static const YuvTables t601f = makeTables(VideoFrame::Matrix::Bt601, true);
    static const YuvTables t709f = makeTables(VideoFrame::Matrix::Bt709, true);
    if (matrix == VideoFrame::Matrix::Bt709)
        return fullRange ? t709f : t709;
    return fullRange ? t601f : t601;
}

// 0..255 for any sum of the tables (x 256, shifted): -ClipOffset .. 1023 - ClipOffset.
constexpr int ClipOffset = 384;
const uint8_t* clipTable() {
    static const auto table = [] {
        std::array<uint8_t, 1024> c{};
        for (int i = 0; i < 1024; ++i)
            c[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp(i - ClipOffset, 0, 255));
        return c;
    }();
    return table.data();
}

}  // namespace

std::shared_ptr<const VideoFrame> VideoFrame::fromI420(int width, int height, const Planes& planes, Matrix matrix,
                                                       bool fullRange, std::shared_ptr<const void> keepAlive) {
    std::shared_ptr<VideoFrame> frame(new VideoFrame);
    frame->size_ = QSize(width, height);
    frame->planes_ = planes;
    frame->matrix_ = matrix;
    frame->fullRange_ = fullRange;
    frame->keepAlive_ = std::move(keepAlive);
    return frame;
}

std::shared_ptr<const VideoFrame> VideoFrame::fromImage(const QImage& image) {
    std::shared_ptr<VideoFrame> frame(new VideoFrame);
    frame->size_ = image.size();
    // A picture of its own: an image over someone else's memory (a mapped buffer) is copied.
    frame->full_ = image.format() == QImage::Format_RGB32 ? image.copy() : image.convertToFormat(QImage::Format_RGB32);
    return frame;
}

std::shared_ptr<const VideoFrame> VideoFrame::fromMappedRgb32(const uchar* data, int width, int height,
                                                              qsizetype bytesPerLine,
                                                              std::shared_ptr<const void> keepAlive) {
    std::shared_ptr<VideoFrame> frame(new VideoFrame);
    frame->size_ = QSize(width, height);
    // The image's last copy lets go of the mapping.
    auto* owner = new std::shared_ptr<const void>(std::move(keepAlive));
    frame->full_ = QImage(
        data, width, height, bytesPerLine, QImage::Format_RGB32,
        [](void* info) { delete static_cast<std::shared_ptr<const void>*>(info); }, owner);
    return frame;
}

void VideoFrame::convert(QImage& out) const {
    const int ow = out.width(), oh = out.height();
    const int sw = size_.width(), sh = size_.height();
    if (!planes_.y) {
        // An RGB picture: nearest-sample scaling of the full image.
        for (int oy = 0; oy < oh; ++oy) {
            const auto* src = reinterpret_cast<const uint32_t*>(full_.constScanLine(static_cast<int>(int64_t(oy) * sh / oh)));
            auto* dst = reinterpret_cast<uint32_t*>(out.scanLine(oy));
            for (int ox = 0; ox < ow; ++ox)
                dst[ox] = src[int64_t(ox) * sw / ow];
        }
        return;
    }
    const YuvTables& t = tablesFor(matrix_, fullRange_);
    // Source columns of luma and chroma for each output column.
    std::vector<int> xs(static_cast<size_t>(ow) * 2);
    for (int ox = 0; ox < ow; ++ox) {
        const int sx = static_cast<int>(int64_t(ox) * sw / ow);
        xs[2 * static_cast<size_t>(ox)] = sx;
        xs[2 * static_cast<size_t>(ox) + 1] = sx / 2;
    }
    const uint8_t* clip = clipTable() + ClipOffset;
    for (int oy = 0; oy < oh; ++oy) {
        const int sy = static_cast<int>(int64_t(oy) * sh / oh);
        const uint8_t* yRow = planes_.y + static_cast<ptrdiff_t>(sy) * planes_.yStride;
        const uint8_t* uRow = planes_.u + static_cast<ptrdiff_t>(sy / 2) * planes_.uStride;
        const uint8_t* vRow = planes_.v + static_cast<ptrdiff_t>(sy / 2) * planes_.vStride;
        auto* dst = reinterpret_cast<uint32_t*>(out.scanLine(oy));
        const int* x = xs.data();
        for (int ox = 0; ox < ow; ++ox, x += 2) {
            const int y = t.y[yRow[x[0]]];
            const uint8_t u = uRow[x[1]], v = vRow[x[1]];
            dst[ox] = 0xFF000000u | (uint32_t(clip[(y + t.rv[v]) >> 8]) << 16) |
                      (uint32_t(clip[(y + t.gu[u] + t.gv[v]) >> 8]) << 8) | clip[(y + t.bu[u]) >> 8];
        }
    }
}

QImage VideoFrame::image() const {
    std::lock_guard lock(cacheMutex_);
    if (full_.isNull() && !size_.isEmpty()) {
        QImage out(size_, QImage::Format_RGB32);
        convert(out);
        full_ = out;
    }
    return full_;
}

QSize VideoFrame::preparedSize() const {
    std::lock_guard lock(cacheMutex_);
    return scaled_.size();
}

QImage VideoFrame::scaled(const QSize& target) const {
    if (target.isEmpty())
        return {};
    std::lock_guard lock(cacheMutex_);
    if (target == size_ && !full_.isNull())
        return full_;
    if (scaled_.size() != target) {
        QImage out(target, QImage::Format_RGB32);
        convert(out);
        scaled_ = out;
    }
    return scaled_;
}

}  // namespace stream
