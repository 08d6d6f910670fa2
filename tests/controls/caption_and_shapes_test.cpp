/*
 * Tests the caption helpers and two GDI-style shape helpers: the caption length cap, how alignment
 * and line options become Qt text flags, how enabled and disabled captions look, rectangles built
 * from two corners, and polylines that leave out their last point. The drawing tests paint on
 * small black RGB32 images and read the pixels back.
 */
#include "controls/caption.h"
#include "controls/gdi_shapes.h"

#include <QImage>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using namespace ctl;

TEST(Caption, AtMost255CharactersAreDrawn) {
    EXPECT_EQ(LimitCaption(QString(300, 'x')).size(), 255);
    EXPECT_EQ(LimitCaption("Constell"), "Constell");
}

// In these three cases TextShowMnemonic is set each time. TextSingleLine appears only when the
// third argument is false, and TextWordWrap only when the third and fourth are both true. So
// (true, false) gives neither flag.
TEST(Caption, TextFlags) {
    EXPECT_EQ(CaptionTextFlags(taCenter, zbha_Center, false, false),
              Qt::TextShowMnemonic | Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine);
    EXPECT_EQ(CaptionTextFlags(taLeftJustify, zbha_Top, true, true),
              Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    EXPECT_EQ(CaptionTextFlags(taRightJustify, zbha_Bottom, true, false),
              Qt::TextShowMnemonic | Qt::AlignRight | Qt::AlignBottom);
}

// The colours that drawing "XMLdata" leaves on a black picture.
QSet<QRgb> captionColours(bool enabled) {
    QImage image(80, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setFont(QFont("DejaVu Sans", 9));
    DrawCaptionText(p, image.rect(), "XMLdata", Qt::AlignCenter | Qt::TextSingleLine, enabled, QColor(0, 0, 255));
    p.end();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours;
}

// Enabled text uses the given colour and adds no white. Disabled text ignores the colour and is
// drawn in white and 128 grey instead.
TEST(Caption, EnabledInTheFontColourDisabledEmbossed) {
    const QSet<QRgb> enabled = captionColours(true);
    EXPECT_TRUE(enabled.contains(qRgb(0, 0, 255)));
    EXPECT_FALSE(enabled.contains(qRgb(255, 255, 255)));
    const QSet<QRgb> disabled = captionColours(false);
    EXPECT_TRUE(disabled.contains(qRgb(255, 255, 255)));
    EXPECT_TRUE(disabled.contains(qRgb(128, 128, 128)));
    EXPECT_FALSE(disabled.contains(qRgb(0, 0, 255)));
}

// The corner order does not matter. (2, 10, 5, 3) and (5, 3, 2, 10) both give left 2, top 3, width
// 5 - 2 = 3 and height 10 - 3 = 7, so column 5 and row 10 fall outside. Equal x values give width
// 0, an empty rectangle.
TEST(Shapes, CornerRectLeavesOutTheGreaterColumnAndRow) {
    EXPECT_EQ(CornerRect(2, 10, 5, 3), QRect(2, 3, 3, 7));
    EXPECT_EQ(CornerRect(5, 3, 2, 10), QRect(2, 3, 3, 7));
    EXPECT_TRUE(CornerRect(4, 0, 4, 9).isEmpty());
}

// The path runs (1, 8) to (1, 1) to (7, 1). The start, the corner and (6, 1) are white, but the
// end point (7, 1) stays black.
TEST(Shapes, PolylineLeavesOutItsEndPoint) {
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setPen(QPen(Qt::white, 1));
    DrawPolyline(p, QPolygon({{1, 8}, {1, 1}, {7, 1}}));
    p.end();
    EXPECT_EQ(image.pixelColor(1, 8), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(6, 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(7, 1), QColor(Qt::black));
}

}  // namespace
