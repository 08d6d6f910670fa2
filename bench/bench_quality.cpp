// The quality displays on the emulated box (board 5, a locked DVB-S2 8PSK carrier): the 10 ms
// constellation tick and a measurement pass with every display, each as USB round trips, I2C
// transactions and modelled time (125 us per USB transfer, the bus at the master's clock, the
// waits) beside the physical floor (the bits on the bus at 200 kHz once each plus the fixed
// waits, the bits that run within a wait counted as the wait: the C/N reading's); then
// the CPU time of drawing one constellation and one trace. With VARKENDALE_SHOTS naming a
// folder, a picture of the constellation of each modulation is written there.

#include "emulator/boards.h"
#include "emulator/measurement_model.h"
#include "hardware/chip_state.h"
#include "hardware/demod_accessors.h"
#include "hardware/i2c_master.h"
#include "hardware/measurement_reads.h"
#include "platform/clock.h"
#include "receiver/constellation.h"
#include "receiver/measurement_pass.h"
#include "receiver/quality_displays.h"
#include "stream/stream_state.h"
#include "support/installed_box.h"
#include "support/quality_screen.h"
#include "support/search_driver.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace {

// The modelled cost of one USB transfer, applied only after the carrier has locked (see the
// constructor's end), so bring-up and search run without it.
constexpr uint64_t TransferUs = 125;
// One bit at 200 kHz lasts 1 / 200 000 s, which is 5 us; the floor charges every bus bit this
// once.
constexpr double BusBitUs = 5.0;  // 200 kHz
// The fixed waits of one C/N reading: 5 ms, then 1 ms per sample of the 16.
constexpr uint64_t CnWaitsUs = 5000 + 16 * 1000;

// Search control whose LDPC hooks switch LDPC mode on the rig's chips; `chips` must be set before
// the pass can call them, which the Rig constructor does.
struct Search : testsupport::QuietSearchControl {
    void SetLDPCmode() override { searchdriver::setLdpc(*chips, true); }
    void StopLDPCmode() override { searchdriver::setLdpc(*chips, false); }
    hw::ChipState* chips = nullptr;
};

