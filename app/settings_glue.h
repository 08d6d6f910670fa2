#pragma once
// The window's glue for the operator's shortcuts: the settings load (FullInitialisation), the
// frequency and symbol-rate presets, the satellite band panel, the station buttons, the tuning
// memories and the program list with its six program buttons. It sets the window's controls
// (whose own handlers then run) and calls the handlers other glue owns through
// WindowHandlers.

#include "app/receiver_glue.h"
#include "app/settings_file.h"
#include "app/station_list.h"
#include "app/tuning_memory.h"
#include "stream/playback_state.h"
#include "stream/program_list.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class TfrmMain;

namespace app {

// Handlers of other parts of the window that these shortcuts run, filled by the glue when the
// window is made; the window refuses to be made while one is empty (`unfilled`).
struct WindowHandlers {
    using Call = std::function<void()>;
    Call resetReportCounts;         // WebErrorCount and MessagePending of a new run
    Call LangueChangeGB;            // captions in the language of the settings
    Call mskFrequencyChange;        // apply the frequency entry (tunes and searches)
    Call mskSymbolRateChange;       // apply the symbol-rate entry
    Call LowSRonoff;                // low symbol-rate mode and the symbol rate
    Call DVBmodeRgClick;            // DVB mode
    Call SetTScroise;               // crossed TS outputs
    Call XMLClick;                  // report thread and data log as the switches say
    Call closeDataLog;              // the data log closed with an empty line
    Call RgTSerrorBitClick;         // TS error bit
    Call setOscilloScale;           // scope scale
    Call GetTimingLockDetectLevel;  // timing lock level
    Call clearConstellationRing;    // the constellation ring emptied
    Call setBoardBaseBandGain;      // the board tuner's baseband gain from the track bar (and SetTScroise where due)
    Call readExpertControls;        // the read-backs that fill the expert controls
    Call FplugChoiceRgClick;        // RF socket
    Call readTunerBandwidth;        // the board tuner's bandwidth into its control
    Call readTunerGainAndBandwidth; // the board tuner's gain and bandwidth into their controls
    Call getDerotatorSetup;
    Call setVitesseCapture;
    Call SetErrorTypeControl;
    Call ChangeVideoCodec;          // rebuild the playback graph (when the codec item did not change)
    // Applies a station record as a solo tuning message.
    std::function<void(const TStationRecord&)> ConfigureSoloStation;
    // SymbolRateMeasured + SymbolRateOffset (S/s) as the last measurement found them.
    std::function<double()> symbolRateFound;

    // The names of the handlers left empty.
    QStringList unfilled() const;
};

// What the settings load leaves for the rest of the program.
struct SettingsState {
    TIniSettings ini;
    FixedNameSettings fixed;
    SettingsConversions converted;
    QString LanguageSetting = QStringLiteral("Français");
    uint8_t RegisterGraphInRot = 0;
    // Only ever set by a load (with the window's DualScreenOn).
    uint8_t OledOn = 0;
    uint8_t DigoleOn = 0;
    // The frequency preset applied last: 0 before any.
    uint8_t LastFreqPreset = 0;
};

// The program list's state.
struct ProgramListState {
    stream::ProgramSlots ProgramSlots;
    uint32_t AnalysisTicks = 0;
    uint8_t AnalysisResetRequest = 0;
    bool VideoFound = false;
    // The slots that hold programs of the carrier received (a list's, a memory's): a change of
    // carrier empties them.
    std::array<bool, stream::ProgramSlotCount> ofCarrier{};
    // A list shown before the SDT came: the analysis goes on for the names, at most
    // NamesWaitTicks ticks.
    bool namesAwaited = false;
    uint32_t namesTicks = 0;
};

// Ticks of 250 ms that a list shown without names waits for the SDT (sent at least every 2 s).
constexpr uint32_t NamesWaitTicks = 22;

class SettingsGlue : private ProgramPeers {
public:
    SettingsGlue(TfrmMain& window, stream::PlaybackChoice& playback);

