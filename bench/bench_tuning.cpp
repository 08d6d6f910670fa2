// The bus cost of the measurement pass and of tuning on the emulated box: per pass, USB round
// trips, I2C transactions and modelled time beside the pass's physical floor (the I2C bit time
// of its transactions at 200 kHz plus its fixed waits) and their ratio, for a steady DVB-S2
// lock with stream on board 5, a steady DVB-S lock on board 1 and a search on board 5, all
// without the displays (the program's own pass with them is in bench_window); then
// the modelled time from typing a frequency to the stream flowing. Then the CPU time of one
// emulated steady pass.

#include "emulator/boards.h"
#include "hardware/chip_state.h"
#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"
#include "platform/clock.h"
#include "receiver/measurement_pass.h"
#include "receiver/module_startup.h"
#include "receiver/tuner_controls.h"
#include "receiver/tuning.h"
#include "support/hook_standins.h"
#include "support/installed_box.h"

#include <benchmark/benchmark.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

constexpr uint64_t TransferUs = 125;  // modelled USB latency per transfer

// The window's part: the tuner bandwidth slider's handler.
struct Host : testsupport::QuietModuleHost, testsupport::QuietTuningHost {
    void log(const QString&) override {}
    void applyBandwidth(int step) override {
        receiver::TunerControls c;
        c.bandwidthPosition = step;
        receiver::setBandWidth(*chips, *rx, c, [](const QString&) {});
    }
    hw::ChipState* chips = nullptr;
    receiver::ReceiverState* rx = nullptr;
};

// The search of the window: relaunch and LDPC chain through the tuning; the reader's gate
// of a reader that exists.
struct Glue : testsupport::QuietReceiverView, testsupport::QuietSearchControl, receiver::ReaderGate {
    receiver::Tuning* tuning = nullptr;
    void relaunchSearch() override { tuning->OnesearchClick(); }
    void SetLDPCmode() override { tuning->SetLDPCmode(); }
    void StopLDPCmode() override { tuning->StopLDPCmode(); }
    bool exists() const override { return true; }
    bool suspended() const override { return suspended_; }
    void resume() override { suspended_ = false; }
    void suspend() override { suspended_ = true; }
    // The reader answers at once.
    bool awaitPaused(uint64_t) override { return true; }
    bool awaitGoingOn(uint64_t) override { return true; }
    bool suspended_ = true;
};

std::string streamFile() {
    const auto path = std::filesystem::temp_directory_path() / "bench_tuning.ts";
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 700; ++i) {
        std::array<char, 188> p{};
        p[0] = 0x47;
        out.write(p.data(), p.size());
    }
    return path.string();
}

// A board on the emulated box with the two carriers, the module started, the window's choices
// made (blind search, all code rates) and a DVB mode chosen; the tuning and the pass over it.
class Rig {
public:
    Rig(int board, int dvbMode, platform::VirtualClock& clock) : clock_(clock) {
        const std::string ts = streamFile();
        box_.emplace(testsupport::describedBox(
            "board = " + std::to_string(board) + (board == 5 ? "\nacbus = 0x04\n" : "\n") +
            "device = Varkendaler A\ndevice = Varkendaler B\n"
            "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + ts +
            "\ncarrier = 1400000, 27500, DVB-S, 3/4, 10, -45, " + ts + "\n"));
        box_->openA();
        chips_.emplace(box_->link);
        chips_->ModelPlus = 1;
        host_.chips = &*chips_;
        host_.rx = &rx_;
        ok_ = receiver::runModuleStartup(host_, *chips_, rx_);
        tuning_.emplace(*chips_, rx_, stream_, ui_, host_);
        pass_.emplace(*chips_, rx_, stream_, passState_, lock_, choices_, glue_, glue_, displays_, &glue_);
        glue_.tuning = &*tuning_;
        ui_.Select2ModRg = receiver::Blind;
        ui_.FecSQPSKrg = 0;
        ui_.DVBmodeRg = choices_.DVBmodeRg = dvbMode;
        tuning_->DVBmodeRgClick();
        if (dvbMode == receiver::DvbS)
            tuning_->FEC_DVBSRgClick();  // every code rate
        (*box_)->setTransferLatencyUs(TransferUs);
    }
    bool ok() const { return ok_; }

    // Types the rate, then the frequency (downlink with the LNB offset below it).
    void type(uint32_t tunerKhz, const char* rateKs) {
        ui_.mskSymbolRate = QString::fromLatin1(rateKs);
        tuning_->mskSymbolRateChange();
        typeFrequency(tunerKhz);
    }
    void typeFrequency(uint32_t tunerKhz) {
        ui_.OffsetSignBtn = QStringLiteral("-");
        ui_.MskLNBOffset = QStringLiteral("09750000");
        ui_.mskFrequency = QString::asprintf("%08u", tunerKhz + 9'750'000u);
        tuning_->mskFrequencyChange();
    }

