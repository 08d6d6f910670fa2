#pragma once
// The libftdi calls behind the libftdi back end, as two small interfaces: the devices on
// the bus, and one opened interface (channel) of a device. The back end takes them from
// libftdi; tests stand in for a box with their own.

#include "platform/d2xx.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace d2xx {

// What a read answers when nothing came within its time (libusb's LIBUSB_ERROR_TIMEOUT).
constexpr int FtdiReadTimedOut = -7;

// One libftdi context opened on one interface of a device. Calls answer as libftdi's do
// (a negative value is an error).
class FtdiPort {
public:
    virtual ~FtdiPort() = default;
    virtual int read(uint8_t* buffer, int size) = 0;
    virtual int write(const uint8_t* buffer, int size) = 0;
    virtual int flushReceive() = 0;
    virtual int flushTransmit() = 0;
    virtual int reset() = 0;
    virtual int setLatencyTimer(uint8_t ms) = 0;
    virtual int setBitMode(uint8_t mask, uint8_t mode) = 0;
    virtual void setChunkSizes(uint32_t read, uint32_t write) = 0;
    virtual void setReadTimeout(int ms) = 0;
    virtual void setWriteTimeout(int ms) = 0;
};

class FtdiUsb {
public:
    struct Device {
        std::string product;    // the product description, without the channel letter
        uint32_t location = 0;  // bus number << 8 | device address
    };
    virtual ~FtdiUsb() = default;
    // The devices connected now; a later open() names one by its place in this list.
    virtual std::vector<Device> list() = 0;
    // Channel A or B of a listed device, or null when it cannot be opened.
    virtual std::unique_ptr<FtdiPort> open(size_t device, bool channelA) = 0;
    virtual uint32_t libraryVersion() const = 0;  // 0x00MMmmuu
    virtual std::string versionText() const = 0;
};

// The libftdi back end over these calls.
std::unique_ptr<Backend> makeLibftdiBackend(std::unique_ptr<FtdiUsb> usb, uint16_t vendor = 0x0403,
                                            uint16_t product = 0x6010);

}  // namespace d2xx
