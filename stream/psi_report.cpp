#include "stream/psi_report.h"

#include "stream/feed_history.h"
#include "stream/psi_section.h"
#include "stream/stream_state.h"
#include "stream/ts_align.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace stream {
namespace {

// A file as channel B: every read returns what the file still holds, up to the request.
class FileChannel : public TsByteChannel {
public:
    explicit FileChannel(std::ifstream& in) : in_(in) {}
    uint32_t read(uint32_t count) override {
        in_.read(reinterpret_cast<char*>(buffer_), std::min(count, TsBlockSize));
        const auto n = static_cast<uint32_t>(in_.gcount());
        bytes += n;
        if (n == 0)
            ended = true;
        return n;
    }
    const uint8_t* buffer() const override { return buffer_; }
    bool waitForQueue(uint32_t, uint32_t) override { return !ended; }
    bool abandon() override { return false; }
    uint64_t bytes = 0;
    bool ended = false;

private:
    std::ifstream& in_;
    uint8_t buffer_[TsBlockSize];
};

// Packets held while the PAT is not yet decoded (12 MB at most).
constexpr size_t MaxHeldPackets = 1 << 16;

// A stream without clock references is taken to run at the highest rate of channel B.
constexpr double RateWithoutClock = 8e6;  // bytes per second

// The stream's rate: the bytes read between the clock references of one PID (the first that
// carries one) over the time between them. A step that goes back or jumps (a discontinuity,
// or a file that starts again) counts neither its bytes nor its time.
class StreamRate {
public:
    // A packet read when `bytesRead` bytes of the file were.
    void packet(const uint8_t* p, uint64_t bytesRead) {
        const std::optional<uint64_t> pcr = clockReference(p);
        if (!pcr)
            return;
        const auto pid = static_cast<uint16_t>(((p[1] & 0x1F) << 8) | p[2]);
        if (!pid_)
            pid_ = pid;
        else if (pid != *pid_)
            return;
        if (last_) {
            const uint64_t step = (*pcr - *last_) & ((uint64_t{1} << 33) - 1);
            if (step > 0 && step <= MaxClockStepTicks) {
                ticks_ += step;
                bytes_ += bytesRead - lastBytes_;
            }
        }
        last_ = pcr;
        lastBytes_ = bytesRead;
    }
    double bytesPerSecond() const {
        return ticks_ > 0 && bytes_ > 0 ? double(bytes_) * 90'000 / double(ticks_) : RateWithoutClock;
    }

private:
    std::optional<uint16_t> pid_;
    std::optional<uint64_t> last_;
    uint64_t lastBytes_ = 0;
    uint64_t ticks_ = 0;  // 90 kHz
    uint64_t bytes_ = 0;
};

}  // namespace

std::vector<ProgramReport> ReportPrograms(const PsiParser& psi) {
    std::vector<ProgramReport> programs;
    for (const uint16_t programNumber : psi.ProgramNumbers()) {
        ProgramReport program;
        program.programNumber = programNumber;
        program.pmtPid = psi.ProgramPmtPid(program.programNumber);
        if (const PmtRecord* pmt = psi.CurrentPmt(program.pmtPid)) {
            program.pcrPid = pmt->pcrPid;
            program.pmtSectionBytes = static_cast<uint16_t>(pmt->sectionLength + 3);
            for (const PmtStream& s : pmt->streams)
                program.streams.push_back(
                    StreamReport{s.elementaryPid, s.streamType, psi.PidRecords(s.elementaryPid).language});
        }
        if (const ServiceTexts* texts = psi.Service(program.programNumber)) {
            program.serviceName = texts->name;
            program.provider = texts->provider;
            program.serviceType = texts->type;
        }
        programs.push_back(std::move(program));
    }
    return programs;
}

bool ProgramsComplete(const PsiParser& psi) {
    if (!psi.PatDone())
        return false;
    const std::span<const uint16_t> decoded = psi.ProgramNumbers();
    const PatTable& pat = psi.CurrentPat();
    for (int i = 0; i < pat.entryCount; ++i) {
        const uint16_t program = pat.entries[i].programNumber;
        if (program != 0 && std::find(decoded.begin(), decoded.end(), program) == decoded.end())
            return false;
    }
    return true;
}

