/*
 * Gives each board number its tuning differences from one fixed table of eight entries, read
 * through tuningFacts. The table index is the board number. Entries whose gain line is empty have
 * span 0, so they give no LNA gain estimate. Only the last entry carries tuner log lines; the
 * others hold null pointers, which mean no line.
 */
#include "receiver/tuning_facts.h"

#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "hardware/stv0913_registers.h"

#include <array>

namespace receiver {
namespace {

using namespace hw;

constexpr ToneRegisters Tone0903{stv0903::F22TX, stv0903::DISTXCTL};
// The STV0913 has its DiSEqC transmitter where the STV0903 has none.
constexpr ToneRegisters Tone0913{stv0913::DISTXF22, stv0913::DISTXCFG};
// Entries using this always address the path-2 registers, since the header gives these as fixed
// addresses with no path offset.
constexpr ToneRegisters Tone0910{stv0910::P2_DISTXF22, stv0910::P2_DISTXCFG};

// Worked gain for entry 1 by the header's formula: at 1,100,000 kHz, (450,000 × 13 / 1,950,000) =
// 3, so 23 − 3 = 20 dB.
constexpr std::array<TuningFacts, 8> Facts{{
    {{nullptr, nullptr}, {nullptr, nullptr}, "000 kb/s", {}, false, Tone0903},
    {{nullptr, nullptr}, {nullptr, nullptr}, "000 kb/s", {23, 650'000, 13, 1'950'000}, false, Tone0903},
    {{nullptr, nullptr}, {nullptr, nullptr}, "000 kb/s", {}, true, Tone0913},
    {{nullptr, nullptr}, {nullptr, nullptr}, "0000 kb/s", {21, 950'000, 6, 1'200'000}, false, Tone0903},
    {{nullptr, nullptr}, {nullptr, nullptr}, "000 kb/s", {}, false, Tone0903},
    {{nullptr, nullptr}, {nullptr, nullptr}, "000 kb/s", {}, true, Tone0910},
    {{nullptr, nullptr}, {nullptr, nullptr}, "000 kb/s", {}, true, Tone0910},
    {{"New frequency in STV6111_A OK", "New frequency in STV6111_B OK"},
     {"PROBLEM writing freq STV6111A_plugA", "PROBLEM writing freq STV6111A_plugB"},
     "000 kb/s",
     {22, 650'000, 12, 1'950'000},
     true,
     Tone0910},
}};

}  // namespace

// A board number past the table falls back to entry 0, so board 9 gets the first entry's facts and
// no lookup can read out of range.
const TuningFacts& tuningFacts(uint8_t board) { return Facts[board < Facts.size() ? board : 0]; }

}  // namespace receiver
