/*
 * Applies a demodulator's register set-up list over the link, one write at a time, and holds the
 * extra writes for the STV0913. Each Init function applies its own chip's list and stops at the
 * first failed write.
 */
#include "hardware/setup_list.h"

#include "hardware/register_io.h"
#include "hardware/stv0913_registers.h"

namespace hw {

// Order matters: the two TSTRES0 writes must stay adjacent and in this order, so the register ends
// at 0x00.
const std::array<RegisterWrite, 8> Stv0913SetupAdditions{{
    {stv0913::GENCFG, 0x14},
    {stv0913::I2CRPT, 0x34},
    {stv0913::SYNTCTRL, 0x02},
    {stv0913::OUTCFG, 0x00},
    {stv0913::TMGTHRISE, 0x1E},
    {stv0913::CAR3CFG, 0x02},
    {stv0913::TSTRES0, 0x80},  // reset pulse
    {stv0913::TSTRES0, 0x00},
}};

// Returns false as soon as one write fails, so the remaining entries are not sent. An empty list
// returns true.
bool applySetupList(FtdiLink& link, uint8_t device, std::span<const RegisterWrite> list) {
    for (const RegisterWrite& w : list)
        if (!WriteDemodRegister(link, device, w.address, w.value))
            return false;
    return true;
}

bool InitSTV0903(FtdiLink& link, uint8_t device) { return applySetupList(link, device, Stv0903SetupList); }
bool InitSTV0913(FtdiLink& link, uint8_t device) { return applySetupList(link, device, Stv0913SetupList); }
bool InitSTV0910(FtdiLink& link, uint8_t device) { return applySetupList(link, device, Stv0910SetupList); }

}  // namespace hw
