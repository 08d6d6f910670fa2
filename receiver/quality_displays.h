#pragma once
// The quality displays of the measurement pass: RF level with the automatic baseband gain, the
// lock gauges, C/N with the C/N needed and the margin, the noise trace, the bit-error gauge and
// error counters, the code rate or MODCOD with its PLL presets, the symbol rate and carrier
// width, the TS bit rate, the constellation (sampled every 10 ms, drawn once after each pass),
// the carrier-offset trace and the pointing tone. The window shows them through QualityView.

#include "hardware/measurement_tables.h"
#include "receiver/constellation.h"
#include "receiver/quality_figures.h"
#include "receiver/lock_supervision.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>

namespace hw {
struct SmallDisplays;
}

namespace receiver {

// Texts of the instrument panel (CNbadIcon is a picture: only shown or hidden).
enum class QualityText {
    StNiveaudBm,
    StNoise,
    GvberTxt,
    ReportTxt,
    CNmustbeTxt,
    CNneededTxt,
    CNbadIcon,
    Error1Text,
    NbErr1Txt,
    NbErr2Txt,
    NbErr3Txt,
    FecTxt,
    stSRlu,
    SRtrouveTxt,
    stDeviationSymbolrate,
    CarrierWidthTxt,
    BitRateTxt,
    Count
};
enum class QualityGauge { MeterLevel1, MeterNoise, PanelCarrierLock, TimingLock, GgVber, Count };
// Sliders the displays move; a move runs the slider's handler (tuner gain, loop coefficients).
enum class QualitySlider { TbarBaseBandGain, TBarPllcorrQPSK, TBarPllcorrQPSK2, TBarPllcorr8PSK, TBarPllcorr16APSK, TBarPllcorr32APSK, Count };

class QualityView {
public:
    virtual ~QualityView() = default;
    virtual void log(const QString& /*line*/) = 0;  // Memo1
    virtual QString text(QualityText t) const = 0;
    virtual void setText(QualityText t, const QString& text) = 0;
    virtual void setShown(QualityText t, bool shown) = 0;
    virtual void setGauge(QualityGauge g, double value) = 0;
    virtual double gauge(QualityGauge g) const = 0;
    virtual void setNoiseScale(int max) = 0;   // MeterNoise's Max
    virtual void setNoiseBold(bool bold) = 0;  // StNoise bold, else italic
    // NbErr2Txt red with white text (errors counted), else white with black text.
    virtual void setCounterAlarm(bool alarm) = 0;
    virtual void enableVberGauge() = 0;  // GgVber enabled, NbErr1Txt and NbErr2Txt white
    virtual void pushNoiseTrace(int value) = 0;  // zScope3 Channel1
    virtual int slider(QualitySlider s) const = 0;
    virtual void setSlider(QualitySlider s, int position) = 0;
    // The constellation panel and the trace image, their sizes and their pictures.
    virtual QSize constellationSize() const = 0;
    virtual void showConstellation(const QImage& image) = 0;
    virtual QSize traceSize() const = 0;
    virtual void showTrace(const QImage& image) = 0;
    virtual QColor highlightColour() const = 0;
    // Runs `call` on the GUI thread once the current work (the pass) has returned.
    virtual void queue(std::function<void()> call) = 0;
    virtual void playTone(int cnX10) = 0;
};

// The operator's choices these displays read, as the window's controls hold them.
struct QualityChoices {
    bool CboxBBgain = false;
    int ErrTypeGroupDVBS = 1;
    int ErrTypeGroupDVBS2 = 1;
    int NbrOfEventGrp = 0;
    uint8_t Agc2Ref = 87;  // the AGC2 reference bar's position
    hw::S2CnAdjustments s2Adjust;
    bool ExpertOnOff = false;
    int FreqScanWidthRg = 2;
};

// What the displays keep between passes and share with the report thread.
struct QualityState {
    std::atomic<int32_t> CnX10{0};
    double MeterNoise = 0;  // the C/N meter's value (dB)
    int MeterNoiseMax = 45;
    uint8_t CurrentModcod = 0;
    uint8_t Dvbs2FrameType = 0;
    uint32_t SymbolRateMeasured = 0;
    int32_t SymbolRateOffset = 0;
    ConstellationState constellation;
    TraceState trace;
};

class QualityPanel : public QualityDisplays {
public:
    QualityPanel(hw::ChipState& chips, ReceiverState& rx, stream::StreamState& streamState, const LockState& lock,
                 const LockChoices& lockChoices, const QualityChoices& choices, QualityState& state, QualityView& view,
                 hw::SmallDisplays* smallDisplays = nullptr)
        : chips_(chips),
          rx_(rx),
          stream_(streamState),
          lock_(lock),
          lockChoices_(lockChoices),
          choices_(choices),
          state_(state),
          view_(view),
          small_(smallDisplays) {}

    // QualityDisplays
    void holdConstellation() override;
    void releaseConstellation() override;
    void AfficheRFlevelSTV0903() override;
    void AfficheCarrierLockSTV0903() override;
    // The carrier offset read into the receiver state (the trace's source).
    void AfficheCarrierDeviation() override;
    void AfficheSymbolrateDeviationAndCarrierWidth() override;
    void AfficheTimingLock() override;
    void AfficheMER() override;
    void AfficheNoise() override;
    void AfficheVber() override;
    void AfficheErreurs() override;
    void SetErrorTypeControl() override;
    void AfficheFec() override;
    void AfficheAndOptimiseModCod() override;
    void AfficheTsBitrate() override;
    double cnShown() const override { return state_.MeterNoise; }
    void PlaySound(int cnX10) override;
    bool traceInitialised() const override { return state_.trace.TraceInitialised != 0; }
    void InitTraceDerot() override;
    void dessineTraceDerot() override;

    // The 10 ms sampler (TmrConstell): sixteen symbols into the table and the ring.
    void constellationTick();
    // The constellation drawing on or off (ConstellOnOffButton; on at start-up when it is on).
    void setConstellationOn(bool on);
    bool constellationOn() const { return drawingOn_; }
    // The sample gain follows the AGC2 reference.
    void setConstellationScale(uint8_t agc2Ref);
    // Draws the constellation now (what the queued call runs).
    void drawConstellationNow();

private:
    bool dvbs2Shown() const;
    bool fecKnown() const { return view_.text(QualityText::FecTxt) != NoFecText; }
    void showMargin(bool dvbs2);
    void showThreshold(int index);
    void showWithoutCodeRate();
    void setSliderIfChanged(QualitySlider s, const std::optional<int>& position);

    hw::ChipState& chips_;
    ReceiverState& rx_;
    stream::StreamState& stream_;
    const LockState& lock_;
    const LockChoices& lockChoices_;
    const QualityChoices& choices_;
    QualityState& state_;
    QualityView& view_;
    hw::SmallDisplays* small_;
    bool drawingOn_ = false;
    bool passRunning_ = false;
    bool drawQueued_ = false;
};

}  // namespace receiver
