/*
 * Filters an MPEG transport stream down to a chosen video PID, audio PID and clock-reference PID,
 * and writes its own single-program PAT and PMT among them. process cuts the incoming bytes into
 * packets, carrying an incomplete one over to the next call. processPacket reads the source's PAT
 * and PMT sections to learn the clock PID and the audio stream type, emits tables when due, and
 * then passes the chosen packets. Any change that alters the emitted tables goes through changed,
 * which advances the version and marks tables due. Public methods take mutex_, and the private
 * ones expect it held.
 */
#include "stream/pid_selector.h"

#include "stream/psi_section.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace stream {
namespace {

constexpr size_t Packet = TsPacketSize;

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The PID is 13 bits: the low five bits of byte 1 followed by byte 2.
int packetPid(const uint8_t* p) { return ((p[1] & 0x1F) << 8) | p[2]; }

// The section that starts in this packet (payload unit start), when it lies wholly inside
// it, holds a long-form header and its CRC is right.
std::optional<SectionView> sectionIn(const uint8_t* p) {
    // Only a packet that starts a unit (bit 0x40 of byte 1) carries a pointer field and a new
    // section.
    if (!(p[1] & 0x40))
        return std::nullopt;
    size_t pos = 4;
    // Bit 0 of the adaptation field control means a payload follows. Bit 1 means an adaptation
    // field comes first, and p[4] gives its length.
    const uint8_t afc = (p[3] >> 4) & 0x03;
    if (!(afc & 0x01))
        return std::nullopt;  // no payload
    if (afc & 0x02)
        pos += 1 + p[4];
    // If the adaptation field fills the packet, there is no pointer field to read.
    if (pos >= Packet)
        return std::nullopt;
    // A section split across packets fails SectionView::at or its checks, so it is not learnt
    // from.
    pos += 1 + p[pos];  // pointer field
    if (pos >= Packet)
        return std::nullopt;
    // For example, with no adaptation field and pointer 0, pos is 5 and the section may use the
    // remaining Packet - 5 bytes.
    const auto section = SectionView::at(p + pos, Packet - pos);
    if (!section || !section->holdsHeader() || !section->crcGood())
        return std::nullopt;
    return section;
}

}  // namespace

VideoCodecKind videoCodecFromName(std::string_view name) {
    // The comparison ignores case, so "h264" matches too. An unknown name gives None.
    if (equalsNoCase(name, "Mpeg1")) return VideoCodecKind::Mpeg1;
    if (equalsNoCase(name, "Mpeg2")) return VideoCodecKind::Mpeg2;
    if (equalsNoCase(name, "H264")) return VideoCodecKind::H264;
    if (equalsNoCase(name, "H265")) return VideoCodecKind::H265;
    return VideoCodecKind::None;
}

AudioCodecKind audioCodecFromName(std::string_view name) {
    if (equalsNoCase(name, "MPA")) return AudioCodecKind::Mpa;
    if (equalsNoCase(name, "AAC")) return AudioCodecKind::Aac;
    if (equalsNoCase(name, "AC3")) return AudioCodecKind::Ac3;
    return AudioCodecKind::None;
}

const char* videoCodecName(VideoCodecKind kind) {
    switch (kind) {
    case VideoCodecKind::Mpeg1: return "Mpeg1";
    case VideoCodecKind::Mpeg2: return "Mpeg2";
    case VideoCodecKind::H264: return "H264";
    case VideoCodecKind::H265: return "H265";
    case VideoCodecKind::None: break;
    }
    // None and any value outside the enumerators give an empty string.
    return "";
}

const char* audioCodecName(AudioCodecKind kind) {
    switch (kind) {
    case AudioCodecKind::Mpa: return "MPA";
    case AudioCodecKind::Aac: return "AAC";
    case AudioCodecKind::Ac3: return "AC3";
    case AudioCodecKind::None: break;
    }
    return "";
}

uint8_t streamTypeOf(VideoCodecKind kind) {
    switch (kind) {
    case VideoCodecKind::Mpeg1: return 0x01;
    case VideoCodecKind::Mpeg2: return 0x02;
    case VideoCodecKind::H264: return 0x1B;
    case VideoCodecKind::H265: return 0x24;
    case VideoCodecKind::None: break;
    }
    // 0 means no stream type. buildPmt skips a None codec, so 0 is never written.
    return 0;
}

uint8_t streamTypeOf(AudioCodecKind kind) {
    switch (kind) {
    case AudioCodecKind::Mpa: return 0x03;
    case AudioCodecKind::Aac: return 0x0F;
    case AudioCodecKind::Ac3: return 0x81;
    case AudioCodecKind::None: break;
    }
    return 0;
}

