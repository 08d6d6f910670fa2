#pragma once
// The front-end settings between the controls and the demodulator: the three I/Q
// compensation groups, the TS error-indicator bit, the AGC1 push-pull output, the AGC1
// reference, beta and period, the AGC2 coefficient and reference. The AGC2 reference read
// back chooses the constellation gain (the quality displays') and whether the C/N text is
// calibrated.

#include "hardware/chip_state.h"
#include "receiver/module_bringup.h"
#include "receiver/receiver_state.h"

#include <QString>

namespace receiver {

// Items of the compensation groups: "Off", "On", "Off last", "On fixed".
enum class Compensation { DcOffset, Amplitude, Quadrature };

struct FrontEndSettings {
    int RgDCoffsetComp = 0, RgIQImbComp = 0, RgQuadComp = 0;
    QString agc1cfgText;      // AGC1CFG in hexadecimal
    int RgTSerrorBit = 1;     // "ON", "OFF"
    bool PushPull = false;
    int AGC1RefBar = 44;      // 0..255
    int AGC1betaBar = 0;      // 0..7
    int RgAGC1Speed = 0;      // "Clk/64", "Clk/16"
    int AGC2coefBar = 0;      // 0..7
    int AGC2RefBar = 87;      // 0..255
    // StNoise is struck out while the AGC2 reference has no C/N calibration.
    bool noiseStruckOut = false;
};

// The click of a compensation group: its two AGC1CFG bits, then the groups read back.
void compensationClick(hw::ChipState& chips, FrontEndSettings& s, Compensation which, const LogSink& log);
void getIQCompensationState(hw::ChipState& chips, FrontEndSettings& s, const LogSink& log);
// TSCFGH := 0x80 for "ON", 0x82 for "OFF".
void RgTSerrorBitClick(hw::ChipState& chips, const FrontEndSettings& s);
void setSTV0903AGC1PushPull(hw::ChipState& chips, const FrontEndSettings& s);
void getSTV0903AGC1Ref(hw::ChipState& chips, FrontEndSettings& s);
void setSTV0903AGC1REf(hw::ChipState& chips, FrontEndSettings& s);
void getSTV0903AGC1betaAndPWM(hw::ChipState& chips, FrontEndSettings& s);
void setSTV0903AGC1betaAndPwm(hw::ChipState& chips, FrontEndSettings& s);
void getSTV0903AGC2Coef(hw::ChipState& chips, FrontEndSettings& s);
void setSTV0903AGC2Coef(hw::ChipState& chips, FrontEndSettings& s);
void getSTV0903AGC2Ref(hw::ChipState& chips, ReceiverState& rx, FrontEndSettings& s);
void setSTV0903AGC2Ref(hw::ChipState& chips, ReceiverState& rx, FrontEndSettings& s);

// Whether the C/N tables are calibrated for an AGC2 reference.
bool cnCalibrated(uint8_t agc2Ref);

}  // namespace receiver
