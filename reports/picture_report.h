#pragma once
// Photos of the video picture and the picture report: a photo is the frame saved as a JPEG
// (quality 100); the photo timer makes a small picture of the video or of the QSL card every
// few seconds and, with the web switch on, wraps it (JPEG quality 80, base64) into a picture
// report for the companion service.

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTime>
#include <optional>

namespace reports {

// Items of the "Image" group and of the picture format group RgFormat.
enum ImageChoice { ImageVideo = 0, ImageQSL = 1, ImageAuto = 2, ImageStop = 3 };
enum PictureFormat { Format4_3 = 0, Format16_9 = 1, Format1_1 = 2, FormatAuto = 3 };
// SnapshotSource.
enum SnapshotSource : uint8_t { SourceVideo = 0, SourceQSL = 1, SourceNone = 3 };

constexpr int PhotoQuality = 100;
constexpr int PictureReportQuality = 80;
constexpr const char* QslPictureName = "VarkenQSL.jpg";

// --- Photo file (AskPhoto) ---

// CaptureDir + "photoT" + HHMMSS + ".JPG".
QString PhotoFileName(const QString& captureDir, const QTime& now);
// The photo's size: the frame's, or height hauteurTxt with the width of the picture format.
QSize PhotoSize(const QSize& frame, const QString& largeurTxt, const QString& hauteurTxt, int RgFormat);
// The photo's JPEG bytes; empty without a frame.
QByteArray MakePhoto(const QImage& frame, const QString& largeurTxt, const QString& hauteurTxt, int RgFormat);
// Makes and saves the photo; the Memo1 line of a failure ("PB photo!" without a frame), or
// an empty text when the file was written (its path in *path).
QString TakePhoto(const QImage& frame, const QString& largeurTxt, const QString& hauteurTxt, int RgFormat,
                  const QString& captureDir, const QTime& now, QString* path = nullptr);

// --- Photo timer ---

class PhotoTimer {
public:
    struct Interval {
        int ms;
        QString text;  // written back into VitesseCaptureTxt
    };
    // setVitesseCapture: a digit d gives d s (0 gives 1 s), anything else 3 s.
    static Interval setVitesseCapture(const QString& VitesseCaptureTxt);

    // ButtonChoixImageClick: the timer runs unless "Stop"; "Stop" shows "00000" in SizeString.
    struct ChoiceEffect {
        bool timerEnabled;
        std::optional<QString> SizeString;
    };
    ChoiceEffect ButtonChoixImageClick(int ChoixImage);

    // tmrUpdatePhoto: the next period, and whether to place the photo panel and make a timer
    // picture (not while "Stop").
    struct Tick {
        Interval interval;
        bool snapshot;
    };
    Tick tmrUpdatePhoto(const QString& VitesseCaptureTxt) const;

    bool enabled() const { return choice_ != ImageStop; }
    int choice() const { return choice_; }

private:
    int choice_ = ImageStop;
};

// --- Timer picture (btnSnapshotClick) ---

SnapshotSource SnapshotSourceFor(int ChoixImage, bool bytesReceived, bool graphOn);

struct PictureGeometry {
    QSize bitmap;  // the picture and Image1
    QSize panel;   // PanelPhoto
    QPoint imagePosition{4, 20};
};
PictureGeometry TimerPictureGeometry(SnapshotSource source, int RgFormat, const QString& largeurTxt,
                                     const QString& hauteurTxt);

// The timer picture of a source: the video frame through a full-size JPEG, or the QSL card
// ("VarkenQSL.jpg" found in qslDirectory without regard to letter case, else the built-in
// picture), stretched onto the bitmap. Null for the video without a frame.
QImage TimerPicture(SnapshotSource source, const PictureGeometry& geometry, const QImage& frame,
                    const QString& qslDirectory, const QImage& builtInQsl);

// --- Picture report (XMLImageMsgCreate) ---

struct PictureReportValues {
    QString Station_ID;
    QString OM_ID;
    QString ForumPassword;
    QString ProgramRcvTxt;
    QString InfoProgramTxt;
    QString largeurTxt;
    QString hauteurTxt;
    QString mskVideoPid;
    int ChoixCodecVideo = 0;
    QString VideoCodec;  // the current program's, replaced by the codec choice
    QString AudioCodec;
    int RgFormat = Format4_3;
    SnapshotSource source = SourceVideo;
    QByteArray jpeg;  // the report picture, quality 80
};

struct PictureReport {
    QByteArray xml;
    QString VideoCodec;  // as the codec choice set it
};
PictureReport BuildPictureReport(const PictureReportValues& values);

// Whether a picture report is posted: not while "Stop", and only with the web switch on.
inline bool PictureReportWanted(int ChoixImage, bool webOn) { return ChoixImage != ImageStop && webOn; }

}  // namespace reports
