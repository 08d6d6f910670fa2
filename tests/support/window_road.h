#pragma once
// The window on the emulated box as the program makes it, driven through its controls: the
// box of a board file with more lines, the start-up (or the program's whole start with a
// settings file), typed entries, measurement passes on virtual time, and the window dump.

#include "app/control_widgets.h"
#include "app/main_window.h"
#include "app/quality_glue.h"
#include "app/receiver_glue.h"
#include "app/settings_glue.h"
#include "app/ui_dump.h"
#include "controls/comp_canvas.h"
#include "controls/gradient_button.h"
#include "emulator/box_files.h"
#include "platform/clock.h"
#include "stream/ts_reader.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"
#include "support/test_thread_clock.h"
#include "support/typing.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace testsupport {

inline std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testsupport

class WindowRoad : public ::testing::Test {
protected:
    void TearDown() override { close(); }

    // The window started on the box of a board file with more lines (carriers, schedule).
    void open(const std::string& boxFile, const std::string& lines) {
        close();
        installed.emplace(testsupport::describedBox(testsupport::fileText(boxFilePath(boxFile)) + lines));
        window.emplace();
        ASSERT_TRUE(window->FormCreate({}));
        // The choices the settings make at start-up.
        setItem("Select2ModRg", 0);  // blind
        setItem("FecSQPSKrg", 0);    // all code rates
    }
    // The window started as the program starts it: the settings file of the program's directory
    // (`settings`, the sample's defaults when empty) and the first show.
    void openLikeTheProgram(const std::string& boxFile, const std::string& lines, const std::string& settings) {
        close();
        installed.emplace(testsupport::describedBox(testsupport::fileText(boxFilePath(boxFile)) + lines));
        window.emplace();
        ASSERT_TRUE(window->FormCreate({}));
        if (!settings.empty()) {
            std::ofstream((settingsDir.path() + "/VarkendaleConfig.ini").toStdString()) << settings;
            window->startupState.ExeDir = settingsDir.path();
            window->settingsGlue->FullInitialisation();
        }
        window->FormShow();
    }
    void close() {
        stream::StopGetTSThread();
        window.reset();
        installed.reset();
    }
    void startReader() { ASSERT_TRUE(stream::StartGetTSThread(window->link, window->streamState)); }

    app::ReceiverGlue& glue() { return *window->receiverGlue; }
    void setItem(const char* group, int item) { window->control<app::RadioGroup>(group)->setItemIndex(item); }
    // Types into an edit and presses Enter.
    void type(const char* edit, const QString& text) { testsupport::typeAndEnter(window->control<QLineEdit>(edit), text); }
    // Downlink frequency with the LNB offset below it, then the symbol rate.
    void tuneTo(uint32_t tunerKhz, const char* rateKs) {
        auto* sign = window->control<ctl::TzGradBtn>("OffsetSignBtn");
        if (sign->Caption() != "-")
            sign->OnClick();
        type("MskLNBOffset", QStringLiteral("09750000"));
        type("mskFrequency", QString::asprintf("%08u", tunerKhz + 9'750'000u));
        type("mskSymbolRate", QString::fromLatin1(rateKs));
    }

    // Passes of 100 ms until `done` holds (at most `limit`); the passes run.
    int passUntil(const std::function<bool()>& done, int limit = 30) {
        for (int n = 1; n <= limit; ++n) {
            pass();
            if (done())
                return n;
        }
        return 0;
    }
    void pass() {
        glue().tmrUpdateTimer();
        clock.advance(100'000);
        if (stream::TsReader())  // the reader takes what this time brought
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }

    // The yellow constellation points on zConstell after `ticks` of TmrConstell's sampler and a
    // pass (the drawing follows the pass).
    int constellationPoints(int ticks = 32) {
        auto& quality = dynamic_cast<app::QualityGlue&>(*window->qualityDisplays);
        for (int t = 0; t < ticks; ++t)
            quality.panel().constellationTick();
        pass();
        QCoreApplication::processEvents();
        const ctl::DrawingSurface* surface = ctl::DrawingSurface::Find(window->control<QWidget>("zConstell"));
        int n = 0;
        if (surface)
            for (int y = 0; y < surface->Image().height(); ++y)
                for (int x = 0; x < surface->Image().width(); ++x)
                    n += surface->Image().pixelColor(x, y) == QColor(0xFF, 0xFF, 0x00);
        return n;
    }

    QJsonObject control(const char* name) {
        return app::buildUiDump(*window, window->dumpState()).object()["controls"].toObject()[name].toObject();
    }
    bool lit(const char* led) { return control(led)["value"].toObject()["lit"].toBool(); }
    QString text(const char* name) { return control(name)["text"].toString(); }
    bool locked() { return lit("LedCar_lock") && lit("LedLockDefinitif") && lit("LedViterbiOuLDPC"); }

    QTemporaryDir settingsDir;
    testsupport::TestThreadClock clock;
    platform::ScopedClock useClock{clock};
    testsupport::ScopedNotifier notifier;
    std::optional<testsupport::InstalledBox> installed;
    std::optional<TfrmMain> window;
};
