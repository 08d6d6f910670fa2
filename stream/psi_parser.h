#pragma once
// The PSI parser: the Program Association Table (PID 0), the Program Map Tables of the
// programs it announces and the first section of the Service Description Table (PID
// 0x11, table id 0x42), assembled from transport packets and checked with CRC-32/MPEG-2.
//
// The stream is untrusted: every length that a packet or a section declares is checked
// against the bytes that are really there. Plain C++ (no Qt), so that a libFuzzer target
// can build it on its own.
//
// It runs on the GUI thread only (the 250 ms analysis); its tables live for the whole run.

#include "stream/stream_state.h"
#include "stream/ts_block.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace stream {

constexpr uint32_t PidCount = 8192;
constexpr uint16_t PatPid = 0x0000;
constexpr uint16_t SdtPid = 0x0011;
constexpr uint16_t NullPid = 0x1FFF;
// Largest section the assemblies hold; a section length field of 1022 or more never completes.
constexpr uint32_t MaxSectionBytes = 1023;

// The packet being parsed, with its decoded header.
struct PsiPacket {
    std::array<uint8_t, TsPacketSize> bytes{};
    bool transportError = false;
    bool payloadUnitStart = false;
    bool transportPriority = false;
    uint16_t pid = 0;
    uint8_t scrambling = 0;
    uint8_t adaptationControl = 0;
    uint8_t continuity = 0;
    std::array<uint8_t, 184> payload{};
    uint16_t payloadLength = 0;
};

// One section being assembled from packets of one PID.
struct SectionAssembly {
    std::array<uint8_t, MaxSectionBytes + 1> bytes{};
    uint16_t assembled = 0;
    bool inProgress = false;
    // The section was complete and its CRC judged. A PMT or SDT assembly whose section held
    // then takes nothing more until the tables are reset; after a damaged one (bad CRC) the
    // next start packet begins again.
    bool judged = false;
};

struct PatEntry {
    uint16_t programNumber = 0;
    uint16_t pid = 0;  // network PID for program 0, else the program map PID
};

struct PatTable {
    SectionAssembly assembly;
    uint8_t entryCount = 0;
    bool tableIdSeen = false;
    uint8_t tableId = 0;
    uint8_t sectionSyntaxIndicator = 0;
    uint8_t zeroBit = 0;
    uint16_t sectionLength = 0;
    uint16_t transportStreamId = 0;
    uint8_t version = 0xFF;
    uint8_t currentNext = 0;
    uint8_t sectionNumber = 0;
    uint8_t lastSectionNumber = 0;
    std::array<PatEntry, 256> entries{};
};

struct PmtStream {
    uint8_t streamType = 0;
    uint16_t elementaryPid = 0;
    uint16_t esInfoLength = 0;
    std::vector<uint8_t> descriptors;  // at most 1026 bytes kept
};

struct PmtRecord {
    SectionAssembly assembly;
    bool complete = false;
    uint8_t tableId = 0;
    uint8_t sectionSyntaxIndicator = 0;
    uint8_t zeroBit = 0;
    uint16_t sectionLength = 0;
    uint16_t programNumber = 0;
    uint8_t version = 0xFF;  // 0xFF: nothing taken yet
    uint8_t currentNext = 0;
    uint8_t sectionNumber = 0;
    uint8_t lastSectionNumber = 0;
    uint16_t pcrPid = NullPid;
    uint16_t programInfoLength = 0;
    std::vector<uint8_t> programInfo;  // at most 1026 bytes kept
    std::vector<PmtStream> streams;    // at most 256
    uint32_t crc = 0;
};

enum PidKind : uint8_t {
    PidUnknown = 5,
    PidPmt = 2,       // announced as a PMT PID by the PAT
    PidPcr = 4,
    PidElementary = 0xFF,
};

struct PidRecord {
    uint8_t kind = PidUnknown;
    uint16_t programNumber = 0;
    uint16_t pmtPid = 0;
    uint8_t streamType = 0;
    uint16_t esInfoLength = 0;
    std::array<uint8_t, 1024> descriptors{};
    std::string language;  // at most 8 characters, from the ISO 639 or subtitling descriptor
};

struct SdtService {
    uint16_t serviceId = 0;
    bool eitSchedule = false;
    bool eitPresentFollowing = false;
    uint8_t runningStatus = 0;
    bool freeCaMode = false;
    uint16_t descriptorsLoopLength = 0;
    uint8_t firstTag = 0;
    uint8_t firstLength = 0;
    uint8_t serviceType = 0;
    uint8_t providerNameLength = 0;
    std::string providerNameRaw;
};

// What the SDT says about one service; empty texts for a service it never named.
struct ServiceTexts {
    std::string provider;
    std::string name;
    std::string type;
};

// The parser's error counters (0..65534) and counts of packets and decoded sections (0..65535).
struct PsiCounters {
    uint16_t PsiBadPacketCount = 0;
    uint16_t PsiSyncErrorCount = 0;
    uint16_t PatCrcErrorCount = 0;
    uint16_t PmtCrcErrorCount = 0;
    uint16_t SdtCrcErrorCount = 0;
    uint16_t TsNoPayloadCount = 0;
    uint16_t PatSectionCount = 0;
    uint16_t PmtSectionCount = 0;
    uint16_t SdtSectionCount = 0;
    uint16_t PatPacketCount = 0;
    uint16_t SdtPacketCount = 0;
};

