#pragma once
// A channel-A trace file decoded as I2C through an MPSSE engine and a bus of their own: the
// demodulator's register accesses, in order.

#include "emulator/i2c_bus.h"
#include "emulator/i2c_device.h"
#include "emulator/mpsse_engine.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Every register access decoded from the bus, in order: 'R' or 'W' and the address.
class AccessRecorder : public emu::RegisterDevice16 {
public:
    std::vector<std::pair<char, uint16_t>> accesses;

protected:
    void onWrite(uint16_t address, uint8_t value) override {
        accesses.emplace_back('W', address);
        regs_[address] = value;
    }
    uint8_t onRead(uint16_t address) override {
        accesses.emplace_back('R', address);
        return regs_[address];
    }
};

// The demodulator accesses in a channel-A trace file, through an MPSSE engine and an I2C bus
// of their own.
inline std::vector<std::pair<char, uint16_t>> decodeTrace(const std::string& path, uint8_t demodAddress) {
    emu::I2cBus bus;
    auto recorder = std::make_shared<AccessRecorder>();
    bus.attach(demodAddress, recorder);
    emu::MpsseEngine engine(bus);
    engine.setBitMode(0, 0x02);
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string direction, byte;
        words >> direction;
        if (direction != "W")
            continue;
        std::vector<uint8_t> bytes;
        while (words >> byte)
            bytes.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
        engine.write(bytes.data(), bytes.size(), 0);
    }
    return recorder->accesses;
}

}  // namespace testsupport
