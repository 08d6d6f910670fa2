// The transport-stream layer's figures, from one run:
//  - the reader thread at the box's highest rate (8 MB/s, real time), with capture only and
//    with capture, recording and UDP on: its share of one core and its CPU time per MB, the
//    emulated box's part (the work done inside the bridge calls, in the reader's thread) shown
//    apart from the reader's own; the process's CPU beside it;
//  - the reader's own work broken down by step, each step alone on the same bytes: the box's
//    channel-B copying, the alignment, the capture, the recording and the UDP datagrams;
//  - the same reader unthrottled (virtual time, everything on): how fast it could go, as a
//    multiple of 8 MB/s;
//  - the PSI parse of a full capture (9361 blocks), in memory;
//  - the feed history's timed replay on a hostile history: 4 MB of key frames after one clock
//    reference, none fed long enough ago (the walk goes down to the oldest);
//  - whole process against whole process: `varkendale-ts-scan` and `ffprobe -show_programs`
//    on the same files (10 MB, 100 MB and 1 GB, made in a temporary folder and removed after),
//    with the stream's SDT, without it and with its first SDT section damaged: wall time of
//    several runs each, and their ratio; the scanner stops reading once its tables are
//    complete, or 6 s of the stream after the PAT and its PMTs without an SDT.
// Goals: the reader's own part at most 2 % of a core with capture only, at most 5 % with
// everything on; unthrottled at least 50 times 8 MB/s; the hostile replay at most 20 ms; the
// scan no slower than ffprobe at every size in each of the three streams. Wall-clock figures
// depend on what else the machine runs; the CPU figures much less.
// Fixtures come from tools/make-fixtures.sh (VARKENDALE_TEST_DATA, else build/tests/data).
#include "emulator/ts_file_source.h"
#include "platform/clock.h"
#include "stream/feed_history.h"
#include "stream/psi_parser.h"
#include "stream/stream_state.h"
#include "stream/ts_align.h"
#include "stream/ts_capture.h"
#include "stream/ts_reader.h"
#include "stream/ts_recording.h"
#include "stream/ts_udp.h"
#include "support/installed_box.h"
#include "spread.h"
#include "timed_bridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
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

