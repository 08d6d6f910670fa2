/*
 * Drives channel A's MPSSE engine. Commands are queued byte by byte in link.CommandBuffer, sent by
 * MpsseFlush, and answered through MpsseReceive, which drains channel A's receive queue. A short
 * write, a surplus answer or a reply time-out sets link.ResyncNeeded, and askOneByte and
 * I2cTransaction::runAll resynchronise before their next request. A failed synchronisation sets
 * link.Unresponsive, which holds back every flush and allows a new try only once a second.
 * InitI2cMaster must run first: it synchronises the engine and stores the ADBUS and ACBUS pin
 * states that later read-modify-writes start from. I2cTransaction builds command bytes plus the
 * kinds of reply they ask for, and runAll sends a batch, reads every reply in one call and decodes
 * them in order.
 */
#include "hardware/i2c_master.h"

#include "hardware/ftdi_link.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/waits.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace hw {

namespace {

constexpr uint64_t ReplyTimeoutUs = 1000 * 1000;  // channel A's write time-out
constexpr uint64_t SyncRetryUs = 5 * 1000;        // wait for an answer before asking again
constexpr uint64_t SyncSettleUs = 10 * 1000;      // more bytes of an answer after the first
constexpr uint64_t ResyncIntervalUs = 1000 * 1000; // between tries on a bridge that is not answering

uint64_t now() { return platform::clock().nowMicroseconds(); }

// Moves the waiting bytes of channel A (at most what fits) into `out`.
bool drainWaiting(FtdiLink& link, std::vector<uint8_t>& out) {
    // Returns false only when the queue status cannot be read. A read of 0 bytes ends the loop, so
    // a count that does not shrink cannot spin it. Each read takes at most ReceiveBufferASize
    // bytes, and everything waiting is appended, which may be more than a caller needs.
    if (FtGetQueueStatusA(link) != 0)
        return false;
    while (link.QueueBytesA > 0) {
        const uint32_t got = FtReadA(link, std::min<uint32_t>(link.QueueBytesA, ReceiveBufferASize));
        out.insert(out.end(), link.ReceiveBufferA.begin(), link.ReceiveBufferA.begin() + got);
        if (got == 0 || FtGetQueueStatusA(link) != 0)
            break;
    }
    return true;
}

bool containsPair(const std::vector<uint8_t>& bytes, uint8_t a, uint8_t b) {
    // Finds a and b as neighbours anywhere in bytes, so stray bytes before the pair are tolerated.
    // Writing the bound as i + 1 < size avoids the unsigned underflow of size - 1, so an empty or
    // one-byte vector never matches.
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == a && bytes[i + 1] == b)
            return true;
    return false;
}

bool sendAlone(FtdiLink& link, uint8_t command) {
    // Discards anything already queued so the command goes out alone. Returns true only when the
    // whole byte was written; a flush held back by Unresponsive leaves it queued and gives false.
    link.MpsseQueueLength = 0;
    MpsseQueueByte(link, command);
    MpsseFlush(link);
    return link.MpsseQueueLength == 0;
}

// Synchronises the engine; a failure marks the link unresponsive until the next try is due.
bool syncEngine(FtdiLink& link) {
    link.Unresponsive = false;  // lets the synchronisation's own commands through
    const bool ok = MpsseSync(link);
    link.ResyncNeeded = link.Unresponsive = !ok;
    if (!ok)
        link.NextResyncUs = now() + ResyncIntervalUs;
    return ok;
}

bool resynchronise(FtdiLink& link) {
    // Within a second of a failed synchronisation this returns false without touching the device,
    // so requests fail at once. Otherwise both directions are purged and queued commands dropped,
    // so no stale answer or half-sent command is taken for the synchronisation's reply.
    if (link.Unresponsive && now() < link.NextResyncUs)
        return false;
    FtPurgeRxA(link);
    FtPurgeTxA(link);
    link.MpsseQueueLength = 0;
    return syncEngine(link);
}

}  // namespace

