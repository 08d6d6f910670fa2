/*
 * Tests how box-description text is parsed into a BoxDescription (keys, devices, faults, carriers
 * and their schedule) and how an emulated box is built from it, either from a setting that names a
 * description file or from an already parsed description. Every parse error must carry the number
 * of the offending line, checked by substring. Tests that depend on time install a VirtualClock
 * through ScopedClock, so latencies, stalls, late replies and unplugging fall at exact
 * microseconds. Files used by the setting tests live in a per-process temporary folder that
 * FilesDir creates and removes.
 */
#include "emulator/box_description.h"

#include "emulator/box_factory.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace emu;

namespace {

// A folder of files for one test, removed after it.
class FilesDir {
public:
    // The process id in the folder name keeps test processes running in parallel apart;
    // create_directories also succeeds when the folder is left over.
    FilesDir() : path_(std::filesystem::path(::testing::TempDir()) / ("box_description_test_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    // remove_all also deletes the self-pointing symlink loop.box, since it removes the link rather
    // than following it.
    ~FilesDir() { std::filesystem::remove_all(path_); }
    // The temporary ofstream is destroyed, and so flushed and closed, at the end of this
    // statement, before the path is returned. The returned full path lets a case pass the result
    // of write directly as a setting.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
        return file(name);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Ten packets: 0x47, then the packet's number (never 0x47 elsewhere).
std::string tenPackets() {
    // Ten packets of 188 bytes make 1880 bytes. Every byte at a multiple of 188 is 0x47, and the
    // other bytes of packet n are 0x50 + n, running from 0x50 to 0x59. So any 0x47 found in a read
    // marks a true packet start.
    std::string s(188 * 10, '\0');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>(i % 188 == 0 ? 0x47 : 0x50 + i / 188);
    return s;
}

}  // namespace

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
                                    "tuner = none\n",
                                    box, error, "/data"))
        << error;
    EXPECT_EQ(box.boardType, 7);
    EXPECT_EQ(box.acbusInputs, 0);
    EXPECT_FALSE(box.adbus7);
    // Devices keep their order; a trailing ", busy" sets busy and is not part of the description.
    ASSERT_EQ(box.devices.size(), 2u);
    EXPECT_EQ(box.devices[0].description, "Varkendaler_Pro_TS2 A");
    EXPECT_TRUE(box.devices[0].busy);
    EXPECT_FALSE(box.devices[1].busy);
    EXPECT_EQ(box.driverVersion, 0x00020C00u);
    EXPECT_EQ(box.tsFile, "/data/stream.ts");
    EXPECT_EQ(box.tsFileLine, 8);
    // tuner is kept as raw text in extra, while an unknown key such as faults is refused below.
    EXPECT_EQ(box.extra.at("tuner"), "none");
}