uint8_t declaredStreamType(AudioCodecKind kind, uint8_t own) {
    // A learnt type is kept only when it is one of the two forms listed for the chosen codec.
    // Anything else, including 0 (nothing learnt), falls back to the codec's default.
    const bool form = (kind == AudioCodecKind::Mpa && (own == 0x03 || own == 0x04)) ||
                      (kind == AudioCodecKind::Aac && (own == 0x0F || own == 0x11)) ||
                      (kind == AudioCodecKind::Ac3 && (own == 0x81 || own == 0x87));
    return form ? own : streamTypeOf(kind);
}

namespace {
int pcrPidOf(int learnt, int video, int audio) {
    // The order is: the clock PID learnt from the source, else the video PID, else the audio PID,
    // else 0x1FFF, which processPacket never passes.
    if (isStreamPid(learnt))
        return learnt;
    if (video != NoPid)
        return video;
    if (audio != NoPid)
        return audio;
    return 0x1FFF;
}
uint16_t pmtPidOf(int video, int audio, int pcr) {
    uint16_t pid = PidSelector::PreferredPmtPid;
    // Steps down past any collision, so the PMT never shares a PID with passed data. For example,
    // if the video PID equals PreferredPmtPid, the PMT takes the PID one below.
    while (pid == video || pid == audio || pid == pcr)
        --pid;
    return pid;
}
}  // namespace

PidSelector::PidSelector() = default;

void PidSelector::changed() {
    // The version is five bits, so it wraps from 31 to 0.
    version_ = static_cast<uint8_t>((version_ + 1) & 0x1F);
    tablesDue_ = true;
}

void PidSelector::setCodecs(VideoCodecKind video, AudioCodecKind audio) {
    std::lock_guard lock(mutex_);
    // Unchanged codecs keep the version, so the tables downstream do not change.
    if (video == videoCodec_ && audio == audioCodec_)
        return;
    videoCodec_ = video;
    audioCodec_ = audio;
    changed();
}

void PidSelector::setPids(int videoPid, int audioPid) {
    std::lock_guard lock(mutex_);
    // A PID that isn't a stream PID counts as no selection, rather than being matched against
    // packets.
    if (!isStreamPid(videoPid))
        videoPid = NoPid;
    if (!isStreamPid(audioPid))
        audioPid = NoPid;
    if (videoPid == videoPid_ && audioPid == audioPid_)
        return;
    videoPid_ = videoPid;
    audioPid_ = audioPid;
    // A clock or an audio type learnt for the old PIDs no longer applies.
    learntPcrPid_ = learntPcrFrom_ = NoPid;
    learntAudioType_ = 0;
    changed();
}

void PidSelector::restart() {
    std::lock_guard lock(mutex_);
    // The version advances only if the learnt audio type had changed what the PMT declared,
    // because the tables after the restart declare the default again.
    if (learntAudioType_ != 0 && declaredStreamType(audioCodec_, learntAudioType_) != streamTypeOf(audioCodec_))
        version_ = static_cast<uint8_t>((version_ + 1) & 0x1F);
    learntAudioType_ = 0;
    learntPcrPid_ = learntPcrFrom_ = NoPid;
    sourcePmtPids_.clear();
    // Bytes held from the old source must not be joined to the new one's.
    partialSize_ = 0;
    tablesDue_ = true;
}

void PidSelector::repeatTables() {
    std::lock_guard lock(mutex_);
    tablesDue_ = true;
}

PidSelector::Stats PidSelector::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

int PidSelector::videoPid() const {
    std::lock_guard lock(mutex_);
    return videoPid_;
}

int PidSelector::audioPid() const {
    std::lock_guard lock(mutex_);
    return audioPid_;
}

VideoCodecKind PidSelector::videoCodec() const {
    std::lock_guard lock(mutex_);
    return videoCodec_;
}

AudioCodecKind PidSelector::audioCodec() const {
    std::lock_guard lock(mutex_);
    return audioCodec_;
}


uint8_t PidSelector::audioStreamType() const {
    std::lock_guard lock(mutex_);
    return declaredStreamType(audioCodec_, learntAudioType_);
}

int PidSelector::pcrPid() const {
    std::lock_guard lock(mutex_);
    return pcrPidOf(learntPcrPid_, videoPid_, audioPid_);
}

uint16_t PidSelector::pmtPid() const {
    std::lock_guard lock(mutex_);
    return pmtPidOf(videoPid_, audioPid_, pcrPidOf(learntPcrPid_, videoPid_, audioPid_));
}

std::array<uint8_t, TsPacketSize> PidSelector::patPacket() const {
    std::lock_guard lock(mutex_);
    return buildPat(patCc_);
}

std::array<uint8_t, TsPacketSize> PidSelector::pmtPacket() const {
    std::lock_guard lock(mutex_);
    return buildPmt(pmtCc_);
}

