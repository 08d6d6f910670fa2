#pragma once
// Typing into an edit of the window as the operator does: the text, then Enter.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>

namespace testsupport {

inline void typeAndEnter(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
}

}  // namespace testsupport
