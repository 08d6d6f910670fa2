// The shortcuts retune the emulated box: frequency presets, the band panel, a station and a
// memory each reach the tuner with what they hold, and the symbol-rate presets the tuning.

#include "app/control_widgets.h"
#include "app/main_window.h"
#include "app/settings_glue.h"
#include "controls/flat_check_box.h"
#include "controls/gradient_button.h"
#include "emulator/box_state.h"
#include "platform/clock.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace {

class SettingsRetune : public ::testing::Test {
protected:
    platform::VirtualClock clock;
    platform::ScopedClock useClock{clock};
    testsupport::ScopedNotifier notifier;
    testsupport::InstalledBox box{
        testsupport::describedBox("board = 5\nacbus = 0x04\ndevice = Varkendaler A\ndevice = Varkendaler B\n")};
    QTemporaryDir dir;
    std::optional<TfrmMain> window;

    void SetUp() override {
        window.emplace();
        ASSERT_TRUE(window->FormCreate({}));
    }
    // The tuner frequency of the path on socket `socket`.
    int64_t tunerKHz(char socket = 'A') {
        for (const emu::PathState& p : emu::boxState(*box).paths)
            if (p.connected && p.socket == socket)
                return p.tunerKHz;
        return 0;
    }
    ctl::TzGradBtn* button(const QString& name) { return window->control<ctl::TzGradBtn>(name); }
    QString text(const char* name) { return window->control<QLineEdit>(name)->text(); }
};

}  // namespace

TEST_F(SettingsRetune, StartUpTunesFrequencyPresetOne) {
    // 1255000 kHz without LNB offset, less the offset of a low symbol rate (250 kS/s).
    EXPECT_NEAR(tunerKHz(), 1255000, 1000);
    EXPECT_EQ(window->receiverState.FreqRequested, 1255000u);
    EXPECT_EQ(window->settingsGlue->settings().LastFreqPreset, 1);
}

TEST_F(SettingsRetune, PresetsAndTheBandPanelRetune) {
    button("Freq3Btn")->Click();
    EXPECT_EQ(window->receiverState.FreqRequested, 1337000u);
    EXPECT_NEAR(tunerKHz(), 1337000, 1000);
    button("SR5Btn")->Click();
    EXPECT_EQ(window->streamState.SymbolRateKs.load(), 22000);
    // Preset 4: 1788000 kHz with its offset of 10 kHz added.
    button("Freq4Btn")->Click();
    EXPECT_EQ(window->receiverState.FreqRequested, 1788000u);
    EXPECT_NEAR(tunerKHz(), 1788010, 1000);
    // A band channel with an LNB offset of 9750000 kHz below it.
    window->control<ctl::TzcCheckBox>("KeepItcheckbox")->SetChecked(true);
    window->control<QLineEdit>("MskLNBOffset")->setText("09750000");
    if (button("OffsetSignBtn")->Caption() != "-")
        button("OffsetSignBtn")->SetCaption("-");
    button("F61")->Click();
    EXPECT_EQ(text("mskFrequency"), "10498950");
    EXPECT_EQ(window->receiverState.FreqRequested, 10498950u);
    EXPECT_NEAR(tunerKHz(), 10498950 - 9750000, 1000);
    button("SR1")->Click();
    EXPECT_EQ(window->streamState.SymbolRateKs.load(), 2000);
}

TEST_F(SettingsRetune, StationsAndMemoriesRetune) {
    std::ofstream((dir.path() + "/VarkendaleStations.ini").toStdString())
        << "[Station2]\nStation=Test\nFreq=001400000\nSrate=27500\nDVBmode=DVB-S\nFec=3/4\n";
    window->startupState.ExeDir = dir.path();
    window->settingsGlue->ReadRFStationList();
    button("Station2Btn")->Click();
    EXPECT_EQ(window->receiverState.FreqRequested, 1400000u);
    EXPECT_NEAR(tunerKHz(), 1400000, 1000);
    EXPECT_EQ(window->streamState.SymbolRateKs.load(), 27500);

    button("M1writeBtn")->Click();
    button("Freq2Btn")->Click();
    EXPECT_NEAR(tunerKHz(), 1280000, 1000);
    button("M1setupBtn")->Click();
    EXPECT_EQ(window->receiverState.FreqRequested, 1400000u);
    EXPECT_NEAR(tunerKHz(), 1400000, 1000);
    EXPECT_EQ(window->streamState.SymbolRateKs.load(), 27500);
}
