#pragma once
// Short sounds held as WAV images in memory, played once through the audio output without
// waiting for them to end.

#include <QByteArray>
#include <QString>

namespace stream {

// Starts playing a WAV image on the audio output (the sink VARKENDALE_AUDIO_SINK names, else
// the automatic one) and returns at once; a sound still playing stops first. A sink that
// cannot be opened gives way to a fakesink: no sound device is no error. GUI thread only.
void PlayWaveImage(const QByteArray& image);
// Stops the sound still playing, if any.
void StopWaveSound();
// The sound started last has not yet ended.
bool WaveSoundPlaying();

namespace wave_sound_testing {
// The factory of the sink of the sound started last (empty before the first).
QString sinkFactory();
// Sounds started and not yet freed.
int liveSounds();
}  // namespace wave_sound_testing

}  // namespace stream
