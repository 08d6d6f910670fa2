/*
 * Renders the bitmap control from a snapshot of its state and applies image operations to the
 * bitmap it owns. Look copies size, bitmap, drawing type, transparency flags and colours into a
 * BitmapLook, and RenderBitmapControl turns that into an ARGB picture that paintEvent draws
 * straight onto the widget. Setters and operations change the owned bitmap or a flag, then ask for
 * a repaint; those that change what shows through also have the parent repaint beneath the
 * control. With AutoBackColor on, TakeAutoKeyColour refreshes the key from the bitmap before each
 * paint and most operations.
 */
#include "controls/bitmap_control.h"

#include <QPaintEvent>
#include <QPainter>

namespace ctl {

QImage RenderBitmapControl(const BitmapLook& look) {
    // A zero or negative size is raised to 1, so the QImage is never null.
    const int w = std::max(look.width, 1);
    const int h = std::max(look.height, 1);
    QImage out(w, h, QImage::Format_ARGB32);
    // 1. No bitmap: white.
    if (look.bitmap.isNull() || look.bitmap.height() == 0) {
        out.fill(QColor(clWhite));
        return out;
    }
    // 3. The picture P.
    QImage p;
    switch (look.drawType) {
    case bdDrawNormal:
        p = look.bitmap.convertToFormat(QImage::Format_RGB32);
        break;
    case bdDrawStretch:
        p = look.bitmap.convertToFormat(QImage::Format_RGB32)
                .scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        break;
    // Example: a 30 x 30 control and a 10 x 20 bitmap give an offset of (10, 5); a bitmap larger
    // than the control gets negative offsets and is cut evenly on both sides.
    case bdDrawCenter: {
        p = QImage(w, h, QImage::Format_RGB32);
        p.fill(look.keyColour.isValid() ? look.keyColour : QColor(clBlack));
        QPainter painter(&p);
        painter.drawImage((w - look.bitmap.width()) / 2, (h - look.bitmap.height()) / 2, look.bitmap);
        break;
    }
    }
    QPainter painter(&out);
    // 4. Opaque: the picture's rectangle (0, 0, W, H) copied onto the control.
    if (!look.keyColour.isValid() || !look.transparent) {
        out.fill(QColor(clWhite));
        painter.drawImage(0, 0, p);
        return out;
    }
    // 5. Transparent.
    out.fill(Qt::transparent);
    // RealTransparent leaves key pixels see-through, otherwise they take the control's colour;
    // either way the area outside a smaller normal bitmap stays transparent from the fill above.
    if (look.realTransparent) {
        DrawTransparentBitmap(painter, p, 0, 0, look.keyColour);
    } else {
        QImage q = p;
        ReplaceBitmapColor(q, look.keyColour, look.colour);
        painter.drawImage(0, 0, q);
    }
    return out;
}

TzcCustomBitmap::TzcCustomBitmap(QWidget* parent) : TzControl(parent) {
    // Not opaque: with a transparent drawing the parent shows through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The same 30 x 30 that SetBitMap falls back to for an empty bitmap.
    resize(30, 30);
}

void TzcCustomBitmap::InvalidateParentArea() {
    if (QWidget* p = parentWidget())
        p->update(geometry());
}

void TzcCustomBitmap::TakeAutoKeyColour() {
    if (fAutoColor && HasRows()) {
        // Alpha is dropped so the key compares by red, green and blue only, as HasKeyColour does.
        const QRgb px = fBitMap.pixel(0, fBitMap.height() - 1);
        fTransparentColor = QColor(qRed(px), qGreen(px), qBlue(px));
    }
}

void TzcCustomBitmap::SetAutoBackColor(bool value) {
    fAutoColor = value;
    if (HasRows()) {
        if (fAutoColor)
            TakeAutoKeyColour();
        InvalidateParentArea();
    }
    update();
}

void TzcCustomBitmap::SetRealTransparent(bool value) {
    if (SetProperty(fRealTransparent, value))
        InvalidateParentArea();
}

void TzcCustomBitmap::SetBitMap(const QImage& value) {
    // A deep copy, so later drawing on BitMap() does not reach the caller's image.
    fBitMap = value.copy();
    if (fDrawType == bdDrawNormal) {
        const int h = fBitMap.isNull() ? 0 : fBitMap.height();
        const int w = fBitMap.isNull() ? 0 : fBitMap.width();
        // Example: a null bitmap gives 0 x 0, so the control becomes 30 x 30.
        resize(w == 0 ? 30 : w, h == 0 ? 30 : h);
    }
    if (HasRows()) {
        TakeAutoKeyColour();
        InvalidateParentArea();
    }
    update();
}

void TzcCustomBitmap::SetTransparent(bool value) {
    if (SetProperty(fTransparent, value))
        InvalidateParentArea();
}

void TzcCustomBitmap::SetTransparentColor(const QColor& value) {
    // An explicit key turns AutoBackColor off; otherwise the next paint would overwrite it with
    // the bottom-left pixel.
    if (SetProperty(fTransparentColor, value))
        fAutoColor = false;
}

void TzcCustomBitmap::SetDrawType(zcBitmapDraw value) {
    if (SetProperty(fDrawType, value))
        InvalidateParentArea();
}

void TzcCustomBitmap::SetColor(const QColor& value) {
    fColor = value;
    update();
}

// Returned by value, so RenderBitmapControl works only on this snapshot and never touches the
// widget.
BitmapLook TzcCustomBitmap::Look() const {
    BitmapLook look;
    look.width = width();
    look.height = height();
    look.bitmap = fBitMap;
    look.drawType = fDrawType;
    look.transparent = fTransparent;
    look.realTransparent = fRealTransparent;
    look.keyColour = fTransparentColor;
    look.colour = fColor;
    return look;
}

void TzcCustomBitmap::Paint(QPainter& canvas) {
    // Keeps the key in step with anything drawn on BitMap() since the last paint.
    TakeAutoKeyColour();
    canvas.drawImage(0, 0, RenderBitmapControl(Look()));
}

void TzcCustomBitmap::paintEvent(QPaintEvent*) {
    // Straight onto the control, without the opaque picture of the base: the parent shows
    // through the transparent pixels.
    {
        // The painter lives in this block and ends before OnPaint runs, so OnPaint can open its
        // own painter on the control.
        QPainter painter(this);
        Paint(painter);
    }
    if (OnPaint)
        OnPaint();
}

void TzcCustomBitmap::Darken(bool saveBack, int percent) {
    TakeAutoKeyColour();
    DarkenBitmap(fBitMap, saveBack, percent, fTransparentColor);
    update();
}

void TzcCustomBitmap::Lighten(bool saveBack, int percent) {
    TakeAutoKeyColour();
    LightenBitmap(fBitMap, saveBack, percent, fTransparentColor);
    update();
}

void TzcCustomBitmap::GreyScale(bool saveBack) {
    TakeAutoKeyColour();
    GreyScaleBitmap(fBitMap, saveBack, fTransparentColor);
    update();
}

void TzcCustomBitmap::BW() {
    BWBitmap(fBitMap);
    update();
}

void TzcCustomBitmap::filter(void (TzFastBmp::*fn)(int), int value) {
    TakeAutoKeyColour();
    // The lambda captures by reference, which holds because FilterBitmap calls it before
    // returning.
    FilterBitmap(fBitMap, [&](TzFastBmp& fast) { (fast.*fn)(value); });
    update();
}

void TzcCustomBitmap::ColorNoise(int noiseValue) { filter(&TzFastBmp::ColorNoise, noiseValue); }
void TzcCustomBitmap::BWNoise(int noiseValue) { filter(&TzFastBmp::BWNoise, noiseValue); }
void TzcCustomBitmap::Contrast(int contrastValue) { filter(&TzFastBmp::Contrast, contrastValue); }
void TzcCustomBitmap::Saturation(int saturationValue) { filter(&TzFastBmp::Saturation, saturationValue); }
void TzcCustomBitmap::Sharpen(int sharpenValue) { filter(&TzFastBmp::Sharpen, sharpenValue); }
void TzcCustomBitmap::Blur(int blurValue) { filter(&TzFastBmp::Blur, blurValue); }
void TzcCustomBitmap::GaussianBlur(int blurValue) { filter(&TzFastBmp::GaussianBlur, blurValue); }

void TzcCustomBitmap::Raster(TzRast rasterPct) {
    TakeAutoKeyColour();
    RasterBitmap(fBitMap, fTransparentColor, rasterPct);
    if (fRealTransparent && isVisible())
        InvalidateParentArea();  // the parent repaints beneath the new transparent pixels
    update();
}

void TzcCustomBitmap::Rotate(int degrees) {
    if (!HasRows())
        return;  // an empty picture stays empty
    TakeAutoKeyColour();
    // The target takes the control's size, not the bitmap's, so rotating also resizes the bitmap
    // to the control; corners that receive no pixel keep the key colour, or black for a system
    // key.
    QImage target(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    target.fill(fTransparentColor.isValid() ? fTransparentColor : QColor(clBlack));
    RotateBitmap(fBitMap, target, degrees);
    fBitMap = target;
    update();
}

void TzcCustomBitmap::Flip() {
    FlipBitmap(fBitMap);
    update();
}

void TzcCustomBitmap::Mirror() {
    MirrorBitmap(fBitMap);
    update();
}

void TzcCustomBitmap::ReplaceColor(const QColor& oldColor, const QColor& newColor) {
    ReplaceBitmapColor(fBitMap, oldColor, newColor);
    update();
}

TzBitmap::TzBitmap(QWidget* parent) : TzcCustomBitmap(parent) {}

}  // namespace ctl
