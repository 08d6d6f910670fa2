// The demodulator accessors: field conversions, the path offset, and the writes that
// read first.

#include "chip_fixture.h"
#include "hardware/demod_accessors.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"

using namespace hw;

TEST(DemodConversions, Table) {
    // DC offsets: bits 1-7, folded around 64.
    const struct {
        uint8_t reg;
        int offset;
    } dc[] = {{0x00, 0}, {0x7E, -63}, {0x80, 64}, {0xFE, 1}, {0x02, -1}};
    // v = reg >> 1 gives -v below 64 and 128 - v from 64 up: 0x02 is -1, 0x80 is 64, and 0xFE (v
    // 127) is 1.
    for (const auto& c : dc)
        EXPECT_EQ(dcOffsetFromRegister(c.reg), c.offset) << int(c.reg);

    const struct {
        uint8_t reg;
        uint8_t code;
    } puncture[] = {{13, 0x12}, {18, 0x23}, {0x35, 0x34}, {24, 0x56}, {25, 0x67}, {26, 0x78}, {0, 0}, {14, 0}, {0xFF, 0}};
    // Only the listed register values have codes; 0, 14 and 0xFF give 0.
    for (const auto& c : puncture)
        EXPECT_EQ(punctureCode(c.reg), c.code) << int(c.reg);

    const struct {
        uint8_t b2, b1, b0;
        uint32_t clock;
        int32_t kHz;
    } carrier[] = {{0, 0, 0, 135'000'000, 0},
                   {0xFF, 0xFF, 0xFF, 135'000'000, 1},
                   {0x10, 0x00, 0x00, 135'000'000, -8437},
                   {0xF0, 0x00, 0x00, 135'000'000, 8438},
                   {0x7F, 0xFF, 0xFF, 135'000'000, -67499}};
    // The three bytes act as a signed 24-bit value with its sign inverted: a sixteenth of 135 MHz
    // is 8437.5 kHz, which comes out as -8437 for 0x100000 and 8438 for 0xF00000.
    for (const auto& c : carrier)
        EXPECT_EQ(carrierOffsetKhz(c.b2, c.b1, c.b0, c.clock), c.kHz) << int(c.b2);

    const struct {
        uint8_t speed, divn;
        bool computed;
        uint32_t hz;
    } ts[] = {{0x33, 0x40, true, 7'105'263}, {0x33, 0x00, true, 10'588'235}, {0, 0x00, false, 0},
              {0x20, 0x40, false, 0},  // mode 1 with a zero divisor
              {0x33, 0x80, false, 0}, {0x33, 0xC0, false, 0}};
    // Speed 0, divn top bits 0x80 or 0xC0, and a zero divisor in mode 1 give false and leave hz at
    // 0; here only 0x33 with divn 0x40 or 0x00 computes a clock.
    for (const auto& c : ts) {
        uint32_t hz = 0;
        EXPECT_EQ(tsOutputClock(c.speed, c.divn, hz), c.computed) << int(c.speed) << " " << int(c.divn);
        EXPECT_EQ(hz, c.hz);
    }
    EXPECT_EQ(tsBitrate(135'000'000, 0x01, 0x00), 2'109'375u);
    EXPECT_STREQ(ModcodNames[4], "1/2 QPSK");
    EXPECT_STREQ(ModcodNames[28], "9/10 32APSK");
    EXPECT_STREQ(ModcodNames[30], "");
}

using DemodAccessors = ChipTest;

