// The reports through the window on the emulated box: the web switch posting what the window
// shows to a PHP server, the save switch writing the data log, photos and picture reports of
// the video panel, and tuning messages sent by socat to the multicast group and applied to
// the tuning controls. Every case opens sockets: they run inside the private namespace.

#include "app/control_widgets.h"
#include "app/main_window.h"
#include "app/quality_glue.h"
#include "app/settings_glue.h"
#include "app/receiver_glue.h"
#include "controls/flat_check_box.h"
#include "controls/gradient_button.h"
#include "controls/led.h"
#include "emulator/box_state.h"
#include "platform/clock.h"
#include "reports/jpeg.h"
#include "stream/ts_recording.h"
#include "stream/video_panel.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"
#include "support/report_peers.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QUdpSocket>
#include <fstream>

using app::ImageButton;
using app::RadioGroup;

namespace {

// Paints the left half red and the right half blue; the right fill starts at w / 2 and is w - w /
// 2 wide, so an odd width is covered to the last column (w = 5: two red columns, then three blue).
QImage quarters(int w, int h) {
    QImage frame(w, h, QImage::Format_RGB32);
    QPainter p(&frame);
    p.fillRect(0, 0, w / 2, h, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    return frame;
}

// Each test gets a fresh window whose current folder is its own temporary directory. clock_ comes
// before useClock_ because members are built in declaration order and useClock_ is built from
// clock_. workDir_ comes before window_, so the folder is destroyed after the window.
class ReportsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip returns from SetUp before previousDir_ is set, and TearDown still runs; that is
        // why TearDown checks previousDir_ for emptiness before changing folder.
        SKIP_OUTSIDE_PRIVATE_NET();
        previousDir_ = QDir::currentPath();
        // The folder is changed before the window is created, so files the window writes under
        // relative names land in workDir_. The data log tests look for them there.
        QDir::setCurrent(workDir_.path());
        window_ = std::make_unique<TfrmMain>();
        ASSERT_TRUE(window_->FormCreate({}));
        glue_ = window_->reportsGlue.get();
        // These timeouts are written after FormCreate, so they replace whatever FormCreate put
        // into the web report state.
        glue_->webReports().state().timeouts = {1000, 1500};
    }
    void TearDown() override {
        // The window is destroyed while the temporary folder is still current. Only then is the
        // previous folder restored.
        window_.reset();
        if (!previousDir_.isEmpty())
            QDir::setCurrent(previousDir_);
    }

    template <class T>
    T* c(const char* name) const {
        // Looks a control up by its object name and type. The tests dereference the result without
        // checking it, so a wrong name crashes the case.
        return window_->control<T>(name);
    }
    QString text(const char* name) const { return c<QLabel>(name)->text(); }
    // Splitting keeps empty parts, so an empty memo gives one empty string, and last() in the
    // tests still has an element to return.
    QStringList memo1() const { return window_->Memo1->toPlainText().split(QLatin1Char('\n')); }

