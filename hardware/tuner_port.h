#pragma once
// A tuner or LNA behind the demodulator's I2C repeater, with the small register steps
// the drivers share: read-modify-write, calibration polls and initialisation tables.

#include <cstdint>
#include <span>

namespace hw {

struct FtdiLink;

// Read-back value stored before a frequency is read, left there when the read fails.
constexpr uint32_t FrequencyNotRead = 99'999;

// One of ReadTunerRegister, ReadTunerRegisterViaD2, ReadTunerRegisterViaD0.
using TunerReader = bool (*)(FtdiLink& link, uint8_t demod, uint8_t tuner, uint8_t reg, uint8_t& value);

// Low-pass bandwidth code of the STV6120, STV6110 and STB6100 (MHz = code x 2 + 10).
uint8_t bandwidthCode(unsigned mhz);

class TunerPort {
public:
    TunerPort(FtdiLink& link, uint8_t demod, uint8_t tuner, TunerReader reader)
        : link_(link), demod_(demod), tuner_(tuner), reader_(reader) {}

    bool read(uint8_t reg, uint8_t& value) const;
    bool write(uint8_t reg, uint8_t value) const;
    // Reads the register, keeps the bits of `keep`, adds `bits`, writes it back.
    bool update(uint8_t reg, uint8_t keep, uint8_t bits) const;
    bool setBits(uint8_t reg, uint8_t bits) const { return update(reg, 0xFF, bits); }
    bool clearBits(uint8_t reg, uint8_t bits) const { return update(reg, static_cast<uint8_t>(~bits), 0); }
    // Up to `attempts` reads of `reg`, each followed by a wait of `waitUs`, ending after the
    // read that shows every bit of `mask` clear. A calibration still running is no error.
    bool pollUntilClear(uint8_t reg, uint8_t mask, uint64_t waitUs, int attempts = 10) const;
    // Writes the bytes from `first` on, waiting `eachUs` after each write and `lastUs` after the last.
    bool writeTable(uint8_t first, std::span<const uint8_t> bytes, uint64_t eachUs, uint64_t lastUs) const;
    // A low-pass bandwidth code into `reg` (keeping the bits of `keep`), then the filter
    // calibration: `calBit` of `calReg` set and polled 1 ms apart until it clears, 10 ms,
    // and `doneBits` set in `reg` (none when 0).
    bool calibrateBandwidth(uint8_t reg, uint8_t keep, uint8_t code, uint8_t calReg, uint8_t calBit,
                            uint8_t doneBits) const;
    // Baseband gain in register 1 bits 0-3, 2 dB a step, 0 to 16 dB (STV6110, STV6120).
    bool readBasebandGain(int& db) const;
    bool writeBasebandGain(int db, int& dbSet) const;
    // Bandwidth of a code in bits 0-4 of `reg` (STV6110, STV6120): code x 2 + 10 MHz.
    bool readBandwidth(uint8_t reg, uint8_t& mhz) const;

    uint8_t tuner() const { return tuner_; }

private:
    FtdiLink& link_;
    uint8_t demod_;
    uint8_t tuner_;
    TunerReader reader_;
};

// Registers 0 to 3 in turn, one read each: the first value other than 0xFF, else 0xFF.
uint8_t probeRegisters(const TunerPort& port);

}  // namespace hw
