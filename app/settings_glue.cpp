/*
 * Carries the two settings files, the presets, the station list, the memories and the program
 * slots into the window's controls, and runs the automatic program detection. The constructor
 * first binds the buttons, then fills `handlers` with calls into the receiver, expert, quality,
 * reports, display and playback glue. `FullInitialisation` and the preset, memory and program
 * methods run those handlers through `run()`, which skips any that are empty. The shared state is
 * `settings_` (file texts, converted values, the fixed-name file and the last frequency preset),
 * `programs_` (the six program slots, which of them came from the carrier, and the analysis
 * counters), `playback_` and the window's `streamState`. Detection follows one order.
 * `ButtonGetPidSwitched` starts the capture. Each `TmrAnalyseDVB` tick of `AnalyseDVBTimer` parses
 * the capture, lists the programs and chooses one, and may wait for the SDT names through
 * `awaitNames`. `finishAnalysis` then turns the switch off and stops the timer.
 */
#include "app/settings_glue.h"

#include "app/captions.h"
#include "app/control_inventory.h"
#include "app/control_widgets.h"
#include "app/interface_colours.h"
#include "app/main_window.h"
#include "app/panels/movable_panels.h"
#include "app/expert_glue.h"
#include "app/playback_glue.h"
#include "app/presets.h"
#include "app/window_spine.h"
#include "app/quality_glue.h"
#include "app/reports_glue.h"
#include "app/window_display.h"
#include "reports/remote_message.h"
#include "reports/tuning_messages.h"
#include "reports/web_reports.h"
#include "app/startup.h"
#include "controls/flat_check_box.h"
#include "controls/gradient_button.h"
#include "controls/led.h"
#include "controls/movable_panel.h"
#include "controls/rocker_switch.h"
#include "hardware/i2c_master.h"
#include "stream/playback_graph.h"
#include "stream/ts_reader.h"
#include "stream/psi_parser.h"
#include "stream/ts_capture.h"
#include "stream/ts_recording.h"
#include "stream/video_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTimer>

namespace app {

namespace {

// Slot k (0-based) is button `ProgramButtonNames[k]`; the names must match the controls exactly,
// letter case included ("program3btn", not "program3Btn"), and the array has one entry per program
// slot.
constexpr const char* ProgramButtonNames[stream::ProgramSlotCount] = {"program1Btn", "program2Btn", "program3btn",
                                                                      "program4btn", "program5btn", "program6btn"};
// The three bytes are equal, so the colour is the same whatever byte order `fromTColor` reads it
// in.
constexpr uint32_t EditedColour = 0xC0C0C0;  // silver: edited, not applied

// Stored into `settings_.ini.Version` at the start of every `FullInitialisation`, and copied back
// over the text the file read gives.
QString version() { return QStringLiteral("0.9"); }

// Only the Base role of a copy of the edit's palette changes; the text and other roles keep their
// colours. `mskPidChange` restores the window's Base colour once a PID parses.
void setEditColour(QLineEdit* edit, const QColor& colour) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, colour);
    edit->setPalette(p);
}

}  // namespace

// `wire` binds the buttons before `wireReceiver` fills the handlers; until then every handler is
// empty and `run()` skips it.
SettingsGlue::SettingsGlue(TfrmMain& window, stream::PlaybackChoice& playback) : w(window), playback_(playback) {
    wire();
    wireReceiver();
}

// Names each of the 24 handler fields that is still empty, in declaration order. For example, with
// only `XMLClick` unset the result is ["XMLClick"]; when every field is set it is empty.
QStringList WindowHandlers::unfilled() const {
    QStringList names;
    const auto check = [&names](bool filled, const char* name) {
        if (!filled)
            names << QLatin1String(name);
    };
    check(bool(resetReportCounts), "resetReportCounts");
    check(bool(LangueChangeGB), "LangueChangeGB");
    check(bool(mskFrequencyChange), "mskFrequencyChange");
    check(bool(mskSymbolRateChange), "mskSymbolRateChange");
    check(bool(LowSRonoff), "LowSRonoff");
    check(bool(DVBmodeRgClick), "DVBmodeRgClick");
    check(bool(SetTScroise), "SetTScroise");
    check(bool(XMLClick), "XMLClick");
    check(bool(closeDataLog), "closeDataLog");
    check(bool(RgTSerrorBitClick), "RgTSerrorBitClick");
    check(bool(setOscilloScale), "setOscilloScale");
    check(bool(GetTimingLockDetectLevel), "GetTimingLockDetectLevel");
    check(bool(clearConstellationRing), "clearConstellationRing");
    check(bool(setBoardBaseBandGain), "setBoardBaseBandGain");
    check(bool(readExpertControls), "readExpertControls");
    check(bool(FplugChoiceRgClick), "FplugChoiceRgClick");
    check(bool(readTunerBandwidth), "readTunerBandwidth");
    check(bool(readTunerGainAndBandwidth), "readTunerGainAndBandwidth");
    check(bool(getDerotatorSetup), "getDerotatorSetup");
    check(bool(setVitesseCapture), "setVitesseCapture");
    check(bool(SetErrorTypeControl), "SetErrorTypeControl");
    check(bool(ChangeVideoCodec), "ChangeVideoCodec");
    check(bool(ConfigureSoloStation), "ConfigureSoloStation");
    check(bool(symbolRateFound), "symbolRateFound");
    return names;
}

