#include "hardware/i2c_master.h"

#include "hardware/ftdi_link.h"
#include "platform/clock.h"
#include "platform/notifier.h"

#include <algorithm>
#include <cstring>

namespace hw {

uint32_t MpsseQueueLength = 0;
uint8_t AdbusPinState = 0;
uint32_t I2cClockDivisor = 149;
std::recursive_mutex I2cLock;

namespace {

constexpr uint64_t ReplyTimeoutUs = 1000 * 1000;  // channel A's write time-out
constexpr uint64_t SyncRetryUs = 5 * 1000;        // wait for an answer before asking again
constexpr uint64_t SyncSettleUs = 10 * 1000;      // more bytes of an answer after the first

// Set when a reply did not come or a write was cut short: the engine may still be busy
// with old commands, so it is purged and resynchronised before the next use.
bool resyncNeeded = false;

uint64_t now() { return platform::clock().nowMicroseconds(); }

// Moves the waiting bytes of channel A (at most what fits) into `out`.
bool drainWaiting(std::vector<uint8_t>& out) {
    if (FtGetQueueStatusA() != 0)
        return false;
    while (QueueBytesA > 0) {
        const uint32_t got = FtReadA(std::min<uint32_t>(QueueBytesA, ReceiveBufferASize));
        out.insert(out.end(), ReceiveBufferA.begin(), ReceiveBufferA.begin() + got);
        if (got == 0 || FtGetQueueStatusA() != 0)
            break;
    }
    return true;
}

bool containsPair(const std::vector<uint8_t>& bytes, uint8_t a, uint8_t b) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == a && bytes[i + 1] == b)
            return true;
    return false;
}

bool sendAlone(uint8_t command) {
    MpsseQueueLength = 0;
    MpsseQueueByte(command);
    MpsseFlush();
    return MpsseQueueLength == 0;
}

bool resynchronise() {
    FtPurgeRxA();
    FtPurgeTxA();
    MpsseQueueLength = 0;
    resyncNeeded = !MpsseSync();
    return !resyncNeeded;
}

}  // namespace

bool DelayMicroseconds(uint64_t us) {
    platform::clock().sleepMicroseconds(us);
    return true;
}

void MpsseQueueByte(uint8_t b) {
    // A longer sequence than the buffer holds is refused byte by byte.
    if (MpsseQueueLength < CommandBufferSize)
        CommandBuffer[MpsseQueueLength++] = b;
}

void MpsseFlush() {
    if (MpsseQueueLength == 0)
        return;
    const uint32_t written = FtWriteA(MpsseQueueLength);
    if (written < MpsseQueueLength) {
        // Keep the unsent tail at the front; the engine got a cut command.
        std::memmove(CommandBuffer.data(), CommandBuffer.data() + written, MpsseQueueLength - written);
        resyncNeeded = true;
    }
    MpsseQueueLength -= written;
}

bool MpsseReceive(uint8_t* destination, uint32_t count) {
    std::vector<uint8_t> reply;
    const uint64_t start = now();
    while (reply.size() < count) {
        if (!drainWaiting(reply) || now() - start >= ReplyTimeoutUs) {
            resyncNeeded = true;
            return false;
        }
        if (reply.size() < count)
            platform::clock().yieldPoll();
    }
    std::copy_n(reply.begin(), count, destination);
    if (reply.size() > count)
        resyncNeeded = true;  // more than was asked for: an old answer came late
    return true;
}

