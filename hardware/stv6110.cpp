/*
 * Drives the STV6110 tuner through a TunerPort that reads via ReadTunerRegisterViaD0 and is built
 * afresh for each call. stv6110Synth works out the dividers and the integer N for a wanted
 * frequency on a 16 MHz reference, and frequencyOf turns register fields back into kHz. Bandwidth
 * and gain go through TunerPort helpers, and Stv6110Ops bundles everything for the generic tuner
 * code.
 */
#include "hardware/stv6110.h"

#include "hardware/boards.h"
#include "hardware/chip_state.h"
#include "hardware/i2c_master.h"
#include "hardware/register_io.h"
#include "hardware/tuner_port.h"
#include "platform/delphi.h"

#include <algorithm>

namespace hw {
namespace {

constexpr uint64_t Ms = 1000;

TunerPort port(ChipState& chips, uint8_t tuner) {
    return TunerPort(chips.link, chips.DemodAddress, tuner, ReadTunerRegisterViaD0);
}

// kHz = N × 16000 / 2^(r+1) / 2^(d+1). For example, N 4000, r 3 and d 1 give 4000 × 16000 / 16 / 4
// = 1,000,000.
uint32_t frequencyOf(uint32_t n, uint8_t r, uint8_t d) {
    return static_cast<uint32_t>(delphi::Round(n * 16000.0 / (2 << r) / (2 << d)));
}

}  // namespace

// Written from register 0 upward by InitSTV6110.
const std::array<uint8_t, 5> Stv6110InitTable{0x5F, 0x18, 0xE7, 0x7F, 0x00};

Stv6110Synth stv6110Synth(uint32_t wanted) {
    Stv6110Synth s;
    const uint32_t f = s.frequency = std::clamp<uint32_t>(wanted, 650'000, 2'600'000);
    s.d = f <= 1'300'000 ? 1 : 0;
    s.s = (f > 1'023'000 && f <= 1'300'000) || f > 2'046'000 ? 1 : 0;
    // r is 3, the finer step, only while N still fits in 12 bits. With d 1 the step is 250 kHz,
    // and 4095 × 250 = 1,023,750. With d 0 the step is 500 kHz, and 4095 × 500 = 2,047,500.
    s.r = (s.d == 1 && f < 1'023'750) || (s.d == 0 && f < 2'047'500) ? 3 : 2;
    s.stepHz = 16'000'000u / ((1u << (s.r + 1)) * (1u << (s.d + 1)));
    // Adding half a step before the integer divide rounds to the nearest step. For example,
    // 1,000,000 kHz at a 250,000 Hz step gives N 4000.
    s.n = static_cast<uint32_t>((uint64_t(f) * 1000 + s.stepHz / 2) / s.stepHz);
    s.tuned = frequencyOf(s.n, s.r, s.d);
    return s;
}

bool InitSTV6110(ChipState& chips, uint8_t tuner) {
    return port(chips, tuner).writeTable(0, Stv6110InitTable, 1 * Ms, 10 * Ms);
}

bool TuneSTV6110(ChipState& chips, uint8_t tuner, uint32_t wantedKhz, uint32_t& tunedKhz) {
    // tunedKhz is zeroed first, so any failure reports 0.
    tunedKhz = 0;
    const TunerPort t = port(chips, tuner);
    const Stv6110Synth s = stv6110Synth(wantedKhz);
    uint8_t unused = 0;
    // Register 0 is set to 0x07 and bits 6 and 7 of register 1 are cleared before the dividers are
    // written. The value read from register 3 is discarded.
    if (!t.write(0, 0x07) || !t.clearBits(1, 0xC0) || !t.read(3, unused))
        return false;
    // Register 3 packs r in bits 7 and 6, s in bit 5, d in bit 4 and N's top four bits. This is
    // the layout ReadSTV6110Frequency unpacks.
    if (!t.write(3, static_cast<uint8_t>((s.r << 6) | (s.s << 5) | (s.d << 4) | ((s.n >> 8) & 0x0F))) ||
        !t.write(2, static_cast<uint8_t>(s.n & 0xFF)))
        return false;
    // Bit 2 of register 5 is set, then polled until it reads clear, with 2 ms passed to the poll.
    // A 10 ms wait follows.
    if (!t.setBits(5, 0x04) || !t.pollUntilClear(5, 0x04, 2 * Ms) || !DelayMicroseconds(10 * Ms))
        return false;
    // The values of these final reads are discarded; only a failed read changes the result.
    if (!t.read(2, unused) || !t.read(3, unused))
        return false;
    tunedKhz = s.tuned;
    return true;
}

bool ReadSTV6110Frequency(ChipState& chips, uint8_t tuner, uint32_t& kHz) {
    // kHz is set to FrequencyNotRead first, so a failed read leaves that value.
    kHz = FrequencyNotRead;
    uint8_t r2 = 0, r3 = 0;
    if (!port(chips, tuner).read(2, r2) || !port(chips, tuner).read(3, r3))
        return false;
    kHz = frequencyOf(((r3 & 0x0Fu) << 8) | r2, r3 >> 6, (r3 >> 4) & 1);
    return true;
}

bool WriteSTV6110Bandwidth(ChipState& chips, uint8_t tuner, uint8_t mhz, uint8_t& mhzSet) {
    const uint8_t code = bandwidthCode(mhz);
    if (!port(chips, tuner).calibrateBandwidth(4, 0xA0, code, 5, 0x02, 0x40))
        return false;
    // The reported width is built from the code, as code × 2 + 10 MHz, not read back.
    mhzSet = static_cast<uint8_t>(code * 2 + 10);
    return true;
}

bool ReadSTV6110Bandwidth(ChipState& chips, uint8_t tuner, uint8_t& mhz) {
    return port(chips, tuner).readBandwidth(4, mhz);
}

bool ReadSTV6110BasebandGain(ChipState& chips, uint8_t tuner, int& db) {
    return port(chips, tuner).readBasebandGain(db);
}

bool WriteSTV6110BasebandGain(ChipState& chips, uint8_t tuner, int db, int& dbSet) {
    return port(chips, tuner).writeBasebandGain(db, dbSet);
}

bool ReadSTV6110Registers(ChipState& chips, uint8_t tuner, std::array<uint8_t, 8>& registers) {
    bool ok = true;
    // Every register from 0 to 7 is tried even after a failure, and the result is false if any
    // read failed.
    for (uint8_t reg = 0; reg < registers.size(); ++reg)
        ok = port(chips, tuner).read(reg, registers[reg]) && ok;
    return ok;
}

const TunerOps Stv6110Ops{
    .name = "STV6110",
    .init = InitSTV6110,
    .tune = [](ChipState& chips, uint8_t tuner, uint32_t, uint32_t wanted,
               uint32_t& tuned) { return TuneSTV6110(chips, tuner, wanted, tuned); },
    .readFrequency = ReadSTV6110Frequency,
    .writeBandwidth = WriteSTV6110Bandwidth,
    .readBandwidth = ReadSTV6110Bandwidth,
    .bandwidthBaseMhz = 10,
    .bandwidthWriteFailure = "Pb writting STV6110 bandwidth",
    .bandwidthReadFailure = "Pb get STV6110 bandwidth",
    .writeGain = WriteSTV6110BasebandGain,
    .readGain =
        [](ChipState& chips, uint8_t tuner, int& db, bool& flag) {
            // This read gives no flag, so flag is always set false.
            flag = false;
            return ReadSTV6110BasebandGain(chips, tuner, db);
        },
    .gainOffsetDb = 0,
    .gainFlagOnPushPull = false,
    .rfPaths = false,
};

}  // namespace hw