double processCpuSeconds() {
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

struct Consumers {
    bool capture = true;
    bool recording = false;
    bool udp = false;
};

struct ReaderRun {
    double seconds = 0;     // wall time measured
    double megabytes = 0;   // handed on meanwhile
    double readerCpu = 0;   // the reader thread
    double boxCpu = 0;      // of it, inside the box
    double processCpu = 0;  // the whole process
    uint64_t lost = 0;      // bytes the box's queue lost meanwhile
    double timing = 0;      // of the reader thread, the timing of the box's calls

    double ownCpu() const { return readerCpu - boxCpu; }
    double perMb(double cpu) const { return megabytes > 0 ? 1000.0 * cpu / megabytes : 0; }  // ms per MB
    double share(double cpu) const { return seconds > 0 ? 100.0 * cpu / seconds : 0; }      // % of a core
};

// The reader on the emulated box for `seconds` of wall time with the consumers asked for. The
// capture is started again whenever it is full, as the program analysis does, so that it
// copies all along.
ReaderRun runReader(const std::vector<uint8_t>& file, platform::Clock& clock, Consumers on, double seconds,
                    double clockPair) {
    using namespace stream;
    StreamState st;  // outlives the reader (stopped below)
    platform::ScopedClock scoped(clock);
    QTemporaryDir dir;
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(dir.path());

    testsupport::InstalledBox box;
    auto source = std::make_unique<emu::TsFileSource>(file, emu::ChannelBMaxByteRate, platform::clock().nowMicroseconds());
    emu::TsFileSource* src = source.get();
    box->setChannelBSource(std::move(source));
    box.openB();
    auto timedOwner = std::make_unique<TimedBridge>(d2xx::setBridge(nullptr), TimedBridge::Calls::ChannelB);
    TimedBridge* timed = timedOwner.get();
    d2xx::setBridge(std::move(timedOwner));

    QUdpSocket sink;  // the datagrams' destination; it never reads, the kernel drops the rest
    sink.bind(QHostAddress::LocalHost, 0);
    TsUdpSettings udp{"127.0.0.1", QString::number(sink.localPort()), "0.0.0.0"};
    InitTS_UDP(udp);
    UDPswitch(st, on.udp);
    st.SymbolRateKs = 45000;
    st.DetectedStandard = 1;
    InitAnalyseBuffer(st);
    st.AnalysisMax = AnalysisMaxLimit;
    st.AnalysisCaptureOn = on.capture ? 1 : 0;
    st.RecordArmed = on.recording ? 1 : 0;

    StartGetTSThread(box.link, st);
    TsReader()->Resume();
    // Measure from the first block on.
    while (st.TsTotalBytes.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const uint32_t bytes0 = st.TsTotalBytes.load();
    const uint64_t lost0 = src->lostBytes();
    const double process0 = processCpuSeconds();
    const double reader0 = timed->readerThreadSeconds();
    const double box0 = timed->boxSeconds();
    const uint64_t calls0 = timed->timedCalls();
    QElapsedTimer timer;
    timer.start();
    while (timer.nsecsElapsed() < qint64(seconds * 1e9)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (on.capture && st.AnalysisCount.load() > AnalysisMaxLimit)
            InitAnalyseBuffer(st);
    }
    ReaderRun run;
    // Half of each clock pair falls inside the box's timed span, half outside.
    run.timing = double(timed->timedCalls() - calls0) * clockPair;
    run.readerCpu = timed->readerThreadSeconds() - reader0 - run.timing;
    run.boxCpu = std::max(0.0, timed->boxSeconds() - box0 - run.timing / 2);
    run.processCpu = processCpuSeconds() - process0;
    run.megabytes = double(st.TsTotalBytes.load() - bytes0) / 1e6;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.lost = src->lostBytes() - lost0;

    StopGetTSThread();
    CloseRecordFile();
    FreeTS_UDP();
    UDPswitch(st, false);
    d2xx::setBridge(static_cast<TimedBridge&>(d2xx::bridge()).release());
    QDir::setCurrent(previousDir);
    return run;
}

// ------------------------------------------------------------------ each step alone

// The blocks a batch holds at 8 MB/s: what arrives while the reader naps.
constexpr uint32_t StepBatch =
    uint32_t(stream::ReaderNapUs * emu::ChannelBMaxByteRate / 1'000'000 / stream::TsBlockSize);

// The file's bytes as a channel for the alignment, read 1316 bytes at a time.
class MemoryChannel : public stream::TsByteChannel {
public:
    explicit MemoryChannel(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint32_t read(uint32_t count) override {
        if (pos_ + count > bytes_.size())
            pos_ = 0;
        std::memcpy(buffer_.data(), bytes_.data() + pos_, count);
        pos_ += count;
        return count;
    }
    const uint8_t* buffer() const override { return buffer_.data(); }
    bool waitForQueue(uint32_t, uint32_t) override { return true; }
    bool abandon() override { return false; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
    std::array<uint8_t, stream::TsBlockSize> buffer_{};
};

struct Steps {
    double box = 0, alignment = 0, capture = 0, recording = 0, udp = 0;  // ms of CPU per MB
};

// Each step on the same blocks, in batches as the reader hands them on, timed by this
// thread's CPU clock.
Steps measureSteps(const std::vector<uint8_t>& file) {
    using namespace stream;
    const size_t usable = file.size() / TsBlockSize * TsBlockSize;
    std::vector<uint8_t> aligned(file.begin(), file.begin() + std::ptrdiff_t(usable));
    constexpr uint32_t Blocks = 40'000;  // 52.6 MB
    const double mb = Blocks * double(TsBlockSize) / 1e6;
    auto perMb = [&](double seconds) { return 1000.0 * seconds / mb; };
    Steps steps;

    {  // the box's channel B: its queue filled as time goes, read 1316 bytes at a time
        emu::TsFileSource box(aligned, emu::ChannelBMaxByteRate, 0);
        std::array<uint8_t, TsBlockSize> into{};
        uint64_t now = 0;
        const double t0 = threadCpuSeconds();
        for (uint32_t b = 0; b < Blocks; ++b) {
            if (b % StepBatch == 0)
                now += 1'000'000ull * StepBatch * TsBlockSize / emu::ChannelBMaxByteRate + 1;
            box.read(into.data(), TsBlockSize, now);
        }
        steps.box = perMb(threadCpuSeconds() - t0);
    }
    std::vector<TsBlock> batch(StepBatch);
    StreamState st;
    {
        MemoryChannel channel(aligned);
        const double t0 = threadCpuSeconds();
        for (uint32_t b = 0; b < Blocks; ++b)
            ReadAlignedBlock(st, channel, batch[b % StepBatch]);
        steps.alignment = perMb(threadCpuSeconds() - t0);
    }
    for (uint32_t i = 0; i < StepBatch; ++i)
        std::memcpy(batch[i].data(), aligned.data() + size_t(i) * TsBlockSize, TsBlockSize);
    {
        InitAnalyseBuffer(st);
        st.AnalysisMax = AnalysisMaxLimit;
        st.AnalysisCaptureOn = 1;
        double cpu = 0;
        for (uint32_t b = 0; b < Blocks; b += StepBatch) {
            if (st.AnalysisCount.load() + StepBatch > AnalysisMaxLimit)
                InitAnalyseBuffer(st);  // the analysis's part, not the reader's
            const double t0 = threadCpuSeconds();
            CaptureBlocks(st, batch.data(), StepBatch);
            cpu += threadCpuSeconds() - t0;
        }
        steps.capture = perMb(cpu);
        st.AnalysisCaptureOn = 0;
    }
    {
        QTemporaryDir dir;
        const QString previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        st.RecordArmed = 1;
        const double t0 = threadCpuSeconds();
        for (uint32_t b = 0; b < Blocks; b += StepBatch)
            RecordBlocks(st, batch[0].data(), StepBatch);
        steps.recording = perMb(threadCpuSeconds() - t0);
        CloseRecordFile();
        st.RecordArmed = 0;
        QDir::setCurrent(previousDir);
    }
    {
        QUdpSocket sink;
        sink.bind(QHostAddress::LocalHost, 0);
        TsUdpSettings udp{"127.0.0.1", QString::number(sink.localPort()), "0.0.0.0"};
        InitTS_UDP(udp);
        auto socket = TsUdpClient()->openSendSocket();
        const double t0 = threadCpuSeconds();
        for (uint32_t b = 0; b < Blocks; b += StepBatch)
            TsUdpClient()->send(*socket, batch[0].data(), StepBatch);
        steps.udp = perMb(threadCpuSeconds() - t0);
        socket.reset();
        FreeTS_UDP();
    }
    return steps;
}

void ReaderCost(benchmark::State& state) {
    const auto file = fixture("many_programs.ts");
    if (file.empty()) {
        state.SkipWithError("fixtures missing: run tools/make-fixtures.sh");
        return;
    }
    constexpr double Seconds = 4.0;
    ReaderRun captureOnly, everything, unthrottled;
    Steps steps;
    for (auto _ : state) {
        const double clockPair = clockPairSeconds();
        SleepingPollClock realTime;
        captureOnly = runReader(file, realTime, Consumers{true, false, false}, Seconds, clockPair);
        everything = runReader(file, realTime, Consumers{true, true, true}, Seconds, clockPair);
        platform::VirtualClock virtualTime;  // moves only as the reader waits: the CPU sets the pace
        unthrottled = runReader(file, virtualTime, Consumers{true, true, true}, Seconds, clockPair);
        steps = measureSteps(file);
        state.SetIterationTime(everything.seconds);
    }
    const double highest = emu::ChannelBMaxByteRate / 1e6;
    state.counters["own_capture_pct"] = captureOnly.share(captureOnly.ownCpu());
    state.counters["own_all_pct"] = everything.share(everything.ownCpu());
    state.counters["own_all_ms_per_MB"] = everything.perMb(everything.ownCpu());
    state.counters["unthrottled_x"] = unthrottled.megabytes / unthrottled.seconds / highest;
    state.counters["unthrottled_cpu_x"] = unthrottled.readerCpu > 0 ? unthrottled.megabytes / unthrottled.readerCpu / highest : 0;

    std::printf("\nThe reader at the box's highest rate (%.0f MB/s), %.0f s each, real time:\n", highest, Seconds);
    std::printf("  %-34s %16s %16s\n", "", "capture only", "capture+rec+UDP");
    auto row = [](const char* name, double a, double b, const char* unit) {
        std::printf("  %-34s %13.2f %-2s %13.2f %-2s\n", name, a, unit, b, unit);
    };
    row("handed on", captureOnly.megabytes / captureOnly.seconds, everything.megabytes / everything.seconds, "MB/s");
    row("reader's own part, share of a core", captureOnly.share(captureOnly.ownCpu()), everything.share(everything.ownCpu()), "%");
    row("reader's own part, CPU per MB", captureOnly.perMb(captureOnly.ownCpu()), everything.perMb(everything.ownCpu()), "ms");
    row("emulated box's part, share of a core", captureOnly.share(captureOnly.boxCpu), everything.share(everything.boxCpu), "%");
    row("emulated box's part, CPU per MB", captureOnly.perMb(captureOnly.boxCpu), everything.perMb(everything.boxCpu), "ms");
    row("reader thread in all, share of a core", captureOnly.share(captureOnly.readerCpu), everything.share(everything.readerCpu), "%");
    row("reader thread in all, CPU per MB", captureOnly.perMb(captureOnly.readerCpu), everything.perMb(everything.readerCpu), "ms");
    row("whole process, share of a core", captureOnly.share(captureOnly.processCpu), everything.share(everything.processCpu), "%");
    row("whole process, CPU per MB", captureOnly.perMb(captureOnly.processCpu), everything.perMb(everything.processCpu), "ms");
    row("(timing of the box's calls, taken out)", captureOnly.perMb(captureOnly.timing), everything.perMb(everything.timing), "ms");
    std::printf("  bytes lost by the box's queue: %llu / %llu\n", static_cast<unsigned long long>(captureOnly.lost),
                static_cast<unsigned long long>(everything.lost));
    std::printf("  goals: own part at most 2 %% (capture only), at most 5 %% (everything on)\n");

    std::printf("\nEach step alone, batches of %u blocks, CPU per MB (and as share of a core at %.0f MB/s):\n",
                StepBatch, highest);
    auto step = [&](const char* name, double msPerMb) {
        std::printf("  %-34s %8.3f ms  %6.2f %%\n", name, msPerMb, msPerMb * highest / 10.0);
    };
    step("emulated box: channel-B copying", steps.box);
    step("alignment", steps.alignment);
    step("capture", steps.capture);
    step("recording", steps.recording);
    step("UDP datagrams", steps.udp);

    const double wallRate = unthrottled.megabytes / unthrottled.seconds;
    const double cpuRate = unthrottled.readerCpu > 0 ? unthrottled.megabytes / unthrottled.readerCpu : 0;
    std::printf("\nUnthrottled (virtual time, capture, recording and UDP on; goal: at least 50 x %.0f MB/s):\n", highest);
    std::printf("  by the wall clock:                 %7.0f MB/s = %5.1f x  (the reader thread had %.0f %% of a core)\n",
                wallRate, wallRate / highest, unthrottled.share(unthrottled.readerCpu + unthrottled.timing));
    std::printf("  per CPU second of the reader:      %7.0f MB/s = %5.1f x  (%.2f ms per MB, of it the box %.2f ms)\n\n",
                cpuRate, cpuRate / highest, unthrottled.perMb(unthrottled.readerCpu), unthrottled.perMb(unthrottled.boxCpu));
}

void PsiParseOfAFullCaptureInMemory(benchmark::State& state) {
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

        state.SetIterationTime(parseSeconds);
        state.counters["programs"] = Psi().ProgramNumberCount();
        state.counters["parse_ms"] = parseSeconds * 1000;
    }
}

// Wall time of one run of a program (seconds); negative when it failed.
double runSeconds(const QString& program, const QStringList& arguments) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    const bool ran = process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit &&
                     process.exitCode() == 0;
    return ran ? double(timer.nsecsElapsed()) / 1e9 : -1.0;
}

// The packets of a PID.
bool ofPid(const uint8_t* packet, uint16_t pid) { return ((packet[1] & 0x1F) << 8 | packet[2]) == pid; }

// The stream with its SDT packets made null packets: its rate stays.
std::vector<uint8_t> withoutSdt(std::vector<uint8_t> ts) {
    for (size_t at = 0; at + stream::TsPacketSize <= ts.size(); at += stream::TsPacketSize)
        if (ofPid(&ts[at], stream::SdtPid)) {
            std::fill(ts.begin() + std::ptrdiff_t(at), ts.begin() + std::ptrdiff_t(at + stream::TsPacketSize), 0xFF);
            ts[at] = stream::TsSyncByte;
            ts[at + 1] = 0x1F;
            ts[at + 3] = 0x10;
        }
    return ts;
}

// The stream with a byte of its first SDT section changed: its CRC no longer holds.
std::vector<uint8_t> withFirstSdtDamaged(std::vector<uint8_t> ts) {
    for (size_t at = 0; at + stream::TsPacketSize <= ts.size(); at += stream::TsPacketSize) {
        uint8_t* p = &ts[at];
        if (!ofPid(p, stream::SdtPid) || !(p[1] & 0x40))
            continue;
        const size_t payload = (p[3] & 0x20) ? 5u + p[4] : 4u;
        const size_t byte4 = payload + 1 + p[payload] + 4;  // pointer field, then the section's byte 4
        if (byte4 < stream::TsPacketSize) {
            p[byte4] ^= 0x5A;
            break;
        }
    }
    return ts;
}

// Whole process against whole process on the same files: the scanner and ffprobe, each run
// several times in turn, on the stream as sent, without its SDT and with its first SDT section
// damaged.
void printScanAgainstFfprobe() {
    const auto file = fixture("many_programs.ts");
    if (file.size() < stream::TsBlockSize) {
        std::printf("PSI scan against ffprobe: fixtures missing (tools/make-fixtures.sh)\n\n");
        return;
    }
    const std::vector<uint8_t> sent(
        file.begin(), file.begin() + std::ptrdiff_t(file.size() / stream::TsPacketSize * stream::TsPacketSize));
    const std::vector<uint8_t> noSdt = withoutSdt(sent);
    const std::vector<uint8_t> damaged = withFirstSdtDamaged(sent);
    const struct {
        const char* name;
        const std::vector<uint8_t>& first;  // the file's first copy of the stream
        const std::vector<uint8_t>& rest;   // the copies after it
    } streams[] = {
        {"with its SDT", sent, sent},
        {"without an SDT", noSdt, noSdt},
        {"first SDT damaged", damaged, sent},
    };
    const QString scanner = QCoreApplication::applicationDirPath() + "/../tools/varkendale-ts-scan";
    constexpr int Runs = 5;
    std::printf(
        "PSI scan against ffprobe -show_programs, wall ms of each, median [min..max] (n), and the ratio of "
        "each round (goal: at most 1 at every size in each stream):\n");
    std::printf("%-18s %7s  %-28s %-28s %s\n", "stream", "size", "varkendale-ts-scan", "ffprobe", "ratio");
    QTemporaryDir dir;
    for (const auto& s : streams) {
        for (const size_t megabytes : {size_t(10), size_t(100), size_t(1024)}) {
            const QString path = dir.filePath(QString("scan_%1MB.ts").arg(megabytes));
            {
                std::ofstream out(path.toStdString(), std::ios::binary);
                out.write(reinterpret_cast<const char*>(s.first.data()), std::streamsize(s.first.size()));
                for (size_t written = s.first.size(); written < megabytes << 20; written += s.rest.size())
                    out.write(reinterpret_cast<const char*>(s.rest.data()), std::streamsize(s.rest.size()));
            }
            bench::Spread scan, probe, ratio;
            bool failed = false;
            for (int i = 0; i < Runs; ++i) {
                const double a = runSeconds(scanner, {path}) * 1000;
                const double b = runSeconds("ffprobe", {"-v", "error", "-show_programs", "-of", "json", path}) * 1000;
                failed = failed || a < 0 || b < 0;
                scan.add(a);
                probe.add(b);
                ratio.add(a / b);
            }
            if (failed)
                std::printf("%-18s %4zu MB  failed\n", s.name, megabytes);
            else
                std::printf("%-18s %4zu MB  %-28s %-28s %s\n", s.name, megabytes, scan.text("%.1f").c_str(),
                            probe.text("%.1f").c_str(), ratio.text("%.2f").c_str());
            QFile::remove(path);
        }
    }
    std::printf("\n");
}

// The feed history's replay on a full history of key frames after one clock reference, with
// the feed's time such that none was fed long enough ago: wall time of several calls.
void printHostileReplay() {
    using namespace stream;
    constexpr int VideoPid = 0x100;
    std::array<uint8_t, TsPacketSize> clock{}, key{};
    clock.fill(0xFF);
    key.fill(0xFF);
    // A clock reference of 90000 (1 s) on its own PID.
    const uint8_t clockHeader[] = {0x47, 0x1F, 0xFF, 0x20, 7, 0x10, 0x00, 0x00, 0xAF, 0xC8, 0x7E, 0x00};
    std::memcpy(clock.data(), clockHeader, sizeof clockHeader);
    // A key frame (random access) presented at 135000 (0.5 s after the clock reference).
    const uint8_t keyHeader[] = {0x47, 0x41, 0x00, 0x30, 1,    0x40, 0x00, 0x00, 0x01, 0xE0,
                                 0x00, 0x00, 0x80, 0x80, 0x05, 0x21, 0x00, 0x09, 0x1E, 0xB1};
    std::memcpy(key.data(), keyHeader, sizeof keyHeader);
    FeedHistory history;
    const size_t held = FeedHistoryBytes / TsPacketSize;
    std::vector<uint8_t> bytes(clock.begin(), clock.end());
    for (size_t i = 1; i < held; ++i)
        bytes.insert(bytes.end(), key.begin(), key.end());
    history.add(bytes.data(), bytes.size(), 1'000'000'000);
    std::vector<double> ms;
    std::vector<uint8_t> out;
    for (int run = 0; run < 9; ++run) {
        out.clear();
        QElapsedTimer timer;
        timer.start();
        history.appendReplay(VideoPid, VideoCodecKind::H264, out, nullptr, 1'200'000'000);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "Feed history replay, %zu key frames after one clock reference (goal: at most 20 ms): n %zu, "
        "min %.2f ms, median %.2f ms, max %.2f ms\n\n",
        held - 1, ms.size(), ms.front(), ms[ms.size() / 2], ms.back());
}

}  // namespace

BENCHMARK(ReaderCost)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PsiParseOfAFullCaptureInMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    printScanAgainstFfprobe();
    printHostileReplay();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
