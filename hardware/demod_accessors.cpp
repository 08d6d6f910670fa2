/*
 * Typed reads and writes of the demodulator's registers, with the conversions that turn raw fields
 * into offsets, clocks, bitrates and names. Each accessor names a register by its path-1 address,
 * moves it to the board's path with pathRegister(), and reaches the chip at DemodAddress through
 * the register I/O calls; multi-register reads go through readPaths, which hands one batch to
 * ReadDemodRegisters. Rates and offsets are scaled by conversionClock(), so they only make sense
 * once the master clock fields of ChipState hold the programmed clock.
 */
#include "hardware/demod_accessors.h"

#include "hardware/chip_state.h"
#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"
#include "hardware/register_io.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "platform/delphi.h"

#include <algorithm>

namespace hw {
namespace {

// Per-demodulator registers go by their path-1 names, those of the STV0903 (the same addresses
// on the STV0913 and the STV0910's first path); pathRegister() moves them to the second path.
using namespace stv0903;
using stv0910::P1_DMDISTATE;
using stv0910::P2_DMDISTATE;

// With DemodPathOffset 0x200 on the STV0910 boards, a path-1 address minus the offset reaches path
// 2; with offset 0 it is used as it stands.
bool readPath(ChipState& chips, uint16_t path1, uint8_t& v) {
    return ReadDemodRegister(chips.link, chips.DemodAddress, chips.pathRegister(path1), v);
}
bool writePath(ChipState& chips, uint16_t path1, uint8_t v) {
    return WriteDemodRegister(chips.link, chips.DemodAddress, chips.pathRegister(path1), v);
}

// Reads path registers, one transaction each, sharing USB writes.
template <size_t N>
bool readPaths(ChipState& chips, const std::array<uint16_t, N>& path1, std::array<uint8_t, N>& out) {
    // The offset is applied to every entry before the single batched call, so callers pass only
    // path-1 names.
    std::array<uint16_t, N> regs{};
    for (size_t k = 0; k < N; ++k)
        regs[k] = chips.pathRegister(path1[k]);
    return ReadDemodRegisters(chips.link, chips.DemodAddress, regs, out);
}

// Reads consecutive path registers from `first`.
template <size_t N>
bool readPathBlock(ChipState& chips, uint16_t first, std::array<uint8_t, N>& out) {
    // Builds first, first + 1, … first + N - 1; with CFR2 and N = 3 these are the three carrier
    // frequency bytes, high byte first.
    std::array<uint16_t, N> path1{};
    for (size_t k = 0; k < N; ++k)
        path1[k] = static_cast<uint16_t>(first + k);
    return readPaths(chips, path1, out);
}

// Read, replace the bits of `mask` with `bits`, write back.
bool replaceBits(ChipState& chips, uint16_t reg, uint8_t mask, uint8_t bits, bool onlyWhenChanged = false) {
    // A failed read writes nothing, so bits outside `mask` are never clobbered with zeros.
    uint8_t v = 0;
    if (!readPath(chips, reg, v))
        return false;
    // Example: v = 0xA5, mask 0x0F, bits 0x0B gives (0xA5 & 0xF0) | 0x0B = 0xAB.
    const uint8_t next = static_cast<uint8_t>((v & ~mask) | (bits & mask));
    // When `onlyWhenChanged` is set and the value already matches, no write is sent and the call
    // still succeeds.
    if (onlyWhenChanged && next == v)
        return true;
    return writePath(chips, reg, next);
}

// `reg` is already a chip address: callers apply the path offset or pass a fixed path register.
// 0x1F is written first, then the mode's low 5 bits; the second write is skipped if the first
// fails.
bool writeDemodModeAt(ChipState& chips, uint16_t reg, uint8_t mode) {
    return WriteDemodRegister(chips.link, chips.DemodAddress, reg, 0x1F) &&
           WriteDemodRegister(chips.link, chips.DemodAddress, reg, static_cast<uint8_t>(mode & 0x1F));
}

}  // namespace

// Indexed by the 5-bit MODCOD field, so every index from 0 to 31 has an entry; 29 to 31 are empty
// strings rather than null.
const std::array<const char*, 32> ModcodNames{
    "DummyPL",    "1/4 QPSK",   "1/3 QPSK",   "2/5 QPSK",   "1/2 QPSK",   "3/5 QPSK",   "2/3 QPSK",   "3/4 QPSK",
    "4/5 QPSK",   "5/6 QPSK",   "8/9 QPSK",   "9/10 QPSK",  "3/5 8PSK",   "2/3 8PSK",   "3/4 8PSK",   "5/6 8PSK",
    "8/9 8PSK",   "9/10 8PSK",  "2/3 16APSK", "3/4 16APSK", "4/5 16APSK", "5/6 16APSK", "8/9 16APSK", "9/10 16APSK",
    "3/4 32APSK", "4/5 32APSK", "5/6 32APSK", "8/9 32APSK", "9/10 32APSK", "",          "",           ""};

// The field is bits 1-7, 0 to 127. Example: reg 0x02 gives c = 1 and -1; reg 0xFE gives c = 127
// and 128 - 127 = 1.
int dcOffsetFromRegister(uint8_t reg) {
    const int c = reg >> 1;
    return c > 63 ? 128 - c : -c;
}

uint8_t punctureCode(uint8_t vitcurpun) {
    // Only the low 5 bits take part; values other than the six listed give 0.
    switch (vitcurpun & 0x1F) {
    case 13: return 0x12;
    case 18: return 0x23;
    case 21: return 0x34;
    case 24: return 0x56;
    case 25: return 0x67;
    case 26: return 0x78;
    default: return 0;
    }
}

int32_t carrierOffsetKhz(uint8_t cfr2, uint8_t cfr1, uint8_t cfr0, uint32_t clock) {
    // A 24-bit two's complement value, sign-extended by subtracting 2^24 when bit 23 is set.
    int32_t c = (cfr2 << 16) | (cfr1 << 8) | cfr0;
    if (c & 0x800000)
        c -= 0x1000000;
    // clock / 8000 truncates. Example at 135 MHz: k = 16875; c = 2048 gives 2048 × 16875 =
    // 34,560,000, shifted right 21 is 16, returned as -16 kHz.
    const int64_t k = clock / 8000;
    return static_cast<int32_t>(-((int64_t(c) * k) >> 21));
}

bool tsOutputClock(uint8_t tsspeed, uint8_t tsdivn, uint32_t& clockHz) {
    // clockHz is left untouched on every false return.
    if (tsspeed == 0)
        return false;
    switch (tsdivn >> 6) {
    case 0:
        // Example: tsspeed 20 gives 540 MHz / 20 = 27 MHz.
        clockHz = 540'000'000u / tsspeed;
        return true;
    case 1: {
        const uint32_t divisor = tsspeed & 0x1F;
        if (divisor == 0)
            return false;
        // Low 5 bits divide, the top 3 bits give a power of 4. Example: tsspeed 0x45 gives divisor
        // 5 and 4^2, so 540 MHz / 5 / 16 = 6.75 MHz.
        clockHz = 540'000'000u / divisor / (1u << (2 * (tsspeed >> 5)));
        return true;
    }
    default:
        return false;
    }
}

uint32_t tsBitrate(uint32_t clock, uint8_t bitrate1, uint8_t bitrate0) {
    // Example: clock 135 MHz and bytes 0x01, 0x00 give 135,000,000 / 16384 × 256 = 2,109,375
    // bit/s.
    return static_cast<uint32_t>(delphi::Round(double(clock) / 16384.0 * (bitrate1 * 256 + bitrate0)));
}

bool ReadIQPower(ChipState& chips, uint8_t& powerI, uint8_t& powerQ) {
    // The array starts from the caller's values and is copied back whether or not the read
    // succeeded.
    std::array<uint8_t, 2> v{powerI, powerQ};
    const bool ok = readPaths(chips, std::array<uint16_t, 2>{POWERI, POWERQ}, v);
    powerI = v[0];
    powerQ = v[1];
    return ok;
}

bool ReadConstellationSample(ChipState& chips, int8_t& i, int8_t& q) {
    uint8_t a = 0, b = 0;
    if (!readPath(chips, ISYMB, a))
        return false;
    i = static_cast<int8_t>(a);
    if (!readPath(chips, QSYMB, b))
        return false;
    q = static_cast<int8_t>(b);
    return true;
}

bool ReadIQAmplitudeImbalance(ChipState& chips, uint8_t& value) { return readPath(chips, AGC1AMM, value); }
bool ReadIQQuadratureImbalance(ChipState& chips, uint8_t& value) { return readPath(chips, AGC1QUAD, value); }

bool ReadDcOffsets(ChipState& chips, int& i, int& q) {
    uint8_t v = 0;
    if (!readPath(chips, IDCCOMP, v))
        return false;
    i = dcOffsetFromRegister(v);
    if (!readPath(chips, QDCCOMP, v))
        return false;
    q = dcOffsetFromRegister(v);
    return true;
}

bool ReadEqualizerTaps(ChipState& chips, std::array<int, 8>& taps) {
    std::array<uint8_t, 16> regs{};
    // Sixteen consecutive registers from EQUAI1, one batched read.
    if (!readPathBlock(chips, EQUAI1, regs))
        return false;
    // EQUAI1, EQUAQ1, EQUAI2, EQUAQ2, ... EQUAI8, EQUAQ8
    for (size_t k = 0; k < 8; ++k)
        taps[k] = static_cast<int8_t>(regs[2 * k]) + static_cast<int8_t>(regs[2 * k + 1]);
    return true;
}

bool ReadAgc1Value(ChipState& chips, uint16_t& agc1) {
    std::array<uint8_t, 2> b{};
    if (!readPathBlock(chips, AGCIQIN1, b))
        return false;
    // High byte first: AGCIQIN1 at b[0], AGCIQIN0 at b[1].
    agc1 = static_cast<uint16_t>((b[0] << 8) | b[1]);
    return true;
}

bool WriteAgc1PushPull(ChipState& chips, bool pushPull) {
    uint8_t v = 0;
    // AGCRF1CFG is addressed without the path offset, so both paths of an STV0910 share this
    // setting.
    if (!ReadDemodRegister(chips.link, chips.DemodAddress, AGCRF1CFG, v))
        return false;
    // Push-pull clears bit 7; otherwise bit 7 is set; the other bits are written back as read.
    v = static_cast<uint8_t>(pushPull ? (v & 0x7F) : (v | 0x80));
    return WriteDemodRegister(chips.link, chips.DemodAddress, AGCRF1CFG, v);
}

bool ReadAgc1BetaAndPwm(ChipState& chips, uint8_t& beta, bool& pwm) {
    uint8_t v = 0;
    if (!readPath(chips, AGC1CN, v))
        return false;
    // Beta is bits 0-2 and the PWM flag bit 3 of AGC1CN.
    beta = v & 7;
    pwm = (v & 0x08) != 0;
    return true;
}

bool WriteAgc1BetaAndPwm(ChipState& chips, uint8_t beta, bool pwm) {
    // A failed read would write the upper bits back as 0: stop instead.
    return replaceBits(chips, AGC1CN, 0x0F, static_cast<uint8_t>((pwm ? 0x08 : 0) | (beta & 7)));
}

bool WriteConstellModeAndPoint(ChipState& chips, uint8_t mode, uint8_t point) {
    // Masking with 0x7F keeps only two mode bits (5-6) and leaves bit 7 at 0; for example mode 2,
    // point 3 gives 0x43.
    return writePath(chips, IQCONST, static_cast<uint8_t>(((mode << 5) & 0x7F) | (point & 0x1F)));
}

bool ReadConstellModeAndPoint(ChipState& chips, uint8_t& mode, uint8_t& point) {
    uint8_t v = 0;
    if (!readPath(chips, IQCONST, v))
        return false;
    mode = (v >> 5) & 3;
    // A point field above 8 is reported as 8.
    point = std::min<uint8_t>(v & 0x1F, 8);
    return true;
}

bool ReadConstellSpeed(ChipState& chips, uint8_t& value) { return readPath(chips, NOSCFG, value); }
// Only bits 0-2 of NOSCFG change; the rest are kept.
bool WriteConstellSpeed(ChipState& chips, uint8_t speed) { return replaceBits(chips, NOSCFG, 0x07, speed); }
bool ReadCarrierLockIndicator(ChipState& chips, uint8_t& value) { return readPath(chips, LDI, value); }

bool ReadDemodMode(ChipState& chips, uint8_t& mode) {
    uint8_t v = 0;
    if (!readPath(chips, DMDISTATE, v))
        return false;
    mode = v & 0x1F;
    return true;
}

bool WriteDemodMode(ChipState& chips, uint8_t mode) {
    // Uses the board's current path; the two functions below always address path 1 or path 2 of
    // the STV0910, whatever the offset.
    return writeDemodModeAt(chips, chips.pathRegister(DMDISTATE), mode);
}
bool WriteDemodModePath1(ChipState& chips, uint8_t mode) { return writeDemodModeAt(chips, P1_DMDISTATE, mode); }
bool WriteDemodModePath2(ChipState& chips, uint8_t mode) { return writeDemodModeAt(chips, P2_DMDISTATE, mode); }

bool ReadDemodStatus(ChipState& chips, DemodStatus& s) {
    // The five registers go in one batch; `s` is overwritten from the array even on failure, and
    // entries start from its previous values.
    std::array<uint8_t, 5> v{s.dmdState, s.dstatus, s.vstatusVit, s.pdelStatus1, s.tsStatus};
    const bool ok = readPaths(chips, std::array<uint16_t, 5>{DMDSTATE, DSTATUS, VSTATUSVIT, PDELSTATUS1, TSSTATUS}, v);
    s = {v[0], v[1], v[2], v[3], v[4]};
    return ok;
}

bool WriteTsCrossing(ChipState& chips, bool crossed) {
    // Only the STV0910 has two TS outputs to cross; it is the demodulator of this board.
    return WriteDemodRegister(chips.link, chips.DemodAddress, TSGENERAL, crossed ? 10 : 8);
}

bool ReadViterbiPuncture(ChipState& chips, uint8_t& code) {
    uint8_t v = 0;
    if (!readPath(chips, VITCURPUN, v))
        return false;
    code = punctureCode(v);
    return true;
}

bool ReadModcod(ChipState& chips, uint8_t& modcod, const char*& name, uint8_t& framePilot) {
    uint8_t v = 0;
    if (!readPath(chips, PDELSTATUS2, v))
        return false;
    // MODCOD is bits 2-6 and frame/pilot bits 0-1 of PDELSTATUS2; since the index is below 32,
    // `name` is never null.
    modcod = (v >> 2) & 0x1F;
    name = ModcodNames[modcod];
    framePilot = v & 3;
    return true;
}

bool ReadAgc2Coef(ChipState& chips, uint8_t& coef) {
    uint8_t v = 0;
    if (!readPath(chips, AGC2O, v))
        return false;
    coef = v & 7;
    return true;
}

bool WriteAgc2Coef(ChipState& chips, uint8_t coef) { return replaceBits(chips, AGC2O, 0x07, coef); }
bool ReadAgc2Ref(ChipState& chips, uint8_t& ref) { return readPath(chips, AGC2REF, ref); }
bool WriteAgc2Ref(ChipState& chips, uint8_t ref) { return writePath(chips, AGC2REF, ref); }

bool ReadTsBitrate(ChipState& chips, uint32_t& bitsPerSecond) {
    std::array<uint8_t, 2> b{};
    if (!readPathBlock(chips, TSBITRATE1, b))
        return false;
    // On STV0910 boards (offset non-zero) the STV0910 master clock scales the rate, otherwise the
    // STV0903 one.
    bitsPerSecond = tsBitrate(chips.conversionClock(), b[0], b[1]);
    return true;
}

bool ReadTsSpeed(ChipState& chips, uint8_t& tsspeed, uint32_t& clockHz) {
    uint8_t divn = 0;
    if (!readPath(chips, TSSPEED, tsspeed) || !readPath(chips, TSDIVN, divn))
        return false;
    // The clock's own result is not checked: when none is computed, clockHz keeps its previous
    // value and the call still returns true.
    tsOutputClock(tsspeed, divn, clockHz);
    return true;
}

bool ReadCarrierOffset(ChipState& chips, int32_t& kHz) {
    std::array<uint8_t, 3> b{};
    if (!readPathBlock(chips, CFR2, b))
        return false;
    kHz = carrierOffsetKhz(b[0], b[1], b[2], chips.conversionClock());
    return true;
}

bool ReadCarrierLimits(ChipState& chips, int16_t& up, int16_t& low) {
    std::array<uint8_t, 2> u{}, l{};
    if (!readPathBlock(chips, CFRUP1, u))
        return false;
    // Both limits are signed 16-bit, high byte first; `up` is delivered even if the read of `low`
    // then fails.
    up = static_cast<int16_t>((u[0] << 8) | u[1]);
    if (!readPathBlock(chips, CFRLOW1, l))
        return false;
    low = static_cast<int16_t>((l[0] << 8) | l[1]);
    return true;
}

bool WriteDemodTunerControl(ChipState& chips, uint16_t value, uint8_t bandwidth) {
    // The 12-bit value is split: bits 4-11 go to TNRRF1, bits 0-3 to the upper nibble of TNRRF0.
    // Example: 0x4E7 gives 0x4E and 0x70.
    const std::pair<uint16_t, uint8_t> writes[] = {{TNRRF1, static_cast<uint8_t>(value >> 4)},
                                                   {TNRRF0, static_cast<uint8_t>((value << 4) & 0xFF)},
                                                   {TNRBW, bandwidth}};
    // Each write is followed by a 10 ms delay; a failed write or delay stops the sequence.
    for (const auto& [reg, v] : writes)
        if (!writePath(chips, reg, v) || !DelayMicroseconds(10'000))
            return false;
    return true;
}

bool ReadTimingLock(ChipState& chips, int16_t& value) {
    std::array<uint8_t, 2> b{};
    if (!readPathBlock(chips, TMGLOCK1, b))
        return false;
    value = static_cast<int16_t>((b[0] << 8) | b[1]);
    return true;
}

bool WriteModcodList(ChipState& chips, const std::array<uint8_t, 16>& list) {
    // The sixteen writes share USB writes; the list ends at the first that fails.
    std::array<DemodAccess, 16> writes{};
    // Every entry of the list gets the path offset, so the list lands on the board's current path.
    for (size_t k = 0; k < list.size(); ++k)
        writes[k] = {chips.pathRegister(static_cast<uint16_t>(MODCODLST0 + k)), list[k], true};
    return TransferDemodRegisters(chips.link, chips.DemodAddress, writes);
}

// Sixteen consecutive registers from MODCODLST0.
bool ReadModcodList(ChipState& chips, std::array<uint8_t, 16>& list) { return readPathBlock(chips, MODCODLST0, list); }
bool WriteViterbiRates(ChipState& chips, uint8_t rates) { return writePath(chips, PRVIT, rates); }
bool ReadViterbiRates(ChipState& chips, uint8_t& rates) { return readPath(chips, PRVIT, rates); }

bool ReadIQCompensation(ChipState& chips, IqCompensation& modes) {
    uint8_t v = 0;
    if (!readPath(chips, AGC1CFG, v))
        return false;
    // Three 2-bit modes of AGC1CFG; bits 0-1 are not reported.
    modes.dcOffset = (v >> 6) & 3;
    modes.amplitude = (v >> 4) & 3;
    modes.quadrature = (v >> 2) & 3;
    return true;
}

bool WriteIQAmplitudeCompensation(ChipState& chips, uint8_t mode) {
    // Writes only when the 2-bit field actually changes, so repeating the current mode sends no
    // write.
    return replaceBits(chips, AGC1CFG, 0x30, static_cast<uint8_t>((mode & 3) << 4), true);
}
bool WriteIQQuadratureCompensation(ChipState& chips, uint8_t mode) {
    return replaceBits(chips, AGC1CFG, 0x0C, static_cast<uint8_t>((mode & 3) << 2), true);
}
bool WriteDcOffsetCompensation(ChipState& chips, uint8_t mode) {
    return replaceBits(chips, AGC1CFG, 0xC0, static_cast<uint8_t>((mode & 3) << 6), true);
}

}  // namespace hw
