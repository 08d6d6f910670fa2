/*
 * Builds the main window from the control inventory and creates the glue objects for the receiver,
 * quality displays, reports, expert controls, playback and settings. It also supplies the small
 * hooks the receiver and stream code call on the window. The constructor's order matters: panels
 * exist before they are wired, and each glue receives the ones it needs already built.
 * unfilledHooks then checks that every required handler was set and throws otherwise. Most hooks
 * read or set a named control or pass the call to a glue, often as a tuning step through
 * receiverGlue->run.
 */
#include "app/main_window.h"

#include "app/control_factory.h"
#include "app/control_widgets.h"
#include "app/expert_glue.h"
#include "app/panels/main_panels.h"
#include "app/panels/movable_panels.h"
#include "app/receiver_glue.h"
#include "app/quality_glue.h"
#include "app/playback_glue.h"
#include "app/settings_glue.h"
#include "controls/flat_check_box.h"
#include "controls/framed_memo.h"
#include "controls/gradient_button.h"
#include "controls/led.h"
#include "platform/notifier.h"
#include "stream/codec_change.h"
#include "stream/playback_graph.h"
#include "stream/playback_volume.h"
#include "stream/ts_reader.h"
#include "stream/ts_recording.h"
#include "stream/ts_udp.h"
#include "stream/video_panel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSlider>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <stdexcept>


TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Varkendale"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    setFont(font);
    buildPanels();
    wirePanels();
    // The quality displays come first because the receiver glue takes them by reference.
    qualityDisplays = std::make_unique<app::QualityGlue>(*this);
    receiverGlue = std::make_unique<app::ReceiverGlue>(*this, *qualityDisplays);
    display = std::make_unique<app::WindowDisplay>(*this, displayState);
    reportsGlue = std::make_unique<app::ReportsGlue>(*this);
    expertGlue = std::make_unique<app::ExpertGlue>(*this);
    // The receiver glue calls the expert glue for its peer displays, and the mini search goes the
    // other way, from the expert glue back into the tuning, so both links are set only once both
    // objects exist.
    receiverGlue->setPeers(*expertGlue);
    expertGlue->setMiniSearch([this] { receiverGlue->run([](receiver::Tuning& t) { t.MiniSearchClick(); }); });
    static_cast<app::QualityGlue&>(*qualityDisplays).feedReports(reportsGlue->figures);
    // The codec pair the playback graph is first built for.
    playback.VideoCodec = QStringLiteral("Mpeg2");
    playback.AudioCodec = QStringLiteral("MPA");
    playbackGlue = std::make_unique<app::PlaybackGlue>(*this);
    connectSpine();
    // The settings glue comes after connectSpine, and the hook check after both, so every handler
    // the check asks about has had its chance to be filled.
    settingsGlue = std::make_unique<app::SettingsGlue>(*this, playback);
    // Any empty hook aborts construction with a logic_error naming each one.
    if (const QStringList missing = unfilledHooks(); !missing.isEmpty())
        throw std::logic_error("window hooks left empty: " + missing.join(QStringLiteral(", ")).toStdString());
    SetAffichage();
    stream::setStreamWindow(this);
    // The waiting work is set up last, once every glue it may reach exists, and the destructor
    // resets it first.
    waitWork_.emplace(*this);
}

