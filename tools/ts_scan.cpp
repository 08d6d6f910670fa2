// varkendale-ts-scan: runs the receiver's block alignment and PSI parser over a
// transport-stream file and prints the programs, PIDs, stream types, service and provider
// names the parser finds, to hold against another tool's (ffprobe -show_programs, say). It
// stops reading a file once the PAT, a PMT for each of its programs and the SDT are decoded,
// or once the PAT and its PMTs are and 6 s of the stream have passed after them without an SDT
// (reckoned from the bytes read at the rate of the stream's clock references).
//
//   varkendale-ts-scan [--json] FILE...
#include "stream/psi_report.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string jsonText(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned char>(c));
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void printText(const std::string& path, const stream::ScanReport& r) {
    std::printf("%s: %llu bytes, %llu aligned blocks (%llu parsed); misaligned %u, short %u, very short %u\n",
                path.c_str(), static_cast<unsigned long long>(r.bytes), static_cast<unsigned long long>(r.alignedBlocks),
                static_cast<unsigned long long>(r.parsedBlocks), r.misalignedCount, r.shortCount, r.veryShortCount);
    std::printf("transport stream id %u, %u program(s) in the PAT, %zu PMT(s) decoded, SDT %s", r.transportStreamId,
                r.patProgramCount, r.programs.size(), r.sdtDone ? "decoded" : "not decoded");
    if (r.sdtWaitEnded)
        std::printf(" (none within %.0f s of the stream after the PMTs)", stream::ScanSdtWaitSeconds);
    std::printf("\n");
    for (const stream::ProgramReport& p : r.programs) {
        std::printf("program %u: PMT PID 0x%04X, PCR PID 0x%04X\n", p.programNumber, p.pmtPid, p.pcrPid);
        std::printf("  service name \"%s\", provider \"%s\", type \"%s\"\n", p.serviceName.c_str(), p.provider.c_str(),
                    p.serviceType.c_str());
        for (const stream::StreamReport& s : p.streams)
            std::printf("  PID 0x%04X (%u): stream type 0x%02X, %s%s%s\n", s.pid, s.pid, s.streamType,
                        stream::DescribeStreamType(s.streamType).c_str(), s.language.empty() ? "" : ", language ",
                        s.language.c_str());
    }
    std::printf("CRC errors: PAT %u, PMT %u, SDT %u; sync errors %u, bad packets %u\n", r.patCrcErrors, r.pmtCrcErrors,
                r.sdtCrcErrors, r.syncErrors, r.badPackets);
    for (const std::string& note : r.notes)
        std::printf("note: %s\n", note.c_str());
}

void printJson(const std::string& path, const stream::ScanReport& r, bool last) {
    std::printf("  {\"file\": %s, \"bytes\": %llu, \"aligned_blocks\": %llu, \"transport_stream_id\": %u,\n",
                jsonText(path).c_str(), static_cast<unsigned long long>(r.bytes),
                static_cast<unsigned long long>(r.alignedBlocks), r.transportStreamId);
    std::printf("   \"crc_errors\": {\"pat\": %u, \"pmt\": %u, \"sdt\": %u},\n   \"programs\": [", r.patCrcErrors,
                r.pmtCrcErrors, r.sdtCrcErrors);
    for (size_t i = 0; i < r.programs.size(); ++i) {
        const stream::ProgramReport& p = r.programs[i];
        std::printf("%s\n    {\"program_num\": %u, \"pmt_pid\": %u, \"pcr_pid\": %u, \"service_name\": %s, "
                    "\"service_provider\": %s, \"service_type\": %s, \"streams\": [",
                    i ? "," : "", p.programNumber, p.pmtPid, p.pcrPid, jsonText(p.serviceName).c_str(),
                    jsonText(p.provider).c_str(), jsonText(p.serviceType).c_str());
        for (size_t k = 0; k < p.streams.size(); ++k)
            std::printf("%s{\"pid\": %u, \"stream_type\": %u, \"language\": %s}", k ? ", " : "", p.streams[k].pid,
                        p.streams[k].streamType, jsonText(p.streams[k].language).c_str());
        std::printf("]}");
    }
    std::printf("]}%s\n", last ? "" : ",");
}

}  // namespace

int main(int argc, char** argv) {
    bool json = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--json") == 0) {
        json = true;
        first = 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--json] FILE...\n", argv[0]);
        return 2;
    }
    int status = 0;
    if (json)
        std::printf("[\n");
    for (int i = first; i < argc; ++i) {
        stream::ScanReport report;
        std::string error;
        if (!stream::ScanTransportStreamFile(argv[i], report, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            status = 1;
            continue;
        }
        if (json)
            printJson(argv[i], report, i + 1 == argc);
        else
            printText(argv[i], report);
    }
    if (json)
        std::printf("]\n");
    return status;
}
