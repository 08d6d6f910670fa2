#pragma once
// Channel A of the emulated FT2232H: the MPSSE command engine with its ADBUS and ACBUS
// pins, clocking SCL and SDA onto the emulated I2C bus.

#include "emulator/i2c_bus.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace emu {

class MpsseEngine {
public:
    explicit MpsseEngine(I2cBus& bus) : bus_(bus) {}

    // Levels of the input pins: ADBUS bits 3, 6, 7 and ACBUS bits 1..3.
    void setAdbusInputs(uint8_t levels) { adbusInputs_ = levels; }
    void setAcbusInputs(uint8_t levels) { acbusInputs_ = levels; }

    void setBitMode(uint8_t mask, uint8_t mode);
    bool mpsseOn() const { return mpsse_; }
    // Bytes written by the host; commands may span writes.
    void write(const uint8_t* bytes, size_t count, uint64_t nowUs);
    // Reply bytes released to the host (by 0x87, or the latency timer running out).
    size_t available(uint64_t nowUs);
    size_t read(uint8_t* destination, size_t count, uint64_t nowUs);
    void purgeReplies() { released_.clear(); held_.clear(); }
    void purgeCommands() { pending_.clear(); }
    void setLatencyMs(uint8_t ms) { latencyMs_ = ms; }
    void reset();

    uint8_t adbusValue() const { return adbusValue_; }
    uint8_t adbusDirection() const { return adbusDir_; }
    uint8_t acbusValue() const { return acbusValue_; }
    uint8_t acbusDirection() const { return acbusDir_; }
    uint16_t clockDivisor() const { return divisor_; }
    bool divideBy5() const { return divideBy5_; }
    bool loopback() const { return loopback_; }
    bool threePhase() const { return threePhase_; }
    bool adaptive() const { return adaptive_; }
    // Every ACBUS value written, for tests of the GPIO lines.
    const std::vector<uint8_t>& acbusHistory() const { return acbusHistory_; }

    // Nanoseconds the I2C bus has been busy since the last call: one SCL period (from the clock
    // divisor, 60 MHz or 12 MHz base, half again with three-phase clocking) for every clocked
    // bit and for every START and STOP condition.
    uint64_t takeBusTimeNs();
    uint64_t sclPeriodNs() const;

private:
    size_t commandLength(size_t at) const;
    void execute(const uint8_t* c);
    void setAdbus(uint8_t value, uint8_t direction);
    void applyPins();
    bool sdaOut() const;
    void clockOutBit(bool bit);
    bool clockInBit();
    uint8_t readAdbus() const;
    uint8_t readAcbus() const;
    void reply(uint8_t b, uint64_t nowUs);

    I2cBus& bus_;
    bool mpsse_ = false;
    std::vector<uint8_t> pending_;
    std::deque<uint8_t> held_;
    std::deque<uint8_t> released_;
    uint64_t heldSince_ = 0;
    uint8_t latencyMs_ = 16;
    uint64_t now_ = 0;

    uint8_t adbusValue_ = 0;
    uint8_t adbusDir_ = 0;
    uint8_t acbusValue_ = 0;
    uint8_t acbusDir_ = 0;
    uint8_t adbusInputs_ = 0xC8;
    uint8_t acbusInputs_ = 0x0E;
    uint16_t divisor_ = 0;
    bool divideBy5_ = true;
    bool adaptive_ = false;
    bool threePhase_ = false;
    bool loopback_ = false;
    std::vector<uint8_t> acbusHistory_;
    uint64_t clockedBits_ = 0;
    uint64_t conditionsSeen_ = 0;
};

}  // namespace emu
