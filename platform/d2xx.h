#pragma once
// The USB bridge as the receiver code sees it: one interface in the shape of FTDI's
// D2XX calls, with a libftdi back end for a real box and the emulated box behind it.

#include <cstdint>
#include <memory>
#include <string>

namespace d2xx {

using FT_STATUS = uint32_t;
using FT_HANDLE = uint32_t;  // 0: no handle

enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_WRITE_FAILED = 12,
    FT_EEPROM_ERASE_FAILED = 13,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_EEPROM_NOT_PROGRAMMED = 15,
    FT_INVALID_ARGS = 16,
    FT_OTHER_ERROR = 17,
};

constexpr uint32_t FT_LIST_NUMBER_ONLY = 0x80000000u;
constexpr uint32_t FT_LIST_BY_INDEX = 0x40000000u;
constexpr uint32_t FT_OPEN_BY_DESCRIPTION = 2u;
constexpr uint32_t FT_PURGE_RX = 1u;
constexpr uint32_t FT_PURGE_TX = 2u;

struct DeviceInfoNode {
    uint32_t Flags = 0;
    uint32_t DeviceType = 0;
    uint32_t ID = 0;
    uint32_t LocID = 0;
    char SerialNumber[16] = {};
    char Description[64] = {};
    FT_HANDLE DeviceHandle = 0;  // the handle this process holds on the device, else 0
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual FT_STATUS deviceCount(uint32_t& count) = 0;                      // FT_ListDevices, number only
    virtual FT_STATUS deviceDescription(uint32_t index, std::string& text) = 0;  // FT_ListDevices, by index
    virtual FT_STATUS open(uint32_t index, FT_HANDLE& handle) = 0;
    virtual FT_STATUS close(FT_HANDLE handle) = 0;
    virtual FT_STATUS read(FT_HANDLE handle, uint8_t* buffer, uint32_t count, uint32_t& done) = 0;
    virtual FT_STATUS write(FT_HANDLE handle, const uint8_t* buffer, uint32_t count, uint32_t& done) = 0;
    virtual FT_STATUS resetDevice(FT_HANDLE handle) = 0;
    virtual FT_STATUS purge(FT_HANDLE handle, uint32_t mask) = 0;
    virtual FT_STATUS setTimeouts(FT_HANDLE handle, uint32_t readMs, uint32_t writeMs) = 0;
    virtual FT_STATUS queueStatus(FT_HANDLE handle, uint32_t& bytes) = 0;
    virtual FT_STATUS stopInTask(FT_HANDLE handle) = 0;
    virtual FT_STATUS restartInTask(FT_HANDLE handle) = 0;
    virtual FT_STATUS createDeviceInfoList(uint32_t& count) = 0;
    virtual FT_STATUS deviceInfoDetail(uint32_t index, DeviceInfoNode& node) = 0;
    virtual FT_STATUS driverVersion(FT_HANDLE handle, uint32_t& version) = 0;
    virtual FT_STATUS libraryVersion(uint32_t& version) = 0;
    virtual FT_STATUS setLatencyTimer(FT_HANDLE handle, uint8_t ms) = 0;
    virtual FT_STATUS setBitMode(FT_HANDLE handle, uint8_t mask, uint8_t mode) = 0;
    virtual FT_STATUS setUsbParameters(FT_HANDLE handle, uint32_t inSize, uint32_t outSize) = 0;

    // False where the back end has no driver whose version could be too old.
    virtual bool hasDriverVersion() const { return true; }  // on purpose
    // A line naming the libraries behind the back end, for the log.
    virtual std::string versionText() const { return {}; }  // none: on purpose
};

// The back end in force (never null: without one, every call answers FT_DEVICE_NOT_FOUND).
Backend& bridge();
// Installs a back end; returns the previous one.
std::unique_ptr<Backend> setBridge(std::unique_ptr<Backend> backend);

// The libftdi back end for a real box (FTDI 0x0403:0x6010 unless given otherwise).
std::unique_ptr<Backend> makeLibftdiBackend(uint16_t vendor = 0x0403, uint16_t product = 0x6010);

}  // namespace d2xx
