#include "stream/stream_window.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>

namespace stream {
namespace {
std::atomic<StreamWindow*> window{nullptr};
}  // namespace

StreamWindow* streamWindow() { return window.load(); }

void setStreamWindow(StreamWindow* w) { window.store(w); }

void postToGui(std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

void postMemo1Line(const QString& line) {
    postToGui([line] {
        if (StreamWindow* w = streamWindow())
            w->memo1Line(line);
    });
}

}  // namespace stream
