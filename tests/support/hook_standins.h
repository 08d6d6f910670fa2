/*
 * Every hook interface gets an implementation whose methods return at once and whose queries
 * answer fixed values: empty text, zero, false, or true for traceInitialised and stopReaderThread.
 * The structs share no state, so each can be made alone or subclassed by a test that overrides
 * only the calls it watches, as LockScreen does with QuietReceiverView. Two types do more than
 * nothing. QuietModuleHost still switches the clock and copies the gain position into the tuner
 * controls. StandalonePanel keeps all of QualityPanel except two calls.
 */
#pragma once
// Stand-ins for the receiver's hooks in unit tests below the window: every hook filled, doing
// nothing and answering neutral values; a test overrides the ones it records or answers.

#include "receiver/lock_supervision.h"
#include "receiver/module_bringup.h"
#include "receiver/module_startup.h"
#include "receiver/quality_displays.h"
#include "receiver/tuning.h"

#include <QColor>
#include <QString>
#include <array>
#include <optional>

namespace testsupport {

// A base for views that care about a few calls. LockScreen derives from it to route the lock
// supervision's texts into a QualityScreen while the other calls fall through to these empty
// bodies.
struct QuietReceiverView : receiver::ReceiverView {
    void log(const QString&) override {}
    void setLamp(receiver::Lamp, bool) override {}
    void showStandard(const QString&) override {}
    void showTiming(const QString&) override {}
    void showVberCaption(const QString&) override {}
    void showErrorTypeGroup(bool) override {}
    QString infoProgram() const override { return {}; }
    void showInfoProgram(const QString&) override {}
    void showFecText(const QString&) override {}
    void hideReport() override {}
    void showCnNeeded(const std::optional<QString>&) override {}
    void resetVberGauge() override {}
    void showColdWarm() override {}
    void showBitrate(const QString&) override {}
    void showPassPeriod(const QString&) override {}
    void enablePhoto(bool) override {}
    // Answers item 0 whatever setVideoCodecItem was given, since the setter below stores nothing.
    int videoCodecItem() const override { return 0; }
    void setVideoCodecItem(int) override {}
    void showIqPower(uint8_t, uint8_t) override {}
    void showDcOffsets(int, int) override {}
    void showIqAmplitude(const QString&) override {}
    void showIqQuadrature(const QString&) override {}
    void showEqualizer(const std::array<int, 8>&, const std::array<int, 8>&) override {}
    void keepWindowPosition() override {}
    void detectPictureFormat() override {}
    void paintWaitingFrame() override {}
};

// Each search and LDPC call returns without effect; a test that must see a relaunch overrides
// relaunchSearch.
struct QuietSearchControl : receiver::SearchControl {
    void relaunchSearch() override {}
    void SetLDPCmode() override {}
    void StopLDPCmode() override {}
};

// Reports a C/N of 0.0 as shown and the derotator trace as ready; the drawing, register-reading
// and sound calls do nothing.
struct QuietQualityDisplays : receiver::QualityDisplays {
    void holdConstellation() override {}
    void releaseConstellation() override {}
    void readLnaRegisters() override {}
    void AfficheRFlevelSTV0903() override {}
    void AfficheCarrierLockSTV0903() override {}
    void AfficheCarrierDeviation() override {}
    void AfficheSymbolrateDeviationAndCarrierWidth() override {}
    void AfficheTimingLock() override {}
    void AfficheMER() override {}
    void AfficheNoise() override {}
    void AfficheVber() override {}
    void AfficheErreurs() override {}
    void SetErrorTypeControl() override {}
    void AfficheFec() override {}
    void AfficheAndOptimiseModCod() override {}
    void AfficheTsBitrate() override {}
    void getIQswapState() override {}
    double cnShown() const override { return 0.0; }
    void PlaySound(int) override {}
    // True although InitTraceDerot does nothing, so the trace counts as set up from the start.
    bool traceInitialised() const override { return true; }
    void InitTraceDerot() override {}
    void dessineTraceDerot() override {}
};

// Every tuning callback, applyBandwidth included, returns without effect, so tuning runs with no
// display or bandwidth change seen.
struct QuietTuningHost : receiver::TuningHost {
    void log(const QString&) override {}
    void newReception() override {}
    void receptionChanged() override {}
    void changeVideoCodec() override {}
    void autoProgramDetection() override {}
    void showTunerFrequency() override {}
    void showFrequencyOnDisplays(const QString&) override {}
    void showSymbolRateOnDisplays(const QString&) override {}
    void showSymbolRateDeviation() override {}
    void showDerotatorConfig() override {}
    void showDerotatorOffsetInit() override {}
    void applyBandwidth(int) override {}
    void changeDerotatorConfig() override {}
    void showIqCompensation() override {}
    void showAgc2Ref() override {}
    void setErrorTypeControl() override {}
    void showDelineatorStatus() override {}
    void clearRemoteMessages() override {}
};

// The module start-up's host: the low symbol-rate clock for the unchecked box, the tuner
// controls as the layout prepared them.
struct QuietModuleHost : receiver::ModuleHost {
    void log(const QString&) override {}
    void hideWindow() override {}
    void showModuleTexts(const receiver::ModuleTexts&) override {}
    void showSplash(const QString&) override {}
    void prepareFrontEnd(const receiver::FrontEndLayout&, bool) override {}
    void setNimName(const QString&) override {}
    void showLnaReading(std::optional<double>) override {}
    // Answers that socket B is not chosen.
    bool socketBChosen() override { return false; }
    void enableSocketChoice() override {}
    void initLeds() override {}
    void switchLnbSupplyOff() override {}
    // Unlike the other hooks this one changes state: the chip and receiver state are passed
    // through to the real clock switch with false.
    void lowSymbolRateSwitch(hw::ChipState& chips, receiver::ReceiverState& rx) override {
        receiver::applyLowSymbolRateClock(chips, rx, false);
    }
    void chooseSearchAlgorithm() override {}
    // A default TunerControls with only gainPosition taken from the layout; every other field
    // keeps its default.
    receiver::TunerControls tunerControls(const receiver::FrontEndLayout& layout) override {
        receiver::TunerControls c;
        c.gainPosition = layout.gainPosition;
        return c;
    }
    void showTunerControls(const receiver::TunerControls&) override {}
    void demodulatorSettingsBeforeTs(bool) override {}
    // False: the TS error bit is not taken as the first item.
    bool tsErrorBitFirstItem() override { return false; }
    void demodulatorSettingsAfterTs(bool) override {}
    void stopConstellationThread() override {}
    // Answers true, the reader thread counting as stopped.
    bool stopReaderThread() override { return true; }
    void enableUpdateTimer() override {}
    void restoreLnbSupply() override {}
    void showDemodMode() override {}
    void applySettingsAndPresets() override {}
    void resumeDisplays() override {}
    void showExpertLayout() override {}
    void startReaderThread() override {}
};

// The quality panel alone: the expert controls' part of the pass (LNA registers, IQ swap) does nothing.
class StandalonePanel : public receiver::QualityPanel {
public:
    using receiver::QualityPanel::QualityPanel;
    // Every other QualityPanel method is inherited unchanged, so the panel's own computations
    // still run against its view.
    void readLnaRegisters() override {}
    void getIQswapState() override {}
};

}  // namespace testsupport
