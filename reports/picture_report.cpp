/*
 * Makes the photo file, the photo timer's state and period, the timer picture of the video or the
 * QSL card, and the XML picture report. Width and height come as edit texts; side() turns them
 * into numbers and rejects anything that does not parse or is out of range. The video frame always
 * goes through a JPEG round trip before it is scaled. The report embeds the JPEG bytes as base64
 * inside an Image element of a ReportDocument.
 */
#include "reports/picture_report.h"

#include "platform/delphi.h"
#include "platform/file_names.h"
#include "reports/jpeg.h"
#include "reports/report_document.h"
#include "reports/remote_message.h"
#include "stream/playback_graph.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <array>

namespace reports {

namespace {

// Larger sides come from no video a receiver decodes: such texts are taken as not parsing.
constexpr int LargestSide = LargestPictureSide;

// Zero, negative, unparsable or larger than LargestPictureSide all give nullopt.
std::optional<int> side(const QString& text) {
    const auto v = ParseInteger(text.toStdString());
    if (!v || *v <= 0 || *v > LargestSide)
        return std::nullopt;
    return v;
}

int roundToInt(double x) { return static_cast<int>(delphi::Round(x)); }

QImage stretched(const QImage& picture, const QSize& size) {
    // Ignores the aspect ratio on purpose, since the format choice sets the shape; the result is
    // always RGB888.
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
}

// Indexed by the ChoixCodecVideo value 0..2.
constexpr std::array<const char*, 3> VideoCodecs{"Mpeg2", "H264", "H265"};

}  // namespace

QString PhotoFileName(const QString& captureDir, const QTime& now) {
    QString dir = captureDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // A second photo taken within the same second gets the same name, and Truncate replaces the
    // first one.
    return dir + QStringLiteral("photoT") + now.toString(QStringLiteral("HHmmss")) + QStringLiteral(".JPG");
}

// With height 576: 4:3 gives 768 × 576 and 16:9 gives 1024 × 576. 1:1 takes the width text when it
// is valid; Auto and unknown formats keep the frame's width.
QSize PhotoSize(const QSize& frame, const QString& largeurTxt, const QString& hauteurTxt, int RgFormat) {
    const auto h = side(hauteurTxt);
    if (!h)
        return frame;
    int width = frame.width();
    switch (RgFormat) {
    case Format4_3: width = roundToInt(*h * 4.0 / 3.0); break;
    case Format16_9: width = roundToInt(*h * 16.0 / 9.0); break;
    case Format1_1:
        if (const auto w = side(largeurTxt))
            width = *w;
        break;
    default: break;
    }
    return {width, *h};
}

QByteArray MakePhoto(const QImage& frame, const QString& largeurTxt, const QString& hauteurTxt, int RgFormat) {
    const QByteArray full = EncodeJpeg(frame, PhotoQuality);
    // Without a valid height the full-size JPEG is returned as it is. Otherwise it is decoded,
    // stretched and encoded a second time, both times at quality 100.
    if (full.isEmpty() || !side(hauteurTxt))
        return full;
    const QSize size = PhotoSize(frame.size(), largeurTxt, hauteurTxt, RgFormat);
    return EncodeJpeg(stretched(DecodeJpeg(full), size), PhotoQuality);
}

QString TakePhoto(const QImage& frame, const QString& largeurTxt, const QString& hauteurTxt, int RgFormat,
                  const QString& captureDir, const QTime& now, QString* path) {
    const QByteArray jpeg = MakePhoto(frame, largeurTxt, hauteurTxt, RgFormat);
    if (jpeg.isEmpty())
        return QStringLiteral("PB photo!");
    const QString name = PhotoFileName(captureDir, now);
    QFile file(name);
    // A short write counts as a failure, the same as a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(jpeg) != jpeg.size())
        return QStringLiteral("PB photo! %1 (%2)").arg(name, file.errorString());
    if (path)
        *path = name;
    return {};
}

PhotoTimer::Interval PhotoTimer::setVitesseCapture(const QString& VitesseCaptureTxt) {
    const auto d = ParseInteger(VitesseCaptureTxt.toStdString());
    int ms = 3000;
    // For example "5" gives 5000 ms and "0" gives 1000 ms; "12" or "x" gives 3000 ms. The text is
    // rebuilt from ms, so "0" is written back as "1".
    if (d && *d >= 0 && *d <= 9)
        ms = *d == 0 ? 1000 : *d * 1000;
    return {ms, QString::number(ms / 1000)};
}

PhotoTimer::ChoiceEffect PhotoTimer::ButtonChoixImageClick(int ChoixImage) {
    choice_ = ChoixImage;
    // Any value other than Stop enables the timer and leaves SizeString unchanged.
    if (ChoixImage == ImageStop)
        return {false, QStringLiteral("00000")};
    return {true, std::nullopt};
}

PhotoTimer::Tick PhotoTimer::tmrUpdatePhoto(const QString& VitesseCaptureTxt) const {
    return {setVitesseCapture(VitesseCaptureTxt), enabled()};
}

SnapshotSource SnapshotSourceFor(int ChoixImage, bool bytesReceived, bool graphOn) {
    switch (ChoixImage) {
    case ImageVideo: return SourceVideo;
    case ImageQSL: return SourceQSL;
    // Auto uses the video only while bytes are arriving and the graph is running; otherwise it
    // shows the QSL card. Stop and unknown values give SourceNone.
    case ImageAuto: return bytesReceived && graphOn ? SourceVideo : SourceQSL;
    default: return SourceNone;
    }
}

PictureGeometry TimerPictureGeometry(SnapshotSource source, int RgFormat, const QString& largeurTxt,
                                     const QString& hauteurTxt) {
    // The QSL card always uses fixed sizes, whatever the format.
    if (source == SourceQSL)
        return {{341, 192}, {349, 220}};
    int width = 256;
    switch (RgFormat) {
    case Format4_3: width = 256; break;
    case Format16_9: width = 341; break;
    // 1:1 and Auto scale the video to a height of 192. With width 720 and height 576 the divisor
    // is 3, so the width is 240; a missing height counts as 576, and a missing width keeps 256.
    default: {
        const double h = side(hauteurTxt).value_or(576);
        if (const auto w = side(largeurTxt))
            width = roundToInt(*w / (h * 3.0 / 576.0));
        break;
    }
    }
    // Keeps a tiny quotient from giving width 0, and keeps the result below the largest side.
    width = std::clamp(width, 1, LargestSide);
    // The panel is 8 pixels wider and 28 higher than the bitmap, which leaves room for the image
    // position (4, 20).
    return {{width, 192}, {width + 8, 220}};
}

QImage TimerPicture(SnapshotSource source, const PictureGeometry& geometry, const QImage& frame,
                    const QString& qslDirectory, const QImage& builtInQsl) {
    QImage picture;
    if (source == SourceQSL) {
        const QString path = platform::findFileNoCase(qslDirectory, QString::fromLatin1(QslPictureName));
        if (!path.isEmpty())
            picture = LoadJpegFile(path, geometry.bitmap);
        if (picture.isNull())  // missing, unreadable or too large
            picture = builtInQsl;
    } else if (source == SourceVideo) {
        // The frame takes the same quality-100 JPEG round trip as a photo before it is stretched.
        picture = DecodeJpeg(EncodeJpeg(frame, PhotoQuality));
    }
    if (picture.isNull())
        return {};
    return stretched(picture, geometry.bitmap);
}

PictureReport BuildPictureReport(const PictureReportValues& v) {
    // The program's codec name is cut to 5 characters; a choice from 0 to 2 replaces it with the
    // fixed name.
    QString videoCodec = v.VideoCodec.left(5);
    if (v.ChoixCodecVideo >= 0 && v.ChoixCodecVideo < static_cast<int>(VideoCodecs.size()))
        videoCodec = QString::fromLatin1(VideoCodecs[static_cast<size_t>(v.ChoixCodecVideo)]);
    // "4:3" is written only for video in 4:3 format; the QSL card and every other format are
    // reported as "16:9".
    const bool fourThree = v.source == SourceVideo && v.RgFormat == Format4_3;

    ReportDocument doc;
    doc.sender(v.Station_ID, v.OM_ID, v.ForumPassword);
    doc.text(QStringLiteral("RcvStationID"), v.ProgramRcvTxt);
    doc.text(QStringLiteral("RcvStationQTH"), v.InfoProgramTxt);
    QXmlStreamWriter& w = doc.writer();
    w.writeStartElement(QStringLiteral("Image"));
    doc.text(QStringLiteral("Width"), v.largeurTxt);
    doc.text(QStringLiteral("Height"), v.hauteurTxt);
    doc.text(QStringLiteral("Format"), fourThree ? QStringLiteral("4:3") : QStringLiteral("16:9"));
    doc.text(QStringLiteral("PidVideo"), v.mskVideoPid);
    doc.text(QStringLiteral("CodageVideo"), videoCodec + QLatin1Char('+') + v.AudioCodec.left(3));
    w.writeStartElement(QStringLiteral("Data"));
    // Base64 uses only characters that are safe inside CDATA.
    w.writeCDATA(QString::fromLatin1(v.jpeg.toBase64()));
    w.writeEndElement();
    // Closes Image; the document's own root is closed by finish.
    w.writeEndElement();
    return {doc.finish(), videoCodec};
}

}  // namespace reports
