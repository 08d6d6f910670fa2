/*
 * Binds receiver::QualityPanel to the window. The glue is both the panel and the QualityView the
 * panel draws through, and answers view calls by looking up widgets in three name tables indexed
 * by the receiver's enumerations. Before each display that uses the lock state or the choices,
 * readWindow copies them from the receiver glue and the window's controls into the
 * QualityGlueState members the panel was built over. The constructor wires the constellation timer
 * and switch, the error-type groups, the scope's scale box and the AGC2 reference slider;
 * startConstellation later starts the timer. Most methods skip a missing widget rather than fail.
 */
#include "app/quality_glue.h"

#include "app/control_widgets.h"
#include "app/expert_glue.h"
#include "app/main_window.h"
#include "app/receiver_glue.h"
#include "controls/comp_canvas.h"
#include "controls/rocker_switch.h"
#include "controls/two_beam_scope.h"
#include "receiver/pointing_tone.h"

#include <QCheckBox>
#include <QLabel>
#include <QMetaObject>
#include <QSlider>
#include <QTimer>

namespace app {

namespace {

using receiver::QualityGauge;
using receiver::QualitySlider;
using receiver::QualityText;

// Controls of the displays, in the order of their enumerations.
constexpr const char* TextControls[] = {
    "StNiveaudBm", "StNoise",   "GvberTxt",  "ReportTxt", "CNmustbeTxt", "CNneededTxt",           "CNbadIcon",       "Error1Text", "NbErr1Txt",
    "NbErr2Txt",   "NbErr3Txt", "FecTxt",    "stSRlu",    "SRtrouveTxt", "stDeviationSymbolrate", "CarrierWidthTxt", "BitRateTxt"};
// Each table must hold one name per enumeration value, so adding a value without its control name
// fails to compile.
static_assert(std::size(TextControls) == size_t(QualityText::Count));
constexpr const char* GaugeControls[] = {"MeterLevel1", "MeterNoise", "PanelCarrierLock", "TimingLock", "GgVber"};
static_assert(std::size(GaugeControls) == size_t(QualityGauge::Count));
constexpr const char* SliderControls[] = {"TbarBaseBandGain", "TBarPllcorrQPSK", "TBarPllcorrQPSK2", "TBarPllcorr8PSK", "TBarPllcorr16APSK",
                                          "TBarPllcorr32APSK"};
static_assert(std::size(SliderControls) == size_t(QualitySlider::Count));

// Without setAutoFillBackground the label would not paint its Window colour.
void paintLabel(QWidget* w, const QColor& back, const QColor& fore) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::WindowText, fore);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Draws a picture at the top left of a control through its canvas component.
void drawThrough(ctl::TzCompCanvas* canvas, QWidget* control, const QImage& image) {
    // Draws nothing if either the canvas or the control is missing.
    if (!canvas || !control)
        return;
    // Re-targets the canvas only when it points at another control, since one canvas may serve
    // several calls.
    if (canvas->ControlComponent() != control)
        canvas->SetControlComponent(control);
    canvas->StartPaint();
    canvas->Canvas()->drawImage(0, 0, image);
    canvas->EndPaint();
}

}  // namespace

// QualityGlueState is a base listed before QualityPanel, so lock, lockChoices, choices and state
// exist by the time QualityPanel receives references to them. QualityView comes earlier too, so
// *this is already a built view.
QualityGlue::QualityGlue(TfrmMain& window)
    : receiver::QualityPanel(window.chips, window.receiverState, window.streamState, lock, lockChoices, choices, state, *this,
                              &window.smallDisplays),
      window_(window) {
    // Read first, so Agc2Ref comes from the slider before it scales the constellation.
    readWindow();
    setConstellationScale(choices.Agc2Ref);
    if (auto* timer = window_.control<QTimer>(QStringLiteral("TmrConstell")))
        connect(timer, &QTimer::timeout, this, [this] { constellationTick(); });
    if (auto* on = window_.control<ctl::TzcLightOnOff>(QStringLiteral("ConstellOnOffButton")))
        onControlChange(on, [this, on] { setConstellationOn(on->SwitchOn()); });
    // All three groups share one handler, which rereads the window before the base class acts.
    for (const char* name : {"ErrTypeGroupDVBS", "ErrTypeGroupDVBS2", "NbrOfEventGrp"})
        if (QObject* group = window_.control<QObject>(QString::fromLatin1(name)))
            onControlChange(group, [this] { SetErrorTypeControl(); });
    if (QObject* scale = window_.control<QObject>(QStringLiteral("CBoxOscilloScale")))
        onControlChange(scale, [this] { setOscilloScale(); });
    if (auto* ref = window_.control<QSlider>(QStringLiteral("AGC2RefBar")))
        onControlChange(ref, [this, ref] { setConstellationScale(static_cast<uint8_t>(ref->value())); });
}

QualityGlue::~QualityGlue() = default;

