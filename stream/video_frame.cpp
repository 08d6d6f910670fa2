#include "stream/video_frame.h"

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>

#include <cstddef>

#include <array>
#include <vector>

namespace stream {

namespace {

const libyuv::YuvConstants* constantsFor(VideoFrame::Matrix matrix, bool fullRange) {
    if (matrix == VideoFrame::Matrix::Bt709)
        return fullRange ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    return fullRange ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
}

// The reduced 4:2:0 planes of a scaled picture, reused by each streaming thread.
struct ScaledPlanes {
    std::vector<uint8_t> y, u, v;
};

// Nearest-sample scaling of one plane. libyuv goes fast only where both sides keep one of its
// ratios exactly; a chroma plane whose height was rounded up (1080 lines shown at 405: 540
// chroma lines at 203) misses that by its last lines, and would go pixel by pixel whole. Its
// rows in whole steps of the ratio go the fast way, the few left over the slow way.
void scalePlane(const uint8_t* src, int srcStride, int sw, int sh, uint8_t* dst, int dstStride, int dw, int dh) {
    struct Ratio {
        int num, den;
    };
    for (const Ratio r : {Ratio{3, 4}, Ratio{1, 2}, Ratio{3, 8}, Ratio{1, 4}}) {
        if (dw * r.den != sw * r.num || dh * r.den == sh * r.num)
            continue;
        const int rows = sh / r.den * r.den;  // source rows in whole steps
        const int shown = rows / r.den * r.num;
        if (rows == 0 || rows == sh || shown >= dh)
            break;
        libyuv::ScalePlane(src, srcStride, sw, rows, dst, dstStride, dw, shown, libyuv::kFilterNone);
        libyuv::ScalePlane(src + ptrdiff_t(rows) * srcStride, srcStride, sw, sh - rows, dst + ptrdiff_t(shown) * dstStride,
                           dstStride, dw, dh - shown, libyuv::kFilterNone);
        return;
    }
    libyuv::ScalePlane(src, srcStride, sw, sh, dst, dstStride, dw, dh, libyuv::kFilterNone);
}

// An image of `size` for a new picture, held by nobody else (written without a copy): one of
// the few this thread made before that nobody holds any more (no new mapping and page faults
// per frame), else a new one.
QImage& recycledImage(const QSize& size) {
    thread_local std::array<QImage, 4> pool;
    thread_local QImage overflow;
    QImage* spare = nullptr;
    for (QImage& image : pool) {
        if (!image.isNull() && !image.isDetached())
            continue;
        if (image.size() == size)
            return image;
        if (!spare || spare->isNull())
            spare = &image;
    }
    QImage& slot = spare ? *spare : overflow;
    slot = QImage(size, QImage::Format_RGB32);
    return slot;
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

bool VideoFrame::convert(QImage& out) const {
    const int ow = out.width(), oh = out.height();
    const int sw = size_.width(), sh = size_.height();
    const uchar* before = out.constBits();
    auto* dst = out.bits();
    if (dst != before)
        return false;  // shared: bits() made a copy of its own
    const int dstStride = int(out.bytesPerLine());
    if (!planes_.y) {
        // An RGB picture: nearest-sample scaling of the full image.
        libyuv::ARGBScale(full_.constBits(), int(full_.bytesPerLine()), sw, sh, dst, dstStride, ow, oh,
                          libyuv::kFilterNone);
        return true;
    }
    const libyuv::YuvConstants* constants = constantsFor(matrix_, fullRange_);
    if (ow == sw && oh == sh) {
        libyuv::I420ToARGBMatrix(planes_.y, planes_.yStride, planes_.u, planes_.uStride, planes_.v, planes_.vStride,
                                 dst, dstStride, constants, ow, oh);
        return true;
    }
    // Nearest-sample scaling of the 4:2:0 planes, then the conversion of the pixels shown.
    thread_local ScaledPlanes scaled;
    const int cw = (ow + 1) / 2, ch = (oh + 1) / 2;
    scaled.y.resize(size_t(ow) * size_t(oh));
    scaled.u.resize(size_t(cw) * size_t(ch));
    scaled.v.resize(size_t(cw) * size_t(ch));
    const int scw = (sw + 1) / 2, sch = (sh + 1) / 2;
    scalePlane(planes_.y, planes_.yStride, sw, sh, scaled.y.data(), ow, ow, oh);
    scalePlane(planes_.u, planes_.uStride, scw, sch, scaled.u.data(), cw, cw, ch);
    scalePlane(planes_.v, planes_.vStride, scw, sch, scaled.v.data(), cw, cw, ch);
    libyuv::I420ToARGBMatrix(scaled.y.data(), ow, scaled.u.data(), cw, scaled.v.data(), cw, dst, dstStride, constants,
                             ow, oh);
    return true;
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

QImage VideoFrame::scaled(const QSize& target, QImage canvas) const {
    if (target.isEmpty())
        return {};
    std::lock_guard lock(cacheMutex_);
    if (target == size_ && !full_.isNull())
        return full_;
    if (scaled_.size() != target) {
        if (canvas.size() == target && canvas.format() == QImage::Format_RGB32 && convert(canvas)) {
            scaled_ = std::move(canvas);
        } else {
            QImage& out = recycledImage(target);
            convert(out);
            scaled_ = out;
        }
    }
    return scaled_;
}

}  // namespace stream
