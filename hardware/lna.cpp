/*
 * Reaches the STVVGLNA amplifiers as TunerPort registers. Each port is built per call from the
 * link, the demodulator address and the amplifier's own address, and reads go through
 * ReadTunerRegisterViaD2. Detection is skipped on boards whose facts list no LNA sockets. A gain
 * reading starts a measurement in register 1, waits 5 ms, then converts register 3's band and
 * register 1's gain code through LnaGainTable.
 */
#include "hardware/lna.h"

#include "hardware/boards.h"
#include "hardware/chip_state.h"
#include "hardware/i2c_master.h"
#include "hardware/register_io.h"
#include "hardware/tuner_port.h"

namespace hw {
namespace {

constexpr uint64_t Ms = 1000;

TunerPort port(ChipState& chips, uint8_t lna) {
    return TunerPort(chips.link, chips.DemodAddress, lna, ReadTunerRegisterViaD2);
}

}  // namespace

const std::array<uint8_t, 4> LnaInitTable{0x20, 0x0F, 0x50, 0x20};

// clang-format off
const std::array<int32_t, 128> LnaGainTable{
    -2020, -1510, -900, -115,   -2020, -1510, -900, -115,   -2010, -1500, -890, -100,   -2000, -1480, -870, -85,
    -1970, -1450, -835, -50,    -1940, -1405, -795, -10,    -1900, -1355, -740, 40,     -1860, -1305, -690, 95,
    -1810, -1245, -625, 160,    -1765, -1190, -570, 210,    -1725, -1140, -520, 260,    -1685, -1090, -470, 310,
    -1645, -1050, -425, 360,    -1610, -1010, -380, 400,    -1570, -965,  -335, 450,    -1535, -930,  -295, 490,
    -1500, -890,  -255, 530,    -1470, -855,  -215, 570,    -1435, -820,  -180, 610,    -1405, -785,  -145, 645,
    -1375, -755,  -110, 680,    -1350, -725,  -80,  710,    -1320, -690,  -50,  745,    -1295, -660,  -20,  780,
    -1265, -630,  15,   820,    -1240, -600,  40,   850,    -1215, -575,  70,   880,    -1190, -550,  95,   910,
    -1170, -530,  120,  935,    -1150, -505,  140,  960,    -1130, -480,  160,  980,    -1110, -460,  185,  1000,
};
// clang-format on

double lnaGainDb(uint8_t code, uint8_t band) { return LnaGainTable[(code & 0x1F) * 4 + (band & 3)] / 100.0; }

uint8_t DetectSTVVGLNA(ChipState& chips, uint8_t board, uint8_t lna) {
    // Boards without LNA sockets get 0xFF without any bus access.
    if (!boardFacts(board).lnaSockets)
        return 0xFF;
    return probeRegisters(port(chips, lna));
}

bool WriteSTVVGLNARegisters(ChipState& chips, uint8_t lna, const std::array<uint8_t, 4>& registers) {
    return port(chips, lna).writeTable(0, registers, 1 * Ms, 10 * Ms);
}

bool ReadSTVVGLNARegisters(ChipState& chips, uint8_t lna, std::array<uint8_t, 4>& registers) {
    const TunerPort t = port(chips, lna);
    for (uint8_t reg = 0; reg < 4; ++reg) {
        // On a failed read the array keeps the registers read so far, and the rest keep their old
        // values.
        if (!t.read(reg, registers[reg]))
            return false;
        // Register 1 is read again after a reading was started.
        if (reg == 1 && !(t.write(1, static_cast<uint8_t>(registers[1] | 0x20)) && DelayMicroseconds(5 * Ms) &&
                          t.read(1, registers[1])))
            return false;
    }
    return true;
}

bool ReadSTVVGLNAGain(ChipState& chips, uint8_t lna, double& db) {
    const TunerPort t = port(chips, lna);
    uint8_t band = 0, code = 0;
    // Each step runs only if the one before succeeded. Band and code are read after the wait, and
    // on failure db is left unchanged.
    if (!t.update(1, 0xBF, 0x20) || !DelayMicroseconds(5 * Ms) || !t.read(3, band) || !t.read(1, code))
        return false;
    // The index is code x 4 + band. Example: code 2 and band 1 read LnaGainTable[9], -1500, which
    // gives -15.00 dB.
    db = lnaGainDb(code & 0x1F, band & 3);
    return true;
}

}  // namespace hw