// A box with one carrier, locked, with the pass and the displays over it.
struct Rig {
    // Opens channel A, writes the state the pass needs, brings up board 5, searches and writes the
    // AGC2 reference, then runs timer ticks until the Viterbi/LDPC lamp lights; `ok` is true only
    // if all of these succeeded.
    explicit Rig(const std::string& carrier, searchdriver::DvbMode mode = searchdriver::DvbMode::DvbS2, uint8_t agc2Ref = 87)
        : useClock(clock), box(testsupport::describedBox("board = 5\n" + carrier)), chips(box.link) {
        box.openA();
        search.chips = &chips;
        rx.LockActionsPending = 1;
        streamState.SymbolRateKs.store(2000);
        choices.DVBmodeRg = mode == searchdriver::DvbMode::DvbS ? receiver::DvbModeS : receiver::DvbModeS2;
        choices.PanelReglages = true;
        quality.Agc2Ref = agc2Ref;
        quality.ExpertOnOff = true;
        uint32_t tuned = 0;
        // The && short-circuits: the AGC2 reference is written only when bring-up and search
        // succeeded.
        ok = searchdriver::bringUpAndSearch(chips, 5, searchFor(mode), tuned) && hw::WriteAgc2Ref(chips, agc2Ref);
        panel.setConstellationScale(agc2Ref);
        panel.setConstellationOn(true);
        // At most 40 ticks, each followed by the queued screen work and a clock step; the loop
        // stops early once the lamp lights or `ok` is already false.
        for (int i = 0; ok && i < 40 && !pass.lock().lamp(receiver::Lamp::ViterbiOrLdpc); ++i) {
            pass.tmrUpdateTimer();
            screen.runQueued();
            clock.advance(100'000);
        }
        ok = ok && pass.lock().lamp(receiver::Lamp::ViterbiOrLdpc);
        // The transfer latency starts only here, so the lock wait above adds no modelled USB time.
        box->setTransferLatencyUs(TransferUs);
    }
    // Frequency and symbol rate match the "carrier = 1180000, 2000" line each Rig is described
    // with.
    static searchdriver::Search searchFor(searchdriver::DvbMode mode) {
        searchdriver::Search s;
        s.frequencyKHz = 1180000;
        s.symbolRateKs = 2000;
        s.mode = mode;
        return s;
    }

    // Members are built in declaration order: the clock exists before `useClock` installs it, and
    // both exist before `box`, so the box is created under the virtual clock.
    platform::VirtualClock clock;
    platform::ScopedClock useClock;
    testsupport::InstalledBox box;
    hw::ChipState chips;
    receiver::ReceiverState rx;
    stream::StreamState streamState;
    receiver::LockChoices choices;
    receiver::LockState lockState;
    receiver::PassState passState;
    receiver::QualityChoices quality;
    receiver::QualityState state;
    testsupport::QualityScreen screen;
    testsupport::LockScreen lockScreen{screen};
    Search search;
    // Declared after every member it references, so those references point at objects already
    // constructed.
    testsupport::StandalonePanel panel{chips, rx, streamState, lockState, choices, quality, state, screen};
    receiver::MeasurementPass pass{chips, rx, streamState, passState, lockState, choices, lockScreen, search, panel, nullptr};
    bool ok = false;
};

// Counts for one measured piece of work; `floorUs` and `bits` are doubles because
// `bitsWithinWaits` can be fractional.
struct Cost {
    uint64_t writes = 0, reads = 0, transactions = 0, modelledUs = 0, busUs = 0;
    double floorUs = 0;
    double bits = 0;
};

// `fixedWaitsUs`: the waits the work must make whatever the bus does; `bitsWithinWaits`: the bus
// bits that run inside them, which the floor counts as the wait.
Cost measure(Rig& rig, const std::function<void()>& work, uint64_t fixedWaitsUs = 0, double bitsWithinWaits = 0) {
    // The USB counters are reset, but the bus counters are not, so the bus figures below are
    // differences from snapshots taken before `work`.
    rig.box->resetCounters();
    auto& bus = rig.box->bus();
    const int stops = bus.stopCount(), starts = bus.startCount();
    const uint64_t pulses = bus.clockPulses();
    const uint64_t begin = rig.clock.nowMicroseconds();
    work();
    Cost c;
    const emu::TransferCounters usb = rig.box->counters();
    c.writes = usb.writes;
    c.reads = usb.reads;
    // One I2C transaction is counted per stop condition.
    c.transactions = uint64_t(bus.stopCount() - stops);
    c.modelledUs = rig.clock.nowMicroseconds() - begin;
    c.busUs = usb.busNs / 1000;
    // Each start and each stop is counted as one bit, next to the clock pulses; e.g. 1000 pulses,
    // 10 starts and 10 stops give 1020 bits, a floor of 5100 us with no waits.
    const double bits = double(bus.clockPulses() - pulses) + (bus.startCount() - starts) + (bus.stopCount() - stops);
    c.bits = bits;
    // The bits that run inside the fixed waits are subtracted so that time is not charged twice,
    // once as bus time and once as wait.
    c.floorUs = (bits - bitsWithinWaits) * BusBitUs + double(fixedWaitsUs);
    return c;
}

// The bus bits of one C/N reading of the carrier, which run inside its waits.
double cnReadingBits(Rig& rig) {
    // Runs one real C/N reading on the rig and keeps only its bus bits; the reading also advances
    // the clock and the chips' state.
    uint16_t mean = 0;
    int cn = 0;
    return measure(rig, [&] { hw::ReadDvbs2CarrierToNoiseSTV0910(rig.chips, mean, cn); }).bits;
}

void printCost(const char* what, const Cost& c) {
    // Columns: reads, writes, transactions, modelled ms, floor ms and modelled/floor; the ratio
    // prints 0 when the floor is 0.
    std::printf("%-44s %6llu %6llu %6llu %10.2f %10.2f %7.3f\n", what, (unsigned long long)c.reads,
                (unsigned long long)c.writes, (unsigned long long)c.transactions, c.modelledUs / 1000.0, c.floorUs / 1000.0,
                c.floorUs > 0 ? c.modelledUs / c.floorUs : 0.0);
}

// Each display of the pass measured on its own.
struct Measured : testsupport::QuietQualityDisplays {
    // Stands in as the displays of a second pass; each measured display is forwarded to the real
    // panel inside `run`, and its cost is added under its name, so repeated calls accumulate.
    Measured(Rig& r) : rig(r) {}
    void run(const char* name, const std::function<void()>& f, uint64_t fixedWaitsUs = 0, double bitsWithinWaits = 0) {
        const Cost c = measure(rig, f, fixedWaitsUs, bitsWithinWaits);
        auto& total = costs[name];
        total.writes += c.writes, total.reads += c.reads, total.transactions += c.transactions;
        total.modelledUs += c.modelledUs, total.floorUs += c.floorUs, total.bits += c.bits;
    }
    // Hold, release and trace initialisation are forwarded without being measured.
    void holdConstellation() override { rig.panel.holdConstellation(); }
    void releaseConstellation() override { rig.panel.releaseConstellation(); }
    void AfficheRFlevelSTV0903() override { run("AfficheRFlevelSTV0903", [&] { rig.panel.AfficheRFlevelSTV0903(); }); }
    void AfficheCarrierLockSTV0903() override { run("AfficheCarrierLockSTV0903", [&] { rig.panel.AfficheCarrierLockSTV0903(); }); }
    void AfficheCarrierDeviation() override { run("AfficheCarrierDeviation", [&] { rig.panel.AfficheCarrierDeviation(); }); }
    void AfficheSymbolrateDeviationAndCarrierWidth() override {
        run("AfficheSymbolrateDeviationAndCarrierWidth", [&] { rig.panel.AfficheSymbolrateDeviationAndCarrierWidth(); });
    }
    void AfficheTimingLock() override { run("AfficheTimingLock", [&] { rig.panel.AfficheTimingLock(); }); }
    void AfficheMER() override {
        // `cnReadingBits` is evaluated before `run` executes, so an extra C/N reading runs ahead
        // of each measured MER display.
        run("AfficheMER", [&] { rig.panel.AfficheMER(); }, CnWaitsUs, cnReadingBits(rig));
    }
    void AfficheNoise() override { run("AfficheNoise", [&] { rig.panel.AfficheNoise(); }); }
    void AfficheVber() override { run("AfficheVber", [&] { rig.panel.AfficheVber(); }); }
    void AfficheErreurs() override { run("AfficheErreurs", [&] { rig.panel.AfficheErreurs(); }); }
    void SetErrorTypeControl() override { run("SetErrorTypeControl", [&] { rig.panel.SetErrorTypeControl(); }); }
    void AfficheTsBitrate() override { run("AfficheTsBitrate", [&] { rig.panel.AfficheTsBitrate(); }); }
    double cnShown() const override { return rig.panel.cnShown(); }
    bool traceInitialised() const override { return rig.panel.traceInitialised(); }
    void InitTraceDerot() override { rig.panel.InitTraceDerot(); }
    void dessineTraceDerot() override { run("dessineTraceDerot", [&] { rig.panel.dessineTraceDerot(); }); }
    Rig& rig;
    std::map<std::string, Cost> costs;
};

// Uses an 8PSK carrier at 14 dB. It prints the tick, then the full pass, then the pass again with
// each display measured on its own.
void printFigures() {
    Rig rig("carrier = 1180000, 2000, DVB-S2, 3/4 8PSK, 14, -50\n");
    if (!rig.ok) {
        std::printf("the carrier did not lock\n");
        return;
    }
    std::printf("%-44s %6s %6s %6s %10s %10s %7s\n", "", "trips", "writes", "I2C tr", "modelled", "floor", "ratio");
    std::printf("(round trips: the replies waited for; writes: USB writes; I2C transactions; times in ms)\n");
    printCost("constellation tick (32 symbol reads)", measure(rig, [&] { rig.panel.constellationTick(); }));
    // Runs its own C/N reading before the pass, so the pass below starts after that reading.
    const double withinWaits = cnReadingBits(rig);
    printCost("measurement pass, every display", measure(
                                                      rig,
                                                      [&] {
                                                          rig.pass.tmrUpdateTimer();
                                                          rig.screen.runQueued();
                                                      },
                                                      CnWaitsUs, withinWaits));
    Measured measured(rig);
    // A second pass over the rig's state, with `measured` as its displays; one tick of it fills
    // `measured.costs`.
    receiver::MeasurementPass pass{rig.chips, rig.rx, rig.streamState, rig.passState, rig.lockState, rig.choices, rig.lockScreen,
                                   rig.search, measured, nullptr};
    pass.tmrUpdateTimer();
    // `std::map` yields the displays in name order, not in the order the pass calls them.
    for (const auto& [name, c] : measured.costs)
        printCost(("  " + name).c_str(), c);
    std::printf("modelled: %llu us per USB transfer, the I2C bus at the master's clock, and the waits; floor: the bus bits at "
                "200 kHz once each and the fixed waits (the C/N reading's 21 ms, within which its own %.2f ms of bus bits lie)\n"
                "the quality displays without the small displays: the program's whole pass is in bench_window\n\n",
                (unsigned long long)TransferUs, withinWaits * BusBitUs / 1000.0);
}

// Pictures of the constellation of each modulation, drawn from the symbol registers.
void writeShots(const QString& folder) {
    // Each entry gives a file name, the carrier description (completed with its level at the Rig)
    // and the DVB mode used for the search.
    const struct {
        const char* file;
        const char* carrier;
        searchdriver::DvbMode mode;
    } shots[] = {
        {"constellation_dvbs_qpsk_9dB.png", "DVB-S, 3/4, 9", searchdriver::DvbMode::DvbS},
        {"constellation_qpsk_12dB.png", "DVB-S2, 3/4 QPSK, 12", searchdriver::DvbMode::DvbS2},
        {"constellation_qpsk_6dB.png", "DVB-S2, 3/4 QPSK, 6", searchdriver::DvbMode::DvbS2},
        {"constellation_8psk_16dB.png", "DVB-S2, 3/4 8PSK, 16", searchdriver::DvbMode::DvbS2},
        {"constellation_16apsk_20dB.png", "DVB-S2, 3/4 16APSK, 20", searchdriver::DvbMode::DvbS2},
        {"constellation_32apsk_24dB.png", "DVB-S2, 4/5 32APSK, 24", searchdriver::DvbMode::DvbS2},
    };
    // Creates the folder and any missing parents, so saving does not fail merely because the
    // folder is absent.
    QDir().mkpath(folder);
    for (const auto& s : shots) {
        Rig rig("carrier = 1180000, 2000, " + std::string(s.carrier) + ", -50\n", s.mode);
        // A carrier that does not lock is reported and skipped; the remaining pictures are still
        // written.
        if (!rig.ok) {
            std::printf("%s: no lock\n", s.file);
            continue;
        }
        // 32 ticks of symbol reads run before the picture is drawn.
        for (int t = 0; t < 32; ++t)
            rig.panel.constellationTick();
        rig.panel.drawConstellationNow();
        // Enlarged four times in each dimension.
        const QImage image = rig.screen.constellation.scaled(rig.screen.constellation.size() * 4);
        const QString path = folder + "/" + s.file;
        std::printf("%s %s\n", image.save(path) ? "wrote" : "could not write", path.toLocal8Bit().constData());
    }
}

void BM_ConstellationTick(benchmark::State& state) {
    Rig rig("carrier = 1180000, 2000, DVB-S2, 3/4 8PSK, 14, -50\n");
    // With the latency at 0, each tick adds no modelled USB time.
    rig.box->setTransferLatencyUs(0);
    for (auto _ : state)
        rig.panel.constellationTick();
}
BENCHMARK(BM_ConstellationTick)->Unit(benchmark::kMicrosecond);

void BM_DrawConstellation(benchmark::State& state) {
    std::array<QPoint, receiver::ConstellRingSize + 1> ring{};
    // Seed 1, so every run draws the same points, each coordinate in [-58, 58].
    std::mt19937 random(1);
    std::uniform_int_distribution<int> d(-58, 58);
    for (QPoint& p : ring)
        p = {d(random), d(random)};
    for (auto _ : state)
        benchmark::DoNotOptimize(receiver::drawConstellation(ring, 121, 121));
}
BENCHMARK(BM_DrawConstellation)->Unit(benchmark::kMicrosecond);

void BM_DrawTrace(benchmark::State& state) {
    receiver::TraceState trace;
    receiver::initTrace(trace);
    for (int k = 0; k < 200; ++k)
        receiver::memoriseTrace(trace, 130, (k * 37) % 900 - 450);
    for (auto _ : state)
        benchmark::DoNotOptimize(receiver::drawTrace(trace, 364, 130, 4, 0, QColor(0, 120, 215)));
}
BENCHMARK(BM_DrawTrace)->Unit(benchmark::kMicrosecond);

}  // namespace

// The figures and optional pictures are produced before the benchmark library parses its arguments
// and runs the registered benchmarks.
int main(int argc, char** argv) {
    printFigures();
    // Pictures are written only when VARKENDALE_SHOTS is set; its value is taken as the folder.
    if (const char* shots = std::getenv("VARKENDALE_SHOTS"))
        writeShots(QString::fromLocal8Bit(shots));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
