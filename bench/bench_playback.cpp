// Playback cost: the CPU time to play a 1080i H.264 + AAC stream through the playback graph
// (fed as the reader feeds it, at the stream's pace with its feed history, into a shown video
// panel of the size the window gives a 1080-line picture), beside the GStreamer decode floor on
// the same file (`filesrc ! tsdemux name=d d. ! h264parse ! queue ! avdec_h264 ! fakesink
// d. ! aacparse ! queue ! avdec_aac ! fakesink`, the same picture and sound), as a ratio within
// each round (goal: at most 1.1). The ratio is of steady playback, CPU seconds per second of
// stream on both sides: ours from 2 s after the first picture to the end of the file, the
// floor's from its run on the whole file less its run on the file's first seconds. Each
// side's start (the graph's build and run to its first picture; the floor's process, plugins
// and pipeline) is a one-off and printed apart.
//
// Frames painted: the whole program locked on an emulated 4000 kS/s carrier playing the 1080i
// program, against the playback graph alone on the same file into a panel of the same size,
// in the same round, quiet and with the machine kept busy (goal: as many frames as the graph
// alone).
//
// The first picture after a program change: the graph plays the stream, the program changes
// (the codec change's rebuild: feed off, free, build, map the PIDs, feed on) and the
// stream is fed again from the file's start; the time from the change and from the first
// block fed to the first picture painted, beside `gst-launch-1.0 playbin` on the same file
// to ximagesink under Xvfb (from its opening of the file, and from its start, to its first
// picture put on the screen, read from its debug log). Goal: no later than the peer.
//
// A typed frequency to a continuously moving picture on board 5 at 1500 kS/s (see its function).
//
// The whole program on a locked emulated carrier (4000 kS/s) playing the 1080i program, against
// the sum of its parts (the same window with the graph's feed off, and the graph alone on
// the same file), the emulated box's own share measured and set apart. Goal: at most 1.15.
//
// The benchmarks run on an X server of their own (Xvfb, started here) unless QT_QPA_PLATFORM
// names a platform. Figures over several rounds print n, min, median and max. The streams are made here with
// ffmpeg in a temporary folder. VARKENDALE_BENCH_SECONDS sets the length of a measured span
// (default 20), VARKENDALE_BENCH_ROUNDS the rounds (default 5, at least 5), VARKENDALE_BENCH_HOGS
// the busy processes of a loaded round (default twice the cores).

#include "stream/codec_change.h"
#include "stream/playback_feed.h"
#include "stream/playback_graph.h"
#include "stream/playback_state.h"
#include "stream/stream_state.h"
#include "stream/ts_file_feeder.h"
#include "stream/ts_reader.h"
#include "stream/video_panel.h"

#include "app/window_layout.h"
#include "controls/wave_volume.h"
#include "stream/feed_history.h"
#include "support/installed_box.h"
#include "support/typing.h"
#include "own_x_server.h"
#include "timed_bridge.h"
#include "window_on_carrier.h"
#include "platform/notifier.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

int benchSeconds() { return envInt("VARKENDALE_BENCH_SECONDS", 20); }
int benchRounds() { return std::max(5, envInt("VARKENDALE_BENCH_ROUNDS", 5)); }

// Samples of one figure: n, min, median, max.
struct Figure {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        if (v.empty())
            return 0;
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    void print(const char* label, const char* format, const char* goal = nullptr) const {
        if (values.empty()) {
            std::printf("  %-58s no run\n", label);
            return;
        }
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        const QByteArray f = QByteArray("  %-58s n=%zu  min ") + format + "  median " + format + "  max " + format;
        std::printf(f.constData(), label, values.size(), *lo, median(), *hi);
        std::printf(goal ? "   (goal: %s)\n" : "\n", goal);
    }
};

// Processes that keep every core busy while they live (nice 0, as another user's work).
class Hogs {
public:
    explicit Hogs(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                volatile uint64_t x = 0;
                for (;;)
                    x = x + 1;
            }
            if (child > 0)
                children_.push_back(child);
        }
    }
    ~Hogs() {
        for (pid_t child : children_)
            kill(child, SIGKILL);
        for (pid_t child : children_)
            waitpid(child, nullptr, 0);
    }

private:
    std::vector<pid_t> children_;
};

int hogCount() { return envInt("VARKENDALE_BENCH_HOGS", 2 * int(std::thread::hardware_concurrency())); }

// 1080i25 H.264 (interlaced coding, top field first) at `videoKbps` with 48 kHz stereo AAC;
// with a mux rate, muxed at that constant rate as a transmitter does (null packets fill it).
bool makeStream(const QString& path, int seconds, int videoKbps = 8000, int muxRate = 0) {
    const QString video = QString::number(videoKbps) + "k";
    QStringList args = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc2=size=1920x1080:rate=25", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000",
                        "-t", QString::number(seconds), "-c:v", "libx264", "-preset", "veryfast", "-b:v", video,
                        "-maxrate", video, "-bufsize", QString::number(videoKbps / 2) + "k", "-flags", "+ildct+ilme",
                        "-x264-params", "tff=1", "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac", "-b:a", "128k",
                        "-ac", "2", "-f", "mpegts", "-streamid", "0:256", "-streamid", "1:257"};
    if (muxRate > 0)
        args << "-muxrate" << QString::number(muxRate) << "-pcr_period" << "100" << "-mpegts_pmt_start_pid" << "0x1000"
             << "-mpegts_service_id" << "1";
    args << path;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", args);
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0;
}

