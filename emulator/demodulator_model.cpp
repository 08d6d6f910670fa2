/*
 * Models a demodulator chip's register file. Writes are stored and also passed to an attached
 * signal model. Reads are answered, in order, by a stuck value, then by the signal model, then by
 * the stored register. Before each bus selection, the model replays the engine's ACBUS samples
 * recorded since the last check, and any sample with bit 0 low returns the registers to their
 * power-on state.
 */
#include "emulator/demodulator_model.h"

#include "emulator/mpsse_engine.h"
#include "emulator/signal_model.h"
#include "platform/clock.h"

namespace emu {

using hw::stv0913::DID;
using hw::stv0913::MID;

uint8_t defaultMid(DemodChip chip) { return chip == DemodChip::Stv0903 ? 0x20 : 0x51; }

uint8_t defaultDid(DemodChip chip) {
    switch (chip) {
    case DemodChip::Stv0903: return 0x03;
    case DemodChip::Stv0913: return 0x13;
    case DemodChip::Stv0910: return 0x10;
    }
    return 0;
}

DemodulatorModel::DemodulatorModel(DemodChip chip, const MpsseEngine* engine)
    : chip_(chip), engine_(engine), mid_(defaultMid(chip)), did_(defaultDid(chip)) {
    // Starts past the samples already recorded, so levels from before this chip existed do not
    // reset it.
    if (engine_)
        acbusSeen_ = engine_->acbusHistory().size();
    powerOn();
}

void DemodulatorModel::setIdentity(uint8_t mid, uint8_t did) {
    mid_ = mid;
    did_ = did;
    // The registers are updated as well, so reads show the new identity without a reset.
    regs_[MID] = mid;
    regs_[DID] = did;
}

void DemodulatorModel::setSignal(std::shared_ptr<SignalModel> signal) {
    signal_ = std::move(signal);
    // attach lets the signal model call back into this chip.
    if (signal_)
        signal_->attach(this);
}

void DemodulatorModel::powerOn() {
    regs_.fill(0);
    regs_[MID] = mid_;
    regs_[DID] = did_;
    // The signal model is told of the reset so that its own search and lock state restarts with
    // the registers.
    if (signal_)
        signal_->registersReset(platform::clock().nowMicroseconds());
}

void DemodulatorModel::followResetLine() {
    if (!engine_)
        return;
    const auto& history = engine_->acbusHistory();
    bool pulsed = false;
    // Many low samples in one batch count as a single reset.
    for (; acbusSeen_ < history.size(); ++acbusSeen_)
        pulsed = pulsed || (history[acbusSeen_] & 0x01) == 0;
    if (pulsed) {
        powerOn();
        ++resets_;
    }
}

bool DemodulatorModel::select(bool read) {
    followResetLine();
    return RegisterDevice16::select(read);
}

void DemodulatorModel::onWrite(uint16_t address, uint8_t value) {
    // Identity registers ignore writes, and the signal model never sees them.
    if (address == MID || address == DID)
        return;
    regs_[address] = value;
    if (signal_)
        signal_->written(address, value, platform::clock().nowMicroseconds());
}

uint8_t DemodulatorModel::onRead(uint16_t address) {
    const auto it = stuck_.find(address);
    if (it != stuck_.end())
        return it->second;
    if (signal_) {
        // The signal model may decline a register, and then the stored value answers.
        if (const auto shown = signal_->read(address, platform::clock().nowMicroseconds()))
            return *shown;
    }
    return regs_[address];
}

}  // namespace emu
