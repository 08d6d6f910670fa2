#pragma once
// Runs the block alignment and the PSI parser over a transport-stream file and collects
// what the parser found: programs, PIDs, stream types, service and provider names. The
// scan command prints it; the tests hold it against ffprobe. Plain C++.

#include "stream/psi_parser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stream {

struct StreamReport {
    uint16_t pid = 0;
    uint8_t streamType = 0;
    std::string language;
};

struct ProgramReport {
    uint16_t programNumber = 0;
    uint16_t pmtPid = 0;
    uint16_t pcrPid = 0;
    std::string serviceName;  // empty when the SDT did not name the service
    std::string provider;
    std::string serviceType;
    std::vector<StreamReport> streams;
    uint16_t pmtSectionBytes = 0;  // of the PMT section taken
};

struct ScanReport {
    uint64_t bytes = 0;            // read from the file
    uint64_t alignedBlocks = 0;    // good blocks of the alignment
    uint64_t parsedBlocks = 0;     // of those, blocks with a sync byte at every packet start
    uint16_t misalignedCount = 0;  // the alignment's counters
    uint16_t shortCount = 0;
    uint16_t veryShortCount = 0;
    uint16_t transportStreamId = 0;
    uint8_t patProgramCount = 0;
    std::vector<ProgramReport> programs;  // in the order their PMTs were decoded
    uint16_t patCrcErrors = 0;
    uint16_t pmtCrcErrors = 0;
    uint16_t sdtCrcErrors = 0;
    uint16_t syncErrors = 0;
    uint16_t badPackets = 0;
    bool sdtDone = false;
    bool sdtWaitEnded = false;     // no SDT came within the wait after the PAT and its PMTs
    uint16_t sdtSectionBytes = 0;  // of the SDT section decoded
    std::vector<std::string> notes;  // the parser's SDT notes
};

// The programs as the parser's tables hold them now.
std::vector<ProgramReport> ReportPrograms(const PsiParser& psi);

// How long a scan waits for the SDT once the PAT and its PMTs are decoded, in stream time:
// three times the longest interval at which a broadcast repeats it (2 s).
constexpr double ScanSdtWaitSeconds = 3 * 2.0;

// The PAT and a PMT for each of its programs are decoded.
bool ProgramsComplete(const PsiParser& psi);
// The tables a scan reports are complete: the PAT, a PMT for each of its programs and the SDT.
bool TablesComplete(const PsiParser& psi);

// Reads the file through the block alignment (in reads of one block) and parses every block
// that has a sync byte at each packet start, until the tables are complete, or until the
// SDT's wait has passed (reckoned from the bytes read at the rate that the stream's clock
// references give) without one: the rest of the file is not read (`bytes` says how much was). False with `error` set when the file
// cannot be read.
bool ScanTransportStreamFile(const std::string& path, ScanReport& report, std::string& error);

// The stream type's kind and codec as the program list names them ("video Mpeg2", "audio AC3",
// "other").
std::string DescribeStreamType(uint8_t streamType);

}  // namespace stream