// The stream made in `dir` under `name`; empty, with the benchmark skipped, when ffmpeg failed.
QString streamOrSkip(benchmark::State& state, const QTemporaryDir& dir, const char* name, int seconds, int videoKbps = 8000,
                     int muxRate = 0) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (makeStream(path, seconds, videoKbps, muxRate))
        return path;
    state.SkipWithError("ffmpeg could not make the stream");
    return {};
}

struct Result {
    double steadyCpuRate = 0;  // CPU seconds per second, from 2 s after the first picture to the end
    double steadyFps = 0;      // frames painted per second over the same span
    double startCpu = 0;       // from the build to the steady span, above the steady rate
    double firstFrameMs = -1;
    uint64_t frames = 0;
    uint64_t audioBuffers = 0;
    int width = 0, height = 0;
};

// The size the window gives the video panel for a 1080-line picture: its normal layout at zoom
// x1, in the 16/9 format such a picture is detected as.
QSize programPanelSize() {
    app::LayoutInput in;
    in.format = app::detectedFormat(1920, 1080).value_or(app::PictureFormat::Ratio16x9);
    in.screen = QSize(1920, 1080);
    return app::computeLayout(in).panels.video.rect.size();
}

// Feeds the graph as the reader does: its blocks into the feed history, then to the graph with
// that history (from which a graph that waits to start takes its key frame).
void feedAsTheReader(stream::TsFileFeeder& feeder, const std::atomic<uint8_t>& feedOn, stream::FeedHistory& history) {
    feeder.setSink([&feedOn, &history](const uint8_t* data, uint32_t size) {
        history.add(data, size, stream::FeedTimeNs());
        stream::UniversalSourceSendDataWhileOn(feedOn, data, size, &history);
    });
    stream::UniversalSourceSetBuffer(10 * 1316);
}

// Plays the file at its pace through the graph into a shown panel; with `spanSeconds`, stops
// that long after the steady span began (2 s after the first picture) rather than at the end.
bool playThroughGraph(const QString& path, Result& result, QSize panelSize = programPanelSize(), int spanSeconds = 0) {
    stream::StreamState streamState;  // the graph feed switch the feeder follows
    stream::TsFileFeeder feeder;
    feeder.setFeedFlag(&streamState.GraphFeedOn);
    stream::FeedHistory history;
    QString error;
    if (!feeder.open(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    stream::VideoPanel panel;
    panel.resize(panelSize);
    panel.show();
    QApplication::processEvents();

    const double before = cpuSeconds(RUSAGE_SELF);
    if (!stream::CreateDirectShowGraph(&panel, false, false, stream::graphFileName("H264", "AAC"), false, error)) {
        std::fprintf(stderr, "DirectShow error: %s\n", qPrintable(error));
        return false;
    }
    stream::Mpeg2DemultiplexerSetNewPids(256, 257);
    stream::WaitGraphRunning(5'000'000);  // started on the graph worker
    streamState.GraphFeedOn.store(1);
    feedAsTheReader(feeder, streamState.GraphFeedOn, history);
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
    double steadyCpu = -1;
    qint64 steadyFrom = -1;
    uint64_t steadyFrames = 0;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (steadyFrom < 0 && firstFrame >= 0 && clock.nsecsElapsed() - firstFrame >= 2'000'000'000) {
            steadyFrom = clock.nsecsElapsed();
            steadyCpu = cpuSeconds(RUSAGE_SELF);
            steadyFrames = panel.framesPainted();
        }
        const bool spanDone = spanSeconds > 0 && steadyFrom >= 0 && clock.nsecsElapsed() - steadyFrom >= spanSeconds * 1'000'000'000LL;
        if (feeder.finished() || spanDone) {
            poll.stop();
            if (steadyFrom >= 0) {
                const double wall = (clock.nsecsElapsed() - steadyFrom) / 1e9;
                result.steadyCpuRate = (cpuSeconds(RUSAGE_SELF) - steadyCpu) / wall;
                result.steadyFps = (panel.framesPainted() - steadyFrames) / wall;
                result.startCpu = steadyCpu - before - result.steadyCpuRate * (steadyFrom / 1e9);
            }
            if (spanDone)
                feeder.stop();
            QTimer::singleShot(spanDone ? 0 : 2500, &loop, &QEventLoop::quit);
        }
    });
    poll.start(100);
    loop.exec();
    const stream::PlaybackStats stats = stream::playbackStats();
    streamState.GraphFeedOn.store(0);
    stream::FreeDirectShowGraph();
    result.firstFrameMs = firstFrame < 0 ? -1 : firstFrame / 1e6;
    result.frames = stats.videoFrames;
    result.audioBuffers = stats.audioBuffers;
    result.width = stats.videoWidth;
    result.height = stats.videoHeight;
    return stats.videoFrames > 0;
}

// The file's packets up to the first clock reference `seconds` after its first one, written to
// `headPath`; the span of clock references it holds, in seconds (0 when it could not be written).
double writeHead(const QString& path, const QString& headPath, double seconds) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = in.readAll();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    int64_t first = -1, last = -1;
    qsizetype end = 0;
    for (qsizetype at = 0; at + 188 <= bytes.size(); at += 188) {
        const int64_t pcr = stream::packetPcr(data + at);
        if (pcr >= 0 && first < 0)
            first = pcr;
        if (pcr >= 0 && pcr - first >= int64_t(seconds * 27e6))
            break;
        if (pcr >= 0)
            last = pcr;
        end = at + 188;
    }
    QFile out(headPath);
    if (first < 0 || !out.open(QIODevice::WriteOnly) || out.write(bytes.constData(), end) != end)
        return 0;
    return (last - first) / 27e6;
}

