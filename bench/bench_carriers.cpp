// Playback on the carriers of the amateur band, from 33 to 27500 kS/s: the window started as
// the program starts it on the emulated box (board 5), each carrier's stream muxed at its
// useful bit rate (tools/make-playback-fixtures.sh --bench), in real time. For each carrier:
// the frames painted in the video panel per second over a span of the stream against the
// stream's frame rate, and the time from the definitive lock to the first picture against
// the GOP length; side by side in the same run a peer, `gst-launch-1.0 playbin` on the
// program's own UDP output (udp://230.0.0.1:1234), with its frames shown per second and its
// first picture. Goal: every carrier at 100 % of the stream's frame rate within the first
// GOP after the lock, no later than the peer. Several rounds over every carrier; each ratio is
// taken within one round (the program and its peer side by side), each figure printed as
// median [min..max] over the rounds, with the number of rounds that gave it (n).
//
// Run in a private network namespace (tools/run-benchmarks.sh does). VARKENDALE_BENCH_SECONDS
// sets another measuring span (default 10); VARKENDALE_BENCH_ROUNDS the rounds (default 5);
// VARKENDALE_BENCH_CARRIERS a comma-separated list of symbol rates to run (default all).

#include "app/control_widgets.h"
#include "app/main_window.h"
#include "app/settings_glue.h"
#include "emulator/box_description.h"
#include "platform/notifier.h"
#include "stream/ts_reader.h"
#include "stream/ts_udp.h"
#include "stream/video_panel.h"
#include "spread.h"
#include "support/installed_box.h"
#include "window_on_carrier.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <functional>
#include <vector>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

class QuietNotifier : public platform::Notifier {
public:
    void showMessage(const QString& text, platform::MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};

const std::filesystem::path sourceDir = VK_SOURCE_DIR;

struct Carrier {
    benchwindow::Carrier carrier;
    double fps;            // of its stream
    double gopSeconds;
};

// As tools/make-playback-fixtures.sh makes bench_<rate>.ts.
const Carrier carriers[] = {
    {{33, "DVB-S2", "2/3 QPSK", true}, 5, 1},      {{66, "DVB-S2", "2/3 QPSK", false}, 12.5, 1},
    {{125, "DVB-S2", "2/3 QPSK", false}, 25, 1},   {{250, "DVB-S2", "3/4 QPSK", false}, 25, 1},
    {{333, "DVB-S2", "2/3 QPSK", false}, 25, 1},   {{1500, "DVB-S", "3/4", false}, 25, 1},
    {{27500, "DVB-S", "3/4", false}, 25, 1},
};

struct Figures {
    double lockMs = -1;         // from the window's start to the definitive lock
    double programMs = -1;      // from the lock to the program found
    double firstPictureMs = -1; // from the lock
    double fps = 0;             // frames painted per second over the span
    double peerFirstMs = -1;    // from the lock
    double peerFps = 0;
};

// Frames the peer's video sink rendered, each with the time it was seen.
class Peer {
public:
    explicit Peer(const QElapsedTimer& clock) : clock_(clock) {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process_, &QProcess::readyRead, [this] {
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine();
                if (line.contains("(vsink:sink)"))
                    frames_.push_back(clock_.elapsed());
            }
        });
        process_.start(QStringLiteral("gst-launch-1.0"),
                       {"-v", "playbin", "uri=udp://230.0.0.1:1234",
                        "video-sink=fakesink name=vsink sync=true silent=false",
                        "audio-sink=fakesink sync=true"});
    }
    ~Peer() {
        process_.kill();
        process_.waitForFinished(3000);
    }
    bool started() { return process_.waitForStarted(3000); }
    // Frames seen in [from, to) ms, and the first at or after `from` (-1: none).
    int framesBetween(qint64 from, qint64 to) const {
        int n = 0;
        for (qint64 t : frames_)
            n += t >= from && t < to;
        return n;
    }
    qint64 firstAfter(qint64 from) const {
        for (qint64 t : frames_)
            if (t >= from)
                return t;
        return -1;
    }

private:
    const QElapsedTimer& clock_;
    QProcess process_;
    std::vector<qint64> frames_;
};

using bench::Spread;
using benchwindow::pumpUntil;