namespace {
// One packet holding one section (it fits one): the length field and CRC filled in here.
std::array<uint8_t, TsPacketSize> sectionPacket(uint16_t pid, uint8_t cc, std::vector<uint8_t> section) {
    sealSection(section);
    return packetiseSection(pid, section, cc).front();
}
}  // namespace

std::array<uint8_t, TsPacketSize> PidSelector::buildPat(uint8_t cc) const {
    const uint16_t pmt = pmtPidOf(videoPid_, audioPid_, pcrPidOf(learntPcrPid_, videoPid_, audioPid_));
    // The high bits of 0xE0 and 0xC1 are reserved and set. Bit 0 of 0xC1 marks the table as
    // current, and the version sits in bits 1 to 5.
    std::vector<uint8_t> s = {
        0x00, 0xB0, 0,                                           // table id, length (later)
        0x00, 0x01,                                              // transport stream id
        static_cast<uint8_t>(0xC1 | (version_ << 1)), 0x00, 0x00,  // version, current; sections
        static_cast<uint8_t>(ProgramNumber >> 8), static_cast<uint8_t>(ProgramNumber & 0xFF),
        static_cast<uint8_t>(0xE0 | (pmt >> 8)), static_cast<uint8_t>(pmt & 0xFF),
    };
    return sectionPacket(0x0000, cc, std::move(s));
}

std::array<uint8_t, TsPacketSize> PidSelector::buildPmt(uint8_t cc) const {
    // buildPat derives the same PMT PID from the same fields, so the PAT and the PMT agree.
    const int pcr = pcrPidOf(learntPcrPid_, videoPid_, audioPid_);
    const uint16_t pmt = pmtPidOf(videoPid_, audioPid_, pcr);
    std::vector<uint8_t> s = {
        0x02, 0xB0, 0,
        static_cast<uint8_t>(ProgramNumber >> 8), static_cast<uint8_t>(ProgramNumber & 0xFF),
        static_cast<uint8_t>(0xC1 | (version_ << 1)), 0x00, 0x00,
        static_cast<uint8_t>(0xE0 | ((pcr >> 8) & 0x1F)), static_cast<uint8_t>(pcr & 0xFF),
        0xF0, 0x00,  // no program descriptors
    };
    auto addStream = [&s](uint8_t type, int pid) {
        s.push_back(type);
        s.push_back(static_cast<uint8_t>(0xE0 | ((pid >> 8) & 0x1F)));
        s.push_back(static_cast<uint8_t>(pid & 0xFF));
        s.push_back(0xF0);
        s.push_back(0x00);
    };
    // A video entry is written only when there is both a PID and a codec.
    if (videoPid_ != NoPid && videoCodec_ != VideoCodecKind::None)
        addStream(streamTypeOf(videoCodec_), videoPid_);
    // Audio that shares the video PID is left out, so no PID is listed twice.
    if (audioPid_ != NoPid && audioCodec_ != AudioCodecKind::None && audioPid_ != videoPid_)
        addStream(declaredStreamType(audioCodec_, learntAudioType_), audioPid_);
    return sectionPacket(pmt, cc, std::move(s));
}

void PidSelector::emitTables(std::vector<uint8_t>& out) {
    const auto pat = buildPat(patCc_);
    const auto pmt = buildPmt(pmtCc_);
    // The continuity counters are four bits, and each advances once per table packet emitted.
    // patPacket and pmtPacket read the counters without advancing them.
    patCc_ = static_cast<uint8_t>((patCc_ + 1) & 0x0F);
    pmtCc_ = static_cast<uint8_t>((pmtCc_ + 1) & 0x0F);
    out.insert(out.end(), pat.begin(), pat.end());
    out.insert(out.end(), pmt.begin(), pmt.end());
    stats_.tablePackets += 2;
    stats_.outputPackets += 2;
    tablesDue_ = false;
    // The count restarts, so the tables repeat every TableInterval input packets unless a change
    // makes them due sooner.
    sinceTables_ = 0;
}

void PidSelector::learnFromPat(const SectionView& s) {
    if (s.tableId() != 0x00)
        return;
    std::vector<uint16_t> pids;
    // Each PAT entry is four bytes between the header and the CRC: a program number, then that
    // program's PMT PID.
    for (size_t i = SectionHeaderBytes; i + 4 <= s.crcStart(); i += 4)
        if (s.be16(i) != 0)  // program 0 names the network PID
            pids.push_back(s.pidAt(i + 2));
    sourcePmtPids_ = std::move(pids);
    // The learnt clock is kept only while the program it came from is still listed.
    if (learntPcrFrom_ != NoPid &&
        std::find(sourcePmtPids_.begin(), sourcePmtPids_.end(), learntPcrFrom_) == sourcePmtPids_.end())
        forgetClock();  // its program is gone
}

