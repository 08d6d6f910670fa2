// Photos, the photo timer, the timer pictures and the picture report.
#include "reports/jpeg.h"
#include "reports/picture_report.h"
#include "support/report_peers.h"
#include "support/qt_printers.h"

#include <QPainter>

using namespace reports;

namespace {

// A frame with four coloured quarters, so stretching and JPEG round trips can be checked.
QImage quarters(int w, int h) {
    // Quarters split at w / 2 and take the remainder on the right and bottom, so odd sizes are
    // fully covered: width 5 gives a left quarter 2 wide and a right quarter 3 wide.
    QImage frame(w, h, QImage::Format_RGB32);
    QPainter p(&frame);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::white);
    return frame;
}

// Compares only red, green and blue, each within the tolerance, and ignores alpha; the default of
// 24 leaves room for JPEG loss at the qualities used here.
bool near(QRgb a, QRgb b, int tolerance = 24) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A small JPEG whose frame header claims `size`: its few bytes of picture end long before.
QByteArray claiming(const QSize& size) {
    QByteArray jpeg = EncodeJpeg(quarters(16, 16), 90);
    // The frame header's two-byte length and one-byte precision come before the height and width,
    // so the height sits at offsets 5 and 6 and the width at 7 and 8. If no baseline frame header
    // is found, an empty array is returned.
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");  // baseline frame header: length, precision, height, width
    if (frame < 0)
        return {};
    // Sizes are written big-endian, high byte first: a claimed 8193 becomes the bytes 0x20 and
    // 0x01.
    jpeg[frame + 5] = char(size.height() >> 8);
    jpeg[frame + 6] = char(size.height() & 0xFF);
    jpeg[frame + 7] = char(size.width() >> 8);
    jpeg[frame + 8] = char(size.width() & 0xFF);
    return jpeg;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // An open failure only ends this helper; the calling test goes on and then sees whatever file
    // is there, or none.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(Jpeg, RoundTripKeepsSizeAndColours) {
    const QImage frame = quarters(320, 240);
    // Both qualities the program uses must keep the size and put the red and white quarters back
    // at their places.
    for (const int quality : {PhotoQuality, PictureReportQuality}) {
        const QByteArray jpeg = EncodeJpeg(frame, quality);
        ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
        const QImage back = DecodeJpeg(jpeg);
        ASSERT_EQ(back.size(), frame.size());
        EXPECT_TRUE(near(back.pixel(40, 40), qRgb(255, 0, 0)));
        EXPECT_TRUE(near(back.pixel(280, 200), qRgb(255, 255, 255)));
    }
    // For this frame the higher quality must give more bytes.
    EXPECT_GT(EncodeJpeg(frame, 100).size(), EncodeJpeg(frame, 80).size());
    EXPECT_TRUE(EncodeJpeg(QImage(), 100).isEmpty());
    // Not a JPEG, or cut short before its picture: no picture, and the program goes on.
    EXPECT_TRUE(DecodeJpeg("not a jpeg").isNull());
    // The first 20 bytes hold the start of the headers but no picture data.
    EXPECT_TRUE(DecodeJpeg(EncodeJpeg(frame, 100).left(20)).isNull());
    EXPECT_TRUE(DecodeJpeg({}).isNull());
}