std::optional<Figures> runCarrier(const Carrier& c, const std::string& streamFile, int spanSeconds) {
    const std::optional<emu::BoxDescription> description = benchwindow::boxWith(c.carrier, streamFile);
    if (!description)
        return std::nullopt;
    QTemporaryDir settings;

    QElapsedTimer clock;
    clock.start();
    Peer peer(clock);
    if (!peer.started()) {
        std::fprintf(stderr, "gst-launch-1.0 did not start\n");
        return std::nullopt;
    }
    testsupport::InstalledBox installed(*description);
    Figures f;
    {
        TfrmMain window;
        if (!benchwindow::startWindow(window, settings.path(), c.carrier, true))
            return std::nullopt;
        stream::VideoPanel& panel = *window.pnlVideo;
        const auto locked = [&] { return window.control<app::ImageLed>("LedLockDefinitif")->tag() == 1; };
        pumpUntil(locked, 30000);
        if (locked()) {
            const qint64 lockAt = clock.elapsed();
            f.lockMs = lockAt;
            // The program analysis ends (the automatic PID choice goes off) and the graph is
            // built for the program found.
            auto* autoPid = window.control<app::ImageButton>("AutoPIDbtn");
            pumpUntil([&] {
                if (f.programMs < 0 && !autoPid->isOn())
                    f.programMs = clock.elapsed() - lockAt;
                return panel.framesPainted() > 0;
            }, 20000);
            if (panel.framesPainted() > 0) {
                const qint64 firstAt = clock.elapsed();
                f.firstPictureMs = firstAt - lockAt;
                // The span begins one GOP after the first picture, for both.
                const int gopMs = static_cast<int>(c.gopSeconds * 1000);
                pumpUntil([] { return false; }, gopMs);
                const qint64 from = clock.elapsed();
                const uint64_t frames = panel.framesPainted();
                pumpUntil([] { return false; }, spanSeconds * 1000);
                const qint64 endAt = clock.elapsed();
                f.fps = (panel.framesPainted() - frames) * 1000.0 / (endAt - from);
                // The peer's span of the same length, one GOP after its own first picture.
                const qint64 peerFirst = peer.firstAfter(lockAt);
                if (peerFirst >= 0) {
                    f.peerFirstMs = peerFirst - lockAt;
                    pumpUntil([&] { return clock.elapsed() >= peerFirst + gopMs + (endAt - from); }, 60000);
                    f.peerFps = peer.framesBetween(peerFirst + gopMs, peerFirst + gopMs + (endAt - from)) * 1000.0 /
                                (endAt - from);
                }
            }
        }
        stream::StopGetTSThread();
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VARKENDALE_AUDIO_SINK", "fakesink");
    QApplication app(argc, argv);
    QuietNotifier notifier;
    platform::setNotifier(&notifier);

    bool ok = false;
    const int span = qEnvironmentVariableIntValue("VARKENDALE_BENCH_SECONDS", &ok);
    const int spanSeconds = ok && span > 0 ? span : 10;
    const QStringList only = qEnvironmentVariable("VARKENDALE_BENCH_CARRIERS").split(',', Qt::SkipEmptyParts);

    QTemporaryDir streams;
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedChannels);
    make.start(QString::fromStdString((sourceDir / "tools" / "make-playback-fixtures.sh").string()),
               {streams.path(), "--bench"});
    if (!make.waitForFinished(-1) || make.exitCode() != 0) {
        std::fprintf(stderr, "the carrier streams could not be made\n");
        return 1;
    }

    const int roundsAsked = qEnvironmentVariableIntValue("VARKENDALE_BENCH_ROUNDS", &ok);
    const int rounds = ok && roundsAsked > 0 ? roundsAsked : 5;
    std::printf(
        "carrier playback over %d s, %d rounds: frames painted per second against the stream's rate, and the\n"
        "time from the definitive lock to the first picture against the GOP; the peer is gst-launch-1.0\n"
        "playbin on the program's UDP output, in the same round. Each figure median [min..max] over the\n"
        "rounds. Goal: 100 %% of the rate, first picture within the first GOP, no later than the peer.\n\n",
        spanSeconds, rounds);
    struct Spreads {
        Spread lock, program, first, ofRate, peerOfRate, peerFirst, behindPeer;
        int failed = 0;
    };
    std::map<int, Spreads> figures;
    for (int round = 0; round < rounds; ++round) {
        for (const Carrier& c : carriers) {
            if (!only.isEmpty() && !only.contains(QString::number(c.carrier.rateKs)))
                continue;
            const std::string file =
                (streams.path() + QStringLiteral("/playback/bench_%1.ts").arg(c.carrier.rateKs)).toStdString();
            const std::optional<Figures> f = runCarrier(c, file, spanSeconds);
            Spreads& s = figures[c.carrier.rateKs];
            if (!f || f->lockMs < 0 || f->firstPictureMs < 0) {
                ++s.failed;
                continue;
            }
            s.lock.add(f->lockMs / 1000.0);
            s.program.add(f->programMs);
            s.first.add(f->firstPictureMs);
            s.ofRate.add(100.0 * f->fps / c.fps);
            if (f->peerFirstMs >= 0) {
                s.peerOfRate.add(100.0 * f->peerFps / c.fps);
                s.peerFirst.add(f->peerFirstMs);
                s.behindPeer.add(f->firstPictureMs - f->peerFirstMs);
            }
            std::fprintf(stderr, "round %d, %d kS/s: %.1f %% of the rate, first picture %.0f ms\n", round + 1,
                         c.carrier.rateKs, 100.0 * f->fps / c.fps, f->firstPictureMs);
        }
    }
    for (const Carrier& c : carriers) {
        const auto it = figures.find(c.carrier.rateKs);
        if (it == figures.end())
            continue;
        const Spreads& s = it->second;
        std::printf("%d kS/s %s %s (stream %.1f frames/s, GOP %.0f ms)%s", c.carrier.rateKs, c.carrier.standard,
                    c.carrier.rate, c.fps, c.gopSeconds * 1000, c.carrier.wideScan ? ", wide scan" : "");
        if (s.failed > 0)
            std::printf(", %d rounds with no lock or no picture", s.failed);
        std::printf("\n  lock %s s, program %s ms, first picture %s ms after the lock\n", s.lock.text("%.1f").c_str(),
                    s.program.text("%.0f").c_str(), s.first.text("%.0f").c_str());
        std::printf("  painted %s %% of the rate; peer %s %%, its first picture %s ms; ours later by %s ms\n",
                    s.ofRate.text("%.1f").c_str(), s.peerOfRate.text("%.1f").c_str(), s.peerFirst.text("%.0f").c_str(),
                    s.behindPeer.text("%.0f").c_str());
        std::fflush(stdout);
    }
    platform::setNotifier(nullptr);
    return 0;
}
