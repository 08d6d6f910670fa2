/*
 * Drives the STV6111 tuner, whose reference is 16 MHz, or 15 MHz when the demodulator sits at
 * 0xD6. stv6111Synth multiplies the wanted frequency by a prescaler p and splits the result, in
 * reference units, into an integer N and an 18-bit fraction F. tune writes these into registers 3
 * to 7, then sets and polls control bits and waits. Each call builds a fresh TunerPort. The 16 MHz
 * tune reads via ReadTunerRegisterViaD0, while everything else uses ReadTunerRegister.
 */
#include "hardware/stv6111.h"

#include "hardware/boards.h"
#include "hardware/chip_state.h"
#include "hardware/i2c_master.h"
#include "hardware/register_io.h"
#include "hardware/tuner_port.h"
#include "platform/delphi.h"

#include <algorithm>

namespace hw {
namespace {

constexpr uint64_t Ms = 1000;

TunerPort port(ChipState& chips, uint8_t tuner) {
    return TunerPort(chips.link, chips.DemodAddress, tuner, ReadTunerRegister);
}

// Charge-pump code from the VCO in MHz. For example, 4840 gives 7 and 3000 gives 2.
uint8_t chargePump(uint32_t vcoMhz) {
    if (vcoMhz < 2700) return 0;
    if (vcoMhz < 2950) return 1;
    if (vcoMhz < 3300) return 2;
    if (vcoMhz < 3700) return 3;
    if (vcoMhz < 4200) return 5;
    if (vcoMhz < 4800) return 6;
    return 7;
}

// kHz = reference / p × (N + F / 2^18).
uint32_t frequencyOf(uint32_t referenceKhz, uint32_t p, uint32_t n, uint32_t f) {
    return static_cast<uint32_t>(delphi::Round(double(referenceKhz) / p * (n + f / 262144.0)));
}

bool tune(const TunerPort& t, uint32_t referenceKhz, uint32_t wantedKhz, uint32_t& tunedKhz) {
    const Stv6111Synth s = stv6111Synth(wantedKhz, referenceKhz);
    // Only the 15 MHz reference touches register 0, through update with 0x03 and the value 0x04 |
    // (15 << 3) = 0x7C.
    if (referenceKhz == 15'000 && !t.update(0, 0x03, 0x04 | (15 << 3)))
        return false;
    // p 4 is coded as 0x80 in register 3 and p 2 as 0; ReadSTV6111Frequency recovers p as 2 << bit
    // 7.
    if (!t.update(3, 0x7F, s.p == 4 ? 0x80 : 0))
        return false;
    // Register 4 holds N's low byte. Register 5 holds F's low seven bits above N's bit 8, register
    // 6 holds F bits 7 to 14, and register 7 takes F bits 15 to 17 with the charge pump in bits 5
    // to 7.
    if (!t.write(4, static_cast<uint8_t>(s.n & 0xFF)) ||
        !t.write(5, static_cast<uint8_t>(((s.f & 0x7F) << 1) | ((s.n >> 8) & 1))) ||
        !t.write(6, static_cast<uint8_t>((s.f >> 7) & 0xFF)))
        return false;
    if (!t.update(7, 0, static_cast<uint8_t>(((s.f >> 15) & 7) | (s.chargePump << 5))))
        return false;
    // Sets bit 7 of register 2, then sets bit 2 of register 9 and polls it until clear. After 10
    // ms, if bit 4 of register 3 reads set, bit 7 of register 2 is cleared again.
    if (!t.setBits(2, 0x80) || !t.setBits(9, 0x04) || !t.pollUntilClear(9, 0x04, Ms))
        return false;
    uint8_t r3 = 0;
    if (!DelayMicroseconds(10 * Ms) || !t.read(3, r3))
        return false;
    if ((r3 & 0x10) && !t.clearBits(2, 0x80))
        return false;
    if (!DelayMicroseconds(10 * Ms))
        return false;
    // tunedKhz changes only when every step succeeded.
    tunedKhz = s.tuned;
    return true;
}

}  // namespace

// Written from register 0 upward by InitSTV6111.
const std::array<uint8_t, 11> Stv6111InitTable{0x08, 0x41, 0x8F, 0x82, 0x39, 0x01, 0x00, 0x43, 0x02, 0xBD, 0x11};

Stv6111Synth stv6111Synth(uint32_t wanted, uint32_t r) {
    Stv6111Synth s;
    s.frequency = std::clamp<uint32_t>(wanted, 650'000, 2'600'000);
    s.p = s.frequency <= 1'300'000 ? 4 : 2;
    const uint32_t scaled = s.frequency * s.p;
    s.n = scaled / r;
    s.f = static_cast<uint32_t>(delphi::Round((double(scaled) / r - s.n) * 262144));
    s.chargePump = chargePump(scaled / 1000);
    s.tuned = frequencyOf(r, s.p, s.n, s.f);
    return s;
}

bool InitSTV6111(ChipState& chips, uint8_t tuner) {
    return port(chips, tuner).writeTable(0, Stv6111InitTable, 1 * Ms, 10 * Ms);
}

bool TuneSTV6111At16MHz(ChipState& chips, uint8_t tuner, uint32_t wantedKhz, uint32_t& tunedKhz) {
    return tune(TunerPort(chips.link, chips.DemodAddress, tuner, ReadTunerRegisterViaD0), 16'000, wantedKhz, tunedKhz);
}

bool TuneSTV6111At30MHz(ChipState& chips, uint8_t tuner, uint32_t wantedKhz, uint32_t& tunedKhz) {
    return tune(port(chips, tuner), 15'000, wantedKhz, tunedKhz);
}

bool ReadSTV6111Frequency(ChipState& chips, uint8_t tuner, uint32_t& kHz) {
    kHz = FrequencyNotRead;
    // The reference is inferred from chips.DemodAddress rather than read from the chip: 0xD6 means
    // 15 MHz, and any other address means 16 MHz.
    const uint32_t r = chips.DemodAddress == 0xD6 ? 15'000 : 16'000;
    uint8_t v[5] = {};  // registers 3 to 7
    for (uint8_t k = 0; k < 5; ++k)
        if (!port(chips, tuner).read(static_cast<uint8_t>(3 + k), v[k]))
            return false;
    // Unpacks the fields tune wrote: p from bit 7 of register 3, N from registers 4 and 5, and F
    // from registers 5 to 7.
    const uint32_t p = 2u << (v[0] >> 7);
    const uint32_t n = ((v[2] & 1u) << 8) | v[1];
    const uint32_t f = (v[2] >> 1) | (uint32_t(v[3]) << 7) | (uint32_t(v[4] & 7) << 15);
    kHz = frequencyOf(r, p, n, f);
    return true;
}

bool WriteSTV6111Bandwidth(ChipState& chips, uint8_t tuner, uint8_t mhz, uint8_t& mhzSet) {
    // The request is clamped to 12 to 100 MHz. For example, 30 MHz gives code 15 − 6 = 9, which
    // goes into register 8 shifted left by two and is reported back as (9 + 6) × 2 = 30.
    const int bw = std::clamp<int>(mhz, 12, 100);
    const uint8_t code = static_cast<uint8_t>(delphi::Round(bw / 2.0) - 6);
    if (!port(chips, tuner).calibrateBandwidth(8, 0x03, static_cast<uint8_t>(code << 2), 9, 0x08, 0))
        return false;
    mhzSet = static_cast<uint8_t>((code + 6) * 2);
    return true;
}

bool ReadSTV6111Bandwidth(ChipState& chips, uint8_t tuner, uint8_t& mhz) {
    uint8_t v = 0;
    if (!port(chips, tuner).read(8, v))
        return false;
    // The inverse of the write: bits 2 to 7 of register 8 give (code + 6) × 2 MHz.
    mhz = static_cast<uint8_t>((v >> 2) * 2 + 12);
    return true;
}

bool ReadSTV6111Registers(ChipState& chips, uint8_t tuner, std::array<uint8_t, 11>& registers) {
    bool ok = true;
    // Each of the eleven registers is tried even after a failure, and the result is false if any
    // read failed.
    for (uint8_t reg = 0; reg < registers.size(); ++reg)
        ok = port(chips, tuner).read(reg, registers[reg]) && ok;
    return ok;
}

// The tune lambda chooses the 15 MHz path by the reference argument. This tuner offers no gain
// operations, so both gain pointers are null.
const TunerOps Stv6111Ops{
    .name = "STV6111",
    .init = InitSTV6111,
    .tune =
        [](ChipState& chips, uint8_t tuner, uint32_t referenceKhz, uint32_t wanted, uint32_t& tuned) {
            return referenceKhz == 15'000 ? TuneSTV6111At30MHz(chips, tuner, wanted, tuned)
                                          : TuneSTV6111At16MHz(chips, tuner, wanted, tuned);
        },
    .readFrequency = ReadSTV6111Frequency,
    .writeBandwidth = WriteSTV6111Bandwidth,
    .readBandwidth = ReadSTV6111Bandwidth,
    .bandwidthBaseMhz = 12,
    .bandwidthWriteFailure = "Pb ecriture STV6111 bandwidth",
    .bandwidthReadFailure = "Pb get STV6111 bandwidth",
    .writeGain = nullptr,
    .readGain = nullptr,
    .gainOffsetDb = 0,
    .gainFlagOnPushPull = false,
    .rfPaths = false,
};

}  // namespace hw
