// The small displays' share of a measurement pass on the emulated box, OLED and Digole each
// on its own: USB round trips, bytes, I2C transactions, the modelled time (125 us per USB
// transfer plus the drivers' waits, in virtual time) and the bus floor (the bits of those
// transactions at the master's 200 kHz), when the pass's texts did not change, when the RF
// level and MER changed, and for a retune that rewrites every value line; then the CPU time
// of an unchanged pass.

#include "hardware/ftdi_link.h"
#include "hardware/small_displays.h"
#include "platform/clock.h"
#include "support/installed_box.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr uint64_t TransferUs = 125;

enum class Display { Oled, Digole };
const char* name(Display d) { return d == Display::Oled ? "OLED" : "Digole"; }

struct Outcome {
    emu::TransferCounters usb;
    int busTransactions = 0;
    uint64_t modelledUs = 0;
};

// A box with the display on, its start screen written and one pass shown.
struct Rig {
    explicit Rig(Display d) : display(d) {
        box.openA();
        box->setTransferLatencyUs(TransferUs);
        const hw::StartScreenTexts texts{"Varkendaler-V2", "Serit FTS-4335", false, "01180000", "01500"};
        if (d == Display::Oled) {
            displays.OledOn = hw::OledInit(box.link, displays.oled);
            hw::writeOledStartScreen(box.link, displays.oled, texts);
        } else {
            displays.DigoleOn = hw::DigoleInit(box.link, displays.digole);
            hw::writeDigoleStartScreen(box.link, displays.digole, hw::DigoleVariant::Default, texts);
        }
        pass(-50, "8.0dB");
    }
    // The pass's lines: RF level and MER.
    void pass(int level, const QString& mer) {
        hw::showRfLevel(box.link, displays, level);
        hw::showMer(box.link, displays, mer);
    }
    // A retune: socket, frequency and symbol rate.
    void retune(bool socketB, const QString& frequency, const QString& rate) {
        hw::showSocket(box.link, displays, socketB);
        hw::showFrequency(box.link, displays, frequency);
        hw::showSymbolRate(box.link, displays, rate);
    }
    Outcome measure(const std::function<void()>& step) {
        box->resetCounters();
        const int stops = box->bus().stopCount();
        const uint64_t start = clock.nowMicroseconds();
        step();
        return {box->counters(), box->bus().stopCount() - stops, clock.nowMicroseconds() - start};
    }

    platform::VirtualClock clock;
    platform::ScopedClock useClock{clock};
    testsupport::InstalledBox box;
    hw::SmallDisplays displays;
    Display display;
};

void printRow(Display d, const char* what, const Outcome& o, bool goal) {
    const double floorMs = o.usb.busNs / 1e6;
    std::printf("%-7s %-28s %12llu %10llu %10llu %16d %14.2f %14.2f %7.3f%s\n", name(d), what, (unsigned long long)o.usb.reads,
                (unsigned long long)o.usb.writes, (unsigned long long)o.usb.bytesOut, o.busTransactions, o.modelledUs / 1000.0,
                floorMs, floorMs > 0 ? o.modelledUs / 1000.0 / floorMs : 0.0, goal ? "  (goal <= 1.2)" : "");
}

void printDisplays() {
    std::printf("%-7s %-28s %12s %10s %10s %16s %14s %14s %7s\n", "display", "pass", "round trips", "USB writes", "bytes out",
                "I2C transactions", "modelled (ms)", "bus floor (ms)", "ratio");
    for (Display d : {Display::Oled, Display::Digole}) {
        Rig rig(d);
        printRow(d, "texts unchanged", rig.measure([&] { rig.pass(-50, "8.0dB"); }), false);
        printRow(d, "RF level and MER changed", rig.measure([&] { rig.pass(-51, "7.9dB"); }), true);
        printRow(d, "retune: socket, freq, SR", rig.measure([&] { rig.retune(true, "01255000", "27500"); }), true);
    }
    std::printf("modelled: %llu us per USB transfer plus the drivers' waits, in virtual time (the same on every run);\n"
                "bus floor: the transactions' bits at 200 kHz. Round trips: the replies waited for (a line's bytes\n"
                "share USB writes and one reply)\n\n",
                (unsigned long long)TransferUs);
}

void BM_UnchangedPass(benchmark::State& state) {
    const Display d = state.range(0) == 0 ? Display::Oled : Display::Digole;
    state.SetLabel(name(d));
    Rig rig(d);
    for (auto _ : state)
        rig.pass(-50, "8.0dB");
}
BENCHMARK(BM_UnchangedPass)->DenseRange(0, 1);

void BM_ChangedPass(benchmark::State& state) {
    const Display d = state.range(0) == 0 ? Display::Oled : Display::Digole;
    state.SetLabel(name(d));
    Rig rig(d);
    bool lower = false;
    for (auto _ : state) {
        lower = !lower;
        rig.pass(lower ? -51 : -50, lower ? "7.9dB" : "8.0dB");
    }
}
BENCHMARK(BM_ChangedPass)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    printDisplays();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
