/*
 * Checks and builds long-form PSI sections and cuts them into 188-byte transport packets. A
 * SectionView reads the CRC of a section held whole in memory. sealSection writes the length field
 * first and then appends the CRC, so the CRC covers that field. Both packetisers build their
 * packets through emptyPacket, which advances the caller's continuity counter. Passing one counter
 * through consecutive calls therefore keeps a PID's packets in sequence.
 */
#include "stream/psi_section.h"

#include "stream/crc32_mpeg2.h"

#include <algorithm>

namespace stream {

// A correct CRC-32/MPEG-2 stored big-endian makes the CRC over the section and its own four bytes
// come out as 0, so no comparison with crc() is needed.
bool SectionView::crcGood() const { return Crc32Mpeg2(s_, size()) == 0; }

uint32_t SectionView::crc() const {
    const uint8_t* c = s_ + crcStart();
    return static_cast<uint32_t>(c[0] << 24 | c[1] << 16 | c[2] << 8 | c[3]);
}

void appendCrc(std::vector<uint8_t>& bytes) {
    const uint32_t crc = Crc32Mpeg2(bytes.data(), bytes.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(crc >> shift));
}

void sealSection(std::vector<uint8_t>& section) {
    // The length field counts the bytes after itself, including the CRC still to come: 13 bytes
    // held give 13 + 4 - 3 = 14, and 17 bytes after sealing.
    const size_t length = section.size() + SectionCrcBytes - 3;
    section[1] = static_cast<uint8_t>((section[1] & 0xF0) | ((length >> 8) & 0x0F));
    section[2] = static_cast<uint8_t>(length & 0xFF);
    appendCrc(section);
}

namespace {

TsPacket emptyPacket(uint16_t pid, bool unitStart, uint8_t& cc) {
    TsPacket p;
    p.fill(0xFF);
    p[0] = TsSyncByte;
    p[1] = static_cast<uint8_t>((unitStart ? 0x40 : 0) | ((pid >> 8) & 0x1F));
    p[2] = static_cast<uint8_t>(pid & 0xFF);
    // Adaptation control 01 means payload only; the rest of the packet stays 0xFF stuffing.
    p[3] = static_cast<uint8_t>(0x10 | (cc & 0x0F));
    cc = static_cast<uint8_t>((cc + 1) & 0x0F);
    return p;
}

}  // namespace

std::vector<TsPacket> packetiseSection(uint16_t pid, std::span<const uint8_t> section, uint8_t& cc,
                                       size_t firstPayload) {
    std::vector<TsPacket> out;
    size_t done = 0;
    // The out.empty() test makes an empty section still yield one start packet with its pointer
    // field.
    while (done < section.size() || out.empty()) {
        TsPacket p = emptyPacket(pid, out.empty(), cc);
        size_t at = 4, room = TsPacketSize - 4;
        if (out.empty()) {
            room = std::clamp<size_t>(firstPayload, 1, 183);
            if (room < 183) {
                // A shorter first payload: an adaptation field of stuffing fills the rest.
                p[3] = static_cast<uint8_t>(p[3] | 0x20);
                // With firstPayload 100 this is 82, so the pointer field sits at byte 87 and 100
                // section bytes fill 88..187.
                p[4] = static_cast<uint8_t>(182 - room);
                if (p[4] > 0)
                    p[5] = 0x00;
                at = 5 + p[4];
            }
            p[at++] = 0;  // pointer field
        }
        const size_t n = std::min(room, section.size() - done);
        std::copy_n(section.begin() + static_cast<std::ptrdiff_t>(done), n, p.begin() + static_cast<std::ptrdiff_t>(at));
        done += n;
        out.push_back(p);
    }
    return out;
}

std::vector<TsPacket> packetiseSections(uint16_t pid, const std::vector<std::vector<uint8_t>>& sections, uint8_t& cc) {
    std::vector<uint8_t> all;
    std::vector<size_t> starts;
    for (const auto& s : sections) {
        starts.push_back(all.size());
        all.insert(all.end(), s.begin(), s.end());
    }
    std::vector<TsPacket> out;
    size_t done = 0;
    while (done < all.size()) {
        // The first section that begins in this packet (with one byte less room for the pointer).
        const auto first = std::find_if(starts.begin(), starts.end(),
                                        [done](size_t st) { return st >= done && st < done + 183; });
        const bool start = first != starts.end();
        TsPacket p = emptyPacket(pid, start, cc);
        size_t at = 4;
        if (start)
            p[at++] = static_cast<uint8_t>(*first - done);
        const size_t n = std::min(TsPacketSize - at, all.size() - done);
        std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(done), n, p.begin() + static_cast<std::ptrdiff_t>(at));
        done += n;
        out.push_back(p);
    }
    return out;
}

}  // namespace stream
