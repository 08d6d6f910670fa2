#pragma once
// The audio level of the program's sound output: the wave mapper of ctl::TzcWaveVolume and
// how a level is set on a graph's `volume` and `audiopanorama` elements.

#include <gst/gst.h>

#include <cstdint>

namespace stream {

// The level, low word left, high word right (0..65535 each), kept across graphs
// (stream/playback_graph.h sets it and applies it to the graph).
uint32_t playbackAudioLevel();
void storePlaybackAudioLevel(uint32_t level);

// Registers the playback's sound output as the wave mapper of ctl::TzcWaveVolume, unless
// another is in force. Called by the graph and the level slider too.
void installPlaybackWaveMapper();

// Sets the louder channel's level on `volume` and the balance of the two on `panorama`
// (may be null).
void applyAudioLevel(GstElement* volume, GstElement* panorama, uint32_t level);

}  // namespace stream
