#pragma once
// The playback graph, on GStreamer.
//
// The DirectShow graph of the design becomes one GStreamer pipeline:
//
//   appsrc "Universal_Source" ! tsdemux "MPEG-2_Demultiplexer"
//   demux video pad -> capsfilter "Video" (the video pin) ! queue ! parser ! decoder
//                      ! videoconvert ! appsink "Video_Mixing_Renderer"
//   demux audio pad -> capsfilter "Audio" (the audio pin) ! queue ! parser ! decoder
//                      ! audioconvert ! audioresample ! volume "Volume" ! audiopanorama
//                      ! autoaudiosink "Default_DirectSound_Device"
//
// The feed (UniversalSourceSendData, stream/playback_feed.h) passes every block through the
// graph's PID selector (stream/pid_selector.h), which stands for the pins' PID maps: it lets
// through only the mapped video and audio PIDs, behind a PAT and PMT of its own that
// declare them with the chosen codecs. The appsink's frames are painted by the video panel
// (stream/video_panel.h), each made at the panel's size on the streaming thread; snapshots
// read the same frames at their own size.
//
// Element names follow the design's filter and pin names with '_' for a space; a name is
// matched upper-cased with '_' read as a space ("Universal_Source" is "UNIVERSAL SOURCE").
//
// Graph files and their places: stream/graph_files.h, stream/graph_template.h.
//
// Threads: UniversalSourceSendData / UniversalSourceSetBuffer run on the reader thread, the
// graph's state changes (the start on new PIDs, the stop and free) on the graph worker
// (stream/graph_worker.h), everything else on the GUI thread. A graph is handed to the worker
// to be freed from the GUI thread only, never while a feed call is inside it.

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "stream/graph_files.h"
#include "stream/pid_selector.h"

namespace stream {

class VideoPanel;

// CreateDirectShowGraph: builds the graph for the codec pair named by the file
// name, by hand or from the template file, into the video panel `owner`. Returns false with
// the graph freed on failure, its error text shown in a message box.
bool CreateDirectShowGraph(VideoPanel* owner, bool useGraphFile, bool saveGraphFile, const QString& fileName,
                           bool addToRot, QString& errorText);
// Frees the graph, if any (GUI thread).
void FreeDirectShowGraph();
// PlaybackGraph <> nil.
bool PlaybackGraphExists();
// Stops, maps the new PIDs (-1 or any non-stream PID: none) and runs the graph: handed to the
// graph worker, the call returns at once. Its next feed call with held packets after the
// start starts from a key frame among them (stream/playback_feed.h).
void Mpeg2DemultiplexerSetNewPids(int videoPid, int audioPid);
// Waits until the graphs' starts, stops and frees handed over so far are done, at most
// `boundMs`; true when they are.
bool FinishGraphChanges(int boundMs);
// At the program's end: what was handed over is done within `boundMs`, else left to finish on
// its own; nothing waits for the graph worker after this. True when it was done.
bool EndGraphChanges(int boundMs);
// Waits until the graph runs on its PIDs (mapped, its source taking data), at most `boundUs`
// on the platform clock. False without a graph or when the bound passed first.
bool WaitGraphRunning(uint64_t boundUs);
// Without a graph: returns at once with both untouched. Otherwise 720 x 540, replaced by the
// native size of the picture when one has been decoded (windowless), or the panel's size.
void ResizeVideoWindow(int& width, int& height, bool windowless);
// The current frame at its native size (RGB32), or a null image.
QImage GrabVideoFrame();

// What the graph is doing, for the tools, the tests and the window.
struct PlaybackStats {
    bool graph = false;          // a graph exists
    bool running = false;        // it has been run (PIDs mapped) and not stopped since
    bool builtFromFile = false;  // built from a template file
    QString fileName;            // the name it was built for
    QString videoCodec, audioCodec;
    int videoPid = -1, audioPid = -1;
    PidSelector::Stats selector;
    uint64_t videoFrames = 0;    // decoded frames handed to the video panel
    uint64_t audioBuffers = 0;   // buffers that reached the audio sink
    int videoWidth = 0, videoHeight = 0;  // of the last frame
    QSize shownSize;             // the last frame as made for the panel (empty: not made)
    QString notice;              // e.g. "No data on video PID 300 (0x012c)"
    QString lastError;           // the last error GStreamer reported while playing
    QString dotFile;             // the DOT dump for outside inspection, when registered
    // When the graph last ran and when it took its held packets (FeedTimeNs; 0: not yet), and
    // how far ahead of the stream's delay it shows them.
    uint64_t ranAtNs = 0, replayedAtNs = 0, replayLeadNs = 0;
    // While the graph runs ahead: pictures and sound buffers that reached their renderer after
    // their time, the latency it runs at now (0: at the stream's own delay) and the most it may
    // widen to, and how far the pictures and the sound are held behind the lead (the pictures
    // below nothing when a widening came while they were still slowing down to the sound).
    uint64_t lateBuffers = 0, aheadLatencyNs = 0, aheadCeilingNs = 0;
    int64_t pictureBehindNs = 0, soundBehindNs = 0;
};
PlaybackStats playbackStats();
// Graphs built successfully since the program started.
uint64_t playbackGraphBuilds();

// The saved-graph form: the gst-launch description of the graph now built (empty without).
QString describePlaybackGraph();

// The language of the notes the graph writes under the panel's caption (a mapped PID that has
// carried nothing for two seconds, a playback error): French when set, else English. Kept
// across graphs; the window sets it from its language at each settings load.
void setPlaybackNoticesFrench(bool french);

// Sets the audio level of the program's sound output (stream/playback_volume.h), kept across
// graphs, and applies it to the graph. Returns false when a graph exists whose audio branch
// has no `volume` element.
bool setPlaybackAudioLevel(uint32_t level);

namespace playback_testing {
// Makes CreateDirectShowGraph act as if these GStreamer elements were not installed.
void hideElements(const QStringList& factories);
// Makes the link from the source to the demultiplexer fail in the graphs built by hand.
void refuseSourceLink(bool refuse);
}

}  // namespace stream
