/*
 * Reassembles and decodes the PAT, PMT and actual-stream SDT sections carried in captured
 * transport stream packets. AnalyseCapturedBlocks feeds each 188-byte packet to DispatchTsPacket,
 * which splits header and adaptation field into packet_ through ParseTsPacket and routes the
 * payload by PID. Each section parser builds a section across packets in a SectionAssembly, checks
 * completeness and CRC, then decodes it. The PAT marks PMT PIDs in PidRecords_, and only then can
 * packets on those PIDs reach the PMT parser. A taken PMT extends the program list, and the SDT
 * fills the per-service texts. PIDs touched by these tables are logged in changedPids_, so
 * DestroyDvbTables undoes just those.
 */
#include "stream/psi_parser.h"

#include "stream/psi_section.h"
#include "stream/stream_state.h"
#include "stream/ts_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace stream {
namespace {

constexpr uint8_t PmtTableId = 0x02;
constexpr uint8_t SdtActualTableId = 0x42;
constexpr size_t MaxKeptDescriptorBytes = 1026;
constexpr size_t MaxPmtStreams = 256;
constexpr size_t MaxSdtServices = 257;
constexpr size_t MaxServiceTextLength = 1023;
// Smallest section length field that holds the fixed header after it and the CRC.
constexpr uint16_t PatMinLength = 5 + 4;
// For the PMT, the 9 header bytes after the length field are program number, version, both section
// numbers, PCR PID and program-info length. The SDT's 8 are stream id, version, both section
// numbers, network id and a reserved byte.
constexpr uint16_t PmtMinLength = 9 + 4;
constexpr uint16_t SdtMinLength = 8 + 4;

uint16_t sectionLengthOf(const SectionAssembly& a) { return sectionLengthField(a.bytes.data()); }

// The section of a complete assembly.
SectionView sectionOf(const SectionAssembly& a) { return *SectionView::at(a.bytes.data(), a.assembled); }

// Bytes 0x20..0x7F of a raw DVB text, cut to the service-text limit.
std::string keepPrintable(const uint8_t* bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count && text.size() < MaxServiceTextLength; ++i)
        if (bytes[i] >= 0x20 && bytes[i] <= 0x7F)
            text.push_back(static_cast<char>(bytes[i]));
    return text;
}

// Appends bytes to a section, up to the 1023 bytes an assembly holds.
void append(SectionAssembly& a, const uint8_t* bytes, size_t count) {
    // room saturates at zero, so a full assembly takes nothing; with 1000 bytes held, a 184-byte
    // payload adds only 23.
    const size_t room = MaxSectionBytes - std::min<size_t>(a.assembled, MaxSectionBytes);
    count = std::min(count, room);
    std::memcpy(a.bytes.data() + a.assembled, bytes, count);
    a.assembled = static_cast<uint16_t>(a.assembled + count);
}

// Starts or continues a section with the payload of the current packet. `restartAllowed`:
// a start packet restarts an assembly in progress (the PAT) instead of being ignored.
// Returns whether the assembly took the packet.
bool assemble(SectionAssembly& a, const PsiPacket& packet, bool restartAllowed) {
    size_t from = 0;
    if (packet.payloadUnitStart) {
        if (a.inProgress && !restartAllowed)
            return false;
        // The pointer field, the first payload byte, says how many bytes come before the new
        // section, so with pointer 0 copying starts at payload byte 1. An empty payload gives from
        // 0 and appends nothing.
        const size_t pointer = packet.payloadLength > 0 ? packet.payload[0] : 0;
        from = std::min<size_t>(pointer + 1, packet.payloadLength);
        // Starting clears the judged flag, so continuation packets of the new section are accepted
        // again.
        a.assembled = 0;
        a.inProgress = true;
        a.judged = false;
    } else if (!a.inProgress || a.judged) {
        // A continuation packet is refused before any start packet, and after the section has been
        // judged.
        return false;
    }
    append(a, packet.payload.data() + from, packet.payloadLength - from);
    return true;
}

// A start packet's bytes before its pointer field are the end of the section in progress:
// appends them; true when there were any.
bool appendTail(SectionAssembly& a, const PsiPacket& packet) {
    if (!packet.payloadUnitStart || !a.inProgress || a.judged || packet.payloadLength == 0)
        return false;
    // With pointer 3, payload bytes 1..3 are appended and the result is true. With pointer 0
    // nothing is appended and the result is false, so the caller judges nothing.
    const size_t end = std::min<size_t>(1u + packet.payload[0], packet.payloadLength);
    append(a, packet.payload.data() + 1, end - 1);
    return end > 1;
}

