// The wave-out volume component over a wave mapper: reading, writing, and a device
// without volume control.

#include "controls/wave_volume.h"

#include <gtest/gtest.h>

namespace {

// Counts reads and writes so tests can show the component never touched the device. The three
// flags make volume control absent or a read or write fail; a failed write leaves volume as it
// was.
class FakeMapper : public ctl::WaveMapper {
public:
    bool hasVolumeControl() override { return volumeControl; }
    bool getVolume(uint32_t& v) override {
        ++reads;
        v = volume;
        return readOk;
    }
    bool setVolume(uint32_t v) override {
        ++writes;
        if (writeOk)
            volume = v;
        return writeOk;
    }
    bool volumeControl = true, readOk = true, writeOk = true;
    uint32_t volume = 0;
    int reads = 0, writes = 0;
};

class WaveVolumeTest : public ::testing::Test {
protected:
    // The fixture installs the fake and keeps the mapper it replaced, and TearDown puts that
    // mapper back so no later test sees this fake.
    void SetUp() override { previous = ctl::setWaveMapper(&mapper); }
    void TearDown() override { ctl::setWaveMapper(previous); }
    FakeMapper mapper;
    ctl::WaveMapper* previous = nullptr;
};

}  // namespace

TEST_F(WaveVolumeTest, StartsWithTheDevicesVolume) {
    mapper.volume = 0x1234ABCD;
    ctl::TzcWaveVolume volume;
    // The component reads the device on construction: the low word 0xABCD is left and the high
    // word 0x1234 is right.
    EXPECT_EQ(volume.LeftVolume(), 0xABCD);
    EXPECT_EQ(volume.RightVolume(), 0x1234);
}

TEST_F(WaveVolumeTest, WritesLeftInTheLowWordRightInTheHigh) {
    ctl::TzcWaveVolume volume;
    volume.setLeftVolume(65535);
    volume.setRightVolume(0);
    EXPECT_EQ(mapper.writes, 0);  // the properties alone change nothing
    EXPECT_TRUE(volume.SetData());
    EXPECT_EQ(mapper.volume, 65535u);
    volume.setLeftVolume(0);
    volume.setRightVolume(0x8000);
    EXPECT_TRUE(volume.SetData());
    // Left 0 and right 0x8000 shifted into the high word give 0x80000000.
    EXPECT_EQ(mapper.volume, 0x80000000u);
}

TEST_F(WaveVolumeTest, WithoutVolumeControlNothingIsTouched) {
    mapper.volumeControl = false;
    mapper.volume = 0xFFFFFFFF;
    ctl::TzcWaveVolume volume;
    EXPECT_FALSE(volume.IsSupported());
    // Without volume control, both channels stay zero even though the device holds 0xFFFFFFFF.
    EXPECT_EQ(volume.LeftVolume(), 0);
    EXPECT_EQ(volume.RightVolume(), 0);
    volume.setLeftVolume(100);
    EXPECT_FALSE(volume.SetData());
    EXPECT_EQ(mapper.reads, 0);
    EXPECT_EQ(mapper.writes, 0);
    EXPECT_EQ(mapper.volume, 0xFFFFFFFFu);
}

TEST_F(WaveVolumeTest, AFailedReadGivesZeroAndAFailedWriteFalse) {
    mapper.volume = 0x00010002;
    ctl::TzcWaveVolume volume;
    EXPECT_EQ(volume.LeftVolume(), 2);
    mapper.readOk = false;
    volume.GetData();
    // After a failed read, GetData leaves zero rather than the 2 read before.
    EXPECT_EQ(volume.LeftVolume(), 0);
    EXPECT_EQ(volume.RightVolume(), 0);
    mapper.writeOk = false;
    EXPECT_FALSE(volume.SetData());
}

TEST(WaveVolumeNoMapper, NoWaveMapperMeansNoVolumeControl) {
    // This test is outside the fixture, so it saves the mapper itself and restores it at the end.
    ctl::WaveMapper* previous = ctl::setWaveMapper(nullptr);
    ctl::TzcWaveVolume volume;
    EXPECT_FALSE(volume.IsSupported());
    EXPECT_FALSE(volume.SetData());
    ctl::setWaveMapper(previous);
}

// The mapper is replaced (as from another thread) right after it was asked for volume
// control: reading and writing still go to the mapper that was asked.
TEST(WaveVolumeNoMapper, AMapperReplacedMidCallIsStillTheOneUsed) {
    // Leaving clears the global mapper inside hasVolumeControl, so only the mapper that was asked
    // can supply left 1 and right 2.
    class Leaving : public FakeMapper {
    public:
        bool hasVolumeControl() override {
            ctl::setWaveMapper(nullptr);
            return true;
        }
    } leaving;
    leaving.volume = 0x00020001;
    ctl::WaveMapper* previous = ctl::setWaveMapper(&leaving);
    ctl::TzcWaveVolume volume;
    EXPECT_EQ(volume.LeftVolume(), 1);
    EXPECT_EQ(volume.RightVolume(), 2);
    // The constructor's check cleared the global, so leaving is installed again before the write.
    ctl::setWaveMapper(&leaving);
    volume.setLeftVolume(7);
    EXPECT_TRUE(volume.SetData());
    // Only the low word changes to 7; the right channel's 0x0002 in the high word is kept.
    EXPECT_EQ(leaving.volume, 0x00020007u);
    ctl::setWaveMapper(previous);
}
