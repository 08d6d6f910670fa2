#pragma once
// Devices on the emulated I2C bus. The bus decodes START, STOP, address, data and
// acknowledge bits from the SCL and SDA levels and hands each device its bytes.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace emu {

class I2cDevice {
public:
    virtual ~I2cDevice() = default;
    // A START (or repeated START) addressed to this device; `read` is the R/W bit.
    // Returns whether the device acknowledges its address.
    virtual bool select(bool read) { return true; }  // acknowledges: a default on purpose
    // A byte the master wrote after the address; returns the acknowledge.
    virtual bool writeByte(uint8_t b) = 0;
    // The next byte the device drives in a read.
    virtual uint8_t readByte() = 0;
    // A STOP, or a START that ends this device's transaction.
    virtual void stop() {}  // nothing to do: a default on purpose
};

// A chip with a register file at 16-bit addresses, high byte first, auto-incrementing.
// Subclasses give the registers behaviour through onWrite and onRead.
class RegisterDevice16 : public I2cDevice {
public:
    RegisterDevice16() { regs_.fill(0); }
    bool select(bool read) override;
    bool writeByte(uint8_t b) override;
    uint8_t readByte() override;
    void stop() override { phase_ = 0; }

    uint8_t reg(uint16_t address) const { return regs_[address]; }
    void setReg(uint16_t address, uint8_t value) { regs_[address] = value; }
    // Register writes in the order they came, for tests.
    std::vector<std::pair<uint16_t, uint8_t>>& writeLog() { return writeLog_; }
    // Fault injection: the register's address is not acknowledged, so every read and write
    // of it fails (-1: none).
    void refuseAccessTo(int reg) { refused_ = reg; }

protected:
    // A register write from the bus; the default stores it.
    virtual void onWrite(uint16_t address, uint8_t value) { regs_[address] = value; }
    // A register read from the bus; the default returns the stored value.
    virtual uint8_t onRead(uint16_t address) { return regs_[address]; }  // on purpose
    std::array<uint8_t, 65536> regs_;

private:
    int phase_ = 0;  // 0 high address byte next, 1 low byte next, 2 data
    uint16_t pointer_ = 0;
    int refused_ = -1;
    std::vector<std::pair<uint16_t, uint8_t>> writeLog_;
};

// A chip with a register file at 8-bit addresses, auto-incrementing.
class RegisterDevice8 : public I2cDevice {
public:
    explicit RegisterDevice8(size_t size = 256) : regs_(size, 0) {}
    bool select(bool read) override;
    bool writeByte(uint8_t b) override;
    uint8_t readByte() override;
    void stop() override { addressed_ = false; }

    uint8_t reg(uint8_t address) const { return address < regs_.size() ? regs_[address] : 0; }
    void setReg(uint8_t address, uint8_t value) {
        if (address < regs_.size())
            regs_[address] = value;
    }
    std::vector<std::pair<uint8_t, uint8_t>>& writeLog() { return writeLog_; }

protected:
    virtual void onWrite(uint8_t address, uint8_t value) { setReg(address, value); }
    virtual uint8_t onRead(uint8_t address) { return reg(address); }  // on purpose
    std::vector<uint8_t> regs_;
    uint8_t pointer_ = 0;

private:
    bool addressed_ = false;
    std::vector<std::pair<uint8_t, uint8_t>> writeLog_;
};

}  // namespace emu
