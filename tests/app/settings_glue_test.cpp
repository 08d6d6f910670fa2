// The settings load, the presets, the band panel, the stations, the memories and the program
// list carried into the window's controls, with the handlers of other parts recorded in order.

#include "app/control_widgets.h"
#include "app/main_window.h"
#include "app/panels/movable_panels.h"
#include "app/settings_glue.h"
#include "controls/flat_check_box.h"
#include "controls/gradient_button.h"
#include "controls/rocker_switch.h"
#include "stream/psi_parser.h"
#include "stream/ts_builder.h"
#include "stream/ts_capture.h"
#include "support/qt_printers.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Every key of the main file at a value other than its default.
const char* const EveryKey = R"([Language]
Langue=English
[TSbuffer]
Totalbuffers=20
[Position]
Xposition=100
YPosition=50
DualScreen=yes
[WebMonitoring]
Station_ID=42
ForumPassword=secret
OM_ID=F6XYZABCDE
Locator=JN18DQ
Ville=Brest
DirectionAntenne=South
GainAntennedB=35
GainPreamplidB=18
[SRPresetButtons]
SR1Value=0125
SR1Text=SR125
SR2Value=1500
SR2Text=SR1500
SR3Value=27500
SR3Text=SR27500
[FreqPresetButtons]
Freq1Value=10491500
Freq1Offset=09750000
Freq1Doppler=yes
Freq1Text=QO-100
Freq1Fplug=B
Freq1LNBvoltage=18
Freq1_22kHz=On
Freq2Value=01300000
Freq2Offset=-00000100
Freq2Text=1300 MHz
[NIMcalibration]
Calibration_ppm=-2.5
[Report]
S2_QPSK_adjust=0.5
S2_8PSK_adjust=1
S2_16APSK_adjust=1.5
S2_32APSK_adjust=2
CNRmini_S_12=2.0
CNRmini_S_23=3
CNRmini_S_34=4
CNRmini_S_56=5
CNRmini_S_67=6
CNRmini_S_78=7
[PIDs]
AutoPID=no
[ScanAndLock]
pllcorrection=1
SRscanmode=wide
[modulation]
DVBmode=DVBS2
[WorkingMode]
External_Auto=yes
[VarkendalerV2]
V2LNBmodule=yes
[buttons]
TS=1
dsave_switch=1
web_switch=2
udp_switch=1
record_switch=1
TsErrorBit_switch=1
Expert_switch=1
Video_mode=3
LowSR_switch=1
BBgainAuto_switch=6
[Directshow_Graph]
ReadGRF=no
SaveGRF=yes
AddToROT=yes
[Display]
OLED=yes
Digole=22
)";

// Writes the bytes unchanged under exactly the file name given, so the lookups that ignore letter
// case are exercised by the tests.
void writeFile(const QString& dir, const char* name, const std::string& bytes) {
    std::ofstream((dir + "/" + name).toStdString(), std::ios::binary) << bytes;
}

