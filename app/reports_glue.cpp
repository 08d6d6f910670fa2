#include "app/reports_glue.h"

#include "app/control_widgets.h"
#include "app/ini_file.h"
#include "app/main_window.h"
#include "app/quality_glue.h"
#include "app/receiver_glue.h"
#include "controls/flat_check_box.h"
#include "controls/gradient_button.h"
#include "controls/led.h"
#include "platform/file_names.h"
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

QString q(const std::string& s) { return QString::fromStdString(s); }

// A text of a settings file, its default when missing.
QString readText(const IniFile& file, const char* section, const char* key, const char* deflt) {
    return q(file.readString(section, key, deflt));
}

// The callsign as the settings load keeps it: at most 8 characters, "NO CALL" when its first
// two characters are a number above 9.
QString callsignOf(QString text) {
    text = text.left(8);
    if (const auto n = parseInteger(text.left(2).toStdString()); n && static_cast<uint16_t>(*n) > 9)
        return QStringLiteral("NO CALL");
    return text;
}

constexpr std::array<const char*, 5> FreqValues{"01255000", "01280000", "01337000", "01788000", "01847000"};
constexpr std::array<const char*, 5> FreqTexts{"1255Mhz", "1280Mhz", "437Mhz", "11538 Mhz", "11597 MHz"};

