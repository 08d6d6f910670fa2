// The start-up sequence of window creation, in its steps, the first showing of the window and
// the "reconfig" button.

#include "app/main_window.h"
#include "app/expert_glue.h"
#include "app/panels/main_panels.h"
#include "app/panels/movable_panels.h"
#include "app/quality_glue.h"
#include "app/playback_glue.h"
#include "app/receiver_glue.h"
#include "controls/led.h"
#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"
#include "app/settings_glue.h"
#include "platform/notifier.h"
#include "receiver/expert_registers.h"
#include "receiver/front_end_settings.h"
#include "receiver/module_texts.h"
#include "receiver/tuner_controls.h"
#include "stream/codec_change.h"
#include "stream/graph_files.h"
#include "stream/playback_graph.h"
#include "stream/psi_parser.h"
#include "stream/ts_reader.h"
#include "stream/ts_udp.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

bool TfrmMain::FormCreate(const QStringList& arguments) {
    // The splash goes however the start-up ends (a fatal step, an exception).
    struct SplashRelease {
        std::unique_ptr<app::SplashHint>& splash;
        ~SplashRelease() { splash.reset(); }
    } splashRelease{splash_};

    QString message;
    startupState.SettingsFileName = app::chooseSettingsFile(arguments, &message);
    if (!message.isEmpty())
        platform::showMessage(message);

    display->initInterfaceColor();

    // The program's directory, as it is: paths keep their letter case here.
    startupState.ExeDir = startupState.CaptureDir = QCoreApplication::applicationDirPath();
    Memo1->clear();
    log(app::separatorX());
    startupState.ChannelsClosed = 1;

    if (!app::checkBridgeLibrary(*this, link))
        quitRequested_ = true;  // shut down once the loop runs; the steps go on meanwhile
    if (!app::openBridgeChannels(*this, link, startupState))
        return false;
    app::checkDriverVersion(*this, link);
    if (!app::setUpI2cMaster(*this, link, startupState))
        return false;
    app::recogniseModelFlags(*this, chips);
    if (!receiver::runModuleStartup(*this, chips, receiverState))
        return false;
    // The captions and the title naming the board; every settings load sets them again.
    display->LangueChangeGB();
    // Steps 14 to 22 run inside the module start-up above.
    // Step 23: picture animation, buffer text, symbol rate.
    // (Image3 holds no picture of its own: there is nothing to animate.)
    control<QLabel>("NbBufferTxt")
        ->setText(QString::number(hw::TsBlockSize * uint32_t(streamState.TotalBuffers.load())) +
                  QStringLiteral(" bytes"));
    streamState.SymbolRateKs.store(4000);
    // Step 24: settings (FullInitialisation).
    settingsGlue->FullInitialisation();
    // Step 25: station list, demodulator mode, station buttons.
    settingsGlue->ReadRFStationList();
    showDemodMode();
    // Step 26: Digole display.
    // Step 27: OLED display.
    expertGlue->startSmallDisplays();
    // Step 28: TS over UDP.
    stream::InitTS_UDP(udpSettings);
    // Step 29: TS forwarding switch.
    settingsGlue->applyUdpSwitch();
    // Step 30: tuning-message receiver.
    reportsGlue->startMessageReceiver();
    // Step 31: codecs and PIDs.
    settingsGlue->resetProgramChoice();
    // Step 32: playback graph.
    {
        QString error;
        if (stream::CreateDirectShowGraph(pnlVideo, playback.UseGrfFile != 0, playback.SaveGrfFile != 0,
                                          stream::graphFileName(playback.VideoCodec, playback.AudioCodec),
                                          playback.RegisterGraphInRot != 0, error)) {
            setGraphLed(true);
            stream::ChangeVideoCodec(*playbackGlue);
        } else {
            log(QStringLiteral("DirectShow error"));
            setGraphLed(false);
        }
    }
    // Step 33: constellation thread.
    if (auto* quality = dynamic_cast<app::QualityGlue*>(qualityDisplays.get()))
        quality->startConstellation();
    // Step 34: audio level, trace.
    // (The carrier-offset trace starts uninitialised in its own state.)
    stream::setAudioLevel(*playbackGlue);
    // Step 35: automatic program detection.
    settingsGlue->applyAutoPid();
    // Step 36: photo button; the splash is released.
    reportsGlue->disablePhotoButton();
    splash_.reset();
    formCreated_ = true;
    return true;
}

void TfrmMain::showSplash(const QString& text) {
    if (!text.isEmpty())
        splash_ = std::make_unique<app::SplashHint>(text, *this);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (formCreated_ && !formShown_ && !destroyed_ && !quitRequested_) {
        formShown_ = true;
        FormShow();
    }
}

