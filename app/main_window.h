#pragma once
// The main window: composes the panels built from the control inventory and wires them to the
// start-up, the receiver and the stream. Its methods are spread over the subsystem folders, one
// file per concern.

#include "app/panels/inventory_panel.h"
#include "app/reports_glue.h"
#include "app/startup.h"
#include "app/ui_dump.h"
#include "app/window_display.h"
#include "app/window_spine.h"
#include "hardware/chip_state.h"
#include "hardware/ftdi_link.h"
#include "receiver/lock_supervision.h"
#include "hardware/small_displays.h"
#include "receiver/module_startup.h"
#include "receiver/receiver_state.h"
#include "stream/playback_state.h"
#include "stream/stream_state.h"
#include "stream/stream_window.h"
#include "stream/ts_udp.h"
#include "platform/waits.h"

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <optional>

class QPlainTextEdit;

namespace stream {
class VideoPanel;
}

namespace receiver {
class QualityDisplays;
}

namespace app {
class TunerPanel;
class SettingsPanel;
class DecodingPanel;
class InstrumentsPanel;
class QuitPanel;
class MemoPanel;
class LicensePanel;
class ExtraPanel;
class OscarPanel;
class ReceiverGlue;
class ExpertGlue;
class PlaybackGlue;
class SettingsGlue;
}  // namespace app