class PsiParser {
public:
    PsiParser();
    PsiParser(const PsiParser&) = delete;
    PsiParser& operator=(const PsiParser&) = delete;

    // One 188-byte packet: header, adaptation field, payload, then to the table it belongs to.
    void DispatchTsPacket(const uint8_t* packet);

    // Frees the PMT records and forgets every PID and program.
    void DestroyDvbTables();
    // DestroyDvbTables, then clears the assemblies, the section counters and the service texts.
    void ResetDvbTables();
    // The counters and flags that a new analysis starts from (with ResetDvbTables).
    void ResetAnalysisState();
    // The SDT is looked for afresh in other packets: an assembly begun or judged is dropped.
    void RestartSdt();

    // Lines for Memo2 (the SDT notes); may be empty.
    std::function<void(std::string_view)> memo2;

    // What the tables hold.
    const PsiPacket& Packet() const { return packet_; }  // the last packet parsed
    bool PidSeen(uint16_t pid) const { return pid < PidCount && PidSeen_[pid] != 0; }
    uint16_t DistinctPidCount() const { return DistinctPidCount_; }
    const PatTable& Pat() const { return Pat_; }  // the last PAT section decoded
    const PatTable& CurrentPat() const { return CurrentPat_; }
    uint8_t PatProgramCount() const { return PatProgramCount_; }
    // The PMT taken for a PMT PID, or null.
    const PmtRecord* CurrentPmt(uint16_t pid) const { return pid < PidCount ? PmtCurrentRecords_[pid].get() : nullptr; }
    bool PmtDone(uint16_t pid) const { return pid < PidCount && PmtDone_[pid] != 0; }
    const PidRecord& PidRecords(uint16_t pid) const { return PidRecords_[pid & (PidCount - 1)]; }
    // The program numbers in the order their PMTs were taken, and the PMT PID of each.
    std::span<const uint16_t> ProgramNumbers() const { return {ProgramNumbers_.data(), ProgramNumberCount_}; }
    uint16_t ProgramNumberCount() const { return ProgramNumberCount_; }
    uint16_t ProgramPmtPid(uint16_t programNumber) const { return ProgramPmtPid_[programNumber]; }
    uint16_t DefaultAudioPid() const { return DefaultAudioPid_; }
    const SectionAssembly& SdtAssembly() const { return SdtAssembly_; }
    const std::vector<SdtService>& SdtServices() const { return SdtServices_; }  // of the decoded SDT section
    // The texts of a service, or null when the SDT did not name it.
    const ServiceTexts* Service(uint16_t serviceId) const;
    const PsiCounters& Counters() const { return counters_; }
    bool PatDone() const { return PatDone_ != 0; }
    bool SdtDone() const { return SdtDone_ != 0; }
    bool SdtWanted() const { return SdtWanted_ != 0; }

private:
    // Parses the packet into `packet_`; true when it carries a payload.
    bool ParseTsPacket(const uint8_t* bytes);
    void ParsePatSection();
    void ParsePmtSection(uint16_t pid);
    void ParseSdtSection();
    void DecodePat();
    void DecodePmt(uint16_t pid, PmtRecord& work);
    void TakePmt(uint16_t pid, PmtRecord& work);
    void DecodeSdt();
    void note(std::string_view line) const;
    PidRecord& changePidRecord(uint16_t pid);

    PsiPacket packet_;
    std::array<uint8_t, PidCount> PidSeen_{};
    uint16_t DistinctPidCount_ = 0;

    PatTable Pat_;
    PatTable CurrentPat_;
    std::array<std::unique_ptr<PmtRecord>, PidCount> PmtWorkRecords_;
    std::array<std::unique_ptr<PmtRecord>, PidCount> PmtCurrentRecords_;
    std::array<uint8_t, PidCount> PmtDone_{};
    std::array<PidRecord, PidCount> PidRecords_;
    std::array<uint16_t, 65536> ProgramPmtPid_{};
    std::array<uint16_t, 65536> ProgramNumbers_{};
    uint16_t ProgramNumberCount_ = 0;
    uint8_t PatProgramCount_ = 0;
    uint16_t DefaultAudioPid_ = 0;

    SectionAssembly SdtAssembly_;
    std::vector<SdtService> SdtServices_;  // at most 257
    std::map<uint16_t, ServiceTexts> Services_;

    PsiCounters counters_;

    uint8_t PatDone_ = 0;
    uint8_t SdtDone_ = 0;
    uint8_t SdtWanted_ = 1;
    uint8_t SdtBusy_ = 0;
    uint8_t PmtBusy_ = 0;
    uint8_t AnalysisResetRequest_ = 0;

    // What a reset has to undo: the PIDs whose records or PMT records were changed.
    std::vector<uint16_t> changedPids_;
};

// The one parser of the program (its tables live for the whole run).
PsiParser& Psi();

// Parses every captured block 0 .. AnalysisCount - 1 (the count read once at the start).
void AnalyseTS(StreamState& st);
// Parses the captured blocks from `first` on; returns the count read (the blocks parsed end there).
uint16_t AnalyseCapturedBlocks(StreamState& st, uint16_t first);
// InitAnalyseBuffer, ResetDvbTables and the clears that start a new program search.
void InitAnalyseTS(StreamState& st);

// Keeps the characters 0x20..0x7E and those above 0x178 of a UTF-8 text, drops the others.
std::string FilterPrintableChars(std::string_view text);

// The text for a service type of the service descriptor.
const char* ServiceTypeText(uint8_t serviceType);

}  // namespace stream
