/*
 * Holds the lookup tables and formulas that turn raw demodulator readings into RF level, C/N, AGC2
 * gain and required C/N. RF level tables come per board from boardFacts and are searched from the
 * top row down. C/N tables are chosen by chip family, standard and AGC2 reference, and are
 * searched from the last row up, with each row's threshold optionally rescaled per reference.
 * agc2Gain derives board-specific limits from symbol rate and clock ratio and a logarithmic gain
 * between them. s2NeededCn adds a correction per modulation to the tabulated DVB-S2 figure of a
 * modcod.
 */
#include "hardware/measurement_tables.h"

#include "hardware/boards.h"
#include "platform/delphi.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace hw {

// Rows 36 and 37 break the falling order; the search takes them as they are.
const std::array<RfLevelEntry, 68> RfLevelsStv6110{{
    {40, 50500},  {50, 50430},  {60, 50370},  {70, 50270},  {80, 50155},  {90, 49980},  {100, 49773}, {110, 49550},
    {120, 49275}, {130, 49005}, {140, 48718}, {150, 48416}, {160, 48125}, {170, 47807}, {180, 47490}, {190, 47175},
    {200, 46850}, {210, 46522}, {220, 46208}, {230, 45870}, {240, 45560}, {250, 45215}, {260, 44880}, {270, 44558},
    {280, 44220}, {290, 43875}, {300, 43550}, {310, 43160}, {320, 42815}, {330, 42450}, {340, 42112}, {350, 41760},
    {360, 41395}, {370, 41000}, {380, 40650}, {390, 40256}, {400, 49880}, {410, 49485}, {420, 39080}, {430, 38654},
    {440, 38210}, {450, 37820}, {460, 37430}, {470, 36960}, {480, 36500}, {490, 36016}, {500, 35503}, {510, 35046},
    {520, 34500}, {530, 34000}, {540, 33394}, {550, 32816}, {560, 32244}, {570, 31540}, {580, 30950}, {590, 30150},
    {600, 29375}, {610, 28370}, {620, 27230}, {630, 25960}, {640, 25560}, {650, 22190}, {660, 20500}, {670, 18680},
    {680, 16500}, {690, 13030}, {700, 3220},  {710, 0},
}};
const std::array<RfLevelEntry, 75> RfLevelsStb6100{{
    {30, 50500},  {40, 49950},  {50, 49400},  {60, 48850},  {70, 48300},  {80, 47800},  {90, 47360},  {100, 47000},
    {110, 46720}, {120, 46319}, {130, 46016}, {140, 45535}, {150, 45234}, {160, 44816}, {170, 44464}, {180, 43963},
    {190, 43503}, {200, 42992}, {210, 42386}, {220, 41873}, {230, 41312}, {240, 40790}, {250, 40079}, {260, 39421},
    {270, 38845}, {280, 38190}, {290, 37624}, {300, 37135}, {310, 36656}, {320, 36255}, {330, 35824}, {340, 35486},
    {350, 35144}, {360, 34816}, {370, 34469}, {380, 34175}, {390, 33856}, {400, 33520}, {410, 33183}, {420, 32878},
    {430, 32527}, {440, 32300}, {450, 31900}, {460, 31500}, {470, 31392}, {480, 31080}, {490, 30621}, {500, 30168},
    {510, 29550}, {520, 28845}, {530, 27977}, {540, 27071}, {550, 25744}, {560, 24113}, {570, 22633}, {580, 21057},
    {590, 19764}, {600, 18684}, {610, 17706}, {620, 16944}, {630, 16176}, {640, 15383}, {650, 14726}, {660, 14127},
    {670, 13467}, {680, 12904}, {690, 12338}, {700, 11746}, {710, 11185}, {720, 10676}, {730, 10103}, {740, 9525},
    {750, 8942},  {760, 8186},  {770, 0},
}};
// Row 16 breaks the falling order.
const std::array<RfLevelEntry, 68> RfLevelsStv0910{{
    {30, 47000},  {40, 45500},  {50, 44900},  {60, 44300},  {70, 43700},  {80, 43100},  {90, 42334},  {100, 41900},
    {110, 41714}, {120, 41390}, {130, 40930}, {140, 40574}, {150, 40319}, {160, 39968}, {170, 39710}, {180, 39430},
    {190, 38115}, {200, 38882}, {210, 38620}, {220, 38332}, {230, 38080}, {240, 37838}, {250, 37575}, {260, 37316},
    {270, 37072}, {280, 36832}, {290, 36608}, {300, 36395}, {310, 36147}, {320, 35940}, {330, 35728}, {340, 35503},
    {350, 35295}, {360, 35135}, {370, 34865}, {380, 34640}, {390, 34417}, {400, 34192}, {410, 33984}, {420, 33744},
    {430, 33520}, {440, 33300}, {450, 33038}, {460, 32943}, {470, 32700}, {480, 32430}, {490, 32206}, {500, 31952},
    {510, 31661}, {520, 31385}, {530, 31111}, {540, 30848}, {550, 30512}, {560, 30175}, {570, 29876}, {580, 29540},
    {590, 29120}, {600, 28720}, {610, 28260}, {620, 27750}, {630, 27152}, {640, 26596}, {650, 25808}, {660, 24750},
    {670, 23708}, {680, 22010}, {690, 19100}, {700, 0},
}};

