#pragma once
// The window's side of the reports: the web and save switches with the report thread and the
// data log, the counters they show, the antenna edits, the photo button and the picture timer
// over the video panel, and the receiver of the remote tuning messages with its list, its
// "Apply" button and its timer. Controls are reached by their inventory names.

#include "reports/picture_report.h"
#include "reports/reception_report.h"
#include "reports/tuning_messages.h"
#include "reports/web_reports.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class TfrmMain;

namespace app {

class ReportsGlue : public QObject, public reports::ReportWindow, public reports::TuningMessageWindow {
public:
    explicit ReportsGlue(TfrmMain& window);
    ~ReportsGlue() override;

    // Values the reports carry that no control shows: the C/N and constellation of the quality
    // displays; the preset applied last, which the presets' owner sets.
    struct Figures {
        std::function<int32_t()> CnX10;
        std::function<std::array<int32_t, 16>()> ConstellI;
        std::function<std::array<int32_t, 16>()> ConstellQ;
        std::function<int()> LastFreqPreset;  // 0: no preset applied yet
    } figures;
    // The program list's mskPidChange, run by a station message after it writes the PIDs;
    // its owner sets it when the window is made.
    std::function<void()> mskPidChange;

    // Start-up step 24, before the settings load that applies the switches: the counts of a
    // new run. The report host is the settings load's, taken by XMLClick.
    void readSettings();
    // The search mode changed: the message fields and MemoStation emptied.
    void clearRemoteMessages();
    // The [WebMonitoring] texts as the settings load keeps them, the antenna as its edits show it.
    reports::ReportSettings reportSettings() const;

    // Start-up step 30 (SetUDPClientmulticast): the receiver of the tuning messages.
    bool startMessageReceiver();
    // Start-up step 36: the photo button waits for the stream.
    void disablePhotoButton();

    // XMLClick: the two switches applied to the report thread and the data log.
    void XMLClick();
    // AskPhoto; tmrUpdatePhoto; btnSnapshotClick.
    void AskPhoto();
    void tmrUpdatePhoto();
    void btnSnapshotClick();

    reports::WebReports& webReports() { return *web_; }
    reports::TuningMessages& tuningMessages() { return *messages_; }
    reports::SnapshotSource SnapshotSource() const { return snapshotSource_; }

    // ReportWindow
    reports::ReportControls reportControls() override;
    void setSizeMemStream(const QString& text) override;
    void setNbWebErrTxt(const QString& text) override;
    void setTxtErrorNumber(const QString& text) override;
    void setSizeString(const QString& text) override;
    void switchWebReportsOff() override;
    void stopPictureReports() override;
    void addMemo1Line(const QString& line) override;

    // TuningMessageWindow
    int searchMode() override;
    void selectSearchMode(int item) override;
    void addMemoStationLines(const QStringList& lines) override;
    bool autoApply() override;
    reports::LnbSupplyState lnbSupply() override;
    void applyTuningSteps(const reports::TuningSteps& steps) override;
    // The photo timer's period from VitesseCaptureTxt.
    void setVitesseCapture();

private:
    void wire();
    void ButtonChoixImageClick();
    void VoirPhotos();
    void XMLImageMsgCreate(const QByteArray& jpeg);
    QImage videoFrame() const;
    // The QSL card of the callsign (Image2), shown when "VarkenQSL.jpg" is not beside the program.
    QImage builtInQsl();
    void setLabel(const char* name, const QString& text);
    void showMemoStationCount();

    TfrmMain& w_;
    std::unique_ptr<reports::WebReports> web_;
    std::unique_ptr<reports::TuningMessages> messages_;
    reports::PhotoTimer photoTimer_;
    reports::SnapshotSource snapshotSource_ = reports::SourceNone;
    // Set while the report thread's switch-off sets the web switch: its handler stays out.
    bool switchingOff_ = false;
};

}  // namespace app
