/*
 * Wraps each USB bridge call for the link: every operation calls d2xx::bridge() on channel A's or
 * B's handle and stores any result in the link's fields or fixed buffers. It then passes the
 * status through checked, which reports a non-zero status under the call's label and returns it
 * unchanged. Reads and writes cut each request to their buffer, and channel A traffic is traced.
 * The open and close helpers keep ChannelAOpen and ChannelBOpen in step with the handles, and
 * reset returns every field but the lock to its starting value.
 */
#include "hardware/ftdi_link.h"

#include "hardware/transfer_trace.h"
#include "platform/notifier.h"

#include <algorithm>
#include <cstring>

namespace hw {

namespace {

// Indexed by the FT_STATUS value. Entry 0, the empty text, stands for success, and index 17 is the
// last of the 18 entries, which is why FtErrorText reads only statuses 1 to 17.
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

// Returns the status as given, so each wrapper can report a failure and hand the same value back
// in one expression.
FT_STATUS checked(const FtdiLink& link, const char* label, FT_STATUS status) {
    ShowFtError(link, QString::fromLatin1(label), status);
    return status;
}

}  // namespace

QString FtErrorText(const QString& label, FT_STATUS status) {
    // Status 0 is success and any status above 17 would index past StatusTexts; both give an empty
    // string rather than a label.
    if (status == 0 || status > 17)
        return QString();
    return label + QString::fromLatin1(StatusTexts[status]);
}

void ShowFtError(const FtdiLink& link, const QString& label, FT_STATUS status) {
    // ShowFtErrors is atomic because the reader thread switches it off while channel A's calls on
    // the GUI thread read it.
    if (link.ShowFtErrors.load() == 0 || status == 0)
        return;
    platform::showMessage(FtErrorText(label, status), platform::MessageIcon::Error);
}

FT_STATUS GetFTDeviceCount(FtdiLink& link) {
    uint32_t count = 0;
    // FtDeviceCount is written only on success, so a failed query keeps the count from the last
    // good one.
    const FT_STATUS status = d2xx::bridge().deviceCount(count);
    if (status == 0)
        link.FtDeviceCount = count;
    return checked(link, "GetFTDeviceCount", status);
}

FT_STATUS GetFTDeviceDescription(FtdiLink& link, uint32_t index) {
    std::string text;
    const FT_STATUS status = d2xx::bridge().deviceDescription(index, text);
    // When the text holds no zero byte, find returns npos and the min cuts the text to 63
    // characters; "ABC\0xyz" keeps "ABC", while a 70-character text keeps 63.
    if (status == 0) {
        // The library's 64-byte buffer, up to its first zero byte.
        text = text.substr(0, std::min<size_t>(text.find('\0'), 63));
        link.FtDescription = text;
    }
    return checked(link, "GetFTDeviceDescription", status);
}

FT_STATUS FtOpenA(FtdiLink& link, uint32_t index) {
    return checked(link, "FT_OpenA", d2xx::bridge().open(index, link.FtHandleA));
}
FT_STATUS FtOpenB(FtdiLink& link, uint32_t index) {
    return checked(link, "FT_OpenB", d2xx::bridge().open(index, link.FtHandleB));
}
FT_STATUS FtCloseA(FtdiLink& link) { return checked(link, "FT_CloseA", d2xx::bridge().close(link.FtHandleA)); }
FT_STATUS FtCloseB(FtdiLink& link) { return checked(link, "FT_CloseB", d2xx::bridge().close(link.FtHandleB)); }

uint32_t FtReadA(FtdiLink& link, uint32_t count) {
    // A request above the 1024-byte buffer is cut to it: 2000 asks for 1024. The clamp on done
    // keeps the trace and the caller within what was asked, even if the bridge reports more.
    count = std::min<uint32_t>(count, ReceiveBufferASize);
    uint32_t done = 0;
    const FT_STATUS status = d2xx::bridge().read(link.FtHandleA, link.ReceiveBufferA.data(), count, done);
    done = std::min(done, count);
    if (done > 0)
        traceChannelA('R', link.ReceiveBufferA.data(), done);
    // The status is reported only after the trace, so bytes that arrived before a failure are
    // still traced; callers see the byte count, not the status.
    checked(link, "FT_Read A", status);
    return done;
}

uint32_t FtReadB(FtdiLink& link, uint32_t count) {
    // Channel B reads at most one 1316-byte transport block into TsReadBuffer and, unlike channel
    // A, traces nothing.
    count = std::min<uint32_t>(count, TsBlockSize);
    uint32_t done = 0;
    const FT_STATUS status = d2xx::bridge().read(link.FtHandleB, link.TsReadBuffer.data(), count, done);
    checked(link, "FT_Read B", status);
    return std::min(done, count);
}

uint32_t FtWriteA(FtdiLink& link, uint32_t count) {
    count = std::min<uint32_t>(count, CommandBufferSize);
    uint32_t done = 0;
    // The status is kept in LastFtWriteStatus because the function returns the byte count, so a
    // caller can tell a failed write from a short one.
    link.LastFtWriteStatus = d2xx::bridge().write(link.FtHandleA, link.CommandBuffer.data(), count, done);
    done = std::min(done, count);
    // Only what left: a write cut short shows its first `done` bytes.
    if (done > 0)
        traceChannelA('W', link.CommandBuffer.data(), done);
    checked(link, "FT_Write A", link.LastFtWriteStatus);
    return done;
}

FT_STATUS FtResetDeviceA(FtdiLink& link) {
    return checked(link, "FT_ResetDeviceA", d2xx::bridge().resetDevice(link.FtHandleA));
}
FT_STATUS FtPurgeRxA(FtdiLink& link) {
    return checked(link, "FT_Purge RX A", d2xx::bridge().purge(link.FtHandleA, d2xx::FT_PURGE_RX));
}
FT_STATUS FtPurgeRxB(FtdiLink& link) {
    return checked(link, "FT_Purge RX B", d2xx::bridge().purge(link.FtHandleB, d2xx::FT_PURGE_RX));
}
FT_STATUS FtPurgeTxA(FtdiLink& link) {
    return checked(link, "FT_Purge TX A", d2xx::bridge().purge(link.FtHandleA, d2xx::FT_PURGE_TX));
}
FT_STATUS FtPurgeTxB(FtdiLink& link) {
    return checked(link, "FT_Purge TX B", d2xx::bridge().purge(link.FtHandleB, d2xx::FT_PURGE_TX));
}

FT_STATUS FtSetTimeoutsA(FtdiLink& link, uint32_t readMs, uint32_t writeMs) {
    return checked(link, "FT_SetTimeouts A", d2xx::bridge().setTimeouts(link.FtHandleA, readMs, writeMs));
}

FT_STATUS FtSetTimeoutsB(FtdiLink& link, uint32_t readMs, uint32_t writeMs) {
    return checked(link, "FT_SetTimeouts B", d2xx::bridge().setTimeouts(link.FtHandleB, readMs, writeMs));
}

FT_STATUS FtGetQueueStatusA(FtdiLink& link) {
    return checked(link, "FT_GetQueueStatus A", d2xx::bridge().queueStatus(link.FtHandleA, link.QueueBytesA));
}

FT_STATUS FtGetQueueStatusB(FtdiLink& link) {
    return checked(link, "FT_GetQueueStatus B", d2xx::bridge().queueStatus(link.FtHandleB, link.QueueBytesB));
}

FT_STATUS FtStopInTaskB(FtdiLink& link) {
    return checked(link, "FT_StopInTask B", d2xx::bridge().stopInTask(link.FtHandleB));
}
FT_STATUS FtRestartInTaskB(FtdiLink& link) {
    return checked(link, "FT_RestartInTask B", d2xx::bridge().restartInTask(link.FtHandleB));
}

FT_STATUS FtCreateDeviceInfoList(FtdiLink& link) {
    uint32_t count = 0;
    const FT_STATUS status = d2xx::bridge().createDeviceInfoList(count);
    if (status == 0)
        link.FtDeviceCount = count;
    return checked(link, "FT_CreateDeviceInfoList", status);
}

FT_STATUS FtGetDeviceInfoDetail(FtdiLink& link, uint32_t index) {
    // Cleared first so that a failed detail query leaves an empty node rather than the previous
    // device's details.
    link.DeviceInfo = d2xx::DeviceInfoNode{};
    return checked(link, "FT_GetDeviceInfoListDetail", d2xx::bridge().deviceInfoDetail(index, link.DeviceInfo));
}

FT_STATUS FtGetDriverVersion(FtdiLink& link, uint32_t& version) {
    return checked(link, "FT_GetDriverVersion", d2xx::bridge().driverVersion(link.FtHandleA, version));
}

FT_STATUS FtGetLibraryVersion(FtdiLink& link, uint32_t& version) {
    return checked(link, "FT_GetLibraryVersion", d2xx::bridge().libraryVersion(version));
}

FT_STATUS FtSetLatencyTimerA(FtdiLink& link, uint8_t ms) {
    return checked(link, "FT_SetLatencyTimer A", d2xx::bridge().setLatencyTimer(link.FtHandleA, ms));
}

FT_STATUS FtSetBitModeA(FtdiLink& link, uint8_t mask, uint8_t mode) {
    return checked(link, "FT_SetBitMode A", d2xx::bridge().setBitMode(link.FtHandleA, mask, mode));
}

FT_STATUS FtSetUsbParametersA(FtdiLink& link, uint32_t inSize, uint32_t outSize) {
    return checked(link, "FT_SetUSBParameters A", d2xx::bridge().setUsbParameters(link.FtHandleA, inSize, outSize));
}

void OpenA(FtdiLink& link) {
    // ChannelAOpen is set only when the open succeeds; DeviceIndexA must already name the device.
    if (FtOpenA(link, link.DeviceIndexA) == 0)
        link.ChannelAOpen = 1;
}

void OpenB(FtdiLink& link) {
    if (FtOpenB(link, link.DeviceIndexB) == 0)
        link.ChannelBOpen = 1;
}

void CloseChannelA(FtdiLink& link) {
    // The bridge close and the trace happen only for a channel marked open, so closing twice calls
    // the bridge once; the flag is cleared either way.
    if (link.ChannelAOpen) {
        FtCloseA(link);
        traceChannelClosed('A');
    }
    link.ChannelAOpen = 0;
}

void CloseChannelB(FtdiLink& link) {
    if (link.ChannelBOpen) {
        FtCloseB(link);
        traceChannelClosed('B');
    }
    link.ChannelBOpen = 0;
}

// Handles are zeroed without a bridge close, and I2cLock is left as it is; the divisor 149 and the
// other values match the header's initializers.
void FtdiLink::reset() {
    FtHandleA = FtHandleB = 0;
    ChannelAOpen = ChannelBOpen = 0;
    DeviceIndexA = DeviceIndexB = 0;
    FtDeviceCount = 0;
    FtDescription.clear();
    QueueBytesA = QueueBytesB = 0;
    LastFtWriteStatus = 0;
    ShowFtErrors = 1;
    DeviceInfo = d2xx::DeviceInfoNode{};
    MpsseQueueLength = 0;
    AdbusPinState = 0;
    AcbusPinState = 0;
    I2cClockDivisor = 149;
    ResyncNeeded = false;
    Unresponsive = false;
    NextResyncUs = 0;
}

}  // namespace hw