bool DelayMicroseconds(uint64_t us) {
    // Returns true after every wait, so callers' checks on the result never fail here.
    platform::waitMicroseconds(us);
    return true;
}

void MpsseQueueByte(FtdiLink& link, uint8_t b) {
    // A longer sequence than the buffer holds is refused byte by byte.
    if (link.MpsseQueueLength < CommandBufferSize)
        link.CommandBuffer[link.MpsseQueueLength++] = b;
}

void MpsseFlush(FtdiLink& link) {
    // Nothing goes to a bridge that is not answering: the commands stay unsent.
    if (link.MpsseQueueLength == 0 || link.Unresponsive)
        return;
    // Example: with 10 bytes queued and 6 written, the last 4 move to the front and
    // MpsseQueueLength becomes 4. Callers that need the whole sequence sent check for a non-zero
    // length afterwards, as runAll does.
    const uint32_t written = FtWriteA(link, link.MpsseQueueLength);
    if (written < link.MpsseQueueLength) {
        // Keep the unsent tail at the front; the engine got a cut command.
        std::memmove(link.CommandBuffer.data(), link.CommandBuffer.data() + written, link.MpsseQueueLength - written);
        link.ResyncNeeded = true;
    }
    link.MpsseQueueLength -= written;
}

bool MpsseReceive(FtdiLink& link, uint8_t* destination, uint32_t count) {
    // Collects into a local vector because drainWaiting takes everything waiting, which may exceed
    // count. The time-out counts from the call, and a failed queue status fails at once just as a
    // time-out does.
    std::vector<uint8_t> reply;
    const uint64_t start = now();
    while (reply.size() < count) {
        if (!drainWaiting(link, reply) || now() - start >= ReplyTimeoutUs) {
            link.ResyncNeeded = true;
            return false;
        }
        if (reply.size() < count)
            platform::clock().yieldPoll();
    }
    // The first count bytes are the answer. The surplus is dropped here, and the resync flag makes
    // the next request purge whatever is left.
    std::copy_n(reply.begin(), count, destination);
    if (reply.size() > count)
        link.ResyncNeeded = true;  // more than was asked for: an old answer came late
    return true;
}

bool MpsseSync(FtdiLink& link) {
    std::vector<uint8_t> bytes;
    // Bytes already waiting are discarded first, so they cannot be taken for the answer to 0xAA.
    if (!drainWaiting(link, bytes))
        return false;

    // 0xAA until the engine answers (the latency timer releases the answer).
    const uint64_t start = now();
    bool answered = false;
    // 0xAA is resent every SyncRetryUs until at least one byte waits, and the whole loop is
    // bounded by ReplyTimeoutUs from its start.
    while (!answered) {
        if (now() - start >= ReplyTimeoutUs)
            return false;
        sendAlone(link, 0xAA);
        const uint64_t sent = now();
        while (now() - sent < SyncRetryUs) {
            if (FtGetQueueStatusA(link) != 0)
                return false;
            if (link.QueueBytesA > 0) {
                answered = true;
                break;
            }
            platform::clock().yieldPoll();
        }
    }
    // The answer to 0xAA is discarded unread; only its arrival mattered.
    bytes.clear();
    if (!drainWaiting(link, bytes))
        return false;

    // 0xAB must come back as 0xFA 0xAB.
    sendAlone(link, 0xAB);
    bytes.clear();
    const uint64_t asked = now();
    uint64_t firstByte = 0;
    // Polls until the pair arrives. Once any byte has arrived, the rest must follow within
    // SyncSettleUs; the whole wait is bounded by ReplyTimeoutUs.
    for (;;) {
        if (!drainWaiting(link, bytes))
            return false;
        if (containsPair(bytes, 0xFA, 0xAB))
            return true;
        // firstByte 0 marks that no byte has arrived yet.
        if (!bytes.empty() && firstByte == 0)
            firstByte = now();
        if (firstByte != 0 && now() - firstByte >= SyncSettleUs)
            return false;
        if (now() - asked >= ReplyTimeoutUs)
            return false;
        platform::clock().yieldPoll();
    }
}

