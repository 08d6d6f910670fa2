// The settings files: every key with its default, the files' odd forms, the conversions and
// checks with their log lines, and the choices the settings make.

#include "app/settings_file.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

using app::IniFile;

namespace {

// Turns a UTF-8 literal into a QString, so expectations such as "Français" compare by characters
// and not by the bytes of the source file.
QString q(const char* s) { return QString::fromUtf8(s); }

// Writes in binary mode, so CRLF pairs and other bytes reach the file exactly as given.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(SettingsFile, WithoutAFileEveryKeyHasItsDefault) {
    // Reading from an empty IniFile gives the default for every key checked below.
    const app::TIniSettings s = app::readMainSettings(IniFile{});
    EXPECT_EQ(s.Langue, q("Français"));
    EXPECT_EQ(s.Totalbuffers, "10");
    EXPECT_EQ(s.OM_ID, "NO-INI");
    // Only the length of the default locator is checked: six characters.
    EXPECT_EQ(s.Locator.size(), 6);
    EXPECT_EQ(s.ForumPassword, "Kelpmint");
    // Preset indexes are zero-based, so SymbolRatePresets[4] is the fifth button, SR22000.
    EXPECT_EQ(s.SymbolRatePresets[0].Value, "0250");
    EXPECT_EQ(s.SymbolRatePresets[4].Text, "SR22000");
    EXPECT_EQ(s.SymbolRatePresets[7].Value, "2000");
    EXPECT_EQ(s.FrequencyPresets[0].Value, "01255000");
    // The presets at indexes 3 and 4 default to an offset of 10, and the one at index 5 defaults
    // to zero.
    EXPECT_EQ(s.FrequencyPresets[3].Offset, "00000010");
    EXPECT_EQ(s.FrequencyPresets[4].Offset, "00000010");
    EXPECT_EQ(s.FrequencyPresets[5].Offset, "00000000");
    EXPECT_EQ(s.FrequencyPresets[3].Text, "11538 Mhz");
    EXPECT_EQ(s.FrequencyPresets[7].Text, "437Mhz");
    EXPECT_EQ(s.FrequencyPresets[2].Doppler, "no");
    EXPECT_EQ(s.FrequencyPresets[2].Fplug, "A");
    EXPECT_EQ(s.FrequencyPresets[2].LNBvoltage, "0");
    EXPECT_EQ(s.FrequencyPresets[2].Tone22kHz, "Off");
    EXPECT_EQ(s.CNRmini[5], "5.8");
    EXPECT_EQ(s.AutoPID, "yes");
    EXPECT_EQ(s.DVBmode, "DVBS");
    EXPECT_EQ(s.TS, "2");
    EXPECT_EQ(s.Video_mode, "1");
    EXPECT_EQ(s.ReadGRF, "yes");
    EXPECT_EQ(s.Digole, "no");
    EXPECT_EQ(s.ReportHost, "");  // no host: nothing is posted

    const app::FixedNameSettings f = app::readFixedNameSettings(IniFile{});
    // The fixed-name file starts with no program presets, and the UDP addresses and ports below
    // hold until a file sets them.
    EXPECT_EQ(f.IniProgramCount, 0);
    EXPECT_EQ(f.udp.TS_AddrUDP, "230.0.0.1");
    EXPECT_EQ(f.udp.TS_Port, "1234");
    EXPECT_EQ(f.udp.TS_LocalIP, "0.0.0.0");
    EXPECT_EQ(f.udp.Conf_AddrUDP, "231.0.0.1");
    EXPECT_EQ(f.udp.Conf_Port, "5678");
}

