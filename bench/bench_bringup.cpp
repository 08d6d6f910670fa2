// The module bring-up of each board type on the emulated box, from the I2C master's set-up
// to the tuner (and LNAs) initialised: USB round trips, I2C transactions on the bus and the
// modelled time at 125 us per USB transfer plus the bring-up's own waits; then the CPU time
// of one emulated bring-up.

#include "emulator/boards.h"
#include "hardware/chip_state.h"
#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"
#include "platform/clock.h"
#include "receiver/module_bringup.h"
#include "support/installed_box.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr uint64_t TransferUs = 125;
constexpr int Boards[] = {1, 2, 3, 5, 6, 7};

struct Outcome {
    bool detected = false;
    emu::TransferCounters usb;
    int busTransactions = 0;
    uint64_t modelledUs = 0;
};

// One bring-up in virtual time on a fresh box of the board type.
Outcome bringUp(int board) {
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    emu::BoxDescription description = emu::defaultBox();
    description.boardType = board;
    testsupport::InstalledBox box(description);
    hw::ChipState chips(box.link);
    receiver::ReceiverState rx;
    box.link.DeviceIndexA = 0;
    hw::OpenA(box.link);
    box->setTransferLatencyUs(TransferUs);
    box->resetCounters();
    const int stopsBefore = box->bus().stopCount();
    const uint64_t start = clock.nowMicroseconds();

    const receiver::LogSink quiet = [](const QString&) {};
    Outcome out;
    if (hw::InitI2cMaster(box.link)) {
        out.detected = receiver::DetectDemodulateur(chips, rx, quiet);
        receiver::InitDemod(chips, quiet);
        receiver::detectsynthetiseur(chips, quiet);
        receiver::initialiseTuners(chips, quiet);
        if (chips.board().boardWithLnas) {
            receiver::detectLNA(chips, quiet);
            if (chips.board().lnasFitted)
                receiver::InitLnas(chips, quiet);
        }
    }
    out.usb = box->counters();
    out.busTransactions = box->bus().stopCount() - stopsBefore;
    out.modelledUs = clock.nowMicroseconds() - start;
    return out;
}

void printBringUps() {
    std::printf("%-6s %12s %10s %10s %10s %10s %16s %14s\n", "board", "round trips", "usb writes", "usb reads",
                "bytes out", "bytes in", "I2C transactions", "modelled (ms)");
    for (int board : Boards) {
        const Outcome o = bringUp(board);
        std::printf("%-6d %12llu %10llu %10llu %10llu %10llu %16d %14.1f%s\n", board,
                    (unsigned long long)std::min(o.usb.writes, o.usb.reads), (unsigned long long)o.usb.writes,
                    (unsigned long long)o.usb.reads, (unsigned long long)o.usb.bytesOut,
                    (unsigned long long)o.usb.bytesIn, o.busTransactions, o.modelledUs / 1000.0,
                    o.detected ? "" : "  NOT DETECTED");
    }
    std::printf("modelled: %llu us per USB transfer plus the waits of the bring-up, in virtual time\n\n",
                (unsigned long long)TransferUs);
}

void BM_BringUp(benchmark::State& state) {
    const int board = Boards[state.range(0)];
    state.SetLabel("board " + std::to_string(board));
    Outcome o;
    for (auto _ : state)
        benchmark::DoNotOptimize(o = bringUp(board));
    state.counters["usb_writes"] = double(o.usb.writes);
    state.counters["usb_reads"] = double(o.usb.reads);
    state.counters["i2c_transactions"] = o.busTransactions;
    state.counters["modelled_ms"] = o.modelledUs / 1000.0;
}
BENCHMARK(BM_BringUp)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    printBringUps();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
