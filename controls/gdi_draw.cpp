/*
 * Reproduces the platform's drawing calls on a QPainter, pixel by pixel. Straight segments are
 * drawn as one-pixel filled rectangles. Slanted segments are stepped with a Bresenham walk that
 * stops before the end point. The edge, frame and 3-D helpers are built from these polylines, so
 * each inherits the rule that a polyline leaves its last point undrawn. Focus rectangles are made
 * by XOR-filling selected border pixels, and text is drawn through Qt's flags with a clip to the
 * rectangle.
 */
#include "controls/gdi_draw.h"

#include "controls/standard_colors.h"

#include <QPainter>
#include <cstdlib>

namespace ctl {

namespace {

// The pixels of the segment from a to b, b excluded (Bresenham).
void appendSegment(std::vector<QPoint>& out, QPoint a, QPoint b) {
    // Error-term Bresenham. dy is kept negative so that one err serves both axes. For example,
    // (0,0) to (3,1) starts with dx=3, dy=-1, err=2 and emits (0,0), (1,0), (2,1). The loop stops
    // on reaching (3,1), so that pixel is not emitted.
    int x = a.x();
    int y = a.y();
    const int dx = std::abs(b.x() - x);
    const int dy = -std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1;
    const int sy = y < b.y() ? 1 : -1;
    int err = dx + dy;
    // A zero-length segment (a equals b) emits nothing.
    while (x != b.x() || y != b.y()) {
        out.emplace_back(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

}  // namespace

std::vector<QPoint> PolylinePixels(const std::vector<QPoint>& points) {
    std::vector<QPoint> pixels;
    // Each segment contributes its pixels without its end point, but the next segment starts on
    // that point. So only the final point of the whole polyline is missing.
    for (size_t i = 1; i < points.size(); ++i)
        appendSegment(pixels, points[i - 1], points[i]);
    return pixels;
}

void GdiPolyline(QPainter& painter, const std::vector<QPoint>& points, const QColor& colour) {
    for (size_t i = 1; i < points.size(); ++i) {
        const QPoint a = points[i - 1];
        const QPoint b = points[i];
        // Axis-aligned runs become a single fillRect rather than per-pixel fills. The start is
        // chosen so that the end point is left out in either direction.
        if (a.y() == b.y() && a.x() != b.x()) {
            // A horizontal run without its end point.
            const int from = a.x() < b.x() ? a.x() : b.x() + 1;
            painter.fillRect(QRect(from, a.y(), std::abs(b.x() - a.x()), 1), colour);
        } else if (a.x() == b.x() && a.y() != b.y()) {
            const int from = a.y() < b.y() ? a.y() : b.y() + 1;
            painter.fillRect(QRect(a.x(), from, 1, std::abs(b.y() - a.y())), colour);
        } else {
            // Diagonal segments fall back to the Bresenham pixels, one 1x1 fill each.
            std::vector<QPoint> pixels;
            appendSegment(pixels, a, b);
            for (const QPoint& p : pixels)
                painter.fillRect(QRect(p, QSize(1, 1)), colour);
        }
    }
}

void GdiFillRect(QPainter& painter, const GdiRect& r, const QColor& colour) {
    if (!r.IsEmpty())
        painter.fillRect(r.ToQRect(), colour);
}

void GdiFrameRect(QPainter& painter, const GdiRect& r, const QColor& colour) {
    if (r.IsEmpty())
        return;
    GdiPolyline(painter,
                {{r.Left, r.Top}, {r.Left, r.Bottom - 1}, {r.Right - 1, r.Bottom - 1}, {r.Right - 1, r.Top},
                 {r.Left, r.Top}},
                colour);
    // A closed figure also sets the point it closes on.
    painter.fillRect(QRect(r.Left, r.Top, 1, 1), colour);
}

EdgeColours EdgeColoursOf(EdgeKind kind) {
    switch (kind) {
    case EdgeKind::RaisedOuter:
        return {QColor(cl3DLight), QColor(cl3DDkShadow)};
    case EdgeKind::SunkenOuter:
        return {QColor(clBtnShadow), QColor(clBtnHighlight)};
    case EdgeKind::RaisedInner:
        return {QColor(clBtnHighlight), QColor(clBtnShadow)};
    case EdgeKind::SunkenInner:
        return {QColor(cl3DDkShadow), QColor(cl3DLight)};
    }
    return {};
}

void GdiDrawEdge(QPainter& painter, GdiRect& r, EdgeKind kind, unsigned sides, bool adjust) {
    const EdgeColours colours = EdgeColoursOf(kind);
    // Top and left lines run to Right and Bottom, and the polyline's excluded end stops them at
    // the last column and row. Bottom and right are drawn afterwards, so they overwrite the
    // corners they share with top and left.
    if (sides & bfTop)
        GdiPolyline(painter, {{r.Left, r.Top}, {r.Right, r.Top}}, colours.topLeft);
    if (sides & bfLeft)
        GdiPolyline(painter, {{r.Left, r.Top}, {r.Left, r.Bottom}}, colours.topLeft);
    if (sides & bfBottom)
        GdiPolyline(painter, {{r.Left, r.Bottom - 1}, {r.Right, r.Bottom - 1}}, colours.bottomRight);
    if (sides & bfRight)
        GdiPolyline(painter, {{r.Right - 1, r.Top}, {r.Right - 1, r.Bottom}}, colours.bottomRight);
    // Adjust shrinks r only on the sides that were drawn, so nested calls stack edges inward.
    if (adjust) {
        if (sides & bfLeft)
            r.Left += 1;
        if (sides & bfTop)
            r.Top += 1;
        if (sides & bfRight)
            r.Right -= 1;
        if (sides & bfBottom)
            r.Bottom -= 1;
    }
}

std::vector<QPoint> BorderPixels(const GdiRect& r) {
    std::vector<QPoint> pixels;
    if (r.IsEmpty())
        return pixels;
    for (int x = r.Left; x < r.Right; ++x)
        pixels.emplace_back(x, r.Top);
    // The guards skip the second row or column when the rectangle is one pixel tall or wide. This
    // way no pixel is listed twice.
    if (r.Bottom - 1 > r.Top)
        for (int x = r.Left; x < r.Right; ++x)
            pixels.emplace_back(x, r.Bottom - 1);
    for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
        pixels.emplace_back(r.Left, y);
        if (r.Right - 1 > r.Left)
            pixels.emplace_back(r.Right - 1, y);
    }
    return pixels;
}

std::vector<QPoint> FocusRectPixels(const GdiRect& r) {
    std::vector<QPoint> pixels = BorderPixels(r);
    // Keeps only pixels with even x + y. For example, (3,4) is dropped and (4,4) is kept, which
    // gives the alternating dots.
    std::erase_if(pixels, [](QPoint p) { return ((p.x() + p.y()) & 1) != 0; });
    return pixels;
}

void GdiDrawFocusRect(QPainter& painter, const GdiRect& r) {
    painter.save();
    // XOR with white inverts each pixel, so a second identical call restores what was there. save
    // and restore keep this composition mode from leaking to later drawing.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    for (const QPoint& p : FocusRectPixels(r))
        painter.fillRect(QRect(p, QSize(1, 1)), Qt::white);
    painter.restore();
}

int QtTextFlags(const TextLayout& layout) {
    // Mnemonic handling is always on, so a single '&' in text is never shown literally.
    int flags = Qt::TextShowMnemonic;
    switch (layout.horizontal) {
    case HAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case HAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case HAlign::Right:
        flags |= Qt::AlignRight;
        break;
    }
    if (layout.singleLine) {
        flags |= Qt::TextSingleLine;
        switch (layout.vertical) {
        case VAlign::Top:
            flags |= Qt::AlignTop;
            break;
        case VAlign::Center:
            flags |= Qt::AlignVCenter;
            break;
        case VAlign::Bottom:
            flags |= Qt::AlignBottom;
            break;
        }
    } else {
        flags |= Qt::AlignTop;
        if (layout.wordBreak)
            flags |= Qt::TextWordWrap;
    }
    return flags;
}

void GdiDrawText(QPainter& painter, const GdiRect& r, const QString& text, const TextLayout& layout,
                 const QColor& colour) {
    if (text.isEmpty() || r.IsEmpty())
        return;
    painter.save();
    painter.setPen(colour);
    painter.setBackgroundMode(Qt::TransparentMode);
    // The intersect clip keeps text that is too long inside r while preserving any clip the caller
    // already set.
    painter.setClipRect(r.ToQRect(), Qt::IntersectClip);
    painter.drawText(r.ToQRect(), QtTextFlags(layout), text);
    painter.restore();
}

void Frame3D(QPainter& painter, GdiRect& r, const QColor& top, const QColor& bottom, int width) {
    // Right and Bottom are made inclusive first, so the corner points below name real pixels. The
    // two increments at the end undo this.
    r.Bottom -= 1;
    r.Right -= 1;
    while (width > 0) {
        --width;
        const QPoint topLeft(r.Left, r.Top);
        const QPoint topRight(r.Right, r.Top);
        const QPoint bottomRight(r.Right, r.Bottom);
        QPoint bottomLeft(r.Left, r.Bottom);
        // The top-left polyline stops before topRight. The bottom-right one ends one left of
        // bottomLeft, so it also sets (Left, Bottom) and the top-right pixel. The bottom colour
        // therefore owns both of those corners.
        GdiPolyline(painter, {bottomLeft, topLeft, topRight}, top);
        bottomLeft.rx() -= 1;
        GdiPolyline(painter, {topRight, bottomRight, bottomLeft}, bottom);
        // Each ring moves r in by one. For example, {0,0,10,10} with width 2 paints two rings and
        // leaves r at {2,2,8,8}.
        r.Inflate(-1, -1);
    }
    r.Bottom += 1;
    r.Right += 1;
}

}  // namespace ctl
