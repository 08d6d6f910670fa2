#pragma once
// The demodulator's master clock (PLL from the module's quartz) at its normal and low
// symbol-rate speeds, and the symbol-rate registers: the initial rate and search limits
// written, the measured rate and timing offset read back.

#include <array>
#include <cstdint>

namespace hw {

struct BoardFacts;
struct ChipState;

// Register value (about rate x 2^16 / clock) of a rate in S/s at a master clock in Hz.
uint32_t symbolRateRegisterValue(uint32_t rate, uint32_t clock);
// The same rounded up: the smallest register value whose rate is not below `rate`.
uint32_t symbolRateRegisterCeiling(uint32_t rate, uint32_t clock);

// Boards 1 to 4 (STV0903, STV0913); false for any other type without a write.
bool SetMasterClock(ChipState& chips, uint8_t board, bool lowSymbolRate);
// Boards 5 to 7 (STV0910); false for any other type without a write.
bool SetMasterClockSTV0910(ChipState& chips, uint8_t board, bool lowSymbolRate);

// The PLL programming of each module, at the board's demodulator and from its quartz (the
// master-clock plans of the board table).
bool ClockSTV0903At16MHz(ChipState& chips, const BoardFacts& board, bool lowSymbolRate);
bool ClockSTV0913At16MHz(ChipState& chips, const BoardFacts& board, bool lowSymbolRate);
bool ClockSTV0903At27MHz(ChipState& chips, const BoardFacts& board, bool lowSymbolRate);
bool ClockSTV0910At30MHz(ChipState& chips, const BoardFacts& board, bool lowSymbolRate);

// The symbol rate in kS/s and its search window (wide or narrow), at the chips' DemodAddress;
// `initial` receives the SFRINIT value written; the upper limit never reads below the rate.
// Rates above 45,000 kS/s are refused.
bool WriteSymbolRate(ChipState& chips, uint32_t rateKs, bool wide, int32_t& initial);
bool WriteSymbolRateSTV0910(ChipState& chips, uint32_t rateKs, bool wide, int32_t& initial);

struct SymbolRateReading {
    uint32_t rate = 0;          // S/s
    int32_t timingOffset = 0;
    std::array<uint8_t, 4> sfr{};  // SFR3, SFR2, SFR1, SFR0
};
// The measured rate; the outputs read before a failure stay.
bool ReadSymbolRate(ChipState& chips, SymbolRateReading& reading);
bool ReadSymbolRateSTV0910(ChipState& chips, SymbolRateReading& reading);

// Rate of the SFR registers at a clock, and the timing offset of a TMGREG value (pure parts).
uint32_t measuredSymbolRate(uint32_t sfr, uint32_t clock);
int32_t timingOffset(uint32_t rate, int32_t tmgreg);

}  // namespace hw