// Each test builds a fresh main window and drives its settings glue; the handlers of other parts
// are replaced by recorders that log their names into calls.
class SettingsGlueTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString previousDir;
    TfrmMain window;
    // glue refers into window, so window must stay declared before it, because members are built
    // in declaration order.
    app::SettingsGlue& glue = *window.settingsGlue;
    // The names of the recorded handlers, in the order they ran.
    std::vector<std::string> calls;
    // The frequency entry's text each time its handler ran.
    std::vector<QString> tuned;

    void SetUp() override {
        // The tests write their settings files into the temporary directory, and pointing ExeDir
        // there makes the load read those files.
        window.startupState.ExeDir = dir.path();
        // The save switch's data log is written into the current directory.
        previousDir = QDir::currentPath();
        // The current directory belongs to the whole process, so TearDown restores it before the
        // temporary directory is destroyed with the fixture.
        QDir::setCurrent(dir.path());
        app::WindowHandlers& h = glue.handlers;
        // Builds a handler that only appends the given name to calls.
        const auto record = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        h.LangueChangeGB = record("LangueChangeGB");
        // Also captures the frequency entry's text at the moment the handler runs, so the tests
        // can see which frequency each tuning used.
        h.mskFrequencyChange = [this] {
            calls.push_back("mskFrequencyChange");
            tuned.push_back(text("mskFrequency"));
        };
        h.mskSymbolRateChange = record("mskSymbolRateChange");
        h.LowSRonoff = record("LowSRonoff");
        h.DVBmodeRgClick = record("DVBmodeRgClick");
        h.XMLClick = record("XMLClick");
        h.setBoardBaseBandGain = record("setBoardBaseBandGain");
        h.readTunerBandwidth = record("readTunerBandwidth");
    }
    void TearDown() override { QDir::setCurrent(previousDir); }
    // Each accessor finds a control by object name and type through window.control.
    QString text(const char* name) { return window.control<QLineEdit>(name)->text(); }
    QString label(const char* name) { return window.control<QLabel>(name)->text(); }
    int item(const char* name) { return window.control<app::RadioGroup>(name)->itemIndex(); }
    bool flat(const char* name) { return window.control<ctl::TzcCheckBox>(name)->Checked(); }
    int tag(const char* name) { return window.control<app::ImageButton>(name)->tag(); }
    ctl::TzGradBtn* button(const QString& name) { return window.control<ctl::TzGradBtn>(name); }
    // Splits the log on line breaks so that whole lines can be matched.
    QStringList memo1() { return window.Memo1->toPlainText().split('\n'); }
    // A name never recorded gives calls.size(), so in a less-than check a missing later call still
    // passes and a missing earlier call fails.
    size_t indexOf(const std::string& call) { return size_t(std::find(calls.begin(), calls.end(), call) - calls.begin()); }
};

}  // namespace

