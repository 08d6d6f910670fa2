/*
 * Gathers the debug-panel and gain readouts of the low-noise amplifiers. When the panel is
 * visible, each LNA's four registers become "$XX" texts, and then the active socket's LNA gain is
 * read and turned into its text and overload flag.
 */
#include "receiver/lna_readouts.h"

#include "hardware/i2c_master.h"
#include "hardware/lna.h"

namespace receiver {
namespace {

std::optional<std::array<QString, 4>> lnaRegisterTexts(hw::ChipState& chips, uint8_t lna) {
    std::array<uint8_t, 4> r{};
    if (!hw::ReadSTVVGLNARegisters(chips, lna, r))
        return std::nullopt;
    std::array<QString, 4> texts;
    for (size_t k = 0; k < r.size(); ++k)
        texts[k] = QString::asprintf("$%.2X", r[k]);
    return texts;
}

}  // namespace

LnaReadings ReadLNAregisters(hw::ChipState& chips, bool debugVisible, bool socketB, const LogSink& log) {
    LnaReadings out;
    if (debugVisible) {
        // lna1 is read at the socket-B address and lna2 at socket A; a failed read leaves that set
        // empty and logs it.
        out.lna1 = lnaRegisterTexts(chips, hw::LnaSocketB);
        if (!out.lna1)
            log(QStringLiteral("LNA1 register not found "));
        out.lna2 = lnaRegisterTexts(chips, hw::LnaSocketA);
        if (!out.lna2)
            log(QStringLiteral("LNA2 register not found "));
    }
    const std::optional<double> gain = readActiveLnaGain(chips, socketB);
    out.LNAgainTxt = lnaGainText(gain);
    // Overload stays empty when the gain read failed; a gain of 0.8 dB gives true.
    if (gain)
        out.LNAoverload = *gain < 1.0;
    return out;
}

QString ReadGPIOHbtnClick(hw::ChipState& chips) { return QString::asprintf("$%X", hw::ReadGpioHigh(chips.link)); }

}  // namespace receiver
