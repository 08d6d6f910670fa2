#pragma once
// What the transport-stream layer needs from the main window: Memo1 lines, the 250 ms
// analysis timer, the TS-data LEDs, the record and UDP LEDs. The window implements it
// and installs itself; every call arrives on the GUI thread.

#include "platform/notifier.h"

#include <QString>
#include <functional>

namespace stream {

class StreamWindow {
public:
    virtual ~StreamWindow() = default;
    virtual void memo1Line(const QString& line) = 0;
    // TmrAnalyseDVB.Enabled.
    virtual void setAnalysisTimerEnabled(bool enabled) = 0;
    // The stream was lost on a USB error: zLedTSdataStatus red, LedTSDataPresent off when it is on.
    virtual void showTsDataLost() = 0;
    virtual void setRecordLed(bool on) = 0;
    virtual void setUdpLed(bool on) = 0;
    // `LedGraphe`: the playback graph is built and running.
    virtual void setGraphLed(bool on) = 0;
};

// The window in force (null: nothing is shown).
StreamWindow* streamWindow();
void setStreamWindow(StreamWindow* window);

// Runs `call` on the GUI thread: at once when called there, otherwise queued without
// waiting for it, so a worker never blocks on the GUI thread. Dropped without an application.
void postToGui(std::function<void()> call);

// A Memo1 line, from any thread.
void postMemo1Line(const QString& line);

// A message box from any thread: put up by the GUI thread, one after another, without the
// caller waiting for it. A text already waiting to be shown is not queued again.
void postMessage(const QString& text, platform::MessageIcon icon = platform::MessageIcon::None);

// The playback graph is gone (freed by a failing feed call, or never built): `LedGraphe` off,
// on the GUI thread, unless a graph has been built again by then.
void postGraphGone();

}  // namespace stream
