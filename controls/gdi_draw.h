#pragma once
// Drawing as the platform's drawing calls did it, pixel for pixel where coordinates are
// given: rectangles that exclude their right and bottom edges, polylines whose last point is
// not drawn, 3-D edges, inverting dotted focus rectangles and aligned text. Used by the
// buttons, panels, check boxes, memos and switches.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

namespace ctl {

// A rectangle as the platform's drawing calls take it: Right and Bottom are excluded.
struct GdiRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // The same pixels as a QRect (an empty QRect when the rectangle is empty or inverted).
    QRect ToQRect() const { return IsEmpty() ? QRect() : QRect(Left, Top, Width(), Height()); }
    static GdiRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    // Moves the edges out by dx, dy (in with negative values).
    void Inflate(int dx, int dy) { Left -= dx; Top -= dy; Right += dx; Bottom += dy; }
    void Offset(int dx, int dy) { Left += dx; Top += dy; Right += dx; Bottom += dy; }
    bool operator==(const GdiRect&) const = default;
};

// The pixels a polyline with a one-pixel pen sets, in drawing order: each segment from its
// start up to its end, the end excluded; so the last point of the polyline is not drawn.
std::vector<QPoint> PolylinePixels(const std::vector<QPoint>& points);
void GdiPolyline(QPainter& painter, const std::vector<QPoint>& points, const QColor& colour);

// Fills the rectangle; an empty or inverted rectangle fills nothing.
void GdiFillRect(QPainter& painter, const GdiRect& r, const QColor& colour);

// The closed outline through (Left, Top), (Left, Bottom - 1), (Right - 1, Bottom - 1),
// (Right - 1, Top): every pixel of the rectangle's border.
void GdiFrameRect(QPainter& painter, const GdiRect& r, const QColor& colour);

// 3-D edges of the platform (DrawEdge), one pixel wide each.
enum class EdgeKind { RaisedOuter, SunkenOuter, RaisedInner, SunkenInner };
enum EdgeSide : unsigned { bfLeft = 1, bfTop = 2, bfRight = 4, bfBottom = 8, bfRect = 15 };
struct EdgeColours {
    QColor topLeft;
    QColor bottomRight;
};
// Raised outer: 3-D light / 3-D dark shadow; raised inner: highlight / shadow;
// sunken outer: shadow / highlight; sunken inner: 3-D dark shadow / 3-D light.
EdgeColours EdgeColoursOf(EdgeKind kind);
// Draws the edge on the named sides of r (left and top lines first, then bottom and right,
// which take the corners they share); with adjust, r moves in by one on those sides.
void GdiDrawEdge(QPainter& painter, GdiRect& r, EdgeKind kind, unsigned sides, bool adjust);

// Every pixel of the rectangle's border once: the top row, the bottom row, then the left and
// right columns between them.
std::vector<QPoint> BorderPixels(const GdiRect& r);
// The platform's dotted focus rectangle: the pixels of the rectangle's border whose
// x + y is even are inverted, so drawing it twice removes it.
std::vector<QPoint> FocusRectPixels(const GdiRect& r);
void GdiDrawFocusRect(QPainter& painter, const GdiRect& r);

// Text placement of the platform's DrawText.
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
struct TextLayout {
    HAlign horizontal = HAlign::Center;
    VAlign vertical = VAlign::Center;
    bool singleLine = true;
    bool wordBreak = false;
};
// The Qt text flags of a layout. As with DrawText, vertical centring and bottom placement
// apply to single lines only (several lines start at the top), word breaks only to several
// lines, and "&" marks the accelerator ("&&" shows one "&").
int QtTextFlags(const TextLayout& layout);
void GdiDrawText(QPainter& painter, const GdiRect& r, const QString& text, const TextLayout& layout,
                 const QColor& colour);

// The VCL's Frame3D: width rings, each a top-left polyline in top and a bottom-right one
// in bottom; r moves in by width.
void Frame3D(QPainter& painter, GdiRect& r, const QColor& top, const QColor& bottom, int width);

}  // namespace ctl
