#include "emulator/box_description.h"

#include <gtest/gtest.h>

using namespace emu;

TEST(BoxDescription, ParsesKeysDevicesAndFlags) {
    BoxDescription box;
    std::string error;
    ASSERT_TRUE(parseBoxDescription("# a Pro box\n"
                                    "board = 7\n"
                                    "acbus = 0x00\n"
                                    "adbus7 = 0\n"
                                    "device = Varkendaler_Pro_TS2 A, busy\n"
                                    "device = Varkendaler_Pro_TS2 B\n"
                                    "driver_version = 0x00020C00\n"
                                    "ts_file = stream.ts\n"
                                    "tuner_level = -40\n",
                                    box, error, "/data"))
        << error;
    EXPECT_EQ(box.boardType, 7);
    EXPECT_EQ(box.acbusInputs, 0);
    EXPECT_FALSE(box.adbus7);
    ASSERT_EQ(box.devices.size(), 2u);
    EXPECT_EQ(box.devices[0].description, "Varkendaler_Pro_TS2 A");
    EXPECT_TRUE(box.devices[0].busy);
    EXPECT_FALSE(box.devices[1].busy);
    EXPECT_EQ(box.driverVersion, 0x00020C00u);
    EXPECT_EQ(box.tsFile, "/data/stream.ts");
    EXPECT_EQ(box.extra.at("tuner_level"), "-40");
}

TEST(BoxDescription, RejectsBadLinesWithTheirNumber) {
    const char* bad[] = {"board = 9", "acbus = 0x100", "adbus7 = maybe", "fault = melted", "just words"};
    for (const char* text : bad) {
        BoxDescription box;
        std::string error;
        EXPECT_FALSE(parseBoxDescription(std::string("board = 5\n") + text, box, error)) << text;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}

TEST(BoxDescription, DevicesNoneLeavesAnEmptyList) {
    BoxDescription box;
    std::string error;
    ASSERT_TRUE(parseBoxDescription("devices = none", box, error));
    EXPECT_TRUE(box.devices.empty());
}
