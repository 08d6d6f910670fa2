// The pointing tone's WAV image and its limits.

#include "receiver/pointing_tone.h"
#include "stream/wave_sound.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

using namespace receiver;

namespace {

// Reads a reference file from the source tree named by VARKENDALE_SOURCE; a file that cannot be
// opened yields an empty array, which the size assertion then rejects.
QByteArray referenceImage(const char* name) {
    QFile file(QString::fromLocal8Bit(std::getenv("VARKENDALE_SOURCE")) + "/tests/receiver/data/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint32 field32(const QByteArray& image, int at) { return qFromLittleEndian<quint32>(image.constData() + at); }
quint16 field16(const QByteArray& image, int at) { return qFromLittleEndian<quint16>(image.constData() + at); }
// Sample m lies after the header, and the cast to unsigned char keeps 8-bit values above 127 from
// reading as negative.
int sample(const QByteArray& image, int m) { return static_cast<unsigned char>(image.at(ToneHeaderSize + m)); }

}  // namespace

TEST(PointingTone, ImageForCn123IsTheReference) {
    // C/N 12.3 dB: 3075 Hz, 882 samples; the reference was computed at 40-digit precision.
    const QByteArray reference = referenceImage("pointing_tone_123.wav");
    // 928 bytes are the 46-byte header plus 882 samples, which is 80 ms at 11,025 samples per
    // second.
    ASSERT_EQ(reference.size(), 928);
    const QByteArray image = ToneImage(123 * ToneHzPerTenthDb, ToneDurationMs, ToneAmplitude);
    ASSERT_EQ(image.size(), 46 + 882);
    for (int i = 0; i < image.size(); ++i)
        ASSERT_EQ(image.at(i), reference.at(i)) << "byte " << i;

    EXPECT_EQ(image.left(4), "RIFF");
    // The RIFF size counts everything after its own eight bytes: 928 - 8 = 920.
    EXPECT_EQ(field32(image, 4), 920u);
    EXPECT_EQ(image.mid(8, 8), "WAVEfmt ");
    const struct {
        int offset, size;
        quint32 value;
    } fields[] = {{16, 4, 18}, {20, 2, 1}, {22, 2, 1}, {24, 4, 11025}, {28, 4, 11025},
                  {32, 2, 1},  {34, 2, 8}, {36, 2, 0}, {42, 4, 882}};
    for (const auto& f : fields)
        EXPECT_EQ(f.size == 4 ? field32(image, f.offset) : field16(image, f.offset), f.value) << "offset " << f.offset;
    EXPECT_EQ(image.mid(38, 4), "data");
}

TEST(PointingTone, SamplesTruncateTowardTheCentre) {
    // 2750 Hz: the second sample's sine lies just below its peak, 80 x it truncates to 79.
    const QByteArray image = ToneImage(110 * ToneHzPerTenthDb, ToneDurationMs, ToneAmplitude);
    // At 11,025 Hz a 2,750 Hz tone advances about 89.8 degrees per sample, so samples 0 to 3 land
    // near zero, the peak, the crossing and the trough around the 127 centre.
    EXPECT_EQ(sample(image, 0), 127);
    EXPECT_EQ(sample(image, 1), 206);
    EXPECT_EQ(sample(image, 2), 127);
    EXPECT_EQ(sample(image, 3), 48);
    int low = 255, high = 0;
    for (int m = 0; m < 882; ++m) {
        low = std::min(low, sample(image, m));
        high = std::max(high, sample(image, m));
    }
    EXPECT_GE(low, 47);
    EXPECT_LE(high, 207);
}

TEST(PointingTone, Limits) {
    const struct {
        int frequency, durationMs, amplitude;
        int samples;  // -1: silent, no image
    } cases[] = {
        {6600, 80, 80, 882},     // C/N 26.4 dB: the highest tone
        {6615, 80, 80, 882},     // the limit itself still sounds
        {6616, 80, 80, -1},      //
        {6625, 80, 80, -1},      // C/N 26.5 dB
        {500, 80, 80, 882},      // C/N 2.0 dB, the lowest the pass plays
        {0, 80, 80, 882},        // a flat line at the centre
        {-25, 80, 80, -1},       // no pitch below zero
        {3075, 1, 80, 11},       // 1 ms
        {3075, 0, 80, 0},        // the header alone
        {3075, -1, 80, -1},      // no length below zero
        {3075, 400'000'000, 80, -1},  // more samples than the 32-bit length fields hold
    };
    // The frequency limit is inclusive at 6615 Hz; 1 ms gives 11 samples because 11.025 is
    // truncated; 400,000,000 ms would need about 4.41 billion samples, which is more than
    // 4,294,967,295.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz, " << c.durationMs << " ms");
        const QByteArray image = ToneImage(c.frequency, c.durationMs, c.amplitude);
        if (c.samples < 0) {
            EXPECT_TRUE(image.isEmpty());
            continue;
        }
        // The RIFF size is 38 plus the samples: the 46-byte header less the 8 bytes up to the end
        // of the size field.
        ASSERT_EQ(image.size(), ToneHeaderSize + c.samples);
        EXPECT_EQ(field32(image, 4), 38u + c.samples);
        EXPECT_EQ(field32(image, 42), static_cast<quint32>(c.samples));
    }
    const QByteArray flat = ToneImage(0, 80, 80);
    EXPECT_EQ(flat.mid(ToneHeaderSize), QByteArray(882, char(127)));
}

TEST(PointingTone, LoudAmplitudeClipsInsteadOfWrapping) {
    // At amplitude 200 the near-peak samples reach 127 + 199 and 127 - 199, outside the 8-bit
    // range, so they must saturate at 255 and 0 rather than wrap modulo 256.
    const QByteArray image = ToneImage(2750, 80, 200);
    EXPECT_EQ(sample(image, 1), 255);  // 127 + 199
    EXPECT_EQ(sample(image, 3), 0);    // 127 - 199
}

// PlaySound takes the C/N in tenths of a dB: 264 maps to 6600 Hz and sounds, 265 maps to 6625 Hz,
// above the 6615 Hz limit, and the extreme int values must also be refused.
TEST(PointingTone, PlaySoundSoundsUpTo264) {
    qputenv("VARKENDALE_AUDIO_SINK", "fakesink");
    const struct {
        int value;
        bool sounds;
    } cases[] = {{20, true}, {123, true}, {264, true}, {265, false}, {INT_MAX, false}, {INT_MIN, false}};
    for (const auto& c : cases) {
        // Stopping first means WaveSoundPlaying reflects only this case's call, so a refused value
        // must leave nothing playing.
        stream::StopWaveSound();
        EXPECT_EQ(PlaySound(c.value), c.sounds) << c.value;
        EXPECT_EQ(stream::WaveSoundPlaying(), c.sounds) << c.value;
    }
    stream::StopWaveSound();
    qunsetenv("VARKENDALE_AUDIO_SINK");
}