namespace {

// DVB-S, STV0903 and STV0913.
constexpr CnEntry kCnDvbs[] = {
    {0, 8917},   {5, 8801},   {10, 8667},  {15, 8522},  {20, 8355},  {25, 8175},  {30, 7979},  {35, 7763},  {40, 7530},
    {45, 7282},  {50, 7026},  {55, 6781},  {60, 6514},  {65, 6241},  {70, 5965},  {75, 5690},  {80, 5424},  {85, 5161},
    {90, 4902},  {95, 4654},  {100, 4417}, {105, 4186}, {110, 3968}, {115, 3757}, {120, 3558}, {125, 3366}, {130, 3185},
    {135, 3012}, {140, 2850}, {145, 2698}, {150, 2550}, {160, 2283}, {170, 2042}, {180, 1827}, {190, 1636}, {200, 1466},
    {210, 1315}, {220, 1181}, {230, 1064}, {240, 960},  {250, 869},  {260, 792},  {270, 724},  {280, 665},  {290, 616},
    {300, 573},  {310, 537},  {320, 507},  {330, 483},  {340, 460},  {350, 442},  {360, 398},  {380, 381},  {400, 377},
};
// DVB-S2, STV0903 and STV0913.
constexpr CnEntry kCnDvbs2A[] = {
    {-30, 13348}, {-20, 12640}, {-10, 11883}, {0, 11101},  {5, 10718},  {10, 10339}, {15, 9947},  {20, 9552},
    {25, 9183},   {30, 8799},   {35, 8422},   {40, 8062},  {45, 7707},  {50, 7353},  {55, 7025},  {60, 6684},
    {65, 6331},   {70, 6036},   {75, 5727},   {80, 5437},  {85, 5164},  {90, 4902},  {95, 4653},  {100, 4408},
    {105, 4187},  {110, 3961},  {115, 3751},  {120, 3558}, {125, 3368}, {130, 3191}, {135, 3017}, {140, 2862},
    {145, 2710},  {150, 2565},  {160, 2300},  {170, 2058}, {180, 1849}, {190, 1663}, {200, 1495}, {210, 1349},
    {220, 1222},  {230, 1110},  {240, 1011},  {250, 925},  {260, 853},  {270, 789},  {280, 734},  {290, 690},
    {300, 650},   {310, 619},   {320, 593},   {330, 571},  {340, 498},  {350, 484},  {360, 481},
};
// DVB-S2, STV0903 and STV0913 at AGC2 reference 87.
constexpr CnEntry kCnDvbs2B[] = {
    {-30, 11694}, {-20, 11088}, {-10, 10440}, {0, 9770},   {5, 9443},   {10, 9119},  {15, 8783},  {20, 8445},
    {25, 8129},   {30, 7801},   {35, 7478},   {40, 7170},  {45, 6866},  {50, 6563},  {55, 6282},  {60, 5991},
    {65, 5688},   {70, 5436},   {75, 5171},   {80, 4923},  {85, 4690},  {90, 4465},  {95, 4252},  {100, 4043},
    {105, 3853},  {110, 3660},  {115, 3480},  {120, 3315}, {125, 3153}, {130, 3001}, {135, 2852}, {140, 2719},
    {145, 2589},  {150, 2465},  {160, 2238},  {170, 2031}, {180, 1852}, {190, 1693}, {200, 1550}, {210, 1425},
    {220, 1316},  {230, 1220},  {240, 1135},  {250, 1062}, {260, 1000}, {270, 945},  {280, 898},  {290, 861},
    {300, 826},   {310, 800},   {320, 778},   {330, 759},  {340, 742},  {350, 696},  {360, 678},  {370, 652},
};
// STV0910 (path 2), DVB-S and DVB-S2.
constexpr CnEntry kCnStv0910Dvbs[] = {
#include "hardware/stv0910-cn-dvbs.inc"
};
constexpr CnEntry kCnStv0910Dvbs2[] = {
#include "hardware/stv0910-cn-dvbs2.inc"
};

// From the last row down while the mean reaches the row's threshold: the C/N of the first
// row whose threshold is above the mean, or of row 0.
template <typename Threshold>
int searchCn(std::span<const CnEntry> table, uint32_t mean, Threshold threshold) {
    // The table must not be empty, since the search starts at size() - 1. Example with kCnDvbs2A
    // and mean 5000: every row from {360, 481} down to {90, 4902} has a threshold at or below
    // 5000, and {85, 5164} is the first above, so the C/N is 85 (8.5 dB). A mean above 13348 ends
    // at row 0, giving -30.
    size_t i = table.size() - 1;
    while (i > 0 && mean >= threshold(table[i].noise))
        --i;
    return table[i].cn;
}

int searchCn(std::span<const CnEntry> table, uint32_t mean) {
    // Without an adjustment, each row's noise value is the threshold as it stands.
    return searchCn(table, mean, [](int32_t t) { return double(t); });
}

// C/N read at AGC2 reference 211 on the STV0910.
int scaledForReference211(int cn, uint8_t agc2Ref) {
    // Example: 85 at reference 211 gives 85 / 1.7 = 50. Any other reference keeps the value.
    return agc2Ref == 211 ? static_cast<int>(delphi::Round(cn / 1.7)) : cn;
}

}  // namespace