// The section is complete: its length field is below 1022 and L + 3 bytes are there.
bool complete(const SectionAssembly& a) {
    // Three bytes are needed before the 12-bit length can be read. A section of length 13 is
    // complete once 16 bytes are held.
    if (a.judged || a.assembled < 3)
        return false;
    const uint16_t length = sectionLengthOf(a);
    return length < MaxSectionBytes - 1 && a.assembled >= length + 3u;
}

bool crcGood(const SectionAssembly& a) { return sectionOf(a).crcGood(); }

}  // namespace

PsiParser::PsiParser() {
    ProgramPmtPid_.fill(NullPid);
}

PidRecord& PsiParser::changePidRecord(uint16_t pid) {
    changedPids_.push_back(pid);
    return PidRecords_[pid];
}

void PsiParser::note(std::string_view line) const {
    if (memo2)
        memo2(line);
}

bool PsiParser::ParseTsPacket(const uint8_t* bytes) {
    PsiPacket& p = packet_;
    // The packet is copied into packet_, whose payload the section parsers read after this
    // returns. A wrong sync byte is counted twice, but the header is still parsed.
    std::memcpy(p.bytes.data(), bytes, TsPacketSize);
    const uint8_t* b = p.bytes.data();
    if (b[0] != TsSyncByte) {
        IncrementErrorCount(counters_.PsiBadPacketCount);
        IncrementErrorCount(counters_.PsiSyncErrorCount);
    }
    p.transportError = (b[1] & 0x80) != 0;
    p.payloadUnitStart = (b[1] & 0x40) != 0;
    p.transportPriority = (b[1] & 0x20) != 0;
    p.pid = static_cast<uint16_t>(((b[1] & 0x1F) << 8) | b[2]);
    p.scrambling = static_cast<uint8_t>((b[3] >> 6) & 0x03);
    p.adaptationControl = static_cast<uint8_t>((b[3] >> 4) & 0x03);
    p.continuity = static_cast<uint8_t>(b[3] & 0x0F);
    p.payloadLength = 0;
    // DistinctPidCount_ counts each PID once, until DestroyDvbTables clears PidSeen_.
    if (!PidSeen_[p.pid]) {
        PidSeen_[p.pid] = 1;
        ++DistinctPidCount_;
    }

    // Where the parse ended; past 188 means a field ran beyond the packet.
    size_t end = 4;
    bool truncated = false;
    // Adaptation control 2 or 3 means an adaptation field follows the header. Byte 4 is its
    // length, and byte 5 holds its flags when that length is not zero.
    if (p.adaptationControl == 2 || p.adaptationControl == 3) {
        const size_t fieldLength = b[4];
        size_t pos = 5;
        if (fieldLength != 0 && pos < TsPacketSize) {
            const uint8_t flags = b[pos++];
            if (flags & 0x10)
                pos += 6;  // PCR
            if (flags & 0x08)
                pos += 6;  // OPCR
            if (flags & 0x04)
                pos += 1;  // splice countdown
            if ((flags & 0x02) && !truncated) {  // transport private data
                if (pos >= TsPacketSize) {
                    truncated = true;
                } else {
                    // A length of 0 or 255 stores nothing; data past the packet ends the parse.
                    const size_t length = b[pos++];
                    if (length != 0 && length != 255) {
                        if (pos + length > TsPacketSize)
                            truncated = true;
                        else
                            pos += length;
                    }
                }
            }
            if ((flags & 0x01) && !truncated) {  // adaptation field extension
                if (pos >= TsPacketSize) {
                    truncated = true;
                } else {
                    const size_t extensionStart = pos;
                    const size_t extensionLength = b[pos++];
                    if (extensionLength > 0 && pos < TsPacketSize) {
                        const uint8_t extensionFlags = b[pos++];
                        if (extensionFlags & 0x80)
                            pos += 2;  // legal time window
                        if (extensionFlags & 0x40)
                            pos += 3;  // piecewise rate
                        if (extensionFlags & 0x20)
                            pos += 5;  // seamless splice
                    }
                    // Whatever flags were read, the extension's own length byte sets how far it
                    // reaches.
                    pos = std::max(pos, extensionStart + 1 + extensionLength);
                }
            }
        }
        // The parse ends at the declared field end or at the last parsed field, whichever is
        // later. A field length of 7 with only the PCR flag gives max(12, 12) = 12 and a 176-byte
        // payload.
        end = std::max<size_t>(5 + fieldLength, pos);
    }

    bool hasPayload = false;
    // Payload is taken only for control 1 or 3, and only when the adaptation field ends inside the
    // packet. end then moves to 188, so the check below passes.
    if (!truncated && (p.adaptationControl == 1 || p.adaptationControl == 3)) {
        if (end <= TsPacketSize) {
            p.payloadLength = static_cast<uint16_t>(TsPacketSize - end);
            std::memcpy(p.payload.data(), b + end, p.payloadLength);
            end = TsPacketSize;
            hasPayload = true;
        }
    }
    // A control 2 packet counts as bad when its adaptation field does not end exactly at byte 188.
    // So does a control 3 packet whose field overruns. Control 0 packets end at 4 and are not
    // counted here.
    if (end != TsPacketSize && p.adaptationControl != 0)
        IncrementErrorCount(counters_.PsiBadPacketCount);
    return hasPayload;
}