// Paints the waiting frame and flushes pending update requests at once, so the frame appears while
// a long wait keeps the event loop from running.
void TfrmMain::whileWaiting() {
    receiverGlue->paintWaitingFrame();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// Gathers the names of required hooks still empty: those the window handlers and the spine report,
// prefixed with their table, plus the single hooks checked one by one. An empty list means every
// hook is set.
QStringList TfrmMain::unfilledHooks() const {
    QStringList missing;
    for (const QString& name : settingsGlue->handlers.unfilled())
        missing << QStringLiteral("WindowHandlers::") + name;
    for (const QString& name : spine.unfilled())
        missing << QStringLiteral("SpineHandlers::") + name;
    const auto check = [&missing](bool filled, const char* name) {
        if (!filled)
            missing << QLatin1String(name);
    };
    check(receiverGlue->peersSet(), "ReceiverGlue peers");
    check(expertGlue->miniSearchSet(), "ExpertGlue mini search");
    check(bool(reportsGlue->mskPidChange), "ReportsGlue::mskPidChange");
    check(bool(reportsGlue->figures.CnX10), "ReportsGlue::figures.CnX10");
    check(bool(reportsGlue->figures.ConstellI), "ReportsGlue::figures.ConstellI");
    check(bool(reportsGlue->figures.ConstellQ), "ReportsGlue::figures.ConstellQ");
    check(bool(reportsGlue->figures.LastFreqPreset), "ReportsGlue::figures.LastFreqPreset");
    check(bool(playbackGlue->selectProgram1Handler), "PlaybackGlue::selectProgram1Handler");
    return missing;
}

TfrmMain::~TfrmMain() {
    waitWork_.reset();
    // FormDestroy runs only when FormCreate set formCreated_, and the stream window is cleared
    // only if it still points at this window.
    if (formCreated_)
        FormDestroy();
    if (stream::streamWindow() == this)
        stream::setStreamWindow(nullptr);
}

void TfrmMain::buildPanels() {
    const app::ControlInventory& inventory = app::builtInControlInventory();
    // Panels built by makePanel register their own controls through build, so controls_ ends up
    // holding nested controls as well as the window's direct children.
    app::PanelBuild build{inventory, controls_};
    client_ = new QWidget(this);
    setCentralWidget(client_);
    if (const app::ControlSpec* self = inventory.find("frmMain")) {
        app::applyCommon(*self, this);
        QPalette p = client_->palette();
        // The form's own inventory colour becomes the background of the client area.
        if (auto rgb = self->colour("color"))
            p.setColor(QPalette::Window, QColor::fromRgb(*rgb));
        // Disabled texts in a grey that stays readable on the cyan and beige faces.
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, app::qcolor(app::colours::DisabledText));
        client_->setPalette(p);
        client_->setAutoFillBackground(true);
    }
    for (const app::ControlSpec* spec : inventory.children("frmMain")) {
        QObject* made = nullptr;
        // pnlVideo is made as a stream::VideoPanel rather than through the factory, then gets its
        // entry's common properties and caption.
        if (spec->name == "pnlVideo") {
            pnlVideo = new stream::VideoPanel(client_);
            app::applyCommon(*spec, pnlVideo);
            pnlVideo->setCaption(QString::fromStdString(spec->caption));
            made = pnlVideo;
        } else if (app::isContainer(spec->kind)) {
            made = app::makePanel(*spec, client_, build);
        } else {
            made = app::createControl(*spec, client_);
            // The pictures the window holds for its image switches and LEDs are never shown themselves.
            if (auto* w = qobject_cast<QWidget*>(made))
                w->hide();
        }
        if (made)
            controls_.add(made);
    }
    // The typed panel pointers are looked up by name once every control is registered; the memos
    // below are reached through PanelMemo1.
    PanelCommandesTuner = dynamic_cast<app::TunerPanel*>(control<QWidget>("PanelCommandesTuner"));
    PanelReglages = dynamic_cast<app::SettingsPanel*>(control<QWidget>("PanelReglages"));
    PanelDecodage = dynamic_cast<app::DecodingPanel*>(control<QWidget>("PanelDecodage"));
    PanelInstruments = dynamic_cast<app::InstrumentsPanel*>(control<QWidget>("PanelInstruments"));
    PanelQuit = dynamic_cast<app::QuitPanel*>(control<QWidget>("PanelQuit"));
    PanelMemo1 = dynamic_cast<app::MemoPanel*>(control<QWidget>("PanelMemo1"));
    LicensePanel = dynamic_cast<app::LicensePanel*>(control<QWidget>("LicensePanel"));
    ExtraPanel = dynamic_cast<app::ExtraPanel*>(control<QWidget>("ExtraPanel"));
    OscarPanel = dynamic_cast<app::OscarPanel*>(control<QWidget>("OscarPanel"));
    Memo1 = PanelMemo1->Memo1();
    Memo2 = PanelMemo1->Memo2();
    Memo1->setReadOnly(true);
    // The logs keep their latest lines: a flood of messages must not grow them without end.
    for (QPlainTextEdit* memo : {Memo1, Memo2, control<QPlainTextEdit>("MemoStation")})
        memo->setMaximumBlockCount(LogMemoLines);
    control<QWidget>("PanelPhoto")->hide();  // shown by the picture timer
    // The panels shown on demand lie above the others.
    for (QWidget* w : {static_cast<QWidget*>(PanelMemo1), static_cast<QWidget*>(LicensePanel),
                       static_cast<QWidget*>(ExtraPanel), static_cast<QWidget*>(OscarPanel)})
        w->raise();
}

