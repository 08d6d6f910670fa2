#pragma once
// TzcWaveVolume, the wave-out volume component.
//
// On Windows it reads and writes the volume of the system's wave mapper. Here the "wave
// mapper" is the program's audio output: an object that the playback layer registers
// (stream/playback_graph.cpp registers the pipeline's `volume` element, whose level is kept
// across graph rebuilds and re-applied to every new graph). The device volume is one 32-bit
// value: low word the left channel, high word the right, each 0 (silent) .. 65535 (full).

#include <QObject>

#include <cstdint>

namespace ctl {

// The stand-in for the default wave-out device (the wave mapper).
class WaveMapper {
public:
    virtual ~WaveMapper() = default;
    // The device offers volume control (WAVECAPS_VOLUME).
    virtual bool hasVolumeControl() = 0;
    // Reads the volume (low word left, high word right); false when the read fails.
    virtual bool getVolume(uint32_t& volume) = 0;
    // Writes the volume; false when the write fails.
    virtual bool setVolume(uint32_t volume) = 0;
};

// The wave mapper in force (nullptr: none, so no volume control); thread-safe.
WaveMapper* waveMapper();
// Replaces it; returns the previous one.
WaveMapper* setWaveMapper(WaveMapper* mapper);

class TzcWaveVolume : public QObject {
    Q_OBJECT
public:
    // Create: construct, then GetData, so the properties start with the present volume.
    explicit TzcWaveVolume(QObject* owner = nullptr);

    uint16_t LeftVolume() const { return fSetLeft; }
    uint16_t RightVolume() const { return fSetRight; }
    // Writing a property changes nothing on the device until SetData.
    void setLeftVolume(uint16_t value) { fSetLeft = value; }
    void setRightVolume(uint16_t value) { fSetRight = value; }

    // True only when the wave mapper exists and offers volume control.
    virtual bool IsSupported();
    // Reads the device volume into the two properties; 0 and 0 when not supported or the
    // read fails.
    virtual void GetData();
    // Writes the two properties to the device; true only when supported and the write
    // succeeds.
    virtual bool SetData();

private:
    uint16_t fSetLeft = 0;
    uint16_t fSetRight = 0;
};

}  // namespace ctl
