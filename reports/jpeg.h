#pragma once
// JPEG through libjpeg-turbo: pictures to JPEG bytes at a quality, and JPEG bytes or files to
// pictures.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace reports {

// No picture the program reads, a video frame or a QSL card, is wider or higher than this: a
// JPEG whose header claims more is not read, so that it cannot make the program allocate its
// picture.
constexpr int LargestPictureSide = 8192;

// The picture as a baseline JPEG (4:2:0) at quality 1..100; empty for a null picture.
QByteArray EncodeJpeg(const QImage& picture, int quality);
// The picture of JPEG bytes (RGB888); null when they are not a JPEG that can be read, or one
// larger than LargestPictureSide. With `atLeast`, it is decoded scaled down (by 2, 4 or 8) as
// far as it stays at least that size.
QImage DecodeJpeg(const QByteArray& jpeg, const QSize& atLeast = QSize());
// The same for a file.
QImage LoadJpegFile(const QString& path, const QSize& atLeast = QSize());

}  // namespace reports
