/*
 * Shows a text as a modal message box, or writes it as one line to stderr when no dialog could be
 * answered; the choice is made again on every call.
 */
#include "controls/message_box_notifier.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>
#include <cstdio>

namespace controls {

void MessageBoxNotifier::showMessage(const QString& text, platform::MessageIcon icon) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const QString platformName = QGuiApplication::platformName();
    // Widgets belong on the application's thread only, and the offscreen and minimal platforms
    // show nothing, so a dialog there would block with nobody to close it.
    if (!app || QThread::currentThread() != app->thread() || platformName == QLatin1String("offscreen") ||
        platformName == QLatin1String("minimal")) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    QMessageBox box;
    switch (icon) {
    case platform::MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case platform::MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case platform::MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case platform::MessageIcon::None: break;
    }
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

}  // namespace controls