    // The callsign and locator as a settings load keeps them, and the report host.
    void settings(const QString& reportHost) {
        // Writes into the settings state directly instead of loading a file. An empty host, as the
        // data log test passes, leaves no report host.
        app::SettingsState& s = window_->settingsGlue->settings();
        s.converted.callsign = QStringLiteral("F4XYZ");
        s.ini.Locator = QStringLiteral("JN18du");
        s.ini.ReportHost = reportHost;
    }
    // What the measurement shows on a DVB-S2 lock.
    void showFigures() {
        // The mode first: its change retunes, and a retune clears what the carrier before showed.
        c<RadioGroup>("DVBmodeRg")->setItemIndex(1);  // the settings start in DVB-S
        c<QLineEdit>("mskFrequency")->setText(QStringLiteral("01255000"));
        window_->streamState.SymbolRateKs = 2000;
        c<QLabel>("StNoise")->setText(QStringLiteral("12.5dB"));
        // CnX10 is set to 125 here and again below. Together with -48 and 3, it is what the data
        // log line expects as its third to fifth fields: -48,125,3.
        dynamic_cast<app::QualityGlue&>(*window_->qualityDisplays).qualityState().CnX10 = 125;
        c<app::Gauge>("MeterLevel1")->setValue(-48);  // the meter's own range holds it
        // 3 is the fifth field of each data log line.
        c<app::ProgressBar>("GgVber")->setValue(3);
        c<QLabel>("StAGC1Unit")->setText(QStringLiteral("812 U"));
        c<QLabel>("DemodStateTxt")->setText(QStringLiteral("DVB-S2"));
        // The three zero error counts are part of the figures the reports are built from.
        for (const char* name : {"NbErr1Txt", "NbErr2Txt", "NbErr3Txt"})
            c<QLabel>(name)->setText(QStringLiteral("0"));
        c<QLabel>("FecTxt")->setText(QStringLiteral("QPSK  2/3 S P"));
        for (const char* name : {"zLedCarrier", "zLedSync", "zLedTSdataStatus"})
            c<ctl::TzLed>(name)->SetLEDColor(ctl::lctGreen);
        // The C/N and the constellation as the quality displays and the sampler left them.
        c<QTimer>("TmrConstell")->stop();
        receiver::QualityState& q = dynamic_cast<app::QualityGlue&>(*window_->qualityDisplays).qualityState();
        q.CnX10 = 125;
        // From I = 100 and Q = -128, the web report expects the point I="75" Q="-96", each three
        // quarters of the raw value.
        q.constellation.ConstellI[0] = 100;
        q.constellation.ConstellQ[0] = -128;
    }

    platform::VirtualClock clock_;
    platform::ScopedClock useClock_{clock_};
    testsupport::ScopedNotifier notifier_;
    testsupport::InstalledBox box_;
    QTemporaryDir workDir_;
    QString previousDir_;
    std::unique_ptr<TfrmMain> window_;
    // Borrowed from window_; it is only valid until TearDown resets the window.
    app::ReportsGlue* glue_ = nullptr;
};

}  // namespace

