/*
 * Reads the demodulator's measurement registers and turns them into values with the conversions of
 * measurement_tables. Per-path registers are named by their path-1 STV0903 addresses and mapped
 * through chips.pathRegister. Register groups go through ReadDemodRegisters and
 * WriteDemodRegisters as one batch, so a high and a low byte are read together. Noise measurements
 * average 16 paced readings. Outputs change only after the reads they depend on succeed, and a
 * conversion that yields no value leaves its output as it was.
 */
#include "hardware/measurement_reads.h"

#include "hardware/chip_state.h"
#include "hardware/demod_accessors.h"
#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"
#include "hardware/register_io.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "platform/clock.h"

namespace hw {
namespace {

// Per-path registers by their path-1 (STV0903) addresses; the STV0910 C/N reads use path 2
// whatever the path offset.
using stv0903::AGC2REF, stv0903::AGC2I1, stv0903::AGC2I0, stv0903::NNOSPLHT1, stv0903::NOSDATAT1, stv0903::NOSDATA1,
    stv0903::NOSDATA0, stv0903::VERROR, stv0903::ERRCTRL1, stv0903::ERRCNT12, stv0903::ERRCNT11, stv0903::ERRCNT10,
    stv0903::ERRCTRL2, stv0903::ERRCNT22, stv0903::ERRCNT21, stv0903::ERRCNT20, stv0903::FBERCPT4;
using stv0910::P2_AGC2REF, stv0910::P2_NNOSDATAT1, stv0910::P2_NNOSPLHT1;

bool readAt(ChipState& chips, uint16_t reg, uint8_t& v) {
    return ReadDemodRegister(chips.link, chips.DemodAddress, reg, v);
}
bool readPath(ChipState& chips, uint16_t path1, uint8_t& v) { return readAt(chips, chips.pathRegister(path1), v); }

// Registers read in the order given, sharing one round trip.
template <size_t N>
bool readBatch(ChipState& chips, const std::array<uint16_t, N>& regs, std::array<uint8_t, N>& values) {
    return ReadDemodRegisters(chips.link, chips.DemodAddress, regs, values);
}

bool readWord(ChipState& chips, uint16_t high, uint16_t low, uint16_t& value) {
    std::array<uint8_t, 2> b{};
    if (!readBatch(chips, std::array<uint16_t, 2>{high, low}, b))
        return false;
    // High byte first: 0x12 then 0x34 give 0x1234.
    value = static_cast<uint16_t>(b[0] << 8 | b[1]);
    return true;
}

// Mean of 16 readings of a noise register pair (high byte first, the low byte next), 5 ms
// after the call and 1 ms apart: each reading's wait counts from its start, so the time on
// the bus lies within the millisecond.
bool averageNoise(ChipState& chips, uint16_t high, uint16_t& mean) {
    // A failed wait or read ends the measurement and leaves mean untouched.
    if (!DelayMicroseconds(5000))
        return false;
    uint32_t sum = 0;
    for (int k = 0; k < 16; ++k) {
        const uint64_t start = platform::clock().nowMicroseconds();
        uint16_t v = 0;
        if (!readWord(chips, high, static_cast<uint16_t>(high + 1), v))
            return false;
        // A reading that took 1 ms or more gets no wait, so the spacing can stretch past 1 ms but
        // not shrink below it.
        const uint64_t took = platform::clock().nowMicroseconds() - start;
        if (took < 1000 && !DelayMicroseconds(1000 - took))
            return false;
        sum += v;
    }
    // Sixteen 16-bit readings sum to at most 16 x 65535, well inside 32 bits. The shift by 4
    // divides by 16 and drops the remainder.
    mean = static_cast<uint16_t>(sum >> 4);
    return true;
}

// A reference whose read is not checked: 0 after a failed read.
uint8_t uncheckedRead(ChipState& chips, uint16_t reg) {
    uint8_t v = 0;
    // The read's result is ignored, so a failed read yields 0.
    readAt(chips, reg, v);
    return v;
}

}  // namespace

double clockRatio(const ChipState& chips) {
    // A non-zero path offset selects the STV0910 clock. Example: 135 MHz gives a ratio of 1.0.
    return chips.DemodPathOffset != 0 ? chips.MasterClock0910 / 135'000'000.0 : chips.MasterClock0903 / 120'000'000.0;
}

bool ReadAgc1Level(ChipState& chips, uint8_t board, uint16_t& agc1, int& level) {
    if (!ReadAgc1Value(chips, agc1))
        return false;
    // The level changes only when the board has a table.
    if (const auto l = rfLevelFromAgc1(board, agc1))
        level = *l;
    return true;
}

bool ReadAgc2Gain(ChipState& chips, uint8_t board, uint32_t symbolRateKs, uint8_t agc2Ref, uint16_t& upper,
                  uint16_t& lower, int& gain, uint16_t& agc2) {
    if (!readWord(chips, chips.pathRegister(AGC2I1), chips.pathRegister(AGC2I0), agc2))
        return false;
    if (const auto g = agc2Gain(board, symbolRateKs, agc2Ref, clockRatio(chips), agc2)) {
        upper = g->upper;
        lower = g->lower;
        gain = g->gain;
    }
    return true;
}

bool ReadNoiseLevel(ChipState& chips, std::array<uint8_t, 2>& bytes) {
    std::array<uint8_t, 2> b{};
    if (!readBatch(chips, std::array<uint16_t, 2>{chips.pathRegister(NOSDATA1), chips.pathRegister(NOSDATA0)}, b))
        return false;
    bytes = b;
    return true;
}

bool ReadDvbsCarrierToNoise(ChipState& chips, uint16_t& meanNoise, int& cn) {
    uint16_t mean = 0;
    if (!averageNoise(chips, chips.pathRegister(NOSDATAT1), mean))
        return false;
    meanNoise = mean;
    // A failed reference read gives 0. dvbsCn has no value for reference 0, so cn stays as it was.
    if (const auto c = dvbsCn(mean, uncheckedRead(chips, chips.pathRegister(AGC2REF))))
        cn = *c;
    return true;
}

bool ReadDvbs2CarrierToNoise(ChipState& chips, uint16_t& meanNoise, int& cn) {
    uint16_t mean = 0;
    if (!averageNoise(chips, chips.pathRegister(NNOSPLHT1), mean))
        return false;
    meanNoise = mean;
    // The DVB-S2 conversion always yields a value, since any reference but 87 uses the general
    // table.
    cn = dvbs2Cn(mean, uncheckedRead(chips, chips.pathRegister(AGC2REF)));
    return true;
}

bool ReadDvbsCarrierToNoiseSTV0910(ChipState& chips, uint16_t& meanNoise, int& cn) {
    // Here the reference is read before the 16 readings; the other C/N reads take it afterwards.
    const uint8_t ref = uncheckedRead(chips, P2_AGC2REF);
    uint16_t mean = 0;
    if (!averageNoise(chips, P2_NNOSDATAT1, mean))
        return false;
    meanNoise = mean;
    cn = dvbsCnStv0910(mean, ref);
    return true;
}

bool ReadDvbs2CarrierToNoiseSTV0910(ChipState& chips, uint16_t& meanNoise, int& cn) {
    uint16_t mean = 0;
    if (!averageNoise(chips, P2_NNOSPLHT1, mean))
        return false;
    meanNoise = mean;
    cn = dvbs2CnStv0910(mean, uncheckedRead(chips, P2_AGC2REF));
    return true;
}

bool ReadViterbiErrorRate(ChipState& chips, uint8_t& percent) {
    uint8_t v = 0;
    if (!readPath(chips, VERROR, v))
        return false;
    // 255 gives 100, and 128 gives 12800 / 255 = 50, because the division truncates.
    percent = static_cast<uint8_t>(v * 100 / 255);
    return true;
}

bool ConfigureErrorCounters(ChipState& chips, uint8_t errctrl1, uint8_t errctrl2) {
    // ERRCTRL1, ERRCTRL2, then FBERCPT4..FBERCPT0 cleared, sharing one round trip.
    std::array<uint16_t, 7> regs{ERRCTRL1, ERRCTRL2};
    // FBERCPT4 + k addresses the five counter bytes as consecutive registers, and each is mapped
    // to the path before the write.
    for (uint16_t k = 0; k < 5; ++k)
        regs[2 + k] = static_cast<uint16_t>(FBERCPT4 + k);
    for (uint16_t& reg : regs)
        reg = chips.pathRegister(reg);
    const std::array<uint8_t, 7> values{errctrl1, errctrl2, 0, 0, 0, 0, 0};
    return WriteDemodRegisters(chips.link, chips.DemodAddress, regs, values);
}

bool ReadErrorCounters(ChipState& chips, uint32_t& counter1, uint32_t& counter2) {
    // Read in this order, ERRCNT20 before ERRCNT21.
    std::array<uint16_t, 6> order{ERRCNT12, ERRCNT11, ERRCNT10, ERRCNT22, ERRCNT20, ERRCNT21};
    for (uint16_t& reg : order)
        reg = chips.pathRegister(reg);
    std::array<uint8_t, 6> v{};
    if (!readBatch(chips, order, v))
        return false;
    // Bit 7 of each top byte is masked off, leaving 23 bits. counter2 takes ERRCNT21 (v[5]) as its
    // middle byte and ERRCNT20 (v[4]) as its low byte, undoing the read order.
    counter1 = uint32_t(v[0] & 0x7F) << 16 | uint32_t(v[1]) << 8 | v[2];
    counter2 = uint32_t(v[3] & 0x7F) << 16 | uint32_t(v[5]) << 8 | v[4];
    return true;
}

}  // namespace hw