bool InitI2cMaster(FtdiLink& link) {
    // The device is reset and both buffers purged before the bit mode changes. A latency-timer
    // failure is only reported, and initialisation goes on.
    FtResetDeviceA(link);
    FtPurgeTxA(link);
    FtPurgeRxA(link);
    FtSetTimeoutsA(link, 0, 1000);
    FtSetUsbParametersA(link, 64, 64);
    if (FtSetLatencyTimerA(link, 1) != 0)
        platform::showMessage("set latency failed", platform::MessageIcon::Error);
    FtSetBitModeA(link, 0, 0);
    FtSetBitModeA(link, 0, 2);
    // On failure no setup command is queued, and link.Unresponsive stays set.
    if (!syncEngine(link))
        return false;
    link.MpsseQueueLength = 0;
    MpsseQueueByte(link, 0x8A);
    MpsseQueueByte(link, 0x97);
    MpsseQueueByte(link, 0x8D);
    // Each pin state is stored in the link before it is queued. WriteGpioLow, WriteGpioHigh's
    // fallback and I2cTransaction::start read these stored values.
    link.AdbusPinState = 0x03;
    MpsseQueueByte(link, 0x80);
    MpsseQueueByte(link, link.AdbusPinState);
    MpsseQueueByte(link, 0x33);
    link.AcbusPinState = 0x6F;
    MpsseQueueByte(link, 0x82);
    MpsseQueueByte(link, link.AcbusPinState);
    MpsseQueueByte(link, 0xF1);
    MpsseQueueByte(link, 0x86);
    // The divisor goes low byte first: a divisor of 0x012C is queued as 0x2C, 0x01.
    MpsseQueueByte(link, static_cast<uint8_t>(link.I2cClockDivisor & 0xFF));
    MpsseQueueByte(link, static_cast<uint8_t>((link.I2cClockDivisor >> 8) & 0xFF));
    MpsseQueueByte(link, 0x85);
    MpsseFlush(link);
    return true;
}

namespace {

// One command sequence that asks for one reply byte, e.g. a pin read.
bool askOneByte(FtdiLink& link, uint8_t command, uint8_t& value) {
    // Fails without any USB traffic when channel A is closed, or when a due resynchronisation
    // fails or is not yet allowed. On failure value keeps what the caller set.
    if (!link.ChannelAOpen)
        return false;
    if (link.ResyncNeeded && !resynchronise(link))
        return false;
    link.MpsseQueueLength = 0;
    MpsseQueueByte(link, command);
    MpsseQueueByte(link, 0x87);
    MpsseFlush(link);
    DelayMicroseconds(1000);
    return MpsseReceive(link, &value, 1);
}

void sendAcbus(FtdiLink& link, uint8_t value) {
    // The state is recorded before the flush, so it holds the new value even when the link is
    // unresponsive and nothing is sent.
    link.AcbusPinState = value;
    link.MpsseQueueLength = 0;
    MpsseQueueByte(link, 0x82);
    MpsseQueueByte(link, value);
    MpsseQueueByte(link, 0xF1);
    MpsseFlush(link);
}

}  // namespace

bool PulseNimReset(FtdiLink& link) {
    // The lock is held across both pin writes and the 10 ms wait.
    std::lock_guard lock(link.I2cLock);
    sendAcbus(link, 0x6E);  // module reset low, LNB supply and indicators off
    DelayMicroseconds(10000);
    sendAcbus(link, 0x6F);
    return true;
}

uint8_t ReadGpioHigh(FtdiLink& link) {
    // A failed read returns 0, the same as pins that all read low.
    uint8_t v = 0;
    askOneByte(link, 0x83, v);
    return v;
}

uint8_t ReadGpioLow(FtdiLink& link) {
    uint8_t v = 0;
    askOneByte(link, 0x81, v);
    return v;
}

