/*
 * Drives the STV6120 tuner. stv6120Synth turns a wanted frequency into a divider code, N, an
 * 18-bit fraction, a charge pump and a low-pass filter index against a 15 MHz reference.
 * TuneSTV6120 writes them into registers 2 to 8 and waits on the calibration bit. readFrequency
 * decodes the same registers through stv6120Frequency, so the encoding in TuneSTV6120 and the
 * decoding in readFrequency must stay matched. Tuning and the register dump address the
 * demodulator at 0xD2 and the other calls use chips.DemodAddress; every read goes through
 * ReadTunerRegisterViaD2. Each function stops and returns false at the first failed transfer or
 * delay, and the writes made so far stay.
 */
#include "hardware/stv6120.h"

#include "hardware/boards.h"
#include "hardware/chip_state.h"
#include "hardware/i2c_master.h"
#include "hardware/register_io.h"
#include "hardware/tuner_port.h"
#include "platform/delphi.h"

#include <algorithm>

namespace hw {
namespace {

constexpr uint32_t ReferenceKhz = 15'000;  // 30 MHz quartz divided by 2
// DelayMicroseconds and the TunerPort waits take microseconds, so Ms is one millisecond.
constexpr uint64_t Ms = 1000;

// Tuning and dumps go through the demodulator at 0xD2; the rest through DemodAddress.
TunerPort tuningPort(ChipState& chips, uint8_t tuner) {
    return TunerPort(chips.link, 0xD2, tuner, ReadTunerRegisterViaD2);
}
TunerPort port(ChipState& chips, uint8_t tuner) {
    return TunerPort(chips.link, chips.DemodAddress, tuner, ReadTunerRegisterViaD2);
}

// Charge-pump code from the VCO frequency in MHz; for example, a 4,000 MHz VCO is below 4,395 and
// gets 6.
uint8_t chargePump(uint32_t vcoMhz) {
    if (vcoMhz < 2473) return 0;
    if (vcoMhz < 2701) return 1;
    if (vcoMhz < 3022) return 2;
    if (vcoMhz < 3389) return 3;
    if (vcoMhz < 4395) return 6;
    return 7;
}

bool readFrequency(ChipState& chips, uint8_t tuner, uint8_t first, uint8_t lockReg, uint32_t& kHz, bool& locked) {
    // Set first, so a caller still sees FrequencyNotRead when a register read fails; a failure on
    // the lock register leaves the decoded frequency in place.
    kHz = FrequencyNotRead;
    const TunerPort t = port(chips, tuner);
    uint8_t r[5] = {};  // registers first .. first + 4 (N, N/F, F, F/charge pump, divider/bandwidth)
    for (uint8_t k = 0; k < 5; ++k)
        if (!t.read(static_cast<uint8_t>(first + k), r[k]))
            return false;
    // N has 9 bits: register `first` gives bits 0-7 and bit 0 of the next register gives bit 8. F
    // takes that register's bits 1-7 as its bits 0-6, the third register as bits 7-14 and bits 0-2
    // of the fourth as bits 15-17, which is the layout TuneSTV6120 writes.
    const uint32_t n = ((r[1] & 1u) << 8) | r[0];
    const uint32_t f = (r[1] >> 1) | (uint32_t(r[2]) << 7) | (uint32_t(r[3] & 7) << 15);
    // The divider code sits in bits 5-6 of the fifth register.
    kHz = stv6120Frequency(n, f, (r[4] >> 5) & 3);
    uint8_t lock = 0;
    if (!t.read(lockReg, lock))
        return false;
    // `locked` is written only after the lock register was read, from its bit 0.
    locked = (lock & 1) != 0;
    return true;
}

}  // namespace

const std::array<uint8_t, 25> Stv6120InitTable{0x75, 0x50, 0xCE, 0x54, 0x55, 0x0D, 0x32, 0x44, 0x0E,
                                               0xF4, 0x1A, 0x33, 0xCE, 0x54, 0x55, 0x0D, 0x32, 0x44,
                                               0x0E, 0x00, 0x00, 0x8C, 0x00, 0x00, 0x8C};

const std::array<uint16_t, 32> Stv6120FilterTable{6976, 5828, 4778, 4118, 3513, 3136, 2794, 2562, 2331, 2169, 2006,
                                                  1890, 1771, 1680, 1586, 1514, 1433, 1374, 1310, 1262, 1208, 1167,
                                                  1122, 1087, 1049, 1018, 983,  956,  926,  902,  875,  854};

uint32_t stv6120Frequency(uint32_t n, uint32_t f, uint8_t dividerCode) {
    // P is 2, 4, 8 or 16 for codes 0 to 3, and the result is 15,000 / P x (N + F / 2^18) kHz; for
    // example, N 266, F 174,763 and code 1 give 3,750 x 266.66667 = 1,000,000.
    const uint32_t p = 2u << dividerCode;
    return static_cast<uint32_t>(delphi::Round(double(ReferenceKhz) / p * (f / 262144.0 + n)));
}

Stv6120Synth stv6120Synth(uint32_t wanted) {
    Stv6120Synth s;
    s.frequency = std::clamp<uint32_t>(wanted, 143'750, 2'450'000);
    const uint32_t f = s.frequency;
    // The divider keeps the VCO (f x P) within 2,300,000 .. 4,900,000 kHz: P is 16 up to 287,500
    // kHz, 8 up to 575,000, 4 up to 1,150,000 and 2 above that.
    s.dividerCode = f <= 287'500 ? 3 : f <= 575'000 ? 2 : f <= 1'150'000 ? 1 : 0;
    s.p = 2u << s.dividerCode;
    const uint32_t vco = f * s.p;
    // 2 x VCO / 30,000 equals VCO / 15,000, the multiple of the reference. For example, 1,000,000
    // kHz with P 4 gives a VCO of 4,000,000, N 266 and a fraction of 0.6667 x 2^18, rounded to
    // 174,763.
    s.n = (2 * vco / 30'000) & 0xFFFF;
    s.f = static_cast<uint32_t>(delphi::Round((2.0 * vco / 30'000 - s.n) * 262144));
    // Rounding can reach exactly 2^18, which the 18-bit field cannot hold; the fraction is then
    // set to 0.
    if (s.f > 0x3FFFF)
        s.f = 0;
    s.chargePump = chargePump(vco / 1000);
    // The filter table falls as the index rises. i stops at the first entry from 1 on that is
    // below 3 x MHz, and the index kept is the one before it, 0 to 31. For 1,000,000 kHz, 3,000
    // stays at or below 5,828 down to 3,136 and stops at 2,794, giving index 5.
    uint32_t i = 1;
    while (i <= 31 && 3 * (f / 1000) <= Stv6120FilterTable[i])
        ++i;
    s.filterIndex = static_cast<uint8_t>(i - 1);
    // `tuned` is the frequency that the integer N and the rounded F actually give, not the clamped
    // request.
    s.tuned = stv6120Frequency(s.n, s.f, s.dividerCode);
    return s;
}

bool InitSTV6120(ChipState& chips, uint8_t tuner) {
    // The 25 table bytes go into registers 0 to 24, with 1 ms after each write and 10 ms after the
    // last.
    return port(chips, tuner).writeTable(0, Stv6120InitTable, 1 * Ms, 10 * Ms);
}

bool TuneSTV6120(ChipState& chips, uint8_t tuner, uint32_t wantedKhz, uint32_t& tunedKhz) {
    const TunerPort t = tuningPort(chips, tuner);
    const Stv6120Synth s = stv6120Synth(wantedKhz);
    uint8_t r6 = 0, r5 = 0, r7 = 0;
    // The divider code goes into bits 5-6 of register 6 and bits 0-4 and 7 are kept; register 5 is
    // then read so that its bits 3 and 7 survive the charge-pump write.
    if (!t.read(6, r6) || !DelayMicroseconds(Ms) ||
        !t.write(6, static_cast<uint8_t>((r6 & 0x9F) | (s.dividerCode << 5))) || !DelayMicroseconds(Ms))
        return false;
    if (!t.read(5, r5) || !DelayMicroseconds(Ms))
        return false;
    // Register 5 gets the charge pump in bits 4-6 and F bits 15-17 in bits 0-2; the fields do not
    // overlap, so the addition acts as an OR.
    const uint8_t writes[4][2] = {
        {2, static_cast<uint8_t>(s.n & 0xFF)},
        {3, static_cast<uint8_t>(((s.f & 0x7F) << 1) | ((s.n >> 8) & 1))},
        {4, static_cast<uint8_t>((s.f >> 7) & 0xFF)},
        {5, static_cast<uint8_t>(((r5 & 0x88) | (s.chargePump << 4)) + (s.f >> 15))},
    };
    for (const auto& w : writes)
        if (!t.write(w[0], w[1]) || !DelayMicroseconds(Ms))
            return false;
    // The filter index goes into bits 0-4 of register 7; bit 6 is kept and the other bits are
    // cleared.
    if (!t.read(7, r7) || !DelayMicroseconds(Ms) || !t.write(7, static_cast<uint8_t>(s.filterIndex | (r7 & 0x40))))
        return false;
    // Bit 2 of register 8 is set and read up to 10 times 1 ms apart until it clears; a bit still
    // set after that is not a failure. A 10 ms wait follows.
    if (!t.setBits(8, 0x04) || !t.pollUntilClear(8, 0x04, Ms) || !DelayMicroseconds(10 * Ms))
        return false;
    // tunedKhz is written only on success.
    tunedKhz = s.tuned;
    return true;
}

bool ReadSTV6120Frequency(ChipState& chips, uint8_t tuner, uint32_t& kHz, bool& vcoLocked) {
    return readFrequency(chips, tuner, 2, 8, kHz, vcoLocked);
}

bool ReadSTV6120Frequency2(ChipState& chips, uint8_t tuner, uint32_t& kHz, bool& vcoLocked) {
    // Same layout ten registers higher: registers 12 to 16, with the lock bit in register 18.
    return readFrequency(chips, tuner, 12, 18, kHz, vcoLocked);
}

bool WriteSTV6120SynthControl(ChipState& chips, uint8_t tuner, bool t1b5, bool t1b6, bool t2b6, bool t2b5) {
    const TunerPort t = port(chips, tuner);
    // Bits 5 and 6 of register 1 (tuner 1) and of register 11 (tuner 2) are replaced and the other
    // bits kept; each flag sets the bit its name gives.
    return t.update(1, 0x9F, static_cast<uint8_t>((t1b5 ? 0x20 : 0) | (t1b6 ? 0x40 : 0))) &&
           t.update(11, 0x9F, static_cast<uint8_t>((t2b6 ? 0x40 : 0) | (t2b5 ? 0x20 : 0)));
}

bool ReadSTV6120Bandwidth(ChipState& chips, uint8_t tuner, uint8_t& mhz) {
    return port(chips, tuner).readBandwidth(6, mhz);
}

bool WriteSTV6120Bandwidth(ChipState& chips, uint8_t tuner, uint8_t mhz, uint8_t& mhzSet) {
    const uint8_t code = bandwidthCode(mhz);
    // The code goes into bits 0-4 of register 6, keeping bits 5-7 (the divider code among them).
    // Bit 1 of register 8 is then the calibration bit, and bit 7 of register 6 is set at the end.
    if (!port(chips, tuner).calibrateBandwidth(6, 0xE0, code, 8, 0x02, 0x80))
        return false;
    // Reported from the code, not from the request: 36 MHz gives code 13 and 36 back, and anything
    // from 72 MHz up reports 72.
    mhzSet = static_cast<uint8_t>(code * 2 + 10);
    return true;
}

bool ReadSTV6120BasebandGain(ChipState& chips, uint8_t tuner, int& db) {
    return port(chips, tuner).readBasebandGain(db);
}

bool WriteSTV6120BasebandGain(ChipState& chips, uint8_t tuner, int db, int& dbSet) {
    return port(chips, tuner).writeBasebandGain(db, dbSet);
}

bool ReadSTV6120Registers(ChipState& chips, std::array<uint8_t, 25>& registers) {
    // Always dumps the tuner at 0xC0.
    const TunerPort t = tuningPort(chips, 0xC0);
    if (!DelayMicroseconds(10 * Ms))
        return false;
    bool ok = true;
    for (uint8_t reg = 0; reg < registers.size(); ++reg) {
        // The read comes before `&& ok`, so one failed register does not skip the later ones and
        // false is returned at the end; a failed delay stops at once.
        ok = t.read(reg, registers[reg]) && ok;
        if (!DelayMicroseconds(10 * Ms))
            return false;
    }
    return ok;
}

// Driver table for the STV6120: tune ignores its third argument, readFrequency discards the lock
// flag and readGain always reports its flag as false.
const TunerOps Stv6120Ops{
    .name = "STV6120",
    .init = InitSTV6120,
    .tune = [](ChipState& chips, uint8_t tuner, uint32_t, uint32_t wanted,
               uint32_t& tuned) { return TuneSTV6120(chips, tuner, wanted, tuned); },
    .readFrequency =
        [](ChipState& chips, uint8_t tuner, uint32_t& kHz) {
            bool locked = false;
            return ReadSTV6120Frequency(chips, tuner, kHz, locked);
        },
    .writeBandwidth = WriteSTV6120Bandwidth,
    .readBandwidth = ReadSTV6120Bandwidth,
    .bandwidthBaseMhz = 10,
    .bandwidthWriteFailure = "Pb writting STV6120 bandwidth",
    .bandwidthReadFailure = "Pb get STV6120 bandwidth",
    .writeGain = WriteSTV6120BasebandGain,
    .readGain =
        [](ChipState& chips, uint8_t tuner, int& db, bool& flag) {
            flag = false;
            return ReadSTV6120BasebandGain(chips, tuner, db);
        },
    .gainOffsetDb = 0,
    .gainFlagOnPushPull = false,
    .rfPaths = true,
};

}  // namespace hw
