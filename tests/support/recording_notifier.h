#pragma once
#include "platform/notifier.h"
#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <mutex>

namespace testsupport {

// Keeps the texts of the message boxes that would have been shown.
class RecordingNotifier : public platform::Notifier {
public:
    void showMessage(const QString& text, platform::MessageIcon) override {
        std::lock_guard lock(mutex_);
        messages_ << text;
        const QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            ++offGuiThread_;
    }
    // Boxes that would have been put up off the GUI thread (where nobody could answer them).
    int offGuiThread() {
        std::lock_guard lock(mutex_);
        return offGuiThread_;
    }
    QStringList messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        messages_.clear();
        offGuiThread_ = 0;
    }

private:
    std::mutex mutex_;
    QStringList messages_;
    int offGuiThread_ = 0;
};

// Installs a fresh recorder for the scope of a test.
class ScopedNotifier {
public:
    ScopedNotifier() : previous_(platform::setNotifier(&recorder)) {}
    ~ScopedNotifier() { platform::setNotifier(previous_); }
    RecordingNotifier recorder;

private:
    platform::Notifier* previous_;
};

}  // namespace testsupport
