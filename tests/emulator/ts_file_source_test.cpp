/*
 * Checks a source that replays a byte buffer in a loop at a rate in bytes per second, counted from
 * the start time its constructor takes. available(now) gives the bytes that have arrived but are
 * not yet read, and read hands them out. readBytes, sentBytes and lostBytes keep the counts. Each
 * test sets one fault or limit and checks the bytes and counts that result: inserted bytes, lost
 * sync, a stall, burst arrivals, stopped reading, a queue capacity, unplugging or a read tap. The
 * last test builds a box whose channel B plays the file named by ts_file at ts_rate.
 */
#include "emulator/ts_file_source.h"

#include "emulator/box_description.h"
#include "emulator/box_factory.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <numeric>
#include <vector>

using emu::TsFileSource;

namespace {

// Ten packets: 0x47, then the packet number and a running count (never 0x47 at a non-start).
std::vector<uint8_t> tenPackets() {
    // Byte i is 0x47 at each packet start and 0x50 plus its packet index elsewhere, so byte 189 is
    // 0x51 and no other byte reaches 0x47.
    std::vector<uint8_t> s(188 * 10);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (i % 188 == 0) ? 0x47 : static_cast<uint8_t>(0x50 + (i / 188)) ;
    return s;
}

std::vector<uint8_t> readAll(TsFileSource& source, uint64_t nowUs) {
    std::vector<uint8_t> out(source.available(nowUs));
    out.resize(source.read(out.data(), static_cast<uint32_t>(out.size()), nowUs));
    return out;
}

// 1,000,000 bytes per second starting at 1000 µs is one byte per microsecond. By 11,000 µs that is
// 10,000 bytes, which wraps the 1880-byte file more than five times.
TEST(TsFileSource, BytesArriveAtTheRateAndLoop) {
    const auto file = tenPackets();
    TsFileSource source(file, 1'000'000, 1000);
    EXPECT_EQ(source.available(1000), 0u);
    EXPECT_EQ(source.available(1000 + 10'000), 10'000u);  // 10 ms at 1 MB/s
    const auto bytes = readAll(source, 1000 + 10'000);
    ASSERT_EQ(bytes.size(), 10'000u);
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], file[i % file.size()]) << i;
    EXPECT_EQ(source.readBytes(), 10'000u);
}

// Each 100 ms step adds only 0.3 bytes, and after 100 steps those fractions must add up to the 10
// s x 3 = 30 whole bytes.
TEST(TsFileSource, FractionalBytesAccumulate) {
    TsFileSource source(tenPackets(), 3, 0);  // 3 bytes per second
    uint32_t got = 0;
    for (uint64_t t = 100'000; t <= 10'000'000; t += 100'000)
        got = source.available(t);
    EXPECT_EQ(got, 30u);
}

// The seven 0xB8 bytes follow the first 500 and count within the 2000 delivered. The file
// therefore resumes with its byte 500 at position 507 and stops at its byte 1992.
TEST(TsFileSource, InsertedBytesBreakTheAlignment) {
    const auto file = tenPackets();
    TsFileSource source(file, 1'000'000, 0);
    source.insertBytes(500, 7);
    const auto bytes = readAll(source, 2000);
    ASSERT_EQ(bytes.size(), 2000u);
    for (size_t i = 0; i < 500; ++i)
        ASSERT_EQ(bytes[i], file[i]);
    for (size_t i = 500; i < 507; ++i)
        ASSERT_EQ(bytes[i], 0xB8);
    for (size_t i = 507; i < 2000; ++i)
        ASSERT_EQ(bytes[i], file[(i - 7) % file.size()]) << i;
}

// Read as a start and a length, the span runs from 376 to 939 and holds the sync bytes of packets
// 2, 3 and 4, which now read 0x00. Packet 5 at 940 keeps its 0x47, and bytes that are not sync
// bytes are untouched.
TEST(TsFileSource, LostSyncChangesTheSyncBytesOfTheSpan) {
    const auto file = tenPackets();
    TsFileSource source(file, 1'000'000, 0);
    source.loseSync(188 * 2, 188 * 3);
    const auto bytes = readAll(source, 188 * 10);
    EXPECT_EQ(bytes[188 * 1], 0x47);
    EXPECT_EQ(bytes[188 * 2], 0x00);
    EXPECT_EQ(bytes[188 * 4], 0x00);
    EXPECT_EQ(bytes[188 * 5], 0x47);
    EXPECT_EQ(bytes[188 * 2 + 1], file[188 * 2 + 1]);
}

// Arrivals halt from 1000 to 301,000 µs and then resume at the rate. One more millisecond gives
// 1000 more bytes, and they continue the file with no gap.
TEST(TsFileSource, StallHoldsTheStreamAndResumesWhereItWas) {
    const auto file = tenPackets();
    TsFileSource source(file, 1'000'000, 0);
    source.stall(1000, 301'000);
    EXPECT_EQ(source.available(1000), 1000u);
    EXPECT_EQ(source.available(300'000), 1000u);
    EXPECT_EQ(source.available(302'000), 2000u);
    const auto bytes = readAll(source, 302'000);
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], file[i % file.size()]);
}

// Between 0 and 1 s, arrivals come as 300 bytes at each 150 ms mark, six of them up to 900 ms.
// After 1 s the plain rate returns at 1000 bytes per millisecond.
TEST(TsFileSource, ShortReadsComeInBursts) {
    TsFileSource source(tenPackets(), 1'000'000, 0);
    source.shortReads(0, 1'000'000, 300, 150'000);
    EXPECT_EQ(source.available(149'999), 0u);
    EXPECT_EQ(source.available(150'000), 300u);
    EXPECT_EQ(source.available(299'999), 300u);
    EXPECT_EQ(source.available(300'000), 600u);
    EXPECT_EQ(source.available(1'000'000), 6 * 300u);
    EXPECT_EQ(source.available(1'001'000), 6 * 300u + 1000u);
}

// While reading is stopped from 1000 to 5000 µs, the 4000 bytes that arrive are lost, not queued.
// sentBytes still counts all 6000, and purge moves the 2000 queued bytes into the lost count.
TEST(TsFileSource, StoppedReadingLosesTheArrivals) {
    TsFileSource source(tenPackets(), 1'000'000, 0);
    EXPECT_EQ(source.available(1000), 1000u);
    source.setStopped(true, 1000);
    EXPECT_EQ(source.available(5000), 1000u);
    source.setStopped(false, 5000);
    EXPECT_EQ(source.available(6000), 2000u);
    EXPECT_EQ(source.lostBytes(), 4000u);
    EXPECT_EQ(source.sentBytes(), 6000u);
    source.purge(6000);
    EXPECT_EQ(source.available(6000), 0u);
    EXPECT_EQ(source.lostBytes(), 6000u);
}

// By 1500 µs, 1500 bytes have come into a 1000-byte queue. The oldest 500 are dropped and counted
// as lost, so the first byte read is file[500].
TEST(TsFileSource, AFullQueueDropsTheOldestBytes) {
    const auto file = tenPackets();
    TsFileSource source(file, 1'000'000, 0);
    source.setQueueCapacity(1000);
    EXPECT_EQ(source.available(1500), 1000u);
    const auto bytes = readAll(source, 1500);
    ASSERT_EQ(bytes.size(), 1000u);
    EXPECT_EQ(bytes[0], file[500]);
    EXPECT_EQ(source.lostBytes(), 500u);
    // Far more than the queue: only its last 1000 bytes stay.
    EXPECT_EQ(source.available(10'001'500), 1000u);
    const auto late = readAll(source, 10'001'500);
    EXPECT_EQ(late[999], file[(10'001'500 - 1) % file.size()]);
}

TEST(TsFileSource, UnpluggedFromItsTime) {
    TsFileSource source(tenPackets(), 1'000'000, 0);
    source.unplugAt(5000);
    EXPECT_FALSE(source.unplugged(4999));
    EXPECT_TRUE(source.unplugged(5000));
}

TEST(TsFileSource, ReadTapSeesEveryByteHandedOut) {
    TsFileSource source(tenPackets(), 1'000'000, 0);
    std::vector<uint8_t> tapped;
    source.setReadTap([&](const uint8_t* b, uint32_t n) { tapped.insert(tapped.end(), b, b + n); });
    const auto a = readAll(source, 700);
    const auto b = readAll(source, 3000);
    std::vector<uint8_t> both(a);
    both.insert(both.end(), b.begin(), b.end());
    EXPECT_EQ(tapped, both);
}

// The stream is named without a directory and sits beside the description. At 500,000 bytes per
// second, 10 ms of modelled time gives 5000 bytes. ts_rate is accepted up to 8,000,000 and refused
// at 0 and above that limit.
TEST(TsFileSource, BoxDescriptionNamesTheFileAndRate) {
    const std::string path = ::testing::TempDir() + "/ts_file_source_test.ts";
    {
        const auto file = tenPackets();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    const std::string descPath = ::testing::TempDir() + "/ts_file_source_test.box";
    {
        std::ofstream out(descPath);
        out << "ts_file = ts_file_source_test.ts\nts_rate = 500000\n";
    }
    platform::VirtualClock clock;
    platform::ScopedClock scoped(clock);
    std::string error;
    auto box = emu::makeEmulatedBoxFromSetting(descPath, error);
    ASSERT_TRUE(box) << error;
    EXPECT_EQ(box->description().tsRate, 500000u);
    ASSERT_NE(box->channelBSource(), nullptr);
    clock.advance(10'000);
    EXPECT_EQ(box->channelBSource()->available(clock.nowMicroseconds()), 5000u);

    emu::BoxDescription description;
    EXPECT_FALSE(emu::parseBoxDescription("ts_rate = 8000001\n", description, error));
    EXPECT_FALSE(emu::parseBoxDescription("ts_rate = 0\n", description, error));
    EXPECT_TRUE(emu::parseBoxDescription("ts_rate = 8000000\n", description, error));

    std::ofstream(descPath) << "ts_file = /nonexistent/stream.ts\n";
    EXPECT_FALSE(emu::makeEmulatedBoxFromSetting(descPath, error));
    EXPECT_NE(error.find("/nonexistent/stream.ts"), std::string::npos);
    std::remove(path.c_str());
    std::remove(descPath.c_str());
}

}  // namespace
