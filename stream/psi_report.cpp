#include "stream/psi_report.h"

#include <algorithm>

#include "stream/psi_section.h"
#include "stream/stream_state.h"
#include "stream/ts_align.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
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

bool TablesComplete(const PsiParser& psi) {
    if (!psi.PatDone() || !psi.SdtDone())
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
    FileChannel channel(in);
    TsBlock block{};
    while (!channel.ended && !TablesComplete(*psi)) {
        if (!ReadAlignedBlock(st, channel, block))
            continue;
        ++report.alignedBlocks;
        if (!AllPacketStartsSynced(block.data()))
            continue;
        ++report.parsedBlocks;
        for (uint32_t p = 0; p < TsPacketsPerBlock; ++p) {
            const uint8_t* packet = block.data() + p * TsPacketSize;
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
