/*
 * These pure conversions turn raw register values and operator settings into the numbers, texts
 * and presets the quality panel shows. They make no chip access, and some depend on board facts
 * from the hardware tables. Rounding uses delphi::Round throughout, so halves round as that
 * function does.
 */
#include "receiver/quality_figures.h"

#include "hardware/boards.h"
#include "hardware/measurement_tables.h"
#include "platform/delphi.h"

#include <algorithm>

namespace receiver {

using delphi::Round;

std::optional<int> rfLevelDbm(uint8_t board, uint16_t agc1Raw, int tableLevel, int agc2Gain) {
    if (hw::rfLevelTable(board).empty())
        return std::nullopt;
    // The AGC1 table value is in tenths, negated, less the board's constant. The AGC2 gain, in
    // tenths rounded to whole dB, is added only when raw AGC1 is 10 or below.
    const double level1 = -tableLevel / 10.0 - hw::rfLevelConstant(board);
    const double level2 = static_cast<double>(Round(agc2Gain / 10.0));
    return static_cast<int>(agc1Raw <= 10 ? Round(level1 + level2) : Round(level1));
}

int basebandGainStep(uint8_t board, uint16_t agc2, uint16_t agc1Raw, const BasebandGainLimits& limits, int bar) {
    const hw::BoardFacts& facts = hw::boardFacts(board);
    if (!facts.autoBasebandGain)
        return bar;
    // The bar can step up when AGC2 is above its limit or AGC1 is within 100 of its low limit, and
    // down when AGC1 is above its high limit. Both steps can happen in one call, and each stays
    // within the board's gain range.
    if ((agc2 > limits.agc2Limit || int{agc1Raw} < int{limits.agc1Low} + 100) && bar < facts.gainMax)
        ++bar;
    if (agc1Raw > limits.agc1High && bar > facts.gainMin)
        --bar;
    return bar;
}

// The byte is read as signed: -64 gives 0 and 127 gives 100, and values below -64 give a negative
// gauge.
double carrierLockGauge(uint8_t ldi) { return (static_cast<int8_t>(ldi) + 64) * 100 / 191.0; }

int timingLockGauge(int16_t tmglock, bool agc2Ref56) {
    // For example, tmglock 0 gives 32 x 800 / 255 - 97 = 3. That becomes 6 with reference 56, and
    // the result is scaled to 8 or 15 on a 0..255 range.
    int a = ((tmglock + 32768) / 1024) * 800 / 255 - 97;
    if (agc2Ref56)
        a = static_cast<int>(Round(a * 1.85));
    a = std::clamp(a, 0, 100);
    return static_cast<int>(Round(a * 2.55));
}

int cnMeterMax(int cnX10, int currentMax) {
    // Hysteresis: 45 from 16.0 dB up, 15 below 15.0 dB, and unchanged in between, so the scale
    // does not flap.
    if (cnX10 >= 160)
        return 45;
    if (cnX10 < 150)
        return 15;
    return currentMax;
}

int correctedDvbs2Cn(int cnX10, uint8_t agc2Ref, uint8_t modcod, uint32_t symbolRate) {
    // The correction applies only at AGC2 reference 87. MODCODs above 17 are divided by 1.2 at any
    // rate, and others by 1.07 below 1 MS/s, for example 107 becomes 100.
    if (agc2Ref != 87)
        return cnX10;
    if (modcod > 17)
        return static_cast<int>(Round(cnX10 / 1.2));
    if (symbolRate < 1'000'000)
        return static_cast<int>(Round(cnX10 / 1.07));
    return cnX10;
}

QString cnText(int cnX10, CnTextForm form) {
    const double db = cnX10 / 10.0;
    const auto whole = [&](const char* unit) { return QString::number(Round(db)) + QLatin1String(unit); };
    const auto tenths = [&](const char* unit) { return QString::asprintf("%.1f", db) + QLatin1String(unit); };
    switch (form) {
    case CnTextForm::Stv0910Dvbs2: return tenths("dB");
    // The switch to whole dB comes at a different C/N for each form, and the two DVB-S2 and DVB-S
    // forms without STV0910 put a space before the unit.
    case CnTextForm::Dvbs2: return cnX10 >= 15 ? whole(" dB") : tenths(" dB");
    case CnTextForm::Stv0910Dvbs: return cnX10 >= 150 ? whole("dB") : tenths("dB");
    case CnTextForm::Dvbs: return cnX10 >= 10 ? whole(" dB") : tenths(" dB");
    }
    return {};
}

MarginDisplay marginDisplay(bool fecKnown, double cnDb, double cnNeeded, bool dvbs2) {
    MarginDisplay m;
    if (!fecKnown) {
        m.vberFull = true;
        return m;
    }
    m.mustBeShown = true;
    if (cnDb < cnNeeded) {
        m.badIcon = true;
        m.vberShown = true;
    } else {
        m.report = marginText(cnDb, cnNeeded);
        m.vberShown = dvbs2;
    }
    return m;
}

// For example 9.6 dB against 6.0 dB needed gives "D4".
QString marginText(double cnDb, double cnNeeded) { return QStringLiteral("D") + QString::number(Round(cnDb - cnNeeded)); }

QString percentText(double gauge) { return QString::number(Round(gauge)) + QStringLiteral("%"); }

int ldpcGauge(uint32_t count) { return static_cast<int>(std::min<uint64_t>(uint64_t{count} * 100 / 6480, 100)); }

bool ldpcCounterCleared(uint8_t board) { return board >= 1 && board <= 4; }

uint32_t ldpcCount(uint8_t board, uint8_t ldpcErr1, uint8_t ldpcErr0) {
    // On boards 1 to 4 only the low byte counts, 20 errors per step; elsewhere the two bytes form
    // a 16-bit count.
    return ldpcCounterCleared(board) ? uint32_t{ldpcErr0} * 20 : uint32_t{ldpcErr1} * 256 + ldpcErr0;
}

const std::array<const char*, 16>& errorTypeCaptions(bool dvbs2) {
    static const std::array<const char*, 16> Dvbs{
        "bit errors", "Viterbi err", "Rdsolo bit err", "RdSolo Byte er", "-------",     "bit ~BER",       "Byte~BER", "bit BER",
        "ByteBER",    "packet errv", "packet err#",    "-------",        "TS error count", "TS FIFO", "-------",  "packet rate"};
    static const std::array<const char*, 16> Dvbs2{
        "------", "LDPC err", "BCH errors", "BCH err flag", "Frame rate",     "BBH header err", "Packet Errors", "------",
        "------", "------",   "------",     "bad dfm+syncdUP", "TS error count", "TS FIFO",     "Frame7 DFL",    "packet rate"};
    return dvbs2 ? Dvbs2 : Dvbs;
}

ErrorCounterSetup errorCounterSetup(int dvbModeItem, const QString& standard, int dvbsItem, int dvbs2Item, int eventItem) {
    const bool dvbsApplies = dvbModeItem == 0 || standard == QLatin1String("DVB-S");
    const bool dvbs2Applies = dvbModeItem == 1 || standard == QLatin1String("DVB-S2");
    ErrorCounterSetup s;
    // DVB-S2 is chosen when it applies, or when DVB-S does not; the item chosen is held to 0..15.
    s.dvbs2 = dvbs2Applies || !dvbsApplies;
    // A group with no item chosen counts its first type; the counting mode likewise.
    s.type = std::clamp(s.dvbs2 ? dvbs2Item : dvbsItem, 0, 15);
    s.caption = QString::fromLatin1(errorTypeCaptions(s.dvbs2)[static_cast<size_t>(s.type)]);
    // The type goes in the high nibble and the event mode in the low one, for example type 2 and
    // event 3 give 0x23.
    s.errctrl1 = static_cast<uint8_t>(s.type * 16 + std::clamp(eventItem, 0, 15));
    return s;
}

QString fecText(uint8_t puncture) {
    if (puncture == 0)
        return QStringLiteral("    ERR");
    return QString::asprintf("%x/%x", puncture >> 4, puncture & 0x0F);
}

std::optional<int> fecThresholdIndex(const QString& fec) {
    static const char* const Rates[] = {"1/2", "2/3", "3/4", "5/6", "6/7", "7/8"};
    for (int k = 0; k < 6; ++k)
        if (fec == QLatin1String(Rates[k]))
            return k;
    return std::nullopt;
}

QString frameSuffix(uint8_t frameType) {
    static const char* const Suffixes[] = {"_L", "_LP", "_S", "_SP"};
    // Only the low two bits are used, so any frame type picks one of the four suffixes.
    return QString::fromLatin1(Suffixes[frameType & 3]);
}

std::optional<RollOffReading> rollOffOf(uint8_t tmgobs) {
    if ((tmgobs & 0x3F) != 0x12)
        return std::nullopt;
    static const RollOffReading Readings[] = {{"35", 0.35}, {"25", 0.25}, {"20", 0.20}, {"15", 0.15}};
    // The top two bits pick the roll-off, for example 0x52 gives "25" and 0.25.
    return Readings[tmgobs >> 6];
}

PllPresets pllPresets(uint8_t modcod, uint8_t aclc, uint32_t symbolRate) {
    // p is the ACLC low nibble. Slow means up to 1 MS/s and fast means above 4 MS/s. Each MODCOD
    // range sets only its own sliders and leaves the rest at PllPresets' defaults.
    const int p = aclc & 0x0F;
    const bool slow = symbolRate <= 1'000'000;
    const bool fast = symbolRate > 4'000'000;
    PllPresets s;
    s.qpsk = p;
    if (modcod <= 11) {
        s.qpsk2 = p;
    } else if (modcod <= 17) {
        s.qpsk2 = slow ? 12 : 10;
        s.psk8 = fast ? p : symbolRate <= 100'000 ? 11 : 8;
    } else if (modcod <= 23) {
        s.psk8 = slow ? 12 : 10;
        s.apsk16 = fast ? p : 10;
    } else {
        s.apsk16 = slow ? 12 : 10;
        s.apsk32 = fast ? p : 10;
    }
    return s;
}

SymbolRateTexts symbolRateTexts(uint32_t measured, int32_t offset, double rollOff) {
    const int64_t k = Round(measured / 1000.0);
    SymbolRateTexts t;
    t.measured = QString::number(measured) + QStringLiteral("S");
    // For example, 27500000 with offset -1200 and roll-off 0.35 shows "27499 kS/s" found and a
    // width of "37125 Khz".
    t.found = QString::number(Round((int64_t{measured} + offset) / 1000.0)) + QStringLiteral(" kS/s");
    t.width = QString::asprintf("%d Khz", static_cast<int>(Round((1 + rollOff) * double(k))));
    t.deviation = QString::number(offset) + QStringLiteral("S");
    return t;
}

}  // namespace receiver
