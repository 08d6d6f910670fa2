/*
 * Moves the front-end settings between the struct the controls fill and the demodulator's
 * registers. Each set routine clamps its value to the register's range and writes it. On success
 * it calls its get routine, so the struct then holds what the chip reports rather than what was
 * asked; a failed write leaves the struct unchanged. The three compensation groups share one
 * register, AGC1CFG, and all three are read back together after any group is clicked.
 */
#include "receiver/front_end_settings.h"

#include "hardware/demod_accessors.h"
#include "hardware/stv0903_registers.h"
#include "receiver/demod_port.h"

#include <algorithm>

namespace receiver {
namespace {

namespace r = hw::stv0903;

// One compensation group: the settings field holding its item, the writer of its two bits, and the
// log line used when that write fails.
struct CompensationGroup {
    int FrontEndSettings::*item;
    bool (*write)(hw::ChipState&, uint8_t);
    const char* failure;
};
// Indexed by int(Compensation), so the rows must stay in the enum's order: DcOffset, Amplitude,
// Quadrature.
constexpr CompensationGroup Groups[] = {
    {&FrontEndSettings::RgDCoffsetComp, hw::WriteDcOffsetCompensation, "Could not set DC Offset Compensation."},
    {&FrontEndSettings::RgIQImbComp, hw::WriteIQAmplitudeCompensation, "Could not set IQAmplitude Compensation."},
    {&FrontEndSettings::RgQuadComp, hw::WriteIQQuadratureCompensation, "Could not set IQ Quadrature Compensation."},
};

}  // namespace

void compensationClick(hw::ChipState& chips, FrontEndSettings& s, Compensation which, const LogSink& log) {
    const CompensationGroup& g = Groups[int(which)];
    // The item index is written as the 2-bit mode itself, so only 0..3 go on to the chip.
    const int item = s.*g.item;
    if (item < 0 || item > 3)
        return;  // no mode chosen
    if (!g.write(chips, static_cast<uint8_t>(item)))
        log(QString::fromLatin1(g.failure));
    // Read back even after a failed write, so all three groups and the hex text show the register
    // as it really is.
    getIQCompensationState(chips, s, log);
}

void getIQCompensationState(hw::ChipState& chips, FrontEndSettings& s, const LogSink& log) {
    // One read gives the three modes and the register's text.
    uint8_t v = 0;
    if (!DemodPort{chips}.read(r::AGC1CFG, v)) {
        log(QStringLiteral("Could not read AGC1CFG."));
        return;
    }
    // Two bits per group, counted from the top bit: 0x9C gives DC offset 2, amplitude 1,
    // quadrature 3 and the text "9C".
    s.RgDCoffsetComp = (v >> 6) & 3;
    s.RgIQImbComp = (v >> 4) & 3;
    s.RgQuadComp = (v >> 2) & 3;
    s.agc1cfgText = QString::number(v, 16).toUpper();
}

void RgTSerrorBitClick(hw::ChipState& chips, const FrontEndSettings& s) {
    // Any item other than 0 or 1 writes nothing.
    if (s.RgTSerrorBit == 0 || s.RgTSerrorBit == 1)
        DemodPort{chips}.write(r::TSCFGH, s.RgTSerrorBit == 0 ? 0x80 : 0x82);
}

void setSTV0903AGC1PushPull(hw::ChipState& chips, const FrontEndSettings& s) { hw::WriteAgc1PushPull(chips, s.PushPull); }

void getSTV0903AGC1Ref(hw::ChipState& chips, FrontEndSettings& s) {
    uint8_t v = 0;
    if (DemodPort{chips}.read(r::AGC1REF, v))
        s.AGC1RefBar = v;
}

void setSTV0903AGC1REf(hw::ChipState& chips, FrontEndSettings& s) {
    // Clamped to one byte: a bar value of 300 writes 255, which the read-back then puts into the
    // bar.
    if (DemodPort{chips}.write(r::AGC1REF, static_cast<uint8_t>(std::clamp(s.AGC1RefBar, 0, 255))))
        getSTV0903AGC1Ref(chips, s);
}

void getSTV0903AGC1betaAndPWM(hw::ChipState& chips, FrontEndSettings& s) {
    uint8_t beta = 0;
    bool pwm = false;
    if (!hw::ReadAgc1BetaAndPwm(chips, beta, pwm))
        return;
    s.AGC1betaBar = beta;
    s.RgAGC1Speed = pwm ? 1 : 0;
}

void setSTV0903AGC1betaAndPwm(hw::ChipState& chips, FrontEndSettings& s) {
    // Beta is three bits, so 9 writes 7; period item 1 sets the PWM flag, and any other item
    // clears it.
    if (hw::WriteAgc1BetaAndPwm(chips, static_cast<uint8_t>(std::clamp(s.AGC1betaBar, 0, 7)), s.RgAGC1Speed == 1))
        getSTV0903AGC1betaAndPWM(chips, s);
}

void getSTV0903AGC2Coef(hw::ChipState& chips, FrontEndSettings& s) {
    uint8_t coef = 0;
    if (hw::ReadAgc2Coef(chips, coef))
        s.AGC2coefBar = coef;
}

void setSTV0903AGC2Coef(hw::ChipState& chips, FrontEndSettings& s) {
    if (hw::WriteAgc2Coef(chips, static_cast<uint8_t>(std::clamp(s.AGC2coefBar, 0, 7))))
        getSTV0903AGC2Coef(chips, s);
}

// True only for the three listed references; any other reference leaves the C/N text struck out.
bool cnCalibrated(uint8_t ref) { return ref == 87 || ref == 56 || ref == 211; }

void getSTV0903AGC2Ref(hw::ChipState& chips, ReceiverState& rx, FrontEndSettings& s) {
    uint8_t ref = 0;
    if (!hw::ReadAgc2Ref(chips, ref))
        return;
    // Stored in both the receiver state and the bar, and the C/N strike-out follows the reference
    // just read.
    rx.Agc2Ref = ref;
    s.AGC2RefBar = ref;
    s.noiseStruckOut = !cnCalibrated(ref);
}

void setSTV0903AGC2Ref(hw::ChipState& chips, ReceiverState& rx, FrontEndSettings& s) {
    if (hw::WriteAgc2Ref(chips, static_cast<uint8_t>(std::clamp(s.AGC2RefBar, 0, 255))))
        getSTV0903AGC2Ref(chips, rx, s);
}

}  // namespace receiver
