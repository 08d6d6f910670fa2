// The frequency and symbol-rate presets, the band panel's buttons, the station file and the
// tuning memories as plain data.

#include "app/presets.h"
#include "app/station_list.h"
#include "app/tuning_memory.h"

#include <gtest/gtest.h>

using app::IniFile;

// Reading an empty IniFile yields the default settings, including the frequency presets. Here the
// third argument of frequencyPresetSteps keeps the offset and the fourth says whether the LNB
// group is enabled.
TEST(Presets, FrequencyPresetSteps) {
    const app::TIniSettings defaults = app::readMainSettings(IniFile{});
    const auto& presets = defaults.FrequencyPresets;

    const app::FrequencyPresetSteps p4 = app::frequencyPresetSteps(presets[3], 4, false, true);
    // The last preset recorded is not always the preset's own number: preset 6 gives 1, and
    // lastFreqPresetOf maps 8 to 3.
    EXPECT_EQ(p4.lastPreset, 4);
    EXPECT_EQ(p4.offsetSign, "+");
    // Offset and frequency come back padded to eight digits.
    EXPECT_EQ(p4.offsetText, "00000010");
    EXPECT_EQ(p4.frequencyText, "01788000");
    EXPECT_FALSE(p4.doppler);
    EXPECT_EQ(p4.fplugItem, 0);
    EXPECT_EQ(p4.lnbItem, 0);
    EXPECT_EQ(p4.toneItem, 0);

    const app::FrequencyPresetSteps p6 = app::frequencyPresetSteps(presets[5], 6, false, true);
    EXPECT_EQ(p6.lastPreset, 1);
    EXPECT_EQ(p6.offsetSign, "-");  // an offset of 0 takes "-"
    EXPECT_EQ(p6.frequencyText, "01255000");
    EXPECT_EQ(app::lastFreqPresetOf(8), 3);

    // "keep it" leaves the offset and its sign; a disabled LNB group ignores the voltage.
    app::FrequencyPreset p{"10491500", "-9750000", "yes", "QO-100", "B", "18", "TS"};
    const app::FrequencyPresetSteps kept = app::frequencyPresetSteps(p, 2, true, false);
    // With the offset kept, the offset fields come back empty, so those controls are left alone. A
    // disabled LNB group leaves lnbItem empty as well.
    EXPECT_FALSE(kept.offsetSign);
    EXPECT_FALSE(kept.offsetText);
    EXPECT_FALSE(kept.lnbItem);
    EXPECT_TRUE(kept.doppler);
    // "B" selects item 1 and "TS" selects item 2, while "yes" turns the doppler flag on.
    EXPECT_EQ(kept.fplugItem, 1);
    EXPECT_EQ(kept.toneItem, 2);
    const app::FrequencyPresetSteps negative = app::frequencyPresetSteps(p, 2, false, true);
    EXPECT_EQ(negative.offsetSign, "-");
    // "-9750000" splits into the sign "-" and the padded magnitude "09750000". With the group
    // enabled, "18" selects item 2.
    EXPECT_EQ(negative.offsetText, "09750000");
    EXPECT_EQ(negative.lnbItem, 2);

    // A value that is not a number stops after the offset.
    p.Value = "1255 MHz";
    // The offset is still produced, but the frequency is not, because the value is not a number.
    const app::FrequencyPresetSteps stopped = app::frequencyPresetSteps(p, 1, false, true);
    EXPECT_TRUE(stopped.offsetText);
    EXPECT_FALSE(stopped.frequencyText);
}

TEST(Presets, SymbolRatesAndTheBandPanel) {
    struct Case {
        const char* value;
        std::optional<QString> text;
    };
    // Every preset shows its whole number (70000 does not wrap to 04464 on preset 1).
    for (const Case& c : {Case{"0250", "00250"}, Case{"22000", "22000"}, Case{"70000", "70000"},
                          Case{"x", std::nullopt}, Case{"", std::nullopt}}) {
        SCOPED_TRACE(c.value);
        // Numeric values are padded to five digits, so "0250" becomes "00250". A value that is not
        // a number gives no text.
        EXPECT_EQ(app::symbolRatePresetText({c.value, "SR"}), c.text);
    }
    // The five-digit band value follows "104", so 91375 becomes 10491375.
    EXPECT_EQ(app::bandFrequencyText("98950"), "10498950");
    EXPECT_EQ(app::bandFrequencyText("91375"), "10491375");
    EXPECT_FALSE(app::bandFrequencyText("X"));
    EXPECT_EQ(app::bandSymbolRateText("33"), "00033");
    EXPECT_EQ(app::bandSymbolRateText("2000"), "02000");
}

