#pragma once
// The thread on which the playback graphs start, stop and go: the GUI thread hands a change
// over and goes on, so that keys and clicks never wait for a graph's state change. Jobs run
// one at a time in the order posted (a GLib thread pool of one thread); a job never waits for
// the GUI thread (what it has to say there it posts, queued).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

typedef struct _GThreadPool GThreadPool;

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

private:
    static void run(void* job, void* self);

    std::once_flag made_;
    GThreadPool* pool_ = nullptr;
    std::atomic<uint64_t> posted_{0}, finished_{0};
};

// The one worker of the playback graphs.
GraphWorker& graphWorker();

}  // namespace stream
