/*
 * Each reader reads a demodulator register, through DemodPort or a hardware accessor, and decodes
 * it into an ExpertControls field; a failed read leaves the field unchanged. Each writer encodes
 * the control's value and writes it. Several writers then call their reader, so the control shows
 * what the chip holds even after a failed write. The four whole-byte sliders share one descriptor
 * type with an address, a range and a member pointer, so one read and one write routine serve them
 * all. The symbol-rate read-outs turn a register pair into S/s with sfrRate.
 */
#include "receiver/expert_registers.h"

#include "hardware/demod_accessors.h"
#include "hardware/stv0903_registers.h"
#include "receiver/demod_port.h"
#include "receiver/tuning.h"

#include <algorithm>
#include <array>

namespace receiver {
namespace {

namespace r = hw::stv0903;

// RgEquaCfg's items and the EQUALCFG value each writes.
constexpr std::array<uint8_t, 5> EqualiserValues{0x00, 0x40, 0x41, 0x44, 0x47};

// A slider that mirrors a whole register, with its range.
struct ByteSlider {
    uint16_t address;
    int min, max;
    // Points to the ExpertControls member this slider mirrors; readSlider and writeSlider reach it
    // through c.*position.
    int ExpertControls::*position;
};
// A register value outside min..max is clamped on read: VTH78 at 2 shows as 5 and at 255 as 250.
// The write sends the slider value as a byte.
constexpr ByteSlider Kdiv78{r::KDIV78, 0, 127, &ExpertControls::KDIV78Bar};
constexpr ByteSlider Vth78{r::VTH78, 5, 250, &ExpertControls::VTH78Bar};
constexpr ByteSlider ThRise{r::TMGTHRISE, 0, 255, &ExpertControls::TrackBarThRise};
constexpr ByteSlider ThFall{r::TMGTHFALL, 0, 255, &ExpertControls::TrackBarThFall};

void readSlider(hw::ChipState& chips, ExpertControls& c, const ByteSlider& s) {
    uint8_t v = 0;
    if (DemodPort{chips}.read(s.address, v))
        c.*s.position = std::clamp<int>(v, s.min, s.max);
}
bool writeSlider(hw::ChipState& chips, const ExpertControls& c, const ByteSlider& s) {
    return DemodPort{chips}.write(s.address, static_cast<uint8_t>(c.*s.position));
}

// A 16-bit symbol-rate register pair into its raw value and rate.
void readSfr(hw::ChipState& chips, uint16_t high, uint16_t& raw, uint32_t& rate) {
    const DemodPort demod{chips};
    uint8_t h = 0, l = 0;
    if (!demod.read(high, h) || !demod.read(static_cast<uint16_t>(high + 1), l))
        return;
    raw = static_cast<uint16_t>(h << 8 | l);
    rate = sfrRate(raw, chips.conversionClock());
}

}  // namespace

void AfficheEqualCfg(hw::ChipState& chips, ExpertControls& c) {
    uint8_t v = 0;
    if (!DemodPort{chips}.read(r::EQUALCFG, v))
        return;
    // Without bit 6 the group shows "Off". With bit 6, only the low three bits are matched against
    // items 1..4: 0xC4 gives item 3, while 0x45 matches nothing.
    if (!(v & 0x40)) {
        c.RgEquaCfg = 0;
        return;
    }
    // Other speeds leave the group as it is.
    const auto it = std::find(EqualiserValues.begin() + 1, EqualiserValues.end(), uint8_t(0x40 | (v & 0x07)));
    if (it != EqualiserValues.end())
        c.RgEquaCfg = int(it - EqualiserValues.begin());
}

void SetEqualCfg(hw::ChipState& chips, ExpertControls& c, const LogSink& log) {
    // Out-of-range items write nothing. There is no read-back, so a failed write is only logged.
    if (c.RgEquaCfg < 0 || c.RgEquaCfg >= int(EqualiserValues.size()))
        return;
    if (!DemodPort{chips}.write(r::EQUALCFG, EqualiserValues[size_t(c.RgEquaCfg)]))
        log(QStringLiteral("problem SetEqualizer"));
}

void AfficheConstellModeAndPointOfMeasure(hw::ChipState& chips, ExpertControls& c) {
    uint8_t mode = 0, point = 0;
    if (!hw::ReadConstellModeAndPoint(chips, mode, point))
        return;
    c.RgConstellMode = mode;
    // Points beyond the group's nine items leave it as it is.
    if (point < 9)
        c.RgPointMeasure = point;
}

void SetConstellModeAndPointOfMeasure(hw::ChipState& chips, ExpertControls& c, const LogSink& log) {
    if (c.RgConstellMode < 0 || c.RgPointMeasure < 0)
        return;  // a group without a chosen item: nothing to write
    if (!hw::WriteConstellModeAndPoint(chips, static_cast<uint8_t>(c.RgConstellMode), static_cast<uint8_t>(c.RgPointMeasure)))
        log(QStringLiteral("problem changing constell mode or point of measure"));
    AfficheConstellModeAndPointOfMeasure(chips, c);
}

void AfficheConstellSpeed(hw::ChipState& chips, ExpertControls& c) {
    uint8_t v = 0;
    // Only the low three bits of the register are kept.
    if (hw::ReadConstellSpeed(chips, v))
        c.RgNOSspeed = v & 0x07;
}

void SetConstellSpeed(hw::ChipState& chips, ExpertControls& c, const LogSink& log) {
    if (c.RgNOSspeed < 0)
        return;
    if (!hw::WriteConstellSpeed(chips, static_cast<uint8_t>(c.RgNOSspeed & 0x07)))
        log(QStringLiteral("problem changing constell speed"));
    AfficheConstellSpeed(chips, c);
}

void getAGC1Speed(hw::ChipState& chips, ExpertControls& c) { DemodPort{chips}.readField(r::AGC1CN, 3, 1, c.RgAGC1Speed); }

void RgAGC1SpeedClick(hw::ChipState& chips, ExpertControls& c) {
    if (c.RgAGC1Speed >= 0)
        DemodPort{chips}.writeField(r::AGC1CN, 3, 1, c.RgAGC1Speed == 1 ? 1 : 0);
    getAGC1Speed(chips, c);
}

void GetKDIV78(hw::ChipState& chips, ExpertControls& c) { readSlider(chips, c, Kdiv78); }
void SetKDIV78(hw::ChipState& chips, const ExpertControls& c) { writeSlider(chips, c, Kdiv78); }
void GetVTH78(hw::ChipState& chips, ExpertControls& c) { readSlider(chips, c, Vth78); }
void SetVTH78(hw::ChipState& chips, const ExpertControls& c) { writeSlider(chips, c, Vth78); }

void GetTimingLockDetectLevel(hw::ChipState& chips, ExpertControls& c) {
    readSlider(chips, c, ThRise);
    readSlider(chips, c, ThFall);
}

void SetTimingLockDetectLevel(hw::ChipState& chips, const ExpertControls& c) {
    // The fall level is written only after the rise level write succeeds.
    if (writeSlider(chips, c, ThRise))
        writeSlider(chips, c, ThFall);
}

uint32_t sfrRate(uint16_t raw, uint32_t masterClock) {
    // Example: a 135,000,000 Hz clock and raw 0x4000 give 135e6 / 65536 × 16384 = 33,750,000 S/s.
    return static_cast<uint32_t>(roundHalfEven(double(masterClock) / 65536.0 * raw));
}

void GetSFRInit(hw::ChipState& chips, ExpertControls& c) { readSfr(chips, r::SFRINIT1, c.sfrInit, c.sfrInitRate); }
void GetSFRUp(hw::ChipState& chips, ExpertControls& c) { readSfr(chips, r::SFRUP1, c.sfrUp, c.sfrUpRate); }
void GetSFRLow(hw::ChipState& chips, ExpertControls& c) { readSfr(chips, r::SFRLOW1, c.sfrLow, c.sfrLowRate); }

bool GetCFRInc(hw::ChipState& chips, uint16_t& value) {
    const DemodPort demod{chips};
    uint8_t h = 0, l = 0;
    if (!demod.read(r::CFRINC1, h) || !demod.read(r::CFRINC0, l))
        return false;
    // The top two bits of CFRINC1 are masked off, giving 0..16383.
    value = static_cast<uint16_t>((h & 0x3F) << 8 | l);
    return true;
}

void SetCFRInc(hw::ChipState& chips, ExpertControls& c, uint16_t& value) {
    const DemodPort demod{chips};
    // Both bytes together hold position × 4. CFRINC1 takes position / 64 with bit 7 set and keeps
    // its old bit 6. Example: 100 gives CFRINC1 low bits 1 and CFRINC0 0x90, which read back as
    // 400.
    const int position = std::clamp(c.TrackBarCFRINC, 0, 256);
    uint8_t old = 0;
    if (demod.read(r::CFRINC1, old) &&
        demod.write(r::CFRINC1, static_cast<uint8_t>(position / 64 + 0x80 + (old & 0x40))))
        demod.write(r::CFRINC0, static_cast<uint8_t>(position * 4));
    GetCFRInc(chips, value);
}

bool getIQswapState(hw::ChipState& chips, ExpertControls& c) {
    uint8_t v = 0;
    if (!DemodPort{chips}.read(r::FECM, v))
        return false;
    const QString text = (v & 1) ? QStringLiteral("ON") : QStringLiteral("OFF");
    // Returns true only when the text changes, so the caller can skip redrawing. A failed read
    // also returns false.
    if (text == c.EtatIQswapTxt)
        return false;
    c.EtatIQswapTxt = text;
    return true;
}

void getViterbiConfig(hw::ChipState& chips, ExpertControls& c) {
    uint8_t v = 0;
    if (DemodPort{chips}.read(r::FECM, v))
        c.fecm = v;
}

}  // namespace receiver
