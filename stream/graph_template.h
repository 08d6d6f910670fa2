#pragma once
// Graph files: reading a template and writing the saved graph.
//
// A graph file holds a pipeline description in gst-launch syntax ('#' starts a comment
// line). A template names its source "Universal_Source" (an appsrc), its demultiplexer
// "MPEG-2_Demultiplexer" (a tsdemux) and the first element of its video and audio branches
// "Video" (or "2") and "Audio" (or "3"); it leaves the demultiplexer's outputs unlinked (the
// graph links each new stream to its pin by PID). A branch may end open: rendering then
// adds the decoder the codec needs and our renderer, as the DirectShow graph manager added
// the installed decoders. The saved graph ("New" + the name) is a description of the built
// pipeline in the same form.

#include <QString>

#include <gst/gst.h>

#include <utility>
#include <vector>

namespace stream {

// The pipeline the file at `path` describes (a single element is put into a pipeline of
// its own), owned by the caller; nullptr when the file cannot be read or parsed, with
// `detail` naming the elements the file names that are not installed.
GstElement* readGraphTemplate(const QString& path, QString& detail);

// Links made when the first element's output pad comes (from, to).
using LaterLinks = std::vector<std::pair<GstElement*, GstElement*>>;

// The gst-launch description of `pipeline`, built for the graph file `fileName`. The
// demultiplexer's links are left out (the graph makes them as its streams come).
QString describePipeline(GstElement* pipeline, GstElement* demux, const QString& fileName,
                         const LaterLinks& laterLinks);

// Writes `text` to `path`; false when it could not be written whole.
bool writeGraphFile(const QString& path, const QString& text);

}  // namespace stream