// The model is set at the STV0903 addresses minus each board's offset, so the accessors find the
// values only if they apply the path offset: 0 on board 1, 0x200 on boards 5 and 7.
TEST_F(DemodAccessors, ReadsTheDrivenPath) {
    const struct {
        int board;
        uint16_t offset;
    } boards[] = {{1, 0}, {5, 0x200}, {7, 0x200}};
    for (const auto& b : boards) {
        installBoard(b.board);
        auto& d = demodModel();
        d.setReg(stv0903::ISYMB - b.offset, 0x80);
        d.setReg(stv0903::QSYMB - b.offset, 0x7F);
        d.setReg(stv0903::PDELSTATUS2 - b.offset, 0x93);
        d.setReg(stv0903::EQUAI1 - b.offset, 0xFF);
        d.setReg(stv0903::EQUAQ1 - b.offset, 0x02);
        d.setReg(stv0903::AGCIQIN1 - b.offset, 0xC5);
        d.setReg(stv0903::AGCIQIN0 - b.offset, 0x44);
        d.setReg(stv0903::EQUAI8 - b.offset, 0x80);
        d.setReg(stv0903::EQUAQ8 - b.offset, 0x80);
        int8_t i = 0, q = 0;
        ASSERT_TRUE(ReadConstellationSample(chips(), i, q));
        // ISYMB 0x80 and QSYMB 0x7F read as signed bytes -128 and 127.
        EXPECT_EQ(i, -128);
        EXPECT_EQ(q, 127);
        uint8_t modcod = 0, framePilot = 0;
        const char* name = nullptr;
        ASSERT_TRUE(ReadModcod(chips(), modcod, name, framePilot));
        // PDELSTATUS2 0x93 (1001 0011) must give modcod 4, named "1/2 QPSK", and frame/pilot 3
        // from its low two bits.
        EXPECT_EQ(modcod, 4);
        EXPECT_STREQ(name, "1/2 QPSK");
        EXPECT_EQ(framePilot, 3);
        std::array<int, 8> taps{};
        ASSERT_TRUE(ReadEqualizerTaps(chips(), taps));
        EXPECT_EQ(taps[0], 1);
        EXPECT_EQ(taps[7], -256);
        uint16_t agc1 = 0;
        ASSERT_TRUE(ReadAgc1Value(chips(), agc1));
        // The two AGC1 bytes combine high byte first: 0xC5 and 0x44 give 0xC544.
        EXPECT_EQ(agc1, 0xC544);
    }
}

// Board 5 gives -8437 for CFR2 0x10, the table's result at 135 MHz, though MasterClock0903 says 60
// MHz, so that field is not its clock; board 1 does use it, set here to 135 MHz.
TEST_F(DemodAccessors, ConversionsUseTheClockOfTheBoard) {
    installBoard(5);
    chips().MasterClock0903 = 60'000'000;  // kept at its start value on the STV0910 boards
    demodModel().setReg(stv0910::P2_CFR2, 0x10);
    int32_t khz = 0;
    ASSERT_TRUE(ReadCarrierOffset(chips(), khz));
    EXPECT_EQ(khz, -8437);
    installBoard(1);
    chips().MasterClock0903 = 135'000'000;
    demodModel().setReg(stv0903::CFR2, 0x10);
    ASSERT_TRUE(ReadCarrierOffset(chips(), khz));
    EXPECT_EQ(khz, -8437);
}

