#include "hardware/tuner_detect.h"

#include "hardware/chip_state.h"
#include "hardware/register_io.h"
#include "hardware/tuner_port.h"

#include <array>

namespace hw {

uint8_t DetectTuner(uint8_t board, uint8_t tuner) {
    switch (board) {
    case 0:
    case 1:
    case 2:
    case 4:
        return probeRegisters(TunerPort(DemodAddress, tuner, ReadTunerRegisterViaD0));
    case 5:
    case 6:
        return probeRegisters(TunerPort(DemodAddress, tuner, ReadTunerRegisterViaD2));
    case 7:
        return probeRegisters(TunerPort(DemodAddress, tuner, ReadTunerRegister));
    case 3: {
        std::array<uint8_t, 12> block{};
        if (!ReadTunerRegisterBlock(tuner, block))
            return 0xFF;
        for (int k = 0; k < 4; ++k)
            if (block[k] != 0xFF)
                return block[k];
        return 0xFF;
    }
    default:
        return 0xFF;
    }
}

}  // namespace hw
