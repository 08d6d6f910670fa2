/*
 * Maps corner-based shape coordinates, in which the right column and bottom row are excluded, onto
 * QPainter primitives. A shared helper shrinks each box by one so that the painter's one-pixel pen
 * outline ends on the last included column and row. Arcs are converted from two ray points to Qt's
 * start and span angles.
 */
#include "controls/gdi_shapes.h"

#include <algorithm>
#include <cmath>

namespace ctl {

namespace {

QRect box(int left, int top, int right, int bottom) {
    // A one-pixel pen outline of a QRect covers width + 1 columns. So box(0,0,10,10) becomes
    // QRect(0,0,9,9), whose outline runs from 0 to 9.
    return QRect(left, top, right - left - 1, bottom - top - 1);
}

}  // namespace

QRect CornerRect(int x1, int y1, int x2, int y2) {
    // Takes the smaller coordinates as the top-left and steps the larger back by one. For example,
    // (5,2,1,8) gives (1,2) to (4,7).
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}

void DrawEllipse(QPainter& p, int left, int top, int right, int bottom) {
    p.drawEllipse(box(left, top, right, bottom));
}

void DrawArc(QPainter& p, int left, int top, int right, int bottom, QPoint start, QPoint end) {
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    const double a = std::max((right - left) / 2.0, 0.5);
    const double b = std::max((bottom - top) / 2.0, 0.5);
    // Angles on the ellipse's own circle, as the painter measures them.
    auto angle = [&](QPoint q) { return std::atan2((cy - q.y()) / b, (q.x() - cx) / a) * 180.0 / M_PI; };
    const double from = angle(start);
    double span = std::fmod(angle(end) - from + 720.0, 360.0);
    if (span == 0.0)
        span = 360.0;
    // QPainter takes angles in sixteenths of a degree.
    p.drawArc(box(left, top, right, bottom), qRound(from * 16), qRound(span * 16));
}

void DrawRoundRect(QPainter& p, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    p.drawRoundedRect(box(left, top, right, bottom), cornerWidth / 2.0, cornerHeight / 2.0);
}

void DrawPolyline(QPainter& p, QPolygon points) {
    const int n = points.size();
    if (n < 2)
        return;
    QPoint& last = points[n - 1];
    const QPoint d = last - points[n - 2];
    // Pulls the last point back along its dominant axis. For example, a last step from (0,0) to
    // (10,3) moves the end to (9,3).
    if (std::abs(d.x()) >= std::abs(d.y()))
        last.rx() -= (d.x() > 0) - (d.x() < 0);
    else
        last.ry() -= (d.y() > 0) - (d.y() < 0);
    p.drawPolyline(points);
}

QPen ShapePen(const QColor& colour, int width) {
    if (width <= 1)
        return QPen(colour, 1);
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

}  // namespace ctl
