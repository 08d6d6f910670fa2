// The MPSSE set-up, synchronisation and GPIO lines of channel A.

#include "box_fixture.h"
#include "hardware/register_io.h"
#include "hardware/stv0903_registers.h"

using namespace hw;

using I2cMasterTest = EmulatedBoxTest;

TEST_F(I2cMasterTest, SetUpProgramsTheEngineAndPins) {
    auto& e = box->engine();
    EXPECT_TRUE(e.mpsseOn());
    EXPECT_EQ(e.clockDivisor(), 149);  // 60 MHz / ((1 + 149) * 2) = 200 kHz
    EXPECT_FALSE(e.divideBy5());
    EXPECT_FALSE(e.loopback());
    EXPECT_EQ(e.adbusValue() & 0x0F, 0x03);
    EXPECT_EQ(e.adbusDirection(), 0x33);
    EXPECT_EQ(e.acbusValue(), 0x6F);
    EXPECT_EQ(e.acbusDirection(), 0xF1);
}

TEST_F(I2cMasterTest, DelayWaitsOnTheClock) {
    const uint64_t before = clock.nowMicroseconds();
    EXPECT_TRUE(DelayMicroseconds(200000));
    EXPECT_GE(clock.nowMicroseconds() - before, 200000u);
}

TEST_F(I2cMasterTest, IndicatorsAndSupplyChangeOnlyTheirBits) {
    const struct {
        uint8_t value;
        bool indicators, supply;
        uint8_t before, after;
    } cases[] = {
        // indicator 1 off (bit 5 = 1), indicator 2 lit (bit 6 = 0); others as read
        {0x21, true, false, 0xFF, 0xBF},
        {0x21, true, false, 0x11, 0x31},
        // supply off: bits 4 and 7 cleared, bits 0, 5 and 6 kept
        {0x01, false, true, 0xF1, 0x61},
        {0x90, false, true, 0x61, 0xF1},
    };
    for (const auto& c : cases) {
        link().MpsseQueueLength = 0;
        for (uint8_t b : {uint8_t(0x82), c.before, uint8_t(0xF1)})
            MpsseQueueByte(link(), b);
        MpsseFlush(link());
        WriteGpioHigh(link(), c.value, c.indicators, c.supply);
        // bits 1..3 are inputs: what is read there is written back harmlessly
        EXPECT_EQ(box->engine().acbusValue() & 0xF1, c.after & 0xF1) << int(c.value) << " from " << int(c.before);
    }
    SetIndicatorLeds(link(), false, true);
    EXPECT_EQ(box->engine().acbusValue() & 0x60, 0x20);
}

// A read of the pins whose reply does not come: the bits kept are those last written.
TEST_F(I2cMasterTest, PinsKeptAsLastWrittenWhenTheirReadFails) {
    const struct {
        uint8_t before, value;
        bool indicators, supply;
        uint8_t after;
    } cases[] = {
        {0x75, 0x21, true, false, 0x35},  // indicator 2 lit: reset and 13 V supply stay
        {0xF1, 0x01, false, true, 0x61},  // supply off: reset and indicators stay
        {0x61, 0x10, false, true, 0x71},  // 13 V on
    };
    for (const auto& c : cases) {
        install(emu::defaultBox());
        WriteGpioHigh(link(), c.before, false, false);
        ASSERT_EQ(box->engine().acbusValue() & 0xF1, c.before & 0xF1);
        box->delayReplies(1'500'000);
        WriteGpioHigh(link(), c.value, c.indicators, c.supply);
        EXPECT_TRUE(link().ResyncNeeded || link().Unresponsive);  // the read did fail
        EXPECT_EQ(box->engine().acbusValue() & 0xF1, c.after & 0xF1) << int(c.value) << " from " << int(c.before);
    }
}

TEST_F(I2cMasterTest, ResetPulseLowersResetAndSwitchesSupplyAndIndicatorsOff) {
    WriteGpioHigh(link(), 0x90, false, true);
    SetIndicatorLeds(link(), true, true);
    const size_t before = box->engine().acbusHistory().size();
    PulseNimReset(link());
    const auto& h = box->engine().acbusHistory();
    ASSERT_EQ(h.size(), before + 2);
    EXPECT_EQ(h[before], 0x6E);
    EXPECT_EQ(h[before + 1], 0x6F);
}

TEST_F(I2cMasterTest, SocketBSupplyBitsSurviveLaterBusConditions) {
    WriteGpioLow(link(), 0x30);
    EXPECT_EQ(box->engine().adbusValue() & 0x30, 0x30);
    uint8_t v = 0;
    ReadDemodRegister(link(), demodAddress(), stv0903::MID, v);
    EXPECT_EQ(box->engine().adbusValue() & 0x30, 0x30);
    EXPECT_EQ(link().AdbusPinState & 0xF0, 0x30);
}

TEST_F(I2cMasterTest, ModelPinsAreRead) {
    EXPECT_EQ(ReadGpioHigh(link()) & 0x0C, 0x04);
    EXPECT_EQ(ReadGpioLow(link()) & 0x80, 0x80);
}

namespace {
// A bridge whose engine answers 0xAB with the echo of 0xAA.
class WrongSyncBox : public emu::EmulatedBox {
public:
    using EmulatedBox::EmulatedBox;
    d2xx::FT_STATUS write(d2xx::FT_HANDLE h, const uint8_t* b, uint32_t n, uint32_t& done) override {
        std::vector<uint8_t> bytes(b, b + n);
        for (auto& x : bytes)
            if (x == 0xAB)
                x = 0xAA;
        return EmulatedBox::write(h, bytes.data(), n, done);
    }
};
}  // namespace

TEST_F(I2cMasterTest, SyncNeedsTheBadCommandEchoOfAB) {
    EXPECT_TRUE(MpsseSync(link()));
    d2xx::setBridge(std::make_unique<WrongSyncBox>());
    link().DeviceIndexA = 0;
    link().ChannelAOpen = 0;
    OpenA(link());
    FtSetBitModeA(link(), 0, 2);
    FtSetLatencyTimerA(link(), 1);
    EXPECT_FALSE(MpsseSync(link()));
}

TEST_F(I2cMasterTest, SetUpFailsOnABridgeThatNeverAnswers) {
    box->setUnresponsive(true);
    const uint64_t before = clock.nowMicroseconds();
    EXPECT_FALSE(InitI2cMaster(link()));
    EXPECT_LE(clock.nowMicroseconds() - before, 1100000u);  // bounded by the write time-out
}