TEST(SettingsFile, DefaultsGiveTheLogLinesOfAFileWithoutValues) {
    // The log has three rows of 70 x's: before the calibration and S2 adjustment lines, between
    // those and the six CNR minima, and after the minima. Values are logged with two decimals,
    // while the converted CNRmini texts use one decimal and a "dB" suffix, so "1.70" in the log is
    // "1.7dB" in CNRmini[0].
    const app::SettingsConversions c = app::convertSettings(app::readMainSettings(IniFile{}));
    const QStringList expected{QString(70, 'x'),   "Calibration ppm: 0.00", "AdjustQPSK: 0.00", "Adjust8PSK: 0.00",
                               "Adjust16APSK: 0.00", "Adjust32APSK: 0.00",  QString(70, 'x'),   "CNRmini_12: 1.70",
                               "CNRmini_23: 3.30",   "CNRmini_34: 4.20",    "CNRmini_56: 5.10", "CNRmini_67: 5.50",
                               "CNRmini_78: 5.80",   QString(70, 'x')};
    EXPECT_EQ(c.calibrationLines, expected);
    EXPECT_EQ(c.TotalBuffers, 10u);
    // An empty bufferLine means the count was read without complaint; only a bad count fills it.
    EXPECT_TRUE(c.bufferLine.isEmpty());
    EXPECT_EQ(c.callsign, "NO-INI");
    EXPECT_EQ(c.CNRmini[0], "1.7dB");
    EXPECT_EQ(c.CNRmini[5], "5.8dB");
}

TEST(SettingsFile, OddFilesReadAsWindowsReadsThem) {
    // Byte-order mark, CRLF, names in other letter cases, an empty value, a Windows-1252 text,
    // quotes and blanks around a value, a comment, a key given twice.
    const std::string bytes =
        "\xEF\xBB\xBF[language]\r\nLANGUE=Fran\xE7" "ais\r\n"
        "[WEBMONITORING]\r\n; a comment\r\nom_id = \"F6ABC\" \r\nVille=\r\nville=Brest\r\n"
        "reporthost=reports.example:8080\r\n"
        "[buttons]\r\nvideo_MODE=3\r\n";
    const app::TIniSettings s = app::readMainSettings(IniFile::parse(bytes));
    // The UTF-8 byte-order mark does not hide the first section name, and the single \xE7 byte
    // becomes "ç".
    EXPECT_EQ(s.Langue, q("Français"));
    // The quotes and the blanks around the om_id value are removed, leaving F6ABC.
    EXPECT_EQ(s.OM_ID, "F6ABC");
    // Ville appears twice, first empty and then as "ville=Brest"; keys match in any letter case,
    // so the first occurrence is the one kept.
    EXPECT_EQ(s.Ville, "");  // present and empty: the empty text
    EXPECT_EQ(s.Video_mode, "3");
    // The port after the colon stays part of the host text.
    EXPECT_EQ(s.ReportHost, "reports.example:8080");
    EXPECT_EQ(s.Station_ID, "0");  // missing key: default
}

TEST(SettingsFile, ConversionsAndTheirChecks) {
    struct Case {
        const char* text;
        // nullopt means the text is not a number or does not fit 32 bits; other numbers come back
        // clamped to 2..30.
        std::optional<uint32_t> buffers;
    };
    // Whole numbers are clamped: a number never wraps into the accepted range.
    for (const Case& c : {Case{"1", 2}, Case{"31", 30}, Case{"10", 10}, Case{"65538", 30}, Case{"-1", 2},
                          Case{"word", std::nullopt}, Case{"", std::nullopt}, Case{"4294967298", std::nullopt}}) {
        // "65538" is 2 modulo 65536 and "4294967298" is 2 modulo 2^32; the expected 30 and nullopt
        // show that neither wraps around to 2.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(app::totalBuffers(q(c.text)), c.buffers);
    }
    app::TIniSettings ini = app::readMainSettings(IniFile{});
    // An empty count makes convertSettings use 6 buffers and write "bad buffer number", not the
    // default of 10.
    ini.Totalbuffers = "";
    // A comma as decimal separator is refused: the ppm drops to 0.0 with an error line, while
    // "1.5" further down reads as 1.5.
    ini.Calibration_ppm = "1,5";
    ini.S2Adjust[2] = "-0.25";
    // A bad CNR minimum logs an error that names its key, CNRmini_S_23 for index 1, and keeps the
    // default of 3.3 dB.
    ini.CNRmini[1] = "x";
    const app::SettingsConversions c = app::convertSettings(ini);
    EXPECT_EQ(c.TotalBuffers, 6u);
    EXPECT_EQ(c.bufferLine, "bad buffer number");
    EXPECT_EQ(c.CalibrationPpm, 0.0);
    EXPECT_TRUE(c.calibrationLines.contains("error reading Calibration ppm in varkendaleConfig.ini"));
    EXPECT_TRUE(c.calibrationLines.contains("Adjust16APSK: -0.25"));
    EXPECT_EQ(c.S2CnAdjust.apsk16, -0.25);
    EXPECT_TRUE(c.calibrationLines.contains("error reading CNRmini_S_23 in varkendaleConfig.ini"));
    EXPECT_EQ(c.CNRmini[1], "3.3dB");
    ini.Calibration_ppm = "1.5";
    EXPECT_EQ(app::convertSettings(ini).CalibrationPpm, 1.5);
}