// Each row writes one field over a known byte and the other bits must survive, e.g. AGC1CFG 0x54
// with amplitude mode 2 becomes 0x64, only bits 4-5 going from 01 to 10, and DC mode 3 turns 0x54
// into 0xD4 through bits 6-7.
TEST_F(DemodAccessors, FieldWritesKeepTheOtherBits) {
    installBoard(5);
    auto& d = demodModel();
    const struct {
        const char* what;
        uint16_t reg;  // path-2 address
        uint8_t before;
        bool (*write)(ChipState&);
        uint8_t after;
    } cases[] = {
        {"AGC1 beta and PWM", stv0910::P2_AGC1CN, 0xA5, [](ChipState& c) { return WriteAgc1BetaAndPwm(c, 3, true); },
         0xAB},
        {"constellation speed", stv0910::P2_NOSCFG, 0xFF, [](ChipState& c) { return WriteConstellSpeed(c, 2); }, 0xFA},
        {"AGC2 coefficient", stv0910::P2_AGC2O, 0x5B, [](ChipState& c) { return WriteAgc2Coef(c, 4); }, 0x5C},
        {"amplitude compensation", stv0910::P2_AGC1CFG, 0x54,
         [](ChipState& c) { return WriteIQAmplitudeCompensation(c, 2); }, 0x64},
        {"quadrature compensation", stv0910::P2_AGC1CFG, 0x54,
         [](ChipState& c) { return WriteIQQuadratureCompensation(c, 3); }, 0x5C},
        {"DC offset compensation", stv0910::P2_AGC1CFG, 0x54,
         [](ChipState& c) { return WriteDcOffsetCompensation(c, 3); }, 0xD4},
        {"constellation mode and point", stv0910::P2_IQCONST, 0x00,
         [](ChipState& c) { return WriteConstellModeAndPoint(c, 7, 0x3F); }, 0x7F},
    };
    for (const auto& c : cases) {
        d.setReg(c.reg, c.before);
        EXPECT_TRUE(c.write(chips())) << c.what;
        EXPECT_EQ(d.reg(c.reg), c.after) << c.what;
    }
    // The global push-pull bit takes no path offset.
    d.setReg(stv0903::AGCRF1CFG, 0x12);
    ASSERT_TRUE(WriteAgc1PushPull(chips(), false));
    EXPECT_EQ(d.reg(stv0903::AGCRF1CFG), 0x92);
    ASSERT_TRUE(WriteAgc1PushPull(chips(), true));
    EXPECT_EQ(d.reg(stv0903::AGCRF1CFG), 0x12);
}

// 0x54 already holds amplitude mode 1 in bits 4-5, so the write must not reach the bus at all.
TEST_F(DemodAccessors, CompensationWritesOnlyOnChange) {
    installBoard(1);
    demodModel().setReg(stv0903::AGC1CFG, 0x54);  // amplitude mode 1 already
    demodWrites().clear();
    ASSERT_TRUE(WriteIQAmplitudeCompensation(chips(), 1));
    EXPECT_TRUE(demodWrites().empty());
}

// With the chip silenced the read half fails; the call returns false and must not write back, so
// 0x99 survives.
TEST_F(DemodAccessors, FailedReadIsNotWrittenBackAsZero) {
    installBoard(1);
    demodModel().setReg(stv0903::AGC1CN, 0x99);
    box->bus().setSilenced(0xD0, true);
    EXPECT_FALSE(WriteAgc1BetaAndPwm(chips(), 1, false));
    box->bus().setSilenced(0xD0, false);
    EXPECT_EQ(demodModel().reg(stv0903::AGC1CN), 0x99);
}

// Each mode write sends 0x1F to DMDISTATE before the mode itself, path 2 for WriteDemodMode and
// path 1 for WriteDemodModePath1.
TEST_F(DemodAccessors, DemodModeWritesStopFirst) {
    installBoard(7);
    demodWrites().clear();
    ASSERT_TRUE(WriteDemodMode(chips(), 0x35));
    ASSERT_TRUE(WriteDemodModePath1(chips(), 0x1C));
    EXPECT_EQ(demodWrites(), (std::vector<std::pair<uint16_t, uint8_t>>{{stv0910::P2_DMDISTATE, 0x1F},
                                                                        {stv0910::P2_DMDISTATE, 0x15},
                                                                        {stv0910::P1_DMDISTATE, 0x1F},
                                                                        {stv0910::P1_DMDISTATE, 0x1C}}));
}

// TSGENERAL sits at the same address on boards 5 and 7: true gives 10 and false 8.
TEST_F(DemodAccessors, TsCrossingGoesToTheBoardsDemodulator) {
    for (int board : {5, 7}) {
        installBoard(board);
        ASSERT_TRUE(WriteTsCrossing(chips(), true)) << board;
        EXPECT_EQ(demodModel().reg(stv0910::TSGENERAL), 10) << board;
        ASSERT_TRUE(WriteTsCrossing(chips(), false));
        EXPECT_EQ(demodModel().reg(stv0910::TSGENERAL), 8);
    }
}

