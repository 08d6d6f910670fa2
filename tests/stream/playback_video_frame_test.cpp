// Decoded pictures: YUV 4:2:0 to RGB for both matrices and ranges, nearest-sample scaling
// to the panel's size, and RGB pictures wrapped over a mapped buffer.

#include "stream/video_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct Yuv420 {
    int width, height;
    std::vector<uint8_t> y, u, v;
    Yuv420(int w, int h, uint8_t Y, uint8_t U, uint8_t V)
        : width(w), height(h), y(static_cast<size_t>(w * h), Y), u(static_cast<size_t>((w / 2) * (h / 2)), U),
          v(static_cast<size_t>((w / 2) * (h / 2)), V) {}
    std::shared_ptr<const stream::VideoFrame> frame(stream::VideoFrame::Matrix m, bool full = false) const {
        stream::VideoFrame::Planes p;
        p.y = y.data();
        p.u = u.data();
        p.v = v.data();
        p.yStride = width;
        p.uStride = p.vStride = width / 2;
        return stream::VideoFrame::fromI420(width, height, p, m, full, nullptr);
    }
};

bool near(QRgb c, int r, int g, int b, int tolerance = 3) {
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance && std::abs(qBlue(c) - b) <= tolerance;
}

}  // namespace

TEST(PlaybackVideoFrame, ConvertsKnownColours) {
    using M = stream::VideoFrame::Matrix;
    struct Row {
        uint8_t y, u, v;
        M matrix;
        bool full;
        int r, g, b;
    };
    const Row rows[] = {
        {16, 128, 128, M::Bt601, false, 0, 0, 0},        // black
        {235, 128, 128, M::Bt709, false, 255, 255, 255},  // white
        {81, 90, 240, M::Bt601, false, 255, 0, 0},        // red, BT.601 limited range
        {63, 102, 240, M::Bt709, false, 255, 0, 0},       // red, BT.709 limited range
        {145, 54, 34, M::Bt601, false, 0, 255, 0},        // green
        {41, 240, 110, M::Bt601, false, 0, 0, 255},       // blue
        {76, 85, 255, M::Bt601, true, 254, 0, 0},         // red, full range
    };
    for (const Row& r : rows) {
        const QImage image = Yuv420(4, 4, r.y, r.u, r.v).frame(r.matrix, r.full)->image();
        ASSERT_EQ(image.size(), QSize(4, 4));
        EXPECT_TRUE(near(image.pixel(1, 1), r.r, r.g, r.b))
            << int(r.y) << "," << int(r.u) << "," << int(r.v) << " gave " << std::hex << image.pixel(1, 1);
    }
}

TEST(PlaybackVideoFrame, ScalesByNearestSample) {
    // Four quadrants of different luma in a 4 x 4 picture, shown at 8 x 2 and 2 x 2.
    Yuv420 picture(4, 4, 16, 128, 128);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            picture.y[static_cast<size_t>(row * 4 + col)] = static_cast<uint8_t>(16 + 50 * (row / 2 * 2 + col / 2));
    const auto frame = picture.frame(stream::VideoFrame::Matrix::Bt601);
    const QImage wide = frame->scaled(QSize(8, 2));
    ASSERT_EQ(wide.size(), QSize(8, 2));
    EXPECT_EQ(wide.pixel(0, 0), frame->image().pixel(0, 0));
    EXPECT_EQ(wide.pixel(7, 0), frame->image().pixel(3, 0));
    EXPECT_EQ(wide.pixel(0, 1), frame->image().pixel(0, 2));
    EXPECT_EQ(wide.pixel(7, 1), frame->image().pixel(3, 3));
    const QImage small = frame->scaled(QSize(2, 2));
    EXPECT_EQ(small.pixel(1, 1), frame->image().pixel(2, 2));
    EXPECT_NE(small.pixel(0, 0), small.pixel(1, 1));
    // At its own size the picture is the whole image.
    EXPECT_EQ(frame->scaled(QSize(4, 4)), frame->image());
    EXPECT_TRUE(frame->scaled(QSize()).isNull());
}

