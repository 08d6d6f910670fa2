/*
 * Builds the shared 8 x 8 steel pattern once and hands it out as an image or as a tiling brush.
 */
#include "controls/steel_brush.h"

namespace ctl {

QImage BuildSteelBrush() {
    QImage image(SteelBrushSize, SteelBrushSize, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 1; y < SteelBrushSize; y += 2)
        for (int x = 1; x < SteelBrushSize; x += 2)
            image.setPixel(x, y, white);
    return image;
}

const QImage& SteelBrush() {
    // A function-local static, so the pattern is built on the first call only.
    static const QImage brush = BuildSteelBrush();
    return brush;
}

QBrush SteelPatternBrush() {
    return QBrush(SteelBrush());
}

}  // namespace ctl
