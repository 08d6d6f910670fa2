#pragma once
// Calls from a worker thread into the GUI thread. A blocking call waits for the GUI thread to
// run it; a posted call is queued without waiting. Cancelling (on the GUI thread, before the
// worker is waited for) releases a worker blocked in a call and drops every later and still
// queued call, so a stop never waits on the worker while the worker waits on the GUI thread.

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace reports {

class GuiCaller {
public:
    // `gui`: an object of the GUI thread that outlives the calls.
    explicit GuiCaller(QObject* gui);
    GuiCaller(const GuiCaller&) = delete;
    GuiCaller& operator=(const GuiCaller&) = delete;
    ~GuiCaller();

    // Worker: runs fn on the GUI thread and returns when it has run; false, without running
    // it, once cancelled. Run at once when called on the GUI thread.
    bool call(std::function<void()> fn);
    // Worker: queues fn on the GUI thread.
    void post(std::function<void()> fn);
    // GUI thread: refuses and drops all calls from now on.
    void cancel();

private:
    struct Shared {
        std::mutex lock;
        std::condition_variable done;
        bool cancelled = false;
        unsigned served = 0;
    };
    QPointer<QObject> gui_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace reports
