// The measurement pass and the retune as the program runs them: the window (TfrmMain) on the
// emulated box of board 5 with the OLED and the Digole on, a DVB-S2 carrier of 1500 kS/s whose
// C/N changes every second, and the transport-stream reader running.
//  - the full pass in virtual time (125 us per USB transfer, the I2C bus at 200 kHz): USB round
//    trips, modelled time and floor (the bus bits at 200 kHz, once each, plus the fixed waits:
//    the C/N reading's 21 ms, within which its own bus bits lie), beside the goal of 1.1;
//  - the modelled time from a frequency typed in the window to the stream flowing (goal 1.0 s);
//  - in real time, the window on screen with a programme playing (the carrier's stream made by
//    tools/make-scene.sh: its tables valid, H.264 and AAC): the longest time within one handler
//    or pass during a retune and during a lost lock in which the window cannot paint (goal
//    150 ms; the GUI thread paints during its long waits on the box), and the longest handler
//    or pass, for which keys and clicks wait. The typed frequency's own handler (with the
//    graph's stop and the reader's restart), the pass whose reader is still in its channel-B
//    read (up to its 100 ms time-out) when the gate closes, and the first lock pass with its
//    on-lock actions are the long ones.
//  - as the operator waits: the program's window on an X server of its own (Xvfb), its timers,
//    reader and passes running as in the program, a programme playing: from a typed frequency's
//    Return (an XTest key) until the GUI thread reads its X input again (a request for the
//    selection it owns, asked every 5 ms, is answered), and the longest time it reads none in
//    the second after (goal 260 ms; later stalls within the Part's own waits plus 120 ms).
//  - Reset NIM on a carrier playing (5000 and 27,500 kS/s, the window as the program starts it),
//    as the operator waits: in real time from the click to the end of the event loop's first pass
//    after it (where keys and clicks are read again), beside its floor: the re-bring-up's own
//    fixed waits (the reset pulses, the reader's stop, the chips' waits, the retunes' waits) and
//    its bus traffic (125 us per USB transfer and the I2C bus time), both in virtual time, plus
//    the emulated box's own CPU time in the handler, which a real box does not cost (goal: at
//    most 1.1 times the floor); and what the handler waits for beyond the re-bring-up.
// Each figure over several runs: median [min..max] and the number of runs it was seen in (n).

#include "app/control_widgets.h"
#include "app/expert_glue.h"
#include "app/main_window.h"
#include "app/panels/main_panels.h"
#include "app/receiver_glue.h"
#include "receiver/lock_supervision.h"
#include "controls/gradient_button.h"
#include "emulator/box_files.h"
#include "hardware/measurement_reads.h"
#include "platform/clock.h"
#include "platform/waits.h"
#include "stream/ts_reader.h"
#include "own_x_server.h"
#include "spread.h"
#include "window_on_carrier.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"
#include "support/test_thread_clock.h"
#include "support/typing.h"
#include "timed_bridge.h"
#include "window_on_carrier.h"

#include "stream/playback_graph.h"
#include "stream/video_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t TransferUs = 125;
constexpr double BusBitUs = 5.0;                   // 200 kHz
constexpr uint64_t CnWaitsUs = 5000 + 16 * 1000;  // the C/N reading: 5 ms, then 1 ms per sample
constexpr int Runs = 5;

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string streamFile() {
    const auto path = std::filesystem::temp_directory_path() / "bench_window.ts";
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 700; ++i) {
        std::array<char, 188> p{};
        p[0] = 0x47;
        p[4] = static_cast<char>(i);
        out.write(p.data(), p.size());
    }
    return path.string();
}

constexpr const char* CarrierSpec = "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50, ";

// A stream of two programmes with valid tables, sent at the useful bit rate of the carrier of
// `carrierSpec` (a box line up to its stream file), made in `dir` by tools/make-scene.sh (empty
// when it could not be made).
std::string programmeStream(const QString& dir, const std::string& carrierSpec = CarrierSpec) {
    const std::string box = (dir + "/carrier.box").toStdString();
    std::ofstream(box) << carrierSpec << "programmes.ts\n";
    QProcess make;
    make.setProcessChannelMode(QProcess::ForwardedChannels);
    make.start(QStringLiteral(VK_SOURCE_DIR "/tools/make-scene.sh"),
               {QCoreApplication::applicationDirPath() + "/../tools/varkendale-scene-rates",
                QString::fromStdString(box), dir});
    if (!make.waitForFinished(120000) || make.exitCode() != 0)
        return {};
    return (dir + "/programmes.ts").toStdString();
}

