#pragma once
// The module's part of the program start-up (detection to the demodulator settings) and
// the "Reset NIM" re-bring-up. The window takes part through the host: its controls,
// threads and the handlers that other parts of the receiver provide.

#include "receiver/module_texts.h"
#include "stream/stream_state.h"
#include "receiver/tuner_controls.h"

#include <optional>

namespace receiver {

class ModuleHost {
public:
    virtual ~ModuleHost() = default;
    virtual void log(const QString& line) = 0;
    // Shrinks and hides the window before a message that ends the program.
    virtual void hideWindow() = 0;

    // Module names in the window and the LNB and 22 kHz groups (start-up).
    virtual void showModuleTexts(const ModuleTexts&) = 0;
    // The splash hint; the window releases it at the end of its start-up.
    virtual void showSplash(const QString&) = 0;
    // Gain slider range and position, PushPull; at start-up also AGC1RefBar and CBoxOscilloScale.
    virtual void prepareFrontEnd(const FrontEndLayout&, bool startup) = 0;
    // NimNameTxt once the LNAs told board 5 from 6.
    virtual void setNimName(const QString&) = 0;
    // Board 6: the "read lna" button enabled and the gain of the active socket's LNA shown.
    virtual void showLnaReading(std::optional<double> gain) = 0;
    virtual bool socketBChosen() = 0;
    virtual void enableSocketChoice() = 0;  // FplugChoiceRg

    virtual void initLeds() = 0;
    // RgLNB on item 0 and its handler: the LNB supply off.
    virtual void switchLnbSupplyOff() = 0;
    // The low symbol-rate switch's handler (LowSRonoff).
    virtual void lowSymbolRateSwitch(hw::ChipState& chips, ReceiverState& rx) = 0;
    // AlgoDeRecherche on item 2 and its handler.
    virtual void chooseSearchAlgorithm() = 0;
    // The tuner sliders and switches as the window holds them; shown again after the sets.
    virtual TunerControls tunerControls(const FrontEndLayout& layout) = 0;
    virtual void showTunerControls(const TunerControls&) = 0;
    // The demodulator settings around the TS output set-up, and its TS error-bit choice.
    // Before: AGC1 push-pull, (Reset NIM only: the FEC values read), AGC1 and AGC2 references,
    // AGC2 coefficient and AGC1 beta/PWM read, SFR and CFR read. After: error type control,
    // IQ compensation, equaliser, constellation mode and point, (start-up only: the
    // constellation speed written), the constellation speed shown.
    virtual void demodulatorSettingsBeforeTs(bool startup) = 0;
    // RgTSerrorBit's first item is "ON"; the window starts on "OFF" until the settings load.
    virtual bool tsErrorBitFirstItem() = 0;
    virtual void demodulatorSettingsAfterTs(bool startup) = 0;

    // Reset NIM only.
    virtual void stopConstellationThread() = 0;
    // Stops the reader thread (with its 500 ms wait); false when the wait failed.
    virtual bool stopReaderThread() = 0;
    virtual void enableUpdateTimer() = 0;
    // The LNB supply as the window shows it, after the reset pulse switched it off.
    virtual void restoreLnbSupply() = 0;
    virtual void showDemodMode() = 0;
    // FullInitialisation and the presets SR3, Freq3, SR1, Freq1 (tuning and search).
    virtual void applySettingsAndPresets() = 0;
    // A new constellation thread when its switch is on, the audio level, tmrUpdate enabled.
    virtual void resumeDisplays() = 0;
    // Expert mode on, SetAffichage, repaint.
    virtual void showExpertLayout() = 0;
    // The reader thread again, suspended until the measurement pass sees a stream.
    virtual void startReaderThread() = 0;
};

// Start-up from the module detection to the demodulator settings, on the window's chips and
// receiver values. False (after its message) when no module was detected or the bridge
// cannot drive the one found.
bool runModuleStartup(ModuleHost& host, hw::ChipState& chips, ReceiverState& rx);

// The "Reset NIM" button: the whole bring-up again, then the settings and presets.
void ResetNIMClick(ModuleHost& host, hw::ChipState& chips, ReceiverState& rx, stream::StreamState& streamState);

}  // namespace receiver