void PsiParser::DispatchTsPacket(const uint8_t* bytes) {
    // Packets without payload reach no table parser.
    if (!ParseTsPacket(bytes)) {
        ++counters_.TsNoPayloadCount;
        return;
    }
    const uint16_t pid = packet_.pid;
    if (pid == PatPid) {
        ++counters_.PatPacketCount;
        // The PAT is parsed only until one current section has been taken.
        if (!PatDone_)
            ParsePatSection();
    } else if (pid == SdtPid) {
        // SDT packets are counted only while the SDT is still wanted and not yet decoded. No parse
        // starts while SdtBusy_ is set.
        if (!SdtDone_ && SdtWanted_) {
            ++counters_.SdtPacketCount;
            if (!SdtBusy_)
                ParseSdtSection();
        }
    } else if (pid != NullPid) {
        // Only PIDs that a taken PAT marked as PMT PIDs are parsed, and each only until one of its
        // PMTs has been taken.
        if (PidRecords_[pid].kind == PidPmt && !PmtBusy_ && !PmtDone_[pid])
            ParsePmtSection(pid);
    }
}

// ---------------------------------------------------------------- PAT

void PsiParser::ParsePatSection() {
    SectionAssembly& a = Pat_.assembly;
    // The PAT never sets judged. Clearing inProgress alone makes assemble refuse continuation
    // packets, while a start packet can always restart.
    const auto judge = [&] {
        if (!complete(a))
            return;
        a.inProgress = false;  // the next start packet begins again, whatever the CRC said
        if (!crcGood(a))
            IncrementErrorCount(counters_.PatCrcErrorCount);
        else if (sectionLengthOf(a) >= PatMinLength)
            DecodePat();
    };
    // The tail of the previous section is judged first. Once it completes the PAT, the new section
    // in this packet is not started.
    if (appendTail(a, packet_)) {
        judge();
        if (PatDone_)
            return;
    }
    // restartAllowed lets a PAT start packet drop a section still being assembled.
    if (assemble(a, packet_, true))
        judge();
}

