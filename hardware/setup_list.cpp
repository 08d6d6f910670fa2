#include "hardware/setup_list.h"

#include "hardware/register_io.h"

namespace hw {

const std::array<RegisterWrite, 8> Stv0913SetupAdditions{{
    {0xFA86, 0x14},  // GENCFG
    {0xF12A, 0x34},  // I2CRPT
    {0xF1B6, 0x02},  // SYNTCTRL
    {0xF11C, 0x00},  // OUTCFG
    {0xF453, 0x1E},  // TMGTHRISE
    {0xF492, 0x02},  // CAR3CFG
    {0xFF11, 0x80},  // TSTRES0: reset pulse
    {0xFF11, 0x00},
}};

bool applySetupList(uint8_t device, std::span<const RegisterWrite> list) {
    for (const RegisterWrite& w : list)
        if (!WriteDemodRegister(device, w.address, w.value))
            return false;
    return true;
}

bool InitSTV0903(uint8_t device) { return applySetupList(device, Stv0903SetupList); }
bool InitSTV0913(uint8_t device) { return applySetupList(device, Stv0913SetupList); }
bool InitSTV0910(uint8_t device) { return applySetupList(device, Stv0910SetupList); }

}  // namespace hw