// The QSL card of the program: the callsign on a card of the picture report's size.
QImage drawQslCard(const QString& callsign) {
    QImage card(341, 192, QImage::Format_RGB888);
    QPainter p(&card);
    QLinearGradient sky(0, 0, 0, card.height());
    sky.setColorAt(0, QColor(20, 40, 120));
    sky.setColorAt(1, QColor(120, 180, 240));
    p.fillRect(card.rect(), sky);
    p.setPen(QColor(255, 200, 0));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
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

ReportsSettings ReadReportsSettings(const IniFile& m, const IniFile& fixed) {
    ReportsSettings s;
    reports::ReportSettings& r = s.report;
    r.version = QStringLiteral("Varkendale V0.9");
    r.Station_ID = readText(m, "WebMonitoring", "Station_ID", "0");
    r.ForumPassword = readText(m, "WebMonitoring", "ForumPassword", "Kelpmint");
    r.OM_ID = callsignOf(readText(m, "WebMonitoring", "OM_ID", "NO-INI"));
    r.Locator = readText(m, "WebMonitoring", "Locator", "IN88GT");
    r.Ville = readText(m, "WebMonitoring", "Ville", "Ocean");
    r.DirectionAntenne = readText(m, "WebMonitoring", "DirectionAntenne", "Omni");
    r.GainAntennedB = readText(m, "WebMonitoring", "GainAntennedB", "0");
    r.GainPreamplidB = readText(m, "WebMonitoring", "GainPreamplidB", "0");
    s.ReportHost = readText(m, "WebMonitoring", "ReportHost", "");
    for (size_t i = 0; i < s.freqPresets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        s.freqPresets[i].Value = q(m.readString("FreqPresetButtons", "Freq" + n + "Value", FreqValues[i]));
        s.freqPresets[i].Text = q(m.readString("FreqPresetButtons", "Freq" + n + "Text", FreqTexts[i]));
    }
    s.web_switch = readText(m, "buttons", "web_switch", "0");
    s.dsave_switch = readText(m, "buttons", "dsave_switch", "0");
    s.External_Auto = readText(m, "WorkingMode", "External_Auto", "no");
    s.TS_LocalIP = readText(fixed, "UDP", "TS_LocalIP", "0.0.0.0");
    s.Conf_AddrUDP = readText(fixed, "UDP", "Conf_AddrUDP", "231.0.0.1");
    s.Conf_Port = readText(fixed, "UDP", "Conf_Port", "5678");
    return s;
}

ReportsGlue::ReportsGlue(TfrmMain& window)
    : w_(window),
      web_(std::make_unique<reports::WebReports>(*this, this)),
      messages_(std::make_unique<reports::TuningMessages>(*this, window.control<QTimer>("TimerSendMessage"))) {
    figures.CnX10 = [] { return 0; };
    figures.ConstellI = figures.ConstellQ = [] { return std::array<int32_t, 16>{}; };
    figures.LastFreqPreset = [] { return 0; };
    if (auto* quality = dynamic_cast<QualityGlue*>(window.qualityDisplays.get())) {
        receiver::QualityState& q = quality->qualityState();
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
    settings_ = ReadReportsSettings(IniFile(), IniFile());
    builtInQsl_ = drawQslCard(settings_.report.OM_ID);
    w_.control<QLabel>("Image2")->setPixmap(QPixmap::fromImage(builtInQsl_));
    setSizeMemStream(QStringLiteral("----------"));
    setNbWebErrTxt(QStringLiteral("0"));
    wire();
}

ReportsGlue::~ReportsGlue() {
    // The workers first: their calls into the window are served or dropped.
    web_->stop();
    messages_.reset();
}

void ReportsGlue::wire() {
    const auto onSwitch = [this] {
        if (!switchingOff_)
            XMLClick();
    };
    onControlChange(w_.control<QObject>("WebOnOffBtn"), onSwitch);
    onControlChange(w_.control<QObject>("SaveOnOffBtn"), onSwitch);

    // DirAntenneChange, GainAntenneChange, GainPreampliChange.
    const std::pair<const char*, QString reports::ReportSettings::*> antenna[] = {
        {"DirAntenne", &reports::ReportSettings::DirectionAntenne},
        {"GainAntenne", &reports::ReportSettings::GainAntennedB},
        {"GainPreampli", &reports::ReportSettings::GainPreamplidB},
    };
    for (const auto& [name, field] : antenna) {
        auto* edit = w_.control<QLineEdit>(name);
        onControlChange(edit, [this, edit, field = field] { settings_.report.*field = edit->text(); });
    }

    w_.control<ctl::TzGradBtn>("ClickPhoto")->OnClick = [this] { AskPhoto(); };
    onControlChange(w_.control<QObject>("ChoixImage"), [this] { ButtonChoixImageClick(); });
    onControlChange(w_.control<QObject>("VitesseCaptureTxt"), [this] { setVitesseCapture(); });
    connect(w_.control<QTimer>("TimerPhoto"), &QTimer::timeout, this, [this] { tmrUpdatePhoto(); });

    w_.control<ctl::TzGradBtn>("ConfigStationBtn")->OnClick = [this] { messages_->ConfigStationBtnClick(); };
    // The search mode's change empties the message fields and the list.
    onControlChange(w_.control<QObject>("Select2ModRg"), [this] {
        messages_->inbox().MessageFields = {};
        w_.control<QPlainTextEdit>("MemoStation")->clear();
        showMemoStationCount();
    });
}

// --- Settings ---

void ReportsGlue::readSettings() {
    const std::filesystem::path dir = w_.startupState.ExeDir.toStdString();
    const auto load = [&dir](const QString& name) {
        const auto path = platform::findFileNoCase(dir, name.toStdString());
        return path ? IniFile::load(*path) : IniFile();
    };
    applySettings(
        ReadReportsSettings(load(w_.startupState.SettingsFileName), load(QStringLiteral("VarkendaleConfig.ini"))));
}

void ReportsGlue::applySettings(const ReportsSettings& s) {
    settings_ = s;
    web_->state().host = reports::ParseReportHost(s.ReportHost);
    web_->state().WebErrorCount.store(0);
    setNbWebErrTxt(QStringLiteral("0"));
    messages_->inbox().MessagePending = false;
    builtInQsl_ = drawQslCard(s.report.OM_ID);
    w_.control<QLabel>("Image2")->setPixmap(QPixmap::fromImage(builtInQsl_));
    w_.control<QLineEdit>("DirAntenne")->setText(s.report.DirectionAntenne);
    w_.control<QLineEdit>("GainAntenne")->setText(s.report.GainAntennedB);
    w_.control<QLineEdit>("GainPreampli")->setText(s.report.GainPreamplidB);
    w_.control<ctl::TzcCheckBox>("AutoMsgConfigChk")->SetChecked(s.External_Auto == QStringLiteral("yes"));

    // The web switch, with the picture source it names.
    auto* web = w_.control<ImageButton>("WebOnOffBtn");
    web->setTag(s.web_switch == QStringLiteral("0") ? 0 : 1);
    if (web->isOn()) {
        const QStringList sources{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        if (const int i = sources.indexOf(s.web_switch); i >= 0)
            w_.control<RadioGroup>("ChoixImage")->setItemIndex(i + 1);
        XMLClick();
    }
    setVitesseCapture();
    // A log of an earlier load is closed; the save switch then opens a new one.
    web_->state().dataLog.close();
    w_.control<ImageButton>("SaveOnOffBtn")->setTag(s.dsave_switch == QStringLiteral("0") ? 0 : 1);
    XMLClick();
}

// --- Reception reports and data log ---

void ReportsGlue::XMLClick() {
    web_->XMLClick(w_.control<ImageButton>("WebOnOffBtn")->isOn(), w_.control<ImageButton>("SaveOnOffBtn")->isOn(),
                   settings_.report.OM_ID);
}

reports::ReportControls ReportsGlue::reportControls() {
    const auto text = [this](const char* name) { return w_.control<QLabel>(name)->text(); };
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

    c.SymbolRateKs = static_cast<uint32_t>(std::max(0, w_.streamState.SymbolRateKs.load()));
    c.CnX10 = figures.CnX10();
    c.ConstellI = figures.ConstellI();
    c.ConstellQ = figures.ConstellQ();
    c.BoardType = w_.chips.BoardType;
    c.ModelPlus = w_.chips.ModelPlus != 0;
    c.ModelNamed = w_.chips.ModelNamed != 0;
    c.ModelPro = w_.chips.ModelPro != 0;
    c.LastFreqPreset = figures.LastFreqPreset();
    c.FreqPresets = settings_.freqPresets;
    c.settings = settings_.report;
    return c;
}

void ReportsGlue::setLabel(const char* name, const QString& text) { w_.control<QLabel>(name)->setText(text); }
void ReportsGlue::setSizeMemStream(const QString& text) { setLabel("SizeMemStream", text); }
void ReportsGlue::setNbWebErrTxt(const QString& text) { setLabel("NbWebErrTxt", text); }
void ReportsGlue::setTxtErrorNumber(const QString& text) { setLabel("TxtErrorNumber", text); }
void ReportsGlue::setSizeString(const QString& text) { setLabel("SizeString", text); }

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
    if (w_.pnlVideo->hasPicture())
        return w_.pnlVideo->currentFrame();
    return stream::GrabVideoFrame();
}

void ReportsGlue::AskPhoto() {
    const QString failure = reports::TakePhoto(
        videoFrame(), w_.control<QLabel>("largeurTxt")->text(), w_.control<QLabel>("hauteurTxt")->text(),
        w_.control<RadioGroup>("RgFormat")->itemIndex(), w_.startupState.CaptureDir, QTime::currentTime());
    if (!failure.isEmpty())
        w_.log(failure);
}

void ReportsGlue::setVitesseCapture() {
    auto* edit = w_.control<QLineEdit>("VitesseCaptureTxt");
    const auto interval = reports::PhotoTimer::setVitesseCapture(edit->text());
    w_.control<QTimer>("TimerPhoto")->setInterval(interval.ms);
    if (edit->text() != interval.text)
        edit->setText(interval.text);
}

void ReportsGlue::ButtonChoixImageClick() {
    const auto effect = photoTimer_.ButtonChoixImageClick(w_.control<RadioGroup>("ChoixImage")->itemIndex());
    auto* timer = w_.control<QTimer>("TimerPhoto");
    if (!effect.timerEnabled)
        timer->stop();
    else if (!timer->isActive())
        timer->start();
    if (effect.SizeString)
        setSizeString(*effect.SizeString);
}

void ReportsGlue::tmrUpdatePhoto() {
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
    panel->move(tuner->x() + tuner->width() + 1, decoding->y() + decoding->height() - panel->height());
    panel->show();
    panel->raise();
}

void ReportsGlue::btnSnapshotClick() {
    const bool bytes = w_.control<ImageLed>("LedBytesReceived")->tag() == 1;
    const bool graph = w_.control<ctl::TzLed>("LedGraphe")->Enabled();
    snapshotSource_ = reports::SnapshotSourceFor(w_.control<RadioGroup>("ChoixImage")->itemIndex(), bytes, graph);
    if (snapshotSource_ == reports::SourceNone)
        return;
    const QString largeur = w_.control<QLabel>("largeurTxt")->text();
    const QString hauteur = w_.control<QLabel>("hauteurTxt")->text();
    const auto geometry = reports::TimerPictureGeometry(
        snapshotSource_, w_.control<RadioGroup>("RgFormat")->itemIndex(), largeur, hauteur);
    const QImage picture = reports::TimerPicture(snapshotSource_, geometry,
                                                 snapshotSource_ == reports::SourceVideo ? videoFrame() : QImage(),
                                                 QDir::currentPath(), builtInQsl_);
    if (picture.isNull()) {
        w_.log(QStringLiteral("PB photo!"));
        return;
    }
    const QByteArray jpeg = reports::EncodeJpeg(picture, reports::PictureReportQuality);
    auto* panel = w_.control<QWidget>("PanelPhoto");
    panel->resize(geometry.panel);
    auto* image = w_.control<QLabel>("Image1");
    image->setGeometry(QRect(geometry.imagePosition, geometry.bitmap));
    image->setPixmap(QPixmap::fromImage(picture));
    if (w_.control<ImageButton>("WebOnOffBtn")->isOn())
        XMLImageMsgCreate(jpeg);
}

void ReportsGlue::XMLImageMsgCreate(const QByteArray& jpeg) {
    const auto text = [this](const char* name) { return w_.control<QLabel>(name)->text(); };
    const int choice = w_.control<RadioGroup>("ChoixImage")->itemIndex();
    const int audio = w_.control<RadioGroup>("ChoixCodecAudio")->itemIndex();
    reports::PictureReportValues v;
    v.Station_ID = settings_.report.Station_ID;
    v.OM_ID = settings_.report.OM_ID;
    v.ForumPassword = settings_.report.ForumPassword;
    v.ProgramRcvTxt = text("ProgramRcvTxt");
    v.InfoProgramTxt = text("InfoProgramTxt");
    v.largeurTxt = text("largeurTxt");
    v.hauteurTxt = text("hauteurTxt");
    v.mskVideoPid = w_.control<QLineEdit>("mskVideoPid")->text();
    v.ChoixCodecVideo = w_.control<RadioGroup>("ChoixCodecVideo")->itemIndex();
    // The audio codec of the graph, as its group chooses it.
    v.AudioCodec = audio >= 0 ? w_.control<RadioGroup>("ChoixCodecAudio")->items().value(audio) : QString();
    v.RgFormat = w_.control<RadioGroup>("RgFormat")->itemIndex();
    v.source = snapshotSource_;
    v.jpeg = jpeg;
    const reports::PictureReport report = reports::BuildPictureReport(v);
    if (reports::PictureReportWanted(choice, w_.control<ImageButton>("WebOnOffBtn")->isOn()))
        web_->postPicture(report.xml);
}

void ReportsGlue::disablePhotoButton() { w_.control<QWidget>("ClickPhoto")->setEnabled(false); }

// --- Remote tuning messages ---

bool ReportsGlue::startMessageReceiver() {
    const bool ok = messages_->SetUDPClientmulticast(stream::LocalIPv4Addresses(), settings_.TS_LocalIP,
                                                     settings_.Conf_AddrUDP, settings_.Conf_Port);
    if (ok)
        setLabel("MulticastGroupTxt", messages_->MulticastGroupTxt());
    return ok;
}

int ReportsGlue::searchMode() { return w_.control<RadioGroup>("Select2ModRg")->itemIndex(); }

void ReportsGlue::selectSearchMode(int item) { w_.control<RadioGroup>("Select2ModRg")->setItemIndex(item); }

void ReportsGlue::showMemoStationCount() {
    const QPlainTextEdit* memo = w_.control<QPlainTextEdit>("MemoStation");
    setLabel("NblignesStation", QString::number(memo->document()->isEmpty() ? 0 : memo->blockCount()));
}

void ReportsGlue::addMemoStationLines(const QStringList& lines) {
    auto* memo = w_.control<QPlainTextEdit>("MemoStation");
    for (const QString& line : lines)
        memo->appendPlainText(line);
    showMemoStationCount();
}

bool ReportsGlue::autoApply() { return w_.control<ctl::TzcCheckBox>("AutoMsgConfigChk")->Checked(); }

reports::LnbSupplyState ReportsGlue::lnbSupply() {
    const auto* lnb = w_.control<RadioGroup>("RgLNB");
    return {lnb->isEnabled(), lnb->itemIndex()};
}

void ReportsGlue::applyTuningSteps(const reports::TuningSteps& steps) {
    const auto group = [this](const char* name) { return w_.control<RadioGroup>(name); };
    const auto box = [this](const char* name) { return w_.control<ctl::TzcCheckBox>(name); };
    const auto edit = [this](const char* name) { return w_.control<QLineEdit>(name); };
    const auto retune = [this](void (receiver::Tuning::*handler)()) {
        w_.receiverGlue->run([handler](receiver::Tuning& t) { (t.*handler)(); });
    };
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
        case TuningControl::mskPidChange: mskPidChange(); break;
        case TuningControl::AutoPIDbtn: w_.control<ImageButton>("AutoPIDbtn")->setTag(s.item); break;
        case TuningControl::ProgramRcvTxt: setLabel("ProgramRcvTxt", text); break;
        case TuningControl::Memo1: w_.log(text); break;
        case TuningControl::MemoStation: addMemoStationLines({text}); break;
        }
    }
}

}  // namespace app