TEST_F(ReportsWindowTest, WebSwitchPostsWhatTheWindowShows) {
    PhpReportServer server;
    settings(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
    showFigures();
    c<QLineEdit>("DirAntenne")->setText(QStringLiteral("NE 45"));
    // The tag is the switch state: 1 starts the report thread, and 0 stops it. The web error test
    // reads tag() == 0 as the switch having gone off.
    c<ImageButton>("WebOnOffBtn")->setTag(1);
    // Two posts are awaited, so the body can be checked to be the same on repeated cycles while
    // nothing on the window changes.
    ASSERT_TRUE(waitFor([&] { return server.requestCount() >= 2; }, 5000));

    const reports::ReportControls shown = glue_->reportControls();
    // The expected report is rebuilt from the same controls after the posts. It equals the posted
    // body only because the controls were not touched in between.
    const QByteArray expected = reports::BuildReceptionReport(shown, reports::ReadFormValues(shown), {}).xml;
    EXPECT_TRUE(server.head(0).startsWith("POST /helmsark-ihm/helmsark-set.php HTTP/1.1\n"))
        << server.head(0).toStdString();
    EXPECT_TRUE(server.head(0).contains("\nContent-Type: multipart/form-data\n")) << server.head(0).toStdString();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(server.body(i), expected);
    EXPECT_TRUE(xmlIsValid(expected));
    // The start-up applied frequency preset 1, whose value is the frequency shown: its text.
    for (const char* element :
         {"<Freq>1255Mhz</Freq>", "<SR>2000 kS</SR>", "<MER>12.5dB</MER>", "<RFLevel>-48</RFLevel>",
          "<Locator>JN18du</Locator>", "<OM_ID>F4XYZ</OM_ID>", "<DirAntenne>NE 45</DirAntenne>",
          "<VitErr>LDPC_0</VitErr>", "<Constellations><IQPos I=\"75\" Q=\"-96\"/><IQPos I=\"0\" Q=\"0\"/>"})
        EXPECT_TRUE(expected.contains(element)) << element;
    // The label gives the posted report's size in bytes. It is polled because it may change only
    // after a post completes.
    EXPECT_TRUE(waitFor([&] { return text("SizeMemStream") == QString::number(expected.size()); }, 2000));
    EXPECT_EQ(text("NbWebErrTxt"), QStringLiteral("0"));

    c<ImageButton>("WebOnOffBtn")->setTag(0);
    EXPECT_FALSE(glue_->webReports().threadRunning());
    // Turning the switch off stops the thread and puts the dashes back in place of the size.
    EXPECT_EQ(text("SizeMemStream"), QStringLiteral("----------"));
}

TEST_F(ReportsWindowTest, WithoutAHostNothingIsPostedAndOneLineLogged) {
    // settings() is not called, so the report host is whatever start-up left; the test expects
    // that to be none.
    c<ImageButton>("WebOnOffBtn")->setTag(1);
    runEventsFor(3 * reports::TWebThread::CycleMs);
    // Switching saving on restarts the thread. The count of 1 below shows that the missing host is
    // logged once across both runs, not once per run or per cycle.
    c<ImageButton>("SaveOnOffBtn")->setTag(1);  // a restart of the thread
    runEventsFor(2 * reports::TWebThread::CycleMs);
    EXPECT_EQ(memo1().count(QString::fromLatin1(reports::NoReportHostLine)), 1);
    EXPECT_EQ(text("NbWebErrTxt"), QStringLiteral("0"));
}

TEST_F(ReportsWindowTest, HostNotFoundFiveTimesSwitchesTheWebSwitchOff) {
    // A name under the reserved .invalid domain never resolves, so every post attempt fails at the
    // lookup.
    settings(QStringLiteral("report-host.invalid"));
    c<ImageButton>("WebOnOffBtn")->setTag(1);
    // Up to 6000 ms are allowed, enough for five failed attempts at the shortened timeouts set in
    // SetUp.
    ASSERT_TRUE(waitFor([&] { return c<ImageButton>("WebOnOffBtn")->tag() == 0; }, 6000));
    EXPECT_TRUE(waitFor([&] { return text("NbWebErrTxt") == QStringLiteral("5"); }, 2000))
        << text("NbWebErrTxt").toStdString();
    EXPECT_EQ(text("TxtErrorNumber"), QStringLiteral("11001"));
    // Only the switch goes off: the thread runs on and posts no more.
    EXPECT_TRUE(glue_->webReports().threadRunning());
    // Two more cycles with the switch off must leave the error count at 5, which shows that no
    // further post was tried.
    runEventsFor(2 * reports::TWebThread::CycleMs);
    EXPECT_EQ(glue_->webReports().state().WebErrorCount.load(), 5);
}

TEST_F(ReportsWindowTest, SaveSwitchWritesTheDataLog) {
    settings({});
    showFigures();
    c<ImageButton>("SaveOnOffBtn")->setTag(1);
    // The log name is callsign, then six date and time fields, then .txt, for example
    // F4XYZ_VarkenData_05_03_2024_14h07mn09s.txt.
    const QString name = glue_->webReports().state().dataLog.name();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^F4XYZ_VarkenData_\\d\\d_\\d\\d_\\d{4}_\\d\\dh\\d\\dmn\\d\\ds\\.txt$"))
            .match(name)
            .hasMatch())
        << name.toStdString();
    QFile file(workDir_.filePath(name));
    // Three lines or more.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(file.fileName()).size() > 150; }, 3000));
    c<ImageButton>("SaveOnOffBtn")->setTag(0);
    EXPECT_FALSE(glue_->webReports().threadRunning());

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    // Stopping leaves the log ending on an empty line, so it ends with two CRLF pairs.
    EXPECT_TRUE(log.endsWith("\r\n\r\n"));
    // trimmed() drops the trailing CRLFs, so the last split part is not empty. Splitting on '\n'
    // leaves '\r' on every line but the last, hence the optional \r in the pattern.
    const QList<QByteArray> lines = log.trimmed().split('\n');
    ASSERT_GE(lines.size(), 2);
    const QRegularExpression line(
        QStringLiteral("^F4XYZ,\\d\\d:\\d\\d:\\d\\d:\\d{3},-48,125,3,LDPC_0,BCH_0,1,1,2/3,1\r?$"));
    for (const QByteArray& l : lines)
        EXPECT_TRUE(line.match(QString::fromUtf8(l)).hasMatch()) << l.toStdString();
    // 11 is the number of comma-separated fields in the pattern above, so every line must parse as
    // a full row.
    EXPECT_EQ(csvRowCount(file.fileName(), 11), lines.size());
}