QWidget* QualityGlue::widget(const char* name) const { return window_.control<QWidget>(QString::fromLatin1(name)); }

void QualityGlue::readWindow() {
    // Without a receiver glue, the previous lock values are kept.
    if (window_.receiverGlue) {
        lock = window_.receiverGlue->lockState();
        lockChoices = window_.receiverGlue->lockChoices();
    }
    // A missing group keeps the field's current value, e.g. an absent DVBmodeRg leaves
    // lockChoices.DVBmodeRg unchanged.
    auto item = [this](const char* name, int fallback) {
        auto* g = window_.control<RadioGroup>(QString::fromLatin1(name));
        return g ? g->itemIndex() : fallback;
    };
    lockChoices.DVBmodeRg = item("DVBmodeRg", lockChoices.DVBmodeRg);
    lockChoices.FecSQPSKrg = item("FecSQPSKrg", lockChoices.FecSQPSKrg);
    choices.ErrTypeGroupDVBS = item("ErrTypeGroupDVBS", choices.ErrTypeGroupDVBS);
    choices.ErrTypeGroupDVBS2 = item("ErrTypeGroupDVBS2", choices.ErrTypeGroupDVBS2);
    choices.NbrOfEventGrp = item("NbrOfEventGrp", choices.NbrOfEventGrp);
    choices.FreqScanWidthRg = item("FreqScanWidthRg", choices.FreqScanWidthRg);
    if (auto* bb = window_.control<QCheckBox>(QStringLiteral("CboxBBgain")))
        choices.CboxBBgain = bb->isChecked();
    if (auto* ref = window_.control<QSlider>(QStringLiteral("AGC2RefBar")))
        choices.Agc2Ref = static_cast<uint8_t>(ref->value());
    if (auto* expert = window_.control<ImageButton>(QStringLiteral("ExpertOnOff")))
        choices.ExpertOnOff = expert->isOn();
}

void QualityGlue::startConstellation() {
    if (auto* on = window_.control<ctl::TzcLightOnOff>(QStringLiteral("ConstellOnOffButton")))
        setConstellationOn(on->SwitchOn());
    if (auto* timer = window_.control<QTimer>(QStringLiteral("TmrConstell")); timer && !timer->isActive())
        timer->start();
}

void QualityGlue::feedReports(ReportsGlue::Figures& figures) {
    figures.CnX10 = [this] { return state.CnX10.load(); };
    // Copies the atomic sample table into a plain array one element at a time, so reports get a
    // snapshot they can keep.
    const auto table = [](const std::array<std::atomic<int32_t>, receiver::SamplesPerTick>& values) {
        std::array<int32_t, receiver::SamplesPerTick> out{};
        for (size_t k = 0; k < out.size(); ++k)
            out[k] = values[k].load();
        return out;
    };
    figures.ConstellI = [this, table] { return table(state.constellation.ConstellI); };
    figures.ConstellQ = [this, table] { return table(state.constellation.ConstellQ); };
}

void QualityGlue::setOscilloScale() {
    auto* scope = window_.control<ctl::TzScope>(QStringLiteral("zScope1"));
    auto* box = window_.control<QCheckBox>(QStringLiteral("CBoxOscilloScale"));
    if (!scope || !box)
        return;
    // Checked halves the range from 256 to 128, with the grid step going from 25 to 13.
    scope->SetMax(box->isChecked() ? 128 : 256);
    scope->SetGridYstep(box->isChecked() ? 13 : 25);
}

// ------------------------------------------------------------------ displays

void QualityGlue::AfficheRFlevelSTV0903() {
    // Each display override follows this pattern: refresh lock state and choices from the window,
    // then run the base display.
    readWindow();
    QualityPanel::AfficheRFlevelSTV0903();
}
void QualityGlue::AfficheTimingLock() {
    readWindow();
    QualityPanel::AfficheTimingLock();
}
void QualityGlue::AfficheMER() {
    readWindow();
    QualityPanel::AfficheMER();
}
void QualityGlue::AfficheVber() {
    readWindow();
    QualityPanel::AfficheVber();
}
void QualityGlue::AfficheErreurs() {
    readWindow();
    QualityPanel::AfficheErreurs();
}
void QualityGlue::SetErrorTypeControl() {
    readWindow();
    QualityPanel::SetErrorTypeControl();
}
void QualityGlue::AfficheFec() {
    readWindow();
    QualityPanel::AfficheFec();
}
void QualityGlue::AfficheAndOptimiseModCod() {
    readWindow();
    QualityPanel::AfficheAndOptimiseModCod();
}
void QualityGlue::dessineTraceDerot() {
    readWindow();
    QualityPanel::dessineTraceDerot();
}

// ------------------------------------------------------------------ QualityView