// The carrier, its C/N between 8 and 9 dB changing every second for a minute.
std::string carrierLines(const std::string& stream) {
    std::string lines = CarrierSpec + stream + "\n";
    for (int s = 1; s <= 60; ++s)
        lines += "schedule = " + std::to_string(s) + ", 1, " + (s % 2 ? "9" : "8") + "\n";
    return lines;
}

// The window on the box with the small displays started as the settings start them.
struct Window {
    explicit Window(const std::string& extraLines, const std::string& stream = streamFile())
        : installed(
              testsupport::describedBox(fileText(boxFilePath("board5.box")) + carrierLines(stream) + extraLines)) {
        window.emplace();
        ok = window->FormCreate({});
        setItem("Select2ModRg", 0);  // blind
        setItem("FecSQPSKrg", 0);    // all code rates
        setItem("DVBmodeRg", 1);
        window->smallDisplays.OledOn = window->smallDisplays.DigoleOn = true;
        window->expertGlue->startSmallDisplays();
        ok = ok && window->smallDisplays.OledOn && window->smallDisplays.DigoleOn &&
             stream::StartGetTSThread(window->link, window->streamState);
        installed->setTransferLatencyUs(TransferUs);
    }
    ~Window() {
        stream::StopGetTSThread();
        window.reset();
    }
    void setItem(const char* group, int item) { window->control<app::RadioGroup>(group)->setItemIndex(item); }
    void type(const char* edit, const QString& text) { testsupport::typeAndEnter(window->control<QLineEdit>(edit), text); }
    void typeRate() { type("mskSymbolRate", QStringLiteral("01500")); }
    // The LNB offset of 9750 MHz below it, the sign "-" as the window starts: two entries,
    // each its own handler (the event loop runs between two key presses).
    void typeOffset() { type("MskLNBOffset", QStringLiteral("09750000")); }
    void typeDownlink() { type("mskFrequency", QStringLiteral("10930000")); }
    void typeFrequency() {
        typeOffset();
        typeDownlink();
    }
    void pass() { window->receiverGlue->tmrUpdateTimer(); }
    bool streaming() const { return window->streamState.TsThreadRunning.load() != 0; }
    uint32_t bytes() const { return window->streamState.TsTotalBytes.load(); }

    testsupport::ScopedNotifier notifier;
    testsupport::InstalledBox installed;
    std::optional<TfrmMain> window;
    bool ok = false;
};

