/*
 * Keeps the program's audio level in one atomic word and turns it into the graph's volume and pan.
 * The level is read and written through a wave mapper installed for the volume control. The low 16
 * bits hold the left channel and the high 16 bits the right, each 0..65535.
 */
#include "stream/playback_volume.h"

#include "controls/wave_volume.h"
#include "stream/playback_graph.h"

#include <algorithm>
#include <atomic>

namespace stream {

namespace {

std::atomic<uint32_t> audioLevel{0xFFFFFFFFu};

class PlaybackWaveMapper : public ctl::WaveMapper {
public:
    bool hasVolumeControl() override { return true; }
    bool getVolume(uint32_t& volume) override {
        volume = audioLevel.load();
        return true;
    }
    bool setVolume(uint32_t volume) override { return setPlaybackAudioLevel(volume); }
};

PlaybackWaveMapper playbackWaveMapper;

}  // namespace

void installPlaybackWaveMapper() {
    // The mapper is installed only when none is set, so an existing one is kept.
    if (!ctl::waveMapper())
        ctl::setWaveMapper(&playbackWaveMapper);
}

uint32_t playbackAudioLevel() { return audioLevel.load(); }
void storePlaybackAudioLevel(uint32_t level) { audioLevel.store(level); }

void applyAudioLevel(GstElement* volume, GstElement* panorama, uint32_t level) {
    // For example, 0x8000FFFF gives left 1.0 and right about 0.5, so the volume is 1.0 and the pan
    // is -(1 - 0.5) = -0.5, lowering the right channel.
    const double left = (level & 0xFFFF) / 65535.0;
    const double right = (level >> 16) / 65535.0;
    const double loudest = std::max(left, right);
    g_object_set(volume, "volume", loudest, nullptr);
    if (panorama) {
        // "simple" panning: a negative value lowers the right channel, a positive the left.
        double pan = 0.0;
        if (loudest > 0.0 && left != right)
            pan = left > right ? -(1.0 - right / left) : (1.0 - left / right);
        g_object_set(panorama, "panorama", static_cast<gfloat>(pan), nullptr);
    }
}

}  // namespace stream
