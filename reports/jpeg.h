#pragma once
// JPEG through libjpeg-turbo: pictures to JPEG bytes at a quality, and JPEG bytes or files to
// pictures.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace reports {

// The picture as a baseline JPEG (4:2:0) at quality 1..100; empty for a null picture.
QByteArray EncodeJpeg(const QImage& picture, int quality);
// The picture of JPEG bytes (RGB888); null when they are not a JPEG that can be read.
QImage DecodeJpeg(const QByteArray& jpeg);
// The same for a file.
QImage LoadJpegFile(const QString& path);

}  // namespace reports