    struct Pass {
        emu::TransferCounters usb;
        int transactions = 0;
        uint64_t modelledUs = 0;
    };
    // One pass, measured; then the rest of its 100 ms.
    Pass pass() {
        (*box_)->resetCounters();
        const int stops = (*box_)->bus().stopCount();
        const uint64_t begin = clock_.nowMicroseconds();
        pass_->tmrUpdateTimer();
        Pass p{(*box_)->counters(), (*box_)->bus().stopCount() - stops, clock_.nowMicroseconds() - begin};
        if (p.modelledUs < 100'000)
            clock_.advance(100'000 - p.modelledUs);
        return p;
    }
    bool streaming() const { return stream_.TsThreadRunning.load() != 0; }
    bool locked() { return pass_->lock().lamp(receiver::Lamp::DefinitiveLock); }

private:
    platform::VirtualClock& clock_;
    std::optional<testsupport::InstalledBox> box_;
    std::optional<hw::ChipState> chips_;
    receiver::ReceiverState rx_;
    stream::StreamState stream_;
    Host host_;
    receiver::TuningControls ui_;
    receiver::LockChoices choices_;
    receiver::PassState passState_;
    receiver::LockState lock_;
    testsupport::QuietQualityDisplays displays_;
    Glue glue_;
    std::optional<receiver::Tuning> tuning_;
    std::optional<receiver::MeasurementPass> pass_;
    bool ok_ = false;
};

struct Scenario {
    const char* name;
    int board;
    int mode;  // DVBmodeRg
    uint32_t khz;
    const char* rate;
    bool locks;  // a steady lock (else a search that does not end)
};
constexpr Scenario Scenarios[] = {
    {"board 5, DVB-S2 lock with stream", 5, 1, 1180000, "01500", true},
    {"board 1, DVB-S lock", 1, 0, 1400000, "27500", true},
    {"board 5, search", 5, 1, 1180000, "01600", false},
};

void printPasses() {
    std::printf("%-34s %12s %16s %14s %14s %7s\n", "pass", "round trips", "I2C transactions", "modelled (ms)",
                "floor (ms)", "ratio");
    for (const Scenario& s : Scenarios) {
        platform::VirtualClock clock;
        platform::ScopedClock useClock(clock);
        Rig rig(s.board, s.mode, clock);
        if (!rig.ok()) {
            std::printf("%-34s module not started\n", s.name);
            continue;
        }
        rig.type(s.khz, s.rate);
        for (int i = 0; i < 40 && s.locks && !rig.streaming(); ++i)
            rig.pass();
        for (int i = 0; i < 5; ++i)
            rig.pass();
        const Rig::Pass p = rig.pass();
        // The steady pass has no fixed waits: its floor is the bus time of its bits.
        const double floorMs = p.usb.busNs / 1e6;
        std::printf("%-34s %12llu %16d %14.2f %14.2f %7.2f%s\n", s.name,
                    (unsigned long long)std::min(p.usb.writes, p.usb.reads), p.transactions, p.modelledUs / 1000.0,
                    floorMs, floorMs > 0 ? p.modelledUs / 1000.0 / floorMs : 0.0,
                    s.locks && !rig.locked() ? "  NOT LOCKED" : "");
    }
    std::printf("modelled: %llu us per USB transfer plus the I2C bus time at 200 kHz, in virtual time; these are\n"
                "passes without the quality and small displays, which the program never runs (its pass: bench_window)\n\n",
                (unsigned long long)TransferUs);
}

void printTimeToStream() {
    std::printf("%-34s %32s %28s\n", "typing a frequency", "to the pass seeing the lock (ms)", "to the stream flowing (ms)");
    for (const Scenario& s : Scenarios) {
        if (!s.locks)
            continue;
        platform::VirtualClock clock;
        platform::ScopedClock useClock(clock);
        Rig rig(s.board, s.mode, clock);
        rig.type(s.khz, s.rate);
        for (int i = 0; i < 40 && !rig.streaming(); ++i)
            rig.pass();
        for (int i = 0; i < 10; ++i)
            rig.pass();  // settled; now the frequency alone is typed again
        const uint64_t typed = clock.nowMicroseconds();
        rig.typeFrequency(s.khz);
        uint64_t lockedAt = 0;
        for (int i = 0; i < 40 && rig.locked(); ++i)
            rig.pass();  // the retune's loss of lock, seen by a pass
        for (int i = 0; i < 80 && !rig.streaming(); ++i) {
            const uint64_t passAt = clock.nowMicroseconds();
            rig.pass();
            if (!lockedAt && rig.locked())
                lockedAt = passAt;  // the pass that saw it began here
        }
        std::printf("%-34s %32.1f %28.1f\n", s.name, (lockedAt - typed) / 1000.0,
                    rig.streaming() ? (clock.nowMicroseconds() - typed) / 1000.0 : -1.0);
    }
    std::printf("passes every 100 ms of modelled time, without the displays; the stream flows once a pass has let\n"
                "the reader through (a stand-in reader that answers at its gate at once; the window's: bench_window)\n\n");
}

void BM_SteadyPass(benchmark::State& state) {
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    Rig rig(5, 1, clock);
    rig.type(1180000, "01500");
    for (int i = 0; i < 40 && !rig.streaming(); ++i)
        rig.pass();
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.pass());
}
BENCHMARK(BM_SteadyPass)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    printPasses();
    printTimeToStream();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
