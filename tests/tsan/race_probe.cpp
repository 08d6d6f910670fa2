// A race put in on purpose, for the ThreadSanitizer build: a counter written with no lock on
// one of the program's kinds of thread and read on the main thread from the Qt event loop.
// The sanitizer must report it whatever the suppressions leave out: the test passes when the
// report names both sides (tests/CMakeLists.txt). Argument: the thread that writes:
//   streaming  a GStreamer streaming thread (a pad probe)
//   worker     the graph worker
//   qthread    a QThread (as the reader thread is one)

#include "stream/graph_worker.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gst/gst.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

int counter = 0;  // the race: no lock, no atomic
// Relaxed: when to look, ordering nothing. The writer waits until the main thread has read,
// so that nothing it does later (its end, a wake-up of the event loop) orders the two.
std::atomic<bool> written{false}, read{false};

__attribute__((noinline)) void raceProbeWriteOffTheMainThread() {
    counter = counter + 1;
    written.store(true, std::memory_order_relaxed);
    for (int ms = 0; ms < 30000 && !read.load(std::memory_order_relaxed); ++ms)
        QThread::msleep(1);
}

__attribute__((noinline)) int raceProbeReadOnTheMainThread() {
    const int value = counter;
    read.store(true, std::memory_order_relaxed);
    return value;
}

GstPadProbeReturn onBuffer(GstPad*, GstPadProbeInfo*, gpointer) {
    if (!written.load(std::memory_order_relaxed))
        raceProbeWriteOffTheMainThread();
    return GST_PAD_PROBE_OK;
}

// A thread of its own, as the reader's is (QThread::create would run the write inside
// std::call_once, whose accesses the sanitizer does not follow).
class WritingThread : public QThread {
protected:
    void run() override { raceProbeWriteOffTheMainThread(); }
};

GstElement* startPipeline() {
    gst_init(nullptr, nullptr);
    GstElement* pipeline = gst_parse_launch("fakesrc name=src num-buffers=100 sizetype=fixed ! fakesink", nullptr);
    if (!pipeline)
        return nullptr;
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    GstPad* pad = gst_element_get_static_pad(src, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &onBuffer, nullptr, nullptr);
    gst_object_unref(pad);
    gst_object_unref(src);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    return pipeline;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* road = argc > 1 ? argv[1] : "";
    GstElement* pipeline = nullptr;
    WritingThread thread;
    if (std::strcmp(road, "streaming") == 0) {
        if (!(pipeline = startPipeline())) {
            std::fprintf(stderr, "no pipeline\n");
            return 2;
        }
    } else if (std::strcmp(road, "worker") == 0) {
        stream::graphWorker().post(&raceProbeWriteOffTheMainThread);
    } else if (std::strcmp(road, "qthread") == 0) {
        thread.start();
    } else {
        std::fprintf(stderr, "usage: %s streaming|worker|qthread\n", argv[0]);
        return 2;
    }

    int result = 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!written.load(std::memory_order_relaxed))
            return;
        std::printf("counter %d\n", raceProbeReadOnTheMainThread());
        result = 0;
        app.quit();
    });
    poll.start(5);
    QTimer::singleShot(30000, &app, [&] {
        std::fprintf(stderr, "the %s thread wrote nothing\n", road);
        app.quit();
    });
    app.exec();

    thread.wait();
    if (pipeline) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    // Reached only when the sanitizer let the race pass (or does not halt on it).
    std::printf("the race was read\n");
    return result;
}
