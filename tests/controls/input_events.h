#pragma once
// Mouse, key and timer helpers for widget tests under the offscreen platform.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <functional>

namespace testinput {

inline void mouse(QWidget& w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(pos), QPointF(w.mapToGlobal(pos)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

inline void press(QWidget& w, QPoint pos) { mouse(w, QEvent::MouseButtonPress, pos); }
inline void release(QWidget& w, QPoint pos) { mouse(w, QEvent::MouseButtonRelease, pos); }
inline void move(QWidget& w, QPoint pos) { mouse(w, QEvent::MouseMove, pos); }
inline void click(QWidget& w, QPoint pos) {
    press(w, pos);
    release(w, pos);
}

inline void key(QWidget& w, QEvent::Type type, int k, bool autoRepeat = false) {
    QKeyEvent e(type, k, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(&w, &e);
}

inline void tap(QWidget& w, int k) {
    key(w, QEvent::KeyPress, k);
    key(w, QEvent::KeyRelease, k);
}

// Shows the widget in an active window and gives it the focus.
inline void focus(QWidget& w) {
    w.window()->show();
    QApplication::setActiveWindow(w.window());
    w.setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
}

// Runs the event loop until done() or the time is up; true when done() came true.
inline bool runUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// Runs the event loop for the given time, then carries out pending deletions.
inline void runFor(int ms) {
    runUntil([] { return false; }, ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace testinput
