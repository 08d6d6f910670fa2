#pragma once
// The window's side of the quality displays: the instrument panel's widgets behind
// receiver::QualityView, the lock lamps and choices read from the window before each display,
// the 10 ms constellation sampler on TmrConstell, the constellation switch, the error-type
// groups, the I/Q scope's scale and the pointing tone's sound.

#include "app/reports_glue.h"
#include "receiver/lock_supervision.h"
#include "receiver/quality_displays.h"

#include <QObject>

class TfrmMain;

namespace app {

// The panel's members hold what the window holds: the lock state as the receiver glue has it and
// the choices as the controls show them, read again before each display that uses them.
struct QualityGlueState {
    receiver::LockState lock;
    receiver::LockChoices lockChoices;
    receiver::QualityChoices choices;
    receiver::QualityState state;
};

class QualityGlue : public QObject, private QualityGlueState, public receiver::QualityView, public receiver::QualityPanel {
    Q_OBJECT
public:
    explicit QualityGlue(TfrmMain& window);
    ~QualityGlue() override;

    receiver::QualityPanel& panel() { return *this; }
    receiver::QualityState& qualityState() { return state; }
    // Start-up step 33: the constellation drawn from now on when its switch is on, the sampler running.
    void startConstellation();
    // setOscilloScale: the I/Q scope at 128 (grid 13) when checked, else 256 (grid 25).
    void setOscilloScale();
    // The reports take the C/N and the last tick's symbols from here (read from their thread).
    void feedReports(ReportsGlue::Figures& figures);

    // The displays that read the lock or the choices read the window first.
    void AfficheRFlevelSTV0903() override;
    void AfficheTimingLock() override;
    void AfficheMER() override;
    void AfficheVber() override;
    void AfficheErreurs() override;
    void SetErrorTypeControl() override;
    void AfficheFec() override;
    void AfficheAndOptimiseModCod() override;
    void dessineTraceDerot() override;
    // The expert controls' part of the pass.
    void AfficheCarrierDeviation() override;
    void readLnaRegisters() override;
    void getIQswapState() override;

    // QualityView
    void log(const QString& line) override;
    QString text(receiver::QualityText t) const override;
    void setText(receiver::QualityText t, const QString& text) override;
    void setShown(receiver::QualityText t, bool shown) override;
    void setGauge(receiver::QualityGauge g, double value) override;
    double gauge(receiver::QualityGauge g) const override;
    void setNoiseScale(int max) override;
    void setNoiseBold(bool bold) override;
    void setCounterAlarm(bool alarm) override;
    void enableVberGauge() override;
    void pushNoiseTrace(int value) override;
    int slider(receiver::QualitySlider s) const override;
    void setSlider(receiver::QualitySlider s, int position) override;
    QSize constellationSize() const override;
    void showConstellation(const QImage& image) override;
    QSize traceSize() const override;
    void showTrace(const QImage& image) override;
    QColor highlightColour() const override;
    void queue(std::function<void()> call) override;
    void playTone(int cnX10) override;

private:
    // The lock state as the receiver glue holds it and the choices as the window's controls hold them now.
    void readWindow();
    QWidget* widget(const char* name) const;

    TfrmMain& window_;
};

}  // namespace app
