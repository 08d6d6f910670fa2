// The shut-down: the Quit button and the end of the window, in their steps. Every wait is
// bounded: the reader thread ends within its own bounded waits, and once the bridge has
// failed to answer, no further step talks to it (the channels are still closed).

#include "app/control_widgets.h"
#include "app/main_window.h"
#include "app/panels/main_panels.h"
#include "controls/gradient_button.h"
#include "controls/led.h"
#include "hardware/boards.h"
#include "hardware/i2c_master.h"
#include "stream/playback_graph.h"
#include "stream/ts_reader.h"
#include "stream/ts_recording.h"
#include "stream/ts_udp.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>

namespace {

// An image switch shown off without running its handler (the shut-down does the work itself).
void showSwitchOff(app::ImageButton* button) {
    const QSignalBlocker quiet(button);
    button->setTag(0);
}

constexpr unsigned long FeedSettleMs = 200;    // the reader stops feeding the graph
constexpr unsigned long RecordSettleMs = 500;  // the reader's last write ends
constexpr uint64_t QuitReaderSettleUs = 20'000;

}  // namespace

void TfrmMain::btnExitClick() {
    if (!stopFeedTimersAndReader(QuitReaderSettleUs))
        return;
    app::SpineHandlers::run(spine.clearAnalysisReset);
    releaseGraphUdpAndRecording();
    switchIndicatorsAndLnbOff();
    switchOffButtonsAndThreads(true);
    resetModuleAndCloseChannels(true);
    closeLogAndTables();
    close();
}

void TfrmMain::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    dragWatch->stop();
    if (stopFeedTimersAndReader(0)) {
        releaseGraphUdpAndRecording();
        switchIndicatorsAndLnbOff();
        switchOffButtonsAndThreads(false);
        resetModuleAndCloseChannels(false);
        app::SpineHandlers::run(spine.clearAnalysisReset);
        closeLogAndTables();
    }
    QCoreApplication::quit();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (formCreated_)
        FormDestroy();
    event->accept();
}

bool TfrmMain::bridgeStep(const std::function<void()>& step) {
    if (bridgeSilent_ || !link.ChannelAOpen)
        return false;
    step();
    // A reply that did not come or a write cut short: the bridge stopped answering.
    if (link.ResyncNeeded)
        bridgeSilent_ = true;
    return !bridgeSilent_;
}

// Graph feed off, the timers off, the reader stopped; false when one of its waits failed
// (the sequence then ends there).
bool TfrmMain::stopFeedTimersAndReader(uint64_t settleAfterResumeUs) {
    streamState.GraphFeedOn.store(0);
    if (stream::TsReader())
        QThread::msleep(FeedSettleMs);
    for (const char* timer : {"TmrAnalyseDVB", "tmrUpdate", "TmrConstell"})
        control<QTimer>(timer)->stop();
    streamState.TsDataPresent.store(0);
    try {
        return stream::StopGetTSThread(settleAfterResumeUs);
    } catch (...) {
        return true;  // a failure while stopping the reader does not stop the shut-down
    }
}

// The reader is gone: the graph, the UDP sender and the recording file can go.
void TfrmMain::releaseGraphUdpAndRecording() {
    stream::FreeDirectShowGraph();
    // The graph worker stops and frees it within 2 s; a graph that takes longer is left to it,
    // and the program's end waits no more for it.
    stream::EndGraphChanges(2000);
    stream::FreeTS_UDP();
    if (stream::RecordFileOpen()) {
        showSwitchOff(PanelDecodage->RecordOnOffBtn());
        streamState.RecordArmed.store(0);
        setRecordLed(false);
        QThread::msleep(RecordSettleMs);
        stream::CloseRecordFile();
        log(QStringLiteral("Recording stopped."));
    }
}

// Both indicators and the LNB supply off: socket A's supply on ACBUS, and on a two-socket
// module with a Pro2 bridge socket B's on ADBUS too.
void TfrmMain::switchIndicatorsAndLnbOff() {
    if (link.FtDeviceCount == 0)
        return;
    bridgeStep([this] { hw::SetIndicatorLeds(link, false, false); });
    {
        const QSignalBlocker quiet(PanelCommandesTuner->RgLNB());
        PanelCommandesTuner->RgLNB()->setItemIndex(0);
    }
    bridgeStep([this] { hw::WriteGpioHigh(link, 0x01, false, true); });
    if (chips.ModelPro2 && chips.board().socketChoice)
        bridgeStep([this] { hw::WriteGpioLow(link, 0x00); });
}

void TfrmMain::switchOffButtonsAndThreads(bool forwardingOff) {
    control<QTimer>("TimerPhoto")->stop();
    control<QWidget>("ClickPhoto")->setEnabled(false);
    showSwitchOff(PanelDecodage->UDPOnOff());
    if (forwardingOff)
        streamState.UdpForwardOn.store(0);
    showSwitchOff(PanelDecodage->RecordOnOffBtn());
    showSwitchOff(control<app::ImageButton>("SaveOnOffBtn"));
    app::SpineHandlers::run(spine.stopConstellationThread);
    app::SpineHandlers::run(spine.stopReportThread);
}

// The module's reset pulse, then both channels purged and closed; once per program run.
void TfrmMain::resetModuleAndCloseChannels(bool quit) {
    if (link.FtDeviceCount == 0 || startupState.ChannelsClosed != 0)
        return;
    if (bridgeStep([this] { hw::ResetNim(link); }) && !quit)
        hw::DelayMicroseconds(10'000);
    hw::FtPurgeRxA(link);
    hw::FtPurgeRxB(link);
    hw::FtPurgeTxA(link);
    hw::FtPurgeTxB(link);
    hw::CloseChannelA(link);
    hw::CloseChannelB(link);
    startupState.ChannelsClosed = 1;
}

void TfrmMain::closeLogAndTables() {
    app::SpineHandlers::run(spine.closeDataLog);
    app::SpineHandlers::run(spine.destroyPsiTables);
}