class TfrmMain : public QMainWindow,
                 public app::StartupHost,
                 public receiver::ModuleHost,
                 public stream::StreamWindow,
                 public platform::WaitWork {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The start-up sequence of window creation; false when it ended the program.
    bool FormCreate(const QStringList& arguments);
    // True when the start-up asked the program to end as soon as its loop runs.
    bool quitRequested() const { return quitRequested_; }
    // The steps of the first showing after the start-up (run by the show event, once).
    void FormShow();
    // The Quit button: the shut-down, then the window closes (which runs FormDestroy).
    void btnExitClick();
    // The shut-down of the window's end (close event, or destruction); runs once, then asks
    // the application to end.
    void FormDestroy();
    // The hidden "reconfig" button: the current settings applied again.
    void btnReconfigureClick();

    // Any control of the window by its inventory name.
    template <class T>
    T* control(const QString& name) const {
        return controls_.get<T>(name);
    }
    const app::ControlMap& controls() const { return controls_; }

    // The hooks the window's parts call that no part filled (by name); the window is not made
    // while one is left.
    QStringList unfilledHooks() const;

    // Lays the window out for the display mode, zoom, format and expert switch.
    void SetAffichage();
    app::WindowDumpState dumpState() const;

    // The lines each log memo (Memo1, Memo2, MemoStation) keeps: the latest ones.
    static constexpr int LogMemoLines = 2000;
    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    stream::VideoPanel* pnlVideo = nullptr;
    app::TunerPanel* PanelCommandesTuner = nullptr;
    app::SettingsPanel* PanelReglages = nullptr;
    app::DecodingPanel* PanelDecodage = nullptr;
    app::InstrumentsPanel* PanelInstruments = nullptr;
    app::QuitPanel* PanelQuit = nullptr;
    app::MemoPanel* PanelMemo1 = nullptr;
    app::LicensePanel* LicensePanel = nullptr;
    app::ExtraPanel* ExtraPanel = nullptr;
    app::OscarPanel* OscarPanel = nullptr;

    // 0 normal, 1 full-screen video, 2 full-screen video with instruments, 3 maximised, 4 adapted.
    uint8_t DisplayMode = 0;

    // StartupHost, ModuleHost
    void log(const QString& line) override;
    void hideWindow() override;
    void repaintWindow() override;
    void showModuleTexts(const receiver::ModuleTexts& texts) override;
    void showSplash(const QString& text) override;
    void setNimName(const QString& name) override;
    bool socketBChosen() override;
    void enableSocketChoice() override;
    void switchLnbSupplyOff() override;
    void prepareFrontEnd(const receiver::FrontEndLayout& layout, bool startup) override;
    void showLnaReading(std::optional<double> gain) override;
    receiver::TunerControls tunerControls(const receiver::FrontEndLayout& layout) override;
    void showTunerControls(const receiver::TunerControls& controls) override;
    void initLeds() override;
    void lowSymbolRateSwitch(hw::ChipState& chips, receiver::ReceiverState& rx) override;
    void chooseSearchAlgorithm() override;
    void stopConstellationThread() override;
    void demodulatorSettingsBeforeTs(bool startup) override;
    bool tsErrorBitFirstItem() override;
    void demodulatorSettingsAfterTs(bool startup) override;
    void applySettingsAndPresets() override;
    bool stopReaderThread() override;
    void enableUpdateTimer() override;
    void restoreLnbSupply() override;
    void showDemodMode() override;
    void resumeDisplays() override;
    void showExpertLayout() override;
    void startReaderThread() override;

    // StreamWindow
    void memo1Line(const QString& line) override;
    void setAnalysisTimerEnabled(bool enabled) override;
    void showTsDataLost() override;
    void setRecordLed(bool on) override;
    void setUdpLed(bool on) override;
    void setGraphLed(bool on) override;

    // The state of the program, owned here and handed to the code that works on it.
    hw::FtdiLink link;
    hw::ChipState chips{link};
    receiver::ReceiverState receiverState;
    stream::StreamState streamState;
    app::StartupState startupState;
    // The quality displays the measurement pass calls, and the glue of tuning, search and lock.
    std::unique_ptr<receiver::QualityDisplays> qualityDisplays;
    std::unique_ptr<app::ReceiverGlue> receiverGlue;
    app::DisplayState displayState;
    // Layout, display modes, captions, colours and LEDs.
    std::unique_ptr<app::WindowDisplay> display;
    hw::SmallDisplays smallDisplays;

    // The expert, tuner and LNA controls, the register dump and the small displays.
    std::unique_ptr<app::ExpertGlue> expertGlue;
    stream::PlaybackChoice playback;
    // [UDP] of the settings, for the TS-over-UDP sender.
    stream::TsUdpSettings udpSettings;
    std::unique_ptr<app::PlaybackGlue> playbackGlue;
    // Handlers of other parts that the "reconfig" button and the shut-down run in their order.
    app::SpineHandlers spine;
    // dragging(true) while the window is being dragged, dragging(false) once it settled: the
    // measurement pass (PassState::paused) and the constellation pause meanwhile.
    app::WindowDragWatch* dragWatch = nullptr;

    // Settings, presets, stations, memories and the program list.
    std::unique_ptr<app::SettingsGlue> settingsGlue;

    // The reports, the data log, the photos and the tuning messages.
    std::unique_ptr<app::ReportsGlue> reportsGlue;

    // While the GUI thread waits long on the box: the video panel's new frame and whatever else
    // waits to be painted, painted; nothing else of the event loop runs.
    void whileWaiting() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPanels();
    void wirePanels();
    QWidget* client_ = nullptr;
    app::ControlMap controls_;
    bool quitRequested_ = false;
    // The start-up ran to its end / the first show ran FormShow / the shut-down ran.
    bool formCreated_ = false;
    bool formShown_ = false;
    bool destroyed_ = false;
    // The bridge stopped answering during the shut-down: no further step waits on it.
    bool bridgeSilent_ = false;
    std::unique_ptr<app::SplashHint> splash_;
    // Fills the spine's handlers from the parts that have them and connects the drag watch.
    void connectSpine();
    // Runs a step that talks to the bridge unless it fell silent; false once it has.
    bool bridgeStep(const std::function<void()>& step);
    bool stopFeedTimersAndReader(uint64_t settleAfterResumeUs);
    void releaseGraphUdpAndRecording();
    void switchIndicatorsAndLnbOff();
    void switchOffButtonsAndThreads(bool forwardingOff);
    void resetModuleAndCloseChannels(bool quit);
    void closeLogAndTables();
    // The GUI thread's long waits paint the window while it lives (the last member: gone first).
    std::optional<platform::ScopedWaitWork> waitWork_;
};
