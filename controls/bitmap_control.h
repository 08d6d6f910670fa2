#pragma once
// The bitmap control. TzcCustomBitmap owns one bitmap and
// offers the image operations of bitmap_effects.h on it; TzBitmap adds the drawing:
// normal, stretched or centred; opaque, with the key colour replaced by the control's
// colour, or truly transparent over the parent.
//
// The main window's TraceDerot (364 x 130, stretched, hidden) is the drawing surface of the
// carrier-offset trace: code draws on BitMap() and copies it elsewhere.

#include "controls/bitmap_effects.h"
#include "controls/control_base.h"
#include "controls/standard_colors.h"

#include <QColor>
#include <QImage>

namespace ctl {

enum zcBitmapDraw { bdDrawNormal, bdDrawStretch, bdDrawCenter };

// Everything the painting of a TzBitmap depends on.
struct BitmapLook {
    int width = 30;
    int height = 30;
    QImage bitmap;
    zcBitmapDraw drawType = bdDrawNormal;
    bool transparent = true;
    bool realTransparent = false;
    QColor keyColour{clWhite};  // invalid: a system colour
    QColor colour{clBtnFace};   // the control's colour
};
// The control's picture, width x height, with alpha: transparent where the parent shows.
// No bitmap: white. Opaque (Transparent off or a system key colour): the picture P (the
// bitmap; stretched over the control; or centred on the key colour) over white. Transparent:
// P with its key-coloured pixels replaced by the control's colour, or, with RealTransparent,
// left transparent; outside P (a normal bitmap smaller than the control) transparent.
QImage RenderBitmapControl(const BitmapLook& look);

class TzcCustomBitmap : public TzControl {
    Q_OBJECT

public:
    explicit TzcCustomBitmap(QWidget* parent = nullptr);

    bool AutoBackColor() const { return fAutoColor; }
    void SetAutoBackColor(bool value);
    bool RealTransparent() const { return fRealTransparent; }
    void SetRealTransparent(bool value);
    // The owned bitmap. Code may draw on it (then Invalidate); SetBitMap copies a bitmap in.
    QImage& BitMap() { return fBitMap; }
    const QImage& BitMap() const { return fBitMap; }
    void SetBitMap(const QImage& value);
    bool Transparent() const { return fTransparent; }
    void SetTransparent(bool value);
    // The key colour; an invalid colour stands for a system colour (drawn opaque).
    QColor TransparentColor() const { return fTransparentColor; }
    void SetTransparentColor(const QColor& value);
    zcBitmapDraw DrawType() const { return fDrawType; }
    void SetDrawType(zcBitmapDraw value);
    // The control's colour, which replaces the key colour when drawn transparent (not
    // RealTransparent).
    QColor Color() const { return fColor; }
    void SetColor(const QColor& value);

    // Whether the bitmap has rows.
    bool HasRows() const { return !fBitMap.isNull() && fBitMap.height() > 0; }

    // Image operations; each ends with Invalidate.
    void Darken(bool saveBack, int percent);
    void Lighten(bool saveBack, int percent);
    void GreyScale(bool saveBack);
    void BW();
    void ColorNoise(int noiseValue);
    void BWNoise(int noiseValue);
    void Contrast(int contrastValue);
    void Saturation(int saturationValue);
    void Sharpen(int sharpenValue);
    void Blur(int blurValue);
    void GaussianBlur(int blurValue);
    void Raster(TzRast rasterPct);
    // A bitmap of the control's Width x Height filled with the key colour, the bitmap
    // rotated into it, taken as the control's bitmap. An empty bitmap stays empty.
    void Rotate(int degrees);
    void Flip();
    void Mirror();
    void ReplaceColor(const QColor& oldColor, const QColor& newColor);

    BitmapLook Look() const;

protected:
    // With AutoBackColor on: the key colour becomes the bitmap's bottom-left pixel.
    void TakeAutoKeyColour();
    // The parent repaints the area under the control (its background shows through).
    void InvalidateParentArea();
    void Paint(QPainter& canvas) override;
    void paintEvent(QPaintEvent* e) override;

    zcBitmapDraw fDrawType = bdDrawNormal;

private:
    void filter(void (TzFastBmp::*fn)(int), int value);

    bool fRealTransparent = false;
    bool fAutoColor = false;
    QImage fBitMap;
    QColor fTransparentColor{clWhite};
    int fFrame = 0;  // frame index, always 0
    bool fTransparent = true;
    QColor fColor{clBtnFace};
};

class TzBitmap : public TzcCustomBitmap {
    Q_OBJECT

public:
    explicit TzBitmap(QWidget* parent = nullptr);
};

}  // namespace ctl
