#pragma once
// The pointing tone: a short sine whose pitch follows the C/N (25 Hz per 0.1 dB), built as
// a complete WAV image (11025 samples/s, mono, 8-bit) and played through the audio output.

#include <QByteArray>

namespace receiver {

inline constexpr int ToneSampleRate = 11025;
inline constexpr int ToneDurationMs = 80;
inline constexpr int ToneAmplitude = 80;
// 0.6 x the sample rate: a higher frequency is not sounded.
inline constexpr int ToneFrequencyLimit = ToneSampleRate * 6 / 10;
inline constexpr int ToneHzPerTenthDb = 25;
inline constexpr int ToneHeaderSize = 46;

// The WAV image of a tone of `frequency` Hz, `durationMs` long: the 46-byte header, then
// duration x 11025 div 1000 unsigned samples 127 + trunc(amplitude x sin(2 pi f m / 11025)),
// held to 0 .. 255. Empty (silent) for a frequency above the limit or below 0, a negative
// duration, or an image too long for its 32-bit length fields.
QByteArray ToneImage(int frequency, int durationMs, int amplitude);

// Builds the tone's image and starts it playing (a tone still playing stops); returns at
// once. False when the tone is silent.
bool PlayTone(int frequency, int durationMs, int amplitude);

// The tone for a C/N of `value` tenths of a dB: value x 25 Hz, 80 ms, amplitude 80.
bool PlaySound(int value);

}  // namespace receiver
