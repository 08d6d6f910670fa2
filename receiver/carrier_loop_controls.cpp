/*
 * Moves the carrier-loop mirrors between the window's values and the demodulator's registers,
 * reading each register back after it is written. Per-demodulator registers are addressed through
 * the module's path, and a register absent from the fitted chip's map is skipped. Helper functions
 * pack and unpack the nibble and mantissa/exponent fields. The derotator group writes pause the
 * demodulator, write, wait, read back, restore it and run a mini search. The file also turns a
 * carrier-offset read into the frequency received.
 */
#include "receiver/carrier_loop_controls.h"

#include "hardware/demod_accessors.h"
#include "hardware/i2c_master.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "hardware/stv0913_registers.h"
#include "receiver/demod_port.h"
#include "receiver/expert_registers.h"
#include "receiver/tuning.h"
#include "receiver/tuning_facts.h"

#include <algorithm>

namespace receiver {
namespace {

namespace r = hw::stv0903;
// Per-demodulator registers the STV0903 map lacks, at their path-1 addresses.
constexpr uint16_t ACLC2S216A = hw::stv0913::ACLC2S216A;
constexpr uint16_t ACLC2S232A = hw::stv0913::ACLC2S232A;
constexpr uint16_t BCLC2S216A = hw::stv0910::P1_BCLC2S216A;
constexpr uint16_t BCLC2S232A = hw::stv0910::P1_BCLC2S232A;
constexpr uint16_t CFRICFG = 0xF441;

// The A and B registers of each DVB-S2 table, by S2Table.
struct S2LoopRegisters {
    // The table's path-1 register addresses, with the names used in the failure log.
    uint16_t a, b;
    const char* aName;
    const char* bName;
};
constexpr S2LoopRegisters S2Loops[] = {
    {r::ACLC2S2Q, r::BCLC2S2Q, "ACLC2S2Q", "BCLC2S2Q"},
    {r::ACLC2S28, r::BCLC2S28, "ACLC2S28", "BCLC2S28"},
    {ACLC2S216A, BCLC2S216A, "ACLC2S216A", "BCLC2S216A"},
    {ACLC2S232A, BCLC2S232A, "ACLC2S232A", "BCLC2S232A"},
};

// Whether the module's demodulator has a per-demodulator register (its path-1 address): the
// STV0903 has no 16APSK and 32APSK loop registers, the STV0913 no BCLC2 ones for them.
bool demodHas(const hw::ChipState& chips, uint16_t path1) {
    // The chip's register map is searched for the address after chips.pathRegister maps it. A
    // board with no demodulator has none of these registers.
    std::span<const hw::RegisterContent> map;
    switch (chips.board().demod) {
    case hw::DemodChip::Stv0903: map = hw::stv0903::RegisterMap; break;
    case hw::DemodChip::Stv0913: map = hw::stv0913::RegisterMap; break;
    case hw::DemodChip::Stv0910: map = hw::stv0910::RegisterMap; break;
    case hw::DemodChip::None: return false;
    }
    const uint16_t address = chips.pathRegister(path1);
    return std::any_of(map.begin(), map.end(), [&](const hw::RegisterContent& e) { return e.Address == address; });
}

// Two 4-bit fields; a value beyond a field is held to it rather than spilling into the other.
uint8_t nibbles(int high, int low) { return static_cast<uint8_t>(std::clamp(high, 0, 15) * 16 + std::clamp(low, 0, 15)); }
int high(uint8_t v) { return v >> 4; }
int low(uint8_t v) { return v & 0x0F; }
// The mantissa is taken from bits 5..4, and the exponent is the low nibble capped at eMax: 0x2F
// with eMax 14 gives (2, 14).
MantExp mantExp(uint8_t v, int eMax) { return {(v >> 4) & 3, std::min(low(v), eMax)}; }

bool isStv0910(const hw::ChipState& chips) { return hw::isStv0910Board(chips.BoardType); }

void logged(bool ok, const LogSink& log, const QString& text) {
    if (!ok)
        log(text);
}

// The derotator groups' write: CARCFG (with its bit 2 and algorithm when `carcfg`) and CAR2CFG.
void derotatorAlgorithm(hw::ChipState& chips, CarrierLoopControls& c, const LogSink& log,
                        const std::function<void()>& miniSearch, bool carcfg) {
    // DMDISTATE is saved and then set before the derotator registers change, and given back after
    // the read-back. The sequence stops at the first failed CARCFG or CAR2CFG access or failed
    // delay, before the read-back and the mini search.
    const DemodPort demod{chips};
    uint8_t saved = 0;
    logged(demod.read(r::DMDISTATE, saved), log, QStringLiteral("raté1"));
    logged(demod.write(r::DMDISTATE, 0x1C), log, QStringLiteral("raté2"));
    // A group without a chosen item leaves its bits as the chip has them.
    const auto merge = [](uint8_t v, uint8_t mask, int item, int shift) {
        // An item of -1 leaves the bits alone. Otherwise: v 0x47, mask 0x03, item 2, shift 0 gives
        // 0x44 | 2 = 0x46.
        return item < 0 ? v : static_cast<uint8_t>((v & ~mask) | ((item << shift) & mask));
    };
    uint8_t v = 0;
    if (carcfg) {
        if (!demod.read(r::CARCFG, v))
            return;
        // CARCFG bit 2 takes RgDerotator and bits 1..0 take RgDerotAlgo.
        v = merge(merge(v, 0x04, c.RgDerotator, 2), 0x03, c.RgDerotAlgo, 0);
        if (!demod.write(r::CARCFG, v))
            return;
    }
    if (!demod.read(r::CAR2CFG, v))
        return;
    // CAR2CFG bit 2 follows RgDerotator only on the CARCFG path; its bits 1..0 take RgAlgo on both
    // paths.
    if (carcfg)
        v = merge(v, 0x04, c.RgDerotator, 2);
    if (!demod.write(r::CAR2CFG, merge(v, 0x03, c.RgAlgo, 0)))
        return;
    if (!hw::DelayMicroseconds(50'000))
        return;
    // The mirrors are refreshed after the 50 ms wait and before DMDISTATE is restored.
    AfficheDerotatorConfig(chips, c);
    logged(demod.write(r::DMDISTATE, saved), log, QStringLiteral("raté2"));
    if (miniSearch)
        miniSearch();
}

}  // namespace

// Each write failure is logged under its register name and the sequence goes on. CARCFG bit n
// comes from box n, so boxes 0 and 2 alone give 0x05.
void ChangeDerotatorConfig(hw::ChipState& chips, CarrierLoopControls& c, const LogSink& log) {
    const DemodPort demod{chips};
    const auto write = [&](uint16_t reg, uint8_t value, const char* name) {
        logged(demod.write(reg, value), log, QStringLiteral(" problème écriture ") + QLatin1String(name));
    };
    uint8_t carcfg = 0;
    for (int n = 0; n < 8; ++n)
        carcfg = static_cast<uint8_t>(carcfg | (c.bit[n] ? 1 << n : 0));
    write(r::CARCFG, carcfg, "CARCFG");
    // The ACLC exponent is taken from the QPSK correction slider before the write, so the mirror
    // shows what is written.
    c.TrackBarACLCe = c.TBarPllcorrQPSK;
    write(r::ACLC, nibbles(c.TrackBarACLCm, c.TrackBarACLCe), "ACLC");
    write(r::BCLC, nibbles(c.TrackBarBCLCm, c.TrackBarBCLCe), "BCLC");
    for (int t = S2Qpsk; t <= S2_32apsk; ++t) {
        const S2LoopRegisters& regs = S2Loops[t];
        c.aclc2[t].second = c.pllCorrS2[t];
        // The A and B registers are checked separately, since each chip lacks a different one of
        // them.
        if (demodHas(chips, regs.a))
            write(regs.a, nibbles(c.aclc2[t].first, c.aclc2[t].second), regs.aName);
        if (demodHas(chips, regs.b))
            write(regs.b, static_cast<uint8_t>(nibbles(c.bclc2[t].first, c.bclc2[t].second) + 0x80), regs.bName);
    }
    write(r::CARFREQ, nibbles(c.TrackBarCarFreqExp, c.TrackBarCarFreqBeta), "CARFREQ");
    write(r::RTC, nibbles(c.TrackBarRTCalpha, c.TrackBarRTCbeta), "RTC");
    AfficheDerotatorConfig(chips, c);
}

// Each read stands alone: a failed read leaves its mirror as it was. SYNTCTRL is read as a global
// register and the others per path, and both RTC fields are capped at 8.
void AfficheDerotatorConfig(hw::ChipState& chips, CarrierLoopControls& c) {
    const DemodPort demod{chips};
    uint8_t v = 0;
    if (demod.read(r::CARCFG, v))
        for (int n = 0; n < 8; ++n)
            c.bit[n] = (v >> n) & 1;
    if (demod.read(r::CAR2CFG, v))
        c.car2cfg = v;
    if (demod.read(r::CARFREQ, v)) {
        c.TrackBarCarFreqExp = high(v);
        c.TrackBarCarFreqBeta = low(v);
    }
    if (demod.read(r::CARHDR, v))
        c.carhdr = v;
    if (demod.read(r::RTC, v)) {
        c.TrackBarRTCalpha = std::min(high(v), 8);
        c.TrackBarRTCbeta = std::min(low(v), 8);
    }
    if (demod.readGlobal(r::SYNTCTRL, v))
        c.syntctrl = v;
    if (demod.read(CFRICFG, v))
        c.cfricfg = v;
    GetCFRInc(chips, c.cfrInc);
}

// Entry k of the table fills loop[k]. A per-path entry is read through the path and any other as
// global, and an entry for the STV0910 only is skipped on other boards. A skipped or failed entry
// keeps its old slider values.
void AfficheDelineatorStatus(hw::ChipState& chips, DelineatorControls& c) {
    const DemodPort demod{chips};
    const bool stv0910 = isStv0910(chips);
    struct Readback {
        uint16_t address;
        bool perPath;
        bool stv0910Only;
        int pllCorr;  // index into pllCorrS2, -1: none
    };
    static constexpr Readback Loop[] = {
        {r::HYSTTHRESH, true, false, -1}, {r::RTCS2, true, false, -1},   {r::ACLC2S2Q, true, false, 0},
        {r::BCLC2S2Q, true, false, -1},   {r::ACLC2S28, true, false, 1}, {r::BCLC2S28, true, false, -1},
        {hw::stv0910::P2_ACLCS2, false, true, -1}, {hw::stv0910::P2_BCLCS2, false, true, -1},
        {ACLC2S216A, true, true, 2},      {BCLC2S216A, true, true, -1},  {ACLC2S232A, true, true, 3},
        {BCLC2S232A, true, true, -1},
    };
    // The caps on the four DVB-S2 correction sliders: reading 0x3D from ACLC2S28 gives loop[4] =
    // (3, 13) and pllCorrS2[1] = min(13, 12) = 12.
    static constexpr int PllCorrMax[] = {14, 12, 14, 14};
    uint8_t v = 0;
    for (size_t k = 0; k < std::size(Loop); ++k) {
        const Readback& reg = Loop[k];
        if (reg.stv0910Only && !stv0910)
            continue;
        if (!(reg.perPath ? demod.read(reg.address, v) : demod.readGlobal(reg.address, v)))
            continue;
        // The thresholds and RTCS2 are whole nibbles; the tables a 2-bit mantissa and an exponent up to 14.
        c.loop[k] = k < 2 ? MantExp{high(v), low(v)} : mantExp(v, 14);
        if (reg.pllCorr >= 0)
            c.pllCorrS2[reg.pllCorr] = std::min(low(v), PllCorrMax[reg.pllCorr]);
    }
    if (demod.read(r::CORRELMANT, v))
        c.CorrelMantBar = v;
    // The LDPC sliders' registers, at the same addresses on every board.
    static constexpr struct {
        uint16_t address;
        int max;
    } Ldpc[] = {{hw::stv0910::P2_NBITER_NF9, 255}, {hw::stv0910::GAINLLR_NF9, 127},
                {hw::stv0910::P2_NBITER_NF15, 255}, {hw::stv0910::GAINLLR_NF15, 127}};
    // The values are capped to the sliders' ranges: a GAINLLR reading of 200 shows as 127.
    for (size_t k = 0; k < std::size(Ldpc); ++k)
        if (demod.readGlobal(Ldpc[k].address, v))
            c.ldpc[k] = std::min<int>(v, Ldpc[k].max);
}

void RgDerotAlgoClick(hw::ChipState& chips, CarrierLoopControls& c, const LogSink& log,
                      const std::function<void()>& miniSearch) {
    derotatorAlgorithm(chips, c, log, miniSearch, true);
}

void RgAlgoClick(hw::ChipState& chips, CarrierLoopControls& c, const LogSink& log,
                 const std::function<void()>& miniSearch) {
    derotatorAlgorithm(chips, c, log, miniSearch, false);
}

void getDerotatorSetup(hw::ChipState& chips, CarrierLoopControls& c) {
    const DemodPort demod{chips};
    uint8_t v = 0;
    if (demod.read(r::CARCFG, v)) {
        // Bits 1..0 = 3 names no algorithm: the group keeps its item.
        if ((v & 3) < 3)
            c.RgDerotAlgo = v & 3;
        // The derotator switch is taken from bit 2 whatever the algorithm bits hold.
        c.RgDerotator = (v >> 2) & 1;
    }
    if (demod.read(r::CAR2CFG, v) && (v & 3) < 3)
        c.RgAlgo = v & 3;
}

void AfficheIQmode(hw::ChipState& chips, CarrierLoopControls& c) { DemodPort{chips}.readField(r::DEMOD, 4, 2, c.IQmode); }

void SetIQswapMode(hw::ChipState& chips, CarrierLoopControls& c) {
    // A value outside 0..3 names no mode, and nothing is written.
    if (c.IQmode < 0 || c.IQmode > 3)
        return;
    const DemodPort demod{chips};
    uint8_t v = 0;
    if (!demod.read(r::DEMOD, v))
        return;
    // The low nibble is kept, the mode goes to bits 5..4 and bits 7..6 end up clear: mode 2 over
    // 0xC5 gives 0x25. The mirror changes only after the write succeeds.
    const uint8_t next = static_cast<uint8_t>((c.IQmode & 3) * 16 + (v & 0x0F));
    if (demod.write(r::DEMOD, next))
        c.IQmode = (next >> 4) & 3;
}

// The result is the offset plus the tuner read-back minus the calibration shift, corrected for the
// LNB offset. With an offset of -120, a read-back of 1,200,000, a shift of 30, an LNB offset of
// 9,750,000 and sign "-", this gives 1,199,850 + 9,750,000 = 10,949,850.
std::optional<int64_t> frequencyReceived(int32_t carrierOffset, uint32_t tunerReadBack, uint32_t ifRequested,
                                         double ppm, uint32_t lnbOffset, const QString& offsetSign) {
    const std::optional<int64_t> shift = ppmShift(ifRequested, ppm);
    if (!shift)
        return std::nullopt;
    const int64_t found = int64_t(carrierOffset) + tunerReadBack - *shift;
    return offsetSign == QLatin1String("-") ? found + lnbOffset : found - int64_t(lnbOffset);
}

std::optional<CarrierDeviation> AfficheCarrierDeviation(hw::ChipState& chips, ReceiverState& rx,
                                                        const QString& offsetSign) {
    int32_t offset = 0;
    if (!hw::ReadCarrierOffset(chips, offset))
        return std::nullopt;
    // The offset is stored in rx, negated on boards whose tuning facts mark the spectrum swapped,
    // before the frequency is computed from it.
    rx.CarrierOffset = tuningFacts(chips.BoardType).spectrumSwapped ? -offset : offset;
    const std::optional<int64_t> f = frequencyReceived(rx.CarrierOffset, rx.TunerFreqRead, rx.IfRequested,
                                                       rx.CalibrationPpm, rx.LnbOffset, offsetSign);
    if (!f)
        return std::nullopt;
    return CarrierDeviation{QString::number(*f) + QStringLiteral(" kHz")};
}

}  // namespace receiver
