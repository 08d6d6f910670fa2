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
    std::lock_guard lock(link.I2cLock);
    link.MpsseQueueLength = 0;
    // The command bytes of a read and of a write, so that each USB write fits the buffer (and
    // its send-now command).
    I2cTransaction read(link), write(link);
    buildDemodRead(read, device, 0);
    buildDemodWrite(write, device, 0, 0);
    const auto commandBytes = [&](const DemodAccess& a) { return a.write ? write.commandBytes() : read.commandBytes(); };
    const auto sentBytes = [](const DemodAccess& a) { return a.write ? DemodWriteSentBytes : DemodReadSentBytes; };
    bool all = true;
    size_t next = 0;
    int attempts = 0;  // of the access at `next`
    while (next < accesses.size()) {
        // Every access still to do, in writes of as many as a command buffer holds, one reply.
        std::vector<I2cTransaction> writes;
        std::vector<size_t> counts;  // accesses per write
        size_t bytes = 0;
        for (size_t i = next; i < accesses.size(); ++i) {
            if (writes.empty() || bytes + commandBytes(accesses[i]) > CommandBufferSize - 1) {
                writes.emplace_back(link);
                counts.push_back(0);
                bytes = 0;
            }
            buildDemodAccess(writes.back(), device, accesses[i]);
            bytes += commandBytes(accesses[i]);
            ++counts.back();
        }
        size_t done = 0;
        if (I2cTransaction::runAll(writes)) {
            // The accesses acknowledged in full, in order, up to the first that was not.
            bool failed = false;
            for (size_t w = 0; w < writes.size() && !failed; ++w) {
                const I2cTransaction& tx = writes[w];
                size_t sent = 0, received = 0;
                for (size_t k = 0; k < counts[w] && !failed; ++k) {
                    DemodAccess& a = accesses[next + done];
                    for (size_t b = 0; b < sentBytes(a); ++b)
                        failed = failed || !tx.acknowledged(sent + b);
                    if (failed)
                        break;
                    sent += sentBytes(a);
                    if (!a.write)
                        a.value = tx.received().at(received++);
                    a.done = true;
                    ++done;
                }
            }
        }
        const size_t left = accesses.size() - next;
        next += done;
        // The first access that failed has had one attempt; the batch goes on from it.
        attempts = done == left ? 0 : done > 0 ? 1 : attempts + 1;
        if (next < accesses.size() && attempts >= (accesses[next].write ? DemodWriteAttempts : DemodReadAttempts)) {
            all = false;
            if (!goOn)
                return false;
            ++next;  // given up; on after it
            attempts = 0;
        }
    }
    return all;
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
