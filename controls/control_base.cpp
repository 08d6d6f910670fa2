/*
 * Gives every control an exception boundary and shared event handling. event runs the widget's
 * normal dispatch inside Guarded, which passes any exception that escapes to
 * ReportControlException; that logs the exception and shows it as a message once the current event
 * is done. Painting builds the whole control through the subclass's Paint in PaintToImage, then
 * copies it to the screen with a single draw. Mouse presses and releases drive the click logic and
 * call the optional mouse handlers.
 */
#include "controls/control_base.h"

#include "platform/notifier.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QtDebug>

namespace ctl {

void ReportControlException(const QString& message) {
    qWarning("control exception: %s", qPrintable(message));
    // Without an application object, the message is only logged.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Never a modal box inside a paint or input event: show it once the event is done.
        QMetaObject::invokeMethod(
            app, [message] { platform::showMessage(message, platform::MessageIcon::Error); },
            Qt::QueuedConnection);
    }
}

void Guarded(const std::function<void()>& fn) noexcept {
    try {
        fn();
    } catch (const std::exception& e) {
        ReportControlException(QString::fromUtf8(e.what()));
    } catch (...) {
        ReportControlException(QStringLiteral("Unknown exception"));
    }
}

namespace {

// Calling an unset std::function would throw, so unset events are skipped.
void fire(const TNotifyEvent& event) {
    if (event)
        event();
}

}  // namespace

void FireMouseEvent(const TMouseEvent& handler, const QMouseEvent* e, Qt::MouseButton button) {
    if (handler) {
        const QPoint p = e->position().toPoint();
        handler(button, e->modifiers(), p.x(), p.y());
    }
}

TzControl::TzControl(QWidget* parent) : QWidget(parent) {
    // PaintToImage fills the whole picture and paintEvent covers the whole client area with it, so
    // the widget background need not be erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TzControl::Click() {
    fire(OnClick);
}

QColor TzControl::FontColor() const {
    return palette().color(QPalette::WindowText);
}

void TzControl::SetFontColor(const QColor& value) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, value);
    setPalette(p);
    update();
}

QImage TzControl::PaintToImage() {
    // A control of 0 x 0 still gets a 1 x 1 picture, which paintEvent then draws into the empty
    // rectangle.
    QImage picture(qMax(width(), 1), qMax(height(), 1), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setFont(font());
    Paint(painter);
    return picture;
}

bool TzControl::event(QEvent* e) {
    // Stays true when QWidget::event throws, so the failed event counts as handled.
    bool handled = true;
    Guarded([&] { handled = QWidget::event(e); });
    return handled;
}

void TzControl::paintEvent(QPaintEvent*) {
    // The picture is built off screen whole and copied once, so updates do not flicker.
    const QImage picture = PaintToImage();
    QPainter(this).drawImage(QRect(0, 0, width(), height()), picture);
    fire(OnPaint);
}

void TzControl::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        fClicked = true;
    FireMouseEvent(OnMouseDown, e, e->button());
}

void TzControl::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && fClicked) {
        fClicked = false;
        // Releasing the left button away from the control ends the press without a click.
        if (rect().contains(e->position().toPoint()))
            Click();
    }
    FireMouseEvent(OnMouseUp, e, e->button());
}

void TzControl::mouseMoveEvent(QMouseEvent* e) {
    FireMouseEvent(OnMouseMove, e, Qt::NoButton);
}

void TzControl::mouseDoubleClickEvent(QMouseEvent* e) {
    // With double clicks off, a press, release, press, release gives two OnClick calls.
    if (!fDoubleClicks) {
        mousePressEvent(e);
        return;
    }
    // fClicked is not set here, so the release after a double click fires no OnClick.
    if (e->button() == Qt::LeftButton)
        fire(OnDblClick);
    FireMouseEvent(OnMouseDown, e, e->button());
}

void TzControl::enterEvent(QEnterEvent*) {
    fire(OnMouseEnter);
}

void TzControl::leaveEvent(QEvent*) {
    fire(OnMouseLeave);
}

}  // namespace ctl
