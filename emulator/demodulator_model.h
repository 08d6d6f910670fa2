#pragma once
// The demodulators of the emulated box: STV0903, STV0913 and the dual STV0910 as register
// files at 16-bit addresses, with their identities, the I2C repeater that opens the tuner
// bus, and the module reset line (ACBUS0) that returns them to their power-on state.

#include "emulator/i2c_device.h"
#include "hardware/stv0913_registers.h"

#include <map>
#include <memory>

namespace emu {

class MpsseEngine;
class SignalModel;

enum class DemodChip { Stv0903, Stv0913, Stv0910 };

class DemodulatorModel : public RegisterDevice16 {
public:
    // With an engine, a low level on its ACBUS0 (the module reset) resets the chip.
    explicit DemodulatorModel(DemodChip chip, const MpsseEngine* engine = nullptr);

    DemodChip chip() const { return chip_; }
    // Identity registers (read-only on the bus): MID and DID where the STV0913 has them; the
    // STV0903 model answers DID there too.
    void setIdentity(uint8_t mid, uint8_t did);
    uint8_t mid() const { return mid_; }
    // A register that reads this value whatever is written to it (a faulty chip).
    void setStuck(uint16_t reg, uint8_t value) { stuck_[reg] = value; }
    // The repeater to the tuner bus is open while I2CRPT bit 7 is set.
    bool repeaterOpen() const { return (regs_[hw::stv0913::I2CRPT] & 0x80) != 0; }

    // The carriers this chip receives: its status and measurement registers then read as the
    // search and lock show them (see SignalModel).
    void setSignal(std::shared_ptr<SignalModel> signal);
    SignalModel* signal() const { return signal_.get(); }
    std::shared_ptr<const SignalModel> signalShared() const { return signal_; }

    // Power-on state: every register 0 but the identity.
    void powerOn();
    int resetCount() const { return resets_; }

    bool select(bool read) override;

protected:
    void onWrite(uint16_t address, uint8_t value) override;
    uint8_t onRead(uint16_t address) override;

private:
    void followResetLine();

    DemodChip chip_;
    const MpsseEngine* engine_;
    size_t acbusSeen_ = 0;
    uint8_t mid_ = 0;
    uint8_t did_ = 0;
    std::map<uint16_t, uint8_t> stuck_;
    int resets_ = 0;
    std::shared_ptr<SignalModel> signal_;
};

// Power-on identity of each chip (MID, DID).
uint8_t defaultMid(DemodChip chip);
uint8_t defaultDid(DemodChip chip);

}  // namespace emu
