#pragma once
// Codec change, graph reset and audio level: the handlers of the video and audio codec
// radio groups (`ChoixCodecVideo`, `ChoixCodecAudio`), of the "Reset" button and of the
// audio level slider. Each codec change frees the playback graph, builds the one for the
// new pair and maps the PIDs again.
//
// The handlers work on the main window through CodecChangeWindow, which the window
// implements over its controls.

#include "stream/playback_state.h"
#include "stream/stream_state.h"

#include <QString>

namespace ctl {
class TzcWaveVolume;
}

namespace stream {

class VideoPanel;

class CodecChangeWindow {
public:
    virtual ~CodecChangeWindow() = default;
    // `ChoixCodecVideo` ("Mpeg2", "H264", "H265") and `ChoixCodecAudio` ("MPA", "AAC",
    // "AC3"): setting an item from code runs the group's click handler when it changes.
    virtual int videoCodecItem() const = 0;
    virtual void setVideoCodecItem(int item) = 0;
    virtual int audioCodecItem() const = 0;
    virtual void setAudioCodecItem(int item) = 0;
    // `LedGraphe`: the graph is built and running.
    virtual bool graphLedOn() const = 0;
    virtual void setGraphLed(bool on) = 0;
    // `CodecTxt`, `RgFormat`, a `Memo1` line.
    virtual void setCodecText(const QString& text) = 0;
    virtual void setFormatItem(int item) = 0;
    virtual void logLine(const QString& line) = 0;
    // `pnlVideo`, the panel the graph draws into.
    virtual VideoPanel* videoPanel() = 0;
    // `SetProgram1Click` (program list).
    virtual void selectProgram1() = 0;
    // `AudioLevelBar` position (0..65535) and `zcWaveVolume2`.
    virtual int audioLevelPosition() const = 0;
    virtual ctl::TzcWaveVolume& waveVolume() = 0;
    // The codec pair and PIDs the window holds.
    virtual PlaybackChoice& playback() = 0;
    // The stream state the window holds (the graph feed switch).
    virtual StreamState& streamState() = 0;
};

// The item names of the two radio groups.
QString videoCodecOfItem(int item);  // "Mpeg2", "H264", "H265"; empty for any other item
QString audioCodecOfItem(int item);  // "MPA", "AAC", "AC3"; empty for any other item
int itemOfVideoCodec(const QString& codec);  // -1 when none
int itemOfAudioCodec(const QString& codec);

// While one lives, a codec change frees the graph as ever but builds the graph of the new pair
// only when the last one ends, for the PIDs of that moment: a handler that retunes over and
// over while nothing feeds a graph (Reset NIM, its reader stopped) builds the one it ends with,
// once.
class GraphBuildsHeld {
public:
    explicit GraphBuildsHeld(CodecChangeWindow& window);
    ~GraphBuildsHeld();
    GraphBuildsHeld(const GraphBuildsHeld&) = delete;
    GraphBuildsHeld& operator=(const GraphBuildsHeld&) = delete;

private:
    CodecChangeWindow& window_;
};

// OnClick of `ChoixCodecVideo`; also run by the program choice, the frequency entry and the
// start-up.
void ChangeVideoCodec(CodecChangeWindow& window);
// OnClick of `ChoixCodecAudio`.
void ChangeAudioCodec(CodecChangeWindow& window);
// OnClick of the "Reset" button: chooses program 1 again.
void ResetGraphBtnClick(CodecChangeWindow& window);
// OnChange of `AudioLevelBar`: both channels of `zcWaveVolume2` to the slider position.
void setAudioLevel(CodecChangeWindow& window);

}  // namespace stream
