/*
 * QualityPanel fills the instrument panel once per measurement pass: each Affiche method reads
 * demodulator registers through hw calls, converts the raw values with the pure functions of
 * quality_figures, and writes texts, gauges and sliders through QualityView. A failed read usually
 * returns early, so the display keeps its last value. The methods share QualityState and
 * ReceiverState, which makes their order matter. FecTxt, written by AfficheFec or
 * AfficheAndOptimiseModCod, decides through fecKnown what AfficheMER and AfficheErreurs show. The
 * MODCOD, roll-off and C/N needed stored there feed the C/N correction, the margin and the carrier
 * width of later calls.
 */
#include "receiver/quality_displays.h"

#include "hardware/chip_state.h"
#include "hardware/demod_accessors.h"
#include "hardware/measurement_reads.h"
#include "hardware/register_io.h"
#include "hardware/small_displays.h"
#include "hardware/stv0903_registers.h"
#include "hardware/symbol_rate.h"
#include "platform/delphi.h"
#include "receiver/carrier_loop_controls.h"
#include "receiver/quality_figures.h"
#include "stream/stream_state.h"

namespace receiver {

namespace r = hw::stv0903;
using delphi::Round;

namespace {

// Compared against the standard that lock supervision reports.
const QString DvbS2Text = QStringLiteral("DVB-S2");

// The address is given for path 1 and mapped to the active path by pathRegister before the
// single-register read; false means nothing was read.
bool readPath(hw::ChipState& chips, uint16_t path1Address, uint8_t& value) {
    return hw::ReadDemodRegister(chips.link, chips.DemodAddress, chips.pathRegister(path1Address), value);
}

}  // namespace

// Either source is enough: the locked standard reported as DVB-S2, or the operator's mode choice
// set to S2.
bool QualityPanel::dvbs2Shown() const { return lock_.standard == DvbS2Text || lockChoices_.DVBmodeRg == DvbModeS2; }

// ------------------------------------------------------------------ RF level and lock gauges

void QualityPanel::AfficheRFlevelSTV0903() {
    const uint8_t board = chips_.BoardType;
    uint16_t agc1 = 0;
    int tableLevel = 0;
    if (!hw::ReadAgc1Level(chips_, board, agc1, tableLevel))
        return;  // the level shown stays: nothing was measured
    uint16_t upper = 0, lower = 0, agc2 = 0;
    int gain = 0;
    // The stored symbol rate is held at zero or above before the unsigned conversion, so a
    // negative value cannot wrap. If AGC2 fails, the gain is taken as 0, which leaves only the
    // AGC1 part of the level.
    if (!hw::ReadAgc2Gain(chips_, board, static_cast<uint32_t>(std::max(0, stream_.SymbolRateKs.load())), choices_.Agc2Ref,
                          upper, lower, gain, agc2))
        gain = 0;
    // No value comes back for a board without an RF level table; the level text, gauge and small
    // display then keep what they showed.
    if (const std::optional<int> level = rfLevelDbm(board, agc1, tableLevel, gain)) {
        view_.setText(QualityText::StNiveaudBm, QString::asprintf("%ddBm", *level));
        view_.setGauge(QualityGauge::MeterLevel1, *level);
        if (small_)
            hw::showRfLevel(chips_.link, *small_, *level);
    }
    // Automatic baseband gain runs only with its checkbox on; basebandGainStep returns the bar
    // unchanged on boards without it.
    if (choices_.CboxBBgain) {
        const int bar = view_.slider(QualitySlider::TbarBaseBandGain);
        const int next = basebandGainStep(board, agc2, agc1, {rx_.BbGainAgc2Limit, rx_.BbGainAgc1High, rx_.BbGainAgc1Low}, bar);
        // One step up and one down cancel: the bar moves through both as the operator's would.
        if (next != bar)
            view_.setSlider(QualitySlider::TbarBaseBandGain, next);
    }
}

void QualityPanel::AfficheCarrierLockSTV0903() {
    uint8_t ldi = 0;
    // If the lock indicator read fails, the gauge keeps its previous position.
    if (hw::ReadCarrierLockIndicator(chips_, ldi))
        view_.setGauge(QualityGauge::PanelCarrierLock, carrierLockGauge(ldi));
}

void QualityPanel::AfficheTimingLock() {
    int16_t t = 0;
    // The timing gauge is stretched when the operator's AGC2 reference is 56.
    if (hw::ReadTimingLock(chips_, t))
        view_.setGauge(QualityGauge::TimingLock, timingLockGauge(t, choices_.Agc2Ref == 56));
}

// The one read of the pass: the trace's value and the receiver's, which the frequency received
// and the retune buttons use.
void QualityPanel::AfficheCarrierDeviation() { receiver::AfficheCarrierDeviation(chips_, rx_, QString()); }

// ------------------------------------------------------------------ C/N and margin

void QualityPanel::AfficheMER() {
    const bool s2 = dvbs2Shown();
    const bool stv0910 = hw::isStv0910Board(chips_.BoardType);
    uint16_t mean = 0;
    // cn starts at the last stored C/N. In the DVB-S branch, setScale runs even when the read
    // failed.
    int cn = state_.CnX10.load();
    // The meter's maximum is switched only when cnMeterMax changes it, so setNoiseScale is not
    // called on every pass.
    auto setScale = [&] {
        const int max = cnMeterMax(cn, state_.MeterNoiseMax);
        if (max != state_.MeterNoiseMax) {
            state_.MeterNoiseMax = max;
            view_.setNoiseScale(max);
        }
    };
    auto showNoise = [&](double meter, const QString& text) {
        state_.MeterNoise = meter;
        view_.setGauge(QualityGauge::MeterNoise, meter);
        view_.setText(QualityText::StNoise, text);
    };
    // Only the STV0910 DVB-S2 and the DVB-S branches rescale the meter; the other DVB-S2 branch
    // keeps the current maximum.
    if (s2 && stv0910) {
        if (hw::ReadDvbs2CarrierToNoiseSTV0910(chips_, mean, cn)) {
            state_.CnX10.store(cn);
            setScale();
            showNoise(cn / 10.0, cnText(cn, CnTextForm::Stv0910Dvbs2));
        }
    } else if (s2) {
        if (hw::ReadDvbs2CarrierToNoise(chips_, mean, cn)) {
            state_.CnX10.store(cn);
            // The raw C/N is stored first, then corrected and stored again, so another thread
            // reading between the two stores sees the raw figure. The correction uses the MODCOD
            // kept by the last AfficheAndOptimiseModCod, for example raw 120 at AGC2 reference 87
            // and MODCOD 20 gives 100.
            cn = correctedDvbs2Cn(cn, rx_.Agc2Ref, state_.CurrentModcod, uint32_t(std::max(0, stream_.SymbolRateKs.load())) * 1000u);
            state_.CnX10.store(cn);
            showNoise(cn / 10.0, cnText(cn, CnTextForm::Dvbs2));
        }
    } else {
        const bool ok = stv0910 ? hw::ReadDvbsCarrierToNoiseSTV0910(chips_, mean, cn) : hw::ReadDvbsCarrierToNoise(chips_, mean, cn);
        if (ok) {
            state_.CnX10.store(cn);
            // In DVB-S the meter takes whole dB, for example cn 87 puts the needle at 9, while the
            // text follows its own form.
            showNoise(static_cast<double>(Round(cn / 10.0)), cnText(cn, stv0910 ? CnTextForm::Stv0910Dvbs : CnTextForm::Dvbs));
        }
        setScale();
    }

    // The margin is worked from the C/N just stored.
    showMargin(s2);
    // Bold needs both carrier and timing lock, or definitive lock on its own.
    const bool locked = (lock_.lamps[size_t(Lamp::CarrierLock)] && lock_.lamps[size_t(Lamp::TimingLock)]) ||
                        lock_.lamps[size_t(Lamp::DefinitiveLock)];
    view_.setNoiseBold(locked);
    if (small_)
        hw::showMer(chips_.link, *small_, view_.text(QualityText::StNoise));
}

void QualityPanel::showMargin(bool dvbs2) {
    // The margin compares the stored C/N in dB with rx_.CnNeeded, as last set by showThreshold or
    // AfficheAndOptimiseModCod.
    const MarginDisplay m = marginDisplay(fecKnown(), state_.CnX10.load() / 10.0, rx_.CnNeeded, dvbs2);
    // With no code rate known, every margin item is hidden and the error gauge is pinned at 100.
    if (m.vberFull) {
        for (QualityText t : {QualityText::CNmustbeTxt, QualityText::CNneededTxt, QualityText::ReportTxt, QualityText::CNbadIcon,
                              QualityText::GvberTxt})
            view_.setShown(t, false);
        view_.setGauge(QualityGauge::GgVber, 100);
        return;
    }
    view_.setShown(QualityText::CNmustbeTxt, m.mustBeShown);
    view_.setShown(QualityText::CNneededTxt, m.mustBeShown);
    view_.setShown(QualityText::CNbadIcon, m.badIcon);
    if (m.report)
        view_.setText(QualityText::ReportTxt, *m.report);
    view_.setShown(QualityText::ReportTxt, m.report.has_value());
    // When vberShown is false, GvberTxt keeps whatever visibility it had.
    if (m.vberShown) {
        view_.setText(QualityText::GvberTxt, percentText(view_.gauge(QualityGauge::GgVber)));
        view_.setShown(QualityText::GvberTxt, true);
    }
}

void QualityPanel::AfficheNoise() {
    std::array<uint8_t, 2> b{};
    if (hw::ReadNoiseLevel(chips_, b))
        view_.pushNoiseTrace(static_cast<uint16_t>(b[1] + 4 * b[0]));
}

// ------------------------------------------------------------------ errors

void QualityPanel::AfficheVber() {
    const auto dashes = QStringLiteral("----");
    // Without the Viterbi or LDPC lamp, nothing is read: the gauge is full and all three counters
    // show dashes.
    if (!lock_.lamps[size_t(Lamp::ViterbiOrLdpc)]) {
        view_.setGauge(QualityGauge::GgVber, 100);
        for (QualityText t : {QualityText::NbErr1Txt, QualityText::NbErr2Txt, QualityText::NbErr3Txt})
            view_.setText(t, dashes);
        return;
    }
    view_.enableVberGauge();
    uint8_t percent = 0;
    // The chip reading is already a percentage; on failure the gauge goes to 100 and the text is
    // hidden.
    if (hw::ReadViterbiErrorRate(chips_, percent)) {
        view_.setGauge(QualityGauge::GgVber, percent);
        view_.setText(QualityText::GvberTxt, percentText(percent));
        view_.setShown(QualityText::GvberTxt, true);
    } else {
        view_.setGauge(QualityGauge::GgVber, 100);
        view_.log(QStringLiteral("vber mal lu"));
        view_.setShown(QualityText::GvberTxt, false);
    }
}

void QualityPanel::AfficheErreurs() {
    const auto dashes = QStringLiteral("----");
    const bool known = fecKnown();
    if (dvbs2Shown()) {
        // Both LDPC registers are read in one transfer: counter[0] is LDPCERR1 and counter[1] is
        // LDPCERR0.
        static constexpr std::array<uint16_t, 2> Ldpc{r::LDPCERR1, r::LDPCERR0};
        std::array<uint8_t, 2> counter{};
        // A failed read leaves the LDPC figures as they were.
        if (hw::ReadDemodRegisters(chips_.link, chips_.DemodAddress, Ldpc, counter)) {
            const uint32_t count = ldpcCount(chips_.BoardType, counter[0], counter[1]);
            view_.setText(QualityText::NbErr3Txt, QString::number(count));
            static constexpr std::array<uint8_t, 2> Cleared{0, 0};
            // On boards that clear the counter, each pass counts afresh; a failed clear ends the
            // call before the gauge and the common counters.
            if (ldpcCounterCleared(chips_.BoardType) && !hw::WriteDemodRegisters(chips_.link, chips_.DemodAddress, Ldpc, Cleared))
                return;
            if (known) {
                // The gauge scales the count against 6480, for example 3240 errors gives 50.
                view_.setGauge(QualityGauge::GgVber, ldpcGauge(count));
                view_.setText(QualityText::GvberTxt, percentText(view_.gauge(QualityGauge::GgVber)));
                view_.setShown(QualityText::GvberTxt, true);
                view_.setShown(QualityText::NbErr3Txt, true);
            }
        }
        if (!known) {
            view_.setText(QualityText::NbErr3Txt, dashes);
            view_.setText(QualityText::NbErr1Txt, dashes);
        }
    }
    // The common counters are read in both modes; a failed read leaves their texts as they were.
    uint32_t e1 = 0, e2 = 0;
    if (!hw::ReadErrorCounters(chips_, e1, e2))
        return;
    if (!known) {
        view_.setText(QualityText::NbErr1Txt, dashes);
        view_.setText(QualityText::NbErr2Txt, dashes);
        return;
    }
    view_.setText(QualityText::NbErr1Txt, QString::number(e1));
    view_.setText(QualityText::NbErr2Txt, QString::number(e2));
    // The alarm colour comes on as soon as the second counter is above zero.
    view_.setCounterAlarm(e2 > 0);
}

void QualityPanel::SetErrorTypeControl() {
    // The caption and the counter control bytes follow the mode and the operator's chosen items,
    // and are written to the chip straight after.
    const ErrorCounterSetup s = errorCounterSetup(lockChoices_.DVBmodeRg, lock_.standard, choices_.ErrTypeGroupDVBS,
                                                  choices_.ErrTypeGroupDVBS2, choices_.NbrOfEventGrp);
    view_.setText(QualityText::Error1Text, s.caption);
    hw::ConfigureErrorCounters(chips_, s.errctrl1, s.errctrl2);
}

// ------------------------------------------------------------------ code rate, MODCOD, rates

void QualityPanel::showThreshold(int index) {
    // index must lie within CNRmini. If the text does not parse, only a log line follows, and
    // CnNeeded and the visibility stay as they were.
    const QString& text = lockChoices_.CNRmini[static_cast<size_t>(index)];
    view_.setText(QualityText::CNneededTxt, text);
    const std::optional<double> value = cnNeededValue(text);
    if (!value) {
        view_.log(QStringLiteral("error CNneeded"));
        return;
    }
    rx_.CnNeeded = *value;
    view_.setShown(QualityText::CNmustbeTxt, true);
    view_.setShown(QualityText::CNneededTxt, true);
}

void QualityPanel::showWithoutCodeRate() {
    // FecTxt is set to NoFecText, which makes fecKnown false, unless the operator's DVB-S rate
    // replaces it just below. For example FecSQPSKrg 3 shows "3/4" and threshold entry 2.
    view_.setText(QualityText::FecTxt, NoFecText);
    view_.setShown(QualityText::ReportTxt, false);
    view_.setShown(QualityText::CNbadIcon, false);
    const int fec = lockChoices_.FecSQPSKrg;
    if (lockChoices_.DVBmodeRg == DvbModeS && fec >= 1 && fec <= 6) {
        static const char* const Rates[] = {"1/2", "2/3", "3/4", "5/6", "6/7", "7/8"};
        view_.setText(QualityText::FecTxt, QString::fromLatin1(Rates[fec - 1]));
        showThreshold(fec - 1);
    } else {
        view_.setShown(QualityText::CNmustbeTxt, false);
        view_.setShown(QualityText::CNneededTxt, false);
    }
    view_.setShown(QualityText::GvberTxt, false);
    view_.setGauge(QualityGauge::GgVber, 100);
}

void QualityPanel::AfficheFec() {
    uint8_t code = 0;
    // A failed puncture read leaves the code rate and threshold untouched, even without the FEC
    // lamp.
    if (!hw::ReadViterbiPuncture(chips_, code))
        return;
    if (!lock_.lamps[size_t(Lamp::Fec)]) {
        showWithoutCodeRate();
        return;
    }
    // The two nibbles give the rate, for example 0x34 shows "3/4"; only the six DVB-S rates have a
    // threshold entry.
    const QString fec = fecText(code);
    view_.setText(QualityText::FecTxt, fec);
    if (const std::optional<int> index = fecThresholdIndex(fec))
        showThreshold(*index);
}

void QualityPanel::setSliderIfChanged(QualitySlider s, const std::optional<int>& position) {
    // An empty position leaves the slider alone. Comparing first avoids running the slider's
    // handler when nothing changes.
    if (position && view_.slider(s) != *position)
        view_.setSlider(s, *position);
}

void QualityPanel::AfficheAndOptimiseModCod() {
    uint8_t modcod = 0, frameType = 0;
    const char* name = nullptr;
    if (!hw::ReadModcod(chips_, modcod, name, frameType))
        return;
    // The MODCOD and frame type are stored even without the FEC lamp, for AfficheMER's correction.
    state_.CurrentModcod = modcod;
    state_.Dvbs2FrameType = frameType;
    if (lock_.lamps[size_t(Lamp::Fec)]) {
        QString rollOff;
        uint8_t tmgobs = 0;
        if (readPath(chips_, r::TMGOBS, tmgobs)) {
            // The roll-off is taken only when TMGOBS reports the expected pattern; otherwise its
            // text stays empty and rx_.RollOff keeps its old value.
            if (const std::optional<RollOffReading> reading = rollOffOf(tmgobs)) {
                rollOff = reading->text;
                rx_.RollOff = reading->value;
            }
        }
        view_.setText(QualityText::FecTxt, QString::fromLatin1(name) + frameSuffix(frameType) + rollOff);
        // When no needed C/N is known for this MODCOD, the previous CnNeeded and its text remain.
        if (const std::optional<double> needed = hw::s2NeededCn(modcod, choices_.s2Adjust)) {
            rx_.CnNeeded = *needed;
            view_.setText(QualityText::CNneededTxt, QString::asprintf("%.2f dB", *needed));
        }
    } else {
        showWithoutCodeRate();
    }
    uint8_t aclc = 0;
    // PLL presets are applied only for frame types 0 and 1, the "_L" and "_LP" suffixes.
    if (frameType < 2 && readPath(chips_, r::ACLC, aclc)) {
        const PllPresets p = pllPresets(modcod, aclc, uint32_t(std::max(0, stream_.SymbolRateKs.load())) * 1000u);
        setSliderIfChanged(QualitySlider::TBarPllcorrQPSK, p.qpsk);
        setSliderIfChanged(QualitySlider::TBarPllcorrQPSK2, p.qpsk2);
        setSliderIfChanged(QualitySlider::TBarPllcorr8PSK, p.psk8);
        setSliderIfChanged(QualitySlider::TBarPllcorr16APSK, p.apsk16);
        setSliderIfChanged(QualitySlider::TBarPllcorr32APSK, p.apsk32);
    }
}

void QualityPanel::AfficheSymbolrateDeviationAndCarrierWidth() {
    hw::SymbolRateReading reading;
    const bool ok = hw::isStv0910Board(chips_.BoardType) ? hw::ReadSymbolRateSTV0910(chips_, reading)
                                                          : hw::ReadSymbolRate(chips_, reading);
    if (!ok)
        return;
    state_.SymbolRateMeasured = reading.rate;
    state_.SymbolRateOffset = reading.timingOffset;
    // The carrier width uses the roll-off kept by the last MODCOD pass.
    const SymbolRateTexts t = symbolRateTexts(reading.rate, reading.timingOffset, rx_.RollOff);
    view_.setText(QualityText::stSRlu, t.measured);
    view_.setText(QualityText::SRtrouveTxt, t.found);
    view_.setText(QualityText::CarrierWidthTxt, t.width);
    view_.setText(QualityText::stDeviationSymbolrate, t.deviation);
}

void QualityPanel::AfficheTsBitrate() {
    // Both bit-rate registers must be zeroed before the flag is cleared; if a write fails, the
    // reset is tried again on the next pass.
    if (rx_.TsBitrateReset) {
        if (!hw::WriteDemodRegister(chips_.link, chips_.DemodAddress, chips_.pathRegister(r::TSBITRATE1), 0) ||
            !hw::WriteDemodRegister(chips_.link, chips_.DemodAddress, chips_.pathRegister(r::TSBITRATE0), 0))
            return;
        rx_.TsBitrateReset = 0;
    }
    uint32_t bits = 0;
    if (hw::ReadTsBitrate(chips_, bits))
        view_.setText(QualityText::BitRateTxt, QString::number(bits));
}

// ------------------------------------------------------------------ constellation, trace, tone

void QualityPanel::holdConstellation() { passRunning_ = true; }

void QualityPanel::releaseConstellation() {
    passRunning_ = false;
    // At most one draw is queued at a time. The queued call checks drawingOn_ again, since drawing
    // may have been switched off before it runs.
    if (!drawingOn_ || drawQueued_)
        return;
    drawQueued_ = true;
    view_.queue([this] {
        drawQueued_ = false;
        if (drawingOn_)
            drawConstellationNow();
    });
}

void QualityPanel::constellationTick() {
    const QSize size = view_.constellationSize();
    // The samples are stored against the panel's current size.
    storeTick(state_.constellation, readSymbolTick(chips_), size.width(), size.height());
}

void QualityPanel::setConstellationOn(bool on) { drawingOn_ = on; }

void QualityPanel::setConstellationScale(uint8_t agc2Ref) { state_.constellation.ConstellScale = constellationScale(agc2Ref); }

void QualityPanel::drawConstellationNow() {
    const QSize size = view_.constellationSize();
    view_.showConstellation(drawConstellation(state_.constellation.ConstellRing, size.width(), size.height()));
}

void QualityPanel::InitTraceDerot() {
    initTrace(state_.trace);
    const QSize size = view_.traceSize();
    // A zero-sized trace area still gets a 1 x 1 black image.
    QImage black(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
    black.fill(Qt::black);
    view_.showTrace(black);
}

void QualityPanel::dessineTraceDerot() {
    const QSize size = view_.traceSize();
    // The first call only initialises the trace. Later calls in expert mode memorise the current
    // carrier offset before drawing.
    if (state_.trace.TraceInitialised == 0)
        InitTraceDerot();
    else if (choices_.ExpertOnOff)
        memoriseTrace(state_.trace, size.height(), rx_.CarrierOffset);
    view_.showTrace(drawTrace(state_.trace, size.width(), size.height(), choices_.FreqScanWidthRg, rx_.DeviationTarget,
                              view_.highlightColour()));
}

void QualityPanel::PlaySound(int cnX10) { view_.playTone(cnX10); }

}  // namespace receiver