bool MpsseSync() {
    std::vector<uint8_t> bytes;
    if (!drainWaiting(bytes))
        return false;

    // 0xAA until the engine answers (the latency timer releases the answer).
    const uint64_t start = now();
    bool answered = false;
    while (!answered) {
        if (now() - start >= ReplyTimeoutUs)
            return false;
        sendAlone(0xAA);
        const uint64_t sent = now();
        while (now() - sent < SyncRetryUs) {
            if (FtGetQueueStatusA() != 0)
                return false;
            if (QueueBytesA > 0) {
                answered = true;
                break;
            }
            platform::clock().yieldPoll();
        }
    }
    bytes.clear();
    if (!drainWaiting(bytes))
        return false;

    // 0xAB must come back as 0xFA 0xAB.
    sendAlone(0xAB);
    bytes.clear();
    const uint64_t asked = now();
    uint64_t firstByte = 0;
    for (;;) {
        if (!drainWaiting(bytes))
            return false;
        if (containsPair(bytes, 0xFA, 0xAB))
            return true;
        if (!bytes.empty() && firstByte == 0)
            firstByte = now();
        if (firstByte != 0 && now() - firstByte >= SyncSettleUs)
            return false;
        if (now() - asked >= ReplyTimeoutUs)
            return false;
        platform::clock().yieldPoll();
    }
}

bool InitI2cMaster() {
    FtResetDeviceA();
    FtPurgeTxA();
    FtPurgeRxA();
    FtSetTimeoutsA(0, 1000);
    FtSetUsbParametersA(64, 64);
    if (FtSetLatencyTimerA(1) != 0)
        platform::showMessage("set latency failed", platform::MessageIcon::Error);
    FtSetBitModeA(0, 0);
    FtSetBitModeA(0, 2);
    if (!MpsseSync()) {
        resyncNeeded = true;
        return false;
    }
    resyncNeeded = false;
    MpsseQueueLength = 0;
    MpsseQueueByte(0x8A);
    MpsseQueueByte(0x97);
    MpsseQueueByte(0x8D);
    AdbusPinState = 0x03;
    MpsseQueueByte(0x80);
    MpsseQueueByte(AdbusPinState);
    MpsseQueueByte(0x33);
    MpsseQueueByte(0x82);
    MpsseQueueByte(0x6F);
    MpsseQueueByte(0xF1);
    MpsseQueueByte(0x86);
    MpsseQueueByte(static_cast<uint8_t>(I2cClockDivisor & 0xFF));
    MpsseQueueByte(static_cast<uint8_t>((I2cClockDivisor >> 8) & 0xFF));
    MpsseQueueByte(0x85);
    MpsseFlush();
    return true;
}

namespace {

// One command sequence that asks for one reply byte, e.g. a pin read.
bool askOneByte(uint8_t command, uint8_t& value) {
    if (!ChannelAOpen)
        return false;
    if (resyncNeeded && !resynchronise())
        return false;
    MpsseQueueLength = 0;
    MpsseQueueByte(command);
    MpsseQueueByte(0x87);
    MpsseFlush();
    DelayMicroseconds(1000);
    return MpsseReceive(&value, 1);
}

void sendAcbus(uint8_t value) {
    MpsseQueueLength = 0;
    MpsseQueueByte(0x82);
    MpsseQueueByte(value);
    MpsseQueueByte(0xF1);
    MpsseFlush();
}

}  // namespace

bool PulseNimReset() {
    std::lock_guard lock(I2cLock);
    sendAcbus(0x6E);  // module reset low, LNB supply and indicators off
    DelayMicroseconds(10000);
    sendAcbus(0x6F);
    return true;
}

uint8_t ReadGpioHigh() {
    uint8_t v = 0;
    askOneByte(0x83, v);
    return v;
}

uint8_t ReadGpioLow() {
    uint8_t v = 0;
    askOneByte(0x81, v);
    return v;
}

bool WriteGpioHigh(uint8_t value, bool indicators, bool supply) {
    const uint8_t current = ReadGpioHigh();
    if (indicators)
        value = static_cast<uint8_t>((current & 0x9F) + (value & 0x60));
    if (supply)
        value = static_cast<uint8_t>((current & 0x6F) + (value & 0x90));
    sendAcbus(value);
    DelayMicroseconds(10000);
    return true;
}

bool WriteGpioLow(uint8_t value) {
    std::lock_guard lock(I2cLock);
    MpsseQueueLength = 0;
    AdbusPinState = static_cast<uint8_t>((AdbusPinState & 0x0F) | (value & 0xF0));
    MpsseQueueByte(0x80);
    MpsseQueueByte(AdbusPinState);
    MpsseQueueByte(0x33);
    MpsseFlush();
    DelayMicroseconds(20000);
    return true;
}