void PidSelector::forgetClock() {
    // The effective clock PID is compared before and after. For example, if the learnt clock
    // equaled the video PID, forgetting it falls back to the video PID and the version stays put.
    const int before = pcrPidOf(learntPcrPid_, videoPid_, audioPid_);
    learntPcrPid_ = learntPcrFrom_ = NoPid;
    if (pcrPidOf(learntPcrPid_, videoPid_, audioPid_) != before)
        changed();
}

void PidSelector::learnFromPmt(int pmtPid, const SectionView& s) {
    if (s.tableId() != 0x02)
        return;
    // The PCR PID is at offset 8 and the program-info length at 10, so stream entries start at 12
    // plus that length.
    const int pcr = s.pidAt(8);
    size_t i = 12 + s.lengthAt(10);
    bool holdsChosen = false;
    uint8_t audioType = 0;
    // Each entry has a type byte, the PID at offset 1 and a descriptor length at offset 3,
    // followed by that many bytes.
    while (i + 5 <= s.crcStart()) {
        const int pid = s.pidAt(i + 1);
        if ((videoPid_ != NoPid && pid == videoPid_) || (audioPid_ != NoPid && pid == audioPid_))
            holdsChosen = true;
        if (audioPid_ != NoPid && pid == audioPid_)
            audioType = s.data()[i];
        i += 5 + s.lengthAt(i + 3);
    }
    // The audio type is learnt from any program that lists the chosen audio PID, not only from the
    // clock's program.
    if (audioType != 0 && audioType != learntAudioType_) {
        const uint8_t before = declaredStreamType(audioCodec_, learntAudioType_);
        learntAudioType_ = audioType;
        if (declaredStreamType(audioCodec_, learntAudioType_) != before)
            changed();
    }
    // Another program's clock never replaces the one learnt; the program it came from may
    // move its clock, or stop holding a chosen PID.
    if (learntPcrFrom_ != NoPid && pmtPid != learntPcrFrom_)
        return;
    if (!holdsChosen) {
        if (learntPcrFrom_ != NoPid)
            forgetClock();
        return;
    }
    // A PCR PID that isn't a stream PID, or the one already learnt, changes nothing.
    if (!isStreamPid(pcr) || pcr == learntPcrPid_)
        return;
    const int before = pcrPidOf(learntPcrPid_, videoPid_, audioPid_);
    learntPcrPid_ = pcr;
    learntPcrFrom_ = pmtPid;
    if (pcrPidOf(learntPcrPid_, videoPid_, audioPid_) != before)
        changed();
}

void PidSelector::processPacket(const uint8_t* p, std::vector<uint8_t>& out) {
    ++stats_.inputPackets;
    if (p[0] != 0x47) {
        ++stats_.syncErrors;
        return;
    }
    const int pid = packetPid(p);
    // Learn the clock-reference PID of the chosen program from the stream's own tables.
    if (pid == 0x0000 || std::find(sourcePmtPids_.begin(), sourcePmtPids_.end(), pid) != sourcePmtPids_.end()) {
        if (const auto section = sectionIn(p)) {
            if (pid == 0x0000)
                learnFromPat(*section);
            else
                learnFromPmt(pid, *section);
        }
    }
    // Tables go out before this packet, so anything just learnt from it is declared ahead of it.
    // While tables are due, the counter is not advanced, and emitTables resets it anyway.
    if (tablesDue_ || ++sinceTables_ >= TableInterval)
        emitTables(out);
    // The clock PID is computed after learning, so a newly learnt clock PID already applies to
    // this packet.
    const int pcr = pcrPidOf(learntPcrPid_, videoPid_, audioPid_);
    bool pass = false;
    if (videoPid_ != NoPid && pid == videoPid_) {
        ++stats_.videoPackets;
        pass = true;
    } else if (audioPid_ != NoPid && pid == audioPid_) {
        ++stats_.audioPackets;
        pass = true;
    } else if (pid == pcr && pid != 0x1FFF) {
        ++stats_.clockPackets;
        pass = true;
    }
    if (pass) {
        out.insert(out.end(), p, p + Packet);
        ++stats_.outputPackets;
    }
}

void PidSelector::process(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    std::lock_guard lock(mutex_);
    // A packet carried over is completed first. If the call brings fewer bytes than it lacks, they
    // are appended and nothing is processed.
    if (partialSize_ > 0) {
        const size_t take = std::min(size, Packet - partialSize_);
        std::memcpy(partial_.data() + partialSize_, data, take);
        partialSize_ += take;
        data += take;
        size -= take;
        if (partialSize_ < Packet)
            return;
        processPacket(partial_.data(), out);
        partialSize_ = 0;
    }
    while (size >= Packet) {
        processPacket(data, out);
        data += Packet;
        size -= Packet;
    }
    // Bytes short of a full packet wait for the next call.
    if (size > 0) {
        std::memcpy(partial_.data(), data, size);
        partialSize_ = size;
    }
}

}  // namespace stream