TEST(BoxDescription, RejectsBadLinesWithTheirNumber) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"board = 9", "line 2: bad value for board: 9"},
        {"acbus = 0x100", "line 2: bad value for acbus"},
        {"adbus7 = maybe", "line 2: bad value for adbus7"},
        {"fault = melted", "line 2: bad value for fault: melted"},
        {"just words", "line 2: expected key = value"},
        {"faults = unresponsive", "line 2: unknown key faults"},
        {"demod_mid = 1FF", "line 2: bad value for demod_mid"},
        {"ts_file =", "line 2: bad value for ts_file"},
        {"short_write = 0, 3", "line 2: bad value for short_write"},
        {"short_write = 3", "line 2: bad value for short_write"},
        {"late_replies = 10", "line 2: bad value for late_replies"},
        {"ts_insert = 100", "line 2: bad value for ts_insert"},
        {"ts_lose_sync = 100, 0", "line 2: bad value for ts_lose_sync"},
        {"ts_short_reads = 0, 100, 0, 5", "line 2: bad value for ts_short_reads"},
        {"ts_stall = 90, 30", "line 2: bad value for ts_stall"},
        {"ts_unplug = soon", "line 2: bad value for ts_unplug"},
        {"ts_stall = 0, 100", "line 2: a fault of the stream needs a ts_file"},
        // Values that would overflow where the box adds them up, and negative ones.
        {"short_write = -1, 3", "line 2: bad value for short_write"},
        {"late_replies = 18446744073709551615, 10", "line 2: bad value for late_replies"},
        {"late_replies = 10, 18446744073709551000", "line 2: bad value for late_replies"},
        {"late_replies = -10, 10", "line 2: bad value for late_replies"},
        {"ts_insert = 18446744073709551000, 5", "line 2: bad value for ts_insert"},
        {"ts_lose_sync = 100, 18446744073709551000", "line 2: bad value for ts_lose_sync"},
        {"ts_short_reads = 0, 18446744073709551000, 376, 5", "line 2: bad value for ts_short_reads"},
        {"ts_short_reads = 0, 100, 376, 18446744073709551000", "line 2: bad value for ts_short_reads"},
        {"ts_stall = 0, 9223372036854775807", "line 2: bad value for ts_stall"},
        {"ts_unplug = 9223372036854775807", "line 2: bad value for ts_unplug"},
        {"transfer_latency = 100001", "line 2: bad value for transfer_latency"},
        {"transfer_latency = -1", "line 2: bad value for transfer_latency"},
    };
    // Some cases parse as numbers but are refused because the box would later add them up and
    // overflow. The ts_stall case is refused only because no ts_file line came before it.
    for (const auto& c : cases) {
        BoxDescription box;
        std::string error;
        EXPECT_FALSE(parseBoxDescription(std::string("board = 5\n") + c.line + "\n# end", box, error)) << c.line;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.line << ": " << error;
    }
}

// A byte-order mark before the first key is no part of it; a zero byte is refused whole.
TEST(BoxDescription, ByteOrderMarkAndZeroBytes) {
    BoxDescription box;
    std::string error;
    EXPECT_TRUE(parseBoxDescription("\xEF\xBB\xBF" "board = 6\n", box, error)) << error;
    EXPECT_EQ(box.boardType, 6);
    // The explicit length of 34 keeps the zero byte and the 7 bytes after it in the string. The
    // const char* constructor alone would stop at the zero and give a valid line.
    EXPECT_FALSE(parseBoxDescription(std::string("board = 5\ndevice = Varkend\0aler A\n", 34), box, error));
    EXPECT_EQ(error, "line 2: a zero byte in the line");
}

TEST(BoxDescription, ReadsEveryFault) {
    BoxDescription box;
    std::string error;
    // There is no board line here. ts_file comes first so that the stream faults are accepted, and
    // repeated short_write lines collect into one list in file order.
    ASSERT_TRUE(parseBoxDescription("ts_file = /streams/a.ts\n"
                                    "fault = unresponsive\n"
                                    "short_write = 3, 2\n"
                                    "short_write = 7, 0\n"
                                    "late_replies = 1500, 2000\n"
                                    "ts_insert = 1000, 5\n"
                                    "ts_lose_sync = 2000, 400\n"
                                    "ts_short_reads = 100, 900, 376, 20\n"
                                    "ts_stall = 3000, 4000\n"
                                    "ts_unplug = 9000\n",
                                    box, error))
        << error;
    EXPECT_TRUE(box.unresponsive);
    ASSERT_EQ(box.channelAFaults.shortWrites.size(), 2u);
    EXPECT_EQ(box.channelAFaults.shortWrites[0].write, 3u);
    EXPECT_EQ(box.channelAFaults.shortWrites[0].bytes, 2u);
    EXPECT_EQ(box.channelAFaults.shortWrites[1].bytes, 0u);
    ASSERT_EQ(box.channelAFaults.lateReplies.size(), 1u);
    EXPECT_EQ(box.channelAFaults.lateReplies[0].fromMs, 1500u);
    EXPECT_EQ(box.channelAFaults.lateReplies[0].forMs, 2000u);
    const StreamFaults& f = box.streamFaults;
    ASSERT_EQ(f.insertions.size(), 1u);
    EXPECT_EQ(f.insertions[0].atByte, 1000u);
    EXPECT_EQ(f.insertions[0].count, 5u);
    ASSERT_EQ(f.syncLosses.size(), 1u);
    EXPECT_EQ(f.syncLosses[0].count, 400u);
    ASSERT_EQ(f.shortReads.size(), 1u);
    EXPECT_EQ(f.shortReads[0].burstBytes, 376u);
    EXPECT_EQ(f.shortReads[0].periodMs, 20u);
    ASSERT_EQ(f.stalls.size(), 1u);
    EXPECT_EQ(f.stalls[0].untilMs, 4000u);
    EXPECT_EQ(f.unplugMs, 9000);
}

