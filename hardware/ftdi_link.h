#pragma once
// The thin layer between the program and the USB bridge: one operation per bridge call,
// each bound to the handle of channel A or B and to a fixed buffer, each failure
// reported through ShowFtError.

#include "platform/d2xx.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace hw {

using d2xx::FT_HANDLE;
using d2xx::FT_STATUS;

constexpr uint32_t TsBlockSize = 1316;
constexpr uint32_t ReceiveBufferASize = 1024;
constexpr uint32_t CommandBufferSize = 1024;

extern FT_HANDLE FtHandleA;
extern FT_HANDLE FtHandleB;
extern uint8_t ChannelAOpen;
extern uint8_t ChannelBOpen;
extern uint32_t DeviceIndexA;
extern uint32_t DeviceIndexB;
extern uint32_t FtDeviceCount;
extern std::string FtDescription;
extern std::array<uint8_t, ReceiveBufferASize> ReceiveBufferA;
extern std::array<uint8_t, TsBlockSize> TsReadBuffer;
extern std::array<uint8_t, CommandBufferSize> CommandBuffer;
extern uint32_t QueueBytesA;
extern uint32_t QueueBytesB;
extern uint32_t LastFtWriteStatus;
extern std::atomic<uint8_t> ShowFtErrors;
extern d2xx::DeviceInfoNode DeviceInfo;

// The label + status text of a failure ("" for a status outside the table).
QString FtErrorText(const QString& label, FT_STATUS status);
// Shows FtErrorText in an error dialog while ShowFtErrors is on and the status is non-zero.
void ShowFtError(const QString& label, FT_STATUS status);

FT_STATUS GetFTDeviceCount();
FT_STATUS GetFTDeviceDescription(uint32_t index);
FT_STATUS FtOpenA(uint32_t index);
FT_STATUS FtOpenB(uint32_t index);
FT_STATUS FtCloseA();
FT_STATUS FtCloseB();
// Reads and writes return the number of bytes moved; a request above the buffer is cut to it.
uint32_t FtReadA(uint32_t count);
uint32_t FtReadB(uint32_t count);
uint32_t FtWriteA(uint32_t count);
FT_STATUS FtResetDeviceA();
FT_STATUS FtPurgeRxA();
FT_STATUS FtPurgeRxB();
FT_STATUS FtPurgeTxA();
FT_STATUS FtPurgeTxB();
FT_STATUS FtSetTimeoutsA(uint32_t readMs, uint32_t writeMs);
FT_STATUS FtSetTimeoutsB(uint32_t readMs, uint32_t writeMs);
FT_STATUS FtGetQueueStatusA();
FT_STATUS FtGetQueueStatusB();
FT_STATUS FtStopInTaskB();
FT_STATUS FtRestartInTaskB();
FT_STATUS FtCreateDeviceInfoList();
FT_STATUS FtGetDeviceInfoDetail(uint32_t index);
FT_STATUS FtGetDriverVersion(uint32_t& version);
FT_STATUS FtGetLibraryVersion(uint32_t& version);
FT_STATUS FtSetLatencyTimerA(uint8_t ms);
FT_STATUS FtSetBitModeA(uint8_t mask, uint8_t mode);
FT_STATUS FtSetUsbParametersA(uint32_t inSize, uint32_t outSize);

// Channel operations of the main window.
void OpenA();
void OpenB();
void CloseChannelA();
void CloseChannelB();

// Back to the state of program start (tests, and a fresh start-up).
void ResetFtdiLinkState();

}  // namespace hw
