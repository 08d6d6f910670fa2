/*
 * Sets the demodulator's master clock from the board's quartz and converts symbol rates between
 * S/s and register values at that clock. SetMasterClock and SetMasterClockSTV0910 run the board's
 * clock plan, which programs the PLL and records the quartz and the resulting clock in ChipState
 * (MasterClock0903 or MasterClock0910). The rate functions read those fields back, so a clock must
 * be set before a rate is written or read. Writing puts the initial rate and the upper and lower
 * search limits into the SFRINIT registers; reading fetches SFR and TMGREG in one batch. The
 * STV0910 variants use the path 2 registers.
 */
#include "hardware/symbol_rate.h"

#include "hardware/boards.h"
#include "hardware/chip_state.h"
#include "hardware/demod_accessors.h"
#include "hardware/ftdi_link.h"
#include "hardware/register_io.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "hardware/stv0913_registers.h"
#include "platform/delphi.h"

#include <algorithm>
#include <initializer_list>

namespace hw {
namespace {

constexpr uint32_t MaxSymbolRateKs = 45'000;

// Writes in the listed order and stops at the first failure; earlier writes stay.
bool writeAll(ChipState& chips, uint8_t device, std::initializer_list<std::pair<uint16_t, uint8_t>> writes) {
    for (const auto& [reg, v] : writes)
        if (!WriteDemodRegister(chips.link, device, reg, v))
            return false;
    return true;
}

// DEMOD bit 3: cleared for the low symbol-rate clock, set for the normal one (or only set).
bool setDemodBit3(ChipState& chips, uint8_t device, uint16_t reg, bool set) {
    uint8_t v = 0;
    if (!ReadDemodRegister(chips.link, device, reg, v))
        return false;
    // Read-modify-write, so only bit 3 changes.
    return WriteDemodRegister(chips.link, device, reg, static_cast<uint8_t>(set ? (v | 0x08) : (v & ~0x08)));
}

// A limit's register pair, capped at 0x7FFF.
bool writeLimit(ChipState& chips, uint16_t reg, uint32_t value) {
    // Values of 0x7FFF or more write 0x7F 0xFF. Below that, the high byte keeps 7 bits and goes
    // into reg, and the low byte goes to reg + 1.
    const uint8_t high = value >= 0x7FFF ? 0x7F : static_cast<uint8_t>((value >> 8) & 0x7F);
    const uint8_t low = value >= 0x7FFF ? 0xFF : static_cast<uint8_t>(value & 0xFF);
    return WriteDemodRegister(chips.link, chips.DemodAddress, reg, high) &&
           WriteDemodRegister(chips.link, chips.DemodAddress, static_cast<uint16_t>(reg + 1), low);
}

// SFRINIT1 .. SFRLOW0 of one path (given by its SFRINIT1 address).
bool writeSymbolRateAt(ChipState& chips, uint16_t sfrinit1, uint32_t clock, uint32_t lowestWide, uint32_t rateKs,
                       bool wide, int32_t& initial) {
    if (rateKs > MaxSymbolRateKs)  // tested before the multiplication, which could wrap
        return false;
    // r is in S/s; under the 45,000 kS/s limit it stays below 2^32.
    const uint32_t r = rateKs * 1000;
    const uint32_t v = symbolRateRegisterValue(r, clock);
    if (!WriteDemodRegister(chips.link, chips.DemodAddress, sfrinit1, static_cast<uint8_t>((v >> 8) & 0x7F)) ||
        !WriteDemodRegister(chips.link, chips.DemodAddress, static_cast<uint16_t>(sfrinit1 + 1),
                            static_cast<uint8_t>(v & 0xFF)))
        return false;
    // `initial` is written only after both SFRINIT bytes went out.
    initial = static_cast<int32_t>(v);
    // Wide is 150 % of the rate, capped at 45 MS/s; narrow is 102 %. r / 100 truncates before the
    // multiplication.
    const uint32_t up = wide ? std::min<uint32_t>((r / 100) * 150, 45'000'000) : (r / 100) * 102;
    // At low rates the truncated value of the margin can fall below the rate itself.
    const uint32_t upValue = std::max(symbolRateRegisterValue(up, clock), symbolRateRegisterCeiling(r, clock));
    // For example, 30 kS/s narrow at 135 MHz: 30,600 S/s gives 14 while the ceiling of 30,000 is
    // 15, so 15 is written.
    if (!writeLimit(chips, static_cast<uint16_t>(sfrinit1 + 2), upValue))
        return false;
    // Wide is 50 % but not below lowestWide (30 kS/s at the STV0903 gives 65,000 S/s); narrow is
    // 98 %.
    const uint32_t low = wide ? std::max<uint32_t>((r / 100) * 50, lowestWide) : (r / 100) * 98;
    return writeLimit(chips, static_cast<uint16_t>(sfrinit1 + 4), symbolRateRegisterValue(low, clock));
}

bool readSymbolRateAt(ChipState& chips, uint16_t sfr3, uint16_t tmgreg2, uint32_t clock, SymbolRateReading& out) {
    // SFR3..SFR0 then TMGREG2..TMGREG0, sharing one round trip.
    std::array<uint16_t, 7> regs{};
    // Four consecutive SFR addresses from sfr3 and three TMGREG addresses from tmgreg2.
    for (size_t k = 0; k < 4; ++k)
        regs[k] = static_cast<uint16_t>(sfr3 + k);
    for (size_t k = 0; k < 3; ++k)
        regs[4 + k] = static_cast<uint16_t>(tmgreg2 + k);
    std::array<uint8_t, 7> v{};
    size_t delivered = 0;
    const bool ok = ReadDemodRegisters(chips.link, chips.DemodAddress, regs, v, delivered);
    // Bytes delivered before a failure are kept in out.sfr. The rate is computed once all four
    // have arrived, even when the TMGREG part failed, and out.timingOffset is then left as it was.
    for (size_t k = 0; k < std::min<size_t>(delivered, 4); ++k)
        out.sfr[k] = v[k];
    if (delivered < 4)
        return false;
    const uint32_t s = (uint32_t(out.sfr[0]) << 24) | (uint32_t(out.sfr[1]) << 16) | (uint32_t(out.sfr[2]) << 8) | out.sfr[3];
    out.rate = measuredSymbolRate(s, clock);
    if (!ok)
        return false;
    // TMGREG is a 24-bit two's-complement value; for example, 0xFFFFFF becomes -1.
    int32_t tmg = (v[4] << 16) | (v[5] << 8) | v[6];
    if (tmg & 0x800000)
        tmg -= 0x1000000;
    out.timingOffset = timingOffset(out.rate, tmg);
    return true;
}

}  // namespace

uint32_t symbolRateRegisterValue(uint32_t rate, uint32_t clock) {
    // 512 x 128 and 64 x 1024 are both 2^16, so each branch computes rate x 2^16 / clock, and the
    // products stay below 2^32 (6,000,000 x 512 and 45,900,000 x 64). For example, 1,000,000 S/s
    // at 135,000,000 Hz gives 512,000,000 / 1,054,687 = 485.
    if (rate <= 6'000'000)
        return (rate * 512) / (clock / 128);
    return (rate * 64) / (clock / 1024);
}

uint32_t symbolRateRegisterCeiling(uint32_t rate, uint32_t clock) {
    // Adds d - 1 before dividing to round up; for example, 30,000 S/s at 135 MHz gives 15,360,000
    // / 1,054,687 = 14.56, rounded up to 15.
    if (rate <= 6'000'000) {
        const uint32_t d = clock / 128;
        return (rate * 512 + d - 1) / d;
    }
    const uint32_t d = clock / 1024;
    return (rate * 64 + d - 1) / d;
}

uint32_t measuredSymbolRate(uint32_t s, uint32_t m) {
    // About s x m / 2^32 from 16-bit halves without a 64-bit product: the low x low term is left
    // out and each cross term is truncated. For example, s 2^28 and m 135,000,000 give 0 + 2,059 x
    // 4,096 + 3,836 = 8,437,500.
    const uint32_t mHi = m >> 16, mLo = m & 0xFFFF, sHi = s >> 16, sLo = s & 0xFFFF;
    return ((mHi * sLo) >> 16) + mHi * sHi + ((sHi * mLo) >> 16);
}

int32_t timingOffset(uint32_t rate, int32_t tmgreg) {
    // Zero is taken as 1 so the division below has a divisor; with a 24-bit signed value, |step|
    // is 2 or more.
    if (tmgreg == 0)
        tmgreg = 1;
    const int32_t step = 16'777'216 / tmgreg;
    // rate / step is an integer division done before the conversion to double; for example, rate
    // 1,000,000 and TMGREG 1,024 give step 16,384, then 61, and 61 / 32 rounds to 2.
    return static_cast<int32_t>(delphi::Round(double(static_cast<int32_t>(rate) / step) / 32.0));
}

bool ClockSTV0903At16MHz(ChipState& chips, const BoardFacts& b, bool low) {
    // The quartz is recorded before any write, so it changes even when a write fails.
    chips.Quartz0903 = b.quartz;
    if (!writeAll(chips, b.demodAddress,
                  {{stv0903::SYNTCTRL, 0x22}, {stv0903::NCOARSE, static_cast<uint8_t>(low ? 14 : 29)}}))
        return false;
    // Low uses NCOARSE 14 and 15 x quartz / 4, normal uses 29 and 30 x quartz / 4: 60 and 120 MHz
    // from 16 MHz.
    chips.MasterClock0903 = (low ? 15 : 30) * chips.Quartz0903 / 4;
    return setDemodBit3(chips, b.demodAddress, stv0903::DEMOD, !low);
}

bool ClockSTV0913At16MHz(ChipState& chips, const BoardFacts& b, bool low) {
    chips.Quartz0903 = b.quartz;
    if (!writeAll(chips, b.demodAddress,
                  {{stv0913::SYNTCTRL, 0x02},
                   {stv0913::NCOARSE, 0x39},
                   {stv0913::NCOARSE1, static_cast<uint8_t>(low ? 15 : 30)},
                   {stv0913::NCOARSE2, 4}}))
        return false;
    // A fixed 60 or 120 MHz, not derived from the quartz.
    chips.MasterClock0903 = low ? 60'000'000 : 120'000'000;
    return setDemodBit3(chips, b.demodAddress, stv0913::DEMOD, !low);
}

bool ClockSTV0903At27MHz(ChipState& chips, const BoardFacts& b, bool low) {
    const uint8_t device = b.demodAddress;
    chips.Quartz0903 = b.quartz;
    if (low) {
        if (!writeAll(chips, device, {{stv0903::SYNTCTRL, 0x02}, {stv0903::NCOARSE, 11}}))
            return false;
        // 12 x quartz / 6, for example 54 MHz from 27 MHz.
        chips.MasterClock0903 = 12 * chips.Quartz0903 / 6;
    } else {
        if (!WriteDemodRegister(chips.link, device, stv0903::SYNTCTRL, 0x22))
            return false;
        // 20 x quartz / 4 (135 MHz from 27 MHz), recorded before NCOARSE is written, so it stays
        // even if that write fails.
        chips.MasterClock0903 = 20 * chips.Quartz0903 / 4;
        if (!WriteDemodRegister(chips.link, device, stv0903::NCOARSE, 19))
            return false;
    }
    return setDemodBit3(chips, device, stv0903::DEMOD, !low);
}

bool ClockSTV0910At30MHz(ChipState& chips, const BoardFacts& b, bool low) {
    const uint8_t device = b.demodAddress;
    chips.Quartz0910 = b.quartz;
    if (!WriteDemodRegister(chips.link, device, stv0910::SYNTCTRL, 0xC2))
        return false;
    const uint8_t ncoarse1 = low ? 9 : 18;
    // 2 x quartz x NCOARSE1 / 8: 135 MHz from 30 MHz normally, 67.5 MHz at the low rate.
    chips.MasterClock0910 = 2 * chips.Quartz0910 * ncoarse1 / 8;
    // Both demodulators stopped while the PLL changes (not tested).
    WriteDemodModePath1(chips, 0x1C);
    WriteDemodModePath2(chips, 0x1C);
    if (!writeAll(chips, device, {{stv0910::NCOARSE, 0x39}, {stv0910::NCOARSE1, ncoarse1}, {stv0910::NCOARSE2, 4}}))
        return false;
    // At the low clock, bit 3 of both paths' DEMOD is set; at the normal clock it is left alone.
    if (low &&
        !(setDemodBit3(chips, device, stv0910::P2_DEMOD, true) && setDemodBit3(chips, device, stv0910::P1_DEMOD, true)))
        return false;
    if (!writeAll(chips, device, {{stv0910::SYNTCTRL, 0x42}, {stv0910::SYNTCTRL, 0x02}}))
        return false;
    // Path 2 always gets mode 0x15 and path 1 only at the low clock; neither result is tested.
    if (low)
        WriteDemodModePath1(chips, 0x15);
    WriteDemodModePath2(chips, 0x15);
    return true;
}

bool SetMasterClock(ChipState& chips, uint8_t board, bool low) {
    const BoardFacts& b = boardFacts(board);
    // None, STV0910 and a board without a clock plan are refused before any register is touched.
    if (b.demod == DemodChip::None || b.demod == DemodChip::Stv0910 || !b.masterClock)
        return false;
    return b.masterClock(chips, b, low);
}

bool SetMasterClockSTV0910(ChipState& chips, uint8_t board, bool low) {
    const BoardFacts& b = boardFacts(board);
    if (b.demod != DemodChip::Stv0910 || !b.masterClock)
        return false;
    return b.masterClock(chips, b, low);
}

bool WriteSymbolRate(ChipState& chips, uint32_t rateKs, bool wide, int32_t& initial) {
    // Uses the STV0903 register addresses and MasterClock0903, which the STV0913 plan also sets.
    return writeSymbolRateAt(chips, stv0903::SFRINIT1, chips.MasterClock0903, 65'000, rateKs, wide, initial);
}

bool WriteSymbolRateSTV0910(ChipState& chips, uint32_t rateKs, bool wide, int32_t& initial) {
    // 65,000 S/s at the 135 MHz clock and 32,000 at 67.5 MHz.
    const uint32_t lowest = chips.MasterClock0910 > 100'000'000 ? 65'000 : 32'000;
    return writeSymbolRateAt(chips, stv0910::P2_SFRINIT1, chips.MasterClock0910, lowest, rateKs, wide, initial);
}

bool ReadSymbolRate(ChipState& chips, SymbolRateReading& reading) {
    return readSymbolRateAt(chips, stv0903::SFR3, stv0903::TMGREG2, chips.MasterClock0903, reading);
}

bool ReadSymbolRateSTV0910(ChipState& chips, SymbolRateReading& reading) {
    return readSymbolRateAt(chips, stv0910::P2_SFR3, stv0910::P2_TMGREG2, chips.MasterClock0910, reading);
}

}  // namespace hw
