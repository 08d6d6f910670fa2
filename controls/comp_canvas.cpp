/*
 * Lets code draw over an existing widget without touching its own painting. DrawingSurface, a
 * child object of the widget, keeps an ARGB image the widget's size and, through an event filter,
 * paints it over each normal repaint; TzCompCanvas opens a TCanvas on that image between
 * StartPaint and EndPaint and repaints the widget afterwards. Pixel reads through a surface see
 * the widget and the drawing combined.
 */
#include "controls/comp_canvas.h"

#include <QEvent>

namespace ctl {

QColor TCanvas::Pixel(int x, int y) const {
    if (fSurface)
        return fSurface->Pixel(x, y);
    // Without a surface only a QImage device can be read; any other device, or a point outside the
    // image, reads as black.
    const auto* image = dynamic_cast<const QImage*>(device());
    if (!image || !image->valid(x, y))
        return QColor(Qt::black);
    return image->pixelColor(x, y);
}

void TCanvas::SetPixel(int x, int y, const QColor& colour) {
    if (auto* image = dynamic_cast<QImage*>(device()); image && image->valid(x, y))
        image->setPixelColor(x, y, colour);
}

namespace {

QColor over(const QColor& top, const QColor& below) {
    const double a = top.alphaF();
    // Straight alpha blend per channel; example: red at alpha 128 over black gives about 128 red.
    auto mix = [a](int t, int b) { return qRound(t * a + b * (1.0 - a)); };
    return QColor(mix(top.red(), below.red()), mix(top.green(), below.green()), mix(top.blue(), below.blue()));
}

}  // namespace

DrawingSurface::DrawingSurface(QWidget* control)
    : QObject(control), fControl(control), fImage(std::make_shared<QImage>()) {
    setObjectName(QStringLiteral("DrawingSurface"));
    FitToControl();
    control->installEventFilter(this);
}

// At most one surface per control: an existing direct child is reused.
DrawingSurface* DrawingSurface::Of(QWidget* control) {
    if (DrawingSurface* surface = Find(control))
        return surface;
    return new DrawingSurface(control);
}

DrawingSurface* DrawingSurface::Find(const QWidget* control) {
    return control ? control->findChild<DrawingSurface*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void DrawingSurface::FitToControl() {
    const QSize size = fControl->size().expandedTo(QSize(1, 1));
    // Replacing the image while a painter is open on it would pull it from under that painter, so
    // the resize waits for EndDrawing.
    if (fImage->size() == size || fImage->paintingActive())
        return;
    QImage resized(size, QImage::Format_ARGB32_Premultiplied);
    resized.fill(Qt::transparent);
    if (!fImage->isNull()) {
        QPainter p(&resized);
        // Source mode copies old pixels with their alpha; growing leaves the new area transparent,
        // shrinking crops right and bottom.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, *fImage);
    }
    *fImage = std::move(resized);
}

void DrawingSurface::Clear() {
    if (fImage->paintingActive())
        return;
    fImage->fill(Qt::transparent);
    fControl->update();
}

QColor DrawingSurface::Pixel(int x, int y) const {
    if (!fImage->valid(x, y))
        return QColor(Qt::black);
    const QColor drawn = fImage->pixelColor(x, y);
    if (drawn.alpha() == 255)
        return drawn;
    // The control's own painting at that point, without the drawing over it.
    QImage own(1, 1, QImage::Format_ARGB32_Premultiplied);
    own.fill(Qt::black);
    auto* self = const_cast<DrawingSurface*>(this);
    // The flag makes eventFilter let the paint through untouched, so render captures only the
    // control's own pixel, placed at (0, 0) of own.
    self->fHideDrawing = true;
    fControl->render(&own, QPoint(), QRegion(x, y, 1, 1), QWidget::DrawWindowBackground);
    self->fHideDrawing = false;
    return drawn.alpha() == 0 ? own.pixelColor(0, 0) : over(drawn, own.pixelColor(0, 0));
}

bool DrawingSurface::eventFilter(QObject* watched, QEvent* event) {
    if (watched != fControl)
        return false;
    if (event->type() == QEvent::Resize) {
        FitToControl();
    } else if (event->type() == QEvent::Paint && !fHideDrawing) {
        // The control paints itself first, then the drawing goes over it.
        static_cast<QObject*>(fControl)->event(event);
        QPainter(fControl).drawImage(0, 0, *fImage);
        // Returning true stops the event here, so the control does not paint a second time over
        // the drawing.
        return true;
    }
    return false;
}

TzCompCanvas::TzCompCanvas(QObject* owner) : QObject(owner), TC(std::make_unique<TCanvas>()) {}

TzCompCanvas::~TzCompCanvas() {
    if (UseIt)
        EndDrawing(false);
}

void TzCompCanvas::SetControlComponent(QWidget* control) {
    if (TW && UseIt)
        EndDrawing(true);
    // Drops the link to the previous control so its later destruction does not clear TW.
    disconnect(fRemovalNotice);
    TW = control;
    if (control)
        fRemovalNotice = connect(control, &QObject::destroyed, this, &TzCompCanvas::ControlRemoved);
}

void TzCompCanvas::ControlRemoved() {
    if (UseIt)
        EndDrawing(true);
    TW = nullptr;
}

void TzCompCanvas::StartPaint() {
    if (UseIt)
        throw EzCompCanvasException("We are allready drawing");
    if (!TW)
        throw EzCompCanvasException("No component to draw on");
    DrawingSurface* surface = DrawingSurface::Of(TW);
    surface->FitToControl();  // a hidden control gets its resize event only when shown
    // TH shares ownership of the image so it stays alive while TC paints on it.
    TH = surface->fImage;
    TC->fSurface = surface;
    TC->begin(TH.get());
    UseIt = true;
}

void TzCompCanvas::EndPaint() {
    if (!UseIt)
        throw EzCompCanvasException("We are not drawing");
    EndDrawing(true);
}

void TzCompCanvas::EndDrawing(bool renewCanvas) {
    UseIt = false;
    // The painter ends before FitToControl runs below, since FitToControl skips resizing while a
    // painter is active.
    TC->end();
    TC->fSurface = nullptr;
    TH.reset();
    if (TW) {
        if (DrawingSurface* surface = DrawingSurface::Find(TW))
            surface->FitToControl();  // a resize that came while drawing
        TW->update();
    }
    // A fresh canvas keeps pen, brush and font set during one drawing from carrying into the next
    // StartPaint.
    if (renewCanvas)
        TC = std::make_unique<TCanvas>();
}

}  // namespace ctl

