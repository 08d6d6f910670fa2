#pragma once
// Drawing on another control outside its own paint cycle.
//
// A control cannot be painted from outside its paint event on this platform, so each control
// that is drawn on gets a DrawingSurface: a picture of its client area, transparent where
// nothing was drawn, shown over the control's own painting (under its child controls). A
// TzCompCanvas bound to the control draws into that picture between StartPaint and
// EndPaint; EndPaint schedules the control's repaint. What was drawn stays until it is drawn
// over or the surface is cleared; a control that paints a changing picture of its own (a
// video frame) clears the surface when it shows a new one, so that its picture shows again.

#include <QColor>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <stdexcept>

namespace ctl {

class EzCompCanvasException : public std::runtime_error {
public:
    explicit EzCompCanvasException(const char* message) : std::runtime_error(message) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

class DrawingSurface;

// A painter that also reads and sets single pixels.
class TCanvas : public QPainter {
public:
    TCanvas() = default;
    // The colour shown at (x, y): on a control, its drawing over its own painting; on a
    // picture, its pixel. Black where there is nothing to read.
    QColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, const QColor& colour);

private:
    friend class TzCompCanvas;
    QPointer<DrawingSurface> fSurface;  // the control's surface while drawing on it
};

class DrawingSurface : public QObject {
    Q_OBJECT

public:
    // The surface of control, made on first use.
    static DrawingSurface* Of(QWidget* control);
    // The surface of control, or nullptr when nothing was ever drawn on it.
    static DrawingSurface* Find(const QWidget* control);

    // The picture drawn so far (control's size; alpha 0 where nothing was drawn).
    const QImage& Image() const { return *fImage; }
    // Forgets what was drawn, so the control's own painting shows again.
    void Clear();
    // The colour shown at (x, y): the drawing over the control's own painting.
    QColor Pixel(int x, int y) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TzCompCanvas;
    explicit DrawingSurface(QWidget* control);
    // Follows the control's size, keeping what was drawn; not while a drawing is open.
    void FitToControl();

    QWidget* fControl;
    // Shared with an open drawing, so that it outlives a control removed while drawing.
    std::shared_ptr<QImage> fImage;
    bool fHideDrawing = false;
};

class TzCompCanvas : public QObject {
    Q_OBJECT

public:
    explicit TzCompCanvas(QObject* owner = nullptr);
    ~TzCompCanvas() override;

    // The control drawn on (none by default). Rebinding while drawing ends the drawing.
    QWidget* ControlComponent() const { return TW; }
    void SetControlComponent(QWidget* control);

    // The canvas of the current drawing. Every end of drawing replaces it by a new object
    // with default pen, brush and font: read it anew after each StartPaint.
    TCanvas* Canvas() const { return TC.get(); }

    // Raises EzCompCanvasException "We are allready drawing" or "No component to draw on".
    void StartPaint();
    // Raises EzCompCanvasException "We are not drawing".
    void EndPaint();
    bool Drawing() const { return UseIt; }

private:
    void EndDrawing(bool renewCanvas);
    void ControlRemoved();

    std::unique_ptr<TCanvas> TC;
    QPointer<QWidget> TW;
    std::shared_ptr<QImage> TH;  // the picture drawn on, held while drawing
    bool UseIt = false;
    QMetaObject::Connection fRemovalNotice;
};

}  // namespace ctl
