/*
 * Carries work from any thread to the GUI thread and keeps the installed window in an atomic
 * pointer. Each posted call reads that pointer again when it runs, so a window removed in the
 * meantime is skipped. Message boxes are queued under a mutex, deduplicated by text, and shown one
 * at a time by showPendingMessages on the GUI thread.
 */
#include "stream/stream_window.h"

#include "platform/queued_call.h"
#include "stream/playback_graph.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace stream {
namespace {

std::atomic<StreamWindow*> window{nullptr};

// Message boxes posted from other threads, put up by the GUI thread one after another.
std::mutex messageMutex;
std::vector<std::pair<QString, platform::MessageIcon>> pendingMessages;
bool showingMessages = false;  // GUI thread only: a posted box is open

void showPendingMessages() {
    // If showing a box runs a queued call to this function again, that call returns here, and the
    // outer loop shows whatever was added.
    if (showingMessages)
        return;  // the box open now shows the rest when it is closed
    showingMessages = true;
    for (;;) {
        std::pair<QString, platform::MessageIcon> message;
        {
            std::lock_guard lock(messageMutex);
            if (pendingMessages.empty())
                break;
            // Taken out under the lock but shown after the lock is released, so other threads can
            // post while a box is open.
            message = std::move(pendingMessages.front());
            pendingMessages.erase(pendingMessages.begin());
        }
        platform::showMessage(message.first, message.second);
    }
    showingMessages = false;
}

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
    platform::postQueued(app, std::move(call));
}

void postMessage(const QString& text, platform::MessageIcon icon) {
    {
        std::lock_guard lock(messageMutex);
        for (const auto& waiting : pendingMessages)
            if (waiting.first == text)
                return;
        pendingMessages.emplace_back(text, icon);
    }
    postToGui(showPendingMessages);
}

void postGraphGone() {
    postToGui([] {
        // Checked when the call runs, not when it is posted, so a graph rebuilt in between keeps
        // its LED on.
        if (StreamWindow* w = streamWindow(); w && !PlaybackGraphExists())
            w->setGraphLed(false);
    });
}

void postMemo1Line(const QString& line) {
    postToGui([line] {
        if (StreamWindow* w = streamWindow())
            w->memo1Line(line);
    });
}

}  // namespace stream
