/*
 * Wraps one tuner address behind a demodulator address: reads go through the reader given at
 * construction, and writes always go through WriteTunerRegister. The compound steps are built from
 * read and write and stop at the first failed transfer or delay, leaving earlier writes in place.
 */
#include "hardware/tuner_port.h"

#include "hardware/i2c_master.h"
#include "hardware/register_io.h"
#include "platform/delphi.h"

#include <algorithm>

namespace hw {

// Codes run from 0 to 31: 10 MHz or less gives 0, 72 or more gives 31, and otherwise half the MHz,
// rounded, minus 5; for example, 36 gives 13 and 20 gives 5.
uint8_t bandwidthCode(unsigned mhz) {
    if (mhz >= 72)
        return 31;
    if (mhz <= 10)
        return 0;
    return static_cast<uint8_t>(delphi::Round(mhz / 2.0) - 5);
}

bool TunerPort::read(uint8_t reg, uint8_t& value) const { return reader_(link_, demod_, tuner_, reg, value); }

bool TunerPort::write(uint8_t reg, uint8_t value) const {
    return WriteTunerRegister(link_, demod_, tuner_, reg, value);
}

bool TunerPort::update(uint8_t reg, uint8_t keep, uint8_t bits) const {
    uint8_t v = 0;
    // A failed read skips the write.
    return read(reg, v) && write(reg, static_cast<uint8_t>((v & keep) | bits));
}

bool TunerPort::pollUntilClear(uint8_t reg, uint8_t mask, uint64_t waitUs, int attempts) const {
    for (int i = 0; i < attempts; ++i) {
        uint8_t v = 0;
        // The wait also follows the read that finds the bits clear.
        if (!read(reg, v) || !DelayMicroseconds(waitUs))
            return false;
        if ((v & mask) == 0)
            break;
    }
    return true;
}

bool TunerPort::writeTable(uint8_t first, std::span<const uint8_t> bytes, uint64_t eachUs, uint64_t lastUs) const {
    for (size_t k = 0; k < bytes.size(); ++k) {
        if (!write(static_cast<uint8_t>(first + k), bytes[k]))
            return false;
        if (eachUs && !DelayMicroseconds(eachUs))
            return false;
    }
    // An eachUs or lastUs of 0 skips that wait.
    return lastUs == 0 || DelayMicroseconds(lastUs);
}

bool TunerPort::calibrateBandwidth(uint8_t reg, uint8_t keep, uint8_t code, uint8_t calReg, uint8_t calBit,
                                   uint8_t doneBits) const {
    return update(reg, keep, code) && setBits(calReg, calBit) && pollUntilClear(calReg, calBit, 1000) &&
           DelayMicroseconds(10'000) && (doneBits == 0 || setBits(reg, doneBits));
}

bool TunerPort::readBasebandGain(int& db) const {
    uint8_t v = 0;
    if (!read(1, v))
        return false;
    db = (v & 0x0F) * 2;
    return true;
}

bool TunerPort::writeBasebandGain(int db, int& dbSet) const {
    // Clamped to 0 .. 16 dB and then halved, so odd values round down: 7 dB gives code 3 and 6 dB
    // set. The upper four bits are kept.
    const uint8_t code = static_cast<uint8_t>(std::clamp(db, 0, 16) / 2);
    if (!update(1, 0xF0, code))
        return false;
    dbSet = code * 2;
    return true;
}

bool TunerPort::readBandwidth(uint8_t reg, uint8_t& mhz) const {
    uint8_t v = 0;
    if (!read(reg, v))
        return false;
    mhz = static_cast<uint8_t>((v & 0x1F) * 2 + 10);
    return true;
}

uint8_t probeRegisters(const TunerPort& port) {
    for (uint8_t reg = 0; reg < 4; ++reg) {
        uint8_t v = 0xFF;
        // A failed read counts as no answer and the next register is tried.
        if (port.read(reg, v) && v != 0xFF)
            return v;
    }
    return 0xFF;
}

}  // namespace hw
