#include "receiver/pointing_tone.h"

#include "stream/wave_sound.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace receiver {

namespace {

void appendText(QByteArray& image, const char (&text)[5]) { image.append(text, 4); }

template <typename T>
void appendLittle(QByteArray& image, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    image.append(bytes, sizeof(T));
}

}  // namespace

QByteArray ToneImage(int frequency, int durationMs, int amplitude) {
    if (frequency > ToneFrequencyLimit || frequency < 0 || durationMs < 0)
        return {};
    const int64_t n = int64_t{durationMs} * ToneSampleRate / 1000;
    const int64_t rest = ToneHeaderSize - 8 + n;
    if (rest > int64_t{UINT32_MAX})
        return {};

    QByteArray image;
    image.reserve(ToneHeaderSize + n);
    appendText(image, "RIFF");
    appendLittle<uint32_t>(image, static_cast<uint32_t>(rest));
    appendText(image, "WAVE");
    appendText(image, "fmt ");
    appendLittle<uint32_t>(image, 18);
    appendLittle<uint16_t>(image, 1);  // PCM
    appendLittle<uint16_t>(image, 1);  // channels
    appendLittle<uint32_t>(image, ToneSampleRate);
    appendLittle<uint32_t>(image, ToneSampleRate);  // bytes per second
    appendLittle<uint16_t>(image, 1);               // block align
    appendLittle<uint16_t>(image, 8);               // bits per sample
    appendLittle<uint16_t>(image, 0);               // extra format bytes
    appendText(image, "data");
    appendLittle<uint32_t>(image, static_cast<uint32_t>(n));

    // The phase f x m / 11025 taken modulo one turn keeps the sine's argument small and exact.
    for (int64_t m = 0; m < n; ++m) {
        const int64_t turn = frequency * m % ToneSampleRate;
        const double s = amplitude * std::sin(2 * std::numbers::pi * static_cast<double>(turn) / ToneSampleRate);
        const int sample = 127 + static_cast<int>(std::trunc(s));
        image.append(static_cast<char>(std::clamp(sample, 0, 255)));
    }
    return image;
}

bool PlayTone(int frequency, int durationMs, int amplitude) {
    const QByteArray image = ToneImage(frequency, durationMs, amplitude);
    if (image.isEmpty())
        return false;
    stream::PlayWaveImage(image);
    return true;
}

bool PlaySound(int value) {
    // Beyond the limit either way the tone is silent; held there so the product stays an int.
    const int64_t frequency = std::clamp<int64_t>(int64_t{value} * ToneHzPerTenthDb, -1, ToneFrequencyLimit + 1);
    return PlayTone(static_cast<int>(frequency), ToneDurationMs, ToneAmplitude);
}

}  // namespace receiver