// A header that claims a picture larger than any card or video is not read (its picture is
// never allocated); up to that size it is, and scaled down by the decoder where a smaller one
// is all that is wanted.
TEST(Jpeg, APictureLargerThanAnyCardIsNotRead) {
    const struct {
        QSize claimed;
        bool read;
    } cases[] = {
        {{65500, 65500}, false}, {{20000, 20000}, false}, {{8193, 16}, false},
        {{16, 8193}, false},     {{8192, 16}, true},      {{16, 8192}, true},
    };
    // Only the header changes, so every file stays under 1000 bytes. A rejection therefore rests
    // on the claimed size alone: 8192 on either side is read, 8193 is not.
    for (const auto& c : cases) {
        const QByteArray jpeg = claiming(c.claimed);
        ASSERT_LT(jpeg.size(), 1000);
        const QImage picture = DecodeJpeg(jpeg);
        EXPECT_EQ(!picture.isNull(), c.read) << c.claimed.width() << "x" << c.claimed.height();
        if (c.read) {
            // A picture that is read has the claimed size even though its data ends early.
            EXPECT_EQ(picture.size(), c.claimed);
        }
    }
    const QByteArray card = EncodeJpeg(quarters(2000, 1000), 90);
    // The decoder shrinks by the largest of a half, a quarter or an eighth that still covers the
    // wanted size: 2000 x 1000 / 4 = 500 x 250 covers 341 x 192, but / 8 = 250 x 125 would not.
    const QImage scaled = DecodeJpeg(card, QSize(341, 192));
    EXPECT_EQ(scaled.size(), QSize(500, 250));
    EXPECT_TRUE(near(scaled.pixel(100, 50), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(scaled.pixel(400, 200), qRgb(255, 255, 255)));
    // A width of 1500 cannot be covered at half size (1000), so the picture comes back at full
    // size.
    EXPECT_EQ(DecodeJpeg(card, QSize(1500, 100)).size(), QSize(2000, 1000));
    // An eighth is the largest step: 8192 / 8 = 1024, although 1024 / 2 = 512 would still cover
    // 341 x 192.
    EXPECT_EQ(DecodeJpeg(claiming({8192, 8192}), QSize(341, 192)).size(), QSize(1024, 1024));
}

TEST(Photo, FileNameAndSize) {
    // The name is the directory, one slash whether or not the directory ends in one, then photoT,
    // the time as hhmmss and .JPG.
    EXPECT_EQ(PhotoFileName(QStringLiteral("/cap"), QTime(14, 5, 9)), QStringLiteral("/cap/photoT140509.JPG"));
    EXPECT_EQ(PhotoFileName(QStringLiteral("/cap/"), QTime(9, 0, 0)), QStringLiteral("/cap/photoT090000.JPG"));

    struct Case {
        const char* largeur;
        const char* hauteur;
        int format;
        QSize size;
    };
    const QSize frame(720, 576);
    // For valid heights the width follows the format: 4:3 gives round(576 * 4 / 3) = 768 and 16:9
    // gives round(576 * 16 / 9) = 1024. A height that does not parse, is zero, negative or too
    // large gives the frame's own 720 x 576, whatever the format.
    const Case cases[] = {
        {"720", "576", Format4_3, {768, 576}},
        {"720", "576", Format16_9, {1024, 576}},
        {"720", "576", Format1_1, {720, 576}},
        {"????", "540", Format1_1, {720, 540}},  // width that does not parse: the frame's
        {"1920", "1080", FormatAuto, {720, 1080}},
        {"720", "????", Format16_9, {720, 576}},  // height that does not parse: the frame's size
        {"720", "0", Format4_3, {720, 576}},
        {"720", "-576", Format4_3, {720, 576}},
        {"720", "99999", Format4_3, {720, 576}},
        {"720", "200", Format16_9, {356, 200}},  // round(355.56)
        {"720", "3", Format4_3, {4, 3}},
        {"720", "9", Format16_9, {16, 9}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhotoSize(frame, QString::fromLatin1(c.largeur), QString::fromLatin1(c.hauteur), c.format), c.size)
            << c.largeur << "x" << c.hauteur << " format " << c.format;
}

TEST(Photo, SavedAsAJpegOfThePanelsSize) {
    QTemporaryDir dir;
    QString path;
    const QImage frame = quarters(720, 576);
    // An empty string means success; the full path of the saved file comes back through the last
    // argument.
    EXPECT_EQ(
        TakePhoto(frame, QStringLiteral("720"), QStringLiteral("576"), Format16_9, dir.path(), QTime(14, 5, 9), &path),
        QString());
    EXPECT_EQ(path, dir.filePath(QStringLiteral("photoT140509.JPG")));
    // The 720 x 576 frame is stretched to the 16:9 size 1024 x 576, so its red quarter still
    // covers (100, 100) and its white quarter (900, 500).
    EXPECT_EQ(probedSize(path), QSize(1024, 576));
    const QImage saved = LoadJpegFile(path);
    EXPECT_TRUE(near(saved.pixel(100, 100), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(saved.pixel(900, 500), qRgb(255, 255, 255)));

    // The same second overwrites; the frame's own size without a height.
    EXPECT_EQ(TakePhoto(quarters(640, 360), QStringLiteral("????"), QStringLiteral("????"), Format4_3, dir.path(),
                        QTime(14, 5, 9)),
              QString());
    EXPECT_EQ(probedSize(path), QSize(640, 360));

    // A null frame returns the bare message and writes no file. A directory that does not exist
    // returns the same message followed by more text.
    EXPECT_EQ(TakePhoto(QImage(), {}, {}, Format4_3, dir.path(), QTime(14, 5, 10)), QStringLiteral("PB photo!"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("photoT140510.JPG"))));
    EXPECT_TRUE(TakePhoto(frame, {}, {}, Format4_3, dir.filePath(QStringLiteral("missing")), QTime(1, 2, 3))
                    .startsWith(QStringLiteral("PB photo! ")));
}

TEST(PhotoTimer, IntervalChoiceAndTicks) {
    struct Case {
        const char* text;
        int ms;
        const char* after;
    };
    // A digit from 1 to 9 is that many seconds, 0 is raised to 1 second, and empty or non-digit
    // text gives 3 seconds. The text comes back as the value actually used.
    const Case cases[] = {{"0", 1000, "1"}, {"1", 1000, "1"}, {"5", 5000, "5"}, {"9", 9000, "9"},
                          {"", 3000, "3"},  {"x", 3000, "3"}, {"-", 3000, "3"}};
    for (const auto& c : cases) {
        const auto i = PhotoTimer::setVitesseCapture(QString::fromLatin1(c.text));
        EXPECT_EQ(i.ms, c.ms) << c.text;
        EXPECT_EQ(i.text, QString::fromLatin1(c.after)) << c.text;
    }

    PhotoTimer timer;
    EXPECT_FALSE(timer.enabled());
    // Any choice other than stop enables the timer without a size string, and each tick then asks
    // for a snapshot at the interval read from the text passed to it.
    for (const int choice : {ImageVideo, ImageQSL, ImageAuto}) {
        const auto effect = timer.ButtonChoixImageClick(choice);
        EXPECT_TRUE(effect.timerEnabled);
        EXPECT_FALSE(effect.SizeString);
        const auto tick = timer.tmrUpdatePhoto(QStringLiteral("2"));
        EXPECT_TRUE(tick.snapshot);
        EXPECT_EQ(tick.interval.ms, 2000);
    }
    // Stop disables the timer, resets the size string to 00000, and later ticks ask for no
    // snapshot.
    const auto stop = timer.ButtonChoixImageClick(ImageStop);
    EXPECT_FALSE(stop.timerEnabled);
    EXPECT_EQ(stop.SizeString, QStringLiteral("00000"));
    EXPECT_FALSE(timer.tmrUpdatePhoto(QStringLiteral("2")).snapshot);

    // A report is wanted only for a choice other than stop when the flag is also true.
    EXPECT_FALSE(PictureReportWanted(ImageStop, true));
    EXPECT_FALSE(PictureReportWanted(ImageVideo, false));
    EXPECT_TRUE(PictureReportWanted(ImageAuto, true));
}

TEST(TimerPicture, SourceAndGeometry) {
    // Video and QSL ignore both flags. Auto picks the video only when both flags are true and the
    // card otherwise, and stop picks no source.
    EXPECT_EQ(SnapshotSourceFor(ImageVideo, false, false), SourceVideo);
    EXPECT_EQ(SnapshotSourceFor(ImageQSL, true, true), SourceQSL);
    EXPECT_EQ(SnapshotSourceFor(ImageAuto, true, false), SourceQSL);
    EXPECT_EQ(SnapshotSourceFor(ImageAuto, false, true), SourceQSL);
    EXPECT_EQ(SnapshotSourceFor(ImageAuto, true, true), SourceVideo);
    EXPECT_EQ(SnapshotSourceFor(ImageStop, true, true), SourceNone);

    struct Case {
        SnapshotSource source;
        int format;
        const char* largeur;
        const char* hauteur;
        int width;
        int panelWidth;
    };
    // Every bitmap is 192 high; its width is 192 times the aspect. 4:3 gives 256, 16:9 gives 341
    // (from 341.33), and the QSL card is 341 whatever the format. Auto and 1:1 use the typed
    // sizes: 720 x 576 gives 240. The panel adds 8 to the width and is 220 high.
    const Case cases[] = {
        {SourceQSL, Format4_3, "720", "576", 341, 349},
        {SourceVideo, Format4_3, "1920", "1080", 256, 264},
        {SourceVideo, Format16_9, "720", "576", 341, 349},
        {SourceVideo, FormatAuto, "720", "576", 240, 248},
        {SourceVideo, FormatAuto, "1920", "1080", 341, 349},
        {SourceVideo, Format1_1, "720", "????", 240, 248},  // height 576
        {SourceVideo, Format1_1, "720", "0", 240, 248},
        {SourceVideo, Format1_1, "????", "1080", 256, 264},
        {SourceVideo, FormatAuto, "8192", "1", 8192, 8200},  // held to the largest side
    };
    for (const auto& c : cases) {
        const PictureGeometry g =
            TimerPictureGeometry(c.source, c.format, QString::fromLatin1(c.largeur), QString::fromLatin1(c.hauteur));
        EXPECT_EQ(g.bitmap, QSize(c.width, 192)) << c.largeur << "x" << c.hauteur << " format " << c.format;
        EXPECT_EQ(g.panel, QSize(c.panelWidth, 220));
        EXPECT_EQ(g.imagePosition, QPoint(4, 20));
    }
}

TEST(TimerPicture, VideoFrameOrQslCard) {
    QTemporaryDir dir;
    QImage builtIn(100, 50, QImage::Format_RGB32);
    builtIn.fill(Qt::blue);
    // The QSL geometry ignores the typed sizes, so empty strings are enough here.
    const auto qsl = TimerPictureGeometry(SourceQSL, Format4_3, {}, {});

    // No file: the built-in card.
    QImage picture = TimerPicture(SourceQSL, qsl, {}, dir.path(), builtIn);
    // With no card file the built-in 100 x 50 card is stretched to the 341 x 192 bitmap.
    ASSERT_EQ(picture.size(), QSize(341, 192));
    EXPECT_TRUE(near(picture.pixel(170, 96), qRgb(0, 0, 255)));

    // The card's file, named in another letter case.
    QImage card(200, 100, QImage::Format_RGB32);
    card.fill(Qt::yellow);
    // The file is looked up whatever its letter case, so this upper-case extension is still found.
    writeFile(dir.filePath(QStringLiteral("varkenqsl.JPG")), EncodeJpeg(card, 90));
    picture = TimerPicture(SourceQSL, qsl, {}, dir.path(), builtIn);
    EXPECT_TRUE(near(picture.pixel(170, 96), qRgb(255, 255, 0)));

    // A file that is no JPEG, or one whose header claims a huge picture: the built-in card.
    for (const QByteArray& unusable : {QByteArray("garbage"), claiming({65500, 65500})}) {
        writeFile(dir.filePath(QStringLiteral("varkenqsl.JPG")), unusable);
        picture = TimerPicture(SourceQSL, qsl, {}, dir.path(), builtIn);
        EXPECT_TRUE(near(picture.pixel(170, 96), qRgb(0, 0, 255)));
    }

    const auto video = TimerPictureGeometry(SourceVideo, Format16_9, {}, {});
    // The video frame is stretched into the bitmap, so its quarters stay in their corners.
    picture = TimerPicture(SourceVideo, video, quarters(720, 576), dir.path(), builtIn);
    ASSERT_EQ(picture.size(), QSize(341, 192));
    EXPECT_TRUE(near(picture.pixel(40, 40), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(picture.pixel(300, 40), qRgb(0, 255, 0)));
    // A null video frame gives a null picture; there is no fallback for the video source.
    EXPECT_TRUE(TimerPicture(SourceVideo, video, {}, dir.path(), builtIn).isNull());
}

TEST(PictureReport, DocumentByteForByte) {
    // The video source uses neither the directory nor the built-in card, so both are left empty.
    const QImage picture =
        TimerPicture(SourceVideo, TimerPictureGeometry(SourceVideo, Format4_3, {}, {}), quarters(720, 576), {}, {});
    PictureReportValues v;
    v.Station_ID = QStringLiteral("42");
    v.OM_ID = QStringLiteral("F4XYZ");
    v.ForumPassword = QStringLiteral("Kelpmint");
    v.ProgramRcvTxt = QStringLiteral("QO-100 Beacon");
    v.InfoProgramTxt = QStringLiteral("AMSAT-DL & BATC");
    v.largeurTxt = QStringLiteral("720");
    v.hauteurTxt = QStringLiteral("576");
    v.mskVideoPid = QStringLiteral("00256");
    v.ChoixCodecVideo = 1;
    v.VideoCodec = QStringLiteral("Mpeg1");  // the stream's; the choice decides
    v.AudioCodec = QStringLiteral("AAC");
    v.RgFormat = Format4_3;
    v.jpeg = EncodeJpeg(picture, PictureReportQuality);
    const PictureReport r = BuildPictureReport(v);
    // A codec choice of 1 names H264 whatever the stream reports; a choice of -1 keeps the
    // stream's codec.
    EXPECT_EQ(r.VideoCodec, QStringLiteral("H264"));
    // The document has no whitespace between elements and ends in one newline. Text is escaped, as
    // the ampersand in the station details shows, and the JPEG goes base64-encoded inside a CDATA
    // section.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><VarkenReport><Station_ID>42</Station_ID>"
        "<OM_ID>F4XYZ</OM_ID><ForumPassword>Kelpmint</ForumPassword><RcvStationID>QO-100 Beacon</RcvStationID>"
        "<RcvStationQTH>AMSAT-DL &amp; BATC</RcvStationQTH><Image><Width>720</Width><Height>576</Height>"
        "<Format>4:3</Format><PidVideo>00256</PidVideo><CodageVideo>H264+AAC</CodageVideo><Data><![CDATA[" +
        v.jpeg.toBase64() + "]]></Data></Image></VarkenReport>\n";
    EXPECT_EQ(r.xml, expected);
    EXPECT_TRUE(xmlIsValid(r.xml));

    // The picture it carries is the 256 x 192 picture.
    QTemporaryDir dir;
    // The 9 skips the nine characters of <![CDATA[; base64 never contains ]]>, so its first
    // occurrence ends the data.
    const int start = r.xml.indexOf("<![CDATA[") + 9;
    const QByteArray data = QByteArray::fromBase64(r.xml.mid(start, r.xml.indexOf("]]>") - start));
    EXPECT_EQ(data, v.jpeg);
    writeFile(dir.filePath(QStringLiteral("report.jpg")), data);
    // The picture carried is the 4:3 video bitmap, 256 x 192.
    EXPECT_EQ(probedSize(dir.filePath(QStringLiteral("report.jpg"))), QSize(256, 192));

    // The format: "4:3" only for the video in 4/3; the QSL card is "16:9".
    v.source = SourceQSL;
    // The QSL source reports 16:9 even though the format field still holds 4:3.
    EXPECT_TRUE(BuildPictureReport(v).xml.contains("<Format>16:9</Format>"));
    v.source = SourceVideo;
    v.RgFormat = FormatAuto;
    // Auto also reports 16:9; only a 4:3 video reports 4:3.
    EXPECT_TRUE(BuildPictureReport(v).xml.contains("<Format>16:9</Format>"));
    v.ChoixCodecVideo = -1;
    EXPECT_TRUE(BuildPictureReport(v).xml.contains("<CodageVideo>Mpeg1+AAC</CodageVideo>"));
}
