/*
 * Runs the module bring-up in one fixed order at program start and again for the Reset NIM button:
 * detection, demodulator set-up list, tuner probe, front end, clock, search algorithm, tuner
 * sliders, then TS output. The host supplies the window's side of each step. Start-up and reset
 * share three helpers that take a startup flag for the steps only one of them does. The reset also
 * stops the threads before the bring-up, then reapplies the settings and presets and restarts the
 * reader thread.
 */
#include "receiver/module_startup.h"

#include "hardware/boards.h"
#include "hardware/chip_state.h"
#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"
#include "platform/notifier.h"
#include "receiver/module_bringup.h"
#include "receiver/receiver_state.h"
#include "stream/stream_state.h"

#include <algorithm>

namespace receiver {
namespace {

// Tuner initialisation and, on a board with LNA sockets, the LNA probe (which may make
// board 5 a board 6).
void bringUpFrontEnd(ModuleHost& host, hw::ChipState& chips, const LogSink& log, bool startup) {
    // Board type 0 yields no layout, so the window's controls stay as they are.
    if (const auto layout = frontEndLayout(chips.BoardType))
        host.prepareFrontEnd(*layout, startup);
    // Only boards that list an LNA variant probe for LNAs.
    const bool probesLnas = chips.board().boardWithLnas != 0;
    // The reset looks for the LNAs before it initialises the tuner, the start-up after.
    if (!startup) {
        if (probesLnas)
            detectLNA(chips, log);
        initialiseTuners(chips, log);
        return;
    }
    initialiseTuners(chips, log);
    if (!probesLnas)
        return;
    detectLNA(chips, log);
    const hw::BoardFacts& board = chips.board();
    // The NIM name is chosen after detectLNA because the probe may have switched the board.
    host.setNimName(QString::fromLatin1(chips.ModelPro ? board.lnaNimNamePro : board.lnaNimName));
    if (board.lnasFitted) {
        InitLnas(chips, log);
        host.showLnaReading(readActiveLnaGain(chips, host.socketBChosen()));
    }
}

// Gain and bandwidth from the sliders; at start-up also the STV6120's paths.
void applyTunerSliders(ModuleHost& host, hw::ChipState& chips, ReceiverState& rx, const LogSink& log, bool startup) {
    // Without a layout, FrontEndLayout's defaults are passed to the host.
    TunerControls controls = host.tunerControls(frontEndLayout(chips.BoardType).value_or(FrontEndLayout{}));
    const hw::BoardFacts& board = chips.board();
    if (startup && board.socketChoice)
        host.enableSocketChoice();
    // The RF-path set-up runs only at start-up and only for tuners that have rfPaths.
    if (startup && board.tuner && board.tuner->rfPaths) {
        setSTV6120RFinputPath(chips, controls);
        setSTV6120LNAandBandPath(chips, controls, log);
    }
    setBaseBandGain(chips, controls, log);
    setBandWidth(chips, rx, controls, log);
    host.showTunerControls(controls);
}

void demodulatorSettings(ModuleHost& host, hw::ChipState& chips, bool startup) {
    host.demodulatorSettingsBeforeTs(startup);
    // The error-bit choice is read between the host's two halves, so it takes effect as the window
    // holds it at that moment.
    InitSTV0903TS(chips, host.tsErrorBitFirstItem());
    host.demodulatorSettingsAfterTs(startup);
}

}  // namespace

bool runModuleStartup(ModuleHost& host, hw::ChipState& chips, ReceiverState& rx) {
    const LogSink log = [&host](const QString& line) { host.log(line); };
    // Cleared so that a detection which identifies nothing leaves no board type from an earlier
    // run.
    chips.BoardType = 0;
    if (!DetectDemodulateur(chips, rx, log)) {
        platform::showMessage(QStringLiteral("NIM not detected, we quit"), platform::MessageIcon::Error);
        host.hideWindow();
        return false;
    }

    const hw::ModelFlags flags = chips.modelFlags();
    const ModuleTexts texts = moduleTexts(chips.BoardType, flags, chips.link.FtDescription);
    if (texts.memoLine)
        log(*texts.memoLine);
    // A board that needs a model flag is refused unless the bridge reports plus, named or pro.
    if (chips.board().needsModelFlag && !flags.plus && !flags.named && !flags.pro) {
        platform::showMessage(QStringLiteral("Hardware incompatible, we quit"), platform::MessageIcon::Error);
        host.hideWindow();
        return false;
    }
    host.showModuleTexts(texts);
    host.showSplash(texts.splash);

    InitDemod(chips, log);
    log(separatorLine());
    detectsynthetiseur(chips, log);
    bringUpFrontEnd(host, chips, log, true);

    host.initLeds();
    host.switchLnbSupplyOff();
    host.lowSymbolRateSwitch(chips, rx);
    if (chips.board().demodTunerControl)
        EcritSTV0903TunerFreq1255MhzBW10Mhz(chips);
    host.chooseSearchAlgorithm();
    applyTunerSliders(host, chips, rx, log, true);
    demodulatorSettings(host, chips, true);
    return true;
}

void ResetNIMClick(ModuleHost& host, hw::ChipState& chips, ReceiverState& rx, stream::StreamState& streamState) {
    const LogSink log = [&host](const QString& line) { host.log(line); };
    host.stopConstellationThread();
    // If the reader thread will not stop within its wait, the reset is abandoned before the module
    // is touched.
    if (!host.stopReaderThread())
        return;
    host.enableUpdateTimer();
    hw::DelayMicroseconds(5'000);
    hw::ResetNim(chips.link);
    hw::DelayMicroseconds(10'000);

    // The result is ignored: the reset carries on with whatever detection left set.
    DetectDemodulateur(chips, rx, log);
    // The reset pulses switched the LNB supply off while the window still shows it on.
    host.restoreLnbSupply();
    InitDemod(chips, log);
    log(separatorLine());
    detectsynthetiseur(chips, log);
    bringUpFrontEnd(host, chips, log, false);

    host.lowSymbolRateSwitch(chips, rx);
    if (chips.board().demodTunerControl && !EcritSTV0903TunerFreq1255MhzBW10Mhz(chips))
        log(QStringLiteral(" problem writing freq in STV0903"));
    host.chooseSearchAlgorithm();
    applyTunerSliders(host, chips, rx, log, false);
    demodulatorSettings(host, chips, false);

    // SymbolRate := 4000000 S/s (the presets below set it again).
    streamState.SymbolRateKs = 4'000;
    host.showDemodMode();
    host.applySettingsAndPresets();
    host.resumeDisplays();
    host.showExpertLayout();
    // The presets above may have changed SymbolRateKs; at 4000 this gives 1000, and the 9360 cap
    // applies only from 37440 upwards.
    streamState.AnalysisMax = static_cast<uint16_t>(std::min<int32_t>(streamState.SymbolRateKs / 4, 9360));
    // The reader thread was freed above; without it the stream would stay dead.
    host.startReaderThread();
}

}  // namespace receiver
