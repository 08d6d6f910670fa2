/*
 * Shows decoded frames that arrive from any thread. The graph reaches the panel through a
 * VideoPanelLink whose mutex guards the raw panel pointer; the destructor and newLink clear it, so
 * an old link finds null and drops frames. presentFrame keeps the newest frame under frameMutex_
 * and numbers it in frameSerial_. Where an X window painter exists, it puts the frame straight
 * onto that window; otherwise, or for the first picture after a fill, it queues one onFrameQueued
 * call, whose update lets paintEvent draw the frame. Both roads go through countShown, so each
 * serial is counted and frameShown emitted at most once, while width_/height_ carry the GUI's size
 * to the streaming thread.
 */
#include "stream/video_panel.h"

#include "controls/comp_canvas.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace stream {

void VideoPanelLink::present(const std::shared_ptr<const VideoFrame>& frame) {
    // The lock is held through the whole present, window paint included, so the destructor waits
    // for a present in progress before the panel goes.
    std::lock_guard lock(mutex_);
    if (panel_)
        panel_->presentFrame(frame);
}

void VideoPanelLink::setNotice(const QString& notice) {
    std::lock_guard lock(mutex_);
    if (panel_) {
        VideoPanel* panel = panel_;
        // The notice is applied on the panel's thread; Qt discards a queued call whose context
        // object was deleted before it ran.
        QMetaObject::invokeMethod(panel, [panel, notice] { panel->setNotice(notice); }, Qt::QueuedConnection);
    }
}

QSize VideoPanelLink::paintSize() {
    std::lock_guard lock(mutex_);
    return panel_ ? QSize(int(panel_->width_.load()), int(panel_->height_.load())) : QSize();
}

QImage VideoPanelLink::canvas(const QSize& size) {
    std::lock_guard lock(mutex_);
    // A null canvas makes VideoFrame::scaled fall back to an image of its own thread.
    if (!panel_ || !panel_->onWindow_.load() || !panel_->windowPainter_)
        return {};
    return panel_->windowPainter_->canvas(size);
}

bool VideoPanelLink::alive() {
    std::lock_guard lock(mutex_);
    return panel_ != nullptr;
}

VideoPanel::VideoPanel(QWidget* parent) : QWidget(parent), link_(std::make_shared<VideoPanelLink>()) {
    link_->panel_ = this;
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16, 16);
    // The size is stored before any resize or paint, so the graph has 720x540 from the start.
    resize(720, 540);
    width_.store(720);
    height_.store(540);
}

VideoPanel::~VideoPanel() {
    std::lock_guard lock(link_->mutex_);
    link_->panel_ = nullptr;
}

std::shared_ptr<VideoPanelLink> VideoPanel::newLink() {
    {
        std::lock_guard lock(link_->mutex_);
        // The old link is cut first, so graphs holding it can present nothing more.
        link_->panel_ = nullptr;
    }
    link_ = std::make_shared<VideoPanelLink>();
    link_->panel_ = this;
    bool dropped = false;
    {
        std::lock_guard lock(frameMutex_);
        // A picture goes only if a fill happened since the last link: fill, then an old graph
        // presents, then newLink gives back the fill and repaints. filledSinceLink_ is reset
        // either way.
        dropped = std::exchange(filledSinceLink_, false) && pictureShown_;
        if (dropped)
            pictureShown_ = false;
    }
    if (dropped)
        update();
    return link_;
}

void VideoPanel::presentFrame(const std::shared_ptr<const VideoFrame>& frame) {
    bool shown = false, shownBefore = false;
    {
        std::lock_guard lock(frameMutex_);
        frame_ = frame;
        shownBefore = pictureShown_;
        // A null or empty frame counts as no picture, so the fill is painted.
        shown = pictureShown_ = frame && !frame->size().isEmpty();
    }
    framesReceived_.fetch_add(1);
    // Serials start at 1, so 0 in lastPaintedSerial_ means nothing painted yet.
    const uint64_t serial = frameSerial_.fetch_add(1) + 1;
    if (shown && paintOnWindow(frame, serial)) {
        emit frameShown();
        // On the window already: the GUI thread has nothing to do but, for the first picture
        // after a fill, let it show through a drawing over the panel.
        if (shownBefore)
            return;
    }
    // Only the first frame of a burst queues a call; later ones just replace frame_, and the
    // queued pass paints the newest.
    if (!repaintQueued_.exchange(true))
        QMetaObject::invokeMethod(this, &VideoPanel::onFrameQueued, Qt::QueuedConnection);
}

bool VideoPanel::paintOnWindow(const std::shared_ptr<const VideoFrame>& frame, uint64_t serial) {
    if (!onWindow_.load() || !windowPainter_)
        return false;
    const QSize size(int(width_.load()), int(height_.load()));
    // A failed window paint returns false, and the caller then queues a GUI repaint.
    if (!windowPainter_->paint(frame->scaled(size)))
        return false;
    return countShown(serial);
}

bool VideoPanel::countShown(uint64_t serial) {
    uint64_t last = lastPaintedSerial_.load();
    // The value only moves upward. If the window counts serial 5, paintEvent's serial 5 returns
    // false, and a stale serial 4 arriving later also returns false.
    while (serial > last) {
        if (lastPaintedSerial_.compare_exchange_weak(last, serial)) {
            framesPainted_.fetch_add(1);
            return true;
        }
    }
    return false;
}

