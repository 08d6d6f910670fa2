/*
 * Installs one application-wide event filter that looks at each key press on its way to a widget.
 * It offers Alt+characters once, at their first receiver, and offers Enter, Escape and characters
 * without Ctrl or Meta only when they reach the window. broadcast offers each of these to the
 * window's DialogKeyTarget controls, one after another, until one takes it. The file also holds
 * helpers that run key handlers, find a caption's accelerator and test whether a control can take
 * focus.
 */
#include "controls/dialog_keys.h"

#include "controls/control_base.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace ctl {

namespace {

class DialogKeyDispatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true stops the event before its receiver, and the focused control never sees
        // it.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        bool taken = false;
        Guarded([&] { taken = dispatch(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event)); });
        if (taken)
            event->accept();
        return taken;
    }

private:
    bool dispatch(QWidget* receiver, QKeyEvent* key) {
        // Keypad keys carry the keypad modifier; dropping it lets keypad Enter pass the modifier
        // tests the same way as the main Enter key.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const QChar typed = TypedCharacter(key);
        const bool character = !typed.isNull();
        // Alt+character goes to the accelerators before the focused control sees it: it is
        // offered once, at its first receiver (the focused control, or the window).
        if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && character) {
            QWidget* focus = QApplication::focusWidget();
            // first is true at the focused control, or at the window when none of its controls has
            // focus. When the press travels on to parent widgets, first is false, so the character
            // is offered only once.
            const bool first =
                receiver == focus || (receiver->isWindow() && (!focus || focus->window() != receiver));
            return first && BroadcastDialogChar(receiver->window(), typed);
        }
        if (!receiver->isWindow())
            return false;  // not yet known to be left by every control
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return BroadcastDialogKey(receiver, key->key(), mods);
        default:
            break;
        }
        // Shift is allowed, so an upper-case letter still goes to the controls.
        if (character && !(mods & (Qt::ControlModifier | Qt::MetaModifier)))
            return BroadcastDialogChar(receiver, typed);
        return false;
    }
};

template <class Fn>
bool broadcast(QWidget* window, Fn&& offer) {
    if (!window)
        return false;
    // Lists every descendant widget, not only direct children, in the order findChildren returns
    // them.
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* w : controls) {
        if (w->window() != window)
            continue;  // a control of another window parented here
        if (auto* target = dynamic_cast<DialogKeyTarget*>(w)) {
            // If an offer deleted the control, the rest of the list may hold deleted widgets as
            // well, so the walk stops.
            QPointer<QWidget> guard(w);
            if (offer(target))
                return true;
            if (!guard)
                break;
        }
    }
    return false;
}

}  // namespace

QChar TypedCharacter(const QKeyEvent* e) {
    const QString text = e->text();
    // Text of two or more characters, or a character that is not printable (such as the one Enter
    // types), gives a null character.
    return text.size() == 1 && text.at(0).isPrint() ? text.at(0) : QChar();
}

int FireKeyEvent(const TKeyEvent& handler, const QKeyEvent* e) {
    int key = e->key();
    if (handler)
        handler(key, e->modifiers());
    return key;
}

bool FireKeyPress(const TKeyPressEvent& handler, const QKeyEvent* e) {
    QChar c = TypedCharacter(e);
    if (!handler || c.isNull())
        return false;
    handler(c);
    // True only when the handler set the character to null.
    return c.isNull();
}

void EnsureDialogKeyDispatch() {
    // Owned by the application object. If that object is destroyed, the QPointer becomes null and
    // a later call installs a new filter.
    static QPointer<DialogKeyDispatch> dispatch;
    if (dispatch || !QCoreApplication::instance())
        return;
    dispatch = new DialogKeyDispatch(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(dispatch);
}

bool BroadcastDialogKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers) {
    return broadcast(window, [&](DialogKeyTarget* t) { return t->DialogKey(key, modifiers); });
}

bool BroadcastDialogChar(QWidget* window, QChar character) {
    return broadcast(window, [&](DialogKeyTarget* t) { return t->DialogChar(character); });
}

QChar AcceleratorOf(const QString& caption) {
    // The bound i + 1 < size ignores a "&" at the end. For example, "Save && &Quit" gives 'Q', and
    // "&&Save" gives a null character.
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;  // "&&" is a plain "&"
            continue;
        }
        return caption.at(i + 1);
    }
    return QChar();
}

bool IsAccel(QChar character, const QString& caption) {
    const QChar accel = AcceleratorOf(caption);
    // Compares in lower case, so 'q' matches "&Quit".
    return !accel.isNull() && !character.isNull() && accel.toLower() == character.toLower();
}

bool CanFocus(const QWidget* control) {
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        if (!w->isEnabled())
            return false;
        // The window is tested before isHidden, so a window not yet shown still passes. A null
        // control gives true.
        if (w->isWindow())
            return true;
        if (w->isHidden())
            return false;
    }
    return true;
}

}  // namespace ctl
