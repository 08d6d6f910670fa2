#pragma once
// The tuners and LNAs of the emulated box: register files at 8-bit addresses whose
// calibration bits clear themselves a few reads after they were set, with the lock flags
// and block reads the drivers rely on.

#include "emulator/i2c_device.h"

#include <functional>
#include <optional>
#include <vector>

namespace emu {

// What a tuner passes to its demodulator path: the band around its synthesiser frequency
// that its low-pass filters let through, and the RF socket it takes its input from.
struct TunedBand {
    int64_t centreKHz = 0;
    int64_t bandwidthKHz = 0;  // the whole band, both sides of the centre
    char socket = 'A';
    bool inverted = false;  // I and Q swapped: a carrier above the centre shows below it in baseband
};

class TunerModel : public RegisterDevice8 {
public:
    // Reads of the calibration register until a started calibration completes (0: at once;
    // a large number: never within a driver's polls).
    void setCalibrationReads(int reads) { calibrationReads_ = reads; }

    // The band of tuner `unit` (the STV6120 has two), decoded from the registers with the
    // chip's reference frequency.
    virtual TunedBand band(int unit = 0) const = 0;
    // Called after every register write from the bus.
    void setChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

protected:
    struct SelfClearing {
        uint8_t reg;
        uint8_t mask;
    };
    TunerModel(size_t size, std::vector<SelfClearing> bits);
    // A calibration of `reg`/`mask` completed.
    virtual void calibrated(uint8_t reg, uint8_t mask) {}  // nothing follows: on purpose
    void onWrite(uint8_t address, uint8_t value) override;
    uint8_t onRead(uint8_t address) override;

private:
    struct Running {
        SelfClearing bit;
        int readsLeft;
    };
    std::vector<SelfClearing> bits_;
    std::vector<Running> running_;
    int calibrationReads_ = 2;
    std::function<void()> listener_;
};

// STV6120: 25 registers; register 8 (tuner 1) and 18 (tuner 2): bit 2 VCO and bit 1
// low-pass calibration, bit 0 the VCO lock, set once a VCO calibration completed.
// The reference is the 30 MHz quartz divided by 2; register 9 bits 0-1 (tuner 1) and 2-3
// (tuner 2) choose the RF input: 1 socket A, 2 socket B.
class Stv6120Model : public TunerModel {
public:
    Stv6120Model();
    TunedBand band(int unit) const override;
protected:
    void onWrite(uint8_t address, uint8_t value) override;
    void calibrated(uint8_t reg, uint8_t mask) override;
};

// STV6111: 11 registers; register 9 bit 2 VCO and bit 3 filter calibration; register 3
// bit 4 reports a completed VCO calibration.
class Stv6111Model : public TunerModel {
public:
    // `referenceKHz`: 16,000 (16 MHz quartz) or 15,000 (30 MHz quartz divided by 2).
    explicit Stv6111Model(uint32_t referenceKHz = 16000, char socket = 'A');
    TunedBand band(int unit) const override;
protected:
    void onWrite(uint8_t address, uint8_t value) override;
    void calibrated(uint8_t reg, uint8_t mask) override;
private:
    uint32_t referenceKHz_;
    char socket_;
};

// STV6110: 8 registers; register 5 bit 2 VCO and bit 1 filter calibration. 16 MHz reference.
class Stv6110Model : public TunerModel {
public:
    Stv6110Model();
    TunedBand band(int unit) const override;
};

// STB6100: 12 registers, read as one block that always starts at register 0 (lock detect,
// bit 0 set once a tuning sequence ended).
// 27 MHz reference.
class Stb6100Model : public TunerModel {
public:
    Stb6100Model();
    bool select(bool read) override;
    TunedBand band(int unit) const override;
protected:
    void onWrite(uint8_t address, uint8_t value) override;
};

// STVVGLNA: 4 registers; setting register 1 bit 5 starts a gain reading, which puts the
// measured gain code (when one is set) into bits 0-4.
class LnaModel : public RegisterDevice8 {
public:
    LnaModel();
    void setMeasuredGainCode(std::optional<uint8_t> code) { measured_ = code; }
protected:
    void onWrite(uint8_t address, uint8_t value) override;
private:
    std::optional<uint8_t> measured_;
};

}  // namespace emu
