/*
 * Reads the program's INI file into text-valued settings, then turns those texts into checked
 * numbers and control choices. readMainSettings and readFixedNameSettings read every key with a
 * default through the Reader, so a missing key yields the default text and nothing is parsed at
 * that stage. The free functions each parse one text and return an empty optional or a fallback
 * for text that is not a number or is out of range. convertSettings applies several of them to a
 * TIniSettings and collects log lines for the calibration, adjustment and C/N values.
 */
#include "app/settings_file.h"

#include "app/startup.h"
#include "platform/file_names.h"

#include <algorithm>

namespace app {

namespace {

// Reads one key as text, with the given default. The QString overload serves keys built at run
// time; the const char* overload serves fixed keys.
struct Reader {
    const IniFile& file;
    QString operator()(const char* section, const QString& key, const QString& deflt) const {
        // Strings cross into IniFile as std::string and come back through QString::fromStdString,
        // which decodes them as UTF-8.
        return QString::fromStdString(file.readString(section, key.toStdString(), deflt.toStdString()));
    }
    QString operator()(const char* section, const char* key, const char* deflt) const {
        return QString::fromStdString(file.readString(section, key, deflt));
    }
};

// Builds a numbered key. For example, ("Freq", 3, "Value") gives "Freq3Value".
QString numbered(const char* prefix, int n, const char* suffix = "") {
    return QLatin1String(prefix) + QString::number(n) + QLatin1String(suffix);
}

// The default tables are indexed from 0 while the key numbers run from 1; entry n-1 serves key n.
constexpr std::array<const char*, PresetCount> SrValueDefaults{"0250", "0333", "2000", "4000",
                                                               "22000", "0250", "0333", "2000"};
constexpr std::array<const char*, PresetCount> SrTextDefaults{"SR250", "SR333", "SR2000", "SR4000",
                                                              "SR22000", "SR250", "SR333", "SR2000"};
constexpr std::array<const char*, PresetCount> FreqValueDefaults{"01255000", "01280000", "01337000", "01788000",
                                                                 "01847000", "01255000", "01280000", "01337000"};
constexpr std::array<const char*, PresetCount> FreqTextDefaults{"1255Mhz",   "1280Mhz", "437Mhz",  "11538 Mhz",
                                                                "11597 MHz", "1255Mhz", "1280Mhz", "437Mhz"};

// S2AdjustKeys, S2AdjustNames and the four adjustment pointers in convertSettings share the same
// index order.
constexpr std::array<const char*, 4> S2AdjustKeys{"S2_QPSK_adjust", "S2_8PSK_adjust", "S2_16APSK_adjust",
                                                  "S2_32APSK_adjust"};
constexpr std::array<const char*, 4> S2AdjustNames{"QPSK", "8PSK", "16APSK", "32APSK"};
// CnrRates and CnrDefaults pair by index. CnrRates also forms the "CNRmini_S_" key suffixes and
// the log labels.
constexpr std::array<const char*, 6> CnrRates{"12", "23", "34", "56", "67", "78"};
constexpr std::array<const char*, 6> CnrDefaults{"1.7", "3.3", "4.2", "5.1", "5.5", "5.8"};

}  // namespace

// Both helpers convert to std::string and defer to the shared integer and decimal parsers.
std::optional<int32_t> settingsInteger(const QString& text) { return parseInteger(text.toStdString()); }
std::optional<double> settingsDecimal(const QString& text) { return parseDecimal(text.toStdString()); }

TIniSettings readMainSettings(const IniFile& file) {
    const Reader read{file};
    TIniSettings s;
    // The non-ASCII default is passed as narrow bytes and decoded by fromStdString as UTF-8.
    s.Langue = read("Language", "Langue", "Français");
    s.Totalbuffers = read("TSbuffer", "Totalbuffers", "10");
    s.Xposition = read("Position", "Xposition", "0");
    s.YPosition = read("Position", "YPosition", "0");
    s.DualScreen = read("Position", "DualScreen", "no");
    s.Station_ID = read("WebMonitoring", "Station_ID", "0");
    s.ForumPassword = read("WebMonitoring", "ForumPassword", "Kelpmint");
    s.OM_ID = read("WebMonitoring", "OM_ID", "NO-INI");
    s.Locator = read("WebMonitoring", "Locator", "IO91WM");
    s.Ville = read("WebMonitoring", "Ville", "Ocean");
    s.DirectionAntenne = read("WebMonitoring", "DirectionAntenne", "Omni");
    s.GainAntennedB = read("WebMonitoring", "GainAntennedB", "0");
    s.GainPreamplidB = read("WebMonitoring", "GainPreamplidB", "0");
    s.ReportHost = read("WebMonitoring", "ReportHost", "");
    for (int n = 1; n <= PresetCount; ++n) {
        SymbolRatePreset& p = s.SymbolRatePresets[n - 1];
        p.Value = read("SRPresetButtons", numbered("SR", n, "Value"), QLatin1String(SrValueDefaults[n - 1]));
        p.Text = read("SRPresetButtons", numbered("SR", n, "Text"), QLatin1String(SrTextDefaults[n - 1]));
    }
    for (int n = 1; n <= PresetCount; ++n) {
        FrequencyPreset& p = s.FrequencyPresets[n - 1];
        const char* section = "FreqPresetButtons";
        p.Value = read(section, numbered("Freq", n, "Value"), QLatin1String(FreqValueDefaults[n - 1]));
        p.Offset = read(section, numbered("Freq", n, "Offset"),
                        QLatin1String(n == 4 || n == 5 ? "00000010" : "00000000"));
        p.Doppler = read(section, numbered("Freq", n, "Doppler"), QStringLiteral("no"));
        // The text default goes through QString::fromUtf8 rather than QLatin1String, unlike the
        // other default tables here.
        p.Text = read(section, numbered("Freq", n, "Text"), QString::fromUtf8(FreqTextDefaults[n - 1]));
        p.Fplug = read(section, numbered("Freq", n, "Fplug"), QStringLiteral("A"));
        p.LNBvoltage = read(section, numbered("Freq", n, "LNBvoltage"), QStringLiteral("0"));
        p.Tone22kHz = read(section, numbered("Freq", n, "_22kHz"), QStringLiteral("Off"));
    }
    s.Calibration_ppm = read("NIMcalibration", "Calibration_ppm", "0");
    for (size_t i = 0; i < S2AdjustKeys.size(); ++i)
        s.S2Adjust[i] = read("Report", S2AdjustKeys[i], "0");
    for (size_t i = 0; i < CnrRates.size(); ++i)
        s.CNRmini[i] = read("Report", QStringLiteral("CNRmini_S_") + QLatin1String(CnrRates[i]),
                            QLatin1String(CnrDefaults[i]));
    s.AutoPID = read("PIDs", "AutoPID", "yes");
    s.pllcorrection = read("ScanAndLock", "pllcorrection", "0");
    s.SRscanmode = read("ScanAndLock", "SRscanmode", "narrow");
    s.DVBmode = read("modulation", "DVBmode", "DVBS");
    s.External_Auto = read("WorkingMode", "External_Auto", "no");
    s.V2LNBmodule = read("VarkendalerV2", "V2LNBmodule", "no");
    s.TS = read("buttons", "TS", "2");
    s.dsave_switch = read("buttons", "dsave_switch", "0");
    s.web_switch = read("buttons", "web_switch", "0");
    s.udp_switch = read("buttons", "udp_switch", "0");
    s.record_switch = read("buttons", "record_switch", "0");
    s.TsErrorBit_switch = read("buttons", "TsErrorBit_switch", "0");
    s.Expert_switch = read("buttons", "Expert_switch", "0");
    s.Video_mode = read("buttons", "Video_mode", "1");
    s.LowSR_switch = read("buttons", "LowSR_switch", "0");
    s.BBgainAuto_switch = read("buttons", "BBgainAuto_switch", "0");
    s.ReadGRF = read("Directshow_Graph", "ReadGRF", "yes");
    s.SaveGRF = read("Directshow_Graph", "SaveGRF", "no");
    s.AddToROT = read("Directshow_Graph", "AddToROT", "no");
    s.OLED = read("Display", "OLED", "no");
    s.Digole = read("Display", "Digole", "no");
    return s;
}

uint8_t iniProgramCount(const QString& text) {
    // The whole number is judged: a count that would wrap into 0..10 is refused like any other.
    const auto n = settingsInteger(text);
    if (!n || *n < 0 || *n > 10)
        return 0;
    // After the 0..10 check, the count is also capped at IniProgramMax.
    return uint8_t(std::min<int32_t>(*n, IniProgramMax));
}

FixedNameSettings readFixedNameSettings(const IniFile& file) {
    const Reader read{file};
    FixedNameSettings f;
    // Only the first IniProgramCount entries are read. Later entries keep their
    // default-constructed values.
    f.IniProgramCount = iniProgramCount(read("PIDs", "NbProgramsIni", "0"));
    for (int i = 1; i <= f.IniProgramCount; ++i) {
        TIniProgram& p = f.IniPrograms[i - 1];
        const QString program = numbered("Program", i);
        // A missing program name defaults to its own key, such as "Program2".
        p.Program = read("PIDs", program, program);
        p.PIDVideo = read("PIDs", numbered("PIDVideo", i), QStringLiteral("00000"));
        p.PIDaudio = read("PIDs", numbered("PIDaudio", i), QStringLiteral("00000"));
        p.CodecVideo = read("PIDs", numbered("CodecVideo", i), QStringLiteral("Mpeg2"));
        p.CodecAudio = read("PIDs", numbered("CodecAudio", i), QStringLiteral("MPA"));
    }
    f.udp.TS_AddrUDP = read("UDP", "TS_AddrUDP", "230.0.0.1");
    f.udp.TS_Port = read("UDP", "TS_Port", "1234");
    f.udp.TS_LocalIP = read("UDP", "TS_LocalIP", "0.0.0.0");
    f.udp.Conf_AddrUDP = read("UDP", "Conf_AddrUDP", "231.0.0.1");
    f.udp.Conf_Port = read("UDP", "Conf_Port", "5678");
    return f;
}

std::filesystem::path settingsPath(const QString& directory, const QString& name) {
    const std::filesystem::path dir = directory.toStdString();
    // A match found by platform::findFileNoCase wins. Otherwise the path is built as
    // directory/name, whether or not that file exists.
    if (auto found = platform::findFileNoCase(dir, name.toStdString()))
        return *found;
    return dir / name.toStdString();
}

std::optional<uint32_t> totalBuffers(const QString& text) {
    // Clamped as a whole number: 65538 is far above 30, -1 below 2.
    const auto n = settingsInteger(text);
    if (!n)
        return std::nullopt;
    // For example, "1" gives 2, "12" stays 12 and "40" gives 30; text that does not parse gives an
    // empty optional.
    return uint32_t(std::clamp<int32_t>(*n, 2, 30));
}

QString callsign(const QString& omId) {
    const QString call = omId.left(8);
    // Only the first two characters are parsed. For example, "12ABCDEFG" is cut to "12ABCDEF", its
    // "12" parses to 12, which is above 9, so "NO CALL" is returned. A prefix that does not parse
    // keeps the call.
    if (const auto n = settingsInteger(call.left(2)); n && uint16_t(*n) > 9)
        return QStringLiteral("NO CALL");
    return call;
}

std::optional<uint32_t> windowPosition(const QString& text) {
    const auto n = settingsInteger(text);
    // Accepts 0..65535 inclusive; anything else, or text that does not parse, gives an empty
    // optional.
    if (!n || *n < 0 || *n > 65535)
        return std::nullopt;
    return uint32_t(*n);
}

std::optional<VideoModeChoice> videoModeChoice(const QString& text) {
    const auto n = settingsInteger(text);
    if (!n)
        return std::nullopt;
    // Only the values 1 to 5 map to a choice pair; any other number gives an empty optional.
    switch (*n) {
    case 1: return VideoModeChoice{1, 0};
    case 2: return VideoModeChoice{2, 1};
    case 3: return VideoModeChoice{2, 2};
    case 4: return VideoModeChoice{2, 3};
    case 5: return VideoModeChoice{0, 0};
    default: return std::nullopt;
    }
}

std::vector<int> dvbModeItems(const QString& text) {
    // The comparisons are exact and case-sensitive. Any other text, such as "dvbs", gives an empty
    // list.
    if (text == QLatin1String("DVBS"))
        return {1, 0};
    if (text == QLatin1String("DVBS2"))
        return {0, 1};
    if (text == QLatin1String("AUTO"))
        return {0, 2};
    return {};
}

std::optional<int> tsErrorBitItem(const QString& text) {
    const auto n = settingsInteger(text);
    if (!n || *n < 0)
        return std::nullopt;
    // Negative numbers are refused. Any value of 1 or more becomes 1, so "5" gives 1.
    return std::min<int32_t>(*n, 1);
}

std::optional<BaseBandGainChoice> baseBandGainChoice(const QString& text, uint8_t boardType) {
    const auto n = settingsInteger(text);
    if (!n)
        return std::nullopt;
    // The value 1 alone selects the automatic choice with item 0.
    if (*n == 1)
        return BaseBandGainChoice{true, 0};
    const int g = *n / 2;  // dB in 2 dB steps, truncated toward zero
    if (boardType == 3)
        return BaseBandGainChoice{false, g >= -5 && g <= 7 ? g + 7 : 7};
    // On other boards, g in 0..8 is the item itself, and anything outside becomes 0. For example,
    // "6" gives item 3.
    return BaseBandGainChoice{false, g >= 0 && g <= 8 ? g : 0};
}

bool lowSymbolRateWanted(int32_t rateKs, const QString& lowSrSwitch) {
    // Only the exact text "0" selects the lower limit of 180; any other switch text uses 6500.
    return lowSrSwitch == QLatin1String("0") ? rateKs < 180 : rateKs < 6500;
}

SettingsConversions convertSettings(const TIniSettings& ini) {
    SettingsConversions c;
    if (const auto buffers = totalBuffers(ini.Totalbuffers)) {
        c.TotalBuffers = *buffers;
    } else {
        // Text that is not a number falls back to 6 buffers, and bufferLine records the fault.
        c.TotalBuffers = 6;
        c.bufferLine = QStringLiteral("bad buffer number");
    }
    c.callsign = callsign(ini.OM_ID);

    QStringList& log = c.calibrationLines;
    log << separatorX();
    // On a parse failure, CalibrationPpm keeps the value SettingsConversions gives it; only an
    // error line is logged.
    if (const auto ppm = settingsDecimal(ini.Calibration_ppm)) {
        c.CalibrationPpm = *ppm;
        log << QString::asprintf("Calibration ppm: %.2f", *ppm);
    } else {
        log << QStringLiteral("error reading Calibration ppm in varkendaleConfig.ini");
    }
    std::array<double*, 4> adjust{&c.S2CnAdjust.qpsk, &c.S2CnAdjust.psk8, &c.S2CnAdjust.apsk16,
                                  &c.S2CnAdjust.apsk32};
    // Each adjustment is stored and logged with two decimals. On failure, the target keeps its
    // initial value and an error line naming the modulation is logged.
    for (size_t i = 0; i < adjust.size(); ++i) {
        if (const auto v = settingsDecimal(ini.S2Adjust[i])) {
            *adjust[i] = *v;
            log << QStringLiteral("Adjust%1: ").arg(QLatin1String(S2AdjustNames[i])) + QString::asprintf("%.2f", *v);
        } else {
            log << QStringLiteral("error reading Adjust%1 in varkendaleConfig.ini").arg(QLatin1String(S2AdjustNames[i]));
        }
    }
    log << separatorX();
    for (size_t i = 0; i < CnrRates.size(); ++i) {
        if (const auto v = settingsDecimal(ini.CNRmini[i])) {
            log << QStringLiteral("CNRmini_%1: ").arg(QLatin1String(CnrRates[i])) + QString::asprintf("%.2f", *v);
            // On success, the stored text is the INI text itself with "dB" appended, not the
            // two-decimal form that was logged.
            c.CNRmini[i] = ini.CNRmini[i] + QStringLiteral("dB");
        } else {
            log << QStringLiteral("error reading CNRmini_S_%1 in varkendaleConfig.ini").arg(QLatin1String(CnrRates[i]));
            // On failure, the built-in default for that rate is used instead, also with "dB"
            // appended.
            c.CNRmini[i] = QLatin1String(CnrDefaults[i]) + QStringLiteral("dB");
        }
    }
    log << separatorX();
    return c;
}

}  // namespace app