bool SetIndicatorLeds(bool first, bool second) {
    const uint8_t v = static_cast<uint8_t>(((first ? 0 : 1) << 5) + ((second ? 0 : 1) << 6) + 1);
    return WriteGpioHigh(v, true, false);
}

void I2cTransaction::pinWrite(uint8_t value, uint8_t direction) {
    AdbusPinState = value;
    commands_.insert(commands_.end(), {0x80, value, direction});
}

void I2cTransaction::flushPendingSdaDrive() {
    // SDA driven again after a byte: it travels with the next byte's commands.
    if (pendingSdaDrive_)
        commands_.insert(commands_.end(), {0x80, AdbusPinState, 0x33});
    pendingSdaDrive_ = false;
}

void I2cTransaction::start() {
    // A bus condition drops what the previous step left queued.
    pendingSdaDrive_ = false;
    const uint8_t gpio = AdbusPinState & 0xF0;
    for (int i = 0; i < 4; ++i)
        pinWrite(gpio | 0x03, 0x33);
    for (int i = 0; i < 4; ++i)
        pinWrite(gpio | 0x01, 0x33);
    pinWrite(gpio, 0x33);
}

void I2cTransaction::stop() {
    pendingSdaDrive_ = false;
    const uint8_t gpio = AdbusPinState & 0xF0;
    for (int i = 0; i < 4; ++i)
        pinWrite(gpio | 0x01, 0x33);
    for (int i = 0; i < 4; ++i)
        pinWrite(gpio | 0x03, 0x33);
    commands_.insert(commands_.end(), {0x80, AdbusPinState, 0x30});
}

void I2cTransaction::sendByte(uint8_t b) {
    flushPendingSdaDrive();
    commands_.insert(commands_.end(), {0x11, 0x00, 0x00, b});
    commands_.insert(commands_.end(), {0x80, AdbusPinState, 0x31, 0x27, 0x00});
    replies_.push_back(Reply::Ack);
    pendingSdaDrive_ = true;
}

void I2cTransaction::receiveByte() {
    flushPendingSdaDrive();
    commands_.insert(commands_.end(), {0x80, AdbusPinState, 0x31, 0x25, 0x00, 0x00});
    replies_.push_back(Reply::Data);
    pendingSdaDrive_ = true;
}

void I2cTransaction::ackBit() {
    flushPendingSdaDrive();
    commands_.insert(commands_.end(), {0x13, 0x00, 0x00});
}

void I2cTransaction::write(std::initializer_list<uint8_t> bytes) {
    start();
    for (uint8_t b : bytes)
        sendByte(b);
    stop();
}

bool I2cTransaction::allAcknowledged() const {
    return std::all_of(acks_.begin(), acks_.end(), [](bool a) { return a; });
}

bool I2cTransaction::run() {
    acks_.assign(std::count(replies_.begin(), replies_.end(), Reply::Ack), false);
    received_.clear();
    if (!ChannelAOpen)
        return false;
    if (commands_.size() + 1 > CommandBufferSize)
        return false;
    if (resyncNeeded && !resynchronise())
        return false;
    MpsseQueueLength = 0;
    for (uint8_t b : commands_)
        MpsseQueueByte(b);
    MpsseQueueByte(0x87);
    MpsseFlush();
    if (MpsseQueueLength != 0) {
        MpsseQueueLength = 0;
        return false;
    }
    std::vector<uint8_t> reply(replies_.size());
    if (!reply.empty() && !MpsseReceive(reply.data(), static_cast<uint32_t>(reply.size())))
        return false;
    size_t ack = 0;
    for (size_t i = 0; i < replies_.size(); ++i) {
        if (replies_[i] == Reply::Ack)
            acks_[ack++] = (reply[i] & 0x01) == 0;
        else
            received_.push_back(reply[i]);
    }
    return true;
}

void ResetI2cMasterState() {
    MpsseQueueLength = 0;
    AdbusPinState = 0;
    I2cClockDivisor = 149;
    resyncNeeded = false;
}

}  // namespace hw