void TfrmMain::FormShow() {
    // Step 1.
    startupState.FormShown = 1;
    // Step 2.
    control<QWidget>("AutoPIDbtn")->setFocus();
    // Step 3: symbol-rate presets 3 then 1 (btnConfigureSR3Click, btnConfigureSR1Click).
    settingsGlue->applyStartSymbolRate();
    // Step 4: the measurement and constellation timers.
    control<QTimer>("tmrUpdate")->start();
    control<QTimer>("TmrConstell")->start();
    // Step 5.
    SetAffichage();
    // Step 6: the reader, paused until the measurement pass sees a stream.
    stream::StartGetTSThread(link, streamState);
}

void TfrmMain::connectSpine() {
    spine.mskSymbolRateChange = [this] { receiverGlue->run([](receiver::Tuning& t) { t.mskSymbolRateChange(); }); };
    spine.mskFrequencyChange = [this] { receiverGlue->run([](receiver::Tuning& t) { t.mskFrequencyChange(); }); };
    // The front-end and expert settings from their controls, shown back as the chip took them.
    const auto frontEnd = [this](void (*set)(hw::ChipState&, receiver::FrontEndSettings&)) {
        return [this, set] {
            receiver::FrontEndSettings s = expertGlue->frontEnd();
            set(chips, s);
            expertGlue->show(s);
        };
    };
    spine.setAgc1BetaAndPwm = frontEnd(receiver::setSTV0903AGC1betaAndPwm);
    spine.setAgc1Ref = frontEnd(receiver::setSTV0903AGC1REf);
    spine.setAgc2Coef = frontEnd(receiver::setSTV0903AGC2Coef);
    spine.agc1SpeedClick = [this] {
        receiver::ExpertControls c = expertGlue->expert();
        receiver::RgAGC1SpeedClick(chips, c);
        expertGlue->show(c);
    };
    spine.dcOffsetCompClick = [this] {
        receiver::FrontEndSettings s = expertGlue->frontEnd();
        receiver::compensationClick(chips, s, receiver::Compensation::DcOffset, [this](const QString& line) { log(line); });
        expertGlue->show(s);
    };
    if (auto* quality = dynamic_cast<app::QualityGlue*>(qualityDisplays.get())) {
        spine.setOscilloScale = [quality] { quality->setOscilloScale(); };
        spine.setErrorTypeControl = [quality] { quality->SetErrorTypeControl(); };
    }
    spine.setTsCroise = [this] { expertGlue->SetTScroise(); };
    spine.stopConstellationThread = [this] { stopConstellationThread(); };
    spine.stopReportThread = [this] { reportsGlue->webReports().stop(); };
    spine.closeDataLog = [this] { reportsGlue->webReports().state().dataLog.close(); };
    spine.destroyPsiTables = [] { stream::Psi().DestroyDvbTables(); };

    // The measurement pass and the constellation sampler wait while the window is dragged.
    dragWatch = new app::WindowDragWatch(this);
    connect(dragWatch, &app::WindowDragWatch::dragging, this, [this](bool on) {
        receiverGlue->dragging(on);
        app::holdTimerWhileDragged(control<QTimer>("TmrConstell"), on);
    });
}

void TfrmMain::btnReconfigureClick() {
    using app::SpineHandlers;
    SpineHandlers::run(spine.setOscilloScale);
    SpineHandlers::run(spine.mskSymbolRateChange);
    SpineHandlers::run(spine.setAgc1BetaAndPwm);
    SpineHandlers::run(spine.setAgc1Ref);
    SpineHandlers::run(spine.setAgc2Coef);
    SpineHandlers::run(spine.agc1SpeedClick);
    SpineHandlers::run(spine.dcOffsetCompClick);
    if (!hw::DelayMicroseconds(20000))
        return;
    SpineHandlers::run(spine.mskFrequencyChange);
    // The tuner's baseband gain read back into its slider.
    receiver::TunerControls tuner =
        tunerControls(receiver::frontEndLayout(chips.BoardType).value_or(receiver::FrontEndLayout{}));
    receiver::getBaseBandGain(chips, tuner, [this](const QString& line) { log(line); });
    showTunerControls(tuner);
    if (chips.BoardType >= 5 && chips.BoardType <= 7)
        SpineHandlers::run(spine.setTsCroise);
    SpineHandlers::run(spine.setErrorTypeControl);
    playback.AppliedVideoPid = playback.AppliedAudioPid = 0xFFFF;
    control<QLineEdit>("mskVideoPid")->setText(QString::number(playback.AppliedVideoPid));
    control<QLineEdit>("mskAudioPid")->setText(QString::number(playback.AppliedAudioPid));
    SpineHandlers::run(spine.mskPidChange);
}
