#pragma once
// PSI sections in their long form: table id, section syntax indicator, 12-bit section
// length, table id extension, version and current/next, section number, last section
// number, the body and a CRC-32/MPEG-2 over it all. A checked view of a section's header,
// making a section whole (length field and CRC) and cutting sections into transport packets.
// Plain C++ (the fuzz build compiles it without Qt).

#include "stream/ts_block.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace stream {

using TsPacket = std::array<uint8_t, TsPacketSize>;

// Table id to last section number, and the CRC: the least a long-form section holds.
constexpr size_t SectionHeaderBytes = 8;
constexpr size_t SectionCrcBytes = 4;

// The 12-bit section length field of the section at `s` (3 bytes at least).
inline uint16_t sectionLengthField(const uint8_t* s) { return static_cast<uint16_t>(((s[1] & 0x0F) << 8) | s[2]); }

// One section that lies whole in memory. The view exists only when the bytes given hold the
// three bytes up to the length field and every byte that field declares.
class SectionView {
public:
    static std::optional<SectionView> at(const uint8_t* bytes, size_t available) {
        if (available < 3 || sectionLengthField(bytes) + 3u > available)
            return std::nullopt;
        return SectionView(bytes);
    }

    const uint8_t* data() const { return s_; }
    size_t size() const { return sectionLength() + 3u; }  // the whole section, CRC included
    uint8_t tableId() const { return s_[0]; }
    uint16_t sectionLength() const { return sectionLengthField(s_); }
    uint8_t sectionSyntaxIndicator() const { return static_cast<uint8_t>(s_[1] >> 7); }
    uint8_t zeroBit() const { return static_cast<uint8_t>((s_[1] >> 6) & 1); }
    // The CRC over the whole section, its own field included, is 0.
    bool crcGood() const;

    // The header after the length field and the CRC: read only when holdsHeader().
    bool holdsHeader() const { return size() >= SectionHeaderBytes + SectionCrcBytes; }
    uint16_t tableIdExtension() const { return be16(3); }
    uint8_t version() const { return static_cast<uint8_t>((s_[5] >> 1) & 0x1F); }
    uint8_t currentNext() const { return static_cast<uint8_t>(s_[5] & 1); }
    uint8_t sectionNumber() const { return s_[6]; }
    uint8_t lastSectionNumber() const { return s_[7]; }
    size_t crcStart() const { return size() - SectionCrcBytes; }
    uint32_t crc() const;

    // Fields of the body; 0 for a field that would run past the section.
    uint16_t be16(size_t offset) const {
        return offset + 2 <= size() ? static_cast<uint16_t>((s_[offset] << 8) | s_[offset + 1]) : 0;
    }
    uint16_t pidAt(size_t offset) const { return static_cast<uint16_t>(be16(offset) & 0x1FFF); }
    uint16_t lengthAt(size_t offset) const { return static_cast<uint16_t>(be16(offset) & 0x0FFF); }

private:
    explicit SectionView(const uint8_t* bytes) : s_(bytes) {}
    const uint8_t* s_;
};

// Appends the CRC-32/MPEG-2 of `bytes` to them.
void appendCrc(std::vector<uint8_t>& bytes);
// Makes a section whole: fills its length field for the bytes it holds and the CRC (the four
// bits above the field stay as they are), then appends the CRC. At least 3 bytes.
void sealSection(std::vector<uint8_t>& section);

// Cuts one section into packets of `pid`, beginning a packet: the first carries the payload
// unit start, the pointer field 0 and at most `firstPayload` (1..183) section bytes, an
// adaptation field of stuffing filling the rest when fewer; the rest of the last packet is
// stuffing (0xFF). Continuity counters run from `cc`, which is left at the next one.
std::vector<TsPacket> packetiseSection(uint16_t pid, std::span<const uint8_t> section, uint8_t& cc,
                                       size_t firstPayload = 183);
// Sections back to back in packets of `pid`, as a multiplexer packs them: a packet in which a
// section begins carries the pointer field to the first one that does, so the bytes before
// the pointer end the section of the packet before.
std::vector<TsPacket> packetiseSections(uint16_t pid, const std::vector<std::vector<uint8_t>>& sections, uint8_t& cc);

}  // namespace stream
