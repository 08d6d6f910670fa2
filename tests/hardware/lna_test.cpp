// The STVVGLNA driver: gain table, probe, register writes and readings.

#include "chip_fixture.h"
#include "hardware/lna.h"
#include "hardware/register_io.h"

using namespace hw;

// lnaGainDb looks a gain up by a code and a band. Code 24 in band 2 gives 0.15 dB, the same pair
// the driver's gain reading returns below.
TEST(LnaGain, Table) {
    EXPECT_EQ(LnaGainTable.size(), 128u);
    const struct {
        uint8_t code, band;
        double db;
    } cases[] = {{31, 3, 10.0}, {0, 0, -20.2}, {24, 2, 0.15}, {1, 1, -15.1}, {16, 3, 5.3}, {23, 0, -12.95}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(lnaGainDb(c.code, c.band), c.db) << int(c.code) << "/" << int(c.band);
}

using LnaDriver = ChipTest;

// DetectSTVVGLNA returns 0xFF when it finds no LNA. On board 7 it gives that answer without a
// single USB write, while on board 5 the four failed reads cost eight demodulator writes.
TEST_F(LnaDriver, ProbeOnlyOnTheDualTunerBoards) {
    installBoard(7);
    box->resetCounters();
    EXPECT_EQ(DetectSTVVGLNA(chips(), 7, LnaSocketB), 0xFF);
    EXPECT_EQ(box->counters().writes, 0u);

    installBoard(5);  // no LNA on the bus: four failed reads
    demodWrites().clear();
    EXPECT_EQ(DetectSTVVGLNA(chips(), 5, LnaSocketB), 0xFF);
    EXPECT_EQ(demodWrites().size(), 8u);

    installBoard(6);
    EXPECT_EQ(DetectSTVVGLNA(chips(), 6, LnaSocketA), 0x00);
    // With register 0 at 0xFF, socket B's probe returns register 1's value, 0x2A, where socket A
    // with its default registers gave 0x00.
    chip<emu::LnaModel>(LnaSocketB).setReg(0, 0xFF);
    chip<emu::LnaModel>(LnaSocketB).setReg(1, 0x2A);
    EXPECT_EQ(DetectSTVVGLNA(chips(), 6, LnaSocketB), 0x2A);
}

TEST_F(LnaDriver, WritesAndReadings) {
    installBoard(6);
    auto& lna = chip<emu::LnaModel>(LnaSocketA);
    const uint64_t start = clock.nowMicroseconds();
    ASSERT_TRUE(WriteSTVVGLNARegisters(chips(), LnaSocketA, LnaInitTable));
    // The write must take at least 4 × 1000 µs plus 10,000 µs, 14 ms of emulated time, before the
    // four registers hold the init table.
    EXPECT_GE(clock.nowMicroseconds() - start, 4 * 1000u + 10'000u);
    for (uint8_t r = 0; r < 4; ++r)
        EXPECT_EQ(lna.reg(r), LnaInitTable[r]);

    // Starting a reading turns register 1 from 0x4F into a value with bit 5 set and bit 6 clear.
    // Code 24 in band 2 then converts to the table's 0.15 dB.
    lna.setMeasuredGainCode(24);
    lna.setReg(3, 0x22);  // band 2
    lna.setReg(1, 0x4F);
    double db = 0;
    ASSERT_TRUE(ReadSTVVGLNAGain(chips(), LnaSocketA, db));
    EXPECT_DOUBLE_EQ(db, 0.15);
    EXPECT_EQ(lna.reg(1) & 0x60, 0x20);  // bit 6 cleared, bit 5 set

    lna.setMeasuredGainCode(31);
    std::array<uint8_t, 4> regs{};
    // 0x3F is bit 5 plus the measured code 31. Register 3 keeps band 2's 0x22.
    ASSERT_TRUE(ReadSTVVGLNARegisters(chips(), LnaSocketA, regs));
    EXPECT_EQ(regs[1], 0x3F);  // the value read after the reading was started
    EXPECT_EQ(regs[3], 0x22);

    installBoard(5);  // nothing answers
    // With nothing answering, both the reading and the register writes report failure.
    EXPECT_FALSE(ReadSTVVGLNAGain(chips(), LnaSocketA, db));
    EXPECT_FALSE(WriteSTVVGLNARegisters(chips(), LnaSocketA, LnaInitTable));
}
