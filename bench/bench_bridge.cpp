// USB traffic of register transactions on the emulated box: transfers, bytes each way and
// the modelled bus time at 125 us per transfer; then the CPU time per transaction.

#include "hardware/register_io.h"
#include "hardware/stv0910_registers.h"
#include "platform/clock.h"
#include "support/installed_box.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

namespace {

// Modelled cost of one USB transfer: bus time = (writes + reads) × 125, e.g. one write and one
// read give 250 us.
constexpr uint64_t TransferUs = 125;

struct Operation {
    const char* name;
    // Returns the register call's success; a false shows as FAILED in the traffic table.
    std::function<bool(hw::FtdiLink&)> run;
};

// BM_Transaction indexes this array through DenseRange(0, 3), so the registration's range must
// match its four entries.
const Operation operations[] = {
    {"demodulator register read",
     [](hw::FtdiLink& l) {
         uint8_t v;
         return hw::ReadDemodRegister(l, 0xD2, hw::stv0910::OUTCFG, v);
     }},
    {"demodulator register write",
     [](hw::FtdiLink& l) { return hw::WriteDemodRegister(l, 0xD2, hw::stv0910::OUTCFG, 0x5A); }},
    {"tuner register read (gate)",
     [](hw::FtdiLink& l) {
         uint8_t v;
         return hw::ReadTunerRegister(l, 0xD2, 0xC0, 0x03, v);
     }},
    {"tuner register write (gate)", [](hw::FtdiLink& l) { return hw::WriteTunerRegister(l, 0xD2, 0xC0, 0x03, 0x9C); }},
};

void printTraffic() {
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    testsupport::InstalledBox box;
    box.openA();
    std::printf("%-30s %10s %10s %10s %10s %14s %14s\n", "transaction", "usb writes", "usb reads", "bytes out",
                "bytes in", "bus time (us)", "with waits (us)");
    for (const Operation& op : operations) {
        // Counters are reset per transaction, so each row shows only that transaction's traffic;
        // `waited` is the virtual time the call itself advanced.
        box->resetCounters();
        const uint64_t before = clock.nowMicroseconds();
        const bool ok = op.run(box.link);
        const uint64_t waited = clock.nowMicroseconds() - before;
        const emu::TransferCounters c = box->counters();
        const uint64_t busUs = (c.writes + c.reads) * TransferUs;
        std::printf("%-30s %10llu %10llu %10llu %10llu %14llu %14llu%s\n", op.name, (unsigned long long)c.writes,
                    (unsigned long long)c.reads, (unsigned long long)c.bytesOut, (unsigned long long)c.bytesIn,
                    (unsigned long long)busUs, (unsigned long long)(busUs + waited), ok ? "" : "  FAILED");
    }
    std::printf("target: one USB write and one USB read per transaction (a gated tuner access is three)\n\n");
}

void BM_Transaction(benchmark::State& state) {
    // Each benchmark case gets a fresh virtual clock and box; `state.range(0)` picks the
    // operation, and DoNotOptimize keeps the result alive.
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    testsupport::InstalledBox box;
    box.openA();
    const Operation& op = operations[state.range(0)];
    state.SetLabel(op.name);
    for (auto _ : state)
        benchmark::DoNotOptimize(op.run(box.link));
}
BENCHMARK(BM_Transaction)->DenseRange(0, 3);

}  // namespace

int main(int argc, char** argv) {
    // The traffic table prints before Google Benchmark parses its command-line flags.
    printTraffic();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
