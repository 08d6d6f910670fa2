#pragma once
// The thin layer between the program and the USB bridge: one operation per bridge call,
// each bound to the handle of channel A or B and to a fixed buffer, each failure
// reported through ShowFtError.

#include "platform/d2xx.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace hw {

using d2xx::FT_HANDLE;
using d2xx::FT_STATUS;

constexpr uint32_t TsBlockSize = 1316;
constexpr uint32_t ReceiveBufferASize = 1024;
constexpr uint32_t CommandBufferSize = 1024;

// The bridge link: the handles of both channels, the device list as last read, the fixed
// buffers, and channel A's MPSSE engine with the I2C lock. The window owns the one of the
// program (tests make their own) and hands it to every bridge, I2C and register operation.
// Channel A is used on the GUI thread; channel B by the stream reader.
struct FtdiLink {
    FT_HANDLE FtHandleA = 0;
    FT_HANDLE FtHandleB = 0;
    uint8_t ChannelAOpen = 0;
    uint8_t ChannelBOpen = 0;
    uint32_t DeviceIndexA = 0;
    uint32_t DeviceIndexB = 0;
    uint32_t FtDeviceCount = 0;
    std::string FtDescription;
    std::array<uint8_t, ReceiveBufferASize> ReceiveBufferA{};
    std::array<uint8_t, TsBlockSize> TsReadBuffer{};
    std::array<uint8_t, CommandBufferSize> CommandBuffer{};
    uint32_t QueueBytesA = 0;
    uint32_t QueueBytesB = 0;
    uint32_t LastFtWriteStatus = 0;
    // The bridge's error dialogs (switched off by the reader thread).
    std::atomic<uint8_t> ShowFtErrors{1};
    d2xx::DeviceInfoNode DeviceInfo;

    // Channel A's MPSSE engine as the I2C master: the queued command bytes, the last ADBUS
    // levels written, the clock divisor (200 kHz).
    uint32_t MpsseQueueLength = 0;
    uint8_t AdbusPinState = 0;
    // The last ACBUS value written (module reset, LNB supply, indicators).
    uint8_t AcbusPinState = 0;
    uint32_t I2cClockDivisor = 149;
    // Set when a reply did not come or a write was cut short: the engine may still be busy
    // with old commands, so it is purged and resynchronised before the next use.
    bool ResyncNeeded = false;
    // Set when a resynchronisation failed: the bridge is not answering. Until one succeeds,
    // transactions fail at once and nothing is written; one is tried again from NextResyncUs
    // on (on the hardware layer's clock), so a silent bridge costs one time-out a second.
    bool Unresponsive = false;
    uint64_t NextResyncUs = 0;
    // Serialises bus use: held by every register transaction, the reset pulse and the ADBUS write.
    std::recursive_mutex I2cLock;

    // Back to the state of program start (channels closed, nothing listed).
    void reset();
};

// The label + status text of a failure ("" for a status outside the table).
QString FtErrorText(const QString& label, FT_STATUS status);
// Shows FtErrorText in an error dialog while ShowFtErrors is on and the status is non-zero.
void ShowFtError(const FtdiLink& link, const QString& label, FT_STATUS status);

FT_STATUS GetFTDeviceCount(FtdiLink& link);
FT_STATUS GetFTDeviceDescription(FtdiLink& link, uint32_t index);
FT_STATUS FtOpenA(FtdiLink& link, uint32_t index);
FT_STATUS FtOpenB(FtdiLink& link, uint32_t index);
FT_STATUS FtCloseA(FtdiLink& link);
FT_STATUS FtCloseB(FtdiLink& link);
// Reads and writes return the number of bytes moved; a request above the buffer is cut to it.
uint32_t FtReadA(FtdiLink& link, uint32_t count);
uint32_t FtReadB(FtdiLink& link, uint32_t count);
uint32_t FtWriteA(FtdiLink& link, uint32_t count);
FT_STATUS FtResetDeviceA(FtdiLink& link);
FT_STATUS FtPurgeRxA(FtdiLink& link);
FT_STATUS FtPurgeRxB(FtdiLink& link);
FT_STATUS FtPurgeTxA(FtdiLink& link);
FT_STATUS FtPurgeTxB(FtdiLink& link);
FT_STATUS FtSetTimeoutsA(FtdiLink& link, uint32_t readMs, uint32_t writeMs);
FT_STATUS FtSetTimeoutsB(FtdiLink& link, uint32_t readMs, uint32_t writeMs);
FT_STATUS FtGetQueueStatusA(FtdiLink& link);
FT_STATUS FtGetQueueStatusB(FtdiLink& link);
FT_STATUS FtStopInTaskB(FtdiLink& link);
FT_STATUS FtRestartInTaskB(FtdiLink& link);
FT_STATUS FtCreateDeviceInfoList(FtdiLink& link);
FT_STATUS FtGetDeviceInfoDetail(FtdiLink& link, uint32_t index);
FT_STATUS FtGetDriverVersion(FtdiLink& link, uint32_t& version);
FT_STATUS FtGetLibraryVersion(FtdiLink& link, uint32_t& version);
FT_STATUS FtSetLatencyTimerA(FtdiLink& link, uint8_t ms);
FT_STATUS FtSetBitModeA(FtdiLink& link, uint8_t mask, uint8_t mode);
FT_STATUS FtSetUsbParametersA(FtdiLink& link, uint32_t inSize, uint32_t outSize);

// Channel operations of the main window.
void OpenA(FtdiLink& link);
void OpenB(FtdiLink& link);
void CloseChannelA(FtdiLink& link);
void CloseChannelB(FtdiLink& link);

}  // namespace hw
