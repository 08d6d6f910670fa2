#pragma once
// The frequency and symbol-rate presets and the satellite band panel's buttons: what each
// press puts into the tuning controls. The glue sets the controls in this order and runs the
// entry handlers.

#include "app/settings_file.h"

#include <QString>
#include <optional>

namespace app {

// The band panel's frequency buttons show the frequency in kHz minus this.
inline constexpr int32_t BandPanelBase = 10'400'000;

// LastFreqPreset of frequency preset n (1..8): presets 6 to 8 record 1 to 3.
uint8_t lastFreqPresetOf(int n);

struct FrequencyPresetSteps {
    uint8_t lastPreset = 1;
    // The LNB offset's sign caption and edit text; none: both stay.
    std::optional<QString> offsetSign;
    std::optional<QString> offsetText;
    // The frequency edit text; none: the preset stops after the offset.
    std::optional<QString> frequencyText;
    bool doppler = false;
    int fplugItem = 0;
    std::optional<int> lnbItem;  // only while RgLNB is enabled
    int toneItem = 0;
};
FrequencyPresetSteps frequencyPresetSteps(const FrequencyPreset& preset, int n, bool keepOffset, bool lnbEnabled);

// The symbol-rate edit text of a preset (none: the edit keeps its text).
std::optional<QString> symbolRatePresetText(const SymbolRatePreset& preset);

// The band panel: the frequency edit text of a frequency button, the symbol-rate text of a
// symbol-rate button (none when the caption is not a number).
std::optional<QString> bandFrequencyText(const QString& caption);
std::optional<QString> bandSymbolRateText(const QString& caption);

// "%.8d" and "%.5d" as the entries show them.
QString frequencyDigits(int64_t khz);
QString symbolRateDigits(int64_t ks);

}  // namespace app