bool WriteGpioHigh(FtdiLink& link, uint8_t value, bool indicators, bool supply) {
    // Without a reply the pins keep what was last written: never the reset or a dropped supply.
    uint8_t current = 0;
    if (!askOneByte(link, 0x83, current))
        current = link.AcbusPinState;
    // With indicators set, bits 5 and 6 come from value and the rest from current. Example:
    // current 0x6F and value 0x41 give 0x0F + 0x40 = 0x4F.
    if (indicators)
        value = static_cast<uint8_t>((current & 0x9F) + (value & 0x60));
    // With supply set, bits 4 and 7 come from value and the rest from current. With neither flag
    // set, value is written unchanged.
    if (supply)
        value = static_cast<uint8_t>((current & 0x6F) + (value & 0x90));
    sendAcbus(link, value);
    DelayMicroseconds(10000);
    return true;
}

bool WriteGpioLow(FtdiLink& link, uint8_t value) {
    std::lock_guard lock(link.I2cLock);
    link.MpsseQueueLength = 0;
    // Only the top four bits come from value; the low four keep their state. Example: state 0x03
    // and value 0xA5 give 0xA3.
    link.AdbusPinState = static_cast<uint8_t>((link.AdbusPinState & 0x0F) | (value & 0xF0));
    MpsseQueueByte(link, 0x80);
    MpsseQueueByte(link, link.AdbusPinState);
    MpsseQueueByte(link, 0x33);
    MpsseFlush(link);
    DelayMicroseconds(20000);
    return true;
}

bool SetIndicatorLeds(FtdiLink& link, bool first, bool second) {
    // A true flag clears its bit: bit 5 for first, bit 6 for second. First true and second false
    // give 0x41. Bit 0 is set, but WriteGpioHigh with indicators takes bits outside 0x60 from the
    // current state.
    const uint8_t v = static_cast<uint8_t>(((first ? 0 : 1) << 5) + ((second ? 0 : 1) << 6) + 1);
    return WriteGpioHigh(link, v, true, false);
}

void I2cTransaction::pinWrite(uint8_t value, uint8_t direction) {
    // The link's ADBUS state follows the commands as they are built, not as they are sent. The
    // next transaction built on the same link therefore starts from the last level queued here.
    link_->AdbusPinState = value;
    commands_.insert(commands_.end(), {0x80, value, direction});
}

void I2cTransaction::flushPendingSdaDrive() {
    // SDA driven again after a byte: it travels with the next byte's commands.
    if (pendingSdaDrive_)
        commands_.insert(commands_.end(), {0x80, link_->AdbusPinState, 0x33});
    pendingSdaDrive_ = false;
}

void I2cTransaction::start() {
    // A bus condition drops what the previous step left queued.
    pendingSdaDrive_ = false;
    // The top four bits keep the GPIO outputs. The low bits step 0x03, 0x01, 0x00, and the first
    // two are written four times in a row, so each level stays on the pins for several commands.
    const uint8_t gpio = link_->AdbusPinState & 0xF0;
    for (int i = 0; i < 4; ++i)
        pinWrite(gpio | 0x03, 0x33);
    for (int i = 0; i < 4; ++i)
        pinWrite(gpio | 0x01, 0x33);
    pinWrite(gpio, 0x33);
}

void I2cTransaction::stop() {
    pendingSdaDrive_ = false;
    // The reverse of start: 0x01 four times, then 0x03 four times, then a final write of the same
    // value with direction 0x30 instead of 0x33.
    const uint8_t gpio = link_->AdbusPinState & 0xF0;
    for (int i = 0; i < 4; ++i)
        pinWrite(gpio | 0x01, 0x33);
    for (int i = 0; i < 4; ++i)
        pinWrite(gpio | 0x03, 0x33);
    commands_.insert(commands_.end(), {0x80, link_->AdbusPinState, 0x30});
}