void QualityGlue::AfficheCarrierDeviation() {
    // The expert glue reads the offset into the receiver's values and shows the frequency received.
    window_.expertGlue->AfficheCarrierDeviation();
}
// Both calls go through expertGlue without a check, so it must be set before the pass runs.
void QualityGlue::readLnaRegisters() { window_.expertGlue->ReadLNAregisters(); }
void QualityGlue::getIQswapState() { window_.expertGlue->getIQswapState(); }

void QualityGlue::log(const QString& line) { window_.log(line); }

QString QualityGlue::text(QualityText t) const {
    // The enumeration value indexes the name table; a control that is not a QLabel reads as an
    // empty string.
    auto* label = qobject_cast<QLabel*>(widget(TextControls[size_t(t)]));
    return label ? label->text() : QString();
}

void QualityGlue::setText(QualityText t, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(widget(TextControls[size_t(t)])))
        label->setText(text);
}

void QualityGlue::setShown(QualityText t, bool shown) {
    if (QWidget* w = widget(TextControls[size_t(t)]))
        w->setVisible(shown);
}

void QualityGlue::setGauge(QualityGauge g, double value) {
    QWidget* w = widget(GaugeControls[size_t(g)]);
    // A gauge control may be a Gauge or a ProgressBar. The bar takes the value rounded half away
    // from zero, e.g. 42.5 gives 43.
    if (auto* gauge = qobject_cast<Gauge*>(w))
        gauge->setValue(value);
    else if (auto* bar = qobject_cast<ProgressBar*>(w))
        bar->setValue(static_cast<int>(std::lround(value)));
}

double QualityGlue::gauge(QualityGauge g) const {
    QWidget* w = widget(GaugeControls[size_t(g)]);
    if (auto* gauge = qobject_cast<Gauge*>(w))
        return gauge->value();
    if (auto* bar = qobject_cast<ProgressBar*>(w))
        return bar->value();
    // Neither kind found gives 0.
    return 0;
}

void QualityGlue::setNoiseScale(int max) {
    // Keeps the meter's minimum and changes only its maximum.
    if (auto* meter = qobject_cast<Gauge*>(widget("MeterNoise")))
        meter->setRange(meter->minimum(), max);
}

void QualityGlue::setNoiseBold(bool bold) {
    if (QWidget* w = widget("StNoise")) {
        QFont f = w->font();
        f.setBold(bold);
        // Italic is always the opposite of bold.
        f.setItalic(!bold);
        w->setFont(f);
    }
}

void QualityGlue::setCounterAlarm(bool alarm) {
    if (QWidget* w = widget("NbErr2Txt"))
        paintLabel(w, alarm ? Qt::red : Qt::white, alarm ? Qt::white : Qt::black);
}

void QualityGlue::enableVberGauge() {
    if (QWidget* w = widget("GgVber"))
        w->setEnabled(true);
    // Resets both counters to a white background but keeps their current text colour, which may
    // still be white after an alarm.
    for (const char* name : {"NbErr1Txt", "NbErr2Txt"})
        if (QWidget* w = widget(name))
            paintLabel(w, Qt::white, w->palette().color(QPalette::WindowText));
}

void QualityGlue::pushNoiseTrace(int value) {
    if (auto* scope = window_.control<ctl::TzScope>(QStringLiteral("zScope3")))
        scope->SetChannel1(value);
}

int QualityGlue::slider(QualitySlider s) const {
    auto* bar = qobject_cast<QSlider*>(widget(SliderControls[size_t(s)]));
    // A missing slider reads as 0.
    return bar ? bar->value() : 0;
}

void QualityGlue::setSlider(QualitySlider s, int position) {
    if (auto* bar = qobject_cast<QSlider*>(widget(SliderControls[size_t(s)])))
        bar->setValue(position);
}

QSize QualityGlue::constellationSize() const {
    QWidget* w = widget("zConstell");
    // Without the widget, 121 × 121 is used, the constellation place in the instruments plan.
    return w ? w->size() : QSize(121, 121);
}

void QualityGlue::showConstellation(const QImage& image) {
    drawThrough(window_.control<ctl::TzCompCanvas>(QStringLiteral("zCompCanvas1")), widget("zConstell"), image);
}

QSize QualityGlue::traceSize() const {
    QWidget* w = widget("ImageTrace");
    // Without the widget, 364 × 130 is used, wider than the 356 the trace plan gives ImageTrace.
    return w ? w->size() : QSize(364, 130);
}

void QualityGlue::showTrace(const QImage& image) {
    drawThrough(window_.control<ctl::TzCompCanvas>(QStringLiteral("zCompCanvas4")), widget("ImageTrace"), image);
}

QColor QualityGlue::highlightColour() const { return window_.palette().color(QPalette::Highlight); }

// Posts the call to run later from the event loop of the thread that owns this object, not inside
// the caller.
void QualityGlue::queue(std::function<void()> call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); }

// Passes the C/N value times ten straight to the pointing tone.
void QualityGlue::playTone(int cnX10) { receiver::PlaySound(cnX10); }

}  // namespace app
