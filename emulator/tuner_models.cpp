/*
 * Register models of several tuner chips and an LNA. TunerModel turns a write that sets a
 * calibration bit into a countdown that reads of that register run down; at zero it clears the bit
 * and calls the chip's calibrated hook. Each chip class decodes its divider, filter and input
 * registers into a TunedBand, and adds its own read-only or lock bits around the base write.
 */
#include "emulator/tuner_models.h"

#include <algorithm>
#include <cmath>

namespace emu {
namespace {

// A fractional-N synthesiser: reference / P x (N + F / 2^18), to the nearest kHz.
int64_t synthesiserKHz(uint32_t referenceKHz, uint32_t p, uint32_t n, uint32_t f) {
    // Example: reference 15,000 kHz, p 2, n 200 and f 131,072 (half of 2^18) give 7,500 × 200.5 =
    // 1,503,750 kHz.
    return std::llround(double(referenceKHz) / p * (n + f / 262144.0));
}

}  // namespace

TunerModel::TunerModel(size_t size, std::vector<SelfClearing> bits) : RegisterDevice8(size), bits_(std::move(bits)) {}

void TunerModel::onWrite(uint8_t address, uint8_t value) {
    setReg(address, value);
    for (const SelfClearing& b : bits_) {
        if (b.reg != address || !(value & b.mask))
            continue;
        // Setting a bit again restarts its countdown instead of adding a second one.
        std::erase_if(running_, [&](const Running& r) { return r.bit.reg == b.reg && r.bit.mask == b.mask; });
        // With 0 reads the bit is never seen set, and calibrated runs within the write.
        if (calibrationReads_ <= 0) {
            setReg(address, static_cast<uint8_t>(reg(address) & ~b.mask));
            calibrated(b.reg, b.mask);
        } else {
            running_.push_back({b, calibrationReads_});
        }
    }
    if (listener_)
        listener_();
}

uint8_t TunerModel::onRead(uint8_t address) {
    for (auto it = running_.begin(); it != running_.end();) {
        // With the default of 2, the first read after the start still shows the bit and the second
        // shows it clear, because clearing happens before the value is returned.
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

TunedBand Stv6120Model::band(int unit) const {
    const uint8_t b = unit == 0 ? 2 : 12;  // first of the divider registers
    // p is 2, 4, 8 or 16 from bits 5-6; n has 9 bits, and f has 18 bits spread over three
    // registers.
    const uint32_t p = 2u << ((reg(b + 4) >> 5) & 3);
    const uint32_t n = ((reg(b + 1) & 1u) << 8) | reg(b);
    const uint32_t f = (reg(b + 1) >> 1) | (uint32_t(reg(b + 2)) << 7) | ((reg(b + 3) & 7u) << 15);
    const int input = (reg(9) >> (unit == 0 ? 0 : 2)) & 3;
    // A filter code of 5 gives (5 × 2 + 10) × 1000 = 20,000 kHz. Input code 2 selects socket B,
    // and any other selects A.
    return {synthesiserKHz(15000, p, n, f), ((reg(b + 4) & 0x1F) * 2 + 10) * 1000, input == 2 ? 'B' : 'A', true};
}

void Stv6120Model::calibrated(uint8_t r, uint8_t mask) {
    if (mask == 0x04)
        setReg(r, static_cast<uint8_t>(reg(r) | 0x01));
}

Stv6111Model::Stv6111Model(uint32_t referenceKHz, char socket)
    : TunerModel(11, {{9, 0x04}, {9, 0x08}}), referenceKHz_(referenceKHz), socket_(socket) {}

TunedBand Stv6111Model::band(int) const {
    const uint32_t p = 2u << (reg(3) >> 7);
    const uint32_t n = ((reg(5) & 1u) << 8) | reg(4);
    const uint32_t f = (reg(5) >> 1) | (uint32_t(reg(6)) << 7) | ((reg(7) & 7u) << 15);
    return {synthesiserKHz(referenceKHz_, p, n, f), ((reg(8) >> 2) * 2 + 12) * 1000, socket_, true};
}

void Stv6111Model::onWrite(uint8_t address, uint8_t value) {
    if (address == 3)
        value = static_cast<uint8_t>((value & ~0x10) | (reg(3) & 0x10));  // calibration result: read-only
    // Starting a VCO calibration clears the completion bit until calibrated sets it again.
    if (address == 9 && (value & 0x04))
        setReg(3, static_cast<uint8_t>(reg(3) & ~0x10));
    TunerModel::onWrite(address, value);
}

void Stv6111Model::calibrated(uint8_t, uint8_t mask) {
    if (mask == 0x04)
        setReg(3, static_cast<uint8_t>(reg(3) | 0x10));
}

Stv6110Model::Stv6110Model() : TunerModel(8, {{5, 0x04}, {5, 0x02}}) {}

TunedBand Stv6110Model::band(int) const {
    const uint32_t n = ((reg(3) & 0x0Fu) << 8) | reg(2);
    // Example: n 1000 with register 3 bits 6-7 = 1 and bit 4 = 1 divides by 4 and by 4: 1000 ×
    // 16,000 / 16 = 1,000,000 kHz.
    const double khz = n * 16000.0 / (2u << (reg(3) >> 6)) / (2u << ((reg(3) >> 4) & 1));
    return {std::llround(khz), ((reg(4) & 0x1F) * 2 + 10) * 1000, 'A'};
}

Stb6100Model::Stb6100Model() : TunerModel(12, {}) {}

TunedBand Stb6100Model::band(int) const {
    const uint32_t ni = reg(2);
    const uint32_t nf = ((reg(4) & 3u) << 8) | reg(3);
    // Example: ni 100 and nf 256 give 27,000 × 100.5 = 2,713,500 kHz; with register 4 bit 2 and
    // register 1 bit 4 clear, the output is half that, 1,356,750 kHz.
    const int64_t vco = std::llround(27000 * (ni + nf / 512.0)) << ((reg(4) >> 2) & 1);
    return {vco >> (((reg(1) >> 4) & 1) + 1), ((reg(6) & 0x1F) * 2 + 10) * 1000, 'A'};
}

bool Stb6100Model::select(bool read) {
    const bool ack = TunerModel::select(read);
    // Each read transaction restarts at register 0, so a block read returns the lock byte first.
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
    // Bits 5-7 come from the written value and bits 0-4 from the measured code; without a code the
    // value is stored as written.
    if (address == 1 && (value & 0x20) && measured_)
        value = static_cast<uint8_t>((value & 0xE0) | (*measured_ & 0x1F));
    setReg(address, value);
}

}  // namespace emu
