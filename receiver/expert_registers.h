#pragma once
// The expert and debug register controls: groups and sliders that mirror single
// demodulator registers (equaliser, constellation point, mode and averaging speed, AGC1
// period, Viterbi thresholds, timing-lock levels, carrier step) and the read-outs of the
// symbol-rate registers. A reader reads a register into the controls' values; a writer
// (the control's handler) merges the control's value into the register, writes it and,
// where it says so, reads it back.

#include "hardware/chip_state.h"
#include "receiver/module_bringup.h"

#include <QString>
#include <cstdint>

namespace receiver {

struct ExpertControls {
    int RgEquaCfg = 0;       // "Off", "frozen", "very slow", "median", "fastest"
    int RgPointMeasure = 0;  // "Demod output" .. "demod Input"
    int RgConstellMode = 2;  // "normal", "inverse", "superpose", "staggered"
    int RgNOSspeed = 6;      // "2^20slow" .. "2^0fast"
    int RgAGC1Speed = 0;     // "Clk/64", "Clk/16"
    int KDIV78Bar = 0;       // 0..127
    int VTH78Bar = 5;        // 5..250
    int TrackBarThRise = 0, TrackBarThFall = 0;
    int TrackBarCFRINC = 0;  // 0..256
    QString EtatIQswapTxt;   // "ON" / "OFF"
    // Read-outs of the debug panel: raw SFR values and their rates (S/s), FECM.
    uint16_t sfrInit = 0, sfrUp = 0, sfrLow = 0;
    uint32_t sfrInitRate = 0, sfrUpRate = 0, sfrLowRate = 0;
    uint8_t fecm = 0;
};

// Equaliser: EQUALCFG.
void AfficheEqualCfg(hw::ChipState& chips, ExpertControls& c);
void SetEqualCfg(hw::ChipState& chips, ExpertControls& c, const LogSink& log);
// Constellation mode and point (IQCONST), and its averaging speed (NOSCFG).
void AfficheConstellModeAndPointOfMeasure(hw::ChipState& chips, ExpertControls& c);
void SetConstellModeAndPointOfMeasure(hw::ChipState& chips, ExpertControls& c, const LogSink& log);
void AfficheConstellSpeed(hw::ChipState& chips, ExpertControls& c);
void SetConstellSpeed(hw::ChipState& chips, ExpertControls& c, const LogSink& log);
// AGC1 period: AGC1CN bit 3.
void getAGC1Speed(hw::ChipState& chips, ExpertControls& c);
void RgAGC1SpeedClick(hw::ChipState& chips, ExpertControls& c);
// Whole-byte sliders: KDIV78, VTH78, the timing-lock rise and fall levels.
void GetKDIV78(hw::ChipState& chips, ExpertControls& c);
void SetKDIV78(hw::ChipState& chips, const ExpertControls& c);
void GetVTH78(hw::ChipState& chips, ExpertControls& c);
void SetVTH78(hw::ChipState& chips, const ExpertControls& c);
void GetTimingLockDetectLevel(hw::ChipState& chips, ExpertControls& c);
void SetTimingLockDetectLevel(hw::ChipState& chips, const ExpertControls& c);
// Symbol-rate registers (read only).
void GetSFRInit(hw::ChipState& chips, ExpertControls& c);
void GetSFRUp(hw::ChipState& chips, ExpertControls& c);
void GetSFRLow(hw::ChipState& chips, ExpertControls& c);
// The rate (S/s) of a raw 16-bit symbol-rate value at a master clock.
uint32_t sfrRate(uint16_t raw, uint32_t masterClock);
// Carrier step: the 14-bit CFRINC value, and the slider's write.
bool GetCFRInc(hw::ChipState& chips, uint16_t& value);
void SetCFRInc(hw::ChipState& chips, ExpertControls& c, uint16_t& value);
// FECM bit 0 as "ON"/"OFF"; true when the text changed.
bool getIQswapState(hw::ChipState& chips, ExpertControls& c);
void getViterbiConfig(hw::ChipState& chips, ExpertControls& c);

}  // namespace receiver