TEST_F(SettingsGlueTest, EveryKeyCarriedIntoItsControl) {
    writeFile(dir.path(), "varkendaleConfig.ini", EveryKey);
    // With two sockets, Freq1Fplug=B shows as FplugChoiceRg item 1 further down.
    window.chips.BoardType = 5;  // two sockets
    window.chips.ModelPlus = 1;
    // The LNB group starts disabled so the test can show that the load enables it.
    window.control<app::RadioGroup>("RgLNB")->setEnabled(false);
    glue.FullInitialisation();

    // 20 buffers show as 26320 bytes, 1316 bytes each; the default 10 gives 13160 in the next
    // test.
    EXPECT_EQ(label("NbBufferTxt"), "26320 bytes");
    EXPECT_EQ(window.streamState.TotalBuffers.load(), 20);
    // OM_ID has ten characters; the call display shows the first eight.
    EXPECT_EQ(window.control<app::SegmentText>("ILSegmentCALL")->text(), "F6XYZABC");
    EXPECT_EQ(label("Station_IDTxt"), "42");
    EXPECT_EQ(label("LocatorTxt"), "JN18DQ");
    EXPECT_EQ(label("VilleTxt"), "Brest");
    EXPECT_EQ(text("DirAntenne"), "South");
    EXPECT_EQ(text("GainAntenne"), "35");
    EXPECT_EQ(text("GainPreampli"), "18");
    EXPECT_EQ(button("SR3Btn")->Caption(), "SR27500");
    // SR4 is not in the file, so its button keeps the default caption.
    EXPECT_EQ(button("SR4Btn")->Caption(), "SR4000");
    EXPECT_EQ(button("Freq1Btn")->Caption(), "QO-100");
    EXPECT_EQ(button("Freq2Btn")->Caption(), "1300 MHz");
    EXPECT_EQ(window.receiverState.CalibrationPpm, -2.5);
    EXPECT_EQ(glue.settings().converted.S2CnAdjust.apsk32, 2.0);
    EXPECT_EQ(glue.settings().converted.CNRmini[0], "2.0dB");
    EXPECT_TRUE(window.control<ctl::TzcCustomOnOff>("TScroiseBtn")->SwitchOn());
    // ReadGRF=no and SaveGRF=yes become the two playback flags, and AddToROT=yes becomes
    // RegisterGraphInRot 1.
    EXPECT_FALSE(window.playback.UseGrfFile);
    EXPECT_TRUE(window.playback.SaveGrfFile);
    EXPECT_EQ(glue.settings().RegisterGraphInRot, 1);
    for (const char* box : {"autoPllCorrQPSK", "AutoPllCorrQPSK2", "Autopllcorr8PSK", "AutopllcorrAPSK", "WideSRScan"})
        EXPECT_TRUE(flat(box)) << box;
    EXPECT_EQ(tag("WebOnOffBtn"), 1);
    EXPECT_EQ(item("ChoixImage"), 2);
    EXPECT_EQ(tag("RecordOnOffBtn"), 1);
    EXPECT_EQ(item("RgTSerrorBit"), 1);
    EXPECT_EQ(tag("ExpertOnOff"), 1);
    EXPECT_EQ(window.displayState.FormLeftPos, 100);
    EXPECT_EQ(window.displayState.FormTopPos, 50);
    EXPECT_TRUE(window.displayState.DualScreenOn);
    // Video_mode=3 gives display mode 2, the same choice videoModeChoice("3") reports in the file
    // tests.
    EXPECT_EQ(item("RgAffichage"), 2);
    EXPECT_EQ(window.DisplayMode, 2);
    EXPECT_EQ(item("Select2ModRg"), 0);
    // DVBmode=DVBS2 leaves item 1 selected, the last of items 0 then 1 from dvbModeItems.
    EXPECT_EQ(item("DVBmodeRg"), 1);
    EXPECT_TRUE(flat("AutoMsgConfigChk"));
    EXPECT_TRUE(window.control<app::RadioGroup>("RgLNB")->isEnabled());
    EXPECT_EQ(glue.settings().OledOn, 1);
    // Digole=22 still counts as on.
    EXPECT_EQ(glue.settings().DigoleOn, 1);
    EXPECT_FALSE(window.control<QCheckBox>("CboxBBgain")->isChecked());
    // BBgainAuto_switch=6 on board 5 gives slider position 3, half the gain, with the automatic
    // box cleared.
    EXPECT_EQ(window.control<QSlider>("TbarBaseBandGain")->value(), 3);
    // SR1Value=0125 is shown padded to five digits; 125 is below both low-rate limits, so
    // LowSRcheck is set.
    EXPECT_EQ(text("mskSymbolRate"), "00125");
    EXPECT_TRUE(flat("LowSRcheck"));
    // Frequency preset 1, with its offset, sign, Doppler, socket, supply and tone.
    EXPECT_EQ(text("mskFrequency"), "10491500");
    EXPECT_EQ(text("MskLNBOffset"), "09750000");
    // A positive offset shows "+"; the zero offset of the default preset shows "-" in the next
    // test.
    EXPECT_EQ(button("OffsetSignBtn")->Caption(), "+");
    EXPECT_TRUE(flat("DopplerCheckbox"));
    EXPECT_EQ(item("FplugChoiceRg"), 1);
    // Freq1LNBvoltage=18 selects supply item 2.
    EXPECT_EQ(item("RgLNB"), 2);
    EXPECT_EQ(item("Rg22kHz"), 1);
    EXPECT_EQ(glue.settings().LastFreqPreset, 1);
    // The frequency handler ran once during the load, with preset 1's value already in the entry.
    EXPECT_EQ(tuned, std::vector<QString>{"10491500"});
    // With AutoPID=no both PID entries show 65535, and the applied video PID is 0xFFFF.
    EXPECT_EQ(text("mskVideoPid"), "65535");
    EXPECT_EQ(text("mskAudioPid"), "65535");
    EXPECT_EQ(window.playback.AppliedVideoPid, 0xFFFF);
    EXPECT_EQ(tag("SaveOnOffBtn"), 1);
    EXPECT_EQ(glue.settings().ini.AutoPID, "no");

    // The handlers in the order of the load: the manual gain, then the low-rate mode, the DVB
    // mode, the tuning, the reports last.
    EXPECT_LT(indexOf("LangueChangeGB"), indexOf("setBoardBaseBandGain"));
    EXPECT_LT(indexOf("setBoardBaseBandGain"), indexOf("LowSRonoff"));
    EXPECT_LT(indexOf("LowSRonoff"), indexOf("DVBmodeRgClick"));
    EXPECT_LT(indexOf("DVBmodeRgClick"), indexOf("mskFrequencyChange"));
    EXPECT_LT(indexOf("mskFrequencyChange"), indexOf("readTunerBandwidth"));
    EXPECT_EQ(calls.back(), "XMLClick");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "XMLClick"), 2);  // web switch on, and at the end

    const QStringList log = memo1();
    EXPECT_TRUE(log.contains("Calibration ppm: -2.50"));
    EXPECT_TRUE(log.contains("CNRmini_78: 7.00"));
    // The line is matched together with its 18 leading spaces.
    EXPECT_TRUE(log.contains(QString(18, ' ') + "External display detection"));
}

