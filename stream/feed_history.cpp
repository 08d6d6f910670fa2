#include "stream/feed_history.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace stream {

namespace {

int pidOf(const uint8_t* p) { return ((p[1] & 0x1F) << 8) | p[2]; }
bool unitStart(const uint8_t* p) { return (p[1] & 0x40) != 0; }

// Whether a start code's type byte begins a key picture of the codec.
bool keyStartCode(uint8_t type, VideoCodecKind codec) {
    switch (codec) {
    case VideoCodecKind::Mpeg1:
    case VideoCodecKind::Mpeg2:
        return type == 0xB3;  // sequence header
    case VideoCodecKind::H264: {
        const uint8_t nal = type & 0x1F;
        return nal == 5 || nal == 7;  // IDR slice, sequence parameter set
    }
    case VideoCodecKind::H265: {
        const uint8_t nal = (type >> 1) & 0x3F;
        return (nal >= 16 && nal <= 21) || nal == 32 || nal == 33;  // IRAP, VPS, SPS
    }
    case VideoCodecKind::None:
        break;
    }
    return false;
}

// The PES header of a packet that starts one, else null.
const uint8_t* pesHeader(const uint8_t* p) {
    const uint8_t control = (p[3] >> 4) & 0x3;
    size_t offset = 4;
    if (control & 0x2)
        offset = 5 + size_t(p[4]);
    if (!(control & 0x1) || offset + 9 > TsPacketSize)
        return nullptr;
    const uint8_t* pes = p + offset;
    return pes[0] == 0 && pes[1] == 0 && pes[2] == 1 ? pes : nullptr;
}

// The CRC of the PAT (PID 0) or PMT section a packet starts, when the section ends in it.
std::optional<uint32_t> tableSectionCrc(const uint8_t* p) {
    if (p[0] != TsSyncByte || !unitStart(p) || !(p[3] & 0x10))
        return std::nullopt;
    size_t offset = 4;
    if (p[3] & 0x20)
        offset = 5 + size_t(p[4]);
    if (offset >= TsPacketSize)
        return std::nullopt;
    offset += 1 + size_t(p[offset]);  // pointer field
    if (offset + 3 > TsPacketSize)
        return std::nullopt;
    const uint8_t table = p[offset];
    if (!((table == 0x00 && pidOf(p) == 0) || table == 0x02))
        return std::nullopt;
    const size_t end = offset + 3 + (size_t(p[offset + 1] & 0x0F) << 8 | p[offset + 2]);
    if (end > TsPacketSize || end < offset + 3 + 4)
        return std::nullopt;
    return uint32_t(p[end - 4]) << 24 | uint32_t(p[end - 3]) << 16 | uint32_t(p[end - 2]) << 8 | p[end - 1];
}

}  // namespace

std::optional<uint64_t> presentationTime(const uint8_t* p) {
    const uint8_t* pes = unitStart(p) ? pesHeader(p) : nullptr;
    if (!pes || !(pes[7] & 0x80) || pes + 14 > p + TsPacketSize)
        return std::nullopt;
    return (uint64_t((pes[9] >> 1) & 0x07) << 30) | (uint64_t(pes[10]) << 22) | (uint64_t(pes[11] >> 1) << 15) |
           (uint64_t(pes[12]) << 7) | uint64_t(pes[13] >> 1);
}

std::optional<uint64_t> clockReference(const uint8_t* p) {
    if (!(p[3] & 0x20) || p[4] < 7 || !(p[5] & 0x10))
        return std::nullopt;
    return (uint64_t(p[6]) << 25) | (uint64_t(p[7]) << 17) | (uint64_t(p[8]) << 9) | (uint64_t(p[9]) << 1) |
           uint64_t(p[10] >> 7);
}

