#pragma once
// The dialog keys and characters of a window, as the platform dispatched them to the
// controls of a form: a key press that no control took (Enter, Escape, a character), and
// every Alt+character, is offered to each control of the window that answers dialog keys,
// in the order of the window's controls, until one of them takes it. The push buttons
// answer Enter, Escape and their accelerator character; the check boxes their accelerator
// character.

#include <QChar>
#include <QString>
#include <Qt>
#include <functional>

class QKeyEvent;
class QWidget;

namespace ctl {

// Keyboard events with the key (a Qt::Key), which a handler may set to 0 to swallow it.
using TKeyEvent = std::function<void(int& key, Qt::KeyboardModifiers shift)>;
// The character typed, which a handler may set to a null character to swallow it.
using TKeyPressEvent = std::function<void(QChar& key)>;

// The character a key event types: its text when that is one printable character, else a
// null character.
QChar TypedCharacter(const QKeyEvent* e);
// Runs a key handler (OnKeyDown, OnKeyUp) with the event's key and modifiers; the key as the
// handler left it (0: swallowed), or the event's key without a handler.
int FireKeyEvent(const TKeyEvent& handler, const QKeyEvent* e);
// Runs OnKeyPress with the typed character, if the event types one; true when the handler
// swallowed it.
bool FireKeyPress(const TKeyPressEvent& handler, const QKeyEvent* e);

class DialogKeyTarget {
public:
    virtual ~DialogKeyTarget() = default;
    // A key no control took (Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape); true when taken.
    virtual bool DialogKey(int key, Qt::KeyboardModifiers modifiers) { return false; }  // not taken: empty on purpose
    // A character no control took, or any Alt+character; true when taken.
    virtual bool DialogChar(QChar character) { return false; }  // not taken: empty on purpose
};

// Installs the window-wide dispatch once (needs the application object); controls that
// answer dialog keys call it when they are made.
void EnsureDialogKeyDispatch();

// Offers a dialog key or character to the controls of window; true when one took it.
bool BroadcastDialogKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers);
bool BroadcastDialogChar(QWidget* window, QChar character);

// The accelerator of a caption: the character after a single "&" ("&&" is a plain "&"),
// or a null character.
QChar AcceleratorOf(const QString& caption);
// Whether character is the caption's accelerator, without regard to letter case.
bool IsAccel(QChar character, const QString& caption);

// The platform's CanFocus: the control and each of its parents up to its window are
// visible (not hidden) and enabled. The window itself need not be shown.
bool CanFocus(const QWidget* control);

}  // namespace ctl