TEST_F(SettingsGlueTest, WithoutAFileTheDefaults) {
    // No file is written, so every control checked below shows a default.
    window.chips.BoardType = 5;
    glue.FullInitialisation();
    const QStringList log = memo1();
    for (const char* line : {"Calibration ppm: 0.00", "AdjustQPSK: 0.00", "Adjust32APSK: 0.00", "CNRmini_12: 1.70",
                             "CNRmini_78: 5.80"})
        EXPECT_TRUE(log.contains(line)) << line;
    EXPECT_EQ(label("NbBufferTxt"), "13160 bytes");
    EXPECT_EQ(window.control<app::SegmentText>("ILSegmentCALL")->text(), "NO-INI");
    EXPECT_EQ(text("mskSymbolRate"), "00250");
    EXPECT_FALSE(flat("LowSRcheck"));  // 250 kS/s is not below 180
    EXPECT_EQ(text("mskFrequency"), "01255000");
    EXPECT_EQ(text("MskLNBOffset"), "00000000");
    EXPECT_EQ(button("OffsetSignBtn")->Caption(), "-");
    EXPECT_EQ(item("DVBmodeRg"), 0);
    EXPECT_EQ(item("Select2ModRg"), 0);
    EXPECT_EQ(tag("WebOnOffBtn"), 0);
    // Board 5: the automatic gain box ends cleared and disabled.
    EXPECT_FALSE(window.control<QCheckBox>("CboxBBgain")->isChecked());
    EXPECT_FALSE(window.control<QCheckBox>("CboxBBgain")->isEnabled());
    EXPECT_EQ(glue.settings().OledOn, 0);
    // Only the final XMLClick runs, because the web switch stays off by default.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "XMLClick"), 1);
}