std::span<const RfLevelEntry> rfLevelTable(uint8_t board) { return boardFacts(board).rfLevels; }

std::optional<int> rfLevelFromAgc1(uint8_t board, uint16_t agc1) {
    const auto table = rfLevelTable(board);
    // A board without a table gives no value, and ReadAgc1Level then leaves the level as it was.
    if (table.empty())
        return std::nullopt;
    size_t i = 0;
    // Walks down while agc1 is below the row's threshold and stops at the last row. Example with
    // RfLevelsStv6110: agc1 50000 passes the rows for levels 40 to 80 (50500 down to 50155) and
    // stops at {90, 49980}, giving level 90.
    while (agc1 < table[i].agc1 && i < table.size() - 1)
        ++i;
    return table[i].level;
}

int rfLevelConstant(uint8_t board) { return boardFacts(board).rfLevelConstant; }

std::span<const CnEntry> cnTable(CnTableId id) {
    switch (id) {
    case CnTableId::Dvbs: return kCnDvbs;
    case CnTableId::Dvbs2A: return kCnDvbs2A;
    case CnTableId::Dvbs2B: return kCnDvbs2B;
    case CnTableId::Stv0910Dvbs: return kCnStv0910Dvbs;
    case CnTableId::Stv0910Dvbs2: return kCnStv0910Dvbs2;
    }
    return {};
}