    WindowHandlers handlers;

    const SettingsState& settings() const { return settings_; }
    SettingsState& settings() { return settings_; }
    const ProgramListState& programList() const { return programs_; }
    const StationTable& stations() const { return stations_; }
    const SoloSetup& memory(int n) const { return memories_[n - 1]; }

    // Settings (start-up step 24, "ReInit", module reset).
    void FullInitialisation();
    // Start-up step 25: the station file and the station buttons' captions.
    void ReadRFStationList();
    // Start-up step 29: TS forwarding switch from the settings.
    void applyUdpSwitch();
    // Start-up step 31: codec pair, analysis reset request and the program presets.
    void resetProgramChoice();
    // Start-up step 35: automatic program detection from the settings.
    void applyAutoPid();
    // Window shown, step 3: symbol-rate preset 3 and then 1.
    void applyStartSymbolRate();
    // After a module reset: the settings, then symbol-rate and frequency presets 3 and 1.
    void applySettingsAndPresets();

    // Presets and the band panel.
    void btnConfigureFreqClick(int n);
    void btnConfigureSRClick(int n);
    void btnConfigureFreqOscar(const QString& caption);
    void btnConfigureSROscar(const QString& caption);
    void Oscar100BtnClick();

    // Stations and memories.
    void StationBtnClick(int k);
    void MemoriseSoloSetup(int n);
    void WithdrawMemory(int n);
    void ConfigureSoloSetup(int n);

    // Program list and buttons.
    void AnalyseDVBTimer();
    void SetProgramClick(int k);
    void mskPidChange();
    void BasculeAutoPID();
    void ButtonGetPidSwitched();
    void PidFromIni();
    // The tuning's rule: detection on again after a retune, unless the settings say "no",
    // it is on already or the search mode is "complet".
    void autoProgramDetection() override;

private:
    // ProgramPeers: the program list's part of what the tuning asks.
    void changeVideoCodec() override { run(handlers.ChangeVideoCodec); }
    void newReception() override;
    void receptionChanged() override;
    // The settings and the search mode let the detection run after a change of carrier.
    bool detectionWanted() const;
    // At a change of carrier: the programs listed for the carrier before and its picture size
    // go, and the analysis starts again on what is read after the change.
    void startAfresh();
    // The graph runs on the PIDs and codecs of a choice.
    bool graphPlays(const stream::ProgramChoice& c) const;
    // The names and codec text of a program choice, the graph left as it plays.
    void showProgramChoice(const stream::ProgramChoice& c);
    // The slot (0..5) of the carrier's program that plays now, its PIDs in the edits and its
    // codecs chosen, while a program is named as received; -1 when none.
    int programPlaying() const;
    // The list's lines in Memo2.
    void printList(const std::vector<stream::ListedProgram>& programs);
    // The list printed and put on the buttons.
    void showList(const std::vector<stream::ListedProgram>& programs);
    // The list's automatic choice: program 1, unless the program playing is on the list.
    void chooseListedProgram();
    // One tick of the wait for the SDT after a list shown without names.
    void awaitNames();
    // The names the SDT gave, on the list, its buttons and the choice shown.
    void nameListedPrograms();
    void wire();
    void wireReceiver();
    void run(const WindowHandlers::Call& call) const;
    void log(const QString& line) const;
    void memo2(const QString& line) const;
    void finishAnalysis();
    void setAutoPid(bool on);
    void setProgramButton(int slot, const QString& caption, const QString& videoCodec);
    // A slot without a program: no caption, the button's own colour, disabled.
    void emptyProgramButton(int slot);

    TfrmMain& w;
    stream::PlaybackChoice& playback_;
    SettingsState settings_;
    ProgramListState programs_;
    StationTable stations_;
    std::array<SoloSetup, MemoryCount> memories_{};
    int receptionChanges_ = 0;  // changes of carrier being made (one inside another counts once)
};

}  // namespace app
