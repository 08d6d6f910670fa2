#include "hardware/register_io.h"

#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace hw {
namespace {

constexpr int DemodReadAttempts = 26;
constexpr int DemodWriteAttempts = 13;
constexpr int TunerAttempts = 11;
constexpr int DisplayAttempts = 11;  // a byte gets 11 tries before the write gives up

constexpr uint8_t GateOpen = I2cRepeaterBase | 0x80;  // 0xB8
constexpr uint8_t GateClosed = I2cRepeaterBase;       // 0x38
constexpr uint8_t GateOpenD0 = 0xC8;
constexpr uint8_t GateClosedD0 = 0x48;

// Runs a transaction built by `build` until every byte was acknowledged, at most `attempts` times.
template <typename Build>
bool runAttempts(FtdiLink& link, int attempts, I2cTransaction& tx, Build build) {
    for (int i = 0; i < attempts; ++i) {
        tx = I2cTransaction(link);
        build(tx);
        if (tx.run() && tx.allAcknowledged())
            return true;
    }
    return false;
}

// Opens the repeater of `gateDevice`, waits, runs the tuner transaction under the lock,
// closes the repeater of `closeDevice` (also after a failed transaction) and waits again.
template <typename Body>
bool throughRepeater(FtdiLink& link, uint8_t gateDevice, uint8_t openValue, uint8_t closeDevice, uint8_t closeValue,
                     uint64_t openWaitUs, Body body) {
    link.MpsseQueueLength = 0;
    if (!I2cWriteRegister16(link, gateDevice, I2CRPT, openValue))
        return false;
    if (!DelayMicroseconds(openWaitUs))
        return false;
    bool ok;
    {
        std::lock_guard lock(link.I2cLock);
        ok = body();
    }
    if (!I2cWriteRegister16(link, closeDevice, I2CRPT, closeValue))
        return false;
    if (!DelayMicroseconds(100))
        return false;
    return ok;
}

// START, device, register address, repeated START, device | 1, one byte in, STOP.
void buildDemodRead(I2cTransaction& t, uint8_t device, uint16_t reg) {
    t.start();
    t.sendByte(static_cast<uint8_t>(device & 0xFE));
    t.sendByte(static_cast<uint8_t>(reg >> 8));
    t.sendByte(static_cast<uint8_t>(reg & 0xFF));
    t.start();
    t.sendByte(static_cast<uint8_t>(device | 1));
    t.receiveByte();
    t.stop();
}
constexpr size_t DemodReadSentBytes = 4;

// START, device, register address, value, STOP.
void buildDemodWrite(I2cTransaction& t, uint8_t device, uint16_t reg, uint8_t value) {
    t.write({static_cast<uint8_t>(device & 0xFE), static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg & 0xFF), value});
}
constexpr size_t DemodWriteSentBytes = 4;

void buildDemodAccess(I2cTransaction& t, uint8_t device, const DemodAccess& a) {
    if (a.write)
        buildDemodWrite(t, device, a.reg, a.value);
    else
        buildDemodRead(t, device, a.reg);
}

bool tunerRead(FtdiLink& link, uint8_t tuner, uint8_t reg, uint8_t& value) {
    I2cTransaction tx(link);
    const bool ok = runAttempts(link, TunerAttempts, tx, [&](I2cTransaction& t) {
        t.write({tuner, reg});  // a STOP, not a repeated START, between the two phases
        t.start();
        t.sendByte(static_cast<uint8_t>(tuner | 1));
        t.receiveByte();
        t.stop();
    });
    if (ok)
        value = tx.received().at(0);
    return ok;
}

// One transaction of a batch: its MPSSE command bytes, its sent bytes (each acknowledged) and
// received bytes (0 or 1), its attempts, and what follows once they are spent: -1 ends the
// batch, n >= 0 leaves the n transactions after it undone and goes on.
struct BatchItem {
    size_t commandBytes;
    size_t sentBytes;
    size_t receivedBytes;
    int attempts;
    int skipWhenGivenUp;
};
// Acknowledge and data bytes answered in one reply, well within the bridge's receive buffer.
constexpr size_t MaxReplyBytes = 2048;

// The transactions `build` makes from `next` on, up to a reply's worth, in USB writes of as
// many as a command buffer holds and one reply for up to MaxReplyBytes of acknowledge and data
// bytes. `result` gets each of them in order: whether its sent bytes were all acknowledged, and
// its received byte (null when it reads none). Returns where the run ended.
template <typename Describe, typename Build, typename Result>
size_t runChunk(FtdiLink& link, size_t next, size_t count, Describe describe, Build build, Result result) {
    std::vector<I2cTransaction> writes;
    std::vector<size_t> counts;  // transactions per write
    size_t bytes = 0, replies = 0, end = next;
    for (; end < count; ++end) {
        const BatchItem item = describe(end);
        if (end > next && replies + item.sentBytes + item.receivedBytes > MaxReplyBytes)
            break;
        if (writes.empty() || bytes + item.commandBytes > CommandBufferSize - 1) {
            writes.emplace_back(link);
            counts.push_back(0);
            bytes = 0;
        }
        build(writes.back(), end);
        bytes += item.commandBytes;
        replies += item.sentBytes + item.receivedBytes;
        ++counts.back();
    }
    const bool ran = I2cTransaction::runAll(writes);
    size_t i = next;
    for (size_t w = 0; w < writes.size(); ++w) {
        const I2cTransaction& tx = writes[w];
        size_t sent = 0, received = 0;
        for (size_t k = 0; k < counts[w]; ++k, ++i) {
            const BatchItem item = describe(i);
            bool acknowledged = ran;
            for (size_t b = 0; b < item.sentBytes && acknowledged; ++b)
                acknowledged = tx.acknowledged(sent + b);
            result(i, acknowledged, ran && item.receivedBytes > 0 ? &tx.received().at(received) : nullptr);
            sent += item.sentBytes;
            received += item.receivedBytes;
        }
    }
    return end;
}

