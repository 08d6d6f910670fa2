// Playback cost: the CPU time to play a 60-second 1080i H.264 + AAC stream through the
// playback graph (fed at the stream's pace, as from the box, into a shown video panel),
// beside the CPU time gst-launch-1.0 takes to decode the same file with decodebin into fake
// sinks, as a ratio from one run (target: at most 1.2); and the time from the first block
// fed to the first frame painted.
//
// The stream is made here with ffmpeg in a temporary folder. VARKENDALE_BENCH_SECONDS sets
// another length (default 60).

#include "stream/playback_graph.h"
#include "stream/stream_state.h"
#include "stream/ts_file_feeder.h"
#include "stream/video_panel.h"

#include "platform/notifier.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>

namespace {

class QuietNotifier : public platform::Notifier {
public:
    void showMessage(const QString& text, platform::MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

int benchSeconds() {
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("VARKENDALE_BENCH_SECONDS", &ok);
    return ok && s > 0 ? s : 60;
}

// 1080i25 H.264 (interlaced coding, top field first) at 8 Mbit/s with 48 kHz stereo AAC.
bool makeStream(const QString& path, int seconds) {
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=size=1920x1080:rate=25", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000",
                            "-t", QString::number(seconds), "-c:v", "libx264", "-preset", "veryfast", "-b:v", "8M",
                            "-maxrate", "8M", "-bufsize", "4M", "-flags", "+ildct+ilme", "-x264-params", "tff=1",
                            "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac", "-b:a", "128k", "-ac", "2", "-f", "mpegts",
                            "-streamid", "0:256", "-streamid", "1:257", path});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0;
}

struct Result {
    double graphCpu = 0;
    double gstLaunchCpu = 0;
    double firstFrameMs = -1;
    uint64_t frames = 0;
    uint64_t audioBuffers = 0;
    int width = 0, height = 0;
};

bool playThroughGraph(const QString& path, Result& result) {
    stream::StreamState streamState;  // the graph feed switch the feeder follows
    stream::TsFileFeeder feeder;
    feeder.setFeedFlag(&streamState.GraphFeedOn);
    QString error;
    if (!feeder.open(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    stream::VideoPanel panel;
    panel.resize(720, 405);
    panel.show();
    QApplication::processEvents();

    const double before = cpuSeconds(RUSAGE_SELF);
    if (!stream::CreateDirectShowGraph(&panel, false, false, stream::graphFileName("H264", "AAC"), false, error)) {
        std::fprintf(stderr, "DirectShow error: %s\n", qPrintable(error));
        return false;
    }
    stream::Mpeg2DemultiplexerSetNewPids(256, 257);
    streamState.GraphFeedOn.store(1);
    QElapsedTimer clock;
    qint64 firstFrame = -1;
    QObject::connect(&panel, &stream::VideoPanel::frameShown, &panel, [&] {
        if (firstFrame < 0)
            firstFrame = clock.nsecsElapsed();
    });
    clock.start();
    feeder.start();
    // Until the whole file has been fed and the frames in flight have been shown.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (feeder.finished()) {
            poll.stop();
            QTimer::singleShot(2500, &loop, &QEventLoop::quit);
        }
    });
    poll.start(100);
    loop.exec();
    const stream::PlaybackStats stats = stream::playbackStats();
    streamState.GraphFeedOn.store(0);
    stream::FreeDirectShowGraph();
    result.graphCpu = cpuSeconds(RUSAGE_SELF) - before;
    result.firstFrameMs = firstFrame < 0 ? -1 : firstFrame / 1e6;
    result.frames = stats.videoFrames;
    result.audioBuffers = stats.audioBuffers;
    result.width = stats.videoWidth;
    result.height = stats.videoHeight;
    return stats.videoFrames > 0;
}

bool decodeWithGstLaunch(const QString& path, Result& result) {
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    const pid_t child = fork();
    if (child == 0) {
        const QByteArray location = "location=" + path.toLocal8Bit();
        execlp("gst-launch-1.0", "gst-launch-1.0", "-q", "filesrc", location.constData(), "!", "decodebin", "name=d",
               "d.", "!", "queue", "!", "fakesink", "d.", "!", "queue", "!", "fakesink", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.gstLaunchCpu = cpuSeconds(RUSAGE_CHILDREN) - before;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_PlaybackVersusGstLaunch(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bench_1080i_h264_aac.ts");
    const int seconds = benchSeconds();
    if (!makeStream(path, seconds)) {
        state.SkipWithError("ffmpeg could not make the stream");
        return;
    }
    Result result;
    for (auto _ : state) {
        if (!playThroughGraph(path, result)) {
            state.SkipWithError("the graph showed no picture");
            return;
        }
        if (!decodeWithGstLaunch(path, result)) {
            state.SkipWithError("gst-launch-1.0 failed");
            return;
        }
        state.SetIterationTime(result.graphCpu);
    }
    const double ratio = result.gstLaunchCpu > 0 ? result.graphCpu / result.gstLaunchCpu : 0;
    state.counters["graph_cpu_s"] = result.graphCpu;
    state.counters["gst_launch_cpu_s"] = result.gstLaunchCpu;
    state.counters["cpu_ratio"] = ratio;
    state.counters["first_frame_ms"] = result.firstFrameMs;
    state.counters["frames"] = static_cast<double>(result.frames);
    std::printf("stream: %d s of %dx%d interlaced H.264 + AAC, %llu frames shown, %llu audio buffers\n", seconds,
                result.width, result.height, static_cast<unsigned long long>(result.frames),
                static_cast<unsigned long long>(result.audioBuffers));
    std::printf("CPU time, playback graph (fed at the stream's pace, painted): %.2f s\n", result.graphCpu);
    std::printf("CPU time, gst-launch-1.0 decodebin to fake sinks:           %.2f s\n", result.gstLaunchCpu);
    std::printf("ratio: %.2f (target: at most 1.2)\n", ratio);
    std::printf("first block fed to first frame painted: %.0f ms\n", result.firstFrameMs);
}

BENCHMARK(BM_PlaybackVersusGstLaunch)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VARKENDALE_AUDIO_SINK"))
        qputenv("VARKENDALE_AUDIO_SINK", "fakesink");
    QApplication app(argc, argv);
    QuietNotifier notifier;
    platform::setNotifier(&notifier);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::setNotifier(nullptr);
    return 0;
}
