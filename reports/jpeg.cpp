/*
 * Encodes QImages to JPEG and decodes JPEG bytes or files through libjpeg, working in memory
 * buffers only. libjpeg errors are turned into a longjmp back to a setjmp point in compress or
 * decompress; that path destroys the libjpeg object and reports failure. Decoding refuses pictures
 * larger than LargestPictureSide, caps the decoder's memory, and can let libjpeg scale the picture
 * down while it decodes, which makes big sources cheaper to read.
 */
#include "reports/jpeg.h"

#include <QFile>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace reports {

namespace {

// libjpeg ends the program on an error unless told otherwise: jump back instead.
struct JumpingErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The cast from info->err works because the manager is the first member of JumpingErrors, so both
// share one address.
[[noreturn]] void jumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->jump, 1); }

// Keeps libjpeg from printing its warnings and messages.
void quiet(j_common_ptr) {}

jpeg_error_mgr* jumpingErrors(JumpingErrors& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpBack;
    errors.manager.output_message = quiet;
    return &errors.manager;
}

// What the decoder may take for its own buffers (those of a progressive picture hold all of
// its coefficients, 3 bytes a pixel in 4:2:0): enough for a card of LargestPictureSide; a
// picture that needs more is not read.
constexpr long DecoderMemory = 256L * 1024 * 1024;

// The largest of 1, 2, 4 and 8 that divides `side` into at least `least`.
unsigned scaleDown(JDIMENSION side, int least) {
    unsigned denominator = 1;
    // The test is the rounded-up side at the next denominator. For side 1920 and least 341: 960
    // and 480 both pass, but 240 fails, so the result is 4 and the output is 480 wide. A least of
    // 0 or below counts as 1.
    while (denominator < 8 && (side + 2 * denominator - 1) / (2 * denominator) >= JDIMENSION(std::max(least, 1)))
        denominator *= 2;
    return denominator;
}

// No object with a destructor lives between setjmp and a longjmp in these two.
bool compress(const QImage& rgb, int quality, unsigned char** out, unsigned long* size) {
    jpeg_compress_struct info;
    JumpingErrors errors;
    info.err = jumpingErrors(errors);
    // setjmp returns nonzero only after jumpBack. The struct is then destroyed, so libjpeg's own
    // memory is released.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE limits the quantization tables to baseline values, so the output stays baseline JPEG.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg wants non-const rows but only reads them. RGB888 rows match the three components
        // of JCS_RGB.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool decompress(const QByteArray& jpeg, const QSize& atLeast, QImage& picture) {
    jpeg_decompress_struct info;
    JumpingErrors errors;
    info.err = jumpingErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    // Width and height are checked right after the header and before any pixel buffer exists. Data
    // that is not a JPEG fails here, or jumps back.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width > JDIMENSION(LargestPictureSide) ||
        info.image_height > JDIMENSION(LargestPictureSide)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The decoder cannot take more memory than this for its own buffers.
    info.mem->max_memory_to_use = DecoderMemory;
    info.out_color_space = JCS_RGB;
    if (!atLeast.isEmpty()) {
        info.scale_num = 1;
        // The smaller factor of the two sides is used, so neither side drops below what was asked
        // for.
        info.scale_denom =
            std::min(scaleDown(info.image_width, atLeast.width()), scaleDown(info.image_height, atLeast.height()));
    }
    jpeg_start_decompress(&info);
    picture = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB888);
    // QImage gives a null picture when the allocation fails.
    if (picture.isNull()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        // Scanlines are written straight into the QImage rows; RGB888 has the same byte order as
        // JCS_RGB.
        JSAMPROW row = picture.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

QByteArray EncodeJpeg(const QImage& picture, int quality) {
    if (picture.isNull())
        return {};
    // Converted so that the rows match the three-component RGB input that compress declares.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const bool done = compress(rgb, quality, &out, &size);
    QByteArray jpeg;
    if (done)
        jpeg = QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    // libjpeg allocates the buffer from jpeg_mem_dest, so it is freed here after the copy, and
    // also after a failure.
    std::free(out);
    return jpeg;
}

QImage DecodeJpeg(const QByteArray& jpeg, const QSize& atLeast) {
    QImage picture;
    if (jpeg.isEmpty() || !decompress(jpeg, atLeast, picture))
        return {};
    return picture;
}

QImage LoadJpegFile(const QString& path, const QSize& atLeast) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DecodeJpeg(file.readAll(), atLeast);
}

}  // namespace reports
