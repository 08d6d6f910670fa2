// Sounds from WAV images: played without waiting, one at a time, silent where no output opens.

#include "stream/wave_sound.h"

#include "stream/gst_elements.h"
#include "stream/playback_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

using namespace stream;
using playtest::pumpUntil;

namespace {

// A mono 8-bit WAV image of `ms` milliseconds of a square wave at 11025 samples/s.
QByteArray waveImage(int ms) {
    const int n = ms * 11025 / 1000;
    QByteArray image(46 + n, '\0');
    char* p = image.data();
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, p + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, p + at); };
    memcpy(p, "RIFF", 4);
    put32(4, 38 + n);
    memcpy(p + 8, "WAVEfmt ", 8);
    put32(16, 18);
    put16(20, 1);
    put16(22, 1);
    put32(24, 11025);
    put32(28, 11025);
    put16(32, 1);
    put16(34, 8);
    memcpy(p + 38, "data", 4);
    put32(42, n);
    for (int m = 0; m < n; ++m)
        p[46 + m] = static_cast<char>((m / 4) % 2 ? 200 : 56);
    return image;
}

class WaveSound : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("VARKENDALE_AUDIO_SINK", "fakesink");
        ASSERT_TRUE(ensureGstreamer());  // its start-up is not the sound's
    }
    void TearDown() override {
        StopWaveSound();
        QCoreApplication::processEvents();
        EXPECT_EQ(wave_sound_testing::liveSounds(), 0);
        qunsetenv("VARKENDALE_AUDIO_SINK");
    }
};

}  // namespace

TEST_F(WaveSound, ReturnsAtOnceAndEndsWhenTheSoundHasPlayed) {
    QElapsedTimer timer;
    timer.start();
    PlayWaveImage(waveImage(1000));
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_TRUE(WaveSoundPlaying());
    EXPECT_EQ(wave_sound_testing::sinkFactory(), "fakesink");
    ASSERT_TRUE(pumpUntil([] { return !WaveSoundPlaying(); }, 8000));
    // Played in time, not dropped.
    EXPECT_GE(timer.elapsed(), 900);
    EXPECT_EQ(wave_sound_testing::liveSounds(), 0);
}

TEST_F(WaveSound, NewSoundReplacesOneStillPlaying) {
    PlayWaveImage(waveImage(5000));
    ASSERT_TRUE(WaveSoundPlaying());
    QElapsedTimer timer;
    timer.start();
    PlayWaveImage(waveImage(80));
    EXPECT_EQ(wave_sound_testing::liveSounds(), 1);
    ASSERT_TRUE(pumpUntil([] { return !WaveSoundPlaying(); }, 3000));
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(wave_sound_testing::liveSounds(), 0);
}

TEST_F(WaveSound, OutputThatCannotOpenGivesWayToASilentSink) {
    // A file sink without a file name cannot open, as an audio output without a device.
    qputenv("VARKENDALE_AUDIO_SINK", "filesink");
    PlayWaveImage(waveImage(80));
    EXPECT_EQ(wave_sound_testing::sinkFactory(), "fakesink");
    EXPECT_TRUE(WaveSoundPlaying());
    EXPECT_TRUE(pumpUntil([] { return !WaveSoundPlaying(); }, 3000));
}

TEST_F(WaveSound, ImageThatIsNoWaveEndsWithoutSound) {
    PlayWaveImage(QByteArray("RIFF\x04\0\0\0junkjunkjunk", 20));
    EXPECT_TRUE(pumpUntil([] { return !WaveSoundPlaying(); }, 3000));

    PlayWaveImage({});
    EXPECT_FALSE(WaveSoundPlaying());
}
