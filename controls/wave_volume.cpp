#include "controls/wave_volume.h"

#include <atomic>

namespace ctl {
namespace {
std::atomic<WaveMapper*> currentMapper{nullptr};
}

WaveMapper* waveMapper() { return currentMapper.load(); }

WaveMapper* setWaveMapper(WaveMapper* mapper) { return currentMapper.exchange(mapper); }

TzcWaveVolume::TzcWaveVolume(QObject* owner) : QObject(owner) { GetData(); }

bool TzcWaveVolume::IsSupported() {
    WaveMapper* mapper = waveMapper();
    return mapper && mapper->hasVolumeControl();
}

void TzcWaveVolume::GetData() {
    uint32_t volume = 0;
    if (IsSupported() && waveMapper()->getVolume(volume)) {
        fSetLeft = static_cast<uint16_t>(volume & 0xFFFF);
        fSetRight = static_cast<uint16_t>(volume >> 16);
    } else {
        fSetLeft = 0;
        fSetRight = 0;
    }
}

bool TzcWaveVolume::SetData() {
    if (!IsSupported())
        return false;
    const uint32_t volume = static_cast<uint32_t>(fSetLeft) | (static_cast<uint32_t>(fSetRight) << 16);
    return waveMapper()->setVolume(volume);
}

}  // namespace ctl