void I2cTransaction::sendByte(uint8_t b) {
    flushPendingSdaDrive();
    // Each sent byte ends with a pin write in direction 0x31 and asks for one reply byte. It is
    // recorded as Reply::Ack, so runAll reads that byte as an acknowledge.
    commands_.insert(commands_.end(), {0x11, 0x00, 0x00, b});
    commands_.insert(commands_.end(), {0x80, link_->AdbusPinState, 0x31, 0x27, 0x00});
    replies_.push_back(Reply::Ack);
    // The pending drive restores direction 0x33 before the next byte or ackBit. A start or stop in
    // between drops it instead.
    pendingSdaDrive_ = true;
}

void I2cTransaction::receiveByte() {
    flushPendingSdaDrive();
    commands_.insert(commands_.end(), {0x80, link_->AdbusPinState, 0x31, 0x25, 0x00, 0x00});
    // replies_ stays in command order, which runAll relies on when it assigns reply bytes.
    replies_.push_back(Reply::Data);
    pendingSdaDrive_ = true;
}

void I2cTransaction::ackBit() {
    flushPendingSdaDrive();
    // ackBit asks for no reply, so replies_ is unchanged.
    commands_.insert(commands_.end(), {0x13, 0x00, 0x00});
}

void I2cTransaction::write(std::initializer_list<uint8_t> bytes) {
    // Example: write({0xD0, 0x01}) queues START, two sendByte steps and STOP, and expects two
    // acknowledge replies.
    start();
    for (uint8_t b : bytes)
        sendByte(b);
    stop();
}

bool I2cTransaction::allAcknowledged() const {
    // True when nothing was sent. After a failed run every entry is false, so it is true then only
    // for a transaction with no sent bytes.
    return std::all_of(acks_.begin(), acks_.end(), [](bool a) { return a; });
}

bool I2cTransaction::run() { return runAll(std::span<I2cTransaction>(this, 1)); }

bool I2cTransaction::runAll(std::span<I2cTransaction> transactions) {
    if (transactions.empty())
        return true;
    // An empty batch succeeds without any link access. Every transaction is sent over the first
    // one's link, so all must share it.
    FtdiLink& link = *transactions.front().link_;
    size_t replyBytes = 0;
    for (I2cTransaction& t : transactions) {
        // Results are reset before any check. After a false return every acknowledge reads false
        // and received() is empty.
        t.acks_.assign(std::count(t.replies_.begin(), t.replies_.end(), Reply::Ack), false);
        t.received_.clear();
        replyBytes += t.replies_.size();
    }
    if (!link.ChannelAOpen)
        return false;
    // The +1 leaves room for the trailing 0x87 on each of them. One oversized transaction fails
    // the whole batch before anything is sent.
    for (const I2cTransaction& t : transactions)
        if (t.commands_.size() + 1 > CommandBufferSize)
            return false;
    if (link.ResyncNeeded && !resynchronise(link))
        return false;
    for (size_t k = 0; k < transactions.size(); ++k) {
        link.MpsseQueueLength = 0;
        for (uint8_t b : transactions[k].commands_)
            MpsseQueueByte(link, b);
        if (k + 1 == transactions.size())
            MpsseQueueByte(link, 0x87);
        MpsseFlush(link);
        // A partial write drops the rest of the queue and fails. Transactions already written stay
        // sent, and the resync flag set by MpsseFlush purges their replies before the next
        // request.
        if (link.MpsseQueueLength != 0) {
            link.MpsseQueueLength = 0;
            return false;
        }
    }
    std::vector<uint8_t> reply(replyBytes);
    // When no Ack or Data reply is expected, nothing is read.
    if (!reply.empty() && !MpsseReceive(link, reply.data(), static_cast<uint32_t>(reply.size())))
        return false;
    size_t at = 0;
    for (I2cTransaction& t : transactions) {
        size_t ack = 0;
        for (Reply r : t.replies_) {
            if (r == Reply::Ack)
                t.acks_[ack++] = (reply[at] & 0x01) == 0;
            else
                t.received_.push_back(reply[at]);
            ++at;
        }
    }
    return true;
}

}  // namespace hw