bool TablesComplete(const PsiParser& psi) { return psi.SdtDone() && ProgramsComplete(psi); }

bool ScanTransportStreamFile(const std::string& path, ScanReport& report, std::string& error) {
    StreamState st;  // the alignment keeps its counters and reading mode here
    report = ScanReport{};
    auto psi = std::make_unique<PsiParser>();
    psi->memo2 = [&report](std::string_view line) { report.notes.emplace_back(line); };

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // Each block is read once. A PMT is parsed only once the PAT names its PID: the packets that
    // may carry one, seen before the PAT was decoded, are held and given again when it is.
    std::vector<uint8_t> held;
    bool patDone = false;
    StreamRate rate;
    std::optional<uint64_t> programsCompleteAt;  // bytes read when the PAT and its PMTs were
    FileChannel channel(in);
    TsBlock block{};
    while (!channel.ended && !TablesComplete(*psi)) {
        if (!programsCompleteAt && ProgramsComplete(*psi))
            programsCompleteAt = channel.bytes;
        if (programsCompleteAt &&
            double(channel.bytes - *programsCompleteAt) >= ScanSdtWaitSeconds * rate.bytesPerSecond()) {
            report.sdtWaitEnded = true;
            break;
        }
        if (!ReadAlignedBlock(st, channel, block))
            continue;
        ++report.alignedBlocks;
        if (!AllPacketStartsSynced(block.data()))
            continue;
        ++report.parsedBlocks;
        for (uint32_t p = 0; p < TsPacketsPerBlock; ++p) {
            const uint8_t* packet = block.data() + p * TsPacketSize;
            rate.packet(packet, channel.bytes);
            psi->DispatchTsPacket(packet);
            if (patDone)
                continue;
            if (psi->PatDone()) {
                patDone = true;
                for (size_t k = 0; k < held.size(); k += TsPacketSize)
                    psi->DispatchTsPacket(held.data() + k);
                held = {};
                continue;
            }
            const uint16_t pid = static_cast<uint16_t>(((packet[1] & 0x1F) << 8) | packet[2]);
            if (pid != PatPid && pid != SdtPid && pid != NullPid && held.size() < MaxHeldPackets * TsPacketSize)
                held.insert(held.end(), packet, packet + TsPacketSize);
        }
    }
    report.bytes = channel.bytes;
    report.misalignedCount = st.TsMisalignedCount;
    report.shortCount = st.TsShortCount;
    report.veryShortCount = st.TsVeryShortCount;
    report.transportStreamId = psi->CurrentPat().transportStreamId;
    report.patProgramCount = psi->PatProgramCount();
    report.programs = ReportPrograms(*psi);
    report.patCrcErrors = psi->Counters().PatCrcErrorCount;
    report.pmtCrcErrors = psi->Counters().PmtCrcErrorCount;
    report.sdtCrcErrors = psi->Counters().SdtCrcErrorCount;
    report.syncErrors = psi->Counters().PsiSyncErrorCount;
    report.badPackets = psi->Counters().PsiBadPacketCount;
    report.sdtDone = psi->SdtDone();
    if (report.sdtDone)
        report.sdtSectionBytes = static_cast<uint16_t>(sectionLengthField(psi->SdtAssembly().bytes.data()) + 3);
    return true;
}

std::string DescribeStreamType(uint8_t streamType) {
    switch (streamType) {
    case 0x01: return "video Mpeg1";
    case 0x02: return "video Mpeg2";
    case 0x1B: return "video H264";
    case 0x24: return "video H265";
    case 0x03:
    case 0x04: return "audio MPA";
    case 0x0F:
    case 0x11: return "audio AAC";
    case 0x81:
    case 0x87: return "audio AC3";
    default: return "other";
    }
}

}  // namespace stream
