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

namespace {
// The wave mapper in force when it offers volume control, read once so that a replacement
// from another thread cannot come between the question and the call.
WaveMapper* supportingMapper() {
    WaveMapper* mapper = waveMapper();
    return mapper && mapper->hasVolumeControl() ? mapper : nullptr;
}
}  // namespace

void TzcWaveVolume::GetData() {
    uint32_t volume = 0;
    WaveMapper* mapper = supportingMapper();
    if (mapper && mapper->getVolume(volume)) {
        fSetLeft = static_cast<uint16_t>(volume & 0xFFFF);
        fSetRight = static_cast<uint16_t>(volume >> 16);
    } else {
        fSetLeft = 0;
        fSetRight = 0;
    }
}

bool TzcWaveVolume::SetData() {
    WaveMapper* mapper = supportingMapper();
    if (!mapper)
        return false;
    const uint32_t volume = static_cast<uint32_t>(fSetLeft) | (static_cast<uint32_t>(fSetRight) << 16);
    return mapper->setVolume(volume);
}

}  // namespace ctl