void PsiParser::DecodePat() {
    const SectionView s = sectionOf(Pat_.assembly);
    const uint16_t length = s.sectionLength();
    Pat_.tableId = s.tableId();
    Pat_.sectionSyntaxIndicator = s.sectionSyntaxIndicator();
    Pat_.zeroBit = s.zeroBit();
    Pat_.sectionLength = length;
    Pat_.transportStreamId = s.tableIdExtension();
    Pat_.version = s.version();
    Pat_.currentNext = s.currentNext();
    Pat_.sectionNumber = s.sectionNumber();
    Pat_.lastSectionNumber = s.lastSectionNumber();
    // Four bytes per entry between the 8-byte header and the CRC.
    const int entries = (length - PatMinLength) / 4;
    // entries = (L - 9) / 4, so a section length of 17 holds two entries. DecodePat runs only for
    // L >= 9, so the count is never negative.
    Pat_.entryCount = static_cast<uint8_t>(std::min(entries, 255));
    for (int i = 0; i < Pat_.entryCount; ++i) {
        const size_t e = SectionHeaderBytes + 4u * i;
        Pat_.entries[i].programNumber = s.be16(e);
        Pat_.entries[i].pid = s.pidAt(e + 2);
    }
    // Pat_ is filled for every good section. It is copied to CurrentPat_, with its PMT PIDs
    // marked, only when a table id 0 has been seen since the last reset and the section is
    // current.
    if (Pat_.tableId == 0)
        Pat_.tableIdSeen = true;
    if (!Pat_.tableIdSeen || Pat_.currentNext != 1)
        return;

    CurrentPat_ = Pat_;
    uint8_t programs = 0;
    for (int i = 0; i < Pat_.entryCount; ++i) {
        // Program number 0 is skipped: its PID is not marked as a PMT PID, and it is left out of
        // PatProgramCount_.
        if (Pat_.entries[i].programNumber == 0)
            continue;
        ++programs;
        const uint16_t pmtPid = Pat_.entries[i].pid;
        changePidRecord(pmtPid).kind = PidPmt;
        // DefaultAudioPid_ ends as the PMT PID of the last listed program.
        DefaultAudioPid_ = pmtPid;
    }
    PatProgramCount_ = programs;
    ++counters_.PatSectionCount;
    PatDone_ = 1;
}

// ---------------------------------------------------------------- PMT

void PsiParser::ParsePmtSection(uint16_t pid) {
    // PmtBusy_ is set for the whole parse and cleared on its single way out.
    PmtBusy_ = 1;
    // Both records are created on the first packet of a PID. The PID is logged so DestroyDvbTables
    // frees them.
    if (!PmtWorkRecords_[pid]) {
        changedPids_.push_back(pid);
        PmtWorkRecords_[pid] = std::make_unique<PmtRecord>();
        PmtCurrentRecords_[pid] = std::make_unique<PmtRecord>();
    }
    PmtRecord& work = *PmtWorkRecords_[pid];
    SectionAssembly& a = work.assembly;
    const auto judge = [&] {
        if (!complete(a))
            return;
        // After a good CRC, judged stays set and inProgress stays true. appendTail and assemble
        // (which may not restart here) then take no more packets for this PID until its records
        // are recreated. A bad CRC clears inProgress, so the next start packet tries again.
        a.judged = true;
        if (crcGood(a)) {
            DecodePmt(pid, work);
        } else {
            IncrementErrorCount(counters_.PmtCrcErrorCount);
            a.inProgress = false;  // a damaged section: the next start packet begins again
        }
    };
    if (appendTail(a, packet_))
        judge();
    if (assemble(a, packet_, false))
        judge();
    PmtBusy_ = 0;
}

