#pragma once
// The window side of the playback graph: the codec radio groups, the "Reset" button and the
// audio level slider run the codec-change handlers over the window's controls, its playback
// choice and its stream state.

#include "stream/codec_change.h"
#include "stream/picture_watch.h"

#include <functional>

class TfrmMain;

namespace app {

class PlaybackGlue : public stream::CodecChangeWindow {
public:
    explicit PlaybackGlue(TfrmMain& window);

    // SetProgram1Click of the program list, filled by the program list when the window is made.
    std::function<void()> selectProgram1Handler;

    int videoCodecItem() const override;
    void setVideoCodecItem(int item) override;
    int audioCodecItem() const override;
    void setAudioCodecItem(int item) override;
    bool graphLedOn() const override;
    void setGraphLed(bool on) override;
    void setCodecText(const QString& text) override;
    void setFormatItem(int item) override;
    void logLine(const QString& line) override;
    stream::VideoPanel* videoPanel() override;
    void selectProgram1() override;
    int audioLevelPosition() const override;
    ctl::TzcWaveVolume& waveVolume() override;
    stream::PlaybackChoice& playback() override;
    stream::StreamState& streamState() override;

private:
    // The panel shows no picture once the stream has stopped and its last frames are shown
    // (PictureWatch).
    void watchPicture();

    TfrmMain& window_;
    stream::PictureWatch pictureWatch_;
};

}  // namespace app
