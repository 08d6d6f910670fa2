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

namespace {

// Transactions 0..count-1 of one kind (`build` makes number i, of `sentBytes` acknowledged bytes
// each), as many as a command buffer holds per USB write and every write's reply in one read.
// A failed one is repeated, with those after it, with the attempts of a single one; `took`
// hears of each that succeeded, in order. False when the attempts are spent.
template <typename Build, typename Took>
bool runBatch(FtdiLink& link, size_t count, size_t sentBytes, int attemptsEach, Build build, Took took, size_t& delivered) {
    std::lock_guard lock(link.I2cLock);
    delivered = 0;
    link.MpsseQueueLength = 0;
    I2cTransaction one(link);
    build(one, 0);
    const size_t perWrite = std::max<size_t>(1, (CommandBufferSize - 1) / one.commandBytes());
    size_t next = 0;
    int attempts = 0;  // of the transaction at `next`
    while (next < count) {
        std::vector<I2cTransaction> writes;
        for (size_t from = next; from < count; from += perWrite) {
            writes.emplace_back(link);
            for (size_t i = from; i < std::min(count, from + perWrite); ++i)
                build(writes.back(), i);
        }
        size_t done = 0;
        if (I2cTransaction::runAll(writes)) {
            // Those acknowledged in full, in order, up to the first that was not.
            bool failed = false;
            for (size_t w = 0; w < writes.size() && !failed; ++w) {
                const I2cTransaction& tx = writes[w];
                for (size_t k = 0; k < tx.sentCount() / sentBytes && !failed; ++k) {
                    for (size_t b = 0; b < sentBytes; ++b)
                        failed = failed || !tx.acknowledged(k * sentBytes + b);
                    if (!failed)
                        took(next + done++, tx, k);
                }
            }
        }
        const size_t left = count - next;
        next += done;
        delivered = next;
        // The first that failed has had one attempt; the batch goes on from it.
        attempts = done == left ? 0 : done > 0 ? 1 : attempts + 1;
        if (attempts >= attemptsEach)
            return false;
    }
    return true;
}

}  // namespace

bool ReadDemodRegisters(FtdiLink& link, uint8_t device, std::span<const uint16_t> regs, std::span<uint8_t> values) {
    size_t delivered = 0;
    return ReadDemodRegisters(link, device, regs, values, delivered);
}

bool ReadDemodRegisters(FtdiLink& link, uint8_t device, std::span<const uint16_t> regs, std::span<uint8_t> values,
                        size_t& delivered) {
    return runBatch(
        link, regs.size(), DemodReadSentBytes, DemodReadAttempts, [&](I2cTransaction& t, size_t i) { buildDemodRead(t, device, regs[i]); },
        [&](size_t i, const I2cTransaction& tx, size_t k) { values[i] = tx.received().at(k); }, delivered);
}

bool WriteDemodRegisters(FtdiLink& link, uint8_t device, std::span<const uint16_t> regs, std::span<const uint8_t> values) {
    size_t delivered = 0;
    return runBatch(
        link, regs.size(), DemodWriteSentBytes, DemodWriteAttempts,
        [&](I2cTransaction& t, size_t i) { buildDemodWrite(t, device, regs[i], values[i]); }, [](size_t, const I2cTransaction&, size_t) {},
        delivered);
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
