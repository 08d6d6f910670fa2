#pragma once
// The graph's DOT dump for outside inspection (the design's entry in the running object
// table): "FilterGraph <graph> pid <process>.dot" in $GST_DEBUG_DUMP_DOT_DIR or the
// temporary directory, rewritten as the graph changes and removed with it.

#include <QString>

#include <gst/gst.h>

namespace stream {

class GraphDotDump {
public:
    // Registers the graph: writes its dump; false when that fails (not registered then).
    bool add(GstElement* pipeline);
    // Rewrites the dump of a registered graph.
    void write(GstElement* pipeline);
    // Removes the dump; the graph is no longer registered.
    void remove();
    // The dump of a registered graph, or empty.
    QString file() const { return rotEntry_ != -1 ? dotFile_ : QString(); }

private:
    int rotEntry_ = -1;  // FRotEntry
    QString dotFile_;
};

}  // namespace stream
