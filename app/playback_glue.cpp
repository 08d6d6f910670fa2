/*
 * Wires the window's codec radio groups, Reset button and audio slider to the stream's
 * codec-change handlers, and acts as the stream::CodecChangeWindow those handlers call back. Each
 * override reads or writes a window control found by name, or forwards to the window's log, video
 * panel, playback choice and stream state. The constructor also starts a 200 ms timer owned by the
 * window, which blanks the video panel once PictureWatch finds the stream stale.
 */
#include "app/playback_glue.h"

#include "app/control_widgets.h"
#include "app/interface_colours.h"
#include "app/main_window.h"
#include "app/panels/main_panels.h"
#include "controls/gradient_button.h"
#include "controls/led.h"
#include "controls/wave_volume.h"
#include "platform/clock.h"
#include "stream/video_panel.h"

#include <QLabel>
#include <QSlider>
#include <QTimer>

namespace app {

namespace {
// How often the picture is looked at.
constexpr int PictureWatchMs = 200;
}  // namespace

// Every handler captures this, so the glue must outlive the window's controls and the timer.
PlaybackGlue::PlaybackGlue(TfrmMain& window) : window_(window) {
    onControlChange(window.control<RadioGroup>("ChoixCodecVideo"), [this] { stream::ChangeVideoCodec(*this); });
    onControlChange(window.control<RadioGroup>("ChoixCodecAudio"), [this] { stream::ChangeAudioCodec(*this); });
    window.control<ctl::TzGradBtn>("ResetGraphBtn")->OnClick = [this] { stream::ResetGraphBtnClick(*this); };
    // Both channels of the program's sound output (and the graph's volume) to the slider.
    onControlChange(window.control<QSlider>("AudioLevelBar"), [this] { stream::setAudioLevel(*this); });
    // The window is the timer's parent, so the window deletes it.
    auto* watch = new QTimer(&window);
    QObject::connect(watch, &QTimer::timeout, [this] { watchPicture(); });
    watch->start(PictureWatchMs);
}

void PlaybackGlue::watchPicture() {
    stream::VideoPanel* panel = window_.pnlVideo;
    // Microseconds to milliseconds, e.g. 1 234 567 µs gives 1234 ms.
    const uint64_t nowMs = platform::clock().nowMicroseconds() / 1000;
    // Paints the no-picture colour only when PictureWatch, given the byte total, frame count and
    // time, reports the stream stale and the panel still has a picture.
    if (pictureWatch_.stale(window_.streamState.TsTotalBytes.load(), panel->framesReceived(), nowMs) &&
        panel->hasPicture())
        panel->fillColor(qcolor(fromTColor(stream::VideoPanel::NoPictureTColor)));
}

int PlaybackGlue::videoCodecItem() const { return window_.control<RadioGroup>("ChoixCodecVideo")->itemIndex(); }
void PlaybackGlue::setVideoCodecItem(int item) { window_.control<RadioGroup>("ChoixCodecVideo")->setItemIndex(item); }
int PlaybackGlue::audioCodecItem() const { return window_.control<RadioGroup>("ChoixCodecAudio")->itemIndex(); }
void PlaybackGlue::setAudioCodecItem(int item) { window_.control<RadioGroup>("ChoixCodecAudio")->setItemIndex(item); }
// Read back from the LED's Enabled state; setGraphLed goes through the window instead.
bool PlaybackGlue::graphLedOn() const { return window_.control<ctl::TzLed>("LedGraphe")->Enabled(); }
void PlaybackGlue::setGraphLed(bool on) { window_.setGraphLed(on); }
void PlaybackGlue::setCodecText(const QString& text) { window_.control<QLabel>("CodecTxt")->setText(text); }
void PlaybackGlue::setFormatItem(int item) { window_.control<RadioGroup>("RgFormat")->setItemIndex(item); }
void PlaybackGlue::logLine(const QString& line) { window_.log(line); }
stream::VideoPanel* PlaybackGlue::videoPanel() { return window_.pnlVideo; }
// Does nothing until the program list has set the handler.
void PlaybackGlue::selectProgram1() {
    if (selectProgram1Handler)
        selectProgram1Handler();
}
int PlaybackGlue::audioLevelPosition() const { return window_.control<QSlider>("AudioLevelBar")->value(); }
// Dereferences the lookup, so zcWaveVolume2 must exist.
ctl::TzcWaveVolume& PlaybackGlue::waveVolume() { return *window_.control<ctl::TzcWaveVolume>("zcWaveVolume2"); }
stream::PlaybackChoice& PlaybackGlue::playback() { return window_.playback; }
stream::StreamState& PlaybackGlue::streamState() { return window_.streamState; }

}  // namespace app