std::optional<uint64_t> decodingTime(const uint8_t* p) {
    const uint8_t* pes = unitStart(p) ? pesHeader(p) : nullptr;
    if (!pes || (pes[7] & 0xC0) != 0xC0 || pes + 19 > p + TsPacketSize)
        return presentationTime(p);
    return (uint64_t((pes[14] >> 1) & 0x07) << 30) | (uint64_t(pes[15]) << 22) | (uint64_t(pes[16] >> 1) << 15) |
           (uint64_t(pes[17]) << 7) | uint64_t(pes[18] >> 1);
}

bool startsKeyFrame(const uint8_t* p, VideoCodecKind codec) {
    if (p[0] != TsSyncByte || !unitStart(p))
        return false;
    if ((p[3] & 0x20) && p[4] > 0 && (p[5] & 0x40))
        return true;  // random-access indicator
    // The PES header, then the elementary stream's first bytes in this packet.
    const uint8_t* pes = pesHeader(p);
    if (!pes)
        return false;
    for (size_t es = size_t(pes - p) + 9 + pes[8]; es + 3 < TsPacketSize; ++es)
        if (p[es] == 0 && p[es + 1] == 0 && p[es + 2] == 1 && keyStartCode(p[es + 3], codec))
            return true;
    return false;
}

template <class Reads>
uint64_t FeedHistory::decodingDelayNs(size_t index, std::optional<size_t> clockAt, Reads& reads) const {
    // The picture's presentation time against the last clock reference before it (90 kHz).
    const std::optional<uint64_t> pts = presentationTime(packet(index, reads));
    const std::optional<uint64_t> pcr = clockAt ? clockReference(packet(*clockAt, reads)) : std::nullopt;
    if (!pts || !pcr)
        return 0;
    const uint64_t ticks = (*pts - *pcr) & ((uint64_t(1) << 33) - 1);
    return ticks <= MaxDecodingDelayTicks ? ticks * 100'000 / 9 : 0;
}

FeedHistory::FeedHistory(size_t capacityBytes) : capacity_(std::max<size_t>(1, capacityBytes / TsPacketSize)) {}

void FeedHistory::add(const uint8_t* bytes, size_t size, uint64_t stampNs) {
    if (ring_.empty()) {
        ring_.resize(capacity_ * TsPacketSize);
        stamps_.resize(capacity_);
    }
    for (size_t n = size / TsPacketSize; n > 0; --n, bytes += TsPacketSize) {
        if (breaksContinuity(bytes)) {
            first_ = 0;
            count_ = 0;
        }
        const size_t slot = (first_ + count_) % capacity_;
        std::memcpy(ring_.data() + slot * TsPacketSize, bytes, TsPacketSize);
        stamps_[slot] = stampNs;
        if (count_ < capacity_)
            ++count_;
        else
            first_ = (first_ + 1) % capacity_;
    }
}

void FeedHistory::clear() {
    first_ = 0;
    count_ = 0;
    tableCrc_.clear();
    lastClock_.clear();
}

bool FeedHistory::breaksContinuity(const uint8_t* p) {
    const int pid = pidOf(p);
    bool breaks = false;
    if (const std::optional<uint64_t> pcr = clockReference(p)) {
        const bool flagged = (p[5] & 0x80) != 0;  // discontinuity indicator
        const auto last = lastClock_.find(pid);
        if (last != lastClock_.end()) {
            const uint64_t step = (*pcr - last->second) & ((uint64_t(1) << 33) - 1);
            breaks = flagged || step > MaxClockStepTicks;
        }
        lastClock_[pid] = *pcr;
    }
    if (const std::optional<uint32_t> crc = tableSectionCrc(p)) {
        const auto held = tableCrc_.find(pid);
        if (held != tableCrc_.end() && held->second != *crc) {
            breaks = true;
            // The tables and clocks of the stream before are forgotten with it.
            tableCrc_.clear();
            lastClock_.clear();
            if (const std::optional<uint64_t> pcr = clockReference(p))
                lastClock_[pid] = *pcr;
        }
        tableCrc_[pid] = *crc;
    }
    return breaks;
}