std::optional<int> dvbsCn(uint16_t meanNoise, uint8_t agc2Ref) {
    const auto table = cnTable(CnTableId::Dvbs);
    switch (agc2Ref) {
    // Only references 56, 87 and 211 convert, each rescaling the DVB-S thresholds. Example at 87
    // with mean 3000: row 170's threshold 2042 x 1.35 = 2756.7 is passed, and row 160's 2283 x
    // 1.35 = 3082.05 is above the mean, so the C/N is 160.
    case 56: return searchCn(table, meanNoise, [](int32_t t) { return t + 80.0; });
    case 87: return searchCn(table, meanNoise, [](int32_t t) { return t * 1.35; });
    case 211: return searchCn(table, meanNoise, [](int32_t t) { return (t - 375) * 1.25 + 4650; });
    default: return std::nullopt;
    }
}

int dvbs2Cn(uint16_t meanNoise, uint8_t agc2Ref) {
    // Reference 87 selects the B table; every other reference uses the A table.
    return searchCn(cnTable(agc2Ref == 87 ? CnTableId::Dvbs2B : CnTableId::Dvbs2A), meanNoise);
}

int dvbsCnStv0910(uint16_t meanNoise, uint8_t agc2Ref) {
    return scaledForReference211(searchCn(cnTable(CnTableId::Stv0910Dvbs), meanNoise), agc2Ref);
}

int dvbs2CnStv0910(uint16_t meanNoise, uint8_t agc2Ref) {
    // At reference 57 the STV0910 uses the B table without the reference-211 scaling.
    if (agc2Ref == 57)
        return searchCn(cnTable(CnTableId::Dvbs2B), meanNoise);
    return scaledForReference211(searchCn(cnTable(CnTableId::Stv0910Dvbs2), meanNoise), agc2Ref);
}

namespace {

// Gain factor of the AGC2 reference on boards 1 to 3; a reference set by hand to another
// value is taken as 87, the reference of the gain curves.
double referenceFactor(uint8_t agc2Ref, double at56, double at211) {
    switch (agc2Ref) {
    case 56: return at56;
    case 211: return at211;
    default: return 1.0;
    }
}

// -(ln(x) * slope - offset), not yet rounded; a non-positive x reads as no gain.
double logGain(double x, double slope, double offset) {
    // Zero, negative and NaN x all give 0 through the negated comparison.
    if (!(x > 0))
        return 0;
    return -(std::log(x) * slope - offset);
}

int64_t roundLimit(double v) { return delphi::Round(v); }

}  // namespace

