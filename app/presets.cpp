/*
 * Turns a stored preset or a band-panel caption into the texts and radio items the tuning controls
 * take. Numbers are parsed with settingsInteger and shown zero-padded; nothing here touches a
 * widget.
 */
#include "app/presets.h"

#include <cstdlib>

namespace app {

// Example: n = 7 gives 2, and n = 3 gives 3.
uint8_t lastFreqPresetOf(int n) { return uint8_t(n <= 5 ? n : n - 5); }

// The precision pads to at least 8 digits and never cuts: 1234567 gives "01234567".
QString frequencyDigits(int64_t khz) { return QString::asprintf("%.8lld", static_cast<long long>(khz)); }
QString symbolRateDigits(int64_t ks) { return QString::asprintf("%.5lld", static_cast<long long>(ks)); }

FrequencyPresetSteps frequencyPresetSteps(const FrequencyPreset& preset, int n, bool keepOffset, bool lnbEnabled) {
    FrequencyPresetSteps s;
    s.lastPreset = lastFreqPresetOf(n);
    // With keepOffset both offset fields stay empty. A zero offset takes "-", because only values
    // above zero get "+".
    if (!keepOffset) {
        if (const auto offset = settingsInteger(preset.Offset)) {
            s.offsetSign = *offset > 0 ? QStringLiteral("+") : QStringLiteral("-");
            s.offsetText = frequencyDigits(std::llabs(static_cast<long long>(*offset)));
        }
    }
    const auto frequency = settingsInteger(preset.Value);
    // A Value that is not a number leaves only lastPreset and the offset filled.
    if (!frequency)
        return s;
    s.frequencyText = frequencyDigits(*frequency);
    s.doppler = preset.Doppler == QLatin1String("yes");
    s.fplugItem = preset.Fplug == QLatin1String("B") ? 1 : 0;
    // 18 gives item 2, 13 gives 1, anything else 0. While RgLNB is disabled, lnbItem stays empty.
    if (lnbEnabled)
        s.lnbItem = preset.LNBvoltage == QLatin1String("18") ? 2 : preset.LNBvoltage == QLatin1String("13") ? 1 : 0;
    // TS gives item 2, On gives 1, anything else 0.
    s.toneItem = preset.Tone22kHz == QLatin1String("TS") ? 2 : preset.Tone22kHz == QLatin1String("On") ? 1 : 0;
    return s;
}

std::optional<QString> symbolRatePresetText(const SymbolRatePreset& preset) {
    // Every preset shows its whole number; the entry handler judges the range.
    if (const auto rate = settingsInteger(preset.Value))
        return symbolRateDigits(*rate);
    return std::nullopt;
}

// Example: caption 1250000 gives 1250000 + 10400000 = "11650000".
std::optional<QString> bandFrequencyText(const QString& caption) {
    if (const auto khz = settingsInteger(caption))
        return frequencyDigits(int64_t(*khz) + BandPanelBase);
    return std::nullopt;
}

std::optional<QString> bandSymbolRateText(const QString& caption) {
    if (const auto ks = settingsInteger(caption))
        return symbolRateDigits(*ks);
    return std::nullopt;
}

}  // namespace app