template <class Reads>
FeedHistory::Timing FeedHistory::replayTiming(size_t key, std::optional<size_t> clockAt, uint64_t nowNs, int audioPid,
                                              Reads& reads) const {
    Timing timing;
    const int videoPid = pidOf(packet(key, reads));
    for (size_t i = key + 1; i < count_ && !timing.keyWhole; ++i)
        timing.keyWhole = pidOf(packet(i, reads)) == videoPid && unitStart(packet(i, reads));
    if (!clockAt)
        return timing;
    // The stream's time from the clock reference before the key frame, the pictures' margins
    // from there on; the sound's over all that is held since the oldest clock reference of that
    // PID: a PES packet of sound may span a third of a second, so that none may have ended
    // since the key frame.
    const int clockPid = pidOf(packet(*clockAt, reads));
    size_t from = *clockAt;
    for (size_t i = 0; i < *clockAt; ++i)
        if (const uint8_t* p = packet(i, reads); pidOf(p) == clockPid && clockReference(p)) {
            from = i;
            break;
        }
    const uint64_t firstClock = *clockReference(packet(from, reads));
    const auto sinceFirstNs = [&](uint64_t ticks) {
        return ((ticks - firstClock) & ((uint64_t(1) << 33) - 1)) * 100'000 / 9;
    };
    // The stream's time in feed time: the clock references held, each taken at the earliest
    // time any of them allows (a reference fed late in a run of packets counts for no more).
    uint64_t originNs = UINT64_MAX;
    for (size_t i = *clockAt; i < count_; ++i)
        if (const uint8_t* p = packet(i, reads); pidOf(p) == clockPid)
            if (const std::optional<uint64_t> pcr = clockReference(p)) {
                const uint64_t stamp = stamps_[(first_ + i) % capacity_];
                const uint64_t since = sinceFirstNs(*pcr);
                originNs = std::min(originNs, stamp > since ? stamp - since : 0);
            }
    // When a payload stamped `ticks` is due (feed time).
    const auto dueNs = [&](std::optional<uint64_t> ticks) -> std::optional<uint64_t> {
        if (!ticks || ((*ticks - firstClock) & ((uint64_t(1) << 33) - 1)) > MaxDecodingDelayTicks + 60 * 90'000)
            return std::nullopt;
        return originNs + sinceFirstNs(*ticks);
    };
    const std::optional<uint64_t> keyDue = dueNs(presentationTime(packet(key, reads)));
    if (!keyDue || *keyDue <= nowNs)
        return timing;
    timing.keyDueNs = *keyDue - nowNs;
    // The least margin the pictures and the sound had between a PES packet's end (where the
    // next of its PID begins; at `nowNs` for the ones under way) and when it was due to be
    // decoded. The sound's may be below nothing: it is muxed close to its time.
    int64_t leastPicture = INT64_MAX, leastSound = INT64_MAX;
    const auto note = [&](int pid, uint64_t dueAtNs, uint64_t endNs) {
        const int64_t slack = int64_t(dueAtNs) - int64_t(endNs);
        int64_t& least = pid == videoPid ? leastPicture : leastSound;
        least = std::min(least, slack);
    };
    // PID -> when its PES packet under way is due to be decoded.
    std::unordered_map<int, uint64_t> open;
    for (size_t i = from; i < count_; ++i) {
        const uint8_t* p = packet(i, reads);
        const int pid = pidOf(p);
        if ((pid != videoPid && pid != audioPid) || (pid == videoPid && i < *clockAt) || !unitStart(p) ||
            !pesHeader(p))
            continue;
        if (const auto ended = open.find(pid); ended != open.end()) {
            note(pid, ended->second, stamps_[(first_ + i) % capacity_]);
            open.erase(ended);
        }
        if (const std::optional<uint64_t> due = dueNs(decodingTime(p)))
            open[pid] = *due;
    }
    for (const auto& [pid, due] : open)
        note(pid, due, nowNs);
    if (leastPicture == INT64_MAX)
        return timing;  // nothing held to measure the margin by
    constexpr int64_t margin = int64_t(ReplayLeadMarginNs);
    timing.leadNs = uint64_t(std::clamp<int64_t>(leastPicture - margin, 0, int64_t(*keyDue - nowNs)));
    timing.soundLeadNs = !isStreamPid(audioPid)        ? int64_t(timing.leadNs)
                         : leastSound == INT64_MAX     ? 0
                                                       : std::min(leastSound - margin, int64_t(timing.leadNs));
    return timing;
}

bool FeedHistory::appendReplay(int videoPid, VideoCodecKind codec, std::vector<uint8_t>& out,
                               std::vector<Stamp>* stamps, uint64_t nowNs, Timing* timing, int audioPid) const {
    NoReads reads;
    return replay(videoPid, codec, out, stamps, nowNs, timing, audioPid, reads);
}

size_t FeedHistory::replayReads(int videoPid, VideoCodecKind codec, uint64_t nowNs) const {
    std::vector<uint8_t> out;
    size_t reads = 0;
    replay(videoPid, codec, out, nullptr, nowNs, nullptr, NoPid, reads);
    return reads;
}

template <class Reads>
bool FeedHistory::replay(int videoPid, VideoCodecKind codec, std::vector<uint8_t>& out, std::vector<Stamp>* stamps,
                         uint64_t nowNs, Timing* timing, int audioPid, Reads& reads) const {
    if (!isStreamPid(videoPid))
        return false;
    size_t key = count_;
    size_t newest = count_;
    uint32_t startsAfter = 0;  // picture starts after packet i
    // The last clock reference at or before a packet, asked from the newest packet down: the
    // packets from `clockFrom` up to the last one asked share `clock`, so each packet is
    // looked at once over the whole walk.
    size_t clockFrom = count_;
    std::optional<size_t> clock;
    const auto lastClockReference = [&](size_t index) {
        if (index < clockFrom) {
            clock.reset();
            clockFrom = 0;
            for (size_t i = index + 1; i-- > 0;)
                if (clockReference(packet(i, reads))) {
                    clock = i;
                    clockFrom = i;
                    break;
                }
        }
        return clock;
    };
    for (size_t i = count_; i-- > 0;) {
        const uint8_t* p = packet(i, reads);
        if (pidOf(p) != videoPid || !unitStart(p))
            continue;
        if (startsKeyFrame(p, codec)) {
            if (newest == count_)
                newest = i;
            if (startsAfter >= ReplayPicturesAfterKey) {
                // Timed: the newest that was fed at least its decoding delay ago plays on at
                // once; when none was, the oldest comes nearest.
                key = i;
                if (nowNs == 0 || nowNs - std::min(nowNs, stamps_[(first_ + i) % capacity_]) >=
                                      decodingDelayNs(i, lastClockReference(i), reads))
                    break;
            }
        }
        ++startsAfter;
    }
    if (key == count_)
        key = newest;
    if (key == count_)
        return false;
    if (timing)
        *timing = nowNs ? replayTiming(key, lastClockReference(key), nowNs, audioPid, reads) : Timing{};
    size_t start = key;
    for (size_t i = key + 1; i-- > 0;) {
        const uint8_t* p = packet(i, reads);
        if (pidOf(p) == 0 && unitStart(p)) {
            start = i;
            break;
        }
    }
    out.reserve(out.size() + (count_ - start) * TsPacketSize);
    for (size_t i = start; i < count_; ++i) {
        const uint8_t* p = packet(i, reads);
        if (i < key && pidOf(p) == videoPid)
            continue;
        const uint64_t stamp = stamps_[(first_ + i) % capacity_];
        if (stamps && (stamps->empty() || stamps->back().stampNs != stamp))
            stamps->push_back({out.size(), stamp});
        out.insert(out.end(), p, p + TsPacketSize);
    }
    return true;
}

}  // namespace stream
