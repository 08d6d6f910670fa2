#include "stream/feed_history.h"

#include <algorithm>
#include <cstring>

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

}  // namespace

bool startsKeyFrame(const uint8_t* p, VideoCodecKind codec) {
    if (p[0] != TsSyncByte || !unitStart(p))
        return false;
    const uint8_t control = (p[3] >> 4) & 0x3;
    size_t offset = 4;
    if (control & 0x2) {
        const uint8_t length = p[4];
        if (length > 0 && (p[5] & 0x40))
            return true;  // random-access indicator
        offset = 5 + size_t(length);
    }
    if (!(control & 0x1) || offset + 9 > TsPacketSize)
        return false;
    // The PES header, then the elementary stream's first bytes in this packet.
    const uint8_t* pes = p + offset;
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1)
        return false;
    size_t es = offset + 9 + pes[8];
    for (; es + 3 < TsPacketSize; ++es)
        if (p[es] == 0 && p[es + 1] == 0 && p[es + 2] == 1 && keyStartCode(p[es + 3], codec))
            return true;
    return false;
}

FeedHistory::FeedHistory(size_t capacityBytes) : capacity_(std::max<size_t>(1, capacityBytes / TsPacketSize)) {}

const uint8_t* FeedHistory::packet(size_t index) const {
    return ring_.data() + ((first_ + index) % capacity_) * TsPacketSize;
}

void FeedHistory::add(const uint8_t* bytes, size_t size, uint64_t stampNs) {
    if (ring_.empty()) {
        ring_.resize(capacity_ * TsPacketSize);
        stamps_.resize(capacity_);
    }
    for (size_t n = size / TsPacketSize; n > 0; --n, bytes += TsPacketSize) {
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
}

bool FeedHistory::appendReplay(int videoPid, VideoCodecKind codec, std::vector<uint8_t>& out,
                               std::vector<Stamp>* stamps) const {
    if (!isStreamPid(videoPid))
        return false;
    size_t key = count_;
    size_t newest = count_;
    uint32_t startsAfter = 0;  // picture starts after packet i
    for (size_t i = count_; i-- > 0;) {
        const uint8_t* p = packet(i);
        if (pidOf(p) != videoPid || !unitStart(p))
            continue;
        if (startsKeyFrame(p, codec)) {
            if (newest == count_)
                newest = i;
            if (startsAfter >= ReplayPicturesAfterKey) {
                key = i;
                break;
            }
        }
        ++startsAfter;
    }
    if (key == count_)
        key = newest;
    if (key == count_)
        return false;
    size_t start = key;
    for (size_t i = key + 1; i-- > 0;) {
        const uint8_t* p = packet(i);
        if (pidOf(p) == 0 && unitStart(p)) {
            start = i;
            break;
        }
    }
    out.reserve(out.size() + (count_ - start) * TsPacketSize);
    for (size_t i = start; i < count_; ++i) {
        const uint8_t* p = packet(i);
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
