#pragma once
// The window as the program starts it on the emulated box (board 5) with one carrier at
// 1255 MHz playing a stream file, and settings that make it lock that carrier.

#include "app/main_window.h"
#include "app/settings_glue.h"
#include "emulator/box_description.h"
#include "stream/ts_udp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QThread>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace benchwindow {

struct Carrier {
    int rateKs;
    const char* standard;  // "DVB-S" or "DVB-S2"
    const char* rate;      // code rate or MODCOD
    bool wideScan;
};

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Board 5 with the carrier (C/N 12 dB, -45 dBm) playing `streamFile`.
inline std::optional<emu::BoxDescription> boxWith(const Carrier& c, const std::string& streamFile) {
    const bool s2 = std::string(c.standard) == "DVB-S2";
    const std::string box = fileText(std::filesystem::path(VK_SOURCE_DIR) / "emulator" / "boxes" / "board5.box") +
                            "carrier = 1255000, " + std::to_string(c.rateKs) + ", " + c.standard + ", " + c.rate +
                            ", 12, -45, " + streamFile + "\n" + (s2 ? "frame = normal\npilots = off\n" : "");
    emu::BoxDescription description;
    std::string error;
    if (!emu::parseBoxDescription(box, description, error)) {
        std::fprintf(stderr, "box refused: %s\n", error.c_str());
        return std::nullopt;
    }
    return description;
}

// Writes the settings into `dir` and starts `window` with them (the TS-over-UDP output on
// or off).
inline bool startWindow(TfrmMain& window, const QString& dir, const Carrier& c, bool udp) {
    std::ofstream((dir + "/VarkendaleConfig.ini").toStdString())
        << "[SRPresetButtons]\nSR1Value=" << QString::asprintf("%04d", c.rateKs).toStdString()
        << "\n[modulation]\nDVBmode=" << (std::string(c.standard) == "DVB-S2" ? "DVBS2" : "DVBS")
        << "\n[ScanAndLock]\nSRscanmode=" << (c.wideScan ? "wide" : "narrow")
        << "\n[buttons]\nudp_switch=" << (udp ? 1 : 0) << "\n";
    if (!window.FormCreate({}))
        return false;
    window.startupState.ExeDir = dir;
    window.settingsGlue->FullInitialisation();
    // The start's TS-over-UDP steps, with these settings.
    stream::InitTS_UDP(window.udpSettings);
    window.settingsGlue->applyUdpSwitch();
    window.show();
    return true;
}

// Runs the event loop until `done` holds, at most `timeoutMs`.
inline void pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

}  // namespace benchwindow
