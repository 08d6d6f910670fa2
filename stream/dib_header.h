#pragma once
// Device-independent bitmap sizes (header with colour table, row stride, image size).

#include <cstdint>

namespace stream {

struct DibHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 32;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    uint32_t biClrUsed = 0;
};
uint32_t DibHeaderSize(const DibHeader& header);
uint32_t DibStride(int32_t width, uint16_t bitCount);
// Stores the size back into the header for uncompressed and bit-field images.
uint32_t DibImageSize(DibHeader& header);

}  // namespace stream
