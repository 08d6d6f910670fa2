/*
 * Connects the main window's controls to the report machinery. It owns the web-report worker and
 * the tuning-message receiver, and answers their ReportWindow and TuningMessageWindow calls by
 * reading or writing controls looked up by name. wire() routes control changes: the web and save
 * switches go to XMLClick, and the picture choice and capture speed go to the photo timer. Each
 * TimerPhoto tick runs tmrUpdatePhoto, which may take a snapshot, show it and post it. Incoming
 * tuning messages come back as TuningSteps, which applyTuningSteps writes into the tuner controls
 * in order. The figures callbacks supply the quality values that no control shows and fall back to
 * zeros.
 */
#include "app/reports_glue.h"

#include "app/control_widgets.h"
#include "app/main_window.h"
#include "app/quality_glue.h"
#include "app/receiver_glue.h"
#include "app/settings_glue.h"
#include "controls/flat_check_box.h"
#include "controls/gradient_button.h"
#include "controls/led.h"
#include "reports/jpeg.h"
#include "stream/playback_graph.h"
#include "stream/ts_udp.h"
#include "stream/video_panel.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>

namespace app {

namespace {

using reports::TuningControl;

// Converts the UTF-8 text of a tuning step into a QString for the edits and labels.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The QSL card of the program: the callsign on a card of the picture report's size.
QImage drawQslCard(const QString& callsign) {
    QImage card(341, 192, QImage::Format_RGB888);
    // The painter draws straight into the card's pixels, so the returned image holds everything
    // painted below.
    QPainter p(&card);
    // A vertical gradient, dark blue at the top edge and light blue at the bottom edge, fills the
    // whole card.
    QLinearGradient sky(0, 0, 0, card.height());
    sky.setColorAt(0, QColor(20, 40, 120));
    sky.setColorAt(1, QColor(120, 180, 240));
    p.fillRect(card.rect(), sky);
    p.setPen(QColor(255, 200, 0));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
    // The three texts sit in horizontal bands of the 192-pixel height. "QSL" is centred in y
    // 20..102, the callsign in y 80..152 and the footer in y 140..184, so the bands overlap a
    // little.
    p.drawText(card.rect().adjusted(0, 20, 0, -90), Qt::AlignCenter, QStringLiteral("QSL"));
    font.setPixelSize(22);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(card.rect().adjusted(0, 80, 0, -40), Qt::AlignCenter, callsign);
    font.setPixelSize(12);
    font.setBold(false);
    p.setFont(font);
    p.drawText(card.rect().adjusted(0, 140, 0, -8), Qt::AlignCenter, QStringLiteral("Varkendale DVB-S/S2 receiver"));
    return card;
}

}  // namespace

// web_ and messages_ both get this object as their window interface, so their callbacks come back
// to the methods below. messages_ also receives the window's TimerSendMessage timer.
ReportsGlue::ReportsGlue(TfrmMain& window)
    : w_(window),
      web_(std::make_unique<reports::WebReports>(*this, this)),
      messages_(std::make_unique<reports::TuningMessages>(*this, window.control<QTimer>("TimerSendMessage"))) {
    // Defaults that return zeros, so reportControls can always call the figures even when no
    // quality display exists.
    figures.CnX10 = [] { return 0; };
    figures.ConstellI = figures.ConstellQ = [] { return std::array<int32_t, 16>{}; };
    figures.LastFreqPreset = [] { return 0; };
    // Only when the quality display is a QualityGlue do the figures read its live state. The
    // lambdas hold a reference to that state, so it must outlive this object's use of them.
    if (auto* quality = dynamic_cast<QualityGlue*>(window.qualityDisplays.get())) {
        receiver::QualityState& q = quality->qualityState();
        // Copies the 16 atomic samples into a plain array with one load each. Each element is read
        // on its own, so the array is not one atomic snapshot of all 16.
        const auto samples = [](const auto& atomics) {
            std::array<int32_t, 16> values{};
            for (size_t k = 0; k < values.size(); ++k)
                values[k] = atomics[k].load();
            return values;
        };
        figures.CnX10 = [&q] { return q.CnX10.load(); };
        figures.ConstellI = [&q, samples] { return samples(q.constellation.ConstellI); };
        figures.ConstellQ = [&q, samples] { return samples(q.constellation.ConstellQ); };
    }
    // The memory-stream size starts as dashes and the web error count as 0 until the report thread
    // reports otherwise.
    setSizeMemStream(QStringLiteral("----------"));
    setNbWebErrTxt(QStringLiteral("0"));
    // Runs last, so the handlers it connects can rely on web_, messages_ and the figures already
    // existing.
    wire();
}

ReportsGlue::~ReportsGlue() {
    // The workers first: their calls into the window are served or dropped.
    web_->stop();
    // messages_ is destroyed inside the body, after web_ has stopped. web_ itself is destroyed
    // only afterwards, with the other members.
    messages_.reset();
}

void ReportsGlue::wire() {
    // Both switches share this handler. It skips XMLClick while switchWebReportsOff is resetting
    // the web switch, so the report thread's own switch-off does not loop back into it.
    const auto onSwitch = [this] {
        if (!switchingOff_)
            XMLClick();
    };
    onControlChange(w_.control<QObject>("WebOnOffBtn"), onSwitch);
    onControlChange(w_.control<QObject>("SaveOnOffBtn"), onSwitch);

    // Assigning OnClick replaces any handler the button had before.
    w_.control<ctl::TzGradBtn>("ClickPhoto")->OnClick = [this] { AskPhoto(); };
    onControlChange(w_.control<QObject>("ChoixImage"), [this] { ButtonChoixImageClick(); });
    onControlChange(w_.control<QObject>("VitesseCaptureTxt"), [this] { setVitesseCapture(); });
    // Passing this as the context object makes Qt drop the connection when this object is
    // destroyed.
    connect(w_.control<QTimer>("TimerPhoto"), &QTimer::timeout, this, [this] { tmrUpdatePhoto(); });

    w_.control<ctl::TzGradBtn>("ConfigStationBtn")->OnClick = [this] { messages_->ConfigStationBtnClick(); };
}

// Empties the stored message fields and the station memo. The count label is then refreshed and
// shows 0.
void ReportsGlue::clearRemoteMessages() {
    messages_->inbox().MessageFields = {};
    w_.control<QPlainTextEdit>("MemoStation")->clear();
    showMemoStationCount();
}

// --- Settings ---

void ReportsGlue::readSettings() {
    // Resets the web error counter and drops any pending message flag, so a new run starts from
    // zero.
    web_->state().WebErrorCount.store(0);
    messages_->inbox().MessagePending = false;
}

// Mixes three sources: the INI texts, the callsign converted from OM_ID, and the three antenna
// edits as they currently read. The converted callsign fills the third field, which XMLClick and
// the QSL card read as OM_ID. The ini DirectionAntenne and gain keys are not used here.
reports::ReportSettings ReportsGlue::reportSettings() const {
    const SettingsState& s = w_.settingsGlue->settings();
    const auto edit = [this](const char* name) { return w_.control<QLineEdit>(name)->text(); };
    return {s.ini.Version, s.ini.Station_ID,   s.converted.callsign, s.ini.ForumPassword, s.ini.Locator,
            s.ini.Ville,   edit("DirAntenne"), edit("GainAntenne"),  edit("GainPreampli")};
}

// --- Reception reports and data log ---

void ReportsGlue::XMLClick() {
    // The host as the last settings load read it; a running thread keeps the copy it took.
    web_->state().host = reports::ParseReportHost(w_.settingsGlue->settings().ini.ReportHost);
    // Both switch states are read afresh whenever either switch changes, so the worker always gets
    // the current pair.
    web_->XMLClick(w_.control<ImageButton>("WebOnOffBtn")->isOn(), w_.control<ImageButton>("SaveOnOffBtn")->isOn(),
                   reportSettings().OM_ID);
}

reports::ReportControls ReportsGlue::reportControls() {
    const auto text = [this](const char* name) { return w_.control<QLabel>(name)->text(); };
    // An LED counts as on only when its colour is green; any other colour gives false.
    const auto green = [this](const char* name) { return w_.control<ctl::TzLed>(name)->LEDColor() == ctl::lctGreen; };
    reports::ReportControls c;
    c.WebOnOffBtn = w_.control<ImageButton>("WebOnOffBtn")->isOn();
    c.SaveOnOffBtn = w_.control<ImageButton>("SaveOnOffBtn")->isOn();
    c.mskFrequency = w_.control<QLineEdit>("mskFrequency")->text();
    c.BaseBandGainTxt = w_.control<QLineEdit>("BaseBandGainTxt")->text();
    c.StAGC1Unit = text("StAGC1Unit");
    c.MeterLevel1 = w_.control<Gauge>("MeterLevel1")->value();
    c.StNoise = text("StNoise");
    c.GgVber = w_.control<ProgressBar>("GgVber")->value();
    c.DVBmodeRg = w_.control<RadioGroup>("DVBmodeRg")->itemIndex();
    c.DemodStateTxt = text("DemodStateTxt");
    c.NbErr1Txt = text("NbErr1Txt");
    c.NbErr2Txt = text("NbErr2Txt");
    c.NbErr3Txt = text("NbErr3Txt");
    c.FecTxt = text("FecTxt");
    c.zLedCarrierGreen = green("zLedCarrier");
    c.zLedSyncGreen = green("zLedSync");
    c.zLedTSdataStatusGreen = green("zLedTSdataStatus");

    // A negative symbol rate is clamped to 0 before the unsigned cast. For example, -5 becomes 0
    // instead of a huge value.
    c.SymbolRateKs = static_cast<uint32_t>(std::max(0, w_.streamState.SymbolRateKs.load()));
    c.CnX10 = figures.CnX10();
    c.ConstellI = figures.ConstellI();
    c.ConstellQ = figures.ConstellQ();
    c.BoardType = w_.chips.BoardType;
    // The model flags are nonzero integers on the chip record and become plain booleans here.
    c.ModelPlus = w_.chips.ModelPlus != 0;
    c.ModelNamed = w_.chips.ModelNamed != 0;
    c.ModelPro = w_.chips.ModelPro != 0;
    c.LastFreqPreset = figures.LastFreqPreset();
    const auto& presets = w_.settingsGlue->settings().ini.FrequencyPresets;
    // Each frequency preset is copied as its value and text pair, by the same index.
    for (size_t n = 0; n < c.FreqPresets.size(); ++n)
        c.FreqPresets[n] = {presets[n].Value, presets[n].Text};
    c.settings = reportSettings();
    return c;
}

void ReportsGlue::setLabel(const char* name, const QString& text) { w_.control<QLabel>(name)->setText(text); }
void ReportsGlue::setSizeMemStream(const QString& text) { setLabel("SizeMemStream", text); }
void ReportsGlue::setNbWebErrTxt(const QString& text) { setLabel("NbWebErrTxt", text); }
void ReportsGlue::setTxtErrorNumber(const QString& text) { setLabel("TxtErrorNumber", text); }
void ReportsGlue::setSizeString(const QString& text) { setLabel("SizeString", text); }

// Setting the tag may fire the switch's change handler. switchingOff_ keeps that handler from
// calling XMLClick while the tag is set.
void ReportsGlue::switchWebReportsOff() {
    // Tag and picture only: the report thread goes on (the data log with it).
    switchingOff_ = true;
    w_.control<ImageButton>("WebOnOffBtn")->setTag(0);
    switchingOff_ = false;
}

void ReportsGlue::stopPictureReports() { w_.control<RadioGroup>("ChoixImage")->setItemIndex(reports::ImageStop); }

void ReportsGlue::addMemo1Line(const QString& line) { w_.log(line); }

// --- Photos and picture reports ---

QImage ReportsGlue::videoFrame() const {
    // Prefers the frame the video panel already shows. Otherwise the frame is grabbed from the
    // stream.
    if (w_.pnlVideo->hasPicture())
        return w_.pnlVideo->currentFrame();
    return stream::GrabVideoFrame();
}

void ReportsGlue::AskPhoto() {
    // TakePhoto returns an empty string on success. Any other text is a failure message, which is
    // written to the log.
    const QString failure = reports::TakePhoto(
        videoFrame(), w_.control<QLabel>("largeurTxt")->text(), w_.control<QLabel>("hauteurTxt")->text(),
        w_.control<RadioGroup>("RgFormat")->itemIndex(), w_.startupState.CaptureDir, QTime::currentTime());
    if (!failure.isEmpty())
        w_.log(failure);
}

void ReportsGlue::setVitesseCapture() {
    auto* edit = w_.control<QLineEdit>("VitesseCaptureTxt");
    // The interval comes back both as milliseconds for the timer and as normalised text for the
    // edit.
    const auto interval = reports::PhotoTimer::setVitesseCapture(edit->text());
    w_.control<QTimer>("TimerPhoto")->setInterval(interval.ms);
    // The edit is written only when the normalised text differs, so a text already in normal form
    // is not set again by its own change handler.
    if (edit->text() != interval.text)
        edit->setText(interval.text);
}

void ReportsGlue::ButtonChoixImageClick() {
    const auto effect = photoTimer_.ButtonChoixImageClick(w_.control<RadioGroup>("ChoixImage")->itemIndex());
    auto* timer = w_.control<QTimer>("TimerPhoto");
    // start() is called only on an inactive timer, because QTimer::start on a running timer
    // restarts its countdown.
    if (!effect.timerEnabled)
        timer->stop();
    else if (!timer->isActive())
        timer->start();
    // SizeString is optional: the label changes only when the photo timer supplies a new text.
    if (effect.SizeString)
        setSizeString(*effect.SizeString);
}

void ReportsGlue::tmrUpdatePhoto() {
    // The capture speed is re-read on every tick, so an edit takes effect without restarting the
    // timer.
    setVitesseCapture();
    if (w_.control<RadioGroup>("ChoixImage")->itemIndex() == reports::ImageStop)
        return;
    VoirPhotos();
    btnSnapshotClick();
}

void ReportsGlue::VoirPhotos() {
    auto* panel = w_.control<QWidget>("PanelPhoto");
    if (!w_.control<QCheckBox>("VoirPhoto")->isChecked()) {
        panel->hide();
        return;
    }
    const QWidget* tuner = w_.control<QWidget>("PanelCommandesTuner");
    const QWidget* decoding = w_.control<QWidget>("PanelDecodage");
    // Places the panel 1 pixel right of the tuner panel, with its bottom aligned to the decoding
    // panel's bottom. For example, tuner x 10 and width 200 give x 211; decoding y 300 and height
    // 100 with a panel height of 150 give y 250.
    panel->move(tuner->x() + tuner->width() + 1, decoding->y() + decoding->height() - panel->height());
    panel->show();
    panel->raise();
}

void ReportsGlue::btnSnapshotClick() {
    // The source depends on the picture choice, on whether the bytes-received LED carries tag 1,
    // and on whether the graph LED is enabled.
    const bool bytes = w_.control<ImageLed>("LedBytesReceived")->tag() == 1;
    const bool graph = w_.control<ctl::TzLed>("LedGraphe")->Enabled();
    snapshotSource_ = reports::SnapshotSourceFor(w_.control<RadioGroup>("ChoixImage")->itemIndex(), bytes, graph);
    if (snapshotSource_ == reports::SourceNone)
        return;
    const QString largeur = w_.control<QLabel>("largeurTxt")->text();
    const QString hauteur = w_.control<QLabel>("hauteurTxt")->text();
    const auto geometry = reports::TimerPictureGeometry(
        snapshotSource_, w_.control<RadioGroup>("RgFormat")->itemIndex(), largeur, hauteur);
    // A video frame is fetched only for the video source. builtInQsl() is evaluated on every
    // snapshot, so Image2 is redrawn each time.
    const QImage picture = reports::TimerPicture(snapshotSource_, geometry,
                                                 snapshotSource_ == reports::SourceVideo ? videoFrame() : QImage(),
                                                 QDir::currentPath(), builtInQsl());
    // A null picture ends the tick after logging; nothing is shown or posted.
    if (picture.isNull()) {
        w_.log(QStringLiteral("PB photo!"));
        return;
    }
    // The JPEG is encoded before the web switch is checked, and is posted only when that switch is
    // on.
    const QByteArray jpeg = reports::EncodeJpeg(picture, reports::PictureReportQuality);
    auto* panel = w_.control<QWidget>("PanelPhoto");
    panel->resize(geometry.panel);
    auto* image = w_.control<QLabel>("Image1");
    image->setGeometry(QRect(geometry.imagePosition, geometry.bitmap));
    image->setPixmap(QPixmap::fromImage(picture));
    if (w_.control<ImageButton>("WebOnOffBtn")->isOn())
        XMLImageMsgCreate(jpeg);
}

QImage ReportsGlue::builtInQsl() {
    // The card shows the converted callsign and is also shown in Image2.
    const QImage card = drawQslCard(reportSettings().OM_ID);
    w_.control<QLabel>("Image2")->setPixmap(QPixmap::fromImage(card));
    return card;
}

void ReportsGlue::XMLImageMsgCreate(const QByteArray& jpeg) {
    const auto text = [this](const char* name) { return w_.control<QLabel>(name)->text(); };
    // The picture choice is read here for the later PictureReportWanted test.
    const int choice = w_.control<RadioGroup>("ChoixImage")->itemIndex();
    const reports::ReportSettings settings = reportSettings();
    reports::PictureReportValues v;
    v.Station_ID = settings.Station_ID;
    v.OM_ID = settings.OM_ID;
    v.ForumPassword = settings.ForumPassword;
    v.ProgramRcvTxt = text("ProgramRcvTxt");
    v.InfoProgramTxt = text("InfoProgramTxt");
    v.largeurTxt = text("largeurTxt");
    v.hauteurTxt = text("hauteurTxt");
    v.mskVideoPid = w_.control<QLineEdit>("mskVideoPid")->text();
    v.ChoixCodecVideo = w_.control<RadioGroup>("ChoixCodecVideo")->itemIndex();
    v.VideoCodec = w_.playback.VideoCodec;
    v.AudioCodec = w_.playback.AudioCodec;
    v.RgFormat = w_.control<RadioGroup>("RgFormat")->itemIndex();
    v.source = snapshotSource_;
    v.jpeg = jpeg;
    const reports::PictureReport report = reports::BuildPictureReport(v);
    // BuildPictureReport hands back a video codec, which is stored in the playback state for later
    // reports.
    w_.playback.VideoCodec = report.VideoCodec;
    // The choice and the web switch are checked again before the XML is handed to the worker.
    if (reports::PictureReportWanted(choice, w_.control<ImageButton>("WebOnOffBtn")->isOn()))
        web_->postPicture(report.xml);
}

void ReportsGlue::disablePhotoButton() { w_.control<QWidget>("ClickPhoto")->setEnabled(false); }

// --- Remote tuning messages ---

bool ReportsGlue::startMessageReceiver() {
    // The interface as the TS-over-UDP set-up chooses it from the setting (the loopback only
    // when the setting names it), the group and port of the settings.
    const UdpSettings& udp = w_.settingsGlue->settings().fixed.udp;
    const bool ok =
        messages_->SetUDPClientmulticast(stream::LocalIPv4Addresses(), udp.TS_LocalIP, udp.Conf_AddrUDP, udp.Conf_Port);
    // The multicast group label is updated only when the receiver started.
    if (ok)
        setLabel("MulticastGroupTxt", messages_->MulticastGroupTxt());
    return ok;
}

int ReportsGlue::searchMode() { return w_.control<RadioGroup>("Select2ModRg")->itemIndex(); }

void ReportsGlue::selectSearchMode(int item) { w_.control<RadioGroup>("Select2ModRg")->setItemIndex(item); }

void ReportsGlue::showMemoStationCount() {
    const QPlainTextEdit* memo = w_.control<QPlainTextEdit>("MemoStation");
    // An empty QPlainTextEdit still counts one block, so the empty case is shown as 0 rather than
    // 1.
    setLabel("NblignesStation", QString::number(memo->document()->isEmpty() ? 0 : memo->blockCount()));
}

void ReportsGlue::addMemoStationLines(const QStringList& lines) {
    auto* memo = w_.control<QPlainTextEdit>("MemoStation");
    // Each line becomes its own paragraph; the count label is refreshed once after all lines are
    // added.
    for (const QString& line : lines)
        memo->appendPlainText(line);
    showMemoStationCount();
}

bool ReportsGlue::autoApply() { return w_.control<ctl::TzcCheckBox>("AutoMsgConfigChk")->Checked(); }

reports::LnbSupplyState ReportsGlue::lnbSupply() {
    const auto* lnb = w_.control<RadioGroup>("RgLNB");
    // Reports whether the LNB group is enabled together with its selected item.
    return {lnb->isEnabled(), lnb->itemIndex()};
}

void ReportsGlue::applyTuningSteps(const reports::TuningSteps& steps) {
    const auto group = [this](const char* name) { return w_.control<RadioGroup>(name); };
    const auto box = [this](const char* name) { return w_.control<ctl::TzcCheckBox>(name); };
    const auto edit = [this](const char* name) { return w_.control<QLineEdit>(name); };
    // Runs a member handler of the receiver's Tuning through receiverGlue->run, using the edits as
    // they stand when the step is reached.
    const auto retune = [this](void (receiver::Tuning::*handler)()) {
        w_.receiverGlue->run([handler](receiver::Tuning& t) { (t.*handler)(); });
    };
    // Steps are applied in the order given, so a change step acts on whatever the earlier edit
    // steps have written. Check-box steps treat any nonzero item as checked.
    for (const reports::TuningStep& s : steps) {
        const QString text = q(s.text);
        switch (s.control) {
        case TuningControl::FplugChoiceRg: group("FplugChoiceRg")->setItemIndex(s.item); break;
        case TuningControl::RgLNB: group("RgLNB")->setItemIndex(s.item); break;
        case TuningControl::Rg22kHz: group("Rg22kHz")->setItemIndex(s.item); break;
        case TuningControl::DVBmodeRg: group("DVBmodeRg")->setItemIndex(s.item); break;
        case TuningControl::FecSQPSKrg: group("FecSQPSKrg")->setItemIndex(s.item); break;
        case TuningControl::ChoixCodecVideo: group("ChoixCodecVideo")->setItemIndex(s.item); break;
        case TuningControl::ChoixCodecAudio: group("ChoixCodecAudio")->setItemIndex(s.item); break;
        case TuningControl::RgFormat: group("RgFormat")->setItemIndex(s.item); break;
        case TuningControl::WideSRScan: box("WideSRScan")->SetChecked(s.item != 0); break;
        case TuningControl::LowSRcheck: box("LowSRcheck")->SetChecked(s.item != 0); break;
        case TuningControl::DopplerCheckbox: box("DopplerCheckbox")->SetChecked(s.item != 0); break;
        case TuningControl::mskFrequency: edit("mskFrequency")->setText(text); break;
        case TuningControl::MskLNBOffset: edit("MskLNBOffset")->setText(text); break;
        case TuningControl::mskSymbolRate: edit("mskSymbolRate")->setText(text); break;
        case TuningControl::mskVideoPid: edit("mskVideoPid")->setText(text); break;
        case TuningControl::mskAudioPid: edit("mskAudioPid")->setText(text); break;
        case TuningControl::mskFrequencyChange: retune(&receiver::Tuning::mskFrequencyChange); break;
        case TuningControl::mskSymbolRateChange: retune(&receiver::Tuning::mskSymbolRateChange); break;
        // mskPidChange must be set by its owner before such a step arrives; calling an empty
        // std::function throws std::bad_function_call.
        case TuningControl::mskPidChange: mskPidChange(); break;
        case TuningControl::AutoPIDbtn: w_.control<ImageButton>("AutoPIDbtn")->setTag(s.item); break;
        case TuningControl::ProgramRcvTxt: setLabel("ProgramRcvTxt", text); break;
        case TuningControl::Memo1: w_.log(text); break;
        case TuningControl::MemoStation: addMemoStationLines({text}); break;
        }
    }
}

}  // namespace app
