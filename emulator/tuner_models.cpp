#include "emulator/tuner_models.h"

#include <algorithm>

namespace emu {

TunerModel::TunerModel(size_t size, std::vector<SelfClearing> bits) : RegisterDevice8(size), bits_(std::move(bits)) {}

void TunerModel::onWrite(uint8_t address, uint8_t value) {
    setReg(address, value);
    for (const SelfClearing& b : bits_) {
        if (b.reg != address || !(value & b.mask))
            continue;
        std::erase_if(running_, [&](const Running& r) { return r.bit.reg == b.reg && r.bit.mask == b.mask; });
        if (calibrationReads_ <= 0) {
            setReg(address, static_cast<uint8_t>(reg(address) & ~b.mask));
            calibrated(b.reg, b.mask);
        } else {
            running_.push_back({b, calibrationReads_});
        }
    }
}

uint8_t TunerModel::onRead(uint8_t address) {
    for (auto it = running_.begin(); it != running_.end();) {
        if (it->bit.reg == address && --it->readsLeft <= 0) {
            setReg(address, static_cast<uint8_t>(reg(address) & ~it->bit.mask));
            const SelfClearing done = it->bit;
            it = running_.erase(it);
            calibrated(done.reg, done.mask);
        } else {
            ++it;
        }
    }
    return reg(address);
}

Stv6120Model::Stv6120Model() : TunerModel(25, {{8, 0x04}, {8, 0x02}, {18, 0x04}, {18, 0x02}}) {}

void Stv6120Model::onWrite(uint8_t address, uint8_t value) {
    if (address == 8 || address == 18) {
        // The lock flag is the chip's own; a VCO calibration drops it until it completes.
        value = static_cast<uint8_t>((value & ~0x01) | (reg(address) & 0x01));
        if (value & 0x04)
            value &= ~0x01;
    }
    TunerModel::onWrite(address, value);
}

void Stv6120Model::calibrated(uint8_t r, uint8_t mask) {
    if (mask == 0x04)
        setReg(r, static_cast<uint8_t>(reg(r) | 0x01));
}

Stv6111Model::Stv6111Model() : TunerModel(11, {{9, 0x04}, {9, 0x08}}) {}

void Stv6111Model::onWrite(uint8_t address, uint8_t value) {
    if (address == 3)
        value = static_cast<uint8_t>((value & ~0x10) | (reg(3) & 0x10));  // calibration result: read-only
    if (address == 9 && (value & 0x04))
        setReg(3, static_cast<uint8_t>(reg(3) & ~0x10));
    TunerModel::onWrite(address, value);
}

void Stv6111Model::calibrated(uint8_t, uint8_t mask) {
    if (mask == 0x04)
        setReg(3, static_cast<uint8_t>(reg(3) | 0x10));
}

Stv6110Model::Stv6110Model() : TunerModel(8, {{5, 0x04}, {5, 0x02}}) {}

Stb6100Model::Stb6100Model() : TunerModel(12, {}) {}

bool Stb6100Model::select(bool read) {
    const bool ack = TunerModel::select(read);
    if (read)
        pointer_ = 0;
    return ack;
}

void Stb6100Model::onWrite(uint8_t address, uint8_t value) {
    if (address == 0)
        return;  // lock detect: read-only
    TunerModel::onWrite(address, value);
    // Control bits 5 and 6 set with bit 7 clear end a tuning sequence: the PLL locks.
    if (address == 1 && (value & 0xE0) == 0x60)
        setReg(0, static_cast<uint8_t>(reg(0) | 0x01));
}

LnaModel::LnaModel() : RegisterDevice8(4) {}

void LnaModel::onWrite(uint8_t address, uint8_t value) {
    if (address == 1 && (value & 0x20) && measured_)
        value = static_cast<uint8_t>((value & 0xE0) | (*measured_ & 0x1F));
    setReg(address, value);
}

}  // namespace emu