void PsiParser::DecodePmt(uint16_t pid, PmtRecord& work) {
    const SectionView section = sectionOf(work.assembly);
    const uint8_t* s = section.data();
    const uint16_t length = section.sectionLength();
    const size_t crcStart = section.crcStart();  // L - 1
    // The work record is emptied first, so any early return leaves complete false and nothing is
    // taken.
    work.complete = false;
    work.streams.clear();
    work.programInfo.clear();
    work.sectionLength = length;
    // The fixed header runs to byte 11; the CRC follows whatever comes after it.
    if (length < PmtMinLength)
        return;
    work.tableId = section.tableId();
    work.sectionSyntaxIndicator = section.sectionSyntaxIndicator();
    work.zeroBit = section.zeroBit();
    work.programNumber = section.tableIdExtension();
    work.version = section.version();
    work.currentNext = section.currentNext();
    work.sectionNumber = section.sectionNumber();
    work.lastSectionNumber = section.lastSectionNumber();
    work.pcrPid = section.pidAt(8);
    work.programInfoLength = section.lengthAt(10);
    work.crc = section.crc();

    size_t offset = 12;
    // The CRC begins at byte L - 1, since the section holds L + 3 bytes and the CRC is its last
    // four.
    if (offset + work.programInfoLength > crcStart)
        return;  // program information declared beyond the section
    // At most 1026 descriptor bytes are kept, but offset advances by the full declared length.
    work.programInfo.assign(s + offset, s + offset + std::min<size_t>(work.programInfoLength, MaxKeptDescriptorBytes));
    offset += work.programInfoLength;

    // Each stream entry is 5 bytes plus its descriptors. With L = 23 and no program info, one
    // stream with 5 descriptor bytes runs from 12 to 22, landing exactly on the CRC.
    while (offset + 2 < length) {  // offset below L - 2 (L - 1 is where the CRC begins)
        if (offset + 5 > crcStart || work.streams.size() >= MaxPmtStreams)
            return;
        PmtStream stream;
        stream.streamType = s[offset];
        stream.elementaryPid = section.pidAt(offset + 1);
        stream.esInfoLength = section.lengthAt(offset + 3);
        offset += 5;
        if (offset + stream.esInfoLength > crcStart)
            return;  // descriptors declared beyond the section
        const uint8_t* es = s + offset;
        stream.descriptors.assign(es, es + std::min<size_t>(stream.esInfoLength, MaxKeptDescriptorBytes));

        // For private-data streams the descriptors reclassify the stream. A registration of HEVC
        // or AC-3, or an AC-3 or enhanced AC-3 descriptor, sets the matching type, and subtitling
        // sets type 0. Language or subtitling text goes to the PID's record. An unknown tag, or a
        // descriptor running past the ES info, ends the walk.
        if (stream.streamType == 0x06) {
            // Private data: the descriptors tell what it is.
            size_t d = 0;
            while (d + 2 <= stream.esInfoLength) {
                const uint8_t tag = es[d];
                const uint8_t dlen = es[d + 1];
                if (d + 2 + dlen > stream.esInfoLength)
                    break;
                const uint8_t* body = es + d + 2;
                auto printable = [&](size_t limit) {
                    std::string text;
                    // Keeps the bytes 0x20..0x7F among at most `limit` body bytes.
                    for (size_t i = 0; i < std::min<size_t>(dlen, limit); ++i)
                        if (body[i] >= 0x20 && body[i] <= 0x7F)
                            text.push_back(static_cast<char>(body[i]));
                    return text;
                };
                if (tag == 0x05) {  // registration
                    if (dlen >= 1 && dlen <= 8) {
                        const std::string format = printable(8);
                        if (format == "HEVC")
                            stream.streamType = 0x24;
                        else if (format == "AC-3")
                            stream.streamType = 0x81;
                    }
                } else if (tag == 0x0A) {  // ISO 639 language
                    if (dlen >= 1 && dlen <= 8)
                        changePidRecord(stream.elementaryPid).language = printable(8);
                } else if (tag == 0x52) {  // stream identifier
                } else if (tag == 0x59) {  // subtitling
                    if (dlen >= 1 && dlen <= 8)
                        changePidRecord(stream.elementaryPid).language = printable(8);
                    stream.streamType = 0;
                } else if (tag == 0x6A) {  // AC-3
                    stream.streamType = 0x81;
                } else if (tag == 0x7A) {  // enhanced AC-3
                    stream.streamType = 0x87;
                } else {
                    break;
                }
                d += 2u + dlen;
            }
        }
        offset += stream.esInfoLength;
        work.streams.push_back(std::move(stream));
    }
    // The section is complete only if it is a PMT and the stream loop ended exactly at the CRC. It
    // is taken only if it is complete and current, and its version differs from the current
    // record's.
    work.complete = work.tableId == PmtTableId && offset == crcStart;
    if (work.complete && work.currentNext == 1 && PmtCurrentRecords_[pid] &&
        work.version != PmtCurrentRecords_[pid]->version)
        TakePmt(pid, work);
}

void PsiParser::TakePmt(uint16_t pid, PmtRecord& work) {
    *PmtCurrentRecords_[pid] = work;
    // The PCR PID is marked before the streams, so a PCR carried on an elementary PID ends marked
    // as elementary.
    if (work.pcrPid != NullPid)
        changePidRecord(work.pcrPid).kind = PidPcr;
    for (const PmtStream& stream : work.streams) {
        PidRecord& r = changePidRecord(stream.elementaryPid);
        r.kind = PidElementary;
        r.programNumber = work.programNumber;
        r.pmtPid = pid;
        r.streamType = stream.streamType;
        r.esInfoLength = stream.esInfoLength;
        // Zero-filling first means a shorter descriptor loop leaves no bytes of an earlier PMT in
        // the record's array.
        r.descriptors.fill(0);
        std::copy_n(stream.descriptors.begin(), std::min<size_t>(stream.descriptors.size(), r.descriptors.size()),
                    r.descriptors.begin());
    }
    const auto end = ProgramNumbers_.begin() + ProgramNumberCount_;
    // A program number is listed once, in the order its first PMT was taken, up to 65535 numbers.
    if (std::find(ProgramNumbers_.begin(), end, work.programNumber) == end && ProgramNumberCount_ < 65535)
        ProgramNumbers_[ProgramNumberCount_++] = work.programNumber;
    ProgramPmtPid_[work.programNumber] = pid;
    // PmtDone_ stops DispatchTsPacket from parsing this PID again.
    PmtDone_[pid] = 1;
    ++counters_.PmtSectionCount;
}

