/*
 * Runs posted jobs one at a time, in posting order, on a thread that the first post starts. The
 * thread and the worker share a Queue through a shared_ptr, so a thread that end let go keeps its
 * own queue. The posted and finished counters let finish wait for the jobs posted so far, and the
 * ending and ended flags let end ask the thread to drain the queue and stop. When both mutexes are
 * held, threadMutex_ is taken first.
 */
#include "stream/graph_worker.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace stream {

struct GraphWorker::Queue {
    std::mutex mutex;
    std::condition_variable wake;  // a job posted, or the end asked
    std::condition_variable done;  // a job run, or the thread ended
    std::deque<std::function<void()>> jobs;
    uint64_t posted = 0, finished = 0;
    bool ending = false, ended = false;
};

GraphWorker::~GraphWorker() { end(EndBoundMs); }

bool GraphWorker::end(int boundMs) {
    std::lock_guard guard(threadMutex_);
    if (!thread_.joinable())
        return true;
    bool ended = false;
    {
        std::unique_lock lock(queue_->mutex);
        queue_->ending = true;
        queue_->wake.notify_one();
        // The thread signals done after each job as well as when it leaves, so the wait is decided
        // by ended. Queued jobs still run first, because run breaks only once the queue is empty.
        ended = queue_->done.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return queue_->ended; });
    }
    if (ended)
        thread_.join();
    else
        thread_.detach();
    // Later posts go to a fresh queue. A detached thread keeps the old queue and never sees them.
    queue_ = std::make_shared<Queue>();
    return ended;
}

bool GraphWorker::hasThread() const {
    std::lock_guard guard(threadMutex_);
    return thread_.joinable();
}

void GraphWorker::run(const std::shared_ptr<Queue>& queue) {
    std::unique_lock lock(queue->mutex);
    for (;;) {
        queue->wake.wait(lock, [&] { return !queue->jobs.empty() || queue->ending; });
        if (queue->jobs.empty())
            break;
        std::function<void()> job = std::move(queue->jobs.front());
        queue->jobs.pop_front();
        // The lock is released while the job runs, so post and finish on other threads do not wait
        // for it.
        lock.unlock();
        job();
        job = nullptr;  // what it holds goes on this thread, before the job counts as run
        lock.lock();
        ++queue->finished;
        queue->done.notify_all();
    }
    queue->ended = true;
    queue->done.notify_all();
}

GraphWorker::GraphWorker() : queue_(std::make_shared<Queue>()) {}

void GraphWorker::post(std::function<void()> job) {
    std::lock_guard guard(threadMutex_);
    std::lock_guard lock(queue_->mutex);
    // The thread is made on the first post: a program that plays nothing has none.
    if (!thread_.joinable())
        thread_ = std::thread([queue = queue_] { run(queue); });
    queue_->jobs.push_back(std::move(job));
    ++queue_->posted;
    queue_->wake.notify_one();
}

bool GraphWorker::finish(int boundMs) {
    std::shared_ptr<Queue> queue;
    {
        std::lock_guard guard(threadMutex_);
        queue = queue_;
    }
    std::unique_lock lock(queue->mutex);
    // Only the jobs posted up to now are waited for. For example, with posted 5 and finished 3,
    // this returns once finished reaches 5, whatever is posted after.
    const uint64_t target = queue->posted;
    return queue->done.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return queue->finished >= target; });
}

GraphWorker& graphWorker() {
    static GraphWorker worker;
    return worker;
}

}  // namespace stream
