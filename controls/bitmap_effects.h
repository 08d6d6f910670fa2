#pragma once
// The image operations of the bitmap control, as free routines
// over a bitmap (a QImage). Pixel loops run over the 24-bit buffer of fast_bitmap.h.
//
// Key colours: a pixel "has the key colour" when its red, green and blue equal those of
// the key; an invalid QColor stands for a system colour, which no pixel has.

#include "controls/fast_bitmap.h"

#include <QColor>
#include <QImage>
#include <functional>

class QPainter;

namespace ctl {

enum TzRast { Rast25, Rast50, Rast75 };

// Round(percent x 2.55) with halves to the even neighbour, computed exactly (50 gives 128).
// The percentage is held to its type's range 0 .. 100.
int PercentLevel(int percent);
// Round(0.30 R + 0.59 G + 0.11 B) with halves to the even neighbour, computed exactly
// (pure red 76, pure green 150, pure blue 28).
int GreyLevel(int red, int green, int blue);
// Whether a pixel has the key colour.
bool HasKeyColour(QRgb pixel, const QColor& key);

// Every channel minus PercentLevel(percent), at least 0; with saveBack, pixels of the key
// colour are left as they are.
void DarkenBitmap(QImage& bmp, bool saveBack, int percent, const QColor& key);
// Every channel plus PercentLevel(percent), at most 255; saveBack as above.
void LightenBitmap(QImage& bmp, bool saveBack, int percent, const QColor& key);
// Every pixel becomes grey GreyLevel in its three channels; saveBack as above.
void GreyScaleBitmap(QImage& bmp, bool saveBack, const QColor& key);
// A black and white picture: converted to monochrome and back to colour. Each pixel takes
// the nearer of black and white (white when R + G + B >= 383). A monochrome bitmap is left
// as it is.
void BWBitmap(QImage& bmp);
// Builds a TzFastBmp from the bitmap, runs filter on it and draws it back at (0, 0).
void FilterBitmap(QImage& bmp, const std::function<void(TzFastBmp&)>& filter);
// Whether RasterBitmap sets pixel (x, y) with the pattern Rast25 (y odd and x mod 4 = 3, or
// y even and x mod 4 = 1) or Rast50 (x + y odd). Rast75 sets, at each Rast25 position with
// x <= width - 2 and y <= height - 2, the pixels (x, y), (x + 1, y) and (x, y + 1).
bool RasterHit25(int x, int y);
void RasterBitmap(QImage& bmp, const QColor& colour, TzRast pattern);
// Rotation by inverse mapping with fourfold symmetry around the centres of both bitmaps;
// destination pixels that receive nothing keep what they held.
void RotateBitmap(const QImage& source, QImage& destination, int degrees);
// Upside down; left to right (each twice restores the picture).
void FlipBitmap(QImage& bmp);
void MirrorBitmap(QImage& bmp);
// Pixels of oldColour become newColour.
void ReplaceBitmapColor(QImage& bmp, const QColor& oldColour, const QColor& newColour);
// Draws bmp at (x, y) with its key-coloured pixels transparent (what lies beneath stays).
void DrawTransparentBitmap(QPainter& canvas, const QImage& bmp, int x, int y, const QColor& key);
// bmp with its key-coloured pixels made fully transparent (alpha 0).
QImage TransparentCopy(const QImage& bmp, const QColor& key);

}  // namespace ctl