// The transactions `build` makes, in order, in runs of runChunk. A transaction that failed is
// repeated, with those after it, until its attempts are spent; the batch then ends there
// (false), or goes on after it (and after the transactions it skips) when its item says so.
// `done` gets each transaction acknowledged in full, with its received byte (null when it reads
// none).
template <typename Describe, typename Build, typename Done>
bool transferBatch(FtdiLink& link, size_t count, Describe describe, Build build, Done done) {
    std::lock_guard lock(link.I2cLock);
    link.MpsseQueueLength = 0;
    bool all = true;
    size_t next = 0;
    int attempts = 0;  // of the transaction at `next`
    while (next < count) {
        // The transactions acknowledged in full, in order, up to the first that was not.
        size_t ok = 0;
        bool failed = false;
        const size_t end =
            runChunk(link, next, count, describe, build, [&](size_t i, bool acknowledged, const uint8_t* received) {
                failed = failed || !acknowledged;
                if (!failed) {
                    done(i, received);
                    ++ok;
                }
            });
        const size_t tried = end - next;
        next += ok;
        // The first transaction that failed has had one attempt; the batch goes on from it.
        attempts = ok == tried ? 0 : ok > 0 ? 1 : attempts + 1;
        if (next < count && attempts >= describe(next).attempts) {
            all = false;
            const int skip = describe(next).skipWhenGivenUp;
            if (skip < 0)
                return false;
            next += 1 + static_cast<size_t>(skip);  // given up; on after it
            attempts = 0;
        }
    }
    return all;
}

void buildDisplayWrite(I2cTransaction& t, uint8_t device, const DisplayWrite& w) {
    const uint8_t address = static_cast<uint8_t>(device & 0xFE);
    if (w.control)
        t.write({address, *w.control, w.value});
    else
        t.write({address, w.value});
}

}  // namespace

bool I2cReadRegister16(FtdiLink& link, uint8_t device, uint16_t reg, uint8_t& value) {
    std::lock_guard lock(link.I2cLock);
    link.MpsseQueueLength = 0;
    I2cTransaction tx(link);
    value = 0;
    const bool ok =
        runAttempts(link, DemodReadAttempts, tx, [&](I2cTransaction& t) { buildDemodRead(t, device, reg); });
    if (ok)
        value = tx.received().at(0);
    return ok;
}

bool I2cWriteRegister16(FtdiLink& link, uint8_t device, uint16_t reg, uint8_t value) {
    std::lock_guard lock(link.I2cLock);
    link.MpsseQueueLength = 0;
    I2cTransaction tx(link);
    return runAttempts(link, DemodWriteAttempts, tx, [&](I2cTransaction& t) { buildDemodWrite(t, device, reg, value); });
}

bool ReadDemodRegisters(FtdiLink& link, uint8_t device, std::span<const uint16_t> regs, std::span<uint8_t> values) {
    size_t delivered = 0;
    return ReadDemodRegisters(link, device, regs, values, delivered);
}

bool ReadDemodRegisters(FtdiLink& link, uint8_t device, std::span<const uint16_t> regs, std::span<uint8_t> values,
                        size_t& delivered) {
    std::vector<DemodAccess> reads(regs.size());
    for (size_t i = 0; i < regs.size(); ++i)
        reads[i].reg = regs[i];
    const bool ok = TransferDemodRegisters(link, device, reads);
    for (delivered = 0; delivered < regs.size() && reads[delivered].done; ++delivered)
        values[delivered] = reads[delivered].value;
    return ok;
}

bool WriteDemodRegisters(FtdiLink& link, uint8_t device, std::span<const uint16_t> regs, std::span<const uint8_t> values) {
    std::vector<DemodAccess> writes(regs.size());
    for (size_t i = 0; i < regs.size(); ++i)
        writes[i] = {regs[i], values[i], true};
    return TransferDemodRegisters(link, device, writes);
}