// In virtual time: the rate and the frequency typed, passes every 100 ms until the stream flows.
void tuneUntilStreaming(Window& w, testsupport::TestThreadClock& clock) {
    w.typeRate();
    w.typeFrequency();
    for (int i = 0; i < 60 && !(w.streaming() && w.bytes() > 20'000); ++i) {
        w.pass();
        clock.advance(100'000);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

using bench::Spread;

// The bus bits the box clocked since `from` (clock pulses, STARTs and STOPs).
struct BusBits {
    explicit BusBits(emu::EmulatedBox& box) : box_(box), pulses_(box.bus().clockPulses()), starts_(box.bus().startCount()),
                                              stops_(box.bus().stopCount()) {}
    double bits() const {
        return double(box_.bus().clockPulses() - pulses_) + (box_.bus().startCount() - starts_) + (box_.bus().stopCount() - stops_);
    }

private:
    emu::EmulatedBox& box_;
    uint64_t pulses_;
    int starts_, stops_;
};

// The full pass, locked and streaming, in virtual time: round trips, modelled time, floor.
void printFullPass() {
    Spread trips, modelled, floor, ratio, cnBits;
    for (int run = 0; run < Runs; ++run) {
        testsupport::TestThreadClock clock;
        platform::ScopedClock useClock(clock);
        Window w("");
        if (!w.ok) {
            std::printf("the window did not start\n");
            return;
        }
        tuneUntilStreaming(w, clock);
        // Passes over seconds of C/N changes: each with the RF and MER lines it has to write.
        for (int i = 0; i < 30 + run * 3; ++i) {
            emu::EmulatedBox& box = *w.installed;
            box.resetCounters();
            const BusBits bits(box);
            const uint64_t begin = clock.nowMicroseconds();
            w.pass();
            const uint64_t took = clock.nowMicroseconds() - begin;
            const double passBits = bits.bits();
            const uint64_t replies = box.counters().reads;
            // The C/N reading's own bits, which lie within its waits.
            const BusBits cn(box);
            uint16_t mean = 0;
            int value = 0;
            hw::ReadDvbs2CarrierToNoiseSTV0910(w.window->chips, mean, value);
            const double readingBits = cn.bits();
            const double floorUs = (passBits - readingBits) * BusBitUs + double(CnWaitsUs);
            if (i >= 20) {
                trips.add(double(replies));
                modelled.add(took / 1000.0);
                floor.add(floorUs / 1000.0);
                ratio.add(took / floorUs);
                cnBits.add(readingBits * BusBitUs / 1000.0);
            }
            clock.advance(took < 100'000 ? 100'000 - took : 0);
            // Real time for the reader to take the pass's bytes: a pass that finds none restarts
            // the picture with its 100 ms wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::printf("the program's pass (board 5, DVB-S2 1500 kS/s locked and streaming, OLED and Digole on, C/N changing "
                "every second), %d runs of 10 passes:\n",
                Runs);
    std::printf("  round trips %s, modelled %s ms, floor %s ms, ratio %s (goal <= 1.10)\n", trips.text("%.0f").c_str(),
                modelled.text().c_str(), floor.text().c_str(), ratio.text("%.3f").c_str());
    std::printf("  floor: the pass's bus bits at 200 kHz once each, the C/N reading's %s ms of bits counted as its 21 ms "
                "of waits\n\n",
                cnBits.text().c_str());
}

// Modelled time from the frequency typed to the stream flowing again, in virtual time.
void printTypedToStream() {
    Spread toLock, toStream;
    for (int run = 0; run < Runs; ++run) {
        testsupport::TestThreadClock clock;
        platform::ScopedClock useClock(clock);
        Window w("");
        tuneUntilStreaming(w, clock);
        for (int i = 0; i < 5 + run; ++i) {
            w.pass();
            clock.advance(100'000);
        }
        const uint64_t typed = clock.nowMicroseconds();
        w.typeFrequency();
        uint64_t lockedAt = 0, streamAt = 0;
        bool stopped = false;
        for (int i = 0; i < 80 && !streamAt; ++i) {
            const uint64_t begin = clock.nowMicroseconds();
            w.pass();
            const uint64_t took = clock.nowMicroseconds() - begin;
            stopped = stopped || !w.streaming();
            if (!lockedAt && w.window->receiverGlue->lockState().lamps[size_t(receiver::Lamp::DefinitiveLock)])
                lockedAt = clock.nowMicroseconds();
            if (stopped && w.streaming())
                streamAt = clock.nowMicroseconds();
            clock.advance(took < 100'000 ? 100'000 - took : 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        if (lockedAt)
            toLock.add((lockedAt - typed) / 1000.0);
        if (streamAt)
            toStream.add((streamAt - typed) / 1000.0);
    }
    std::printf("a frequency typed in the window (board 5, 1500 kS/s), modelled time, %d runs:\n", Runs);
    std::printf("  to the pass that sees the lock %s ms; to the stream let through %s ms (goal <= 1000 ms)\n\n",
                toLock.text("%.1f").c_str(), toStream.text("%.1f").c_str());
}

// A corner of the window with a change to paint at every chance the GUI thread gives (the window's
// own work while it waits): the gaps between its paints are the times the window could not paint.
class PaintProbe : public QWidget, public platform::WaitWork {
public:
    PaintProbe(QWidget* parent, platform::WaitWork& windowWork) : QWidget(parent), windowWork_(windowWork) {
        setGeometry(0, 0, 2, 2);
        show();
        raise();
    }
    // On top of the panels, which the window places (and raises) in its own time.
    void start() {
        raise();
        last_ = now(), longest_ = 0;
    }
    // The longest time without a paint since start(), up to now.
    double longestGapMs() { return double(std::max(longest_, now() - last_)) / 1e6; }
    void whileWaiting() override {
        update();
        windowWork_.whileWaiting();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const int64_t t = now();
        longest_ = std::max(longest_, t - last_);
        last_ = t;
    }

private:
    static int64_t now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
    platform::WaitWork& windowWork_;
    int64_t last_ = 0, longest_ = 0;
};

struct Holds {
    double handler = 0;   // the longest handler or pass: keys and clicks wait this long
    double unpainted = 0; // the longest time within one in which the window could not paint
};

// The longest real time one handler or pass holds the GUI thread, and the longest it leaves the
// window unpainted, while the stream goes and comes back, passes every 100 ms.
std::optional<Holds> longestHold(Window& w, PaintProbe& probe, const std::vector<std::function<void()>>& causes) {
    Holds h;
    const auto held = [&](const std::function<void()>& f) {
        QElapsedTimer t;
        t.start();
        probe.start();
        f();
        h.handler = std::max(h.handler, double(t.nsecsElapsed()) / 1e6);
        h.unpainted = std::max(h.unpainted, probe.longestGapMs());
        QCoreApplication::processEvents();
    };
    for (const auto& cause : causes)
        held(cause);
    bool stopped = false;
    for (int i = 0; i < 200; ++i) {
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        held([&] { w.pass(); });
        stopped = stopped || !w.streaming();
        if (stopped && w.streaming())
            return h;
        std::this_thread::sleep_until(next);
    }
    return std::nullopt;
}

void printHolds() {
    QTemporaryDir streams;
    const std::string stream = programmeStream(streams.path());
    if (stream.empty()) {
        std::printf("the programme stream could not be made (tools/make-scene.sh)\n\n");
        return;
    }
    Spread retune, loss, retunePaint, lossPaint;
    int playing = 0;
    for (int run = 0; run < Runs; ++run) {
        // Real time: the box's latency and bus time are real waits. The carrier goes for a
        // second every 20 s from 25 s on (after the retune). The window is on screen, as the
        // program shows it.
        std::string schedule;
        for (int s = 25; s < 300; s += 20)
            schedule +=
                "schedule = " + std::to_string(s) + ", 1, off\nschedule = " + std::to_string(s + 1) + ", 1, on\n";
        Window w(schedule, stream);
        if (!w.ok)
            return;
        w.window->show();
        PaintProbe probe(w.window->centralWidget(), *w.window);
        const platform::ScopedWaitWork probing(probe);
        const auto settle = [&] {
            for (int i = 0; i < 100 && !(w.streaming() && w.bytes() > 20'000); ++i) {
                w.pass();
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        };
        // The programme playing: pictures coming.
        const auto plays = [&] {
            const uint64_t frames = stream::playbackStats().videoFrames;
            for (int i = 0; i < 40 && stream::playbackStats().videoFrames < frames + 5; ++i) {
                w.pass();
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            return stream::playbackStats().videoFrames >= frames + 5;
        };
        w.typeRate();
        w.typeFrequency();
        settle();
        if (!plays()) {
            std::fprintf(stderr, "run %d: no programme playing before the retune\n", run + 1);
            continue;
        }
        ++playing;
        if (const auto r = longestHold(w, probe, {[&] { w.typeOffset(); }, [&] { w.typeDownlink(); }})) {
            retune.add(r->handler);
            retunePaint.add(r->unpainted);
        }
        settle();
        if (!plays()) {
            std::fprintf(stderr, "run %d: no programme playing before the lost lock\n", run + 1);
            continue;
        }
        // The lost lock: passes until the carrier goes and the stream is back.
        if (const auto l = longestHold(w, probe, {})) {
            loss.add(l->handler);
            lossPaint.add(l->unpainted);
        } else {
            std::fprintf(stderr, "run %d: the stream did not go and come back\n", run + 1);
        }
    }
    std::printf(
        "with a programme playing (H.264 and AAC, %d of %d runs), the longest real time the window cannot "
        "paint within one handler or pass (ms):\n",
        playing, Runs);
    std::printf("  during a retune (the typed frequency and the passes until the stream is back) %s (goal <= 150)\n",
                retunePaint.text("%.1f").c_str());
    std::printf("  during a lost lock (the passes until the stream is back) %s (goal <= 150)\n", lossPaint.text("%.1f").c_str());
    std::printf("the longest handler or pass, during which keys and clicks wait (ms):\n");
    std::printf("  during a retune %s; during a lost lock %s\n\n", retune.text("%.1f").c_str(), loss.text("%.1f").c_str());
}

// ---- Reset NIM as the operator waits for it

constexpr int ResetRuns = 5;

struct ResetFloor {
    double waitsMs = 0;        // the re-bring-up's own fixed waits
    double readerStartMs = 0;  // the waits after the last bus transfer: the reader's new start
    double busMs = 0;          // the USB transfers at TransferUs and the I2C bus time
    uint64_t transfers = 0;
    uint64_t graphBuilds = 0;
};

// The waits of the test's own thread on a clock since the last call into the box had ended.
class TrailingWaits : public platform::Clock {
public:
    TrailingWaits(platform::Clock& inner, const TimedBridge& box) : inner_(inner), box_(box) {}
    uint64_t nowMicroseconds() override { return inner_.nowMicroseconds(); }
    void sleepMicroseconds(uint64_t us) override {
        if (std::this_thread::get_id() == owner_) {
            if (const uint64_t calls = box_.timedCalls(); calls != calls_) {
                calls_ = calls;
                trailingUs = 0;
            }
            trailingUs += us;
        }
        inner_.sleepMicroseconds(us);
    }
    uint64_t trailingUs = 0;

private:
    platform::Clock& inner_;
    const TimedBridge& box_;
    uint64_t calls_ = 0;
    const std::thread::id owner_ = std::this_thread::get_id();
};

// The window as the program starts it on board 5 with the carrier playing `stream` at 1255 MHz
// (settings that tune it with presets 1), its reader started as the window's first show starts
// it; the box behind a bridge that times the calls into it.
struct ResetWindow {
    ResetWindow(const benchwindow::Carrier& c, const std::string& stream) : carrier(c) {
        const auto description = benchwindow::boxWith(c, stream);
        if (!description)
            return;
        installed.emplace(*description);
        auto owner = std::make_unique<TimedBridge>(d2xx::setBridge(nullptr), TimedBridge::Calls::All);
        timed = owner.get();
        d2xx::setBridge(std::move(owner));
    }
    bool start() {
        if (!installed)
            return false;
        window.emplace();
        if (!benchwindow::startWindow(*window, settings.path(), carrier, false))
            return false;
        window->FormShow();
        installed->get()->setTransferLatencyUs(TransferUs);
        return stream::TsReader() != nullptr;
    }
    ~ResetWindow() {
        stream::StopGetTSThread();
        window.reset();
        if (timed)
            d2xx::setBridge(timed->release());
    }
    void click() { window->PanelQuit->ResetNIM()->Click(); }

    benchwindow::Carrier carrier;
    QTemporaryDir settings;
    testsupport::ScopedNotifier notifier;
    std::optional<testsupport::InstalledBox> installed;
    TimedBridge* timed = nullptr;
    std::optional<TfrmMain> window;
};

// The reader's stop waits this long once the reader has ended. The modelled run stops its reader
// before the click: on virtual time the stop's wait for the thread's end would run to its bound
// (the owner's waits take no real time, the thread's end does), so its fixed wait is added here.
constexpr double ReaderStopWaitMs = 500;

// Reset NIM in virtual time on the carrier streaming: what the handler waits on the clock, set
// apart into its bus traffic (the box's counters), the waits after its last bus transfer (the
// reader's new start at its end, beyond the module's re-bring-up) and the re-bring-up's own
// fixed waits (the rest, with the reader stop's).
std::optional<ResetFloor> modelledReset(const benchwindow::Carrier& c, const std::string& stream) {
    testsupport::TestThreadClock clock;
    platform::ScopedClock useClock(clock);
    ResetWindow w(c, stream);
    if (!w.start())
        return std::nullopt;
    const auto streaming = [&] {
        return w.window->streamState.TsThreadRunning.load() != 0 && w.window->streamState.TsTotalBytes.load() > 20'000;
    };
    for (int i = 0; i < 100 && !streaming(); ++i) {
        w.window->receiverGlue->tmrUpdateTimer();
        clock.advance(100'000);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    TrailingWaits waits(clock, *w.timed);
    const platform::ScopedClock useWaits(waits);
    if (!streaming() || !stream::StopGetTSThread())
        return std::nullopt;
    emu::EmulatedBox& box = **w.installed;
    box.resetCounters();
    const uint64_t builds = stream::playbackGraphBuilds();
    const uint64_t start = clock.nowMicroseconds();
    w.click();
    const double tookMs = (clock.nowMicroseconds() - start) / 1000.0;
    const emu::TransferCounters k = box.counters();
    ResetFloor f;
    f.transfers = k.writes + k.reads;
    f.busMs = (double(f.transfers) * TransferUs + k.busNs / 1000.0) / 1000.0;
    f.readerStartMs = waits.trailingUs / 1000.0;
    f.waitsMs = tookMs - f.busMs - f.readerStartMs + ReaderStopWaitMs;
    f.graphBuilds = stream::playbackGraphBuilds() - builds;
    return f;
}

struct ResetWaits {
    Spread operatorMs;  // click to the end of the event loop's first pass after it
    Spread boxCpuMs;    // the emulated box's own CPU time within it
    Spread cpuMs;       // the GUI thread's CPU time within it, the box's included
};

// Reset NIM in real time on the carrier playing, ResetRuns times (each once the picture moves again).
std::optional<ResetWaits> operatorReset(const benchwindow::Carrier& c, const std::string& stream) {
    ResetWindow w(c, stream);
    if (!w.start())
        return std::nullopt;
    stream::VideoPanel& panel = *w.window->pnlVideo;
    const auto playing = [&] {
        const uint64_t frames = panel.framesPainted();
        benchwindow::pumpUntil([&] { return panel.framesPainted() >= frames + 25; }, 20000);
        return panel.framesPainted() >= frames + 25;
    };
    ResetWaits r;
    for (int run = 0; run < ResetRuns && playing(); ++run) {
        const double cpu0 = threadCpuSeconds(), box0 = w.timed->boxSeconds();
        QElapsedTimer t;
        t.start();
        w.click();
        QCoreApplication::processEvents();  // the pass that reads keys and clicks again
        r.operatorMs.add(double(t.nsecsElapsed()) / 1e6);
        r.cpuMs.add((threadCpuSeconds() - cpu0) * 1000.0);
        r.boxCpuMs.add((w.timed->boxSeconds() - box0) * 1000.0);
    }
    if (r.operatorMs.values.size() != ResetRuns)
        return std::nullopt;
    return r;
}

void printResetNim() {
    std::printf(
        "Reset NIM on a carrier playing (board 5, DVB-S 3/4 at 1255 MHz with H.264 and AAC, the window as the "
        "program starts it, %d runs each):\n",
        ResetRuns);
    for (const int rateKs : {5000, 27500}) {
        const benchwindow::Carrier c{rateKs, "DVB-S", "3/4", false};
        QTemporaryDir dir;
        const std::string stream =
            programmeStream(dir.path(), "carrier = 1255000, " + std::to_string(rateKs) + ", DVB-S, 3/4, 12, -45, ");
        if (stream.empty()) {
            std::printf("  %d kS/s: the programme stream could not be made (tools/make-scene.sh)\n", rateKs);
            continue;
        }
        Spread waits, readerStart, bus, transfers, builds;
        for (int run = 0; run < ResetRuns; ++run) {
            if (const auto f = modelledReset(c, stream)) {
                waits.add(f->waitsMs);
                readerStart.add(f->readerStartMs);
                bus.add(f->busMs);
                transfers.add(double(f->transfers));
                builds.add(double(f->graphBuilds));
            }
        }
        const std::optional<ResetWaits> real = operatorReset(c, stream);
        if (waits.values.empty() || !real) {
            std::printf("  %d kS/s: the carrier did not play\n", rateKs);
            continue;
        }
        Spread ratio;
        const double floorMs = waits.median() + bus.median();
        for (size_t i = 0; i < real->operatorMs.values.size(); ++i)
            ratio.add(real->operatorMs.values[i] / (floorMs + real->boxCpuMs.values[i]));
        std::printf("  %5d kS/s: the operator waits %s ms (click to the next pass of the event loop, real time)\n",
                    rateKs, real->operatorMs.text("%.0f").c_str());
        std::printf(
            "             its floor: the re-bring-up's own fixed waits %s ms + the bus traffic %s ms (%s USB "
            "transfers at %llu us and the I2C bus time; virtual time)\n",
            waits.text("%.0f").c_str(), bus.text("%.0f").c_str(), transfers.text("%.0f").c_str(),
            (unsigned long long)TransferUs);
        std::printf("             + the emulated box's own CPU %s ms; the GUI thread's CPU %s ms\n",
                    real->boxCpuMs.text("%.0f").c_str(), real->cpuMs.text("%.0f").c_str());
        std::printf(
            "             beyond the re-bring-up: the reader's new start waits %s ms; graphs built %s "
            "(virtual time)\n",
            readerStart.text("%.0f").c_str(), builds.text("%.0f").c_str());
        std::printf("             ratio to the floor %s (goal <= 1.10)\n", ratio.text("%.3f").c_str());
    }
    std::printf("\n");
}

// When the GUI thread reads its X input: a client of its own asks for the PRIMARY selection,
// which the window owns, every 5 ms; the window answers when its GUI thread reads the request.
class InputProbe {
public:
    struct Gap {
        double fromMs, toMs;  // after the key
    };
    // Presses `keysym` (XTest) and watches for `watchMs`; false without X.
    bool run(KeySym keysym, double watchMs) {
        Display* d = XOpenDisplay(nullptr);
        if (!d)
            return false;
        const ::Window me = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        const Atom property = XInternAtom(d, "VK_PROBE", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
        const bool owned = XGetSelectionOwner(d, XA_PRIMARY) != None;
        const KeyCode key = XKeysymToKeycode(d, keysym);
        XSync(d, False);
        answers.clear();
        const auto now = [] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
        const double t0 = now();
        XTestFakeKeyEvent(d, key, True, 0);
        XTestFakeKeyEvent(d, key, False, 0);
        double nextAsk = t0;
        int outstanding = 0;
        while (owned && now() - t0 < watchMs) {
            if (now() >= nextAsk && outstanding < 2) {
                XConvertSelection(d, XA_PRIMARY, utf8, property, me, CurrentTime);
                XFlush(d);
                ++outstanding;
                nextAsk = now() + 5;
            }
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 1);
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != SelectionNotify)
                    continue;
                --outstanding;
                if (e.xselection.property != None)
                    answers.push_back(now() - t0);
            }
        }
        XDestroyWindow(d, me);
        XCloseDisplay(d);
        return owned;
    }
    // The gaps between answers longer than `minMs`, in order (the first from the key on).
    std::vector<Gap> gaps(double minMs) const {
        std::vector<Gap> out;
        double last = 0;
        for (double t : answers) {
            if (t - last > minMs)
                out.push_back({last, t});
            last = t;
        }
        return out;
    }
    std::vector<double> answers;  // ms after the key
};

// A click of the pointer's first button at (x, y) on the screen, as the operator makes it.
void clickAt(QPoint at) {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return;
    XTestFakeMotionEvent(d, -1, at.x(), at.y(), 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XCloseDisplay(d);
}

// The window as the program shows it on board 5 with two DVB-S2 carriers of 1500 kS/s playing a
// programme, driven by real keys: a typed frequency's Return, then how long the GUI thread reads
// no input. Runs in the process that bench_window starts on an X server of its own.
void printKeysAfterARetune() {
    QTemporaryDir dir;
    const std::string stream = programmeStream(dir.path());
    if (stream.empty()) {
        std::printf("the programme stream could not be made (tools/make-scene.sh)\n\n");
        return;
    }
    std::string lines = fileText(boxFilePath("board5.box"));
    for (const char* khz : {"1180000", "1280000"})
        lines += std::string("carrier = ") + khz + ", 1500, DVB-S2, 1/2 QPSK, 8, -50, " + stream +
                 "\nframe = normal\npilots = off\n";
    testsupport::ScopedNotifier notifier;
    testsupport::InstalledBox installed(testsupport::describedBox(lines));
    installed->setTransferLatencyUs(TransferUs);
    std::optional<TfrmMain> window;
    window.emplace();
    if (!benchwindow::startWindow(*window, dir.path(), {1500, "DVB-S2", "1/2 QPSK", false}, false)) {
        std::printf("the window did not start\n\n");
        return;
    }
    window->FormShow();
    // The LNB's 9750 MHz below the downlinks typed (the sign "-" as the window starts).
    testsupport::typeAndEnter(window->control<QLineEdit>("MskLNBOffset"), QStringLiteral("09750000"));
    const auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    auto* frequency = window->control<QLineEdit>("mskFrequency");
    const auto playing = [&] {
        const uint64_t frames = stream::playbackStats().videoFrames;
        runFor(1000);
        return stream::playbackStats().videoFrames > frames + 5;
    };
    Spread keys, later;
    constexpr int Rounds = 8;
    int played = 0;
    for (int round = 0; round < Rounds + 1; ++round) {
        // The downlink of the other carrier typed (its Return still to come), the window owning
        // the selection that the probe asks for.
        const uint32_t khz = (round % 2 ? 1280000 : 1180000) + 9'750'000u;
        clickAt(frequency->mapToGlobal(frequency->rect().center()));
        runFor(300);
        frequency->setText(QString::asprintf("%08u", khz));
        QGuiApplication::clipboard()->setText(QStringLiteral("probe"), QClipboard::Selection);
        for (int i = 0; i < 10 && !playing(); ++i) {
        }
        if (round == 0) {
            // The first carrier tuned by the settings: a round to settle in.
            continue;
        }
        ++played;
        InputProbe probe;
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            probe.run(XK_Return, 1500);
            done = true;
        });
        while (!done)
            runFor(20);
        watcher.join();
        const std::vector<InputProbe::Gap> gaps = probe.gaps(40);
        // The Return's own wait: the first gap, begun while the key was read; then the longest
        // within the second after the key.
        double keyMs = probe.answers.empty() ? 1500 : probe.answers.front();
        size_t first = 0;
        if (!gaps.empty() && gaps.front().fromMs < 100) {
            keyMs = gaps.front().toMs;
            first = 1;
        }
        double longest = 0;
        for (size_t i = first; i < gaps.size(); ++i)
            if (gaps[i].fromMs < 1000)
                longest = std::max(longest, gaps[i].toMs - gaps[i].fromMs);
        keys.add(keyMs);
        later.add(longest);
        runFor(2000);
    }
    std::printf(
        "keys after a typed frequency's Return, as the operator waits (the window on Xvfb, board 5, DVB-S2 "
        "1500 kS/s, a programme playing, %d retunes between two carriers):\n",
        played);
    std::printf(
        "  X input read again after the Return %s ms (goal <= 260; the demodulator's own fixed waits and the "
        "retune's bus traffic take about 220)\n",
        keys.text("%.0f").c_str());
    std::printf(
        "  the longest time after that, within the second after the Return, without input read %s ms (goal: "
        "the Part's own waits in that pass plus 120 ms; the lock pass waits about 125 ms)\n\n",
        later.text("%.0f").c_str());
    stream::StopGetTSThread();
    window.reset();
}

}  // namespace

int main(int argc, char** argv) {
    // The keys are timed in a run of this program of its own, on an X server of its own.
    const bool keysRun = argc > 1 && std::string(argv[1]) == "--keys";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VARKENDALE_AUDIO_SINK", "fakesink");
    QApplication app(argc, argv);
    if (keysRun) {
        printKeysAfterARetune();
        return 0;
    }
    printFullPass();
    printTypedToStream();
    printHolds();
    printResetNim();
    bench::OwnXServer x;
    if (x.display().empty()) {
        std::printf("no X server (Xvfb) for the keys\n");
        return 0;
    }
    QProcess keys;
    keys.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(x.display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    keys.setProcessEnvironment(env);
    keys.start(QCoreApplication::applicationFilePath(), {"--keys"});
    keys.waitForFinished(-1);
    return 0;
}