std::optional<Agc2Gain> agc2Gain(uint8_t board, uint32_t symbolRateKs, uint8_t agc2Ref, double clockRatio,
                                 uint16_t agc2) {
    // Symbol rates below 75 kS/s are raised to 75 for the formulas. s is the square root of sr /
    // 2000, so it is 1.0 at 2000 kS/s.
    const double sr = std::max<uint32_t>(symbolRateKs, 75);
    const double s = std::sqrt(sr / 2000);
    const double root = std::sqrt(sr);
    const double rho = clockRatio;
    const double a = agc2;
    int64_t lo = 0, hi = 0;
    double gain = 0;  // rounded after the clamp, which also holds a logarithm of 0
    switch (board) {
    case 1:
    case 2: {
        // A non-positive or NaN clock ratio gives no value, since both limits divide by it.
        if (!(rho > 0))
            return std::nullopt;
        const double h = referenceFactor(agc2Ref, 0.643, 1.2424);
        // Board 1 at exactly 125 kS/s uses a fixed lower limit of 175. This test uses the rate
        // before it is raised to 75.
        lo = (board == 1 && symbolRateKs == 125) ? 175 : roundLimit(150 / rho * sr / 1000 * h);
        hi = roundLimit((board == 2 ? s : 1.0) * 20000 / rho * h);
        if (a <= lo)
            gain = 0;
        else if (a >= hi)
            gain = -460;
        else
            gain = logGain(s * (822.0 / lo) * a * (43333.0 / hi) * (h / 1.3) * (0.4 / rho), 91.402, 609.52);
        break;
    }
    case 3: {
        if (!(rho > 0))
            return std::nullopt;
        const double h1 = referenceFactor(agc2Ref, 0.643, 1.2424);
        // Below 147 kS/s, after the raise to 75, the lower limit is fixed at 174. Readings below
        // 102 x s also count as no gain.
        lo = sr < 147 ? 174 : roundLimit(h1 * 120 / rho * sr / 1000);
        const double h = referenceFactor(agc2Ref, 0.65, 1.3);
        hi = roundLimit(s * 15000 / rho * h);
        if (a <= lo || a < 102 * s)
            gain = 0;
        else if (a >= hi)
            gain = -380;
        else
            gain = logGain((a - 102 * s) * (822.0 / lo) * (43333.0 / hi) * (h / 1.3) * (0.4 / rho) * s, 88.365, 580.83);
        break;
    }
    case 5:
    case 6:
    case 7: {
        const bool low = sr < 250;
        double top = 18519;
        // Example: board 5 at 1000 kS/s gives lo = 169 + 10 = 179, root = 31.62 and hi =
        // round(31.62 x 450.36 - 393) = 13849. A reading between the two takes the logarithmic
        // formula.
        if (board == 5) {
            lo = roundLimit(sr * 169 / 1000) + 10;
            hi = roundLimit(low ? root * 871.68 - 1153 : root * 450.36 - 393);
        } else if (board == 6) {
            lo = roundLimit(sr * 169 / 1000) + 10;
            hi = roundLimit(low ? root * 262.19 - 604 : root * 136.57 - 475);
            top = 5632;
        } else {
            hi = roundLimit(root * 130 - 2500);
            lo = roundLimit(sr * 169 / 1000);
            top = 18500;
        }
        if (a <= lo) {
            gain = 0;
        } else if (a < hi) {
            gain = logGain(s * (338.0 / lo) * a * (top / hi), 90.715, 522.06);
        } else {
            // Above the upper limit the gain depends on board and rate. Board 6's value is capped
            // at -200, so it never reads higher.
            if (board == 5)
                gain = low ? -450 : roundLimit(root * 1.186 - 441);
            else if (board == 6)
                gain = std::min<double>(low ? -360 : roundLimit(root * 0.9 - 340), -200);
            else
                gain = -340;
        }
        break;
    }
    default: return std::nullopt;
    }
    Agc2Gain result;
    // The gain is clamped to -460..0 before rounding, so a formula result above 0 reads as 0.
    result.gain = static_cast<int>(delphi::Round(std::clamp(gain, -460.0, 0.0)));
    // A negative upper limit becomes 0xFFFF rather than wrapping. Board 7's root x 130 - 2500 goes
    // negative below about 370 kS/s.
    result.upper = static_cast<uint16_t>(hi < 0 || hi > 0xFFFF ? 0xFFFF : hi);
    result.lower = static_cast<uint16_t>(std::clamp<int64_t>(lo, 0, 0xFFFF));
    return result;
}

namespace {

constexpr std::array<double, 28> kS2RequiredCn{
    -2.35, -1.24, -0.30, 1.00,  2.23,  3.10,  4.03, 4.68, 5.18, 6.20, 6.42,  // QPSK 1/4 .. 9/10
    5.50,  6.62,  7.91,  9.35,  10.69, 10.98,                                // 8PSK 3/5 .. 9/10
    8.97,  10.21, 11.03, 11.61, 12.89, 13.13,                                // 16APSK 2/3 .. 9/10
    12.73, 13.64, 14.28, 15.69, 16.05,                                       // 32APSK 3/4 .. 9/10
};

}  // namespace

std::optional<double> s2RequiredCn(uint8_t modcod) {
    // Modcods 1 to 28 index the table from 0; 0 and anything above 28 give no value.
    if (modcod < 1 || modcod > kS2RequiredCn.size())
        return std::nullopt;
    return kS2RequiredCn[modcod - 1];
}

std::optional<double> s2NeededCn(uint8_t modcod, const S2CnAdjustments& adjust) {
    const auto ideal = s2RequiredCn(modcod);
    if (!ideal)
        return std::nullopt;
    // Example: modcod 13 is 8PSK, so the result is 6.62 plus adjust.psk8.
    const double correction = modcod <= 11   ? adjust.qpsk
                              : modcod <= 17 ? adjust.psk8
                              : modcod <= 23 ? adjust.apsk16
                                             : adjust.apsk32;
    return *ideal + correction;
}

}  // namespace hw
