#pragma once
// The two settings files the program starts from: the main file (its name chosen at start-up)
// and the fixed-name file "VarkendaleConfig.ini" with the program presets and the UDP
// addresses. Every key is read with its default and held as text; the few numbers are
// converted and checked here, with the log lines their checks give. Nothing is ever written.
//
// Plain code over IniFile: the window's glue carries the values into the controls.

#include "app/ini_file.h"
#include "hardware/measurement_tables.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace app {

inline constexpr char FixedSettingsFileName[] = "VarkendaleConfig.ini";
inline constexpr int PresetCount = 8;
inline constexpr int IniProgramMax = 6;

struct FrequencyPreset {
    QString Value;       // kHz, as typed into the frequency entry
    QString Offset;      // LNB offset, kHz, signed
    QString Doppler;     // "yes" ticks the Doppler box
    QString Text;        // button caption
    QString Fplug;       // "A" or "B"
    QString LNBvoltage;  // "0", "13", "18"
    QString Tone22kHz;   // "Off", "On", "TS"
};

struct SymbolRatePreset {
    QString Value;  // kS/s
    QString Text;   // button caption
};

// The main settings file, one text per key, held as read.
struct TIniSettings {
    QString Langue, Totalbuffers, Xposition, YPosition, DualScreen;
    QString Station_ID, ForumPassword, OM_ID, Locator, Ville, DirectionAntenne, GainAntennedB, GainPreamplidB;
    // Where the reports go: "", "host", "host:port" or "scheme://host[:port]"; empty posts nothing.
    QString ReportHost;
    std::array<SymbolRatePreset, PresetCount> SymbolRatePresets;
    std::array<FrequencyPreset, PresetCount> FrequencyPresets;
    QString Calibration_ppm;
    // S2_QPSK_adjust, S2_8PSK_adjust, S2_16APSK_adjust, S2_32APSK_adjust.
    std::array<QString, 4> S2Adjust;
    // CNRmini_S_12 .. CNRmini_S_78.
    std::array<QString, 6> CNRmini;
    QString AutoPID, pllcorrection, SRscanmode, DVBmode, External_Auto, V2LNBmodule;
    QString TS, dsave_switch, web_switch, udp_switch, record_switch, TsErrorBit_switch, Expert_switch, Video_mode,
        LowSR_switch, BBgainAuto_switch;
    QString ReadGRF, SaveGRF, AddToROT;
    QString OLED, Digole;
    // The program's version, set at the start of every run (sent by the report).
    QString Version;
};

// A program preset of the fixed-name file's [PIDs].
struct TIniProgram {
    QString Program, PIDVideo, PIDaudio, CodecVideo, CodecAudio;
};

struct UdpSettings {
    QString TS_AddrUDP, TS_Port, TS_LocalIP, Conf_AddrUDP, Conf_Port;
};

struct FixedNameSettings {
    uint8_t IniProgramCount = 0;
    std::array<TIniProgram, IniProgramMax> IniPrograms;
    UdpSettings udp;
};

// Every key of the main file, in the order read, with its default.
TIniSettings readMainSettings(const IniFile& file);
// The program presets and the UDP addresses of the fixed-name file.
FixedNameSettings readFixedNameSettings(const IniFile& file);
// NbProgramsIni: 0 to 6 presets.
uint8_t iniProgramCount(const QString& text);

// The settings file of this name beside the program, found without regard to letter case
// (the exact name when none matches, so that a missing file reads as an empty one).
std::filesystem::path settingsPath(const QString& directory, const QString& name);

// The values converted when read, and the log lines of their checks.
struct SettingsConversions {
    uint32_t TotalBuffers = 10;
    QString bufferLine;  // "bad buffer number", or empty
    QString callsign;    // OM_ID cut to 8 characters, or "NO CALL"
    double CalibrationPpm = 0;
    hw::S2CnAdjustments S2CnAdjust;
    std::array<QString, 6> CNRmini;  // with "dB" appended
    // Separators, the calibration, the four adjustments and the six C/N minima.
    QStringList calibrationLines;
};
SettingsConversions convertSettings(const TIniSettings& ini);

// Totalbuffers: 2..30, or none when it does not parse.
std::optional<uint32_t> totalBuffers(const QString& text);
// OM_ID as the window shows it.
QString callsign(const QString& omId);
// Xposition, YPosition: a window position 0..65535, or none.
std::optional<uint32_t> windowPosition(const QString& text);

// Video_mode: the zoom item of RgAffichage and the display mode, or none.
struct VideoModeChoice {
    int zoomItem;
    uint8_t displayMode;
};
std::optional<VideoModeChoice> videoModeChoice(const QString& text);

// DVBmode: the items of DVBmodeRg to select in turn (empty: leave the group alone).
std::vector<int> dvbModeItems(const QString& text);

// TsErrorBit_switch: the item of RgTSerrorBit ("ON" 0, "OFF" 1), or none.
std::optional<int> tsErrorBitItem(const QString& text);

// BBgainAuto_switch on a board: automatic gain, or the manual track-bar position.
struct BaseBandGainChoice {
    bool automatic = false;
    int position = 0;
};
std::optional<BaseBandGainChoice> baseBandGainChoice(const QString& text, uint8_t boardType);

// The LowSRcheck state for symbol-rate preset 1 and LowSR_switch.
bool lowSymbolRateWanted(int32_t rateKs, const QString& lowSrSwitch);

// A switch text: anything but its "off" text is on.
inline bool switchOn(const QString& text, const QString& offText = QStringLiteral("0")) { return text != offText; }

// Parses a settings text as a decimal integer (optional sign, leading blanks).
std::optional<int32_t> settingsInteger(const QString& text);
std::optional<double> settingsDecimal(const QString& text);

}  // namespace app