// ---------------------------------------------------------------- SDT

void PsiParser::ParseSdtSection() {
    SdtBusy_ = 1;
    SectionAssembly& a = SdtAssembly_;
    const auto judge = [&] {
        if (!complete(a))
            return;
        a.judged = true;
        if (!crcGood(a)) {
            IncrementErrorCount(counters_.SdtCrcErrorCount);
            a.inProgress = false;  // a damaged section: the next start packet begins again
        } else if (sectionLengthOf(a) >= SdtMinLength) {
            DecodeSdt();
        }
    };
    if (appendTail(a, packet_))
        judge();
    // Before a new section starts, the table id after the pointer field is checked. Any other
    // table on this PID, or a pointer leading past the payload, drops the packet and takes its
    // count back, so SdtPacketCount counts only packets of table 0x42.
    if (packet_.payloadUnitStart && !a.inProgress) {
        // Only the SDT of this stream (table id 0x42) is assembled.
        const size_t pointer = packet_.payloadLength > 0 ? packet_.payload[0] : 0;
        const size_t start = pointer + 1;
        if (start >= packet_.payloadLength || packet_.payload[start] != SdtActualTableId) {
            --counters_.SdtPacketCount;
            SdtBusy_ = 0;
            return;
        }
    }
    if (assemble(a, packet_, false))
        judge();
    SdtBusy_ = 0;
}

void PsiParser::DecodeSdt() {
    const SectionView section = sectionOf(SdtAssembly_);
    const uint8_t* s = section.data();
    const uint16_t length = section.sectionLength();
    const size_t crcStart = section.crcStart();
    const uint8_t sectionNumber = section.sectionNumber();
    const uint8_t lastSectionNumber = section.lastSectionNumber();
    SdtServices_.clear();

    size_t offset = 11;
    // The first service starts at offset 11, after 3 bytes of table id and length and the 8-byte
    // header. Each service is a 5-byte header followed by its descriptors loop; the loop is
    // clamped to the CRC for reading. The header holds the id, EIT flags, running status, free CA
    // flag and 12-bit loop length.
    while (offset + 3 < length && SdtServices_.size() < MaxSdtServices) {  // offset below L - 3
        if (offset + 5 > crcStart)
            break;  // a service header that runs into the CRC
        SdtService service;
        service.serviceId = section.be16(offset);
        service.eitSchedule = (s[offset + 2] & 0x02) != 0;
        service.eitPresentFollowing = (s[offset + 2] & 0x01) != 0;
        service.runningStatus = static_cast<uint8_t>(s[offset + 3] >> 5);
        service.freeCaMode = (s[offset + 3] & 0x10) != 0;
        service.descriptorsLoopLength = section.lengthAt(offset + 3);
        const size_t loopStart = offset + 5;
        const size_t loopEnd = std::min(loopStart + service.descriptorsLoopLength, crcStart);

        // The service's texts are reset to "?" each time it appears, and only the first descriptor
        // of its loop is read.
        ServiceTexts& texts = Services_[service.serviceId];
        texts = ServiceTexts{"?", "?", "?"};
        if (service.descriptorsLoopLength > 0 && loopStart + 2 <= loopEnd) {
            service.firstTag = s[loopStart];
            service.firstLength = s[loopStart + 1];
            const size_t descriptorEnd = std::min<size_t>(loopStart + 2 + service.firstLength, loopEnd);
            // Texts are set only when both lengths fit inside the descriptor. A name or provider
            // left empty by filtering becomes "not indicated".
            if (service.firstTag == 0x48) {
                // service type, provider name length and bytes, service name length and bytes
                size_t p = loopStart + 2;
                if (p + 2 <= descriptorEnd) {
                    service.serviceType = s[p];
                    service.providerNameLength = s[p + 1];
                    const size_t providerStart = p + 2;
                    const size_t providerEnd = providerStart + service.providerNameLength;
                    if (providerEnd + 1 <= descriptorEnd) {
                        service.providerNameRaw.assign(reinterpret_cast<const char*>(s + providerStart), service.providerNameLength);
                        const size_t nameLength = s[providerEnd];
                        const size_t nameStart = providerEnd + 1;
                        if (nameStart + nameLength <= descriptorEnd) {
                            texts.type = ServiceTypeText(service.serviceType);
                            texts.provider = keepPrintable(s + providerStart, service.providerNameLength);
                            texts.name = keepPrintable(s + nameStart, nameLength);
                            if (texts.provider.empty())
                                texts.provider = "not indicated";
                            if (texts.name.empty())
                                texts.name = "not indicated";
                        }
                    }
                }
            } else if (service.firstTag == 0x4C) {
                // Other first descriptors leave the texts at "?" and are only reported through
                // memo2, when it is set.
                note("Timeshift Service descriptor tag $4C trouv\xC3\xA9 dans SDT mais non d\xC3\xA9\x63od\xC3\xA9");
            } else {
                char line[64];
                std::snprintf(line, sizeof line, "Service descriptor tag pas trouv\xC3\xA9: %X", service.firstTag);
                note(line);
            }
        }
        SdtServices_.push_back(std::move(service));
        // A loop running past the CRC ends the section, because the next service's position cannot
        // be known.
        if (loopStart + SdtServices_.back().descriptorsLoopLength > crcStart)
            break;  // the loop ran past the section: nothing after it can be read
        offset = loopStart + SdtServices_.back().descriptorsLoopLength;
    }
    // SdtDone_ is set after any decoded section, and that alone stops DispatchTsPacket from
    // passing more SDT packets. SdtWanted_ is cleared only when this was the last section number.
    SdtDone_ = 1;
    if (sectionNumber == lastSectionNumber)
        SdtWanted_ = 0;
    ++counters_.SdtSectionCount;
}

