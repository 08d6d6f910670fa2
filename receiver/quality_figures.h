#pragma once
// The figures of the instrument panel as plain computation: RF level, lock gauges, C/N texts
// and scale, margin, bit-error and LDPC gauges, error-counter set-up, code rate and MODCOD
// texts, the PLL presets of a MODCOD, and the symbol-rate and carrier-width texts.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace receiver {

// The text FecTxt shows while no code rate is known.
inline const QString NoFecText = QStringLiteral("   ??????   ");

// RF level in dBm: the AGC1 table level L (0.1 dB) less the board's constant, plus the AGC2
// gain (0.1 dB) while the AGC1 integrator is at its floor (raw value at most 10). None on a
// board without a level table.
std::optional<int> rfLevelDbm(uint8_t board, uint16_t agc1Raw, int tableLevel, int agc2Gain);

// The automatic baseband gain: at most one step up and one step down of the tuner's gain bar.
struct BasebandGainLimits {
    uint16_t agc2Limit = 0, agc1High = 0, agc1Low = 0;
};
int basebandGainStep(uint8_t board, uint16_t agc2, uint16_t agc1Raw, const BasebandGainLimits& limits, int bar);

// Carrier-lock gauge from LDI (signed), not clamped.
double carrierLockGauge(uint8_t ldi);
// Timing-lock gauge from TMGLOCK (0 .. 255).
int timingLockGauge(int16_t tmglock, bool agc2Ref56);

// The C/N meter's scale: 45 from 16.0 dB, 15 below 15.0 dB, kept in between.
int cnMeterMax(int cnX10, int currentMax);
// C/N of the STV0903/STV0913 in DVB-S2 corrected for AGC2 reference 87: APSK MODCODs read
// 1.2 times high, rates below 1 MS/s 1.07 times.
int correctedDvbs2Cn(int cnX10, uint8_t agc2Ref, uint8_t modcod, uint32_t symbolRate);

enum class CnTextForm { Stv0910Dvbs2, Dvbs2, Stv0910Dvbs, Dvbs };
// StNoise: "%.1fdB" (STV0910 DVB-S2), "%d dB" from 1.5 dB / "%.1f dB" (DVB-S2), "%ddB" from
// 15.0 dB / "%.1fdB" (STV0910 DVB-S), "%d dB" from 1.0 dB / "%.1f dB" (DVB-S).
QString cnText(int cnX10, CnTextForm form);

// The margin display of the C/N against the C/N needed.
struct MarginDisplay {
    bool mustBeShown = false;  // CNmustbeTxt and CNneededTxt
    bool badIcon = false;      // CNbadIcon
    std::optional<QString> report;  // ReportTxt shown with this text, else hidden
    bool vberShown = false;    // GvberTxt shown with the gauge's figure
    bool vberFull = false;     // no code rate: GgVber 100, GvberTxt hidden
};
MarginDisplay marginDisplay(bool fecKnown, double cnDb, double cnNeeded, bool dvbs2);
// The margin text: "D" and the rounded margin in dB.
QString marginText(double cnDb, double cnNeeded);
// GvberTxt: the rounded gauge value and "%".
QString percentText(double gauge);

// LDPC error gauge: count x 100 div 6480, at most 100.
int ldpcGauge(uint32_t count);
// The LDPC error count: board types 1..4 count LDPCERR0 x 20 (and clear it), 5..7 the 16-bit pair.
uint32_t ldpcCount(uint8_t board, uint8_t ldpcErr1, uint8_t ldpcErr0);
bool ldpcCounterCleared(uint8_t board);

// Error counters: which group applies, the type counted, its caption and the ERRCTRL1 value.
struct ErrorCounterSetup {
    bool dvbs2 = false;
    int type = 1;
    QString caption;
    uint8_t errctrl1 = 0;
    uint8_t errctrl2 = 0xC0;
};
// dvbModeItem: DVBmodeRg (0 DVB-S, 1 DVB-S2, 2 Auto); standard: DemodStateTxt. With neither
// group applying (Auto before any standard is shown) the DVB-S2 group counts.
ErrorCounterSetup errorCounterSetup(int dvbModeItem, const QString& standard, int dvbsItem, int dvbs2Item, int eventItem);
const std::array<const char*, 16>& errorTypeCaptions(bool dvbs2);

// AfficheFec: "1/2" .. "7/8" of the puncture code, "    ERR" for 0; the settings index of the
// C/N threshold of the rate (0 for 1/2 .. 5 for 7/8), none for another rate.
QString fecText(uint8_t puncture);
std::optional<int> fecThresholdIndex(const QString& fec);

// AfficheAndOptimiseModCod: suffix of the frame type, roll-off of TMGOBS, the FecTxt text.
QString frameSuffix(uint8_t frameType);
struct RollOffReading {
    QString text;  // "35", "25", "20", "15"
    double value = 0.35;
};
std::optional<RollOffReading> rollOffOf(uint8_t tmgobs);

// PLL-correction presets of a MODCOD on long frames: positions of the sliders that change.
struct PllPresets {
    std::optional<int> qpsk, qpsk2, psk8, apsk16, apsk32;
};
PllPresets pllPresets(uint8_t modcod, uint8_t aclc, uint32_t symbolRate);

// AfficheSymbolrateDeviationAndCarrierWidth's texts.
struct SymbolRateTexts {
    QString measured;   // stSRlu
    QString found;      // SRtrouveTxt
    QString width;      // CarrierWidthTxt
    QString deviation;  // stDeviationSymbolrate
};
SymbolRateTexts symbolRateTexts(uint32_t measured, int32_t offset, double rollOff);

}  // namespace receiver
