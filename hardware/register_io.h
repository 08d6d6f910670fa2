#pragma once
// Complete register transactions: demodulator registers at 16-bit addresses, tuner and
// LNA registers behind the demodulator's I2C repeater, the STB6100 block read and the
// two raw display writes, over the link. Each holds its I2cLock and returns success.

#include "hardware/stv0903_registers.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace hw {

struct FtdiLink;

// The repeater to the tuner bus: the same register on every family (the first path's on the STV0910).
using stv0903::I2CRPT;
constexpr uint8_t I2cRepeaterBase = 0x38;

bool I2cReadRegister16(FtdiLink& link, uint8_t device, uint16_t reg, uint8_t& value);
bool I2cWriteRegister16(FtdiLink& link, uint8_t device, uint16_t reg, uint8_t value);
inline bool ReadDemodRegister(FtdiLink& link, uint8_t device, uint16_t reg, uint8_t& value) {
    return I2cReadRegister16(link, device, reg, value);
}
inline bool WriteDemodRegister(FtdiLink& link, uint8_t device, uint16_t reg, uint8_t value) {
    return I2cWriteRegister16(link, device, reg, value);
}

// Demodulator reads in the order given, as many as a command buffer holds in one USB write
// and one reply; each keeps the bits of a single read. A failed read is repeated, with the
// reads after it, with the attempts of a single read; false when they are spent (the values
// read before it are delivered).
bool ReadDemodRegisters(FtdiLink& link, uint8_t device, std::span<const uint16_t> regs, std::span<uint8_t> values);
// The same, telling how many values (from the first) were read.
bool ReadDemodRegisters(FtdiLink& link, uint8_t device, std::span<const uint16_t> regs, std::span<uint8_t> values,
                        size_t& delivered);
// Demodulator writes in the order given, shared as the reads are; a failed write is repeated,
// with the writes after it, with the attempts of a single write.
bool WriteDemodRegisters(FtdiLink& link, uint8_t device, std::span<const uint16_t> regs, std::span<const uint8_t> values);

// One demodulator register access of a batch: a write of `value`, or a read into it.
struct DemodAccess {
    uint16_t reg = 0;
    uint8_t value = 0;
    bool write = false;
    bool done = false;  // acknowledged (and, for a read, the value received)
};
// Demodulator reads and writes in the order given, sharing USB writes and replies as the reads
// above: each keeps the bits of a single access, and a failed one is repeated, with the accesses
// after it, with the attempts of a single read or write. When they are spent, the batch ends
// there, or with `goOn` leaves that access undone and goes on after it. The accesses after a
// failed one may thus reach the chip more than once: batch only writes that can be repeated.
// True when every access was done.
bool TransferDemodRegisters(FtdiLink& link, uint8_t device, std::span<DemodAccess> accesses, bool goOn = false);

bool WriteTunerRegister(FtdiLink& link, uint8_t demod, uint8_t tuner, uint8_t reg, uint8_t value);
bool ReadTunerRegister(FtdiLink& link, uint8_t demod, uint8_t tuner, uint8_t reg, uint8_t& value);
bool ReadTunerRegisterViaD2(FtdiLink& link, uint8_t demod, uint8_t tuner, uint8_t reg, uint8_t& value);
bool ReadTunerRegisterViaD0(FtdiLink& link, uint8_t demod, uint8_t tuner, uint8_t reg, uint8_t& value);
bool ReadTunerRegisterBlock(FtdiLink& link, uint8_t tuner, std::array<uint8_t, 12>& values);

// One byte of a display: a transaction of the address, the control byte when there is one (the
// OLED's) and the byte.
struct DisplayWrite {
    uint8_t value = 0;
    std::optional<uint8_t> control;
    bool done = false;  // acknowledged
    int tries = 0;      // attempts refused
};
// Display transactions in the order given, each sent once, sharing USB writes and replies as the
// demodulator accesses do: a refused one does not stop those after it, which reach the display
// before anything is known. True when every one was acknowledged.
bool SendDisplayBytes(FtdiLink& link, uint8_t device, std::span<DisplayWrite> writes);
// Display transactions one at a time, each repeated (with the attempts of a single display write,
// less those it had) before anything follows it. False at the first whose attempts are spent: the
// rest is not sent.
bool WriteDisplayBytesSingly(FtdiLink& link, uint8_t device, std::span<DisplayWrite> writes);

bool I2cWriteByte(FtdiLink& link, uint8_t device, uint8_t b);
bool I2cWriteRegister8(FtdiLink& link, uint8_t device, uint8_t control, uint8_t value);

}  // namespace hw
