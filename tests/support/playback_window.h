// A window started as the program starts it on the emulated box (board 5) and left to run in
// real time, playing the carriers a test describes: the base of the playback tests through the
// window.
#pragma once

#include "app/main_window.h"
#include "app/settings_glue.h"
#include "emulator/box_files.h"
#include "stream/playback_support.h"
#include "stream/ts_reader.h"
#include "stream/video_panel.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"
#include "support/typing.h"

#include <QLineEdit>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace testsupport {

// A DVB-S2 carrier of normal frames without pilots, QPSK 2/3, playing a playback fixture.
inline std::string playbackCarrierLine(uint32_t khz, int rateKs, const std::string& fixture) {
    return "carrier = " + std::to_string(khz) + ", " + std::to_string(rateKs) + ", DVB-S2, 2/3 QPSK, 10, -50, " +
           testdata::fixture(playtest::playbackFixture(fixture)) + "\nframe = normal\npilots = off\n";
}

class PlaybackWindow : public ::testing::Test {
protected:
    void SetUp() override { qputenv("VARKENDALE_AUDIO_SINK", "fakesink"); }
    void TearDown() override {
        stream::StopGetTSThread();
        window.reset();
        installed.reset();
        qunsetenv("VARKENDALE_AUDIO_SINK");
    }

    // The program's start on board 5 with `lines` added to its box, preset 1 at 1255 MHz with
    // the symbol rate `rateKs` in DVB-S2; the window shown (the first show starts the passes
    // and the reader).
    void startWindow(const std::string& lines, int rateKs) {
        installed.emplace(describedBox(boxFileText("board5.box") + lines));
        window.emplace();
        ASSERT_TRUE(window->FormCreate({}));
        std::ofstream((settingsDir.path() + "/VarkendaleConfig.ini").toStdString())
            << "[SRPresetButtons]\nSR1Value=" << QString::asprintf("%04d", rateKs).toStdString()
            << "\n[modulation]\nDVBmode=DVBS2\n";
        window->startupState.ExeDir = settingsDir.path();
        window->settingsGlue->FullInitialisation();
        window->show();
    }

    stream::VideoPanel& panel() { return *window->pnlVideo; }
    void type(const char* edit, const QString& text) { typeAndEnter(window->control<QLineEdit>(edit), text); }

    QTemporaryDir settingsDir;
    ScopedNotifier notifier;
    std::optional<InstalledBox> installed;
    std::optional<TfrmMain> window;
};

}  // namespace testsupport
