#pragma once
// CRC-32/MPEG-2: polynomial 0x04C11DB7, initial value 0xFFFFFFFF, most significant bit
// first, no reflection, no final XOR. A PSI section is good when the CRC over all of its
// bytes, its own CRC field included, is 0.

#include <cstddef>
#include <cstdint>

namespace stream {

constexpr uint32_t Crc32Mpeg2Initial = 0xFFFFFFFFu;

uint32_t Crc32Mpeg2Update(uint32_t crc, uint8_t byte);
uint32_t Crc32Mpeg2(const uint8_t* bytes, size_t count, uint32_t crc = Crc32Mpeg2Initial);

}  // namespace stream