// Section [stationN] fills row N-1, whatever the case of the section name. The [NIMtype] section
// sets column 0, and every field not given takes its default.
TEST(StationList, DefaultsAndPartialSections) {
    const app::StationTable t = app::readStationList(IniFile::parse(
        "[station3]\nStation=Beacon\nFreq=010491500\n[Station5]\nStation=\n[NIMtype]\nNIM=Sharp\n"));
    EXPECT_EQ(t[0][0], "Sharp");
    // A station with no section is named by its number in columns 1 and 2.
    EXPECT_EQ(t[0][1], "Station1");
    EXPECT_EQ(t[0][2], "Station1");
    EXPECT_EQ(t[2][2], "Beacon");
    EXPECT_EQ(t[2][3], "010491500");
    EXPECT_EQ(t[2][4], "000000000");
    EXPECT_EQ(t[2][6], "00250");
    EXPECT_EQ(t[2][7], "DVB-S2");
    EXPECT_EQ(t[2][9], "5/6");
    EXPECT_EQ(t[2][14], "Off");
    EXPECT_EQ(t[2][15], "auto");
    EXPECT_EQ(t[2][19], "auto");
    // A key that is present but empty is kept as empty and does not take the default name.
    EXPECT_EQ(t[4][2], "");  // present and empty
    EXPECT_EQ(t[9][1], "Station10");

    // Without any file, every row takes the default NIM and frequency.
    const app::StationTable none = app::readStationList(IniFile{});
    for (const app::TStationRecord& r : none) {
        EXPECT_EQ(r[0], "Serit");
        EXPECT_EQ(r[3], "001255000");
    }
}

TEST(TuningMemory, StoreTakesWhatTheWindowShows) {
    app::MemoryControls c;
    c.ProgramRcvTxt = "Beacon";
    c.mskFrequency = "10491500";
    c.mskSymbolRate = "27500";
    c.WideSRScan = true;
    c.timingLocked = true;
    c.symbolRateFound = 27'501'600;
    c.DVBmodeRg = 2;
    c.DemodStateTxt = "DVB-S2";
    c.FecTxt = "3/4";
    c.FplugChoiceRg = 1;
    c.RgLNB = 2;
    c.Rg22kHz = 1;
    c.ChoixCodecVideo = 1;
    c.ChoixCodecAudio = 2;
    c.RgFormat = 3;
    app::SoloSetup m;
    m.FEC = "earlier";
    app::MemoriseSoloSetup(m, c);
    EXPECT_EQ(m.NomStation, "Beacon");
    // Because timing is locked, the rate found is stored in kS/s, with 27,501,600 rounding to
    // 27502, and the wide scan is stored as off.
    EXPECT_EQ(m.SR, "27502");  // the rate found, without the wide scan
    EXPECT_EQ(m.widescan, "no");
    EXPECT_EQ(m.DVBmode, "DVB-S2");
    // The FEC text is stored only when DVBmodeRg is 0, so the earlier value stays.
    EXPECT_EQ(m.FEC, "earlier");  // not in DVB-S mode
    // Item 1 stores "B", RgLNB 2 stores "18", and Rg22kHz 1 stores "On".
    EXPECT_EQ(m.Fplug, "B");
    EXPECT_EQ(m.Volt, "18");
    EXPECT_EQ(m.F22kHz, "On");
    EXPECT_EQ(m.CodecVideo, "H264");
    EXPECT_EQ(m.CodecAudio, "AC3");
    EXPECT_EQ(m.VideoFormat, "auto");

    c.timingLocked = false;
    c.DemodStateTxt = "searching";
    c.Rg22kHz = -1;
    app::MemoriseSoloSetup(m, c);
    // Without timing lock, the typed rate and the wide-scan box are stored. With DVBmodeRg 2, the
    // mode follows DemodStateTxt and becomes "Auto" while searching.
    EXPECT_EQ(m.SR, "27500");
    EXPECT_EQ(m.widescan, "yes");
    EXPECT_EQ(m.DVBmode, "Auto");
    EXPECT_EQ(m.F22kHz, "On");  // no item shown: kept

    c.DVBmodeRg = 0;
    // The question-mark text is stored as "All", while "    ERR" is stored exactly as shown.
    c.FecTxt = "   ??????   ";
    app::MemoriseSoloSetup(m, c);
    EXPECT_EQ(m.DVBmode, "DVB-S");
    EXPECT_EQ(m.FEC, "All");
    c.FecTxt = "    ERR";
    app::MemoriseSoloSetup(m, c);
    EXPECT_EQ(m.FEC, "    ERR");
    EXPECT_FALSE(app::itemOfText(m.FEC, app::fecTexts()));  // a recall leaves the code rate
}

TEST(TuningMemory, Items) {
    EXPECT_EQ(app::itemOfText("7/8", app::fecTexts()), 6);
    // Matching is case sensitive, so "dvb-s" finds no item, and formatItem rejects "AUTO".
    EXPECT_EQ(app::itemOfText("dvb-s", app::dvbModeTexts()), std::nullopt);
    EXPECT_EQ(app::formatItem("Auto"), 3);
    EXPECT_EQ(app::formatItem("16/9"), 1);
    EXPECT_FALSE(app::formatItem("AUTO"));
}
