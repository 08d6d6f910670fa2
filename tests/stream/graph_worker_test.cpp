// The graph worker: jobs run one at a time in the order posted; finish() waits for those
// posted before it, within its bound; the worker's end runs what is still posted, and lets a
// job that does not end go after its bound instead of waiting for it.

#include "stream/graph_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A job that waits until released (at most 30 s), and says when it has ended.
struct HeldJob {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    std::function<void()> job() {
        return [released = released, ended = ended] {
            released.wait_for(std::chrono::seconds(30));
            ended->store(true);
        };
    }
};

}  // namespace

TEST(GraphWorker, RunsJobsInTheirOrderAndFinishesWithinItsBound) {
    stream::GraphWorker worker;
    HeldJob held;
    worker.post(held.job());
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
        worker.post([&order, i] { order.push_back(i); });
    EXPECT_FALSE(worker.finish(50));
    held.release.set_value();
    ASSERT_TRUE(worker.finish(10'000));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(GraphWorker, ItsEndRunsWhatIsPostedAndLetsAJobThatDoesNotEndGo) {
    bool ran = false;
    {
        stream::GraphWorker worker;
        worker.post([&ran] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ran = true;
        });
    }
    EXPECT_TRUE(ran) << "a job posted before the end did not run";

    HeldJob held;
    {
        stream::GraphWorker worker;
        worker.post(held.job());
    }
    EXPECT_FALSE(held.ended->load()) << "the end waited for a job that does not end";
    held.release.set_value();  // the thread let go ends by itself
}

TEST(GraphWorker, AnEndThatLetsAJobGoWaitsNoMoreAndAPostAfterItRuns) {
    stream::GraphWorker worker;
    HeldJob held;
    worker.post(held.job());
    EXPECT_FALSE(worker.end(50));
    EXPECT_FALSE(worker.hasThread()) << "a later end would wait for the job let go";
    std::atomic<bool> ran{false};
    worker.post([&ran] { ran = true; });
    EXPECT_TRUE(worker.end(10'000));
    EXPECT_TRUE(ran.load());
    EXPECT_FALSE(held.ended->load());
    held.release.set_value();
}