// Chroma whose shown height is rounded up (20 lines shown at 7: 10 chroma lines at 4): every
// shown line takes its colour from a chroma line at or below the one before, from the top
// line down to the bottom one.
TEST(PlaybackVideoFrame, ChromaRoundedUpKeepsItsLinesInOrder) {
    Yuv420 picture(16, 20, 120, 128, 128);
    for (int row = 0; row < 10; ++row)
        std::fill_n(picture.v.begin() + row * 8, 8, static_cast<uint8_t>(128 + 12 * row));
    const auto frame = picture.frame(stream::VideoFrame::Matrix::Bt601);
    const QImage whole = frame->image();
    const QImage shown = frame->scaled(QSize(6, 7));
    ASSERT_EQ(shown.size(), QSize(6, 7));
    EXPECT_EQ(shown.pixel(0, 0), whole.pixel(0, 0));
    EXPECT_EQ(shown.pixel(5, 6), whole.pixel(15, 19));
    for (int y = 1; y < 7; ++y) {
        EXPECT_GE(qRed(shown.pixel(2, y)), qRed(shown.pixel(2, y - 1))) << "line " << y;
        EXPECT_EQ(shown.pixel(0, y), shown.pixel(5, y)) << "line " << y;
    }
}

// A picture made for the window goes into the window's own image when nobody else holds it,
// else into one of the thread's own, the window's image left as it was.
TEST(PlaybackVideoFrame, MadeInTheCanvasGivenUnlessItIsShared) {
    const Yuv420 picture(8, 8, 235, 128, 128);
    QImage canvas(4, 4, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    const uchar* pixels = canvas.constBits();
    const QImage made = picture.frame(stream::VideoFrame::Matrix::Bt601)->scaled(QSize(4, 4), std::move(canvas));
    EXPECT_EQ(made.constBits(), pixels);
    EXPECT_TRUE(near(made.pixel(3, 3), 255, 255, 255));

    QImage held(4, 4, QImage::Format_RGB32);
    held.fill(Qt::black);
    const QImage other = picture.frame(stream::VideoFrame::Matrix::Bt601)->scaled(QSize(4, 4), held);
    EXPECT_NE(other.constBits(), held.constBits());
    EXPECT_TRUE(near(other.pixel(3, 3), 255, 255, 255));
    EXPECT_EQ(held.pixel(3, 3), qRgb(0, 0, 0));
}

TEST(PlaybackVideoFrame, AnRgbPictureScalesToo) {
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    const auto frame = stream::VideoFrame::fromImage(image);
    const QImage scaled = frame->scaled(QSize(4, 2));
    EXPECT_EQ(scaled.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(scaled.pixel(2, 0), qRgb(0, 0, 255));
}

// An RGB picture over memory that is reused afterwards (a decoder's mapped buffer) keeps
// what it showed when it was made.
TEST(PlaybackVideoFrame, AnRgbPictureOwnsItsPixels) {
    std::vector<uint32_t> memory(4 * 2, 0xFFFF0000u);
    const QImage wrapped(reinterpret_cast<const uchar*>(memory.data()), 4, 2, 16, QImage::Format_RGB32);
    const auto frame = stream::VideoFrame::fromImage(wrapped);
    std::fill(memory.begin(), memory.end(), 0xFF0000FFu);
    EXPECT_EQ(frame->image().pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(frame->scaled(QSize(2, 1)).pixel(0, 0), qRgb(255, 0, 0));
}

// A picture over a mapped buffer is not copied, and the buffer lives as long as the frame or
// any image taken from it.
TEST(PlaybackVideoFrame, AMappedPictureKeepsItsBufferAlive) {
    auto memory = std::make_shared<std::vector<uint32_t>>(4 * 2, 0xFFFF0000u);
    const std::weak_ptr<std::vector<uint32_t>> watch = memory;
    auto frame = stream::VideoFrame::fromMappedRgb32(reinterpret_cast<const uchar*>(memory->data()), 4, 2, 16, memory);
    const uchar* pixels = reinterpret_cast<const uchar*>(memory->data());
    memory.reset();
    EXPECT_FALSE(watch.expired());
    QImage kept = frame->image();
    EXPECT_EQ(kept.constBits(), pixels);
    EXPECT_EQ(kept.pixel(3, 1), qRgb(255, 0, 0));
    frame.reset();
    EXPECT_FALSE(watch.expired());
    const QImage copy = kept;
    kept = QImage();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(copy.pixel(0, 0), qRgb(255, 0, 0));
}
