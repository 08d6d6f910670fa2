#include "stream/graph_worker.h"

#include <chrono>

namespace stream {

GraphWorker::~GraphWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void GraphWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++posted_;
        if (!thread_.joinable())
            thread_ = std::thread([this] { loop(); });
    }
    wake_.notify_one();
}

bool GraphWorker::finish(int boundMs) {
    std::unique_lock lock(mutex_);
    const uint64_t target = posted_;
    return done_.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return finished_ >= target; });
}

void GraphWorker::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty())
            return;  // stopping, nothing left
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        ++finished_;
        done_.notify_all();
    }
}

GraphWorker& graphWorker() {
    static GraphWorker worker;
    return worker;
}

}  // namespace stream
