#include "box_fixture.h"
#include "hardware/register_io.h"

using namespace hw;

using RegisterIoTest = EmulatedBoxTest;

TEST_F(RegisterIoTest, DemodulatorWriteThenReadBack) {
    ASSERT_TRUE(WriteDemodRegister(0xD2, 0xF11C, 0x5A));
    EXPECT_EQ(demod().reg(0xF11C), 0x5A);
    uint8_t v = 0;
    ASSERT_TRUE(ReadDemodRegister(0xD2, 0xF11C, v));
    EXPECT_EQ(v, 0x5A);
}
