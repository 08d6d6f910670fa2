#pragma once
// The emulated I2C bus: decodes START, STOP, address, data and acknowledge bits from
// the SCL and SDA levels that the MPSSE engine drives, and lets the addressed device
// acknowledge and drive SDA as a real slave does.

#include "emulator/i2c_device.h"

#include <functional>
#include <map>
#include <memory>

namespace emu {

class I2cBus {
public:
    // Attaches a device at an 8-bit write address. With a gate, the device answers only
    // while the gate is open (a demodulator's repeater).
    void attach(uint8_t address, std::shared_ptr<I2cDevice> device, std::function<bool()> gate = {});
    void detach(uint8_t address);
    I2cDevice* device(uint8_t address) const;

    // A device that stops acknowledging (fault injection).
    void setSilenced(uint8_t address, bool silenced);

    // Master-side levels: SCL and the level the master drives on SDA (true = released or high).
    void drive(bool scl, bool sda);
    // The SDA line as the master reads it (wired-AND of master and slave).
    bool sdaLine() const { return masterSda_ && !slaveLow_; }
    bool sclLine() const { return scl_; }

    // Counters for tests: STARTs and STOPs seen.
    int startCount() const { return starts_; }
    int stopCount() const { return stops_; }
    // Clock pulses (SCL rising edges) seen: the bits clocked on the bus.
    uint64_t clockPulses() const { return pulses_; }

private:
    enum class State { Idle, Address, AckAddress, Write, AckWrite, Read, ReadAck };
    struct Slot {
        std::shared_ptr<I2cDevice> device;
        std::function<bool()> gate;
        bool silenced = false;
    };

    void onStart();
    void onStop();
    void onRise();
    void onFall();
    void driveReadBit();

    std::map<uint8_t, Slot> slots_;
    bool scl_ = true;
    bool masterSda_ = true;
    bool slaveLow_ = false;
    State state_ = State::Idle;
    int bits_ = 0;
    uint8_t shift_ = 0;
    bool reading_ = false;
    bool masterAck_ = false;
    uint8_t readByte_ = 0;
    I2cDevice* active_ = nullptr;
    int starts_ = 0;
    int stops_ = 0;
    uint64_t pulses_ = 0;
};

}  // namespace emu
