/*
 * A fixture for bringing up emulated boxes. BringUpTest installs the default box in SetUp and
 * builds chip state over its link. installBox swaps in another box, resets the receiver values and
 * sets the model flags. startModule and resetModule then run the receiver's start-up or reset
 * against the recording host, the chip state and the receiver state. RecordingHost logs each
 * window request by name, in order, keeps the last values passed to it, and gathers log lines in
 * its memo. StartedBoardTest adds a started board and a second memo for later handler output.
 */
#pragma once
// An emulated box of a board (a box file or a description) with fresh chip and receiver
// state, the model flags read from it as the start-up reads them, and a host that records
// what the window would be asked to do.

#include "emulator/box_files.h"
#include "hardware/box_fixture.h"
#include "hardware/chip_state.h"
#include "hardware/model_flags.h"
#include "receiver/module_startup.h"
#include "receiver/receiver_state.h"
#include "stream/stream_state.h"
#include "support/hook_standins.h"

#include <optional>

struct RecordingHost : testsupport::QuietModuleHost {
    QStringList memo;
    std::vector<std::string> calls;
    // Runs after the name is recorded, so a test can act at one exact point in the start-up or
    // reset sequence.
    std::function<void(const std::string&)> onCall;
    // The answer stopReaderThread gives; set it to false to have the reset meet a reader that does
    // not stop.
    bool readerStops = true;

    void call(const std::string& name) {
        calls.push_back(name);
        if (onCall)
            onCall(name);
    }
    void log(const QString& line) override { memo << line; }
    void hideWindow() override { call("hideWindow"); }
    void showModuleTexts(const receiver::ModuleTexts& t) override {
        call("showModuleTexts");
        texts = t;
    }
    void prepareFrontEnd(const receiver::FrontEndLayout&, bool) override { call("prepareFrontEnd"); }
    void setNimName(const QString& name) override {
        call("setNimName");
        nimName = name;
    }
    void showLnaReading(std::optional<double> gain) override {
        call("showLnaReading");
        lnaGain = gain;
    }
    void initLeds() override { call("initLeds"); }
    void switchLnbSupplyOff() override { call("switchLnbSupplyOff"); }
    // Unlike the other recorded calls, this one changes chip and receiver state: it applies the
    // low symbol rate clock with false.
    void lowSymbolRateSwitch(hw::ChipState& chips, receiver::ReceiverState& rx) override {
        call("lowSymbolRateSwitch");
        receiver::applyLowSymbolRateClock(chips, rx, false);
    }
    void chooseSearchAlgorithm() override { call("chooseSearchAlgorithm"); }
    void showTunerControls(const receiver::TunerControls& c) override {
        call("showTunerControls");
        controls = c;
    }
    // The start-up and reset paths record different names, so a test can tell which path asked for
    // the settings.
    void demodulatorSettingsBeforeTs(bool startup) override {
        call(startup ? "demodulatorSettingsBeforeTs(start-up)" : "demodulatorSettingsBeforeTs(reset)");
    }
    void demodulatorSettingsAfterTs(bool startup) override {
        call(startup ? "demodulatorSettingsAfterTs(start-up)" : "demodulatorSettingsAfterTs(reset)");
    }
    void stopConstellationThread() override { call("stopConstellationThread"); }
    bool stopReaderThread() override {
        call("stopReaderThread");
        return readerStops;
    }
    void enableUpdateTimer() override { call("enableUpdateTimer"); }
    void restoreLnbSupply() override { call("restoreLnbSupply"); }
    void showDemodMode() override { call("showDemodMode"); }
    void applySettingsAndPresets() override { call("applySettingsAndPresets"); }
    void resumeDisplays() override { call("resumeDisplays"); }
    void showExpertLayout() override { call("showExpertLayout"); }
    void startReaderThread() override { call("startReaderThread"); }

    receiver::ModuleTexts texts;
    QString nimName;
    std::optional<double> lnaGain;
    receiver::TunerControls controls;
};

class BringUpTest : public EmulatedBoxTest {
protected:
    void SetUp() override {
        install(emu::defaultBox());
        chipState.emplace(link());
    }
    void TearDown() override {
        // The chip state is dropped before the base class tears the emulated box down.
        chipState.reset();
        EmulatedBoxTest::TearDown();
    }

    // Installs the box of a file or a description text, with the model flags it gives.
    void installBox(const std::string& fileOrText) {
        // The chip state is dropped before the box is replaced and is built again over the new
        // link further down.
        chipState.reset();
        rx = receiver::ReceiverState{};
        emu::BoxDescription d;
        std::string error;
        // Text without '=' is taken as a box file name, so "board.box" is loaded from its path;
        // text like "chip=demod" is parsed as a description.
        const bool ok = fileOrText.find('=') == std::string::npos ? emu::loadBoxDescription(boxFilePath(fileOrText), d, error)
                                                                  : emu::parseBoxDescription(fileOrText, d, error);
        ASSERT_TRUE(ok) << error;
        install(d);
        hw::FtdiLink& l = link();
        // A description with no devices leaves the FTDI description empty. Otherwise the last
        // device's description is used.
        l.FtDescription = d.devices.empty() ? std::string() : d.devices.back().description;
        chipState.emplace(l).setModelFlags(
            hw::recogniseModel(hw::ReadGpioHigh(l), l.FtDescription, [&l] { return hw::ReadGpioLow(l); }));
    }

    // The module of the installed box, and the receiver's values.
    hw::ChipState& chips() { return *chipState; }
    bool startModule() { return receiver::runModuleStartup(host, chips(), rx); }
    void resetModule() { receiver::ResetNIMClick(host, chips(), rx, streamState); }

    emu::DemodulatorModel& demodModel() { return *emu::demodulatorOf(*box); }
    template <typename Model>
    Model& chip(uint8_t address) {
        return *emu::chipAt<Model>(*box, address);
    }

    RecordingHost host;
    std::optional<hw::ChipState> chipState;
    receiver::ReceiverState rx;
    stream::StreamState streamState;
};

// A board's box file brought up to the end of the module start-up, with a memo for the handlers' lines.
class StartedBoardTest : public BringUpTest {
protected:
    void startBoard(const std::string& file) {
        installBox(file);
        ASSERT_TRUE(startModule());
        // Clearing the memo leaves only the lines that handlers write after the start-up.
        memo.clear();
    }
    // This sink writes to the fixture's own memo, not to host.memo, which collects the host's log
    // lines.
    receiver::LogSink log = [this](const QString& line) { memo << line; };
    QStringList memo;
};