// ---------------------------------------------------------------- tables

void PsiParser::DestroyDvbTables() {
    // Only the entries changed since the last reset differ from their reset values.
    for (const uint16_t pid : changedPids_) {
        // A PID may appear several times in changedPids_, and resetting it again changes nothing.
        // Only the kind and language of its PidRecord are reset; its other fields keep their
        // values.
        PmtWorkRecords_[pid].reset();
        PmtCurrentRecords_[pid].reset();
        PidRecords_[pid].kind = PidUnknown;
        PidRecords_[pid].language.clear();
    }
    changedPids_.clear();
    // Only program numbers that were listed have their PMT PID mapping cleared.
    for (uint32_t i = 0; i < ProgramNumberCount_; ++i) {
        ProgramPmtPid_[ProgramNumbers_[i]] = NullPid;
        ProgramNumbers_[i] = 0;
    }
    PidSeen_.fill(0);
    PmtDone_.fill(0);
}

void PsiParser::ResetDvbTables() {
    // Tables are destroyed before ProgramNumberCount_ is zeroed, since DestroyDvbTables walks that
    // count. Done flags, busy flags and error counters are left to ResetAnalysisState.
    DestroyDvbTables();
    Pat_.assembly.inProgress = false;
    Pat_.assembly.judged = false;
    Pat_.tableIdSeen = false;
    SdtAssembly_.inProgress = false;
    SdtAssembly_.judged = false;
    CurrentPat_.tableIdSeen = false;
    CurrentPat_.version = 0xFF;
    DistinctPidCount_ = 0;
    ProgramNumberCount_ = 0;
    counters_.PatSectionCount = 0;
    counters_.PmtSectionCount = 0;
    PatProgramCount_ = 0;
    counters_.SdtSectionCount = 0;
    Services_.clear();
    SdtServices_.clear();
}

void PsiParser::RestartSdt() {
    // Drops a partly built SDT, so the next start packet begins a new section. SdtDone_ and
    // SdtWanted_ are untouched, so SDT packets are parsed again only if they already allow it.
    SdtAssembly_.inProgress = false;
    SdtAssembly_.judged = false;
    SdtAssembly_.assembled = 0;
}

