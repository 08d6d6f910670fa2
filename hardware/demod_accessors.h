#pragma once
// Typed operations over the demodulator's registers at the chips' DemodAddress. Per-demodulator
// registers are named by their path-1 address and reached minus DemodPathOffset. Each
// returns true when every register access succeeded and stops at the first failure,
// keeping the outputs already delivered.

#include <array>
#include <cstdint>

namespace hw {

struct ChipState;

// DVB-S2 MODCOD names by index (PDELSTATUS2 bits 2-6); 29 to 31 have none.
extern const std::array<const char*, 32> ModcodNames;

// Conversions of register fields.
int dcOffsetFromRegister(uint8_t reg);                  // IDCCOMP / QDCCOMP
uint8_t punctureCode(uint8_t vitcurpun);                // 0x12 for 1/2 ... 0x78 for 7/8, 0 otherwise
int32_t carrierOffsetKhz(uint8_t cfr2, uint8_t cfr1, uint8_t cfr0, uint32_t clock);
// TS output clock of TSSPEED and TSDIVN; false where none is computed.
bool tsOutputClock(uint8_t tsspeed, uint8_t tsdivn, uint32_t& clockHz);
uint32_t tsBitrate(uint32_t clock, uint8_t bitrate1, uint8_t bitrate0);

bool ReadIQPower(ChipState& chips, uint8_t& powerI, uint8_t& powerQ);
bool ReadConstellationSample(ChipState& chips, int8_t& i, int8_t& q);
bool ReadIQAmplitudeImbalance(ChipState& chips, uint8_t& value);
bool ReadIQQuadratureImbalance(ChipState& chips, uint8_t& value);
bool ReadDcOffsets(ChipState& chips, int& i, int& q);
bool ReadEqualizerTaps(ChipState& chips, std::array<int, 8>& taps);
// The AGC1 integrator (AGCIQIN1 high byte, AGCIQIN0 low byte), from which the RF level is looked up.
bool ReadAgc1Value(ChipState& chips, uint16_t& agc1);
bool WriteAgc1PushPull(ChipState& chips, bool pushPull);
bool ReadAgc1BetaAndPwm(ChipState& chips, uint8_t& beta, bool& pwm);
bool WriteAgc1BetaAndPwm(ChipState& chips, uint8_t beta, bool pwm);
bool WriteConstellModeAndPoint(ChipState& chips, uint8_t mode, uint8_t point);
bool ReadConstellModeAndPoint(ChipState& chips, uint8_t& mode, uint8_t& point);
bool ReadConstellSpeed(ChipState& chips, uint8_t& value);
bool WriteConstellSpeed(ChipState& chips, uint8_t speed);
bool ReadCarrierLockIndicator(ChipState& chips, uint8_t& value);
bool ReadDemodMode(ChipState& chips, uint8_t& mode);
bool WriteDemodMode(ChipState& chips, uint8_t mode);
bool WriteDemodModePath1(ChipState& chips, uint8_t mode);
bool WriteDemodModePath2(ChipState& chips, uint8_t mode);

struct DemodStatus {
    uint8_t dmdState = 0;     // DMDSTATE
    uint8_t dstatus = 0;      // DSTATUS
    uint8_t vstatusVit = 0;   // VSTATUSVIT
    uint8_t pdelStatus1 = 0;  // PDELSTATUS1
    uint8_t tsStatus = 0;     // TSSTATUS
};
bool ReadDemodStatus(ChipState& chips, DemodStatus& status);

bool WriteTsCrossing(ChipState& chips, bool crossed);
bool ReadViterbiPuncture(ChipState& chips, uint8_t& code);
bool ReadModcod(ChipState& chips, uint8_t& modcod, const char*& name, uint8_t& framePilot);
bool ReadAgc2Coef(ChipState& chips, uint8_t& coef);
bool WriteAgc2Coef(ChipState& chips, uint8_t coef);
bool ReadAgc2Ref(ChipState& chips, uint8_t& ref);
bool WriteAgc2Ref(ChipState& chips, uint8_t ref);
bool ReadTsBitrate(ChipState& chips, uint32_t& bitsPerSecond);
bool ReadTsSpeed(ChipState& chips, uint8_t& tsspeed, uint32_t& clockHz);
bool ReadCarrierOffset(ChipState& chips, int32_t& kHz);
bool ReadCarrierLimits(ChipState& chips, int16_t& up, int16_t& low);
// The built-in tuner control of the STV0903: 12-bit frequency value and bandwidth byte.
bool WriteDemodTunerControl(ChipState& chips, uint16_t value, uint8_t bandwidth);
bool ReadTimingLock(ChipState& chips, int16_t& value);
bool WriteModcodList(ChipState& chips, const std::array<uint8_t, 16>& list);
bool ReadModcodList(ChipState& chips, std::array<uint8_t, 16>& list);
bool WriteViterbiRates(ChipState& chips, uint8_t rates);
bool ReadViterbiRates(ChipState& chips, uint8_t& rates);

struct IqCompensation {
    uint8_t dcOffset = 0;    // AGC1CFG bits 6-7
    uint8_t amplitude = 0;   // bits 4-5
    uint8_t quadrature = 0;  // bits 2-3
};
bool ReadIQCompensation(ChipState& chips, IqCompensation& modes);
bool WriteIQAmplitudeCompensation(ChipState& chips, uint8_t mode);
bool WriteIQQuadratureCompensation(ChipState& chips, uint8_t mode);
bool WriteDcOffsetCompensation(ChipState& chips, uint8_t mode);

}  // namespace hw
