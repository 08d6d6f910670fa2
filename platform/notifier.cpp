#include "platform/notifier.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>
#include <atomic>
#include <cstdio>

namespace platform {
namespace {

class MessageBoxNotifier : public Notifier {
public:
    void showMessage(const QString& text, MessageIcon icon) override {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        // Without a screen (offscreen runs) or off the GUI thread nobody could answer a dialog.
        const QString platformName = QGuiApplication::platformName();
        if (!app || QThread::currentThread() != app->thread() || platformName == QLatin1String("offscreen") ||
            platformName == QLatin1String("minimal")) {
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            return;
        }
        QMessageBox box;
        switch (icon) {
        case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MessageIcon::None: break;
        }
        box.setWindowTitle(QCoreApplication::applicationName());
        box.setText(text);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    }
};

MessageBoxNotifier defaultNotifier;
std::atomic<Notifier*> current{&defaultNotifier};

}  // namespace

Notifier& notifier() { return *current.load(); }

Notifier* setNotifier(Notifier* replacement) {
    return current.exchange(replacement ? replacement : &defaultNotifier);
}

}  // namespace platform