TEST_F(SettingsGlueTest, ADamagedFileGivesTheDefaultsOfWhatCouldNotBeRead) {
    // The open quote leaves Totalbuffers unreadable and the comma leaves the ppm unreadable; the
    // junk line before the first section must not stop the keys after it.
    std::string bytes = "\x01\x02\xFF\xFE junk\n[TSbuffer]\nTotalbuffers=\"12\n[NIMcalibration]\nCalibration_ppm=1,5\n";
    // This Xposition sits under [buttons], not [Position], and its 100000 digits must add no
    // message of their own.
    bytes += "[buttons]\nXposition=" + std::string(100'000, '7') + "\n";
    bytes += "TsErrorBit_switch=off\n[Position]\nXposition=abc\nYPosition=12\n[WebMonitoring]\nOM_ID=" +
             std::string(100'000, 'A') + "\n";
    // The upper-case name is found only because the lookup ignores letter case.
    writeFile(dir.path(), "VARKENDALECONFIG.INI", bytes);
    glue.FullInitialisation();
    const QStringList log = memo1();
    for (const char* line : {"bad buffer number", "error reading Calibration ppm in varkendaleConfig.ini",
                             "bad value for TSerrorBit_switch in varkendale.ini", "bad value for Xposition in varkendale.ini"})
        EXPECT_EQ(log.count(line), 1) << line;
    // YPosition=12 is valid and taken, so it brings no message.
    EXPECT_FALSE(log.contains("bad value for Yposition in varkendale.ini"));
    EXPECT_EQ(window.streamState.TotalBuffers.load(), 6);
    EXPECT_EQ(window.displayState.FormTopPos, 12);
    // Even a 100000-letter call ends as eight letters.
    EXPECT_EQ(window.control<app::SegmentText>("ILSegmentCALL")->text(), "AAAAAAAA");
    EXPECT_EQ(text("mskFrequency"), "01255000");
}

TEST_F(SettingsGlueTest, PresetsAndTheBandPanel) {
    glue.FullInitialisation();
    // The load itself tuned once; clearing the list keeps only the tunings from the clicks below.
    tuned.clear();
    // Preset 4 brings 01788000 with a positive offset of 10.
    button("Freq4Btn")->Click();
    EXPECT_EQ(tuned, std::vector<QString>{"01788000"});
    EXPECT_EQ(button("OffsetSignBtn")->Caption(), "+");
    EXPECT_EQ(text("MskLNBOffset"), "00000010");
    EXPECT_EQ(glue.settings().LastFreqPreset, 4);
    // "keep it": the offset and its sign stay.
    window.control<ctl::TzcCheckBox>("KeepItcheckbox")->SetChecked(true);
    // With the box checked, the offset from preset 4 stays, while the frequency and LastFreqPreset
    // become 01255000 and 1.
    button("Freq6Btn")->Click();
    EXPECT_EQ(text("MskLNBOffset"), "00000010");
    EXPECT_EQ(text("mskFrequency"), "01255000");
    EXPECT_EQ(glue.settings().LastFreqPreset, 1);

    calls.clear();
    // A symbol-rate preset writes the rate and calls only the symbol-rate handler.
    button("SR5Btn")->Click();
    EXPECT_EQ(text("mskSymbolRate"), "22000");
    EXPECT_EQ(calls, std::vector<std::string>{"mskSymbolRateChange"});

    // The band panel's F61 tunes 10498950 and leaves LastFreqPreset unchanged; SR11 gives the rate
    // 33, padded to 00033.
    button("F61")->Click();
    EXPECT_EQ(tuned.back(), "10498950");
    EXPECT_EQ(glue.settings().LastFreqPreset, 1);
    button("SR11")->Click();
    EXPECT_EQ(text("mskSymbolRate"), "00033");

    // Qt reports a child as visible only while its window is shown, so the panel checks need the
    // window shown.
    window.show();
    EXPECT_FALSE(window.OscarPanel->isVisible());
    button("Oscar100Btn")->Click();
    EXPECT_TRUE(window.OscarPanel->isVisible());
    button("Oscar100Btn")->Click();
    EXPECT_FALSE(window.OscarPanel->isVisible());
    // After being hidden, the panel still keeps its position at 172,168.
    EXPECT_EQ(window.OscarPanel->pos(), QPoint(172, 168));

    // Window shown: symbol-rate preset 3, then 1.
    calls.clear();
    // Each of the two presets fires mskSymbolRateChange once, and the entry ends at preset 1's
    // 00250.
    glue.applyStartSymbolRate();
    EXPECT_EQ(text("mskSymbolRate"), "00250");
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(SettingsGlueTest, StationButtonsHandTheirRecordToTheSoloApplier) {
    // Only Station3 is in the file; the other buttons keep default captions such as Station10.
    writeFile(dir.path(), "varkendalestations.ini", "[Station3]\nStation=Beacon\nFreq=010491500\n");
    std::vector<app::TStationRecord> applied;
    // A station button hands its record to ConfigureSoloStation, which records it here.
    glue.handlers.ConfigureSoloStation = [&applied](const app::TStationRecord& r) { applied.push_back(r); };
    glue.ReadRFStationList();
    EXPECT_EQ(button("Station3Btn")->Caption(), "Beacon");
    EXPECT_EQ(button("Station10Btn")->Caption(), "Station10");
    button("Station3Btn")->Click();
    button("Station3Btn")->Click();
    ASSERT_EQ(applied.size(), 2u);
    // Two clicks hand over equal records, so a click does not change the stored record; field 3
    // holds the Freq text exactly as written.
    EXPECT_EQ(applied[0], applied[1]);
    EXPECT_EQ(applied[0][3], "010491500");
    EXPECT_EQ(applied[0][0], "Serit");
}

TEST_F(SettingsGlueTest, MemoriesStoreRecallAndWithdraw) {
    // One program preset, with AutoPID on, so the recall's effect on AutoPID can be checked.
    writeFile(dir.path(), "VarkendaleConfig.ini", "[PIDs]\nAutoPID=yes\nNbProgramsIni=1\nProgram1=Preset\n");
    glue.FullInitialisation();
    // A memory cannot be recalled before something is stored in it.
    EXPECT_FALSE(button("M2setupBtn")->isEnabled());
    window.control<QLabel>("ProgramRcvTxt")->setText("Beacon");
    window.control<QLabel>("ProviderTxt")->setText("AMSAT");
    window.control<QLineEdit>("mskFrequency")->setText("10491500");
    window.control<QLineEdit>("mskSymbolRate")->setText("01500");
    window.control<QLineEdit>("mskVideoPid")->setText("00256");
    window.control<QLineEdit>("mskAudioPid")->setText("00257");
    window.control<app::RadioGroup>("ChoixCodecVideo")->setItemIndex(1);
    window.control<app::RadioGroup>("DVBmodeRg")->setItemIndex(1);
    window.control<app::RadioGroup>("RgLNB")->setItemIndex(0);
    window.control<app::RadioGroup>("Rg22kHz")->setItemIndex(0);
    // Storing uses the program label as the recall button's tooltip and maps codec item 1 to H264.
    button("M2writeBtn")->Click();
    EXPECT_TRUE(button("M2setupBtn")->isEnabled());
    EXPECT_EQ(button("M2setupBtn")->toolTip(), "Beacon");
    EXPECT_EQ(glue.memory(2).CodecVideo, "H264");

    // Somewhere else, then back.
    window.control<QLineEdit>("mskFrequency")->setText("01255000");
    window.control<app::RadioGroup>("DVBmodeRg")->setItemIndex(0);
    window.control<QLabel>("ProgramRcvTxt")->setText("Other");
    tuned.clear();
    // The recall restores frequency, rate, DVB mode, PIDs and program label, and tunes once
    // through the frequency handler.
    button("M2setupBtn")->Click();
    EXPECT_EQ(tuned, std::vector<QString>{"10491500"});
    EXPECT_EQ(text("mskSymbolRate"), "01500");
    EXPECT_EQ(item("DVBmodeRg"), 1);
    EXPECT_EQ(text("mskVideoPid"), "00256");
    EXPECT_EQ(label("ProgramRcvTxt"), "Beacon");
    EXPECT_EQ(button("program1Btn")->Caption(), "Beacon");
    EXPECT_EQ(button("program1Btn")->EndColor(), QColor(192, 220, 192));
    EXPECT_EQ(glue.programList().ProgramSlots[0].Provider, "AMSAT");
    // The recall switches the AutoPID button off without writing AutoPID back into the settings.
    EXPECT_EQ(tag("AutoPIDbtn"), 0);
    EXPECT_EQ(glue.settings().ini.AutoPID, "yes");  // as before the recall

    // A right click withdraws: no recall until the next store.
    button("M2writeBtn")->OnMouseUp(Qt::RightButton, {}, 1, 1);
    EXPECT_FALSE(button("M2setupBtn")->isEnabled());
    EXPECT_TRUE(button("M2setupBtn")->toolTip().isEmpty());
}

TEST_F(SettingsGlueTest, ProgramPresetsOnTheButtons) {
    writeFile(dir.path(), "VarkendaleConfig.ini",
              "[PIDs]\nNbProgramsIni=2\nProgram1=ABCDEF@HB9\nPIDVideo1=256\nPIDaudio1=257\nCodecVideo1=H264\n"
              "Program2=SixteenCharsLong\nCodecVideo2=Mpeg2\n");
    glue.FullInitialisation();
    // Resetting the program choice sets the video codec to Mpeg2 and raises AnalysisResetRequest.
    glue.resetProgramChoice();
    EXPECT_EQ(window.playback.VideoCodec, "Mpeg2");
    EXPECT_EQ(glue.programList().AnalysisResetRequest, 1);
    EXPECT_TRUE(button("program1Btn")->isEnabled());
    // The caption keeps only the part before "@", cut to ten characters, so "SixteenCharsLong"
    // becomes "SixteenCha".
    EXPECT_EQ(button("program1Btn")->Caption(), "ABCDEF");
    EXPECT_EQ(button("program2Btn")->Caption(), "SixteenCha");
    EXPECT_EQ(button("program2Btn")->EndColor(), QColor(166, 202, 240));
    // Only two presets are given, so the third program button stays disabled.
    EXPECT_FALSE(button("program3btn")->isEnabled());
    EXPECT_EQ(glue.programList().ProgramSlots[1].Provider, "init");

    button("program1Btn")->Click();
    // A click writes the PIDs padded to five digits, sets the playback PID to 256, and shows the
    // full name, "@" part included, in ProgramRcvTxt.
    EXPECT_EQ(text("mskVideoPid"), "00256");
    EXPECT_EQ(text("mskAudioPid"), "00257");
    EXPECT_EQ(window.playback.VideoPid, 256);
    EXPECT_EQ(item("ChoixCodecVideo"), 1);
    EXPECT_EQ(label("CodecTxt"), "SH264 + MPA");
    EXPECT_EQ(label("ProgramRcvTxt"), "ABCDEF@HB9");
}

TEST_F(SettingsGlueTest, TheAnalysisListsTheProgramsAndChoosesTheFirst) {
    glue.FullInitialisation();
    window.control<app::ImageButton>("AutoPIDbtn")->setTag(1);
    // Tag 1 on the AutoPID button makes the switch handler start the PID search before any block
    // arrives.
    glue.ButtonGetPidSwitched();
    stream::StreamState& st = window.streamState;
    st.AnalysisMax.store(100);
    // A PAT, two PMTs and the SDT in captured blocks.
    std::vector<tsb::Packet> packets;
    const auto add = [&packets](uint16_t pid, const tsb::Bytes& s) {
        for (const tsb::Packet& p : tsb::packets(pid, s))
            packets.push_back(p);
    };
    // Program 1's PMT is on PID 0x100 and program 2's on 0x200.
    add(0, tsb::pat({{1, 0x100}, {2, 0x200}}));
    // Stream types 0x1B (H.264 video) and 0x0F (AAC audio) sit on 0x101 and 0x102, that is 257 and
    // 258; program 2 has 0x02 MPEG-2 video on 0x201 and 0x03 MPEG-1 audio.
    add(0x100, tsb::pmt(1, 0x101, {{0x1B, 0x101, {}}, {0x0F, 0x102, {}}}));
    add(0x200, tsb::pmt(2, 0x201, {{0x02, 0x201, {}}, {0x03, 0x202, {}}}));
    add(0x11, tsb::sdt({{1, tsb::serviceDescriptor(1, "AMSAT", "Beacon")}, {2, tsb::serviceDescriptor(1, "DL", "Mpeg")}}));
    // Null packets pad the last block, so each capture receives a whole block.
    while (packets.size() % stream::TsPacketsPerBlock)
        packets.push_back(tsb::nullPacket());
    for (size_t i = 0; i < packets.size(); i += stream::TsPacketsPerBlock) {
        stream::TsBlock block;
        for (size_t k = 0; k < stream::TsPacketsPerBlock; ++k)
            std::copy(packets[i + k].begin(), packets[i + k].end(), block.begin() + k * stream::TsPacketSize);
        // Each block goes through the capture twice, and the analysis still reports two programs.
        stream::CaptureBlock(st, block.data());
        stream::CaptureBlock(st, block.data());
    }
    window.control<app::ImageLed>("LedGetTSthreadON")->setTag(1);
    window.control<app::ImageLed>("LedViterbiOuLDPC")->setTag(1);
    glue.AnalyseDVBTimer();

    const QStringList memo = window.Memo2->toPlainText().split('\n');
    EXPECT_EQ(memo.value(0), QString::fromUtf8("nombre de programmes trouvés: 2"));  // the default language
    EXPECT_TRUE(memo.contains("Program2: Mpeg"));
    EXPECT_EQ(button("program1Btn")->Caption(), "Beacon");
    EXPECT_EQ(button("program2Btn")->Caption(), "Mpeg");
    EXPECT_TRUE(button("program2Btn")->isEnabled());
    // Program 1 is chosen: 0x101 and 0x102 appear as 00257 and 00258, and H.264 and AAC select
    // codec items 1.
    EXPECT_EQ(text("mskVideoPid"), "00257");
    EXPECT_EQ(text("mskAudioPid"), "00258");
    EXPECT_EQ(item("ChoixCodecVideo"), 1);
    EXPECT_EQ(item("ChoixCodecAudio"), 1);
    EXPECT_EQ(label("ProgramRcvTxt"), "Beacon");
    EXPECT_EQ(tag("AutoPIDbtn"), 0);  // finished
    EXPECT_EQ(st.AnalysisCaptureOn.load(), 0);

    button("program2Btn")->Click();
    // Program 2's video PID 0x201 is 513, and MPEG-2 video selects codec item 0.
    EXPECT_EQ(text("mskVideoPid"), "00513");
    EXPECT_EQ(item("ChoixCodecVideo"), 0);
}

TEST_F(SettingsGlueTest, TheAnalysisGivesUpAfterTwentyTwoTicks) {
    glue.FullInitialisation();
    window.control<app::ImageButton>("AutoPIDbtn")->setTag(1);
    glue.ButtonGetPidSwitched();
    window.control<app::ImageLed>("LedGetTSthreadON")->setTag(1);
    // With no blocks captured, each of the first 21 ticks only logs a wait and keeps the search
    // on.
    for (int i = 0; i < 21; ++i)
        glue.AnalyseDVBTimer();
    EXPECT_EQ(tag("AutoPIDbtn"), 1);
    // The 22nd tick gives up, logs the failure and switches the search off.
    glue.AnalyseDVBTimer();
    const QStringList memo = window.Memo2->toPlainText().split('\n');
    EXPECT_EQ(memo.count("waiting for PAT or PMT ...."), 21);
    EXPECT_EQ(memo.back(), "We don't have found all programs");
    EXPECT_EQ(tag("AutoPIDbtn"), 0);
}
