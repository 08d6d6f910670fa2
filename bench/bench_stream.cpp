// The transport-stream layer's figures:
//  - the reader thread at the box's highest rate (8 MB/s, real time) with capture, recording
//    and UDP on: the rate it hands blocks on and the CPU time per MB it costs (the emulated
//    box's channel-B copies, done in the same reads, included);
//  - the same reader unthrottled (virtual time): how fast it could go;
//  - the PSI parse of a full capture (9361 blocks) beside `ffprobe -show_programs` on the
//    same bytes, and their ratio, from one run.
// Fixtures come from tools/make-fixtures.sh (VARKENDALE_TEST_DATA, else build/tests/data).
#include "emulator/ts_file_source.h"
#include "platform/clock.h"
#include "stream/psi_parser.h"
#include "stream/stream_state.h"
#include "stream/ts_capture.h"
#include "stream/ts_reader.h"
#include "stream/ts_recording.h"
#include "stream/ts_udp.h"
#include "support/installed_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace {

std::string dataDir() {
    if (const char* dir = std::getenv("VARKENDALE_TEST_DATA"); dir && *dir)
        return dir;
    return (QCoreApplication::applicationDirPath() + "/../tests/data").toStdString();
}

std::vector<uint8_t> fixture(const std::string& name) {
    std::ifstream in(dataDir() + "/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Real time whose polls sleep instead of spinning: the emulated box then waits for channel-B
// bytes as the real back end does (on a condition), so the CPU time measured is the reader's.
class SleepingPollClock : public platform::SystemClock {
public:
    void yieldPoll() override { std::this_thread::sleep_for(std::chrono::microseconds(50)); }
};

struct ReaderRun {
    double seconds = 0;
    double megabytes = 0;
    double cpu = 0;
    uint64_t lost = 0;
};

// The reader on the emulated box for `seconds` of wall time with capture, recording and UDP on.
ReaderRun runReader(const std::vector<uint8_t>& file, uint64_t rate, platform::Clock* clock, double seconds) {
    using namespace stream;
    StreamState st;  // outlives the reader (stopped below)
    std::unique_ptr<platform::ScopedClock> scoped;
    if (clock)
        scoped = std::make_unique<platform::ScopedClock>(*clock);
    QTemporaryDir dir;
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(dir.path());

    testsupport::InstalledBox box;
    auto source = std::make_unique<emu::TsFileSource>(file, rate, platform::clock().nowMicroseconds());
    emu::TsFileSource* src = source.get();
    box->setChannelBSource(std::move(source));
    box.openB();

    QUdpSocket sink;  // the datagrams' destination; it never reads, the kernel drops the rest
    sink.bind(QHostAddress::LocalHost, 0);
    TsUdpSettings udp{"127.0.0.1", QString::number(sink.localPort()), "0.0.0.0"};
    InitTS_UDP(udp);
    UDPswitch(st, true);
    st.SymbolRateKs = 45000;
    st.DetectedStandard = 1;
    InitAnalyseBuffer(st);
    st.AnalysisMax = AnalysisMaxLimit;
    st.AnalysisCaptureOn = 1;
    st.RecordArmed = 1;

    StartGetTSThread(box.link, st);
    TsReader()->Resume();
    // Measure from the first block on.
    while (st.TsTotalBytes.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const uint32_t bytes0 = st.TsTotalBytes.load();
    const uint64_t lost0 = src->lostBytes();
    const double cpu0 = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    ReaderRun run;
    run.megabytes = double(st.TsTotalBytes.load() - bytes0) / 1e6;
    run.cpu = cpuSeconds() - cpu0;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.lost = src->lostBytes() - lost0;

    StopGetTSThread();
    CloseRecordFile();
    FreeTS_UDP();
    UDPswitch(st, false);
    QDir::setCurrent(previousDir);
    return run;
}

void report(benchmark::State& state, const ReaderRun& run) {
    state.SetIterationTime(run.seconds);
    state.counters["MB/s"] = run.megabytes / run.seconds;
    state.counters["cpu_ms_per_MB"] = run.megabytes > 0 ? 1000.0 * run.cpu / run.megabytes : 0;
    state.counters["lost_bytes"] = double(run.lost);
}

template <typename ClockType>
void readerBenchmark(benchmark::State& state) {
    const auto file = fixture("many_programs.ts");
    if (file.empty()) {
        state.SkipWithError("fixtures missing: run tools/make-fixtures.sh");
        return;
    }
    for (auto _ : state) {
        ClockType clock;
        report(state, runReader(file, emu::ChannelBMaxByteRate, &clock, 3.0));
    }
}

void ReaderAtBoxHighestRate(benchmark::State& state) { readerBenchmark<SleepingPollClock>(state); }

// Virtual time moves only as the reader waits: the CPU sets the pace.
void ReaderUnthrottled(benchmark::State& state) { readerBenchmark<platform::VirtualClock>(state); }

void PsiParseOfAFullCaptureAgainstFfprobe(benchmark::State& state) {
    using namespace stream;
    const auto file = fixture("many_programs.ts");
    if (file.size() < TsBlockSize) {
        state.SkipWithError("fixtures missing: run tools/make-fixtures.sh");
        return;
    }
    StreamState st;
    // A full capture: 9361 blocks of the looped stream.
    const uint32_t blocks = AnalysisMaxLimit + 1u;
    const size_t usable = file.size() / TsBlockSize * TsBlockSize;
    std::vector<uint8_t> capture(size_t(blocks) * TsBlockSize);
    for (size_t i = 0; i < capture.size(); i += TsBlockSize)
        std::memcpy(capture.data() + i, file.data() + (i % usable), TsBlockSize);
    QTemporaryDir dir;
    const QString path = dir.filePath("capture.ts");
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(capture.data()), std::streamsize(capture.size()));

    for (auto _ : state) {
        InitAnalyseTS(st);
        for (uint32_t b = 0; b < blocks; ++b)
            std::memcpy(AnalysisBuffer[b].data(), capture.data() + size_t(b) * TsBlockSize, TsBlockSize);
        st.AnalysisCount = static_cast<uint16_t>(blocks);
        QElapsedTimer parse;
        parse.start();
        AnalyseTS(st);
        const double parseSeconds = double(parse.nsecsElapsed()) / 1e9;

        QElapsedTimer probe;
        probe.start();
        QProcess ffprobe;
        ffprobe.start("ffprobe", {"-v", "error", "-show_programs", "-of", "json", path});
        const bool ran = ffprobe.waitForFinished(60000) && ffprobe.exitCode() == 0;
        const double probeSeconds = double(probe.nsecsElapsed()) / 1e9;

        state.SetIterationTime(parseSeconds);
        state.counters["programs"] = Psi().ProgramNumberCount();
        state.counters["parse_ms"] = parseSeconds * 1000;
        state.counters["ffprobe_ms"] = ran ? probeSeconds * 1000 : 0;
        state.counters["ffprobe_over_parse"] = ran ? probeSeconds / parseSeconds : 0;
    }
}

}  // namespace

BENCHMARK(ReaderAtBoxHighestRate)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReaderUnthrottled)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PsiParseOfAFullCaptureAgainstFfprobe)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
