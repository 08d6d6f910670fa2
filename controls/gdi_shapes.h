#pragma once
// Shapes given the way the controls were designed: boxes by their corners with the right
// column and bottom row left out, polylines without their end point, arcs between the rays
// through two points.

#include <QPainter>
#include <QPolygon>
#include <QRect>

namespace ctl {

// The rectangle with corners (x1, y1) and (x2, y2) in any order, the greater column and row
// left out; empty when they share a column or a row.
QRect CornerRect(int x1, int y1, int x2, int y2);

// The ellipse in the box (left, top) - (right, bottom), outlined with the pen, filled with the brush.
void DrawEllipse(QPainter& p, int left, int top, int right, int bottom);

// The part of the box's ellipse that runs counterclockwise from the ray through start to the
// ray through end (the whole ellipse when both rays are the same).
void DrawArc(QPainter& p, int left, int top, int right, int bottom, QPoint start, QPoint end);

// A rectangle in the box with corners rounded by an ellipse of cornerWidth x cornerHeight.
void DrawRoundRect(QPainter& p, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);

// Joins the points in order with the painter's pen, of any width, pulling the last point back
// by one pixel. One-pixel lines in a colour are GdiPolyline's (gdi_draw.h), exact to the pixel.
void DrawPolyline(QPainter& p, QPolygon points);

// A pen of the given width; wider than one pixel it has round ends and joins.
QPen ShapePen(const QColor& colour, int width = 1);

}  // namespace ctl
