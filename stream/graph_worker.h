#pragma once
// The thread on which the playback graphs start, stop and go: the GUI thread hands a change
// over and goes on, so that keys and clicks never wait for a graph's state change. Jobs run
// one at a time in the order posted, on a thread of the worker's own fed through a queue
// under a standard mutex (so that the thread sanitizer sees each job ordered after its post);
// a job never waits for the GUI thread (what it has to say there it posts, queued).

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace stream {

class GraphWorker {
public:
    // How long the end of the worker waits for the jobs still posted (real time).
    static constexpr int EndBoundMs = 3000;

    GraphWorker();
    // end(EndBoundMs).
    ~GraphWorker();
    GraphWorker(const GraphWorker&) = delete;
    GraphWorker& operator=(const GraphWorker&) = delete;

    void post(std::function<void()> job);
    // Waits until every job posted before the call has run, at most `boundMs` (real time).
    // True when they have.
    bool finish(int boundMs);
    // Runs the jobs still posted, then ends the thread, within `boundMs` (real time); when they
    // take longer, the thread is let go to finish them on its own and nothing waits for it
    // again. True when they ran. A later post starts a thread anew.
    bool end(int boundMs);
    // A thread of the worker's own is there for an end to wait for.
    bool hasThread() const;

private:
    struct Queue;  // shared with the thread, which may outlive the worker
    static void run(const std::shared_ptr<Queue>& queue);

    mutable std::mutex threadMutex_;  // guards queue_ (the pointer) and thread_
    std::shared_ptr<Queue> queue_;
    std::thread thread_;  // made on the first post
};

// The one worker of the playback graphs.
GraphWorker& graphWorker();

}  // namespace stream