// The data log and the recording are named from the OM_ID setting by one rule: what a file name
// cannot hold becomes '-', and the log is written in the current folder.
TEST_F(ReportsWindowTest, TheCallsignNamesTheDataLogAndTheRecordingInTheCurrentFolder) {
    QTemporaryDir exeDir;
    const struct {
        const char* omId;
        const char* part;
    } cases[] = {{"F6ABC/P", "F6ABC-P"}, {"/x/e", "-x-e"}, {"../../x", "..-..-x"}, {"F6ABC", "F6ABC"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.omId);
        // The temporary stream is flushed and closed at the end of this statement, before
        // FullInitialisation reads the file from ExeDir.
        std::ofstream(exeDir.filePath("VarkendaleConfig.ini").toStdString())
            << "[WebMonitoring]\nOM_ID=" << k.omId << "\n";
        window_->startupState.ExeDir = exeDir.path();
        window_->settingsGlue->FullInitialisation();
        // Switching on and straight off is enough to create the log file whose name is checked.
        c<ImageButton>("SaveOnOffBtn")->setTag(1);
        const QString name = glue_->webReports().state().dataLog.name();
        c<ImageButton>("SaveOnOffBtn")->setTag(0);
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^%1_VarkenData_\\d\\d_\\d\\d_\\d{4}_\\d\\dh\\d\\dmn\\d\\ds\\.txt$")
                                   .arg(QRegularExpression::escape(QString::fromLatin1(k.part))))
                .match(name)
                .hasMatch())
            << name.toStdString();
        // The file is looked for in workDir_, the current folder, not in exeDir where the settings
        // were read.
        EXPECT_TRUE(QFileInfo::exists(workDir_.filePath(name))) << name.toStdString();
        EXPECT_TRUE(stream::RecordFileName(stream::RecordCallsign(), QDateTime::currentDateTime())
                        .startsWith(QString::fromLatin1(k.part) + QStringLiteral("_")));
    }
    // Sets the recording callsign back after the loop, which left it at the last case's value.
    stream::SetRecordCallsign(QStringLiteral("NO CALL"));
}

