#pragma once
// The window's glue of the expert controls: the carrier-loop and derotator mirrors, the
// expert and debug register controls, the front-end settings, the tuner and LNA controls,
// the register dump and the small displays' start screens.
//
// Each handler takes the values of its controls, runs the receiver code on the chips and
// shows what it read back. A read-back is shown with the controls' signals held, so that
// showing it runs no handler (of this glue or another): a refresh never writes the chip.

#include "app/receiver_glue.h"
#include "receiver/carrier_loop_controls.h"
#include "receiver/expert_registers.h"
#include "receiver/front_end_settings.h"
#include "receiver/lna_readouts.h"
#include "receiver/tuner_controls.h"

#include <QString>
#include <functional>

class TfrmMain;
class QObject;

namespace app {

class ExpertGlue : public ReceiverPeers {
public:
    explicit ExpertGlue(TfrmMain& window);
    ExpertGlue(const ExpertGlue&) = delete;
    ExpertGlue& operator=(const ExpertGlue&) = delete;

    // The mini search the derotator groups end with (the tuning's MiniSearchClick).
    void setMiniSearch(std::function<void()> miniSearch) { miniSearch_ = std::move(miniSearch); }
    bool miniSearchSet() const { return bool(miniSearch_); }

    // Start-up step 22, around the TS output set-up.
    void demodulatorSettingsBeforeTs(bool startup);
    void demodulatorSettingsAfterTs(bool startup);
    // Steps 26 and 27: the Digole and OLED initialisations and start screens.
    void startSmallDisplays();
    // The settings load's reads of these controls (derotator groups, IQ mode, AGC and Viterbi
    // settings, timing-lock levels, symbol-rate registers), and its TS error-bit choice.
    void settingsLoadReads();
    void setTsErrorBit(int item);
    // The board tuner's baseband gain from its controls, and the gain and bandwidth read back.
    void setBaseBandGain();
    void readTunerGain();
    void readTunerBandwidth();
    void getDerotatorSetup();
    void GetTimingLockDetectLevel();
    // SetTScroise: the dual demodulator's TS outputs crossed as TScroiseBtn shows (boards 5 to 7).
    void SetTScroise();

    // ReceiverPeers: what the tuning asks of these controls and of the small displays.
    void showTunerFrequency() override;
    void showFrequencyOnDisplays(const QString& text) override;
    void showSymbolRateOnDisplays(const QString& text) override;
    void showSocketOnDisplays(bool socketB) override;
    void showDerotatorConfig() override { AfficheDerotatorConfig(); }
    void changeDerotatorConfig() override { ChangeDerotatorConfig(); }
    void showIqCompensation() override { getIQCompensationState(); }
    void showAgc2Ref() override { getSTV0903AGC2Ref(); }
    void showDelineatorStatus() override { AfficheDelineatorStatus(); }
    // AfficheDerotCarrierOffsetInit shows nothing: empty on purpose.
    void showDerotatorOffsetInit() override {}

    // The measurement pass's RF level and MER lines of the small displays.
    void showRfLevelOnDisplays(int levelDbm);
    void showMerOnDisplays(const QString& noiseText);

    // Called by the tuning and the measurement pass.
    void ChangeDerotatorConfig();
    void AfficheDerotatorConfig();
    void AfficheDelineatorStatus();
    void getIQCompensationState();
    void getSTV0903AGC2Ref();
    void setBandWidth() override;
    void AfficheCarrierDeviation();
    void getIQswapState();
    void ReadLNAregisters();
    void GetSFRs();

    // The register dump (DumpBtn) into `directory`.
    void DumpAllRegisters(const QString& directory);

    // The mirrors as the controls hold them, and shown back without running their handlers.
    receiver::CarrierLoopControls carrierLoop() const;
    void show(const receiver::CarrierLoopControls& c);
    receiver::DelineatorControls delineator() const;
    void show(const receiver::DelineatorControls& c);
    receiver::ExpertControls expert() const;
    void show(const receiver::ExpertControls& c);
    receiver::FrontEndSettings frontEnd() const;
    void show(const receiver::FrontEndSettings& s);
    receiver::TunerControls tunerControls() const;
    void show(const receiver::TunerControls& c);

private:
    void wire();
    // Runs `handler` on each change of the control.
    void onChange(const char* name, std::function<void()> handler);
    void onClick(const char* name, std::function<void()> handler);
    receiver::LogSink logSink() const;
    // A slider's position and a group's item, read and shown (shown without running handlers).
    int slider(const QString& name) const;
    int item(const QString& name) const;
    void showSlider(const QString& name, int value);
    void showItem(const QString& name, int value);
    bool debugPanelVisible() const;

    // A handler on the controls as they read now; what it changed is shown without running handlers.
    template <class Controls>
    void readRunShow(Controls c, const std::function<void(Controls&)>& run) {
        run(c);
        show(c);
    }
    void withCarrierLoop(const std::function<void(receiver::CarrierLoopControls&)>& run);
    void withExpert(const std::function<void(receiver::ExpertControls&)>& run);
    void withFrontEnd(const std::function<void(receiver::FrontEndSettings&)>& run);
    // The quality displays' constellation gain for the AGC2 reference read back.
    void renewConstellationScale();
    void withTuner(const std::function<void(receiver::TunerControls&)>& run);

    TfrmMain& w_;
    std::function<void()> miniSearch_;
};

}  // namespace app
