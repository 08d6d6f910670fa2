#include "hardware/ftdi_link.h"

#include "hardware/transfer_trace.h"
#include "platform/notifier.h"

#include <algorithm>
#include <cstring>

namespace hw {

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
std::atomic<uint8_t> ShowFtErrors{1};
d2xx::DeviceInfoNode DeviceInfo;

namespace {

const char* const StatusTexts[] = {
    "",
    " - Invalid handle...",
    " - Device not found...",
    " - Device not opened...",
    " - General IO error...",
    " - Insufficient resources...",
    " - Invalid parameter...",
    " - Invalid baud rate...",
    " Device not opened for erase...",
    " Device not opened for write...",
    " - Failed to write...",
    " - EEPROM read failed...",
    " - EEPROM write failed...",
    " - EEPROM erase failed...",
    " - EEPROM not present...",
    " - EEPROM not programmed...",
    " - Invalid arguments...",
    " - Other error ...",
};

FT_STATUS checked(const char* label, FT_STATUS status) {
    ShowFtError(QString::fromLatin1(label), status);
    return status;
}

}  // namespace

QString FtErrorText(const QString& label, FT_STATUS status) {
    if (status == 0 || status > 17)
        return QString();
    return label + QString::fromLatin1(StatusTexts[status]);
}

void ShowFtError(const QString& label, FT_STATUS status) {
    if (ShowFtErrors.load() == 0 || status == 0)
        return;
    platform::showMessage(FtErrorText(label, status), platform::MessageIcon::Error);
}

FT_STATUS GetFTDeviceCount() {
    uint32_t count = 0;
    const FT_STATUS status = d2xx::bridge().deviceCount(count);
    if (status == 0)
        FtDeviceCount = count;
    return checked("GetFTDeviceCount", status);
}

FT_STATUS GetFTDeviceDescription(uint32_t index) {
    std::string text;
    const FT_STATUS status = d2xx::bridge().deviceDescription(index, text);
    if (status == 0) {
        // The library's 64-byte buffer, up to its first zero byte.
        text = text.substr(0, std::min<size_t>(text.find('\0'), 63));
        FtDescription = text;
    }
    return checked("GetFTDeviceDescription", status);
}

FT_STATUS FtOpenA(uint32_t index) { return checked("FT_OpenA", d2xx::bridge().open(index, FtHandleA)); }
FT_STATUS FtOpenB(uint32_t index) { return checked("FT_OpenB", d2xx::bridge().open(index, FtHandleB)); }
FT_STATUS FtCloseA() { return checked("FT_CloseA", d2xx::bridge().close(FtHandleA)); }
FT_STATUS FtCloseB() { return checked("FT_CloseB", d2xx::bridge().close(FtHandleB)); }

uint32_t FtReadA(uint32_t count) {
    count = std::min<uint32_t>(count, ReceiveBufferASize);
    uint32_t done = 0;
    const FT_STATUS status = d2xx::bridge().read(FtHandleA, ReceiveBufferA.data(), count, done);
    done = std::min(done, count);
    if (done > 0)
        traceChannelA('R', ReceiveBufferA.data(), done);
    checked("FT_Read A", status);
    return done;
}

uint32_t FtReadB(uint32_t count) {
    count = std::min<uint32_t>(count, TsBlockSize);
    uint32_t done = 0;
    const FT_STATUS status = d2xx::bridge().read(FtHandleB, TsReadBuffer.data(), count, done);
    checked("FT_Read B", status);
    return std::min(done, count);
}

uint32_t FtWriteA(uint32_t count) {
    count = std::min<uint32_t>(count, CommandBufferSize);
    uint32_t done = 0;
    LastFtWriteStatus = d2xx::bridge().write(FtHandleA, CommandBuffer.data(), count, done);
    done = std::min(done, count);
    traceChannelA('W', CommandBuffer.data(), count);
    checked("FT_Write A", LastFtWriteStatus);
    return done;
}

FT_STATUS FtResetDeviceA() { return checked("FT_ResetDeviceA", d2xx::bridge().resetDevice(FtHandleA)); }
FT_STATUS FtPurgeRxA() { return checked("FT_Purge RX A", d2xx::bridge().purge(FtHandleA, d2xx::FT_PURGE_RX)); }
FT_STATUS FtPurgeRxB() { return checked("FT_Purge RX B", d2xx::bridge().purge(FtHandleB, d2xx::FT_PURGE_RX)); }
FT_STATUS FtPurgeTxA() { return checked("FT_Purge TX A", d2xx::bridge().purge(FtHandleA, d2xx::FT_PURGE_TX)); }
FT_STATUS FtPurgeTxB() { return checked("FT_Purge TX B", d2xx::bridge().purge(FtHandleB, d2xx::FT_PURGE_TX)); }

FT_STATUS FtSetTimeoutsA(uint32_t readMs, uint32_t writeMs) {
    return checked("FT_SetTimeouts A", d2xx::bridge().setTimeouts(FtHandleA, readMs, writeMs));
}

FT_STATUS FtSetTimeoutsB(uint32_t readMs, uint32_t writeMs) {
    return checked("FT_SetTimeouts B", d2xx::bridge().setTimeouts(FtHandleB, readMs, writeMs));
}

FT_STATUS FtGetQueueStatusA() {
    return checked("FT_GetQueueStatus A", d2xx::bridge().queueStatus(FtHandleA, QueueBytesA));
}

FT_STATUS FtGetQueueStatusB() {
    return checked("FT_GetQueueStatus B", d2xx::bridge().queueStatus(FtHandleB, QueueBytesB));
}

FT_STATUS FtStopInTaskB() { return checked("FT_StopInTask B", d2xx::bridge().stopInTask(FtHandleB)); }
FT_STATUS FtRestartInTaskB() { return checked("FT_RestartInTask B", d2xx::bridge().restartInTask(FtHandleB)); }

FT_STATUS FtCreateDeviceInfoList() {
    uint32_t count = 0;
    const FT_STATUS status = d2xx::bridge().createDeviceInfoList(count);
    if (status == 0)
        FtDeviceCount = count;
    return checked("FT_CreateDeviceInfoList", status);
}

FT_STATUS FtGetDeviceInfoDetail(uint32_t index) {
    DeviceInfo = d2xx::DeviceInfoNode{};
    return checked("FT_GetDeviceInfoListDetail", d2xx::bridge().deviceInfoDetail(index, DeviceInfo));
}

FT_STATUS FtGetDriverVersion(uint32_t& version) {
    return checked("FT_GetDriverVersion", d2xx::bridge().driverVersion(FtHandleA, version));
}

FT_STATUS FtGetLibraryVersion(uint32_t& version) {
    return checked("FT_GetLibraryVersion", d2xx::bridge().libraryVersion(version));
}

FT_STATUS FtSetLatencyTimerA(uint8_t ms) {
    return checked("FT_SetLatencyTimer A", d2xx::bridge().setLatencyTimer(FtHandleA, ms));
}

FT_STATUS FtSetBitModeA(uint8_t mask, uint8_t mode) {
    return checked("FT_SetBitMode A", d2xx::bridge().setBitMode(FtHandleA, mask, mode));
}

FT_STATUS FtSetUsbParametersA(uint32_t inSize, uint32_t outSize) {
    return checked("FT_SetUSBParameters A", d2xx::bridge().setUsbParameters(FtHandleA, inSize, outSize));
}

void OpenA() {
    if (FtOpenA(DeviceIndexA) == 0)
        ChannelAOpen = 1;
}

void OpenB() {
    if (FtOpenB(DeviceIndexB) == 0)
        ChannelBOpen = 1;
}

void CloseChannelA() {
    if (ChannelAOpen)
        FtCloseA();
    ChannelAOpen = 0;
}

void CloseChannelB() {
    if (ChannelBOpen)
        FtCloseB();
    ChannelBOpen = 0;
}

void ResetFtdiLinkState() {
    FtHandleA = FtHandleB = 0;
    ChannelAOpen = ChannelBOpen = 0;
    DeviceIndexA = DeviceIndexB = 0;
    FtDeviceCount = 0;
    FtDescription.clear();
    QueueBytesA = QueueBytesB = 0;
    LastFtWriteStatus = 0;
    ShowFtErrors = 1;
    DeviceInfo = d2xx::DeviceInfoNode{};
}

}  // namespace hw
