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

TEST(BoxDescription, CarriersWithTheirOptionsAndSchedule) {
    BoxDescription box;
    std::string error;
    ASSERT_TRUE(parseBoxDescription("board = 7\n"
                                    "carrier = 1180000, 2000, DVB-S2, 5/6 8PSK, 12.5, -48, stream.ts\n"
                                    "frame = short\n"
                                    "pilots = on\n"
                                    "rolloff = 0.20\n"
                                    "socket = B\n"
                                    "carrier = 1400000, 27500, DVB-S, 7/8, 9, -40\n"
                                    "schedule = 12.5, 1, off\n"
                                    "schedule = 2, 2, 3.5\n"
                                    "schedule = 14, 1, on\n",
                                    box, error, "/data"))
        << error;
    ASSERT_EQ(box.carriers.size(), 2u);
    const Carrier& a = box.carriers[0];
    EXPECT_EQ(a.frequencyKHz, 1180000);
    EXPECT_EQ(a.symbolRate, 2'000'000u);
    EXPECT_EQ(a.standard, Standard::DvbS2);
    EXPECT_EQ(a.modcod, 15);
    EXPECT_DOUBLE_EQ(a.cnDb, 12.5);
    EXPECT_DOUBLE_EQ(a.levelDbm, -48);
    EXPECT_EQ(a.tsFile, "/data/stream.ts");
    EXPECT_TRUE(a.shortFrames);
    EXPECT_TRUE(a.pilots);
    EXPECT_DOUBLE_EQ(a.rollOff, 0.20);
    EXPECT_EQ(a.socket, 'B');
    const Carrier& b = box.carriers[1];
    EXPECT_EQ(b.standard, Standard::DvbS);
    EXPECT_STREQ(DvbsRates[b.dvbsRate].name, "7/8");
    EXPECT_EQ(b.socket, 'A');
    EXPECT_TRUE(b.tsFile.empty());
    // In time order.
    ASSERT_EQ(box.schedule.size(), 3u);
    EXPECT_EQ(box.schedule[0].atUs, 2'000'000u);
    EXPECT_EQ(box.schedule[0].kind, ScheduleEntry::Kind::Cn);
    EXPECT_EQ(box.schedule[0].carrier, 1u);
    EXPECT_EQ(box.schedule[1].atUs, 12'500'000u);
    EXPECT_EQ(box.schedule[1].kind, ScheduleEntry::Kind::Off);
    EXPECT_EQ(box.schedule[2].kind, ScheduleEntry::Kind::On);
}

TEST(BoxDescription, RejectsBadSignalLinesWithTheirNumber) {
    const std::string carrier = "carrier = 1180000, 2000, DVB-S2, 1/2 QPSK, 8, -50\n";
    const struct {
        std::string text;
        int line;
        const char* says;
    } cases[] = {
        {"carrier = 1180000, 2000, DVB-S2, 1/2 QPSK, 8\n", 2, "a carrier is"},
        {"carrier = 1180.5, 2000, DVB-S2, 1/2 QPSK, 8, -50\n", 2, "frequency"},
        {"carrier = 1180000, 0, DVB-S2, 1/2 QPSK, 8, -50\n", 2, "symbol rate"},
        {"carrier = 1180000, 2000, DVB-T, 1/2 QPSK, 8, -50\n", 2, "standard"},
        {"carrier = 1180000, 2000, DVB-S2, 1/2 8PSK, 8, -50\n", 2, "MODCOD"},
        {"carrier = 1180000, 2000, DVB-S2, 7/8, 8, -50\n", 2, "MODCOD"},
        {"carrier = 1180000, 2000, DVB-S, 4/5, 8, -50\n", 2, "code rate"},
        {"carrier = 1180000, 2000, DVB-S, 3/4, lots, -50\n", 2, "C/N"},
        {"carrier = 1180000, 2000, DVB-S, 3/4, 8, 10\n", 2, "level"},
        {"frame = short\n", 2, "carrier line above"},
        {carrier + "frame = long\n", 3, "frame"},
        {"carrier = 1180000, 2000, DVB-S2, 9/10 QPSK, 8, -50\nframe = short\n", 3, "no short frames"},
        {"carrier = 1180000, 2000, DVB-S, 3/4, 8, -50\npilots = on\n", 3, "DVB-S carrier"},
        {"carrier = 1180000, 2000, DVB-S, 3/4, 8, -50\nrolloff = 0.20\n", 3, "DVB-S carrier"},
        {carrier + "rolloff = 0.30\n", 3, "rolloff"},
        {carrier + "socket = C\n", 3, "socket"},
        {carrier + "schedule = 1, 2, off\n", 3, "no carrier 2"},
        {carrier + "schedule = -1, 1, off\n", 3, "time"},
        {carrier + "schedule = 1, 1, dim\n", 3, "change"},
    };
    for (const auto& c : cases) {
        BoxDescription box;
        std::string error;
        EXPECT_FALSE(parseBoxDescription("board = 5\n" + c.text, box, error)) << c.text;
        EXPECT_NE(error.find("line " + std::to_string(c.line) + ":"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // Socket B on a board with one RF input.
    BoxDescription box;
    std::string error;
    EXPECT_FALSE(parseBoxDescription("board = 1\n" + carrier + "socket = B\n", box, error));
    EXPECT_NE(error.find("line 2: board 1 has one RF input"), std::string::npos) << error;
}
