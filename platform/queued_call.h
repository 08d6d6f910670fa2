#pragma once
// Runs a call on a QObject's thread through Qt's event queue (Qt::QueuedConnection). The queue
// orders the run after the post with a lock of Qt's own that the thread sanitizer does not
// see: it is told so (platform/thread_order.h), so that what the posting thread did before
// the post, the call's own making included, counts as done before the call runs or goes.

#include "platform/thread_order.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace platform {

template <class F>
void postQueued(QObject* receiver, F call) {
    class Queued {
    public:
        explicit Queued(F f) : call_(std::move(f)) {}
        // Qt moves the call into its own object last: handed over from there once made.
        Queued(Queued&& from) : call_(std::move(from.call_)) { handOver(this); }
        // Run, or dropped unrun (its receiver gone), on the receiving thread.
        ~Queued() { takeOver(this); }
        void operator()() {
            takeOver(this);
            call_();
        }

    private:
        F call_;
    };
    QMetaObject::invokeMethod(receiver, Queued(std::move(call)), Qt::QueuedConnection);
}

}  // namespace platform
