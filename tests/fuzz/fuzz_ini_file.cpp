// The settings-file reader on any bytes: every look-up answers in UTF-8, and the two number
// parses agree with each other and with their printed forms.

#include "app/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void checkValue(const app::IniFile& ini, std::string_view section, std::string_view key) {
    // The default "\x01" marks a miss: any other answer needs hasKey to report the key.
    const std::string value = ini.readString(section, key, "\x01");
    check(ini.hasKey(section, key) || value == "\x01");
    // toUtf8 must leave the value as it is, so a look-up already answers in UTF-8.
    check(app::toUtf8(value) == value);
    // Folding case twice must give the same text as folding it once.
    check(app::foldCase(app::foldCase(value)) == app::foldCase(value));
    if (const auto n = app::parseInteger(value)) {
        // An integer printed with to_string must parse back to itself, and the decimal parse of
        // the same text must give that number, e.g. "42" gives 42 and 42.0.
        check(app::parseInteger(std::to_string(*n)) == n);
        check(app::parseDecimal(value) == double(*n));
    }
    // *d == *d is false only for NaN, so the decimal parse must never yield NaN.
    if (const auto d = app::parseDecimal(value))
        check(*d == *d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto ini = app::IniFile::parse(bytes);
    static const char* const keys[][2] = {
        {"Language", "Langue"},
        {"TSbuffer", "Totalbuffers"},
        {"Position", "Xposition"},
        {"WebMonitoring", "OM_ID"},
        {"NIMcalibration", "Calibration_ppm"},
        {"Report", "CNRmini_S_12"},
        {"Report", "S2_QPSK_adjust"},
        {"buttons", "TS"},
        {"PIDs", "NbProgramsIni"},
        {"PIDs", "Program1"},
        {"UDP", "TS_AddrUDP"},
        {"FreqPresetButtons", "Freq1Value"},
    };
    // Fixed section and key pairs, checked on every input beside the pair the input names itself.
    for (const auto& k : keys)
        checkValue(ini, k[0], k[1]);
    // Names taken from the input: the first line as "section|key".
    const std::string_view first = bytes.substr(0, bytes.find('\n'));
    const size_t bar = first.find('|');
    if (bar != std::string_view::npos)
        checkValue(ini, first.substr(0, bar), first.substr(bar + 1));
    // The first 64 input bytes become the value of k under [s], looked up as S and K, so the same
    // checks run on a value the input chose, line breaks included.
    checkValue(app::IniFile::parse("[s]\nk=" + std::string(bytes.substr(0, 64)) + "\n"), "S", "K");
    return 0;
}
