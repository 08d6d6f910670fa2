#include "stream/codec_change.h"

#include "controls/wave_volume.h"
#include "stream/playback_graph.h"
#include "stream/playback_state.h"
#include "stream/playback_volume.h"
#include "stream/stream_state.h"

#include <algorithm>

namespace stream {

namespace {

const QString videoItems[] = {QStringLiteral("Mpeg2"), QStringLiteral("H264"), QStringLiteral("H265")};
const QString audioItems[] = {QStringLiteral("MPA"), QStringLiteral("AAC"), QStringLiteral("AC3")};

// Free the graph the reader feeds: feed off, free. A feed call in progress ends before the
// free, one that comes after finds the feed off (UniversalSourceSendDataWhileOn): no wait.
// From here on the panel shows nothing of it (the free renews the panel's link).
void dropGraph(CodecChangeWindow& window) {
    window.streamState().GraphFeedOn.store(0);
    FreeDirectShowGraph();
    window.setGraphLed(false);
}

// Build the graph of `fileName`'s codec pair; on success map the PIDs and feed it again.
void buildGraph(CodecChangeWindow& window, const QString& fileName, int videoPid, int audioPid) {
    PlaybackChoice& p = window.playback();
    QString error;
    const bool built =
        CreateDirectShowGraph(window.videoPanel(), p.UseGrfFile != 0, p.SaveGrfFile != 0, fileName, true, error);
    if (built) {
        // The graph is whole once built: no wait before its PIDs are mapped and it runs.
        window.setGraphLed(true);
        Mpeg2DemultiplexerSetNewPids(videoPid, audioPid);
        window.streamState().GraphFeedOn.store(1);
    } else {
        window.logLine(QStringLiteral("DirectShow error:") + error);
        window.setGraphLed(false);
    }
}

using HeldBuild = PlaybackChoice::HeldBuild;

void buildHeldGraph(CodecChangeWindow& window, const HeldBuild& b) {
    const PlaybackChoice& p = window.playback();
    if (b.appliedPids)
        buildGraph(window, b.fileName, p.AppliedVideoPid, p.AppliedAudioPid);
    else
        buildGraph(window, b.fileName, p.VideoPid, p.AudioPid);
}

// Builds the graph of the current pair now, or when the holds end.
void buildGraphOrHold(CodecChangeWindow& window, bool appliedPids) {
    PlaybackChoice& p = window.playback();
    const HeldBuild b{graphFileName(p.VideoCodec, p.AudioCodec), appliedPids};
    if (p.GraphBuildHolds > 0)
        p.GraphBuildDue = b;
    else
        buildHeldGraph(window, b);
}

}  // namespace

GraphBuildsHeld::GraphBuildsHeld(CodecChangeWindow& window) : window_(window) { ++window_.playback().GraphBuildHolds; }

GraphBuildsHeld::~GraphBuildsHeld() {
    PlaybackChoice& p = window_.playback();
    if (--p.GraphBuildHolds > 0 || !p.GraphBuildDue)
        return;
    const HeldBuild b = *p.GraphBuildDue;
    p.GraphBuildDue.reset();
    buildHeldGraph(window_, b);
}

QString videoCodecOfItem(int item) { return item >= 0 && item < 3 ? videoItems[item] : QString(); }
QString audioCodecOfItem(int item) { return item >= 0 && item < 3 ? audioItems[item] : QString(); }

int itemOfVideoCodec(const QString& codec) {
    const auto it = std::find(std::begin(videoItems), std::end(videoItems), codec);
    return it == std::end(videoItems) ? -1 : static_cast<int>(it - std::begin(videoItems));
}

int itemOfAudioCodec(const QString& codec) {
    const auto it = std::find(std::begin(audioItems), std::end(audioItems), codec);
    return it == std::end(audioItems) ? -1 : static_cast<int>(it - std::begin(audioItems));
}

void ChangeVideoCodec(CodecChangeWindow& window) {
    PlaybackChoice& p = window.playback();
    // Set from code by the audio handler: abandon at once, touching nothing (the graph LED is
    // off then, and the defaults below would overwrite the pair being built).
    if (p.AudioCodecChanging) {
        p.AudioCodecChanging = 0;
        return;
    }
    if (!window.graphLedOn()) {
        if (p.VideoCodec.isEmpty()) {
            p.VideoCodec = QStringLiteral("Mpeg2");
            p.AudioCodec = QStringLiteral("MPA");
        }
        return;
    }
    dropGraph(window);
    if (const QString codec = videoCodecOfItem(window.videoCodecItem()); !codec.isEmpty())
        p.VideoCodec = codec;
    p.VideoCodecChanging = 1;
    if (const int item = itemOfAudioCodec(p.AudioCodec); item >= 0)
        window.setAudioCodecItem(item);
    p.VideoCodecChanging = 0;
    window.setCodecText(QStringLiteral("V") + p.VideoCodec + QStringLiteral(" + ") + p.AudioCodec);
    buildGraphOrHold(window, false);
    window.setFormatItem(3);
}

void ChangeAudioCodec(CodecChangeWindow& window) {
    PlaybackChoice& p = window.playback();
    // Set from code by the video handler: abandon at once (see ChangeVideoCodec).
    if (p.VideoCodecChanging) {
        p.VideoCodecChanging = 0;
        return;
    }
    if (!window.graphLedOn()) {
        p.VideoCodec = QStringLiteral("Mpeg2");
        p.AudioCodec = QStringLiteral("MPA");
        return;
    }
    dropGraph(window);
    p.AudioCodecChanging = 1;
    bool videoFilled = false;
    if (const int item = itemOfVideoCodec(p.VideoCodec); item >= 0) {
        window.setVideoCodecItem(item);
    } else if (p.VideoCodec.isEmpty()) {
        p.VideoCodec = videoCodecOfItem(window.videoCodecItem());
        videoFilled = true;
    }
    p.AudioCodecChanging = 0;
    if (const QString codec = audioCodecOfItem(window.audioCodecItem()); !codec.isEmpty())
        p.AudioCodec = codec;
    window.setCodecText(p.VideoCodec + QStringLiteral(" + ") + p.AudioCodec);
    // The PIDs last mapped, so the current program stays on screen.
    buildGraphOrHold(window, true);
    if (videoFilled)
        p.VideoCodec.clear();
    window.setFormatItem(3);
}

void ResetGraphBtnClick(CodecChangeWindow& window) { window.selectProgram1(); }

void setAudioLevel(CodecChangeWindow& window) {
    installPlaybackWaveMapper();
    ctl::TzcWaveVolume& volume = window.waveVolume();
    const auto position = static_cast<uint16_t>(std::clamp(window.audioLevelPosition(), 0, 65535));
    volume.setLeftVolume(position);
    volume.setRightVolume(position);
    if (!volume.SetData())
        window.logLine(QStringLiteral("audio level change error"));
}

}  // namespace stream