void SettingsGlue::wireReceiver() {
    // The window makes this glue last: every part it calls exists.
    ReceiverGlue* rx = w.receiverGlue.get();
    ExpertGlue* expert = w.expertGlue.get();
    // The handlers below call `QualityGlue` members (`qualityState`, `setOscilloScale`,
    // `SetErrorTypeControl`) through this cast pointer.
    auto* quality = dynamic_cast<QualityGlue*>(w.qualityDisplays.get());
    ReportsGlue* reports = w.reportsGlue.get();
    WindowDisplay* display = w.display.get();
    PlaybackGlue* playback = w.playbackGlue.get();
    using receiver::Tuning;
    // Turns a `Tuning` member pointer into a call with no arguments that runs it inside `rx->run`
    // on the receiver's `Tuning` object. For example, `tuning(&Tuning::LowSRonoff)` yields a
    // lambda that calls `rx->run` with `t.LowSRonoff()`.
    const auto tuning = [rx](void (Tuning::*handler)()) {
        return [rx, handler] { rx->run([handler](Tuning& t) { (t.*handler)(); }); };
    };
    handlers.mskFrequencyChange = tuning(&Tuning::mskFrequencyChange);
    handlers.mskSymbolRateChange = tuning(&Tuning::mskSymbolRateChange);
    handlers.LowSRonoff = tuning(&Tuning::LowSRonoff);
    handlers.DVBmodeRgClick = tuning(&Tuning::DVBmodeRgClick);
    handlers.FplugChoiceRgClick = [rx] { rx->FplugChoiceRgClick(); };
    rx->setProgramPeers(*this);

    handlers.readExpertControls = [expert] { expert->settingsLoadReads(); };
    handlers.RgTSerrorBitClick = [this, expert] {
        expert->setTsErrorBit(w.control<RadioGroup>("RgTSerrorBit")->itemIndex());
    };
    handlers.SetTScroise = [expert] { expert->SetTScroise(); };
    handlers.GetTimingLockDetectLevel = [expert] { expert->GetTimingLockDetectLevel(); };
    // After the gain is set, board types 5 to 7 also get the crossed-TS setting applied again.
    handlers.setBoardBaseBandGain = [this, expert] {
        expert->setBaseBandGain();
        const uint8_t board = w.chips.BoardType;
        if (board >= 5 && board <= 7)
            expert->SetTScroise();
    };
    handlers.readTunerBandwidth = [expert] { expert->readTunerBandwidth(); };
    handlers.readTunerGainAndBandwidth = [expert] {
        expert->readTunerGain();
        expert->readTunerBandwidth();
    };
    handlers.getDerotatorSetup = [expert] { expert->getDerotatorSetup(); };

    handlers.LangueChangeGB = [display] { display->LangueChangeGB(); };
    handlers.setOscilloScale = [quality] { quality->setOscilloScale(); };
    handlers.SetErrorTypeControl = [quality] { quality->SetErrorTypeControl(); };
    // Empties the constellation trace: the write index goes back to 0 and every ring point becomes
    // the origin.
    handlers.clearConstellationRing = [quality] {
        receiver::ConstellationState& c = quality->qualityState().constellation;
        c.ConstellIndex = 0;
        c.ConstellRing.fill(QPoint(0, 0));
    };
    // The found rate is the measured rate plus its offset, as a double; a measured 1500 with
    // offset -3 gives 1497. `MemoriseSoloSetup` stores it with each memory.
    handlers.symbolRateFound = [quality] {
        const receiver::QualityState& q = quality->qualityState();
        return double(q.SymbolRateMeasured) + double(q.SymbolRateOffset);
    };
    handlers.ChangeVideoCodec = [playback] { stream::ChangeVideoCodec(*playback); };
    // Playback glue can ask for program 1 through the same path as a press of the first program
    // button.
    playback->selectProgram1Handler = [this] { SetProgramClick(1); };
    w.spine.mskPidChange = [this] { mskPidChange(); };
    // Cancels a pending table restart, so the next `AnalyseDVBTimer` tick does not call
    // `InitAnalyseTS`.
    w.spine.clearAnalysisReset = [this] { programs_.AnalysisResetRequest = 0; };

    handlers.resetReportCounts = [reports] { reports->readSettings(); };
    handlers.XMLClick = [reports] { reports->XMLClick(); };
    handlers.closeDataLog = [reports] { reports->webReports().state().dataLog.close(); };
    handlers.setVitesseCapture = [reports] { reports->setVitesseCapture(); };
    // A station button fills the fields of a solo message and applies them.
    handlers.ConfigureSoloStation = [reports](const TStationRecord& record) {
        reports::MessageFields& fields = reports->tuningMessages().inbox().MessageFields;
        // Record fields are copied by position into the solo message's fields as standard strings;
        // the record must not have more fields than the message.
        for (size_t i = 0; i < record.size(); ++i)
            fields[i] = record[i].toStdString();
        reports->applyTuningSteps(reports::ConfigureSoloStation(fields, reports->lnbSupply()));
    };
    reports->mskPidChange = [this] { mskPidChange(); };
    // Reports read the last frequency preset that was applied; it is 1 after any band-panel
    // frequency.
    reports->figures.LastFreqPreset = [this] { return int(settings_.LastFreqPreset); };
}

// Detection is wanted unless AutoPID reads exactly "no" or item 2 of `Select2ModRg` is selected.
// For example, AutoPID "yes" with item 0 selected gives true, and "No" (a different case) also
// gives true.
bool SettingsGlue::detectionWanted() const {
    return settings_.ini.AutoPID != QLatin1String("no") && w.control<RadioGroup>("Select2ModRg")->itemIndex() != 2;
}

// Returns early when the switch is already on, so a running analysis is not restarted and its
// counters keep their values.
void SettingsGlue::autoProgramDetection() {
    if (!detectionWanted() || w.control<ImageButton>("AutoPIDbtn")->isOn())
        return;
    setAutoPid(true);
    ButtonGetPidSwitched();
}

// An empty handler is skipped, so every step that uses `run()` works before or without the wiring.
void SettingsGlue::run(const WindowHandlers::Call& call) const {
    if (call)
        call();
}

void SettingsGlue::log(const QString& line) const { w.log(line); }
void SettingsGlue::memo2(const QString& line) const { w.Memo2->appendPlainText(line); }

void SettingsGlue::wire() {
    for (int n = 1; n <= PresetCount; ++n) {
        // Each closure captures its own n by value, so Freq3Btn always applies preset 3.
        w.control<ctl::TzGradBtn>(QStringLiteral("Freq%1Btn").arg(n))->OnClick = [this, n] { btnConfigureFreqClick(n); };
        w.control<ctl::TzGradBtn>(QStringLiteral("SR%1Btn").arg(n))->OnClick = [this, n] { btnConfigureSRClick(n); };
    }
    // The band panel's buttons act on the button pressed.
    for (int i = 1; i <= 61; ++i) {
        auto* b = w.control<ctl::TzGradBtn>(QStringLiteral("F%1").arg(i));
        // The caption is read when the button is pressed, not when it is bound, so a later caption
        // change takes effect.
        b->OnClick = [this, b] { btnConfigureFreqOscar(b->Caption()); };
    }
    for (int i = 1; i <= 11; ++i) {
        auto* b = w.control<ctl::TzGradBtn>(QStringLiteral("SR%1").arg(i));
        b->OnClick = [this, b] { btnConfigureSROscar(b->Caption()); };
    }
    w.control<ctl::TzGradBtn>("Oscar100Btn")->OnClick = [this] { Oscar100BtnClick(); };
    w.control<ctl::TzGradBtn>("CloseOscar100Btn")->OnClick = [this] { w.OscarPanel->hide(); };
    for (int k = 1; k <= StationCount; ++k)
        w.control<ctl::TzGradBtn>(QStringLiteral("Station%1Btn").arg(k))->OnClick = [this, k] { StationBtnClick(k); };
    for (int n = 1; n <= MemoryCount; ++n) {
        auto* store = w.control<ctl::TzGradBtn>(QStringLiteral("M%1writeBtn").arg(n));
        store->OnClick = [this, n] { MemoriseSoloSetup(n); };
        // A left click stores the memory; a right-button release on the same button withdraws it.
        store->OnMouseUp = [this, n](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
            if (button == Qt::RightButton)
                WithdrawMemory(n);
        };
        w.control<ctl::TzGradBtn>(QStringLiteral("M%1setupBtn").arg(n))->OnClick = [this, n] { ConfigureSoloSetup(n); };
    }
    // Re-reads both settings files and applies them again, the same way as at start-up.
    w.control<ctl::TzGradBtn>("zGradBtn2")->OnClick = [this] { FullInitialisation(); };

    for (int k = 1; k <= stream::ProgramSlotCount; ++k)
        w.control<ctl::TzGradBtn>(ProgramButtonNames[k - 1])->OnClick = [this, k] { SetProgramClick(k); };
    w.control<ctl::TzGradBtn>("GetInfoIni")->OnClick = [this] { PidFromIni(); };
    // The switch toggles itself when pressed.
    QObject::connect(w.control<ImageButton>("AutoPIDbtn"), &ImageButton::clicked, [this] { ButtonGetPidSwitched(); });
    for (const char* name : {"mskVideoPid", "mskAudioPid"}) {
        auto* edit = w.control<QLineEdit>(name);
        // Finishing an edit applies both PIDs; any change of text paints the edit silver until
        // `mskPidChange` accepts it.
        QObject::connect(edit, &QLineEdit::editingFinished, [this] { mskPidChange(); });
        QObject::connect(edit, &QLineEdit::textChanged, [edit] { setEditColour(edit, qcolor(fromTColor(EditedColour))); });
    }
    // Each timer tick runs one step of the program detection.
    QObject::connect(w.control<QTimer>("TmrAnalyseDVB"), &QTimer::timeout, [this] { AnalyseDVBTimer(); });
}

