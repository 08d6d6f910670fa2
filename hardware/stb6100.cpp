/*
 * Drives the STB6100 tuner. Pure functions turn a wanted frequency into synthesiser fields (odiv,
 * psd2, VCO band, ni, nf) and back, and turn gain and bandwidth codes into dB and MHz. Writes go
 * one register at a time through the demodulator at 0xD4. Reads fetch the whole register block at
 * once, so tuning and gain changes first read the block and change only selected bits. Stb6100Ops
 * bundles these functions for the generic tuner code.
 */
#include "hardware/stb6100.h"

#include "hardware/boards.h"
#include "hardware/chip_state.h"
#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"
#include "hardware/register_io.h"
#include "hardware/tuner_port.h"
#include "platform/delphi.h"

#include <algorithm>
#include <cmath>

namespace hw {
namespace {

// Every register write goes through the demodulator at this bus address, whatever
// chips.DemodAddress holds.
constexpr uint8_t Demod = 0xD4;
constexpr uint64_t Ms = 1000;

bool write(ChipState& chips, uint8_t tuner, uint8_t reg, uint8_t value) {
    return WriteTunerRegister(chips.link, Demod, tuner, reg, value);
}

// Writes r[reg] for each listed register in order and stops at the first failure. Every listed
// register must be below 12.
bool writeRegisters(ChipState& chips, uint8_t tuner, const std::array<uint8_t, 12>& r,
                    std::initializer_list<uint8_t> regs) {
    for (uint8_t reg : regs)
        if (!write(chips, tuner, reg, r[reg]))
            return false;
    return true;
}

// Maps a clamped frequency in kHz to a VCO band code by thresholds. For example, 1,250,000 falls
// under 1,300,000 and gives 1. Frequencies below 1,000,000 and from 1,800,000 to 1,950,000 share
// code 10.
uint8_t vcoBand(uint32_t f) {
    if (f < 1'000'000) return 10;
    if (f < 1'075'000) return 12;
    if (f < 1'200'000) return 0;
    if (f < 1'300'000) return 1;
    if (f < 1'370'000) return 2;
    if (f < 1'470'000) return 4;
    if (f < 1'530'000) return 5;
    if (f < 1'650'000) return 6;
    if (f < 1'800'000) return 8;
    if (f < 1'950'000) return 10;
    return 12;
}

}  // namespace

const std::array<uint8_t, 11> Stb6100InitTable{0xE1, 0x5E, 0x26, 0x38, 0x3E, 0xC0, 0xDC, 0x8F, 0x4D, 0xEB, 0xDE};

// The VCO in kHz is 27000 × (ni + nf/512), doubled when psd2 is 1, then divided by 2^(odiv+1). For
// example, ni 88, nf 455, psd2 0 and odiv 0 give round(27000 × 88.8887) = 2,399,994, halved to
// 1,199,997.
uint32_t stb6100Frequency(uint32_t ni, uint32_t nf, uint8_t psd2, uint8_t odiv) {
    const auto vco = static_cast<uint32_t>(delphi::Round(27000.0 * (ni + nf / 512.0)));
    return (vco << psd2) >> (odiv + 1);
}

// odiv is 1 at or below 1,075,000 kHz and 0 above. psd2 is 0 only from 1,075,001 to 1,325,000;
// otherwise the divisor doubles to 54,000. For 1,200,000, x = 2,400,000 / 27,000 = 88.889, which
// gives ni 88 and nf round(0.889 × 512) = 455, tuned to 1,199,997 kHz.
Stb6100Synth stb6100Synth(uint32_t wanted) {
    Stb6100Synth s;
    const uint32_t f = s.frequency = std::clamp<uint32_t>(wanted, 950'000, 2'150'000);
    s.odiv = f <= 1'075'000 ? 1 : 0;
    s.psd2 = f > 1'075'000 && f <= 1'325'000 ? 0 : 1;
    s.band = vcoBand(f);
    const double x = double(f << (s.odiv + 1)) / double(27'000u << s.psd2);
    s.ni = static_cast<uint32_t>(std::trunc(x));
    // The cap keeps nf at 512 when rounding reaches a whole step. stb6100Frequency then counts it
    // as ni + 1.
    s.nf = std::min<uint32_t>(static_cast<uint32_t>(delphi::Round((x - s.ni) * 512)), 512);
    s.tuned = stb6100Frequency(s.ni, s.nf, s.psd2, s.odiv);
    return s;
}

// The code is dB/2 + 7 with truncation toward zero, clamped at both ends. For example, 5 dB gives
// 9, -9 dB gives 3 because -9/2 is -4, anything below -9 gives 2, and 14 dB or more gives 14.
uint8_t stb6100GainCode(int db) {
    if (db < -9)
        return 2;
    if (db >= 14)
        return 14;
    return static_cast<uint8_t>(db / 2 + 7);
}

// Writes table entry k to register k + 1, so registers 1 to 11 are covered and register 0 is never
// written. Stops at the first failed write.
bool InitSTB6100(ChipState& chips, uint8_t tuner) {
    for (uint8_t k = 0; k < Stb6100InitTable.size(); ++k)
        if (!write(chips, tuner, static_cast<uint8_t>(k + 1), Stb6100InitTable[k]))
            return false;
    return true;
}

bool TuneSTB6100(ChipState& chips, uint8_t tuner, uint32_t wantedKhz, uint32_t& tunedKhz) {
    const Stb6100Synth s = stb6100Synth(wantedKhz);
    std::array<uint8_t, 12> r{};
    if (!ReadTunerRegisterBlock(chips.link, tuner, r))
        return false;
    // Register 1 keeps its top three bits and takes odiv in bit 4 and the band in the low bits.
    // Register 4 keeps its high nibble, sets bit 3, and takes psd2 in bit 2 and nf's two high bits
    // in bits 1 and 0.
    r[1] = static_cast<uint8_t>((r[1] & 0xE0) + (s.odiv << 4) + s.band);
    r[4] = static_cast<uint8_t>((r[4] & 0xF0) | 0x08 | (s.psd2 << 2) | (s.nf >> 8));
    r[2] = static_cast<uint8_t>(s.ni);
    r[3] = static_cast<uint8_t>(s.nf & 0xFF);
    // Registers 8 and 11 are forced back to their Stb6100InitTable values, and the first writes
    // below do the same for registers 10, 7 and 9 before register 1 goes out with its top three
    // bits set.
    r[8] = 0x8F;
    r[11] = 0xDE;
    uint8_t control = r[1] | 0xE0;
    if (!write(chips, tuner, 10, 0xEB) || !write(chips, tuner, 7, 0xDC) || !write(chips, tuner, 1, control) ||
        !write(chips, tuner, 9, 0x4D) || !writeRegisters(chips, tuner, r, {2, 3, 4, 5, 6, 8, 11}) ||
        !write(chips, tuner, 10, 0xFB))
        return false;
    // Clears bits 5 and 6 of register 1, then waits 10 ms.
    control &= 0x9F;
    if (!write(chips, tuner, 1, control) || !DelayMicroseconds(10 * Ms))
        return false;
    // Clears bit 7 and sets bits 5 and 6, writes the computed registers again, sets register 9 to
    // 0x0D and waits another 10 ms. Any failure returns false and leaves tunedKhz untouched.
    control = static_cast<uint8_t>((control & 0x7F) | 0x60);
    if (!write(chips, tuner, 1, control) || !writeRegisters(chips, tuner, r, {2, 3, 4, 5, 6, 8, 11}) ||
        !write(chips, tuner, 9, 0x0D) || !DelayMicroseconds(10 * Ms))
        return false;
    tunedKhz = s.tuned;
    return true;
}

// kHz is set to FrequencyNotRead first, so a failed read leaves that value.
bool ReadSTB6100Frequency(ChipState& chips, uint8_t tuner, uint32_t& kHz) {
    kHz = FrequencyNotRead;
    std::array<uint8_t, 12> r{};
    if (!ReadTunerRegisterBlock(chips.link, tuner, r))
        return false;
    // Unpacks the same bits TuneSTB6100 writes: ni from register 2, nf from register 4's low two
    // bits and register 3, psd2 from bit 2 of register 4, and odiv from bit 4 of register 1.
    kHz = stb6100Frequency(r[2], ((r[4] & 3u) << 8) + r[3], (r[4] >> 2) & 1, (r[1] >> 4) & 1);
    return true;
}

// Register 6 gets the code with its top two bits set. The write sits between register 9 set to
// 0x4D and then to 0x0D, with a 10 ms wait.
bool WriteSTB6100Bandwidth(ChipState& chips, uint8_t tuner, uint8_t mhz, uint8_t& mhzSet) {
    const uint8_t code = bandwidthCode(mhz);
    if (!write(chips, tuner, 9, 0x4D) || !write(chips, tuner, 6, static_cast<uint8_t>(code | 0xC0)) ||
        !DelayMicroseconds(10 * Ms) || !write(chips, tuner, 9, 0x0D))
        return false;
    // The reported width is built from the code rather than read back; for example, code 5 gives
    // 20 MHz.
    mhzSet = static_cast<uint8_t>(code * 2 + 10);
    return true;
}

bool ReadSTB6100Bandwidth(ChipState& chips, uint8_t tuner, uint8_t& mhz) {
    std::array<uint8_t, 12> r{};
    if (!ReadTunerRegisterBlock(chips.link, tuner, r))
        return false;
    // Bits 0 to 4 of register 6 are read back with the same code × 2 + 10 formula.
    mhz = static_cast<uint8_t>((r[6] & 0x1F) * 2 + 10);
    return true;
}

bool ReadSTB6100BasebandGain(ChipState& chips, uint8_t tuner, int& db, bool& flag) {
    std::array<uint8_t, 12> r{};
    if (!ReadTunerRegisterBlock(chips.link, tuner, r))
        return false;
    // The gain is the low nibble as code × 2 − 14 dB, so code 9 gives 4 dB. flag is true when any
    // of register 5's top three bits is set.
    db = (r[5] & 0x0F) * 2 - 14;
    flag = (r[5] & 0xE0) != 0;
    return true;
}

bool WriteSTB6100BasebandGain(ChipState& chips, uint8_t tuner, int db, int& dbSet) {
    const uint8_t code = stb6100GainCode(db);
    std::array<uint8_t, 12> r{};
    // Only bits 4 and 5 of the old register 5 are kept; bits 6 and 7 are cleared and the code
    // fills the low nibble.
    if (!ReadTunerRegisterBlock(chips.link, tuner, r) ||
        !write(chips, tuner, 5, static_cast<uint8_t>((r[5] & 0x30) | code)))
        return false;
    // dbSet comes from the code, so a request reports the gain actually set; for example, 5 dB
    // gives code 9, which gives 4 dB.
    dbSet = (code & 0x0F) * 2 - 14;
    return true;
}

bool ReadSTB6100Registers(ChipState& chips, uint8_t tuner, std::array<uint8_t, 12>& registers) {
    return ReadTunerRegisterBlock(chips.link, tuner, registers);
}

// The tune lambda ignores the reference argument because the synthesiser always computes against
// 27,000 kHz.
const TunerOps Stb6100Ops{
    .name = "STB6100",
    .init = InitSTB6100,
    .tune = [](ChipState& chips, uint8_t tuner, uint32_t, uint32_t wanted,
               uint32_t& tuned) { return TuneSTB6100(chips, tuner, wanted, tuned); },
    .readFrequency = ReadSTB6100Frequency,
    .writeBandwidth = WriteSTB6100Bandwidth,
    .readBandwidth = ReadSTB6100Bandwidth,
    .bandwidthBaseMhz = 10,
    .bandwidthWriteFailure = "Pb writing STB6100 bandwidth",
    .bandwidthReadFailure = "Pb get STB6100 bandwidth",
    .writeGain = WriteSTB6100BasebandGain,
    .readGain = ReadSTB6100BasebandGain,
    .gainOffsetDb = -14,
    .gainFlagOnPushPull = true,
    .rfPaths = false,
};

}  // namespace hw
