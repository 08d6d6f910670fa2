#pragma once
// Input for the widget tests of the controls, sent as events under the offscreen platform,
// and event-loop runs for their timers.

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace wev {

inline void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Qt::MouseButtons held = Qt::NoButton;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        held = button;
    else if (type == QEvent::MouseMove)
        held = button;
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, mods);
    QCoreApplication::sendEvent(w, &e);
}
inline void press(QWidget* w, QPoint pos, Qt::MouseButton b = Qt::LeftButton) { mouse(w, QEvent::MouseButtonPress, pos, b); }
inline void release(QWidget* w, QPoint pos, Qt::MouseButton b = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonRelease, pos, b);
}
// A move with the left button held (or none).
inline void move(QWidget* w, QPoint pos, bool held = true) {
    mouse(w, QEvent::MouseMove, pos, held ? Qt::LeftButton : Qt::NoButton);
}
inline void click(QWidget* w, QPoint pos, Qt::MouseButton b = Qt::LeftButton) {
    press(w, pos, b);
    release(w, pos, b);
}
inline void doubleClick(QWidget* w, QPoint pos) {
    click(w, pos);
    mouse(w, QEvent::MouseButtonDblClick, pos);
    release(w, pos);
}

inline void keyPress(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {},
                     bool autoRepeat = false) {
    QKeyEvent e(QEvent::KeyPress, key, mods, text, autoRepeat);
    QCoreApplication::sendEvent(w, &e);
}
inline void keyRelease(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {},
                       bool autoRepeat = false) {
    QKeyEvent e(QEvent::KeyRelease, key, mods, text, autoRepeat);
    QCoreApplication::sendEvent(w, &e);
}
inline void tap(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    keyPress(w, key, mods, text);
    keyRelease(w, key, mods, text);
}

// A press and release at pos in w as the windowing system delivers them: through w's
// window, so that the application's own focus handling for mouse presses runs too.
inline void systemClick(QWidget* w, QPoint pos, Qt::MouseButton button) {
    QWidget* window = w->window();
    const QPoint at = w->mapTo(window, pos);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent e(type, QPointF(at), QPointF(at), QPointF(window->mapToGlobal(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(window->windowHandle(), &e);
    }
    QCoreApplication::processEvents();
}

inline void enter(QWidget* w) {
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(w, &e);
}
inline void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

// Shows the window away from the pointer and makes it the active window.
inline void activate(QWidget* window) {
    window->move(700, 500);
    window->show();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    QCoreApplication::processEvents();
}

// Gives w the focus in its (shown, active) window.
inline void focus(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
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

}  // namespace wev