TEST(SettingsFile, Callsign) {
    // The cases show a ten-letter call cut to eight characters, "12ABC" and "-1AB" replaced by "NO
    // CALL", and "9ABC" and "09XYZ" kept as given.
    for (const auto& [in, out] : std::vector<std::pair<const char*, const char*>>{{"ABCDEFGHIJ", "ABCDEFGH"},
                                                                                 {"12ABC", "NO CALL"},
                                                                                 {"-1AB", "NO CALL"},
                                                                                 {"9ABC", "9ABC"},
                                                                                 {"F6ABC", "F6ABC"},
                                                                                 {"09XYZ", "09XYZ"}}) {
        SCOPED_TRACE(in);
        EXPECT_EQ(app::callsign(q(in)), q(out));
    }
}

TEST(SettingsFile, ChoicesTheSettingsMake) {
    struct Count {
        const char* text;
        uint8_t count;
    };
    // Counts up to 6 pass unchanged, 7 to 10 are capped at 6, and anything above 10, negative or
    // not a number gives 0. 262 is 6 modulo 256, so its 0 shows the count does not wrap to a byte.
    for (const Count& c : {Count{"3", 3}, Count{"7", 6}, Count{"10", 6}, Count{"11", 0}, Count{"A", 0},
                           Count{"262", 0}, Count{"-1", 0}, Count{"", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(app::iniProgramCount(q(c.text)), c.count);
    }
    // Video mode: the zoom item and the display mode; anything else changes nothing.
    EXPECT_EQ(app::videoModeChoice("1")->zoomItem, 1);
    EXPECT_EQ(app::videoModeChoice("3")->displayMode, 2);
    EXPECT_EQ(app::videoModeChoice("5")->zoomItem, 0);
    // "257" is 1 modulo 256 and still yields no choice, so the mode does not wrap to a byte.
    for (const char* none : {"0", "9", "257", "x"})
        EXPECT_FALSE(app::videoModeChoice(q(none))) << none;
    // DVB mode: the wanted item last, so its handler runs; other letter cases match nothing.
    EXPECT_EQ(app::dvbModeItems("DVBS"), (std::vector<int>{1, 0}));
    EXPECT_EQ(app::dvbModeItems("DVBS2"), (std::vector<int>{0, 1}));
    EXPECT_EQ(app::dvbModeItems("AUTO"), (std::vector<int>{0, 2}));
    EXPECT_TRUE(app::dvbModeItems("dvbs").empty());
    // TS error bit.
    EXPECT_EQ(app::tsErrorBitItem("0"), 0);
    EXPECT_EQ(app::tsErrorBitItem("5"), 1);
    EXPECT_FALSE(app::tsErrorBitItem("-1"));
    EXPECT_FALSE(app::tsErrorBitItem("on"));
    // Baseband gain: 2 dB steps on the track bar, offset by 7 on board 3.
    EXPECT_TRUE(app::baseBandGainChoice("1", 5)->automatic);
    EXPECT_EQ(app::baseBandGainChoice("6", 1)->position, 3);
    EXPECT_EQ(app::baseBandGainChoice("6", 3)->position, 10);
    EXPECT_EQ(app::baseBandGainChoice("20", 1)->position, 0);
    EXPECT_EQ(app::baseBandGainChoice("20", 3)->position, 7);
    // -3 halves toward zero to -1, and -1 + 7 gives 6 on board 3; a gain of 20 lands at 0, and
    // board 3 still adds 7.
    EXPECT_EQ(app::baseBandGainChoice("-3", 3)->position, 6);
    EXPECT_FALSE(app::baseBandGainChoice("auto", 1));
    // Low symbol-rate mode from preset 1.
    EXPECT_TRUE(app::lowSymbolRateWanted(179, "0"));
    EXPECT_FALSE(app::lowSymbolRateWanted(180, "0"));
    EXPECT_TRUE(app::lowSymbolRateWanted(6499, "1"));
    EXPECT_FALSE(app::lowSymbolRateWanted(6500, "yes"));
    // Window position.
    EXPECT_EQ(app::windowPosition("1920"), 1920u);
    EXPECT_FALSE(app::windowPosition("-5"));
    // Positions must fit 0..65535: "65636" is 100 modulo 65536 but is refused, not wrapped.
    EXPECT_FALSE(app::windowPosition("65636"));
}

TEST(SettingsFile, ProgramPresetsOfTheFixedNameFile) {
    // Only the first NbProgramsIni programs are read. Program3 is never read, program 2 takes a
    // default for each missing key, and the third slot stays empty.
    const app::FixedNameSettings f = app::readFixedNameSettings(IniFile::parse(
        "[PIDs]\nNbProgramsIni=2\nProgram1=Sat TV@HB9\nPIDVideo1=256\nPIDaudio1=257\nCodecVideo1=H264\n"
        "CodecAudio1=AAC\nProgram3=never read\n[udp]\nts_port=5000\n"));
    ASSERT_EQ(f.IniProgramCount, 2);
    EXPECT_EQ(f.IniPrograms[0].Program, "Sat TV@HB9");
    EXPECT_EQ(f.IniPrograms[0].CodecAudio, "AAC");
    EXPECT_EQ(f.IniPrograms[1].Program, "Program2");
    EXPECT_EQ(f.IniPrograms[1].PIDVideo, "00000");
    EXPECT_EQ(f.IniPrograms[1].CodecVideo, "Mpeg2");
    EXPECT_EQ(f.IniPrograms[1].CodecAudio, "MPA");
    EXPECT_TRUE(f.IniPrograms[2].Program.isEmpty());
    // Keys in [udp] match in any letter case, as ts_port sets TS_Port.
    EXPECT_EQ(f.udp.TS_Port, "5000");
}

TEST(SettingsFile, TheTwoNamesAreTwoFilesFoundWithoutRegardToCase) {
    QTemporaryDir dir;
    const std::filesystem::path d = dir.path().toStdString();
    // Only the fixed name exists: the main name finds it too, as on a Windows file system.
    writeFile(d / "VarkendaleConfig.ini", "[buttons]\nTS=1\n");
    // With only the capitalised file present, the lower-case name resolves to the capitalised
    // file's path.
    EXPECT_EQ(app::settingsPath(dir.path(), "varkendaleConfig.ini"), d / "VarkendaleConfig.ini");
    writeFile(d / "varkendaleConfig.ini", "[buttons]\nTS=0\n");
    // Once both spellings exist, each name resolves to its own exact match ahead of the match that
    // ignores case.
    EXPECT_EQ(app::settingsPath(dir.path(), "varkendaleConfig.ini"), d / "varkendaleConfig.ini");
    EXPECT_EQ(app::settingsPath(dir.path(), "VarkendaleConfig.ini"), d / "VarkendaleConfig.ini");
    // A name that matches nothing is the name in the directory (read as an empty file).
    EXPECT_EQ(app::settingsPath(dir.path(), "varkendaleConfigB.ini"), d / "varkendaleConfigB.ini");
}
