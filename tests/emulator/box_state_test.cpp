// The box's own state: the LNB supplies on the GPIO lines, the 22 kHz tone of each chip
// family's DiSEqC transmitter, the printed summary, and the I2C bus time on the clock.

#include "emulator/box_state.h"
#include "hardware/i2c_master.h"
#include "hardware/stv0913_registers.h"
#include "signal_fixture.h"

TEST_F(SignalTest, LnbSuppliesFollowTheGpioLines) {
    install(6, "adbus7 = 0\n");  // a Pro2 bridge: socket B's supply on ADBUS4..7
    EXPECT_EQ(box->lnbSupplies().socketA, 0);
    ASSERT_TRUE(box->lnbSupplies().socketB);
    const struct {
        bool high;
        uint8_t value;
        int a, b;
    } steps[] = {
        {true, 0x11, 13, 0}, {true, 0x91, 18, 0}, {false, 0x20, 18, 13}, {false, 0x30, 18, 18},
        {true, 0x01, 0, 18}, {false, 0x00, 0, 0},
    };
    for (const auto& s : steps) {
        if (s.high)
            hw::WriteGpioHigh(link(), s.value, false, true);
        else
            hw::WriteGpioLow(link(), s.value);
        EXPECT_EQ(box->lnbSupplies().socketA, s.a) << int(s.value);
        EXPECT_EQ(box->lnbSupplies().socketB, s.b) << int(s.value);
    }
    // Other bridges have no second supply.
    install(5, "");
    EXPECT_FALSE(box->lnbSupplies().socketB);
}

TEST_F(SignalTest, ToneOfEachChipFamilyFromItsOwnRegisters) {
    // Divider round(mclk / 704000) then mode 0 (continuous tone) or 2 (off).
    const struct {
        int board;
        uint16_t divider, mode;  // the family's registers
        int path;
        uint8_t dividerValue;
        double hz;
    } cases[] = {
        {1, hw::stv0903::F22TX, hw::stv0903::DISTXCTL, 0, 170, 22058.8},  // at 120 MHz
        {2, hw::stv0913::DISTXF22, hw::stv0913::DISTXCFG, 0, 170, 22058.8},
        {5, hw::stv0910::P2_DISTXF22, hw::stv0910::P2_DISTXCFG, 1, 192, 21972.7},  // at 135 MHz
        {7, hw::stv0910::P1_DISTXF22, hw::stv0910::P1_DISTXCFG, 0, 192, 21972.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        install(c.board, "");
        ASSERT_TRUE(searchdriver::bringUp(chips(), c.board));
        const uint8_t demod = chips().DemodAddress;
        EXPECT_FALSE(signal().tone(c.path).on);  // the set-up lists leave it off
        ASSERT_TRUE(hw::WriteDemodRegister(link(), demod, c.divider, c.dividerValue));
        ASSERT_TRUE(hw::WriteDemodRegister(link(), demod, c.mode, 0));
        EXPECT_TRUE(signal().tone(c.path).on);
        EXPECT_NEAR(signal().tone(c.path).hz, c.hz, 0.1);
        EXPECT_FALSE(signal().tone(1 - c.path).on);
        ASSERT_TRUE(hw::WriteDemodRegister(link(), demod, c.mode, 2));
        EXPECT_FALSE(signal().tone(c.path).on);
    }
    // The STV0903's registers on an STV0913 make no tone.
    install(2, "");
    ASSERT_TRUE(searchdriver::bringUp(chips(), 2));
    hw::WriteDemodRegister(link(), 0xD0, hw::stv0903::F22TX, 170);
    hw::WriteDemodRegister(link(), 0xD0, hw::stv0903::DISTXCTL, 0);
    EXPECT_FALSE(signal().tone(0).on);
}

TEST_F(SignalTest, StateIsPrintable) {
    install(5, "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50\n");
    search(searchFor(1180000, 1500));
    hw::WriteGpioHigh(link(), 0x91, false, true);
    hw::WriteDemodRegister(link(), 0xD2, hw::stv0910::P2_DISTXF22, 192);
    hw::WriteDemodRegister(link(), 0xD2, hw::stv0910::P2_DISTXCFG, 0);
    ASSERT_TRUE(waitForLock(200));
    const emu::BoxState state = emu::boxState(*box);
    EXPECT_EQ(state.lnbA, 18);
    EXPECT_EQ(state.paths.size(), 2u);
    const std::string text = emu::describe(state);
    EXPECT_NE(text.find("LNB A 18 V"), std::string::npos) << text;
    EXPECT_NE(text.find("path 2: tuner 1179250 kHz, 10 MHz, socket A; tone 22.0 kHz; locked on carrier 1"),
              std::string::npos)
        << text;
}

TEST_F(SignalTest, BusTimeOfATransactionPassesOnTheClock) {
    install(5, "");
    // A register write: START, address, two register bytes, the value, STOP: 2 + 4 x 9 bits
    // of 5 us at 200 kHz.
    box->resetCounters();
    const uint64_t before = clock.nowMicroseconds();
    ASSERT_TRUE(hw::WriteDemodRegister(link(), 0xD2, hw::stv0910::DACR1, 0x12));
    EXPECT_EQ(box->counters().busNs, 38u * 5000);
    EXPECT_GE(clock.nowMicroseconds() - before, 190u);
    // A read: START, address, two register bytes, repeated START, address, the byte (no
    // acknowledge), STOP.
    box->resetCounters();
    uint8_t v = 0;
    ASSERT_TRUE(hw::ReadDemodRegister(link(), 0xD2, hw::stv0910::MID, v));
    EXPECT_EQ(box->counters().busNs, (3u + 4 * 9 + 8) * 5000);
}
