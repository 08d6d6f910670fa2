/*
 * Runs functions on the GUI thread for a worker, either waiting for them or just queuing them. A
 * shared part holds the cancel flag, the ticket counter and the condition variable. The queued
 * lambdas copy only that shared part, so they stay valid after this object is destroyed.
 */
#include "reports/gui_call.h"

#include "platform/queued_call.h"

#include <QThread>

namespace reports {

GuiCaller::GuiCaller(QObject* gui) : gui_(gui) {}

GuiCaller::~GuiCaller() { cancel(); }

bool GuiCaller::call(std::function<void()> fn) {
    QObject* gui = gui_.data();
    if (!gui)
        return false;
    // On the GUI thread the function runs inline, because queuing it and then waiting would block
    // the very thread that has to run it.
    if (QThread::currentThread() == gui->thread()) {
        if (std::lock_guard lock(shared_->lock); shared_->cancelled)
            return false;
        fn();
        return true;
    }
    std::unique_lock lock(shared_->lock);
    if (shared_->cancelled)
        return false;
    // The queued lambda sets served to this ticket, and the wait below ends on that or on cancel.
    const unsigned ticket = shared_->served + 1;
    auto shared = shared_;
    // The lambda holds the shared part only: it may run after this object is gone.
    platform::postQueued(gui, [shared, fn = std::move(fn), ticket] {
        {
            std::lock_guard l(shared->lock);
            if (shared->cancelled)
                return;
        }
        fn();
        std::lock_guard l(shared->lock);
        shared->served = ticket;
        shared->done.notify_all();
    });
    shared_->done.wait(lock, [&] { return shared_->cancelled || shared_->served == ticket; });
    // True only when the function really ran; a cancel during the wait returns false without
    // running it.
    return shared_->served == ticket;
}

void GuiCaller::post(std::function<void()> fn) {
    QObject* gui = gui_.data();
    if (!gui)
        return;
    auto shared = shared_;
    platform::postQueued(gui, [shared, fn = std::move(fn)] {
        if (std::lock_guard l(shared->lock); shared->cancelled)
            return;
        fn();
    });
}

// Called by the destructor as well, so a worker still blocked in call is released when the caller
// goes away.
void GuiCaller::cancel() {
    std::lock_guard lock(shared_->lock);
    shared_->cancelled = true;
    shared_->done.notify_all();
}

}  // namespace reports