bool TransferDemodRegisters(FtdiLink& link, uint8_t device, std::span<DemodAccess> accesses, bool goOn) {
    // The command bytes of a read and of a write.
    I2cTransaction read(link), write(link);
    buildDemodRead(read, device, 0);
    buildDemodWrite(write, device, 0, 0);
    return transferBatch(
        link, accesses.size(),
        [&](size_t i) {
            const DemodAccess& a = accesses[i];
            return a.write ? BatchItem{write.commandBytes(), DemodWriteSentBytes, 0, DemodWriteAttempts, goOn ? 0 : -1}
                           : BatchItem{read.commandBytes(), DemodReadSentBytes, 1, DemodReadAttempts, goOn ? 0 : -1};
        },
        [&](I2cTransaction& t, size_t i) { buildDemodAccess(t, device, accesses[i]); },
        [&](size_t i, const uint8_t* received) {
            if (received)
                accesses[i].value = *received;
            accesses[i].done = true;
        });
}

bool SendDisplayBytes(FtdiLink& link, uint8_t device, std::span<DisplayWrite> writes) {
    // The command bytes of a transaction with and without a control byte.
    I2cTransaction withControl(link), plain(link);
    withControl.write({device, 0, 0});
    plain.write({device, 0});
    const auto describe = [&](size_t i) {
        return writes[i].control ? BatchItem{withControl.commandBytes(), 3, 0, DisplayAttempts, -1}
                                 : BatchItem{plain.commandBytes(), 2, 0, DisplayAttempts, -1};
    };
    std::lock_guard lock(link.I2cLock);
    link.MpsseQueueLength = 0;
    bool all = true;
    for (size_t next = 0; next < writes.size();)
        next = runChunk(
            link, next, writes.size(), describe,
            [&](I2cTransaction& t, size_t i) { buildDisplayWrite(t, device, writes[i]); },
            [&](size_t i, bool ok, const uint8_t*) {
                writes[i].done = ok;
                writes[i].tries += ok ? 0 : 1;
                all = all && ok;
            });
    return all;
}

bool WriteDisplayBytesSingly(FtdiLink& link, uint8_t device, std::span<DisplayWrite> writes) {
    std::lock_guard lock(link.I2cLock);
    link.MpsseQueueLength = 0;
    for (DisplayWrite& w : writes) {
        const int attempts = std::max(0, DisplayAttempts - w.tries);
        I2cTransaction tx(link);
        w.done = runAttempts(link, attempts, tx, [&](I2cTransaction& t) { buildDisplayWrite(t, device, w); });
        if (!w.done)
            return false;
    }
    return true;
}

bool WriteTunerRegister(FtdiLink& link, uint8_t demod, uint8_t tuner, uint8_t reg, uint8_t value) {
    return throughRepeater(link, demod, GateOpen, demod, GateClosed, 1000, [&] {
        I2cTransaction tx(link);
        return runAttempts(link, TunerAttempts, tx, [&](I2cTransaction& t) { t.write({tuner, reg, value}); });
    });
}

bool ReadTunerRegister(FtdiLink& link, uint8_t demod, uint8_t tuner, uint8_t reg, uint8_t& value) {
    return throughRepeater(link, demod, GateOpen, demod, GateClosed, 100,
                           [&] { return tunerRead(link, tuner, reg, value); });
}

bool ReadTunerRegisterViaD2(FtdiLink& link, uint8_t, uint8_t tuner, uint8_t reg, uint8_t& value) {
    return throughRepeater(link, 0xD2, GateOpen, 0xD2, GateClosed, 100,
                           [&] { return tunerRead(link, tuner, reg, value); });
}

bool ReadTunerRegisterViaD0(FtdiLink& link, uint8_t demod, uint8_t tuner, uint8_t reg, uint8_t& value) {
    return throughRepeater(link, 0xD0, GateOpenD0, demod, GateClosedD0, 100,
                           [&] { return tunerRead(link, tuner, reg, value); });
}

bool ReadTunerRegisterBlock(FtdiLink& link, uint8_t tuner, std::array<uint8_t, 12>& values) {
    return throughRepeater(link, 0xD4, GateOpenD0, 0xD4, GateClosedD0, 100, [&] {
        I2cTransaction tx(link);
        const bool ok = runAttempts(link, TunerAttempts, tx, [&](I2cTransaction& t) {
            t.start();
            t.sendByte(static_cast<uint8_t>(tuner | 1));
            for (int i = 0; i < 12; ++i) {
                t.receiveByte();
                t.ackBit();
            }
            t.stop();
        });
        if (ok)
            std::copy_n(tx.received().begin(), 12, values.begin());
        return ok;
    });
}

bool I2cWriteByte(FtdiLink& link, uint8_t device, uint8_t b) {
    std::lock_guard lock(link.I2cLock);
    link.MpsseQueueLength = 0;
    I2cTransaction tx(link);
    return runAttempts(link, DisplayAttempts, tx, [&](I2cTransaction& t) {
        t.write({static_cast<uint8_t>(device & 0xFE), b});
    });
}

bool I2cWriteRegister8(FtdiLink& link, uint8_t device, uint8_t control, uint8_t value) {
    std::lock_guard lock(link.I2cLock);
    link.MpsseQueueLength = 0;
    I2cTransaction tx(link);
    return runAttempts(link, DisplayAttempts, tx, [&](I2cTransaction& t) {
        t.write({static_cast<uint8_t>(device & 0xFE), control, value});
    });
}

}  // namespace hw
