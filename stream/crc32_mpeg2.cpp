/*
 * Computes CRC-32/MPEG-2 from a 256-entry table, one byte per step, most significant bit first.
 */
#include "stream/crc32_mpeg2.h"

#include <array>

namespace stream {
namespace {

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        // Each byte starts at the top of the register and is shifted through eight polynomial
        // steps.
        uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> Table = makeTable();

}  // namespace

uint32_t Crc32Mpeg2Update(uint32_t crc, uint8_t byte) { return Table[((crc >> 24) ^ byte) & 0xFF] ^ (crc << 8); }

// When count is 0, the crc passed in is returned unchanged.
uint32_t Crc32Mpeg2(const uint8_t* bytes, size_t count, uint32_t crc) {
    for (size_t i = 0; i < count; ++i)
        crc = Table[((crc >> 24) ^ bytes[i]) & 0xFF] ^ (crc << 8);
    return crc;
}

}  // namespace stream
