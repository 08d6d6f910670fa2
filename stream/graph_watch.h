#pragma once
// Watching a running graph on the GUI thread: a timer that polls it, and the reading of
// its bus.

#include <QObject>
#include <QString>
#include <QTimer>

#include <gst/gst.h>

#include <functional>
#include <optional>

namespace stream {

// Calls `poll` every 250 ms on the thread it lives on, for as long as it lives.
class GraphWatcher : public QObject {
public:
    explicit GraphWatcher(std::function<void()> poll);

private:
    std::function<void()> poll_;
    QTimer timer_;
};

// What the bus said since it was last read.
struct BusNews {
    std::optional<QString> error;  // the last error (or missing plugin) reported
    bool stateChanged = false;     // the pipeline itself changed state
};

// Pops every pending message of `bus`: errors and warnings (written to the log), state
// changes of `pipeline`, missing plugins.
BusNews readBus(GstBus* bus, GstElement* pipeline);

}  // namespace stream
