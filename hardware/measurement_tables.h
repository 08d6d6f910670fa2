#pragma once
// From raw measurement registers to levels and ratios: the RF-level tables of the boards,
// the AGC2 gain formulas, the C/N tables of each chip family and standard, and the C/N
// that each DVB-S2 MODCOD needs. Levels, gains and C/N are in tenths of a dB.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace hw {

// An RF-level table row: the level reached once the AGC1 integrator is at its threshold.
struct RfLevelEntry {
    uint16_t level;
    uint16_t agc1;
};

// A C/N table row: the C/N below which the mean noise value stays under the threshold.
struct CnEntry {
    int32_t cn;
    int32_t noise;
};

// The RF-level tables of the tuners: STV6110 and STV6111 boards (0 to 2), the STB6100 board
// (3) and the STV0910 boards (5 to 7). The board table (hardware/boards.h) says which is whose.
extern const std::array<RfLevelEntry, 68> RfLevelsStv6110;
extern const std::array<RfLevelEntry, 75> RfLevelsStb6100;
extern const std::array<RfLevelEntry, 68> RfLevelsStv0910;

// The RF-level table of a board type; empty where the board has none (type 4).
std::span<const RfLevelEntry> rfLevelTable(uint8_t board);
// The level of the first row whose threshold agc1 reaches, else of the last row.
std::optional<int> rfLevelFromAgc1(uint8_t board, uint16_t agc1);
// dB taken off minus the table level to give dBm on a board type (level = -L / 10 - k).
int rfLevelConstant(uint8_t board);

enum class CnTableId {
    Dvbs,          // STV0903 and STV0913, DVB-S
    Dvbs2A,        // STV0903 and STV0913, DVB-S2
    Dvbs2B,        // the same at AGC2 reference 87
    Stv0910Dvbs,   // STV0910, DVB-S
    Stv0910Dvbs2,  // STV0910, DVB-S2
};
std::span<const CnEntry> cnTable(CnTableId id);

// C/N of a mean noise value, searched from the last row down; DVB-S thresholds of the
// STV0903/STV0913 depend on the AGC2 reference, and there is no C/N for a reference other
// than 56, 87 and 211.
std::optional<int> dvbsCn(uint16_t meanNoise, uint8_t agc2Ref);
int dvbs2Cn(uint16_t meanNoise, uint8_t agc2Ref);
int dvbsCnStv0910(uint16_t meanNoise, uint8_t agc2Ref);
int dvbs2CnStv0910(uint16_t meanNoise, uint8_t agc2Ref);

// The AGC2 gain and the two AGC2 limits it was judged by.
struct Agc2Gain {
    uint16_t upper = 0;
    uint16_t lower = 0;
    int gain = 0;  // -460 .. 0
};
// clockRatio: the demodulator's master clock over 120 MHz (STV0903/STV0913) or 135 MHz
// (STV0910). No gain for a board without formulas.
std::optional<Agc2Gain> agc2Gain(uint8_t board, uint32_t symbolRateKs, uint8_t agc2Ref, double clockRatio,
                                 uint16_t agc2);

// Ideal Es/N0 of DVB-S2 MODCOD 1 (QPSK 1/4) to 28 (32APSK 9/10), normal frames, in dB.
std::optional<double> s2RequiredCn(uint8_t modcod);

// Operator's corrections of the required C/N per DVB-S2 modulation, in dB.
struct S2CnAdjustments {
    double qpsk = 0;
    double psk8 = 0;
    double apsk16 = 0;
    double apsk32 = 0;
};
// The C/N that a MODCOD needs with the correction of its modulation; none outside 1 to 28.
std::optional<double> s2NeededCn(uint8_t modcod, const S2CnAdjustments& adjust);

}  // namespace hw