void VideoPanel::onFrameQueued() {
    // Cleared first, so a frame arriving during this pass queues another.
    repaintQueued_.store(false);
    showThroughSurface();
    // On the window road, a repaint is needed only when the newest serial is not painted yet.
    if (!onWindow_.load() || frameSerial_.load() != lastPaintedSerial_.load())
        update();
}

void VideoPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // On X the panel gets a window of its own (not its parents), onto which the streaming
    // thread puts the pictures.
    if (!windowPainter_ && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Set before winId() so that only this widget gets a native window, not its ancestors.
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
        auto painter = std::make_unique<PanelWindowPainter>(uintptr_t(winId()));
        if (painter->ready()) {
            // The streaming thread uses windowPainter_ under the link's lock, so it is installed
            // under that lock; a painter that is not ready is discarded and frames take the queued
            // road.
            std::lock_guard lock(link_->mutex_);
            windowPainter_ = std::move(painter);
        }
    }
    onWindow_.store(windowPainter_ != nullptr);
}

void VideoPanel::hideEvent(QHideEvent* event) {
    // Once hidden, the streaming thread stops painting on the window and canvas returns null.
    onWindow_.store(false);
    QWidget::hideEvent(event);
}

void VideoPanel::resizeEvent(QResizeEvent* event) {
    // The graph and the window's road make the pictures at this size from now on.
    width_.store(uint32_t(width()));
    height_.store(uint32_t(height()));
    QWidget::resizeEvent(event);
}

void VideoPanel::showThroughSurface() {
    // A new picture shows through what was drawn over the panel (the grey fill of a PID
    // change through its TzCompCanvas).
    if (hasPicture()) {
        if (ctl::DrawingSurface* surface = ctl::DrawingSurface::Find(this))
            surface->Clear();
    }
}

void VideoPanel::paintWaitingFrame() {
    if (frameSerial_.load() == lastPaintedSerial_.load() || !hasPicture() || !isVisible())
        return;
    showThroughSurface();
    // repaint paints synchronously, without the event loop.
    repaint();
}

void VideoPanel::fillColor(const QColor& colour) {
    {
        std::lock_guard lock(frameMutex_);
        // frame_ is kept, but currentFrame and frameSize report none until the next frame.
        pictureShown_ = false;
        filledSinceLink_ = true;
    }
    fill_ = colour;
    update();
}

void VideoPanel::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

QString VideoPanel::caption() const { return caption_; }

void VideoPanel::setNotice(const QString& notice) {
    {
        std::lock_guard lock(frameMutex_);
        // An unchanged notice causes no repaint.
        if (notice_ == notice)
            return;
        notice_ = notice;
    }
    update();
}

QString VideoPanel::notice() const {
    std::lock_guard lock(frameMutex_);
    return notice_;
}

QImage VideoPanel::currentFrame() const {
    std::shared_ptr<const VideoFrame> frame;
    {
        std::lock_guard lock(frameMutex_);
        if (pictureShown_)
            frame = frame_;
    }
    // The conversion runs outside the lock.
    return frame ? frame->image() : QImage();
}

QSize VideoPanel::frameSize() const {
    std::lock_guard lock(frameMutex_);
    return pictureShown_ && frame_ ? frame_->size() : QSize();
}

bool VideoPanel::hasPicture() const {
    std::lock_guard lock(frameMutex_);
    return pictureShown_;
}

void VideoPanel::paintEvent(QPaintEvent*) {
    std::shared_ptr<const VideoFrame> frame;
    QString notice;
    uint64_t serial = 0;
    {
        std::lock_guard lock(frameMutex_);
        if (pictureShown_)
            frame = frame_;
        notice = notice_;
        serial = frameSerial_.load();
    }
    // The graph makes the pictures at the size painted last.
    width_.store(uint32_t(width()));
    height_.store(uint32_t(height()));
    QPainter painter(this);
    if (frame) {
        // Aspect-ratio mode none: the whole picture over the whole client rectangle.
        painter.drawImage(0, 0, frame->scaled(size()));
        // readingBack_ keeps pixel()'s render from counting as a shown frame.
        if (!readingBack_ && countShown(serial))
            emit frameShown();
        return;
    }
    // With no picture, the fill is drawn with the caption and notice joined by a newline.
    painter.fillRect(rect(), fill_);
    QString text = caption_;
    if (!notice.isEmpty())
        text = text.isEmpty() ? notice : text + QLatin1Char('\n') + notice;
    if (!text.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
    }
}

void VideoPanel::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release inside the panel counts as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

int VideoPanel::pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return -1;
    // Render exactly what the panel paints at that place.
    QImage one(1, 1, QImage::Format_RGB32);
    // render maps the region's corner to the image origin, so pixel (x, y) lands at (0, 0) over
    // black.
    one.fill(Qt::black);
    // Rendering for the read-back does not count as showing a frame.
    const bool saved = signalsBlocked();
    // frameShown stays silent during the render; the previous blocked state is restored
    // afterwards.
    blockSignals(true);
    readingBack_ = true;
    render(&one, QPoint(), QRegion(x, y, 1, 1), QWidget::DrawChildren);
    readingBack_ = false;
    blockSignals(saved);
    const QRgb c = one.pixel(0, 0);
    // Reordered to 0x00BBGGRR: pure red (255, 0, 0) gives 0x0000FF.
    return static_cast<int>((qBlue(c) << 16) | (qGreen(c) << 8) | qRed(c));
}

}  // namespace stream
