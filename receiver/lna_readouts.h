#pragma once
// The LNAs' registers and gain, and the GPIO high byte shown on the debug panel.

#include "hardware/chip_state.h"
#include "receiver/module_bringup.h"

#include <QString>
#include <array>
#include <optional>

namespace receiver {

struct LnaReadings {
    // VGLNA1reg0-3 (0xC8) and VGLNA2reg0-3 (0xCE) as "$%.2x", when read.
    std::optional<std::array<QString, 4>> lna1, lna2;
    QString LNAgainTxt;                 // "%.1f dB", or "?? dB"
    std::optional<bool> LNAoverload;    // shown below 1 dB; unchanged when the gain was not read
};
// ReadLNAregisters: the registers when the debug panel is visible, then the gain of the
// active socket's LNA.
LnaReadings ReadLNAregisters(hw::ChipState& chips, bool debugVisible, bool socketB, const LogSink& log);

// "$%x" of the GPIO high byte.
QString ReadGPIOHbtnClick(hw::ChipState& chips);

}  // namespace receiver
