#include "receiver/module_startup.h"

#include "hardware/boards.h"
#include "hardware/chip_state.h"
#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"
#include "hardware/model_flags.h"
#include "platform/notifier.h"
#include "receiver/module_bringup.h"
#include "receiver/receiver_state.h"
#include "stream/stream_state.h"

#include <algorithm>

namespace receiver {
namespace {

hw::ModelFlags currentModelFlags() {
    return {hw::ModelPlus != 0, hw::ModelNamed != 0, hw::ModelPro != 0, hw::ModelPro2 != 0};
}

// Tuner initialisation and, on a board with LNA sockets, the LNA probe (which may make
// board 5 a board 6).
void bringUpFrontEnd(ModuleHost& host, const LogSink& log, bool startup) {
    if (const auto layout = frontEndLayout(hw::BoardType))
        host.prepareFrontEnd(*layout, startup);
    const bool probesLnas = hw::boardFacts(hw::BoardType).boardWithLnas != 0;
    // The reset looks for the LNAs before it initialises the tuner, the start-up after.
    if (!startup) {
        if (probesLnas)
            detectLNA(log);
        initialiseTuners(log);
        return;
    }
    initialiseTuners(log);
    if (!probesLnas)
        return;
    detectLNA(log);
    const hw::BoardFacts& board = hw::boardFacts(hw::BoardType);
    host.setNimName(QString::fromLatin1(hw::ModelPro ? board.lnaNimNamePro : board.lnaNimName));
    if (board.lnasFitted) {
        InitLnas(log);
        host.showLnaReading(readActiveLnaGain(host.socketBChosen()));
    }
}

// Gain and bandwidth from the sliders; at start-up also the STV6120's paths.
void applyTunerSliders(ModuleHost& host, const LogSink& log, bool startup) {
    TunerControls controls = host.tunerControls(frontEndLayout(hw::BoardType).value_or(FrontEndLayout{}));
    const hw::BoardFacts& board = hw::boardFacts(hw::BoardType);
    if (startup && board.socketChoice)
        host.enableSocketChoice();
    if (startup && board.tuner && board.tuner->rfPaths) {
        setSTV6120RFinputPath(controls);
        setSTV6120LNAandBandPath(controls, log);
    }
    setBaseBandGain(controls, log);
    setBandWidth(controls, log);
    host.showTunerControls(controls);
}

void demodulatorSettings(ModuleHost& host, bool startup) {
    host.demodulatorSettingsBeforeTs(startup);
    InitSTV0903TS(host.tsErrorBitFirstItem());
    host.demodulatorSettingsAfterTs(startup);
}

}  // namespace

bool runModuleStartup(ModuleHost& host) {
    const LogSink log = [&host](const QString& line) { host.log(line); };
    hw::BoardType = 0;
    if (!DetectDemodulateur(log)) {
        platform::showMessage(QStringLiteral("NIM not detected, we quit"), platform::MessageIcon::Error);
        host.hideWindow();
        return false;
    }

    const hw::ModelFlags flags = currentModelFlags();
    const ModuleTexts texts = moduleTexts(hw::BoardType, flags, hw::FtDescription);
    if (texts.memoLine)
        log(*texts.memoLine);
    if (hw::boardFacts(hw::BoardType).needsModelFlag && !flags.plus && !flags.named && !flags.pro) {
        platform::showMessage(QStringLiteral("Hardware incompatible, we quit"), platform::MessageIcon::Error);
        host.hideWindow();
        return false;
    }
    host.showModuleTexts(texts);
    host.showSplash(texts.splash);

    InitDemod(log);
    log(separatorLine());
    detectsynthetiseur(log);
    bringUpFrontEnd(host, log, true);

    host.initLeds();
    host.switchLnbSupplyOff();
    host.lowSymbolRateSwitch();
    if (hw::boardFacts(hw::BoardType).demodTunerControl)
        EcritSTV0903TunerFreq1255MhzBW10Mhz();
    host.chooseSearchAlgorithm();
    applyTunerSliders(host, log, true);
    demodulatorSettings(host, true);
    return true;
}

void ResetNIMClick(ModuleHost& host) {
    const LogSink log = [&host](const QString& line) { host.log(line); };
    host.stopConstellationThread();
    if (!host.stopReaderThread())
        return;
    host.enableUpdateTimer();
    hw::DelayMicroseconds(5'000);
    hw::ResetNim();
    hw::DelayMicroseconds(10'000);

    DetectDemodulateur(log);
    // The reset pulses switched the LNB supply off while the window still shows it on.
    host.restoreLnbSupply();
    InitDemod(log);
    log(separatorLine());
    detectsynthetiseur(log);
    bringUpFrontEnd(host, log, false);

    host.lowSymbolRateSwitch();
    if (hw::boardFacts(hw::BoardType).demodTunerControl && !EcritSTV0903TunerFreq1255MhzBW10Mhz())
        log(QStringLiteral(" problem writing freq in STV0903"));
    host.chooseSearchAlgorithm();
    applyTunerSliders(host, log, false);
    demodulatorSettings(host, false);

    SymbolRate = 4'000'000;
    host.showDemodMode();
    host.applySettingsAndPresets();
    host.resumeDisplays();
    host.showExpertLayout();
    stream::AnalysisMax = static_cast<uint16_t>(std::min<int32_t>(stream::SymbolRateKs / 4, 9360));
    // The reader thread was freed above; without it the stream would stay dead.
    host.startReaderThread();
}

}  // namespace receiver