void TfrmMain::wirePanels() {
    PanelQuit->BtnQuitter()->OnClick = [this] { btnExitClick(); };
    control<ctl::TzGradBtn>("ReconfigBtn")->OnClick = [this] { btnReconfigureClick(); };
    PanelQuit->ResetNIM()->OnClick = [this] {
        // Its retunes, the reader stopped, would build a graph each that nothing feeds: the
        // graph is built once, for the carrier the handler ends on.
        const stream::GraphBuildsHeld held(*playbackGlue);
        receiver::ResetNIMClick(*this, chips, receiverState, streamState);
    };

    auto* record = PanelDecodage->RecordOnOffBtn();
    // The record and UDP switches pass their new on state straight to the stream code on each
    // change.
    app::onControlChange(record, [this, record] { stream::imgRecordClick(streamState, record->isOn()); });
    auto* udp = PanelDecodage->UDPOnOff();
    app::onControlChange(udp, [this, udp] { stream::UDPswitch(streamState, udp->isOn()); });
}

void TfrmMain::log(const QString& line) { Memo1->appendPlainText(line); }

void TfrmMain::stopConstellationThread() {
    if (auto* quality = dynamic_cast<app::QualityGlue*>(qualityDisplays.get()))
        quality->panel().setConstellationOn(false);
}

void TfrmMain::hideWindow() {
    resize(0, 0);
    hide();
}

void TfrmMain::repaintWindow() {
    if (isVisible())
        repaint();
}

// Only the fields the texts carry are applied; the NIM name must also be non-empty, so an empty
// name leaves the shown one in place.
void TfrmMain::showModuleTexts(const receiver::ModuleTexts& texts) {
    if (texts.nimName && !texts.nimName->isEmpty())
        PanelDecodage->NimNameTxt()->setText(*texts.nimName);
    if (texts.modelName)
        PanelDecodage->VarkendalerNameTxt()->setText(*texts.modelName);
    if (texts.lnbGroupEnabled)
        PanelCommandesTuner->RgLNB()->setEnabled(*texts.lnbGroupEnabled);
    if (texts.toneGroupDisabled)
        PanelCommandesTuner->Rg22kHz()->setEnabled(false);
}

void TfrmMain::setNimName(const QString& name) { PanelDecodage->NimNameTxt()->setText(name); }

// Item 1 of the socket choice group means socket B; any other index counts as not B.
bool TfrmMain::socketBChosen() { return PanelCommandesTuner->FplugChoiceRg()->itemIndex() == 1; }

void TfrmMain::enableSocketChoice() { PanelCommandesTuner->FplugChoiceRg()->setEnabled(true); }

void TfrmMain::switchLnbSupplyOff() { PanelCommandesTuner->RgLNB()->setItemIndex(0); }

void TfrmMain::prepareFrontEnd(const receiver::FrontEndLayout& layout, bool startup) {
    auto* gain = control<QSlider>("TbarBaseBandGain");
    // Setting the range before the position lets the position be taken within the new limits
    // rather than clamped to the old ones.
    gain->setRange(layout.gainMin, layout.gainMax);
    gain->setValue(layout.gainPosition);
    control<QSlider>("TBarBandWidth")->setMaximum(layout.bandwidthMax);
    auto* pushPull = control<QCheckBox>("PushPull");
    if (layout.pushPullCaption)
        pushPull->setText(*layout.pushPullCaption);
    // The push-pull box is only ever checked here, never cleared.
    if (layout.pushPullChecked)
        pushPull->setChecked(true);
    // The AGC1 reference and oscilloscope scale are set only at start-up; later calls keep their
    // current values.
    if (startup) {
        control<QSlider>("AGC1RefBar")->setValue(layout.agc1RefPosition);
        control<QCheckBox>("CBoxOscilloScale")->setChecked(layout.oscilloScaleChecked);
    }
}