// ---- Settings ----

void SettingsGlue::FullInitialisation() {
    // Each helper looks the control up by name on every call; the names must exist in the window.
    const auto label = [this](const char* name) { return w.control<QLabel>(name); };
    const auto edit = [this](const char* name) { return w.control<QLineEdit>(name); };
    const auto group = [this](const char* name) { return w.control<RadioGroup>(name); };
    const auto flat = [this](const char* name) { return w.control<ctl::TzcCheckBox>(name); };
    const auto image = [this](const char* name) { return w.control<ImageButton>(name); };

    // 0. What every run starts from.
    settings_.ini.Version = version();
    run(handlers.resetReportCounts);
    label("NbWebErrTxt")->setText(QStringLiteral("0"));
    w.DisplayMode = 0;
    w.receiverState.TsBitrateReset = 1;
    w.receiverState.RollOff = 0.35;
    programs_.AnalysisTicks = 0;
    w.OscarPanel->move(172, 168);

    // 1. The main file.
    const QString dir = w.startupState.ExeDir;
    // The file is loaded from the start-up directory under the chosen name; `readMainSettings`
    // gives each key its default when the file or key is absent.
    TIniSettings ini = readMainSettings(IniFile::load(settingsPath(dir, w.startupState.SettingsFileName)));
    // The read gives Version its file default, so the version set in step 0 is copied in before
    // the whole struct replaces `settings_.ini`.
    ini.Version = settings_.ini.Version;
    settings_.ini = ini;
    settings_.LanguageSetting = ini.Langue;
    settings_.converted = convertSettings(ini);
    const SettingsConversions& c = settings_.converted;
    if (w.receiverGlue)
        w.receiverGlue->setFrench(runtimeLanguage(ini.Langue) == Language::French);
    stream::setPlaybackNoticesFrench(runtimeLanguage(ini.Langue) == Language::French);

    // 2. Buffers.
    if (!c.bufferLine.isEmpty())
        log(c.bufferLine);
    // The converted count is 10 when the text does not parse; the label shows the capture size,
    // which is `TsBlockSize` times the count.
    w.streamState.TotalBuffers.store(int32_t(c.TotalBuffers));
    // For example, 10 buffers show as 10 times `TsBlockSize`, followed by " bytes".
    label("NbBufferTxt")->setText(QString::number(stream::TsBlockSize * c.TotalBuffers) + QStringLiteral(" bytes"));
    // 3. Callsign: shown, and the name of the recordings.
    w.control<SegmentText>("ILSegmentCALL")->setText(c.callsign);
    // The same text, cut to 8 characters or "NO CALL", names the recordings.
    stream::SetRecordCallsign(c.callsign);
    // 4. Captions.
    run(handlers.LangueChangeGB);
    // 5. Station texts and preset captions.
    label("Station_IDTxt")->setText(ini.Station_ID);
    edit("DirAntenne")->setText(ini.DirectionAntenne);
    edit("GainAntenne")->setText(ini.GainAntennedB);
    edit("GainPreampli")->setText(ini.GainPreamplidB);
    label("VilleTxt")->setText(ini.Ville);
    label("LocatorTxt")->setText(ini.Locator);
    // Button n takes the caption of preset n-1 of each array; n runs from 1 to 8.
    for (int n = 1; n <= PresetCount; ++n) {
        w.control<ctl::TzGradBtn>(QStringLiteral("SR%1Btn").arg(n))->SetCaption(ini.SymbolRatePresets[n - 1].Text);
        w.control<ctl::TzGradBtn>(QStringLiteral("Freq%1Btn").arg(n))->SetCaption(ini.FrequencyPresets[n - 1].Text);
    }
    // 6 to 8. Calibration, DVB-S2 adjustments, DVB-S C/N minima.
    for (const QString& line : c.calibrationLines)
        log(line);
    w.receiverState.CalibrationPpm = c.CalibrationPpm;
    if (w.receiverGlue)
        w.receiverGlue->setCnMinima(c.CNRmini);
    // 9. Crossed TS outputs (the switch runs no handler).
    w.control<ctl::TzcCustomOnOff>("TScroiseBtn")->SetSwitchOn(ini.TS == QLatin1String("1"));
    // `SetSwitchOn` runs no handler, so the crossed-TS setting is applied explicitly after it.
    run(handlers.SetTScroise);
    // 10. Graph files.
    playback_.UseGrfFile = ini.ReadGRF == QLatin1String("yes");
    playback_.SaveGrfFile = ini.SaveGRF == QLatin1String("yes");
    settings_.RegisterGraphInRot = ini.AddToROT == QLatin1String("yes");
    // 11, 12. Carrier-loop corrections and the symbol-rate scan.
    for (const char* name : {"autoPllCorrQPSK", "AutoPllCorrQPSK2", "Autopllcorr8PSK", "AutopllcorrAPSK"})
        flat(name)->SetChecked(ini.pllcorrection != QLatin1String("0"));
    flat("WideSRScan")->SetChecked(ini.SRscanmode == QLatin1String("wide"));
    // 13. Web reports.
    const bool webOn = switchOn(ini.web_switch);
    image("WebOnOffBtn")->setTag(webOn ? 1 : 0);
    if (webOn) {
        if (const int item = QStringList{"1", "2", "3"}.indexOf(ini.web_switch); item >= 0)
            group("ChoixImage")->setItemIndex(item + 1);
        run(handlers.XMLClick);
    }
    // 14. Recording: its handler runs in either case, once.
    {
        auto* record = image("RecordOnOffBtn");
        const int tag = switchOn(ini.record_switch) ? 1 : 0;
        // Changing the tag runs the switch's own recording handler. When the tag already matches,
        // `imgRecordClick` is called directly instead, so the recording state is applied exactly
        // once in either case.
        if (record->tag() != tag)
            record->setTag(tag);  // the switch's own handler records
        else
            stream::imgRecordClick(w.streamState, record->isOn());
    }
    // 15. TS error bit.
    if (const auto item = tsErrorBitItem(ini.TsErrorBit_switch)) {
        group("RgTSerrorBit")->setItemIndex(*item);
        run(handlers.RgTSerrorBitClick);
    } else {
        log(QStringLiteral("bad value for TSerrorBit_switch in varkendale.ini"));
    }
    // 16. Expert layout.
    image("ExpertOnOff")->setTag(switchOn(ini.Expert_switch) ? 1 : 0);
    // 17. Window position.
    if (const auto x = windowPosition(ini.Xposition))
        w.displayState.FormLeftPos = int(*x);
    else
        log(QStringLiteral("bad value for Xposition in varkendale.ini"));
    if (const auto y = windowPosition(ini.YPosition))
        w.displayState.FormTopPos = int(*y);
    else
        log(QStringLiteral("bad value for Yposition in varkendale.ini"));
    // Only "yes" changes the flag, and only to true; any other text leaves the earlier value.
    if (ini.DualScreen == QLatin1String("yes"))
        w.displayState.DualScreenOn = true;
    // 18. Zoom and display mode.
    if (const auto mode = videoModeChoice(ini.Video_mode)) {
        w.DisplayMode = mode->displayMode;
        group("RgAffichage")->setItemIndex(mode->zoomItem);
    }
    // 19. Search mode ends as blind; the DVB mode's handler runs for the wanted mode.
    for (const int item : {2, 1, 0})
        group("Select2ModRg")->setItemIndex(item);
    // Several items may be selected in turn; an empty list leaves the group and its handler alone.
    for (const int item : dvbModeItems(ini.DVBmode))
        group("DVBmodeRg")->setItemIndex(item);
    // 20, 21. Received messages applied by themselves; LNB supply group.
    flat("AutoMsgConfigChk")->SetChecked(ini.External_Auto == QLatin1String("yes"));
    // The LNB supply group is enabled only for "yes" on a Plus model; `btnConfigureFreqClick` and
    // `ConfigureSoloSetup` set its item only while it is enabled.
    if (ini.V2LNBmodule == QLatin1String("yes") && w.chips.ModelPlus)
        group("RgLNB")->setEnabled(true);
    // 22. External displays.
    if (w.chips.ModelPro || w.chips.ModelPlus) {
        // The Digole display is on for any text other than "0" or "no", but the detection heading
        // is logged only for an exact "yes".
        const bool digole = ini.Digole != QLatin1String("0") && ini.Digole != QLatin1String("no");
        if (ini.OLED == QLatin1String("yes") || ini.Digole == QLatin1String("yes")) {
            log(separatorX());
            log(QString(18, QLatin1Char(' ')) + QStringLiteral("External display detection"));
        }
        if (ini.OLED == QLatin1String("yes"))
            settings_.OledOn = 1;
        if (digole)
            settings_.DigoleOn = 1;
        // The OR keeps a display that was already on; a settings file never turns one off here.
        w.smallDisplays.OledOn = w.smallDisplays.OledOn || settings_.OledOn;
        w.smallDisplays.DigoleOn = w.smallDisplays.DigoleOn || settings_.DigoleOn;
        w.smallDisplays.variant = hw::digoleVariantOf(ini.Digole);
    }
    // 23. The fixed-name file.
    settings_.fixed = readFixedNameSettings(IniFile::load(settingsPath(dir, QLatin1String(FixedSettingsFileName))));
    w.udpSettings = {settings_.fixed.udp.TS_AddrUDP, settings_.fixed.udp.TS_Port, settings_.fixed.udp.TS_LocalIP};
    // 24, 25. Constellation, scope, lock actions.
    run(handlers.clearConstellationRing);
    run(handlers.setOscilloScale);
    w.receiverState.LockActionsPending = 1;
    run(handlers.GetTimingLockDetectLevel);
    // 26, 27. Baseband gain.
    const uint8_t board = w.chips.BoardType;
    auto* autoGain = w.control<QCheckBox>("CboxBBgain");
    // No choice for this text and board leaves the box and slider as they were. A manual choice
    // moves the slider and then applies the gain to the board.
    if (const auto gain = baseBandGainChoice(ini.BBgainAuto_switch, board)) {
        autoGain->setChecked(gain->automatic);
        if (!gain->automatic) {
            w.control<QSlider>("TbarBaseBandGain")->setValue(gain->position);
            run(handlers.setBoardBaseBandGain);
        }
    }
    // On board types 2, 5 and 6 the automatic gain box ends unticked and disabled, whatever the
    // file said.
    if (board == 2 || board == 5 || board == 6) {
        autoGain->setChecked(false);
        autoGain->setEnabled(false);
    }
    // 28. Symbol rate of preset 1 and the low symbol-rate mode.
    if (const auto rate = settingsInteger(ini.SymbolRatePresets[0].Value)) {
        edit("mskSymbolRate")->setText(symbolRateDigits(*rate));
        flat("LowSRcheck")->SetChecked(lowSymbolRateWanted(*rate, ini.LowSR_switch));
        run(handlers.LowSRonoff);
    }
    // 29. DVB mode and the expert read-backs.
    run(handlers.DVBmodeRgClick);
    run(handlers.readExpertControls);
    // 30. Master clock.
    label("MasterClockTxt")
        ->setText(QString::number(board >= 5 && board <= 7 ? w.chips.MasterClock0910 : w.chips.MasterClock0903));
    if (w.chips.ModelPro)
        run(handlers.FplugChoiceRgClick);
    // 31, 32. Frequency preset 1.
    if (!hw::DelayMicroseconds(20'000))
        return;
    btnConfigureFreqClick(1);
    // 33. Tuner read-backs and the layout.
    run(handlers.readTunerGainAndBandwidth);
    run(handlers.getDerotatorSetup);
    run(handlers.setVitesseCapture);
    run(handlers.SetErrorTypeControl);
    w.SetAffichage();
    // 34. The PIDs forgotten.
    playback_.AppliedVideoPid = playback_.AppliedAudioPid = 0xFFFF;
    edit("mskVideoPid")->setText(QStringLiteral("65535"));
    edit("mskAudioPid")->setText(QStringLiteral("65535"));
    mskPidChange();
    // 35. Data log and reports.
    run(handlers.closeDataLog);
    // The data-log switch is set after the log is closed, and `XMLClick` then runs again, even if
    // step 13 already ran it.
    image("SaveOnOffBtn")->setTag(switchOn(ini.dsave_switch) ? 1 : 0);
    run(handlers.XMLClick);
}

// The button and the stream's forwarding flag follow the same text: "0" turns both off, and any
// other text turns both on.
void SettingsGlue::applyUdpSwitch() {
    w.control<ImageButton>("UDPOnOff")->setTag(switchOn(settings_.ini.udp_switch) ? 1 : 0);
    w.streamState.UdpForwardOn.store(switchOn(settings_.ini.udp_switch) ? 1 : 0);
}

// Codecs go back to Mpeg2 and MPA; the reset request is taken up at the next `AnalyseDVBTimer`
// tick, and the buttons take the fixed-name file's presets again.
void SettingsGlue::resetProgramChoice() {
    playback_.VideoCodecChanging = playback_.AudioCodecChanging = 0;
    playback_.VideoCodec = QStringLiteral("Mpeg2");
    playback_.AudioCodec = QStringLiteral("MPA");
    programs_.AnalysisResetRequest = 1;
    PidFromIni();
}

void SettingsGlue::applyAutoPid() {
    // The switch follows the AutoPID text ("no" is off, anything else on), and
    // `ButtonGetPidSwitched` then starts or stops the analysis to match.
    setAutoPid(settings_.ini.AutoPID != QLatin1String("no"));
    ButtonGetPidSwitched();
}

// Preset 3's rate is applied first, then preset 1's, so preset 1 is the rate left in the edit.
void SettingsGlue::applyStartSymbolRate() {
    btnConfigureSRClick(3);
    btnConfigureSRClick(1);
}

// After the full initialisation, presets 3 and then 1 are applied for both the symbol rate and the
// frequency, ending on preset 1.
void SettingsGlue::applySettingsAndPresets() {
    FullInitialisation();
    btnConfigureSRClick(3);
    btnConfigureFreqClick(3);
    btnConfigureSRClick(1);
    btnConfigureFreqClick(1);
}

// ---- Presets and the band panel ----

void SettingsGlue::btnConfigureFreqClick(int n) {
    // A preset number outside 1..8 is ignored.
    if (n < 1 || n > PresetCount)
        return;
    // The steps depend on the preset, the KeepIt box and whether the LNB group is enabled;
    // `lastPreset` is stored even when no frequency follows.
    const FrequencyPresetSteps s =
        frequencyPresetSteps(settings_.ini.FrequencyPresets[n - 1], n, w.control<ctl::TzcCheckBox>("KeepItcheckbox")->Checked(),
                             w.control<RadioGroup>("RgLNB")->isEnabled());
    settings_.LastFreqPreset = s.lastPreset;
    w.receiverState.LockActionsPending = 1;
    // The offset sign and text are written together, and only when the steps give a sign.
    if (s.offsetSign) {
        w.control<ctl::TzGradBtn>("OffsetSignBtn")->SetCaption(*s.offsetSign);
        w.control<QLineEdit>("MskLNBOffset")->setText(*s.offsetText);
    }
    // Without a frequency text only the offset changes: the frequency, Doppler, socket, LNB supply
    // and tone stay as they were.
    if (!s.frequencyText)
        return;
    w.control<QLineEdit>("mskFrequency")->setText(*s.frequencyText);
    run(handlers.mskFrequencyChange);
    w.control<ctl::TzcCheckBox>("DopplerCheckbox")->SetChecked(s.doppler);
    w.control<RadioGroup>("FplugChoiceRg")->setItemIndex(s.fplugItem);
    // The LNB supply item is given only when the steps provide one.
    if (s.lnbItem)
        w.control<RadioGroup>("RgLNB")->setItemIndex(*s.lnbItem);
    w.control<RadioGroup>("Rg22kHz")->setItemIndex(s.toneItem);
    run(handlers.readTunerBandwidth);
}

void SettingsGlue::btnConfigureSRClick(int n) {
    if (n < 1 || n > PresetCount)
        return;
    // When the preset gives no text, the edit keeps its current rate, but the handler still runs
    // on it.
    if (const auto text = symbolRatePresetText(settings_.ini.SymbolRatePresets[n - 1]))
        w.control<QLineEdit>("mskSymbolRate")->setText(*text);
    run(handlers.mskSymbolRateChange);
}

void SettingsGlue::btnConfigureFreqOscar(const QString& caption) {
    // Marks preset 1 as the last frequency preset even when the caption gives no frequency.
    settings_.LastFreqPreset = 1;
    w.receiverState.LockActionsPending = 1;
    const auto text = bandFrequencyText(caption);
    if (!text)
        return;
    w.control<QLineEdit>("mskFrequency")->setText(*text);
    run(handlers.mskFrequencyChange);
    run(handlers.readTunerBandwidth);
}

void SettingsGlue::btnConfigureSROscar(const QString& caption) {
    // A caption that gives no rate changes nothing, and the handler does not run.
    const auto text = bandSymbolRateText(caption);
    if (!text)
        return;
    w.control<QLineEdit>("mskSymbolRate")->setText(*text);
    run(handlers.mskSymbolRateChange);
}

void SettingsGlue::Oscar100BtnClick() { w.OscarPanel->setVisible(!w.OscarPanel->isVisible()); }

// ---- Stations ----

void SettingsGlue::ReadRFStationList() {
    // A missing station file reads as empty; each station button's caption is field 2 of its
    // record.
    stations_ = readStationList(IniFile::load(settingsPath(w.startupState.ExeDir, QLatin1String(StationFileName))));
    for (int k = 1; k <= StationCount; ++k)
        w.control<ctl::TzGradBtn>(QStringLiteral("Station%1Btn").arg(k))->SetCaption(stations_[k - 1][2]);
}

void SettingsGlue::StationBtnClick(int k) {
    // The handler takes an argument, so it is called directly rather than through `run()`, after a
    // check that it has been filled.
    if (k < 1 || k > StationCount || !handlers.ConfigureSoloStation)
        return;
    handlers.ConfigureSoloStation(stations_[k - 1]);
}

// ---- Memories ----

void SettingsGlue::MemoriseSoloSetup(int n) {
    // A memory number outside the range of memories is ignored.
    if (n < 1 || n > MemoryCount)
        return;
    const auto text = [this](const char* name) { return w.control<QLineEdit>(name)->text(); };
    const auto item = [this](const char* name) { return w.control<RadioGroup>(name)->itemIndex(); };
    const auto checked = [this](const char* name) { return w.control<ctl::TzcCheckBox>(name)->Checked(); };
    // Gathers the current controls, and the found symbol rate, into one record that
    // `app::MemoriseSoloSetup` stores in `memories_[n-1]`.
    MemoryControls c;
    c.ProgramRcvTxt = w.control<QLabel>("ProgramRcvTxt")->text();
    c.ProviderTxt = w.control<QLabel>("ProviderTxt")->text();
    c.mskFrequency = text("mskFrequency");
    c.MskLNBOffset = text("MskLNBOffset");
    c.mskSymbolRate = text("mskSymbolRate");
    c.DopplerCheckbox = checked("DopplerCheckbox");
    c.WideSRScan = checked("WideSRScan");
    c.LowSRcheck = checked("LowSRcheck");
    c.timingLocked = w.control<ImageLed>("LedTimingLock")->tag() == 1;
    c.symbolRateFound = handlers.symbolRateFound();
    c.DVBmodeRg = item("DVBmodeRg");
    c.DemodStateTxt = w.control<QLabel>("DemodStateTxt")->text();
    c.FecTxt = w.control<QLabel>("FecTxt")->text();
    c.FplugChoiceRg = item("FplugChoiceRg");
    c.RgLNB = item("RgLNB");
    c.Rg22kHz = item("Rg22kHz");
    c.mskVideoPid = text("mskVideoPid");
    c.mskAudioPid = text("mskAudioPid");
    c.ChoixCodecVideo = item("ChoixCodecVideo");
    c.ChoixCodecAudio = item("ChoixCodecAudio");
    c.RgFormat = item("RgFormat");
    app::MemoriseSoloSetup(memories_[n - 1], c);

    // The recall button becomes usable, and its tooltip names the program received when the memory
    // was stored.
    auto* recall = w.control<ctl::TzGradBtn>(QStringLiteral("M%1setupBtn").arg(n));
    recall->setEnabled(true);
    recall->setToolTip(c.ProgramRcvTxt);
}

// Only the recall button is disabled and its tooltip cleared; the stored record stays in
// `memories_` until the next store overwrites it.
void SettingsGlue::WithdrawMemory(int n) {
    if (n < 1 || n > MemoryCount)
        return;
    auto* recall = w.control<ctl::TzGradBtn>(QStringLiteral("M%1setupBtn").arg(n));
    recall->setEnabled(false);
    recall->setToolTip(QString());
}

void SettingsGlue::ConfigureSoloSetup(int n) {
    if (n < 1 || n > MemoryCount)
        return;
    // Works on a copy of the memory, so the stored record does not change during the recall.
    const SoloSetup m = memories_[n - 1];
    const auto group = [this](const char* name) { return w.control<RadioGroup>(name); };
    const auto select = [&group](const char* name, std::optional<int> item) {
        if (item)
            group(name)->setItemIndex(*item);
    };
    // 1. Program presets on the buttons, automatic detection off for the recall.
    const QString savedAutoPid = settings_.ini.AutoPID;
    settings_.ini.AutoPID = QStringLiteral("no");
    w.control<ImageButton>("AutoPIDbtn")->setTag(0);
    PidFromIni();
    // 2 to 4. Socket, LNB supply, tone.
    select("FplugChoiceRg", itemOfText(m.Fplug, socketTexts()));
    if (group("RgLNB")->isEnabled())
        select("RgLNB", itemOfText(m.Volt, voltageTexts()));
    // "Off", or LNB item 0, selects tone item 0 first; "On" or "TS" then selects item 1 or 2. For
    // example, "On" with LNB item 0 ends on item 1.
    if (m.F22kHz == QLatin1String("Off") || group("RgLNB")->itemIndex() == 0)
        group("Rg22kHz")->setItemIndex(0);
    if (m.F22kHz == QLatin1String("On") || m.F22kHz == QLatin1String("TS"))
        group("Rg22kHz")->setItemIndex(m.F22kHz == QLatin1String("On") ? 1 : 2);
    // 5. DVB mode, its handler running even when the mode stays.
    if (const auto mode = itemOfText(m.DVBmode, dvbModeTexts())) {
        // Clearing the selection with -1 makes the next selection a change even when the mode is
        // the same.
        group("DVBmodeRg")->setItemIndex(-1);
        group("DVBmodeRg")->setItemIndex(*mode);
        // A FEC is restored only for mode item 0.
        if (*mode == 0)
            select("FecSQPSKrg", itemOfText(m.FEC, fecTexts()));
    }
    // 6. Scan options.
    w.control<ctl::TzcCheckBox>("WideSRScan")->SetChecked(m.widescan == QLatin1String("yes"));
    w.control<ctl::TzcCheckBox>("LowSRcheck")->SetChecked(m.lowSR == QLatin1String("yes"));
    // Doppler is ticked for "yes" or "1"; any other text unticks it.
    w.control<ctl::TzcCheckBox>("DopplerCheckbox")
        ->SetChecked(m.Doppler == QLatin1String("yes") || m.Doppler == QLatin1String("1"));
    // 7. PIDs and codecs.
    w.control<QLineEdit>("mskVideoPid")->setText(m.PIDvideo);
    w.control<QLineEdit>("mskAudioPid")->setText(m.PIDaudio);
    select("ChoixCodecVideo", itemOfText(m.CodecVideo, videoCodecTexts()));
    select("ChoixCodecAudio", itemOfText(m.CodecAudio, audioCodecTexts()));
    // Applied after the codec groups are set, so the PIDs reach the graph with the recalled
    // codecs.
    mskPidChange();
    // 8. Picture format.
    select("RgFormat", formatItem(m.VideoFormat));
    // 9. Names, frequency and symbol rate: the receiver is retuned.
    w.control<QLabel>("ProgramRcvTxt")->setText(m.NomStation);
    w.control<QLabel>("ProviderTxt")->setText(m.Provider);
    w.control<QLineEdit>("mskFrequency")->setText(m.Freq);
    w.control<QLineEdit>("MskLNBOffset")->setText(m.offset);
    run(handlers.mskFrequencyChange);
    w.control<QLineEdit>("mskSymbolRate")->setText(m.SR);
    run(handlers.mskSymbolRateChange);
    // 10. Program slot 1 holds the recalled program.
    programs_.ProgramSlots[0] = {m.NomStation, m.PIDvideo, m.PIDaudio, m.CodecVideo, m.CodecAudio, m.Provider};
    programs_.ofCarrier[0] = true;
    setProgramButton(0, m.NomStation, m.CodecVideo);
    w.control<ctl::TzGradBtn>(ProgramButtonNames[0])->setEnabled(true);
    w.control<QLabel>("ProgramRcvTxt")->setText(m.NomStation);
    w.control<QLabel>("ProviderTxt")->setText(m.Provider);
    // 11. The AutoPID setting as it was; the detection stays off.
    settings_.ini.AutoPID = savedAutoPid;
}

// ---- Program list ----

void SettingsGlue::setProgramButton(int slot, const QString& caption, const QString& videoCodec) {
    // The button's end colour follows the program's video codec.
    auto* b = w.control<ctl::TzGradBtn>(ProgramButtonNames[slot]);
    b->SetCaption(caption);
    b->SetEndColor(qcolor(fromTColor(stream::programButtonColour(videoCodec))));
}

// The end colour goes back to the inventory's "end" colour when the inventory has one; the slot's
// data and its carrier mark are cleared, and the button is disabled.
void SettingsGlue::emptyProgramButton(int slot) {
    auto* b = w.control<ctl::TzGradBtn>(ProgramButtonNames[slot]);
    b->SetCaption({});
    if (const ControlSpec* spec = builtInControlInventory().find(ProgramButtonNames[slot]))
        if (const auto rgb = spec->colour("end"))
            b->SetEndColor(QColor::fromRgb(*rgb));
    b->setEnabled(false);
    programs_.ProgramSlots[size_t(slot)] = {};
    programs_.ofCarrier[size_t(slot)] = false;
}

// At most `min(IniProgramCount, ProgramSlotCount)` slots are filled; the slots after them keep
// what they held. These slots have provider "init" and no carrier mark, so `startAfresh` leaves
// them alone.
void SettingsGlue::PidFromIni() {
    const FixedNameSettings& f = settings_.fixed;
    const int count = std::min<int>(f.IniProgramCount, stream::ProgramSlotCount);
    for (int i = 0; i < count; ++i) {
        const TIniProgram& p = f.IniPrograms[i];
        w.control<ctl::TzGradBtn>(ProgramButtonNames[i])->setEnabled(true);
        setProgramButton(i, stream::presetCaption(p.Program), p.CodecVideo);
        programs_.ProgramSlots[i] = {p.Program, p.PIDVideo, p.PIDaudio, p.CodecVideo, p.CodecAudio, QStringLiteral("init")};
        programs_.ofCarrier[size_t(i)] = false;
    }
}

void SettingsGlue::SetProgramClick(int k) {
    if (k < 1 || k > stream::ProgramSlotCount)
        return;
    // Every text, PID and codec item shown below comes from the slot's program choice.
    const stream::ProgramChoice c = stream::programChoice(programs_.ProgramSlots[k - 1], k);
    w.control<QLabel>("ProgramRcvTxt")->setText(c.programText);
    w.control<QLabel>("ProviderTxt")->setText(c.providerText);
    const stream::TProgramSlot& slot = programs_.ProgramSlots[k - 1];
    // Each PID that parses is set on the playback at once, even when the edits are not updated
    // below.
    if (const auto v = stream::pidOfText(slot.VideoPid))
        playback_.VideoPid = *v;
    if (const auto a = stream::pidOfText(slot.AudioPid))
        playback_.AudioPid = *a;
    // The edits are written and applied only when both of the choice's PIDs are present.
    if (c.videoPid && c.audioPid) {
        w.control<QLineEdit>("mskVideoPid")->setText(stream::pidDigits(*c.videoPid));
        w.control<QLineEdit>("mskAudioPid")->setText(stream::pidDigits(*c.audioPid));
        mskPidChange();
    }
    playback_.VideoCodec = c.videoCodec;
    playback_.AudioCodec = c.audioCodec;
    w.control<QLabel>("CodecTxt")->setText(c.codecText);
    // One rebuild of the graph per choice: the audio group's handler abandons under the guard.
    playback_.VideoCodecChanging = 1;
    w.control<RadioGroup>("ChoixCodecAudio")->setItemIndex(c.audioItem);
    // The flag is cleared right after the audio group is set; the video group below is not under
    // it.
    playback_.AudioCodecChanging = 0;
    auto* video = w.control<RadioGroup>("ChoixCodecVideo");
    // When the video item is already selected, the codec change is run directly; otherwise
    // selecting the item is left to run the group's own handler.
    if (video->itemIndex() == c.videoItem)
        run(handlers.ChangeVideoCodec);
    else
        video->setItemIndex(c.videoItem);
    playback_.VideoCodecChanging = 0;
    // Both a program choice and `mskPidChange` end with item 3 selected.
    w.control<RadioGroup>("RgFormat")->setItemIndex(3);
}

bool SettingsGlue::graphPlays(const stream::ProgramChoice& c) const {
    // The graph counts as playing the choice only when both PIDs are known, `LedGraphe` is
    // enabled, both codec groups match the choice, and the running graph has the same two PIDs.
    if (!c.videoPid || !c.audioPid || !w.control<ctl::TzLed>("LedGraphe")->Enabled() ||
        w.control<RadioGroup>("ChoixCodecVideo")->itemIndex() != c.videoItem ||
        w.control<RadioGroup>("ChoixCodecAudio")->itemIndex() != c.audioItem)
        return false;
    const stream::PlaybackStats graph = stream::playbackStats();
    return graph.running && graph.videoPid == *c.videoPid && graph.audioPid == *c.audioPid;
}

// Updates the names and codecs without touching the graph.
void SettingsGlue::showProgramChoice(const stream::ProgramChoice& c) {
    w.control<QLabel>("ProgramRcvTxt")->setText(c.programText);
    w.control<QLabel>("ProviderTxt")->setText(c.providerText);
    playback_.VideoCodec = c.videoCodec;
    playback_.AudioCodec = c.audioCodec;
    // As the graph's rebuild for this pair would have left it.
    w.control<QLabel>("CodecTxt")->setText(QStringLiteral("V") + c.videoCodec + QStringLiteral(" + ") + c.audioCodec);
}

void SettingsGlue::newReception() {
    // The reader drops what it holds of the carrier before; the panel shows no picture until
    // the graph gives one of the new carrier.
    if (receptionChanges_++ == 0) {
        stream::MarkReceptionChange(w.streamState);
        startAfresh();
    }
    w.pnlVideo->fillColor(qcolor(fromTColor(stream::VideoPanel::NoPictureTColor)));
}

void SettingsGlue::startAfresh() {
    // Only slots from the carrier are emptied; presets from the fixed-name file stay on their
    // buttons.
    for (int k = 0; k < stream::ProgramSlotCount; ++k)
        if (programs_.ofCarrier[size_t(k)])
            emptyProgramButton(k);
    const QString unknownSize = QStringLiteral("????");
    w.control<QLabel>("largeurTxt")->setText(unknownSize);
    w.control<QLabel>("hauteurTxt")->setText(unknownSize);
    // Whatever the switch shows, an analysis of the carrier before ends here. It starts again
    // when it ran or the detection rule wants it; its timer then waits for the first block
    // captured after the change, as at any start.
    w.control<QTimer>("TmrAnalyseDVB")->stop();
    // The switch ends on if it was on or if detection is wanted, and `ButtonGetPidSwitched` resets
    // the analysis either way.
    setAutoPid(w.control<ImageButton>("AutoPIDbtn")->isOn() || detectionWanted());
    ButtonGetPidSwitched();
}

void SettingsGlue::receptionChanged() {
    if (--receptionChanges_ == 0)
        stream::MarkReceptionChange(w.streamState);
}

void SettingsGlue::mskPidChange() {
    auto* videoEdit = w.control<QLineEdit>("mskVideoPid");
    auto* audioEdit = w.control<QLineEdit>("mskAudioPid");
    // A video PID that does not parse stops everything. An audio PID that does not parse stops the
    // method after the video PID is applied and its edit repainted.
    const auto video = stream::pidOfText(videoEdit->text());
    if (!video)
        return;
    playback_.VideoPid = *video;
    setEditColour(videoEdit, w.palette().color(QPalette::Base));
    const auto audio = stream::pidOfText(audioEdit->text());
    if (!audio)
        return;
    playback_.AudioPid = *audio;
    setEditColour(audioEdit, w.palette().color(QPalette::Base));
    // An audio PID of 0 is replaced by the PSI parser's default audio PID.
    if (playback_.AudioPid == 0)
        playback_.AudioPid = stream::Psi().DefaultAudioPid();
    w.pnlVideo->fillColor(qcolor(fromTColor(stream::VideoPanel::NoPictureTColor)));
    if (w.control<ctl::TzLed>("LedGraphe")->Enabled()) {
        // Handed to the graph worker: the window does not wait for the graph to run again.
        stream::Mpeg2DemultiplexerSetNewPids(playback_.VideoPid, playback_.AudioPid);
        // The applied PIDs are recorded only when the graph LED is enabled; otherwise they keep
        // their last values.
        playback_.AppliedAudioPid = playback_.AudioPid;
        playback_.AppliedVideoPid = playback_.VideoPid;
    }
    w.control<RadioGroup>("RgFormat")->setItemIndex(3);
}

void SettingsGlue::setAutoPid(bool on) { w.control<ImageButton>("AutoPIDbtn")->setTag(on ? 1 : 0); }

void SettingsGlue::BasculeAutoPID() {
    auto* b = w.control<ImageButton>("AutoPIDbtn");
    // Toggles the switch and starts or stops the analysis to match.
    b->setTag(b->isOn() ? 0 : 1);
    ButtonGetPidSwitched();
}

void SettingsGlue::ButtonGetPidSwitched() {
    auto* getInfo = w.control<ctl::TzGradBtn>("GetInfoIni");
    programs_.namesAwaited = false;
    // With the switch off, the capture flag and the timer stop, and the preset button becomes
    // usable again.
    if (!w.control<ImageButton>("AutoPIDbtn")->isOn()) {
        w.streamState.AnalysisCaptureOn.store(0);
        w.control<QTimer>("TmrAnalyseDVB")->stop();
        getInfo->setEnabled(true);
        return;
    }
    // With the switch on, the counters, the memo, the video codec and the tables start from zero
    // before the capture flag is set, so the first block captured meets clean tables. GetInfoIni
    // stays disabled until `chooseListedProgram` enables it.
    programs_.AnalysisTicks = 0;
    w.streamState.AnalysisCount.store(0);
    w.Memo2->clear();
    playback_.VideoCodec.clear();
    programs_.VideoFound = false;
    stream::InitAnalyseTS(w.streamState);
    programs_.AnalysisResetRequest = 0;
    w.pnlVideo->setCaption(runtimeText(RuntimeText::NoVideo, runtimeLanguage(settings_.LanguageSetting)));
    w.streamState.AnalysisCaptureOn.store(1);
    getInfo->setEnabled(false);
}

void SettingsGlue::finishAnalysis() {
    // The switch is turned off before the timer stops; `ButtonGetPidSwitched` also stops the timer
    // and the capture.
    setAutoPid(false);
    ButtonGetPidSwitched();
    w.control<QTimer>("TmrAnalyseDVB")->stop();
}

void SettingsGlue::AnalyseDVBTimer() {
    // Nothing happens while the TS thread LED shows 0; such ticks do not count toward the 21-tick
    // limit.
    if (w.control<ImageLed>("LedGetTSthreadON")->tag() == 0)
        return;
    stream::StreamState& st = w.streamState;
    stream::PsiParser& psi = stream::Psi();
    // 1. A restart of the tables asked for.
    if (programs_.AnalysisResetRequest) {
        stream::InitAnalyseTS(st);
        programs_.AnalysisResetRequest = 0;
    }
    if (programs_.namesAwaited) {
        awaitNames();
        return;
    }
    // 2. Parse the capture again while the FEC is locked.
    const bool listShown = st.ProgramListShown.load() != 0;
    // The count is read once and used for both the parse and the list conditions.
    const uint16_t count = st.AnalysisCount.load();
    // Parsing needs the FEC lock LED at 1 and more than one block, and either the capture not yet
    // past its maximum or no more than 20 ticks gone.
    if (w.control<ImageLed>("LedViterbiOuLDPC")->tag() == 1 && count > 1 &&
        (count <= st.AnalysisMax.load() || programs_.AnalysisTicks <= 20) && !listShown)
        stream::AnalyseTS(st);
    // 3. The list, once the tables are complete enough.
    if (psi.ProgramNumberCount() >= 1 && !listShown &&
        (psi.SdtDone() || (psi.PatProgramCount() == psi.Counters().PmtSectionCount && count >= st.AnalysisMax.load()) ||
         programs_.AnalysisTicks > 20)) {
        st.ProgramListShown.store(1);
        showList(stream::listPrograms(psi));
    }
    // 4. Program 1 chosen, unless it is already.
    if (st.ProgramListShown.load() && psi.ProgramNumberCount() >= 1) {
        chooseListedProgram();
        if (psi.SdtDone()) {
            finishAnalysis();
            return;
        }
        // Listed before the SDT came (the capture was full first): the capture goes on, fresh,
        // for the SDT alone, and the names follow when it comes.
        programs_.namesAwaited = true;
        programs_.namesTicks = 0;
        st.ProgramListShown.store(0);
        stream::RestartCapture(st);
        psi.RestartSdt();
        return;
    }
    // 5. Waiting, then given up.
    ++programs_.AnalysisTicks;
    // Ticks 1 to 21 print the waiting line; the 22nd tick without a list gives up and turns the
    // detection off.
    if (programs_.AnalysisTicks <= 21) {
        memo2(QStringLiteral("waiting for PAT or PMT ...."));
        return;
    }
    memo2(QStringLiteral("We don't have found all programs"));
    finishAnalysis();
}

void SettingsGlue::printList(const std::vector<stream::ListedProgram>& programs) {
    // The list lines are French when the language setting maps to French.
    const bool french = runtimeLanguage(settings_.LanguageSetting) == Language::French;
    for (const QString& line : stream::programListLines(programs, french))
        memo2(line);
}

void SettingsGlue::showList(const std::vector<stream::ListedProgram>& programs) {
    printList(programs);
    std::array<bool, stream::ProgramSlotCount> filled{};
    // Each assigned slot takes its program and caption; unassigned slots are emptied below.
    for (const stream::SlotAssignment& a : stream::assignProgramSlots(programs)) {
        setProgramButton(a.slot, a.caption, a.program.VideoCodec);
        programs_.ProgramSlots[size_t(a.slot)] = a.program;
        filled[size_t(a.slot)] = true;
    }
    // The slots this list leaves hold no program of an earlier list.
    for (int k = 0; k < stream::ProgramSlotCount; ++k)
        if (!filled[size_t(k)])
            emptyProgramButton(k);
    // Only the slots this list filled are marked as from the carrier, so preset slots it did not
    // fill are now empty too.
    programs_.ofCarrier = filled;
}

int SettingsGlue::programPlaying() const {
    // A retune empties the received program's name: its list chooses anew.
    if (w.control<QLabel>("ProgramRcvTxt")->text().isEmpty())
        return -1;
    const auto editVideo = stream::pidOfText(w.control<QLineEdit>("mskVideoPid")->text());
    const auto editAudio = stream::pidOfText(w.control<QLineEdit>("mskAudioPid")->text());
    const int videoItem = w.control<RadioGroup>("ChoixCodecVideo")->itemIndex();
    const int audioItem = w.control<RadioGroup>("ChoixCodecAudio")->itemIndex();
    // Returns the first carrier slot whose choice has a video PID and whose PIDs and codec items
    // all match the edits and groups; otherwise -1.
    for (int k = 0; k < stream::ProgramSlotCount; ++k) {
        if (!programs_.ofCarrier[size_t(k)])
            continue;
        const stream::ProgramChoice c = stream::programChoice(programs_.ProgramSlots[size_t(k)], k + 1);
        if (c.videoPid && c.videoPid == editVideo && c.audioPid == editAudio && c.videoItem == videoItem &&
            c.audioItem == audioItem)
            return k;
    }
    return -1;
}

void SettingsGlue::chooseListedProgram() {
    const stream::TProgramSlot& slot1 = programs_.ProgramSlots[0];
    // All four PIDs must parse: the two edits and slot 1's text.
    const bool numbers = stream::pidOfText(w.control<QLineEdit>("mskVideoPid")->text()) &&
                         stream::pidOfText(w.control<QLineEdit>("mskAudioPid")->text()) &&
                         stream::pidOfText(slot1.VideoPid) && stream::pidOfText(slot1.AudioPid);
    // A slot that is already playing keeps playing; only its names are refreshed.
    if (const int k = programPlaying(); k >= 0) {
        // The program playing is on the list (the same carrier found again): it stays, named
        // as the list names it.
        const stream::ProgramChoice c = stream::programChoice(programs_.ProgramSlots[size_t(k)], k + 1);
        w.control<QLabel>("ProgramRcvTxt")->setText(c.programText);
        w.control<QLabel>("ProviderTxt")->setText(c.providerText);
    } else if (numbers) {
        // The graph started at the change may play program 1 already: its names only.
        const stream::ProgramChoice c = stream::programChoice(slot1, 1);
        if (graphPlays(c))
            showProgramChoice(c);
        else
            SetProgramClick(1);
    }
    // The listed programs' buttons, program 1's too, so the operator can come back to it.
    for (int k = 0; k < stream::ProgramSlotCount; ++k)
        if (programs_.ofCarrier[size_t(k)])
            w.control<ctl::TzGradBtn>(ProgramButtonNames[k])->setEnabled(true);
    // The preset button becomes usable again once a list has been chosen from.
    w.control<ctl::TzGradBtn>("GetInfoIni")->setEnabled(true);
}

void SettingsGlue::awaitNames() {
    // Each block is parsed once, as it comes; the blocks parsed make room for the next ones,
    // so that the capture never stops (a stop would lose the SDT whenever its period matched
    // the capture's).
    stream::StreamState& st = w.streamState;
    stream::PsiParser& psi = stream::Psi();
    // Read before parsing, because parsing and dropping blocks change the count.
    const bool full = st.AnalysisCount.load() > st.AnalysisMax.load();
    // Every captured block is parsed, then dropped.
    const uint16_t parsed = stream::AnalyseCapturedBlocks(st, 0);
    stream::DropCapturedBlocks(st, parsed);
    if (full)
        psi.RestartSdt();  // blocks were lost: a section begun before them is broken
    const bool named = psi.SdtDone();
    if (named)
        nameListedPrograms();
    // Ends once the names come, or after `NamesWaitTicks` ticks; the list flag is set again
    // because the timer cleared it when the wait began.
    if (named || ++programs_.namesTicks >= NamesWaitTicks) {
        st.ProgramListShown.store(1);
        finishAnalysis();
    }
}

void SettingsGlue::nameListedPrograms() {
    const std::vector<stream::ListedProgram> programs = stream::listPrograms(stream::Psi());
    w.Memo2->clear();
    printList(programs);
    auto* nameShown = w.control<QLabel>("ProgramRcvTxt");
    auto* providerShown = w.control<QLabel>("ProviderTxt");
    // Slots are matched to listed programs by their PID texts, so a slot renamed by an earlier
    // list still finds its program.
    for (const stream::SlotAssignment& a : stream::assignProgramSlots(programs)) {
        // Each listed slot takes the names of its own program (found by its PIDs).
        for (int k = 0; k < stream::ProgramSlotCount; ++k) {
            stream::TProgramSlot& slot = programs_.ProgramSlots[size_t(k)];
            if (!programs_.ofCarrier[size_t(k)] || slot.VideoPid != a.program.VideoPid ||
                slot.AudioPid != a.program.AudioPid)
                continue;
            const stream::ProgramChoice before = stream::programChoice(slot, k + 1);
            slot.Name = a.program.Name;
            slot.Provider = a.program.Provider;
            setProgramButton(k, a.caption, slot.VideoCodec);
            // The shown names change only when they still show this slot's old names, so a program
            // chosen by other means keeps its label.
            if (nameShown->text() == before.programText && providerShown->text() == before.providerText) {
                const stream::ProgramChoice after = stream::programChoice(slot, k + 1);
                nameShown->setText(after.programText);
                providerShown->setText(after.providerText);
            }
        }
    }
}

}  // namespace app
