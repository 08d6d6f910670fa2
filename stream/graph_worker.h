#pragma once
// The thread on which the playback graphs start, stop and go: the GUI thread hands a change
// over and goes on, so that keys and clicks never wait for a graph's state change. Jobs run
// one at a time in the order posted; a job never waits for the GUI thread (what it has to say
// there it posts, queued).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace stream {

class GraphWorker {
public:
    GraphWorker() = default;
    ~GraphWorker();  // runs the jobs still posted, then ends the thread
    GraphWorker(const GraphWorker&) = delete;
    GraphWorker& operator=(const GraphWorker&) = delete;

    void post(std::function<void()> job);
    // Waits until every job posted before the call has run, at most `boundMs` (real time).
    // True when they have.
    bool finish(int boundMs);
    // A job of this worker is running on the calling thread.
    bool onWorker() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::function<void()>> jobs_;
    uint64_t posted_ = 0, finished_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

// The one worker of the playback graphs.
GraphWorker& graphWorker();

}  // namespace stream