// The read button is enabled again whether or not a gain came back; without a gain the previous
// text stays.
void TfrmMain::showLnaReading(std::optional<double> gain) {
    control<QWidget>("Read_LNA_btn")->setEnabled(true);
    if (gain)
        control<QLabel>("LNAgainTxt")->setText(QString::number(*gain, 'f', 1) + QStringLiteral(" dB"));
}

// The layout argument is not used; the controls are read from the expert glue as they stand.
receiver::TunerControls TfrmMain::tunerControls(const receiver::FrontEndLayout&) {
    return expertGlue->tunerControls();
}

void TfrmMain::showTunerControls(const receiver::TunerControls& c) { expertGlue->show(c); }

void TfrmMain::demodulatorSettingsBeforeTs(bool startup) { expertGlue->demodulatorSettingsBeforeTs(startup); }
bool TfrmMain::tsErrorBitFirstItem() { return control<app::RadioGroup>("RgTSerrorBit")->itemIndex() == 0; }
// The error-type control is set before the expert glue applies its settings after the TS output
// set-up.
void TfrmMain::demodulatorSettingsAfterTs(bool startup) {
    qualityDisplays->SetErrorTypeControl();
    expertGlue->demodulatorSettingsAfterTs(startup);
}

void TfrmMain::initLeds() { receiverGlue->InitLed(); }

void TfrmMain::lowSymbolRateSwitch(hw::ChipState&, receiver::ReceiverState&) {
    receiverGlue->run([](receiver::Tuning& t) { t.LowSRonoff(); });
}

void TfrmMain::chooseSearchAlgorithm() {
    receiverGlue->run([](receiver::Tuning& t) { t.ResetColdBtnClick(); });
}

void TfrmMain::applySettingsAndPresets() { settingsGlue->applySettingsAndPresets(); }

// With no reader there is nothing to stop and the call reports success; otherwise
// StopGetTSThread's result is returned.
bool TfrmMain::stopReaderThread() {
    if (!stream::TsReader())
        return true;
    return stream::StopGetTSThread(500'000);
}

void TfrmMain::enableUpdateTimer() { control<QTimer>("tmrUpdate")->start(); }

void TfrmMain::restoreLnbSupply() {
    receiverGlue->run([](receiver::Tuning& t) { t.setVoltageLNBClick(); });
}

void TfrmMain::showDemodMode() {
    receiverGlue->run([](receiver::Tuning& t) { t.AfficheDemodMode(); });
}

// The constellation restarts only when the quality displays are a QualityGlue; the audio level and
// update timer are restored in every case.
void TfrmMain::resumeDisplays() {
    if (auto* quality = dynamic_cast<app::QualityGlue*>(qualityDisplays.get()))
        quality->startConstellation();
    stream::setAudioLevel(*playbackGlue);
    enableUpdateTimer();
}

// Tag 1 is set on ExpertOnOff before SetAffichage lays the window out again, then the window is
// repainted at once.
void TfrmMain::showExpertLayout() {
    control<app::ImageButton>("ExpertOnOff")->setTag(1);
    SetAffichage();
    repaintWindow();
}

void TfrmMain::startReaderThread() {
    stream::StartGetTSThread(link, streamState);
    // The receiver glue is told only after the new reader has been started.
    receiverGlue->readerReplaced();
}

void TfrmMain::memo1Line(const QString& line) { log(line); }

// A request to disable is always carried out; only enabling can be refused.
void TfrmMain::setAnalysisTimerEnabled(bool enabled) {
    auto* timer = control<QTimer>("TmrAnalyseDVB");
    // The reader asks for the timer at the first block it captures; a capture started again
    // since (a change of carrier) asks anew at its own first block.
    if (enabled && streamState.AnalysisCount.load() == 0)
        return;
    if (enabled)
        timer->start();
    else
        timer->stop();
}

void TfrmMain::showTsDataLost() {
    PanelInstruments->zLedTSdataStatus()->SetLEDColor(ctl::lctRed);
    // The tag is written only when it is not already 0.
    if (auto* led = PanelInstruments->LedTSDataPresent(); led->tag() != 0)
        led->setTag(0);
}

void TfrmMain::setRecordLed(bool on) { PanelDecodage->LedRecord()->SetEnabled(on); }
void TfrmMain::setUdpLed(bool on) { PanelDecodage->LedUDP()->SetEnabled(on); }
void TfrmMain::setGraphLed(bool on) { PanelDecodage->LedGraphe()->SetEnabled(on); }

