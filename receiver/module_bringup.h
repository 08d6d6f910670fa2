#pragma once
// The steps that bring up the receiver module: demodulator detection and write test, the
// set-up list, the transport-stream output, the tuner and LNA probes and initialisation,
// the master clock. Each works on the module's chips (and the receiver's values where
// it sets them) and logs its progress lines through the sink.

#include "hardware/chip_state.h"
#include "receiver/receiver_state.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace receiver {

using LogSink = std::function<void(const QString&)>;

// Probes 0xD0, 0xD2, 0xD4 and 0xD6, sets the module variables, pulses the module reset and
// checks that the demodulator takes a register write. True when a demodulator answered
// and the write test did not fail.
bool DetectDemodulateur(hw::ChipState& chips, ReceiverState& rx, const LogSink& log);
// Probes the tuner at 0xC0 (and the second one at 0xC6 on board 7).
void detectsynthetiseur(hw::ChipState& chips, const LogSink& log);
// The demodulator's set-up list with its additions.
void InitDemod(hw::ChipState& chips, const LogSink& log);
// TS output set-up and FIFO reset pulse; `firstErrorBitItem` is the TS error-bit choice.
void InitSTV0903TS(hw::ChipState& chips, bool firstErrorBitItem);
bool ResetSTV0903Hardware(hw::ChipState& chips);
// 1255 MHz and 10 MHz into the STV0903's built-in tuner control.
bool EcritSTV0903TunerFreq1255MhzBW10Mhz(hw::ChipState& chips);

// Initialises the board's tuner(s), logging each success.
void initialiseTuners(hw::ChipState& chips, const LogSink& log);
// Probes the LNAs; the first one found turns board type 5 into 6.
void detectLNA(hw::ChipState& chips, const LogSink& log);
// Writes the LNA initialisation table to both LNAs.
void InitLnas(hw::ChipState& chips, const LogSink& log);
// Gain of the LNA in front of the chosen RF socket (none when it cannot be read).
std::optional<double> readActiveLnaGain(hw::ChipState& chips, bool socketB);
// "%.1f dB", or "?? dB" when the gain could not be read.
QString lnaGainText(std::optional<double> gain);

// The lowest symbol rate (S/s) accepted: the STV0910 boards go lower with the low clock.
constexpr uint32_t SymbolRateFloor = 65'000;
constexpr uint32_t SymbolRateFloorLowClock = 32'000;

// The master clock for the low symbol-rate switch, and the lowest rate it allows.
bool applyLowSymbolRateClock(hw::ChipState& chips, ReceiverState& rx, bool lowSymbolRate);

QString separatorLine();  // 70 "x"

}  // namespace receiver