// The GStreamer decode floor: the file's picture and sound parsed and decoded into fake sinks
// by gst-launch-1.0, as fast as it goes or, `paced`, at the stream's pace (the sinks
// synchronised to the clock); its own CPU time, from wait4, or nothing when it failed.
std::optional<double> decodeFloor(const QString& path, bool paced = false) {
    const pid_t child = fork();
    if (child == 0) {
        const QByteArray location = "location=" + path.toLocal8Bit();
        const char* sync = paced ? "sync=true" : "sync=false";
        execlp("gst-launch-1.0", "gst-launch-1.0", "-q", "filesrc", location.constData(), "!", "tsdemux", "name=d",
               "d.", "!", "h264parse", "!", "queue", "!", "avdec_h264", "!", "fakesink", sync, "d.", "!", "aacparse",
               "!", "queue", "!", "avdec_aac", "!", "fakesink", sync, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// The window as the codec change sees it: the graph LED, the codec pair, the panel.
class ChangeWindow : public stream::CodecChangeWindow {
public:
    ChangeWindow(stream::VideoPanel* panel, stream::StreamState& state) : panel_(panel), state_(state) {
        choice.VideoCodec = QStringLiteral("H264");
        choice.AudioCodec = QStringLiteral("AAC");
        choice.VideoPid = choice.AppliedVideoPid = 256;
        choice.AudioPid = choice.AppliedAudioPid = 257;
    }
    int videoCodecItem() const override { return 1; }
    void setVideoCodecItem(int) override {}
    int audioCodecItem() const override { return 1; }
    void setAudioCodecItem(int) override {}
    bool graphLedOn() const override { return led; }
    void setGraphLed(bool on) override { led = on; }
    void setCodecText(const QString&) override {}
    void setFormatItem(int) override {}
    void logLine(const QString& line) override { std::fprintf(stderr, "%s\n", qPrintable(line)); }
    stream::VideoPanel* videoPanel() override { return panel_; }
    void selectProgram1() override {}
    int audioLevelPosition() const override { return 32768; }
    ctl::TzcWaveVolume& waveVolume() override { return volume_; }
    stream::PlaybackChoice& playback() override { return choice; }
    stream::StreamState& streamState() override { return state_; }

    bool led = false;
    stream::PlaybackChoice choice;

private:
    stream::VideoPanel* panel_;
    stream::StreamState& state_;
    ctl::TzcWaveVolume volume_;
};

struct FirstPicture {
    double fromChangeMs = -1;      // the program change to the first picture painted
    double fromFirstBlockMs = -1;  // the first block fed after it to the first picture painted
    double peerFromOpenMs = -1;    // playbin: its opening of the file to its first picture put
    double peerFromStartMs = -1;   // playbin: its start (GStreamer's init) to that picture
};

// Runs the event loop for `ms`.
void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

bool firstPictureAfterProgramChange(const QString& path, FirstPicture& result) {
    stream::StreamState streamState;
    stream::VideoPanel panel;
    panel.resize(programPanelSize());
    panel.show();
    QApplication::processEvents();
    ChangeWindow window(&panel, streamState);

    // The graph plays the stream for a while, as before any change.
    QString error;
    if (!stream::CreateDirectShowGraph(&panel, false, false, stream::graphFileName("H264", "AAC"), false, error))
        return false;
    window.led = true;
    stream::Mpeg2DemultiplexerSetNewPids(256, 257);
    stream::WaitGraphRunning(5'000'000);  // started on the graph worker
    streamState.GraphFeedOn.store(1);
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> firstBlockNs{-1};
    auto feed = [&](stream::TsFileFeeder& feeder, bool timed) {
        feeder.setFeedFlag(&streamState.GraphFeedOn);
        feeder.setSink([&, timed](const uint8_t* data, uint32_t size) {
            if (timed && firstBlockNs.load() < 0)
                firstBlockNs.store(clock.nsecsElapsed());
            stream::UniversalSourceSendDataWhileOn(streamState.GraphFeedOn, data, size);
        });
        stream::UniversalSourceSetBuffer(10 * 1316);
        feeder.start();
    };
    {
        stream::TsFileFeeder before;
        if (!before.open(path, &error))
            return false;
        feed(before, false);
        pump(2000);
        before.stop();
    }
    if (stream::playbackStats().videoFrames == 0)
        return false;

    // The change, then the stream from the file's start.
    qint64 pictureNs = -1;
    bool armed = false;
    QObject::connect(&panel, &stream::VideoPanel::frameShown, &panel, [&] {
        if (armed && pictureNs < 0 && firstBlockNs.load() >= 0 && stream::playbackStats().videoFrames > 0)
            pictureNs = clock.nsecsElapsed();
    });
    const qint64 changeNs = clock.nsecsElapsed();
    stream::ChangeVideoCodec(window);
    if (!window.led)
        return false;
    armed = true;
    stream::TsFileFeeder after;
    if (!after.open(path, &error))
        return false;
    feed(after, true);
    QElapsedTimer wait;
    wait.start();
    while (pictureNs < 0 && wait.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    after.stop();
    streamState.GraphFeedOn.store(0);
    stream::FreeDirectShowGraph();
    if (pictureNs < 0)
        return false;
    result.fromChangeMs = (pictureNs - changeNs) / 1e6;
    result.fromFirstBlockMs = (pictureNs - firstBlockNs.load()) / 1e6;
    return true;
}

// gst-launch-1.0 playbin on the file to ximagesink under Xvfb, for a few seconds; the times
// come from its debug log (seconds since its GStreamer init at the start of each line).
bool peerFirstPicture(const QString& path, FirstPicture& result) {
    QProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GST_DEBUG", "ximagesink:6,filesrc:4");
    env.insert("GST_DEBUG_NO_COLOR", "1");
    peer.setProcessEnvironment(env);
    peer.setProcessChannelMode(QProcess::MergedChannels);
    peer.start("xvfb-run", {"-a", "-s", "-screen 0 1920x1080x24", "timeout", "-s", "INT", "6", "gst-launch-1.0",
                            "playbin", "uri=file://" + path, "video-sink=ximagesink", "audio-sink=fakesink"});
    if (!peer.waitForFinished(60000))
        return false;
    const QString log = QString::fromLocal8Bit(peer.readAll());
    const QRegularExpression stamp(QStringLiteral("^(\\d+):(\\d+):(\\d+\\.\\d+)"));
    auto secondsOf = [&](const QString& line) {
        const QRegularExpressionMatch m = stamp.match(line);
        return m.hasMatch() ? m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble()
                            : -1.0;
    };
    double opened = -1, shown = -1;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        if (opened < 0 && line.contains(QLatin1String("opening file")))
            opened = secondsOf(line);
        if (shown < 0 && (line.contains(QLatin1String("XShmPutImage")) || line.contains(QLatin1String("XPutImage"))))
            shown = secondsOf(line);
    }
    if (opened < 0 || shown < 0)
        return false;
    result.peerFromOpenMs = (shown - opened) * 1000;
    result.peerFromStartMs = shown * 1000;
    return true;
}

void BM_FirstPictureAfterProgramChange(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = streamOrSkip(state, dir, "bench_1080i_h264_aac.ts", 12);
    if (path.isEmpty())
        return;
    FirstPicture result;
    for (auto _ : state) {
        if (!firstPictureAfterProgramChange(path, result)) {
            state.SkipWithError("the graph showed no picture after the change");
            return;
        }
        if (!peerFirstPicture(path, result)) {
            state.SkipWithError("gst-launch-1.0 playbin under xvfb-run showed no picture");
            return;
        }
        state.SetIterationTime(result.fromFirstBlockMs / 1000);
    }
    state.counters["change_to_picture_ms"] = result.fromChangeMs;
    state.counters["first_block_to_picture_ms"] = result.fromFirstBlockMs;
    state.counters["peer_open_to_picture_ms"] = result.peerFromOpenMs;
    state.counters["peer_start_to_picture_ms"] = result.peerFromStartMs;
    std::printf("first picture after a program change (1080i H.264 + AAC, fed at the stream's pace):\n");
    std::printf("  ours: first block fed to first picture painted:     %6.0f ms   (from the change: %.0f ms)\n",
                result.fromFirstBlockMs, result.fromChangeMs);
    std::printf("  gst-launch-1.0 playbin, ximagesink under Xvfb:      %6.0f ms   from opening the file (from its start: %.0f ms)\n",
                result.peerFromOpenMs, result.peerFromStartMs);
    std::printf("  goal: ours no later than the peer's\n");
}

void BM_PlaybackVersusDecodeFloor(benchmark::State& state) {
    QTemporaryDir dir;
    const int seconds = benchSeconds();
    const QString path = streamOrSkip(state, dir, "bench_1080i_h264_aac.ts", seconds);
    if (path.isEmpty())
        return;
    // The floor's start is taken out by its run on the file's first seconds.
    const QString head = dir.filePath(QStringLiteral("head.ts"));
    const double headSeconds = writeHead(path, head, 2.0);
    stream::TsFileFeeder whole;
    const double wholeSeconds = whole.open(path) ? whole.durationSeconds() : 0;
    if (headSeconds <= 0 || wholeSeconds <= headSeconds + 1) {
        state.SkipWithError("the stream has no clock references to cut its head at");
        return;
    }
    const QSize panelSize = programPanelSize();
    Figure ours, floor, ratio, pacedFloor, pacedRatio, oursStart, floorStart, fps, firstFrame;
    Result result;
    for (auto _ : state) {
        for (int round = 0; round < benchRounds(); ++round) {
            if (!playThroughGraph(path, result, panelSize) || result.steadyCpuRate <= 0) {
                state.SkipWithError("the graph showed no picture");
                return;
            }
            // Each floor's CPU per second of stream with its start (its run on the head) taken out.
            const std::optional<double> flat = decodeFloor(path), flatHead = decodeFloor(head);
            const std::optional<double> paced = decodeFloor(path, true), pacedHead = decodeFloor(head, true);
            if (!flat || !flatHead || !paced || !pacedHead) {
                state.SkipWithError("gst-launch-1.0 failed");
                return;
            }
            const double floorRate = (*flat - *flatHead) / (wholeSeconds - headSeconds);
            const double pacedRate = (*paced - *pacedHead) / (wholeSeconds - headSeconds);
            ours.add(result.steadyCpuRate);
            floor.add(floorRate);
            ratio.add(result.steadyCpuRate / floorRate);
            pacedFloor.add(pacedRate);
            pacedRatio.add(result.steadyCpuRate / pacedRate);
            oursStart.add(result.startCpu);
            floorStart.add(*flatHead - floorRate * headSeconds);
            fps.add(result.steadyFps);
            firstFrame.add(result.firstFrameMs);
        }
        state.SetIterationTime(ours.median());
    }
    state.counters["cpu_ratio_median"] = ratio.median();
    state.counters["paced_cpu_ratio_median"] = pacedRatio.median();
    std::printf(
        "playback CPU: %d s of %dx%d interlaced H.264 + AAC into a %dx%d panel (%llu frames shown in the last "
        "round, %s platform)\n",
        seconds, result.width, result.height, panelSize.width(), panelSize.height(),
        static_cast<unsigned long long>(result.frames), qPrintable(QGuiApplication::platformName()));
    std::printf(" steady, CPU seconds per second of stream:\n");
    ours.print("playback graph, fed as by the reader at the stream's pace", "%6.3f");
    floor.print("floor: tsdemux, h264parse ! avdec_h264 and aacparse ! avdec_aac into fakesinks", "%6.3f");
    ratio.print("ratio graph / floor, within each round", "%6.2f", "at most 1.1");
    pacedFloor.print("the same floor at the stream's pace (fakesink sync=true)", "%6.3f");
    pacedRatio.print("ratio graph / floor at the stream's pace", "%6.2f");
    fps.print("frames painted per second", "%6.1f");
    std::printf(" one-off starts, CPU seconds above the steady rate:\n");
    oursStart.print("the graph's build and start to its steady span", "%6.3f");
    floorStart.print("the floor's process, plugins and pipeline", "%6.3f");
    firstFrame.print("first block fed to first frame painted (ms)", "%6.0f");
}

// The whole program on a locked carrier: board 5 emulated, a 4000 kS/s DVB-S 3/4 carrier whose
// stream is the 1080i program muxed at the carrier's useful rate. Its CPU while it plays,
// against the sum of its parts: the same window on the same carrier with the graph's feed
// off (the reception: reader, measurement pass, displays), and the playback graph alone
// playing the same file at its pace into a panel of the window's panel size. The emulated
// box runs inside the bridge calls of the program's threads: its share is timed there and
// set apart from both window figures.
const benchwindow::Carrier programCarrier{4000, "DVB-S", "3/4", false};
int programCarrierBitRate() { return programCarrier.rateKs * 1000 * 2 * 3 / 4 * 188 / 204; }

struct Span {
    double rate = -1;     // CPU seconds per second, the box's share set apart
    double boxRate = 0;   // the box's share, CPU seconds per second
    double fps = 0;       // frames painted per second
};

struct ProgramRun {
    Span whole, reception;
    QSize panelSize;
};

Span measureSpan(TimedBridge& timed, const stream::VideoPanel& panel, int seconds) {
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const double box0 = timed.boxSeconds();
    const uint64_t frames0 = panel.framesPainted();
    QElapsedTimer t;
    t.start();
    pump(seconds * 1000);
    const double wall = t.nsecsElapsed() / 1e9;
    Span span;
    span.boxRate = (timed.boxSeconds() - box0) / wall;
    span.rate = (cpuSeconds(RUSAGE_SELF) - cpu0) / wall - span.boxRate;
    span.fps = (panel.framesPainted() - frames0) / wall;
    return span;
}

bool runProgram(const QString& streamPath, int spanSeconds, ProgramRun& run, bool reception = true) {
    const std::optional<emu::BoxDescription> description = benchwindow::boxWith(programCarrier, streamPath.toStdString());
    if (!description)
        return false;
    QTemporaryDir settings;
    testsupport::InstalledBox installed(*description);
    auto timedOwner = std::make_unique<TimedBridge>(d2xx::setBridge(nullptr), TimedBridge::Calls::All);
    TimedBridge* timed = timedOwner.get();
    d2xx::setBridge(std::move(timedOwner));
    bool ok = false;
    {
        TfrmMain window;
        if (benchwindow::startWindow(window, settings.path(), programCarrier, false)) {
            stream::VideoPanel& panel = *window.pnlVideo;
            QElapsedTimer wait;
            wait.start();
            while (panel.framesPainted() == 0 && wait.elapsed() < 40000)
                pump(20);
            if (panel.framesPainted() > 0) {
                pump(3000);
                run.panelSize = panel.size();
                run.whole = measureSpan(*timed, panel, spanSeconds);
                if (reception) {
                    // The reception alone: the reader no longer feeds the graph.
                    window.streamState.GraphFeedOn.store(0);
                    pump(2000);
                    run.reception = measureSpan(*timed, panel, spanSeconds);
                }
                ok = run.whole.fps > 0;
            }
        }
        stream::StopGetTSThread();
    }
    d2xx::setBridge(timed->release());
    return ok;
}

void BM_ProgramVersusItsParts(benchmark::State& state) {
    const int span = std::max(5, benchSeconds() / 2);
    QTemporaryDir dir;
    // Long enough for the lock, both spans and the graph alone, without the loop's restart
    // inside a span.
    const QString path = streamOrSkip(state, dir, "bench_1080i_4000ks.ts", 2 * span + 20, 4000, programCarrierBitRate());
    if (path.isEmpty())
        return;
    ProgramRun run;
    Result alone;
    for (auto _ : state) {
        if (!runProgram(path, span, run)) {
            state.SkipWithError("the window showed no picture on the carrier");
            return;
        }
        if (!playThroughGraph(path, alone, run.panelSize) || alone.steadyCpuRate <= 0) {
            state.SkipWithError("the graph alone showed no picture");
            return;
        }
        state.SetIterationTime(run.whole.rate);
    }
    const double parts = run.reception.rate + alone.steadyCpuRate;
    const double ratio = parts > 0 ? run.whole.rate / parts : 0;
    state.counters["whole_cpu_per_s"] = run.whole.rate;
    state.counters["reception_cpu_per_s"] = run.reception.rate;
    state.counters["graph_cpu_per_s"] = alone.steadyCpuRate;
    state.counters["box_cpu_per_s"] = run.whole.boxRate;
    state.counters["ratio"] = ratio;
    std::printf("the program on a locked %d kS/s %s %s carrier playing 1080i H.264 + AAC (%d bit/s), spans of %d s,\n"
                "CPU seconds per second (the emulated box's share set apart):\n",
                programCarrier.rateKs, programCarrier.standard, programCarrier.rate, programCarrierBitRate(), span);
    std::printf("  whole program, playing (%.1f frames/s painted, %dx%d panel): %.3f   (box: %.3f)\n", run.whole.fps,
                run.panelSize.width(), run.panelSize.height(), run.whole.rate, run.whole.boxRate);
    std::printf("  reception alone, the graph's feed off:                  %.3f   (box: %.3f)\n", run.reception.rate,
                run.reception.boxRate);
    std::printf("  playback graph alone on the same file:                  %.3f\n", alone.steadyCpuRate);
    std::printf("ratio whole / sum of parts: %.2f (target: at most 1.15)\n", ratio);
}

// A typed frequency to a continuously moving picture: board 5 with two DVB-S2 carriers of 1500 kS/s
// (QPSK 1/2) at 1255 and 1300 MHz, each playing H.264 + AAC with a GOP of 1 s, its tables every
// 0.9 s, muxed at the carrier's useful rate; their pictures differ in width, which tells whose a
// picture shown is. Each round types the other carrier's frequency into the window and times,
// from the Enter, its first picture shown and the first of its pictures from which the picture
// keeps moving (no gap over three frame periods for the next 1.5 s, no picture of the old
// carrier after it). A carrier's stream runs only while it is tuned, so each round stays on its
// carrier for 2 s and a part of a GOP drawn at random (a fixed seed): the Enter falls anywhere
// in the new carrier's GOP, as an operator's would. Twice the usual rounds. Goal: 1.5 s median.
// The same rounds again with the machine kept busy: how the new carrier's picture moves from
// its first picture to the next Enter (frames per second, longest gap), beside the graph alone
// on the same stream under the same load. Goal: as the graph alone.
bool makeCarrierStream(const QString& path, int seconds, int width, int muxRate) {
    const int video = muxRate * 7 / 10;
    const QString v = QString::number(video);
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            QString("testsrc2=size=%1x576:rate=25").arg(width), "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=48000", "-t", QString::number(seconds), "-c:v", "libx264",
                            "-preset", "veryfast", "-pix_fmt", "yuv420p", "-x264-params",
                            "keyint=25:min-keyint=25:scenecut=0:nal-hrd=cbr", "-b:v", v, "-maxrate", v, "-bufsize", v,
                            "-c:a", "aac", "-b:a", "64k", "-ac", "2", "-streamid", "0:256", "-streamid", "1:257",
                            "-pat_period", "0.9", "-sdt_period", "0.9", "-pcr_period", "90", "-f", "mpegts", "-muxrate",
                            QString::number(muxRate), path});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0;
}

struct ShownFrame {
    qint64 ns;
    int width;
};

// How a picture moved over a span: frames shown per second and the longest gap between two.
struct Motion {
    double fps = 0, longestGapMs = 0;
};
Motion motionOf(const std::vector<qint64>& shownNs, qint64 fromNs, qint64 toNs) {
    Motion m;
    qint64 last = -1;
    int frames = 0;
    for (qint64 ns : shownNs) {
        if (ns < fromNs || ns > toNs)
            continue;
        if (last >= 0)
            m.longestGapMs = std::max(m.longestGapMs, (ns - last) / 1e6);
        last = ns;
        ++frames;
    }
    if (toNs > fromNs)
        m.fps = frames / ((toNs - fromNs) / 1e9);
    return m;
}

// The graph alone on `path` (fed at its pace into a panel of `panelSize`): how its picture moves
// over `seconds` from 2 s after its first picture (shown when decoded, before its time).
bool graphAloneMotion(const QString& path, QSize panelSize, int seconds, Motion& motion) {
    stream::StreamState streamState;
    stream::TsFileFeeder feeder;
    feeder.setFeedFlag(&streamState.GraphFeedOn);
    QString error;
    if (!feeder.open(path, &error))
        return false;
    stream::VideoPanel panel;
    panel.resize(panelSize);
    panel.show();
    QApplication::processEvents();
    if (!stream::CreateDirectShowGraph(&panel, false, false, stream::graphFileName("H264", "AAC"), false, error))
        return false;
    stream::Mpeg2DemultiplexerSetNewPids(256, 257);
    stream::WaitGraphRunning(5'000'000);
    streamState.GraphFeedOn.store(1);
    QElapsedTimer clock;
    std::mutex shownMutex;
    std::vector<qint64> shown;
    QObject::connect(
        &panel, &stream::VideoPanel::frameShown, &panel,
        [&] {
            std::lock_guard lock(shownMutex);
            shown.push_back(clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    clock.start();
    feeder.start();
    QElapsedTimer wait;
    wait.start();
    const auto first = [&]() -> qint64 {
        std::lock_guard lock(shownMutex);
        return shown.empty() ? -1 : shown.front();
    };
    const qint64 steadyNs = 2'000'000'000;
    while ((first() < 0 || clock.nsecsElapsed() - first() < steadyNs + seconds * 1'000'000'000LL) &&
           wait.elapsed() < 30000)
        pump(50);
    feeder.stop();
    streamState.GraphFeedOn.store(0);
    stream::FreeDirectShowGraph();
    std::lock_guard lock(shownMutex);
    if (shown.empty())
        return false;
    motion = motionOf(shown, shown.front() + steadyNs, shown.front() + steadyNs + seconds * 1'000'000'000LL);
    return true;
}

void BM_TypedFrequencyToMovingPicture(benchmark::State& state) {
    // DVB-S2 QPSK 1/2, normal frames without pilots: 1500 kS/s x (32208 - 80) / (64800 / 2 + 90).
    const int muxRate = int(1500000LL * (32208 - 80) / (64800 / 2 + 90));
    const int widths[2] = {720, 704};
    const int kHz[2] = {1255000, 1300000};
    QTemporaryDir dir;
    QString files[2];
    for (int i = 0; i < 2; ++i) {
        files[i] = dir.filePath(QString("carrier_%1.ts").arg(i + 1));
        if (!makeCarrierStream(files[i], 40, widths[i], muxRate)) {
            state.SkipWithError("ffmpeg could not make the streams");
            return;
        }
    }
    std::string box = benchwindow::fileText(std::filesystem::path(VK_SOURCE_DIR) / "emulator" / "boxes" / "board5.box");
    for (int i = 0; i < 2; ++i)
        box += "carrier = " + std::to_string(kHz[i]) + ", 1500, DVB-S2, 1/2 QPSK, 12, -45, " + files[i].toStdString() +
               "\nframe = normal\npilots = off\n";
    emu::BoxDescription description;
    std::string why;
    if (!emu::parseBoxDescription(box, description, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    Figure firstPicture, moving, graphRan, keyFrameFed, lead, soundBehind, late;
    struct Condition {
        const char* name;
        int hogs;
        Figure fps, gap, aloneFps, aloneGap;
    };
    Condition conditions[] = {{"quiet", 0, {}, {}, {}, {}}, {"loaded", hogCount(), {}, {}, {}, {}}};
    QSize panelSize;
    for (auto _ : state) {
        QTemporaryDir settings;
        testsupport::InstalledBox installed(description);
        TfrmMain window;
        if (!benchwindow::startWindow(window, settings.path(), {1500, "DVB-S2", "1/2 QPSK", false}, false)) {
            state.SkipWithError("the window did not start");
            return;
        }
        stream::VideoPanel& panel = *window.pnlVideo;
        std::mutex shownMutex;
        std::vector<ShownFrame> shown;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(
            &panel, &stream::VideoPanel::frameShown, &panel,
            [&] {
                const ShownFrame f{clock.nsecsElapsed(), panel.frameSize().width()};
                std::lock_guard lock(shownMutex);
                shown.push_back(f);
            },
            Qt::DirectConnection);
        QElapsedTimer wait;
        wait.start();
        while (panel.framesPainted() < 50 && wait.elapsed() < 40000)
            pump(20);
        if (panel.framesPainted() < 50) {
            state.SkipWithError("no moving picture on the first carrier");
            return;
        }
        int on = 0;
        std::mt19937 draw(1);
        std::uniform_int_distribution<int> partOfGop(0, 999);
        panelSize = panel.size();
        for (int round = 0; round < 4 * benchRounds(); ++round) {
            Condition& condition = conditions[round < 2 * benchRounds() ? 0 : 1];
            std::optional<Hogs> hogs;
            if (condition.hogs > 0)
                hogs.emplace(condition.hogs);
            const bool timed = condition.hogs == 0;
            const int to = 1 - on;
            {
                std::lock_guard lock(shownMutex);
                shown.clear();
            }
            const uint64_t lateBefore = stream::playbackStats().lateBuffers;
            const qint64 enter = clock.nsecsElapsed();
            const uint64_t enterFeedNs = stream::FeedTimeNs();
            testsupport::typeAndEnter(window.control<QLineEdit>("mskFrequency"), QString::asprintf("%08d", kHz[to]));
            // Until the new carrier's picture has moved for 1.5 s after its start, or 15 s.
            double first = -1, continuous = -1;
            wait.restart();
            while (continuous < 0 && wait.elapsed() < 15000) {
                pump(50);
                std::vector<ShownFrame> frames;
                {
                    std::lock_guard lock(shownMutex);
                    frames = shown;
                }
                for (size_t k = 0; k < frames.size() && continuous < 0; ++k) {
                    if (frames[k].width != widths[to])
                        continue;
                    if (first < 0)
                        first = (frames[k].ns - enter) / 1e9;
                    // From here on: only new pictures, no gap over 120 ms, for 1.5 s.
                    bool ok = true, long_enough = false;
                    for (size_t j = k + 1; j < frames.size() && ok; ++j) {
                        ok = frames[j].width == widths[to] && frames[j].ns - frames[j - 1].ns <= 120'000'000;
                        long_enough = frames[j].ns - frames[k].ns >= 1'500'000'000;
                        if (long_enough)
                            break;
                    }
                    if (ok && long_enough)
                        continuous = (frames[k].ns - enter) / 1e9;
                }
            }
            if (first >= 0 && timed)
                firstPicture.add(first);
            if (continuous >= 0 && timed)
                moving.add(continuous);
            // Where the time went: the graph's run at the change, its start from a held key frame.
            const stream::PlaybackStats stats = stream::playbackStats();
            if (stats.ranAtNs > enterFeedNs && timed)
                graphRan.add((stats.ranAtNs - enterFeedNs) / 1e9);
            if (stats.replayedAtNs > enterFeedNs && timed) {
                keyFrameFed.add((stats.replayedAtNs - enterFeedNs) / 1e9);
                lead.add(stats.replayLeadNs / 1e9);
            }
            on = to;
            pump(2000 + partOfGop(draw));
            // Pictures and sound that came after their time in the round (the graph is the same).
            const stream::PlaybackStats end = stream::playbackStats();
            if (timed) {
                late.add(double(end.lateBuffers >= lateBefore ? end.lateBuffers - lateBefore : end.lateBuffers));
                soundBehind.add(end.soundBehindNs / 1e9);
            }
            // The new carrier's picture from its first to the next Enter.
            if (first >= 0) {
                std::vector<qint64> ownNs;
                {
                    std::lock_guard lock(shownMutex);
                    for (const ShownFrame& f : shown)
                        if (f.width == widths[to])
                            ownNs.push_back(f.ns);
                }
                const qint64 from = enter + qint64(first * 1e9);
                const Motion m = motionOf(ownNs, from, clock.nsecsElapsed());
                condition.fps.add(m.fps);
                condition.gap.add(m.longestGapMs);
            }
        }
        stream::StopGetTSThread();
        state.SetIterationTime(moving.median());
    }
    for (Condition& c : conditions) {
        const Hogs hogs(c.hogs);
        for (int round = 0; round < benchRounds(); ++round) {
            Motion m;
            if (graphAloneMotion(files[round % 2], panelSize, 3, m)) {
                c.aloneFps.add(m.fps);
                c.aloneGap.add(m.longestGapMs);
            }
        }
    }
    std::printf("a typed frequency to the new carrier's picture (board 5, 1500 kS/s DVB-S2, H.264 GOP 1 s, tables every "
                "0.9 s, %s platform), seconds from the Enter:\n",
                qPrintable(QGuiApplication::platformName()));
    graphRan.print("graph run", "%5.2f");
    keyFrameFed.print("graph fed from a key frame held whole", "%5.2f");
    lead.print("  the picture ahead of the stream's delay by", "%5.2f");
    soundBehind.print("  the sound behind it (the pictures slow down to it) by", "%5.2f");
    firstPicture.print("first picture of the new carrier shown", "%5.2f");
    moving.print("continuously moving picture", "%5.2f", "at most 1.5 s median");
    late.print("pictures and sound buffers late, per round", "%5.0f");
    std::printf(
        "the new carrier's picture from its first to the next Enter, beside the graph alone on the same "
        "stream (3 s, from 2 s after its first picture):\n");
    for (const Condition& c : conditions) {
        std::printf(" %s (%d busy processes):\n", c.name, c.hogs);
        c.fps.print("frames per second, whole program", "%5.1f", "as the graph alone");
        c.aloneFps.print("frames per second, graph alone", "%5.1f");
        c.gap.print("longest gap (ms), whole program", "%5.0f", "as the graph alone");
        c.aloneGap.print("longest gap (ms), graph alone", "%5.0f");
    }
}

// Frames painted: the whole program on the locked carrier against the graph alone on the same
// file into a panel of the window's panel size, one after the other within a round, quiet and
// with the machine kept busy.
void BM_FramesPaintedWholeVersusGraph(benchmark::State& state) {
    const int span = std::max(5, benchSeconds() / 2);
    QTemporaryDir dir;
    const QString path = streamOrSkip(state, dir, "bench_1080i_4000ks.ts", 2 * span + 20, 4000, programCarrierBitRate());
    if (path.isEmpty())
        return;
    struct Condition {
        const char* name;
        int hogs;
        Figure whole, alone, ratio;
    };
    Condition conditions[] = {{"quiet", 0, {}, {}, {}}, {"loaded", hogCount(), {}, {}, {}}};
    for (auto _ : state) {
        for (int round = 0; round < benchRounds(); ++round) {
            for (Condition& c : conditions) {
                const Hogs hogs(c.hogs);
                ProgramRun run;
                Result alone;
                if (!runProgram(path, span, run, false) ||
                    !playThroughGraph(path, alone, run.panelSize, span) || alone.steadyFps <= 0) {
                    state.SkipWithError("no picture on the carrier or from the graph alone");
                    return;
                }
                c.whole.add(run.whole.fps);
                c.alone.add(alone.steadyFps);
                c.ratio.add(run.whole.fps / alone.steadyFps);
            }
        }
        state.SetIterationTime(conditions[1].ratio.median());
    }
    std::printf("frames painted per second, 1080i25 on a locked %d kS/s carrier, spans of %d s (%s platform):\n",
                programCarrier.rateKs, span, qPrintable(QGuiApplication::platformName()));
    for (const Condition& c : conditions) {
        std::printf(" %s (%d busy processes):\n", c.name, c.hogs);
        c.whole.print("whole program", "%5.1f");
        c.alone.print("playback graph alone", "%5.1f");
        c.ratio.print("ratio whole / graph alone, within each round", "%5.2f", "at least 1.0");
    }
}

BENCHMARK(BM_TypedFrequencyToMovingPicture)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPictureAfterProgramChange)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackVersusDecodeFloor)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_FramesPaintedWholeVersusGraph)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramVersusItsParts)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // On an X server of its own unless a platform is named (offscreen where Xvfb is missing).
    std::optional<bench::OwnXServer> xServer;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        xServer.emplace();
        if (!xServer->display().empty()) {
            qputenv("DISPLAY", xServer->display().c_str());
            qputenv("QT_QPA_PLATFORM", "xcb");
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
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
