#pragma once
// The window's glue to the receiver's main road: the tuner-commands panel's controls run the
// tuning handlers, the 100 ms timer runs the measurement pass, and the lock supervision shows
// its lamps and texts on the decoding and instruments panels.
//
// The tuning handlers work on a plain copy of the controls (receiver::TuningControls): before a
// handler the copy is read from the window, after it the values it changed are shown again
// without running the controls' handlers (the handler ran what they would have run itself).

#include "receiver/measurement_pass.h"
#include "receiver/tuning.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TfrmMain;

namespace app {

// What other parts of the window do for the tuning and the pass: the tuner and expert
// controls with the small displays, and the program list.
class ReceiverPeers {
public:
    virtual ~ReceiverPeers() = default;
    virtual void showTunerFrequency() = 0;  // AfficheSTV6110Frequency and its kin
    virtual void showFrequencyOnDisplays(const QString& text) = 0;
    virtual void showSymbolRateOnDisplays(const QString& text) = 0;
    virtual void showSocketOnDisplays(bool socketB) = 0;
    virtual void showDerotatorConfig() = 0;      // AfficheDerotatorConfig
    virtual void showDerotatorOffsetInit() = 0;  // AfficheDerotCarrierOffsetInit
    virtual void changeDerotatorConfig() = 0;    // ChangeDerotatorConfig
    virtual void showIqCompensation() = 0;       // getIQCompensationState
    virtual void showAgc2Ref() = 0;              // getSTV0903AGC2Ref
    virtual void showDelineatorStatus() = 0;     // AfficheDelineatorStatus
    virtual void setBandWidth() = 0;             // the tuner bandwidth of TBarBandWidth's position
};

class ProgramPeers {
public:
    virtual ~ProgramPeers() = default;
    virtual void changeVideoCodec() = 0;      // ChangeVideoCodec
    // A change of carrier begins: the reader hands nothing on and the panel drops the picture;
    // it ends: the reader starts afresh.
    virtual void newReception() = 0;
    virtual void receptionChanged() = 0;
    virtual void autoProgramDetection() = 0;  // AutoPIDbtn and ButtonGetPidSwitched
};

class ReceiverGlue : public QObject,
                     public receiver::TuningHost,
                     public receiver::ReceiverView,
                     public receiver::SearchControl,
                     public receiver::ReaderGate {
    Q_OBJECT
public:
    ReceiverGlue(TfrmMain& window, receiver::QualityDisplays& displays);
    ~ReceiverGlue() override;

    // Runs a tuning handler on the controls as the window holds them and shows what it changed.
    void run(const std::function<void(receiver::Tuning&)>& handler);
    // One measurement pass (tmrUpdate's OnTimer).
    void tmrUpdateTimer();
    // The window is dragged: the passes wait until it is released.
    void dragging(bool held) { pass_.paused = held; }

    // The retune buttons of the trace panel.
    void CopyFreqBtnClick();
    void CorrectLNBFreqBtnClick();
    // RF socket A (0) or B (1).
    void FplugChoiceRgClick();
    // InitLed: the lock lamps off.
    void InitLed();

    // The [Report] C/N texts of the six DVB-S code rates and the language, as the settings read them.
    void setCnMinima(const std::array<QString, 6>& texts);
    void setFrench(bool french) { choices_.french = french; }
    // The parts of the window that do what the tuning asks of them; both are set before any
    // handler runs (the window's construction checks).
    void setPeers(ReceiverPeers& peers) { peers_ = &peers; }
    void setProgramPeers(ProgramPeers& peers) { programPeers_ = &peers; }
    bool peersSet() const { return peers_ && programPeers_; }

    const receiver::TuningControls& controls() const { return ui_; }
    receiver::PassState& passState() { return pass_; }
    receiver::LockState& lockState() { return lock_; }
    const receiver::LockChoices& lockChoices() const { return choices_; }

    // TuningHost, ReceiverView
    void log(const QString& line) override;
    void newReception() override;
    void receptionChanged() override { programPeers_->receptionChanged(); }
    // A new reader thread waits at its gate: the next pass that finds a stream opens it.
    void readerReplaced() { measurement_.lock().readerReplaced(); }
    // The peers read and set the window: each is handed what the running handler has set so far.
    void changeVideoCodec() override { handOver(programPeers_, &ProgramPeers::changeVideoCodec); }
    void autoProgramDetection() override { handOver(programPeers_, &ProgramPeers::autoProgramDetection); }
    void showTunerFrequency() override { handOver(peers_, &ReceiverPeers::showTunerFrequency); }
    void showFrequencyOnDisplays(const QString& text) override {
        handOver(peers_, &ReceiverPeers::showFrequencyOnDisplays, text);
    }
    void showSymbolRateOnDisplays(const QString& text) override {
        handOver(peers_, &ReceiverPeers::showSymbolRateOnDisplays, text);
    }
    void showSymbolRateDeviation() override {
        handOver(&displays_, &receiver::QualityDisplays::AfficheSymbolrateDeviationAndCarrierWidth);
    }
    void showDerotatorConfig() override { handOver(peers_, &ReceiverPeers::showDerotatorConfig); }
    void showDerotatorOffsetInit() override { handOver(peers_, &ReceiverPeers::showDerotatorOffsetInit); }
    void applyBandwidth(int step) override;
    void changeDerotatorConfig() override { handOver(peers_, &ReceiverPeers::changeDerotatorConfig); }
    void showIqCompensation() override { handOver(peers_, &ReceiverPeers::showIqCompensation); }
    void showAgc2Ref() override { handOver(peers_, &ReceiverPeers::showAgc2Ref); }
    void setErrorTypeControl() override { handOver(&displays_, &receiver::QualityDisplays::SetErrorTypeControl); }
    void showDelineatorStatus() override { handOver(peers_, &ReceiverPeers::showDelineatorStatus); }
    void clearRemoteMessages() override;

    // ReceiverView
    void setLamp(receiver::Lamp lamp, bool on) override;
    void showStandard(const QString& text) override;
    // The timing status text: the hint of LedTimingLock.
    void showTiming(const QString& text) override;
    void showVberCaption(const QString& text) override;
    void showErrorTypeGroup(bool dvbs2) override;
    QString infoProgram() const override;
    void showInfoProgram(const QString& text) override;
    void showFecText(const QString& text) override;
    void hideReport() override;
    void showCnNeeded(const std::optional<QString>& text) override;
    void resetVberGauge() override;
    void showColdWarm() override;
    void showBitrate(const QString& text) override;
    void showPassPeriod(const QString& text) override;
    void enablePhoto(bool on) override;
    int videoCodecItem() const override;
    void setVideoCodecItem(int item) override;
    void showIqPower(uint8_t i, uint8_t q) override;
    void showDcOffsets(int i, int q) override;
    void showIqAmplitude(const QString& text) override;
    void showIqQuadrature(const QString& text) override;
    void showEqualizer(const std::array<int, 8>& positive, const std::array<int, 8>& negative) override;
    // The window's display keeps its place and detects the picture's format.
    void keepWindowPosition() override;
    void detectPictureFormat() override;
    // pnlVideo repaints now when a new frame waits.
    void paintWaitingFrame() override;

    // SearchControl
    void relaunchSearch() override;
    void SetLDPCmode() override;
    void StopLDPCmode() override;

    // ReaderGate: the window's transport-stream reader thread.
    bool exists() const override;
    bool suspended() const override;
    void resume() override;
    void suspend() override;
    bool awaitPaused(uint64_t boundUs) override;
    bool awaitGoingOn(uint64_t boundUs) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        std::function<void()> pull;  // window -> controls copy
        std::function<void()> push;  // controls copy -> window, where it differs, silently
    };
    // A field of the controls copy and the control that shows it: read with `get`; shown with
    // `set` where it differs, without the control's own handler.
    template <class Control, class Field, class Get, class Set>
    void bindField(const char* name, Field& field, Get get, Set set);
    void bind();
    void wire();
    void pull();
    void push();
    // A peer called inside a handler: the window shows the handler's changes first, and the
    // handler goes on with what the peer left on the window.
    void handOver(const std::function<void()>& call);
    template <class Peer, class... Params, class... Args>
    void handOver(Peer* peer, void (Peer::*call)(Params...), const Args&... args) {
        handOver([&] { (peer->*call)(args...); });
    }
    void pullChoices();
    void entered(QObject* edit);

    TfrmMain& window_;
    receiver::QualityDisplays& displays_;
    ReceiverPeers* peers_ = nullptr;
    ProgramPeers* programPeers_ = nullptr;

    receiver::TuningControls ui_;
    receiver::LockChoices choices_;
    receiver::PassState pass_;
    receiver::LockState lock_;
    receiver::Tuning tuning_;
    receiver::MeasurementPass measurement_;
    std::vector<Binding> bindings_;
    int depth_ = 0;  // handlers running (a handler may run another)
};

// The LNB offset that brings the entered frequency onto the carrier found, with the sign
// caption it needs ("-" for an offset of 0 or more).
struct LnbCorrection {
    uint32_t offsetKhz;
    QString sign;
};
LnbCorrection lnbCorrection(uint32_t freqRequestedKhz, int64_t foundIfKhz);

}  // namespace app