// A setting or a ts_file that names no usable file gives an error that says so (and the line).
TEST(BoxSetting, UnusableFilesGiveAClearError) {
    const FilesDir dir;
    dir.write("stream.ts", tenPackets());
    dir.write("empty.ts", "");
    std::filesystem::create_directories(dir.file("folder"));
    // The file is one byte over DescriptionFileLimit; the expected message shows that limit as
    // 1048576.
    const std::string big = dir.write("big.box", std::string(DescriptionFileLimit + 1, '#'));
    // The link points to itself, so opening it fails with the system's "too many levels of
    // symbolic links" text.
    std::filesystem::create_symlink(dir.file("loop.box"), dir.file("loop.box"));
    const struct {
        std::string setting;
        std::string error;
    } cases[] = {
        {dir.path(), dir.path() + " is a directory, not a file"},
        {"/dev/zero", "/dev/zero is not a regular file"},
        {dir.file("missing.box"), "cannot read " + dir.file("missing.box") + ": no such file"},
        {big, big + " is larger than 1048576 bytes"},
        {dir.file("loop.box"), "cannot read " + dir.file("loop.box") + ": Too many levels of symbolic links"},
        {dir.write("a.box", "board = 5\nts_file = folder\n"),
         dir.file("a.box") + ": line 2: transport-stream file: " + dir.file("folder") + " is a directory, not a file"},
        {dir.write("b.box", "ts_file = /dev/zero\n"), "line 1: transport-stream file: /dev/zero is not a regular file"},
        {dir.write("c.box", "ts_file = empty.ts\n"), "line 1: the transport-stream file " + dir.file("empty.ts") + " is empty"},
        {dir.write("d.box", "ts_file = stream.ts\nfaults = unresponsive\n"), dir.file("d.box") + ": line 2: unknown key faults"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(makeEmulatedBoxFromSetting(c.setting, error)) << c.setting;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.setting << ": " << error;
    }
    std::string error;
    // The same ten-packet stream that the failing cases share is accepted once it is named by a
    // plain ts_file line.
    EXPECT_TRUE(makeEmulatedBoxFromSetting(dir.write("good.box", "ts_file = stream.ts\n"), error)) << error;
}

// Every fault the box models can be set from its description and shows where it is due.
TEST(BoxSetting, StreamFaultsOfTheDescriptionReachChannelB) {
    const FilesDir dir;
    dir.write("stream.ts", tenPackets());
    const struct {
        const char* fault;
        std::function<void(ChannelBSource&)> check;
    } cases[] = {
        {"ts_insert = 188, 5",
         [](ChannelBSource& b) {
             // Five bytes are inserted at byte 188. Byte 187 is still the last byte of packet 0
             // (0x50), bytes 188 to 192 are the insertion, and packet 1's sync byte is pushed to
             // 193.
             std::vector<uint8_t> bytes(400);
             ASSERT_EQ(b.read(bytes.data(), 400, 400), 400u);
             EXPECT_EQ(bytes[187], 0x50);
             EXPECT_NE(bytes[188], 0x47);
             EXPECT_NE(bytes[192], 0x47);
             EXPECT_EQ(bytes[193], 0x47);
         }},
        {"ts_lose_sync = 376, 1",
         [](ChannelBSource& b) {
             // With a count of 1, only packet 2's sync byte at 376 is spoiled; the ones at 188 and
             // 564 stay in place.
             std::vector<uint8_t> bytes(600);
             ASSERT_EQ(b.read(bytes.data(), 600, 600), 600u);
             EXPECT_EQ(bytes[188], 0x47);
             EXPECT_NE(bytes[376], 0x47);
             EXPECT_EQ(bytes[564], 0x47);
         }},
        {"ts_stall = 0, 10",
         [](ChannelBSource& b) {
             // The stall lasts until 10 ms, so nothing is available at 10,000 µs. At 15,000 µs the
             // stream has run 5 ms at the ts_rate of 1,000,000 per second, which gives 5000.
             EXPECT_EQ(b.available(10'000), 0u);
             EXPECT_EQ(b.available(15'000), 5000u);
         }},
        {"ts_short_reads = 0, 100, 100, 10", [](ChannelBSource& b) { EXPECT_EQ(b.available(10'000), 100u); }},
        {"ts_unplug = 5",
         [](ChannelBSource& b) {
             // ts_unplug = 5 is 5 ms, so the switch falls between 4,999 and 5,000 µs.
             EXPECT_FALSE(b.unplugged(4'999));
             EXPECT_TRUE(b.unplugged(5'000));
         }},
    };
    // The clock is never advanced, so the check times above are offsets from the box's start.
    platform::VirtualClock clock;  // the box starts at 0 us
    platform::ScopedClock useClock(clock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        std::string error;
        // Each case overwrites the same faulty.box with its own fault line.
        auto box = makeEmulatedBoxFromSetting(
            dir.write("faulty.box", std::string("ts_file = stream.ts\nts_rate = 1000000\n") + c.fault + "\n"), error);
        ASSERT_TRUE(box) << error;
        ASSERT_TRUE(box->channelBSource());
        c.check(*box->channelBSource());
    }
}

// Each channel-A transfer waits what a real bridge's USB link costs, unless the description
// sets another latency.
TEST(BoxSetting, ChannelATransfersWaitTheBridgesLatency) {
    const struct {
        const char* line;
        uint64_t us;
    } cases[] = {{"", 125}, {"transfer_latency = 0\n", 0}, {"transfer_latency = 2000\n", 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        platform::VirtualClock clock;
        platform::ScopedClock useClock(clock);
        BoxDescription d;
        std::string error;
        ASSERT_TRUE(parseBoxDescription(c.line, d, error)) << error;
        auto box = makeEmulatedBox(d);
        // With bus time switched off, the clock advance for a transfer should equal the latency
        // alone, which is what both checks compare against.
        box->setBusTimeModelled(false);
        d2xx::FT_HANDLE a = 0;
        ASSERT_EQ(box->open(0, a), d2xx::FT_OK);
        ASSERT_EQ(box->setBitMode(a, 0, 0x02), d2xx::FT_OK);  // MPSSE
        const uint8_t readPins[] = {0x81, 0x87};              // read ADBUS, send immediate
        uint32_t done = 0;
        const uint64_t before = clock.nowMicroseconds();
        ASSERT_EQ(box->write(a, readPins, 2, done), d2xx::FT_OK);
        EXPECT_EQ(clock.nowMicroseconds() - before, c.us) << "the write";
        uint8_t reply = 0;
        const uint64_t beforeRead = clock.nowMicroseconds();
        ASSERT_EQ(box->read(a, &reply, 1, done), d2xx::FT_OK);
        ASSERT_EQ(done, 1u);
        EXPECT_EQ(clock.nowMicroseconds() - beforeRead, c.us) << "the read";
    }
}

TEST(BoxSetting, ChannelAFaultsOfTheDescription) {
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    BoxDescription d;
    std::string error;
    // short_write = 2, 1 makes the second write move one byte. late_replies = 10, 20 holds answers
    // from 10 ms for 20 ms, that is until 30 ms.
    ASSERT_TRUE(parseBoxDescription("short_write = 2, 1\nlate_replies = 10, 20\n", d, error)) << error;
    auto box = makeEmulatedBox(d);
    d2xx::FT_HANDLE a = 0;
    ASSERT_EQ(box->open(0, a), d2xx::FT_OK);
    ASSERT_EQ(box->setBitMode(a, 0, 0x02), d2xx::FT_OK);  // MPSSE
    const uint8_t readPins[] = {0x81, 0x87};             // read ADBUS, send immediate
    uint32_t done = 0;
    ASSERT_EQ(box->write(a, readPins, 2, done), d2xx::FT_OK);
    EXPECT_EQ(done, 2u);
    ASSERT_EQ(box->write(a, readPins, 2, done), d2xx::FT_OK);
    EXPECT_EQ(done, 1u);  // the second write moves one byte
    uint8_t reply[4];
    ASSERT_EQ(box->read(a, reply, 1, done), d2xx::FT_OK);
    // Purging both directions discards what the first two writes left behind, so the queue count
    // below shows only the next write's answer.
    ASSERT_EQ(box->purge(a, d2xx::FT_PURGE_RX | d2xx::FT_PURGE_TX), d2xx::FT_OK);

    // 15 ms lies between 10 ms and 30 ms.
    clock.advance(15'000);  // inside the late span: the answer is held
    ASSERT_EQ(box->write(a, readPins, 2, done), d2xx::FT_OK);
    uint32_t queued = 0;
    ASSERT_EQ(box->queueStatus(a, queued), d2xx::FT_OK);
    EXPECT_EQ(queued, 0u);
    // The clock is now at 35 ms, past the span, so the held one-byte answer reaches the queue.
    clock.advance(20'000);
    ASSERT_EQ(box->queueStatus(a, queued), d2xx::FT_OK);
    EXPECT_EQ(queued, 1u);
}

TEST(BoxDescription, DevicesNoneLeavesAnEmptyList) {
    BoxDescription box;
    std::string error;
    // devices = none gives an explicitly empty list.
    ASSERT_TRUE(parseBoxDescription("devices = none", box, error));
    EXPECT_TRUE(box.devices.empty());
}

TEST(BoxDescription, CarriersWithTheirOptionsAndSchedule) {
    BoxDescription box;
    std::string error;
    // A carrier line gives frequency in kHz, symbol rate in thousands (2000 becomes 2,000,000),
    // standard, MODCOD or code rate, C/N, level and an optional stream file. The frame, pilots,
    // rolloff and socket lines apply to the carrier line above them. A schedule line gives
    // seconds, a 1-based carrier number, and off, on or a new C/N.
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
    // The second carrier set no options, so it gets socket A and no stream file.
    const Carrier& b = box.carriers[1];
    EXPECT_EQ(b.standard, Standard::DvbS);
    EXPECT_STREQ(DvbsRates[b.dvbsRate].name, "7/8");
    EXPECT_EQ(b.socket, 'A');
    EXPECT_TRUE(b.tsFile.empty());
    // In time order.
    ASSERT_EQ(box.schedule.size(), 3u);
    // The parser sorts the entries by time: "2, 2, 3.5" at 2 s comes first as a C/N change for
    // index 1, and "12.5, 1, off" becomes 12,500,000 µs.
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
        {"carrier = 9223372036854775807, 2000, DVB-S2, 1/2 QPSK, 8, -50\n", 2, "frequency"},
        {"carrier = 100000001, 2000, DVB-S2, 1/2 QPSK, 8, -50\n", 2, "frequency"},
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