TEST_F(DemodAccessors, ReadsOfSeveralRegisters) {
    installBoard(5);
    auto& d = demodModel();
    const uint8_t status[] = {0x11, 0x22, 0x33, 0x44, 0x55};
    const uint16_t statusRegs[] = {stv0910::P2_DMDSTATE, stv0910::P2_DSTATUS, stv0910::P2_VSTATUSVIT,
                                   stv0910::P2_PDELSTATUS1, stv0910::P2_TSSTATUS};
    for (int k = 0; k < 5; ++k)
        d.setReg(statusRegs[k], status[k]);
    DemodStatus s;
    ASSERT_TRUE(ReadDemodStatus(chips(), s));
    EXPECT_EQ((std::array<uint8_t, 5>{s.dmdState, s.dstatus, s.vstatusVit, s.pdelStatus1, s.tsStatus}),
              (std::array<uint8_t, 5>{0x11, 0x22, 0x33, 0x44, 0x55}));

    // The limits read as signed 16-bit pairs: 0x0E69 stays positive and 0xF197 is 61847 - 65536 =
    // -3689.
    d.setReg(stv0910::P2_CFRUP1, 0x0E);
    d.setReg(stv0910::P2_CFRUP0, 0x69);
    d.setReg(stv0910::P2_CFRLOW1, 0xF1);
    d.setReg(stv0910::P2_CFRLOW0, 0x97);
    int16_t up = 0, low = 0;
    ASSERT_TRUE(ReadCarrierLimits(chips(), up, low));
    EXPECT_EQ(up, 0x0E69);
    EXPECT_EQ(low, -3689);

    d.setReg(stv0910::P2_IQCONST, 0x1F);
    uint8_t mode = 0, point = 0;
    ASSERT_TRUE(ReadConstellModeAndPoint(chips(), mode, point));
    EXPECT_EQ(point, 8);

    // TSDIVN 0x43 must give the same 7,105,263 Hz the table gives for 0x40.
    d.setReg(stv0910::P2_TSSPEED, 0x33);
    d.setReg(stv0910::P2_TSDIVN, 0x43);
    uint8_t speed = 0;
    uint32_t hz = 0;
    ASSERT_TRUE(ReadTsSpeed(chips(), speed, hz));
    EXPECT_EQ(hz, 7'105'263u);

    std::array<uint8_t, 16> list{};
    for (size_t k = 0; k < 16; ++k)
        list[k] = static_cast<uint8_t>(0xF0 + k);
    // The 16-entry list must read back unchanged.
    ASSERT_TRUE(WriteModcodList(chips(), list));
    std::array<uint8_t, 16> back{};
    ASSERT_TRUE(ReadModcodList(chips(), back));
    EXPECT_EQ(back, list);
    EXPECT_EQ(d.reg(stv0910::P2_MODCODLSTF), 0xFF);
}

// 1255 is written as 1255 * 16 = 0x4E70 over TNRRF1 and TNRRF0, the bandwidth 10 goes to TNRBW as
// is, and at least 30 ms of virtual time must pass.
TEST_F(DemodAccessors, BuiltInTunerControlWaitsAfterEachWrite) {
    installBoard(1);
    const uint64_t start = clock.nowMicroseconds();
    ASSERT_TRUE(WriteDemodTunerControl(chips(), 1255, 10));
    EXPECT_GE(clock.nowMicroseconds() - start, 30'000u);
    EXPECT_EQ(demodModel().reg(stv0903::TNRRF1), 0x4E);
    EXPECT_EQ(demodModel().reg(stv0903::TNRRF0), 0x70);
    EXPECT_EQ(demodModel().reg(stv0903::TNRBW), 10);
}