// SdtWanted_ is set again so the SDT is parsed anew. Tables and PID records are left to
// ResetDvbTables.
void PsiParser::ResetAnalysisState() {
    counters_.PsiBadPacketCount = 0;
    counters_.PsiSyncErrorCount = 0;
    counters_.PatCrcErrorCount = 0;
    counters_.PmtCrcErrorCount = 0;
    SdtDone_ = 0;
    PatDone_ = 0;
    counters_.SdtPacketCount = 0;
    counters_.PatPacketCount = 0;
    PatProgramCount_ = 0;
    SdtBusy_ = 0;
    PmtBusy_ = 0;
    AnalysisResetRequest_ = 0;
    SdtWanted_ = 1;
}

// The pointer refers to the entry held in Services_, which ResetDvbTables clears. It is null when
// no decoded SDT gave that service.
const ServiceTexts* PsiParser::Service(uint16_t serviceId) const {
    const auto it = Services_.find(serviceId);
    return it == Services_.end() ? nullptr : &it->second;
}

PsiParser& Psi() {
    // The local static is initialised once, on the first call.
    static PsiParser* parser = new PsiParser;  // lives until the process ends
    return *parser;
}

void AnalyseTS(StreamState& st) { AnalyseCapturedBlocks(st, 0); }

uint16_t AnalyseCapturedBlocks(StreamState& st, uint16_t first) {
    PsiParser& psi = Psi();
    // The count is read once, with acquire ordering. Blocks from `first` up to it, never beyond
    // AnalysisBufferBlocks, are parsed: with first 3 and count 5, blocks 3 and 4 are read. The
    // returned count can be the next call's `first`.
    const uint16_t count = st.AnalysisCount.load(std::memory_order_acquire);
    for (uint32_t block = first; block < count && block < AnalysisBufferBlocks; ++block)
        for (uint32_t p = 0; p < TsPacketsPerBlock; ++p)
            psi.DispatchTsPacket(AnalysisBuffer[block].data() + p * TsPacketSize);
    return count;
}

// The analysis buffer is initialised first; the DVB tables are then reset before the analysis
// state.
void InitAnalyseTS(StreamState& st) {
    InitAnalyseBuffer(st);
    st.ProgramListShown.store(0);
    Psi().ResetDvbTables();
    Psi().ResetAnalysisState();
}

std::string FilterPrintableChars(std::string_view text) {
    // Decodes UTF-8 by hand: the lead byte gives the sequence length and its payload bits, and
    // each continuation byte adds six bits.
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<uint8_t>(text[i]);
        size_t length = 1;
        uint32_t code = c;
        if (c >= 0xC0 && c < 0xE0)
            length = 2, code = c & 0x1F;
        else if (c >= 0xE0 && c < 0xF0)
            length = 3, code = c & 0x0F;
        else if (c >= 0xF0 && c < 0xF8)
            length = 4, code = c & 0x07;
        else if (c >= 0x80)
            code = 0;  // a stray continuation byte: dropped
        // A sequence cut off by the end of the text ends the output there.
        if (i + length > text.size())
            break;
        bool valid = true;
        for (size_t k = 1; k < length; ++k) {
            const auto cont = static_cast<uint8_t>(text[i + k]);
            if ((cont & 0xC0) != 0x80)
                valid = false;
            code = (code << 6) | (cont & 0x3F);
        }
        // A lead byte without proper continuation bytes is skipped on its own, and decoding
        // resumes at the next byte.
        if (!valid) {
            ++i;
            continue;
        }
        // Printable ASCII and code points above 0x178 are kept. Controls, 0x7F..0x178, stray
        // continuation bytes and bytes 0xF8..0xFF are dropped: "ü" (C3 BC, U+00FC) disappears,
        // while "€" (U+20AC) stays.
        if ((code >= 0x20 && code <= 0x7E) || code > 0x178)
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

// Unlisted service types give "unknown Service". Every result is a string literal, valid for the
// whole run.
const char* ServiceTypeText(uint8_t serviceType) {
    switch (serviceType) {
    case 0x01: return "Digital Television Service";
    case 0x02: return "Digital radio sound Service";
    case 0x03: return "Teletext Service";
    case 0x06: return "Mosaic Service";
    case 0x0C: return "Data broadcast Service";
    case 0x11: return "MPEG-2 HD Digital Television Service";
    case 0x16: return "Advanced codec SD Digital Television Service";
    case 0x19: return "Advanced codec HD Digital Television Service";
    case 0x1F: return "HEVC Digital Television Service";
    case 0xC0: return "Download data";
    case 0xC9: return "Mosaique Service";
    default: return "unknown Service";
    }
}

}  // namespace stream