TEST_F(ReportsWindowTest, PhotoOfTheVideoPanel) {
    window_->startupState.CaptureDir = workDir_.path();
    const struct {
        const char* hauteurTxt;
        int RgFormat;
        QSize frame;  // none: the panel shows no picture
        QSize photo;
    } cases[] = {
        {"????", 3, {320, 240}, {320, 240}},
        {"240", 1, {320, 240}, {427, 240}},
        {"576", 0, {720, 576}, {768, 576}},
        {"????", 3, {}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.hauteurTxt);
        // Earlier photos are removed, so each case counts only the file its own click writes.
        for (const QString& old : QDir(workDir_.path()).entryList({QStringLiteral("photoT*.JPG")}))
            QFile::remove(workDir_.filePath(old));
        c<QLabel>("hauteurTxt")->setText(QString::fromLatin1(k.hauteurTxt));
        c<RadioGroup>("RgFormat")->setItemIndex(k.RgFormat);
        if (k.frame.isEmpty())
            window_->pnlVideo->fillColor(QColor(0xA4, 0xA0, 0xA0));
        else
            window_->pnlVideo->presentFrame(quarters(k.frame.width(), k.frame.height()));
        c<ctl::TzGradBtn>("ClickPhoto")->OnClick();
        const QStringList photos = QDir(workDir_.path()).entryList({QStringLiteral("photoT*.JPG")});
        if (k.photo.isEmpty()) {
            EXPECT_TRUE(photos.isEmpty());
            EXPECT_EQ(memo1().last(), QStringLiteral("PB photo!"));
            continue;
        }
        ASSERT_EQ(photos.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^photoT\\d{6}\\.JPG$")).match(photos[0]).hasMatch());
        EXPECT_EQ(probedSize(workDir_.filePath(photos[0])), k.photo);
    }
}

TEST_F(ReportsWindowTest, PictureTimerShowsAndPostsTheQslCard) {
    PhpReportServer server;
    settings(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    c<QCheckBox>("VoirPhoto")->setChecked(true);
    c<QLineEdit>("VitesseCaptureTxt")->setText(QStringLiteral("0"));
    // A rate of 0 is raised to 1, and the timer then runs every 1000 ms.
    EXPECT_EQ(c<QLineEdit>("VitesseCaptureTxt")->text(), QStringLiteral("1"));
    EXPECT_EQ(c<QTimer>("TimerPhoto")->interval(), 1000);
    c<RadioGroup>("ChoixImage")->setItemIndex(reports::ImageQSL);
    EXPECT_TRUE(c<QTimer>("TimerPhoto")->isActive());
    // The codec chosen, then the one a program announced: the report takes the choice.
    c<RadioGroup>("ChoixCodecVideo")->setItemIndex(1);
    window_->playback.VideoCodec = QStringLiteral("Mpeg1");
    c<ImageButton>("WebOnOffBtn")->setTag(1);

    // The picture report among the reception reports.
    const auto pictureReport = [&]() -> int {
        for (int i = 0; i < server.requestCount(); ++i)
            if (server.body(i).contains("<Image>"))
                return i;
        return -1;
    };
    ASSERT_TRUE(waitFor([&] { return pictureReport() >= 0; }, 5000));
    const QByteArray xml = server.body(pictureReport());
    EXPECT_TRUE(xmlIsValid(xml));
    EXPECT_TRUE(xml.contains("<OM_ID>F4XYZ</OM_ID>"));
    EXPECT_TRUE(xml.contains("<Format>16:9</Format>"));
    // The codec field is the chosen video codec, H264, then '+' and the first three letters of the
    // audio codec.
    EXPECT_TRUE(xml.contains("<CodageVideo>H264+" + window_->playback.AudioCodec.left(3).toLatin1() + "</CodageVideo>"))
        << xml.left(600).toStdString();
    EXPECT_EQ(window_->playback.VideoCodec, QStringLiteral("H264"));
    // 9 is the length of "<![CDATA[". The base64 picture lies between that opening and the first
    // "]]>".
    const qsizetype from = xml.indexOf("<![CDATA[") + 9;
    const QImage sent = reports::DecodeJpeg(QByteArray::fromBase64(xml.mid(from, xml.indexOf("]]>") - from)));
    // 341 × 192 is 16:9 on a height of 192 (192 × 16 / 9 = 341.3), matching the Format element.
    EXPECT_EQ(sent.size(), QSize(341, 192));
    EXPECT_EQ(glue_->SnapshotSource(), reports::SourceQSL);
    EXPECT_EQ(c<QLabel>("Image1")->pixmap().size(), QSize(341, 192));
    auto* panel = c<QWidget>("PanelPhoto");
    EXPECT_TRUE(panel->isVisibleTo(window_.get()));
    EXPECT_EQ(panel->size(), QSize(349, 220));
    // The photo panel sits 2 pixels to the right of the tuner controls panel.
    EXPECT_EQ(panel->x(), c<QWidget>("PanelCommandesTuner")->geometry().right() + 2);
    EXPECT_TRUE(waitFor([&] { return !text("SizeString").isEmpty(); }, 1000));

    c<RadioGroup>("ChoixImage")->setItemIndex(reports::ImageStop);
    EXPECT_FALSE(c<QTimer>("TimerPhoto")->isActive());
    // Choosing stop halts the timer and puts zeros in the size label.
    EXPECT_EQ(text("SizeString"), QStringLiteral("00000"));
}

TEST_F(ReportsWindowTest, TuningMessagesFromTheGroupAreListedAndApplied) {
    // Step 30 found only the loopback: no receiver.
    EXPECT_TRUE(memo1().contains(QStringLiteral("No Config_Messages IP Interface found!")));
    const quint16 port = freeLoopbackPort();
    app::UdpSettings& udp = window_->settingsGlue->settings().fixed.udp;
    udp.TS_LocalIP = QStringLiteral("127.0.0.1");
    udp.Conf_Port = QString::number(port);
    ASSERT_TRUE(glue_->startMessageReceiver());
    // The group address is fixed; only the port comes from the settings.
    EXPECT_EQ(text("MulticastGroupTxt"), QStringLiteral("231.0.0.1:%1").arg(port));
    c<ctl::TzcCheckBox>("AutoMsgConfigChk")->SetChecked(true);
    // The message sets the search mode to blind, so starting from another mode makes that change
    // visible.
    c<RadioGroup>("Select2ModRg")->setItemIndex(reports::SearchSoloFec);

    // The frequency of the emulated box's tuner on socket A (kHz).
    const auto tunerKHz = [&] {
        // Returns 0 when no connected path uses socket A, which would fail the nearness checks
        // below.
        for (const emu::PathState& p : emu::boxState(*box_).paths)
            if (p.connected && p.socket == 'A')
                return p.tunerKHz;
        return int64_t{0};
    };
    // Away from 1255 MHz, where the start-up's frequency preset 1 tuned.
    c<QLineEdit>("mskFrequency")->setText(QStringLiteral("01300000"));
    window_->receiverGlue->run([](receiver::Tuning& t) { t.mskFrequencyChange(); });
    const int64_t tunedBefore = tunerKHz();

    auto* memoStation = c<QPlainTextEdit>("MemoStation");
    // Ten fields after the header; the symbol rate 250 and DVB-S2 are among them.
    sendDatagram("[GlobalMsg],1255000,0,no,250,no,yes,DVB-S2,A,0,Off", port);
    ASSERT_TRUE(waitFor([&] { return memoStation->toPlainText().contains(QStringLiteral("message applied")); }, 3000));
    const QStringList listed = memoStation->toPlainText().split(QLatin1Char('\n'));
    // 12 lines: the header, one line for each of the ten fields, and the applied line.
    ASSERT_EQ(listed.size(), 12);
    EXPECT_EQ(listed.first(), QStringLiteral("[GlobalMsg]"));
    EXPECT_EQ(listed.last(), QStringLiteral("***  message applied  ***"));
    EXPECT_EQ(c<RadioGroup>("Select2ModRg")->itemIndex(), reports::SearchBlind);
    // Numbers are zero-padded: 1255000 becomes eight digits, "01255000", and 250 becomes five,
    // "00250".
    EXPECT_EQ(c<QLineEdit>("mskFrequency")->text(), QStringLiteral("01255000"));
    EXPECT_EQ(c<QLineEdit>("MskLNBOffset")->text(), QStringLiteral("00000000"));
    EXPECT_EQ(c<QLineEdit>("mskSymbolRate")->text(), QStringLiteral("00250"));
    EXPECT_TRUE(c<ctl::TzcCheckBox>("LowSRcheck")->Checked());
    EXPECT_FALSE(c<ctl::TzcCheckBox>("WideSRScan")->Checked());
    EXPECT_FALSE(c<ctl::TzcCheckBox>("DopplerCheckbox")->Checked());
    EXPECT_EQ(c<RadioGroup>("DVBmodeRg")->itemIndex(), 1);
    EXPECT_EQ(c<RadioGroup>("FplugChoiceRg")->itemIndex(), 0);
    EXPECT_EQ(c<RadioGroup>("Rg22kHz")->itemIndex(), 0);
    // The retune reached the tuner: 1255 MHz, less the offset of a low symbol rate.
    EXPECT_NE(tunerKHz(), tunedBefore);
    EXPECT_NEAR(tunerKHz(), 1255000, 1000);
    EXPECT_EQ(window_->receiverState.FreqRequested, 1255000u);
    EXPECT_FALSE(c<QTimer>("TimerSendMessage")->isActive());

    // Without "auto" the message waits for "Apply".
    c<ctl::TzcCheckBox>("AutoMsgConfigChk")->SetChecked(false);
    sendDatagram("[GlobalMsg],Freq=1280000,Offset=0,no,333,no,no,DVB-S,A,0,Off", port);
    // Without auto, a message adds 11 lines, the header and ten fields, with no applied line: 12 +
    // 11 = 23, which the line counter shows.
    ASSERT_TRUE(waitFor([&] { return memoStation->blockCount() == 12 + 11; }, 3000));
    EXPECT_EQ(text("NblignesStation"), QStringLiteral("23"));
    // 700 ms pass with nothing applied, which shows the message is held until the button is
    // pressed.
    runEventsFor(700);
    EXPECT_EQ(c<QLineEdit>("mskFrequency")->text(), QStringLiteral("01255000"));
    c<ctl::TzGradBtn>("ConfigStationBtn")->OnClick();
    EXPECT_EQ(c<QLineEdit>("mskFrequency")->text(), QStringLiteral("01280000"));
    EXPECT_EQ(c<QLineEdit>("mskSymbolRate")->text(), QStringLiteral("00333"));
    // DVB-S in the message selects mode index 0, against 1 for DVB-S2.
    EXPECT_EQ(c<RadioGroup>("DVBmodeRg")->itemIndex(), 0);
    EXPECT_NEAR(tunerKHz(), 1280000, 1000);

    // With "auto": a missing field is empty (the empty one dropped), a negative number changes
    // nothing, and a header none of the three is applied as a global message after a line.
    c<ctl::TzcCheckBox>("AutoMsgConfigChk")->SetChecked(true);
    const auto applied = [&] { return memoStation->toPlainText().count(QStringLiteral("message applied")); };
    const struct {
        QByteArray datagram;
        QString frequency, symbolRate;
        int64_t tunedKHz;
    } cases[] = {
        {"[GlobalMsg],,1255000", QStringLiteral("01255000"), QStringLiteral("00333"), 1255000},
        {"[GlobalMsg],-1280000,0,no,-2147483648", QStringLiteral("01255000"), QStringLiteral("00333"), 1255000},
        {"[Nonsense],1280000,0,no,250", QStringLiteral("01280000"), QStringLiteral("00250"), 1280000},
    };
    for (const auto& m : cases) {
        SCOPED_TRACE(m.datagram.toStdString());
        // Each case waits for exactly one more applied line, so a case that applied twice or not
        // at all fails here.
        const int before = applied();
        sendDatagram(m.datagram, port);
        ASSERT_TRUE(waitFor([&] { return applied() == before + 1; }, 3000));
        EXPECT_EQ(c<QLineEdit>("mskFrequency")->text(), m.frequency);
        EXPECT_EQ(c<QLineEdit>("mskSymbolRate")->text(), m.symbolRate);
        EXPECT_NEAR(tunerKHz(), m.tunedKHz, 1000);
    }
    // The non-global header was logged in Memo1 before being applied.
    EXPECT_EQ(memo1().last(), QStringLiteral("not Global message"));
}

// A flood of tuning messages, refused and accepted, leaves each log with its latest lines only.
TEST_F(ReportsWindowTest, AFloodOfTuningMessagesKeepsTheLatestLinesOfEachLog) {
    const quint16 port = freeLoopbackPort();
    app::UdpSettings& udp = window_->settingsGlue->settings().fixed.udp;
    udp.TS_LocalIP = QStringLiteral("127.0.0.1");
    udp.Conf_Port = QString::number(port);
    ASSERT_TRUE(glue_->startMessageReceiver());
    c<ctl::TzcCheckBox>("AutoMsgConfigChk")->SetChecked(false);
    c<RadioGroup>("Select2ModRg")->setItemIndex(reports::SearchSoloFec);
    QUdpSocket sender;
    // The interface name "lo" is the Linux name of loopback.
    sender.setMulticastInterface(QNetworkInterface::interfaceFromName(QStringLiteral("lo")));
    const auto send = [&](const QByteArray& datagram) {
        // The whole datagram must go out in one write, or a refusal line would report another
        // length.
        ASSERT_EQ(sender.writeDatagram(datagram, QHostAddress(QStringLiteral("231.0.0.1")), port), datagram.size());
    };
    const int limit = TfrmMain::LogMemoLines;

    // Refused (longer than the receive buffer): batches that each end with a datagram of a
    // length of their own, awaited before the next batch (the socket's buffer holds a few hundred).
    for (int batch = 0; batch * 100 < limit + 100; ++batch) {
        for (int i = 0; i < 99; ++i)
            send(QByteArray(600, 'j'));
        // Lengths run from 520 to 527, all over 512, so every one is refused. Neighbouring batches
        // differ, so each wait matches only its own batch's last line.
        const int length = 520 + batch % 8;
        send(QByteArray(length, 'x'));
        const QString marker = QStringLiteral("refused: %1 bytes, at most 512").arg(length);
        ASSERT_TRUE(waitFor([&] { return memo1().last().endsWith(marker); }, 5000)) << batch;
    }
    const QStringList log = memo1();
    EXPECT_EQ(log.size(), limit);
    // The first kept line is a refusal, so every start-up line has been dropped.
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("Extern. Request refused: ")));

    // Accepted: eleven lines each.
    auto* memoStation = c<QPlainTextEdit>("MemoStation");
    const auto message = [](int n) {
        return QStringLiteral("[GlobalMsg],Freq=%1,Offset=0,no,333,no,no,DVB-S,A,0,Off").arg(1200000 + n).toLatin1();
    };
    // messages × 11 lines is more than the limit: with a limit of 1000 that is 100 messages, 1100
    // lines.
    const int messages = limit / 11 + 10;
    for (int n = 0; n < messages; ++n) {
        send(message(n));
        // Waiting after every twentieth message and the last keeps the socket buffer from
        // overflowing.
        if (n % 20 == 19 || n == messages - 1) {
            const QString freq = QStringLiteral("Freq=%1").arg(1200000 + n);
            ASSERT_TRUE(waitFor(
                [&] {
                    const QStringList lines = memoStation->toPlainText().split(QLatin1Char('\n'));
                    // Without auto the last message fills the last 11 lines: its header is at size
                    // - 11 and its first field at size - 10.
                    return lines.size() >= 11 && lines[lines.size() - 10] == freq;
                },
                5000))
                << n;
        }
    }
    const QStringList listed = memoStation->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(listed.size(), limit);
    // The kept tail is the last message split on commas: the header and its ten fields.
    EXPECT_EQ(listed.mid(limit - 11), QString::fromLatin1(message(messages - 1)).split(QLatin1Char(',')));
    EXPECT_EQ(text("NblignesStation"), QString::number(limit));
}
