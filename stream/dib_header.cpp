/*
 * Sizes of a bitmap's header with its colour table, of its rows and of its image.
 */
#include "stream/dib_header.h"

namespace stream {

uint32_t DibHeaderSize(const DibHeader& h) {
    uint32_t colours = h.biClrUsed;
    // For example, 8 bits with biClrUsed 0 means 256 colours, so 40 + 1024 = 1064 bytes.
    if (colours == 0 && h.biBitCount >= 1 && h.biBitCount <= 8)
        colours = 1u << h.biBitCount;
    uint32_t size = h.biSize + 4 * colours;
    // A bit-field image with a 40-byte header adds 12 bytes after that header.
    if (h.biCompression == 3 && h.biSize == 40)
        size += 12;
    return size;
}

uint32_t DibStride(int32_t width, uint16_t bitCount) {
    // Each row is rounded up to 32 bits. For example, width 3 at 24 bits gives (72 + 31) / 32 = 3
    // words, which is 12 bytes.
    return static_cast<uint32_t>(((static_cast<int64_t>(width) * bitCount + 31) / 32) * 4);
}

uint32_t DibImageSize(DibHeader& h) {
    if (h.biCompression == 0 || h.biCompression == 3) {
        // A negative height means the rows run top-down, so its magnitude is used.
        const int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        h.biSizeImage = DibStride(h.biWidth, h.biBitCount) * static_cast<uint32_t>(height);
    }
    return h.biSizeImage;
}

}  // namespace stream
