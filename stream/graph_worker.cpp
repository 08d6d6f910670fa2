#include "stream/graph_worker.h"

#include <glib.h>

#include <chrono>
#include <thread>

namespace stream {

GraphWorker::~GraphWorker() {
    if (pool_)
        g_thread_pool_free(pool_, FALSE, TRUE);
}

void GraphWorker::run(void* job, void* self) {
    auto* task = static_cast<std::function<void()>*>(job);
    (*task)();
    delete task;
    static_cast<GraphWorker*>(self)->finished_.fetch_add(1);
}

void GraphWorker::post(std::function<void()> job) {
    std::call_once(made_, [this] { pool_ = g_thread_pool_new(&GraphWorker::run, this, 1, FALSE, nullptr); });
    posted_.fetch_add(1);
    g_thread_pool_push(pool_, new std::function<void()>(std::move(job)), nullptr);
}

bool GraphWorker::finish(int boundMs) {
    const uint64_t target = posted_.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (finished_.load() < target) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

GraphWorker& graphWorker() {
    static GraphWorker worker;
    return worker;
}

}  // namespace stream
