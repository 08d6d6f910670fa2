// A locked carrier's transport stream on channel B, the frame decoder's gates (MODCOD list,
// LDPC clocks, TS FIFO reset), and the schedule's losses and returns.

#include "emulator/box_factory.h"
#include "emulator/carrier_streams.h"
#include "signal_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using searchdriver::DvbMode;
using searchdriver::Search;

TEST(UsefulBitRate, WorkedExamples) {
    auto carrier = [](const char* line) {
        emu::Carrier c;
        std::string error;
        EXPECT_TRUE(emu::parseCarrier(line, c, error)) << error;
        return c;
    };
    const struct {
        const char* carrier;
        bool shortFrames, pilots;
        uint64_t bitsPerSecond;
    } cases[] = {
        // 2 x 3/4 x 188/204 x 27.5 MS/s
        {"1400000, 27500, DVB-S, 3/4, 10, -45", false, false, 38'014'705},
        {"1400000, 27500, DVB-S, 7/8, 10, -45", false, false, 44'350'490},
        // (32208 - 80) bits in 32400 + 90 symbols; with pilots 22 x 36 symbols more
        {"1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50", false, false, 1'483'287},
        {"1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50", false, true, 1'447'989},
        // short frames: (13152 - 80) bits in 5400 + 90 symbols
        {"1180000, 2000, DVB-S2, 5/6 8PSK, 12.5, -48", true, false, 4'762'112},
        // 32APSK 9/10: (58192 - 80) bits in 12960 + 90 symbols
        {"1180000, 10000, DVB-S2, 9/10 32APSK, 20, -40", false, false, 44'530'268},
    };
    for (const auto& c : cases) {
        emu::Carrier k = carrier(c.carrier);
        k.shortFrames = c.shortFrames;
        k.pilots = c.pilots;
        EXPECT_EQ(emu::usefulBitRate(k), c.bitsPerSecond) << c.carrier;
    }
}

class StreamTest : public SignalTest {
protected:
    emu::ChannelBSource& channelB() { return *box->channelBSource(); }
    // Bytes channel B delivers over `ms` of modelled time from now.
    uint64_t bytesOver(uint64_t ms) {
        uint64_t total = 0;
        std::vector<uint8_t> buffer(1 << 20);
        for (uint64_t t = 0;; t += 10) {
            total += channelB().read(buffer.data(), static_cast<uint32_t>(buffer.size()), clock.nowMicroseconds());
            if (t >= ms)
                return total;
            clock.advance(10'000);
        }
    }
};

TEST_F(StreamTest, LockedCarrierPlaysAtItsUsefulRateAndStopsWithTheLock) {
    const std::string file = streamFile("signal_stream_a.ts", 50);
    install(5, "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + file +
                   "\n"
                   "schedule = 3, 1, off\n"
                   "schedule = 4, 1, on\n");
    search(searchFor(1180000, 1500));
    EXPECT_EQ(bytesOver(100), 0u);  // still searching
    ASSERT_TRUE(waitForLock(200));
    bytesOver(10);
    // 1,483,287 bit/s for a second.
    EXPECT_NEAR(double(bytesOver(1000)), 1'483'287 / 8.0, 200);
    // Off air at 3 s: the lock goes at once, so does the stream.
    clock.advance(3'000'000 - clock.nowMicroseconds());
    bytesOver(10);
    EXPECT_FALSE(definitiveLock());
    EXPECT_EQ(status().tsStatus, 0x00);
    EXPECT_EQ(bytesOver(900), 0u);
    // Back at 4 s: locked again a search time later (the demodulator searches by itself).
    clock.advance(4'000'000 - clock.nowMicroseconds());
    const auto back = waitForLock(300);
    ASSERT_TRUE(back);
    EXPECT_NEAR(double(*back), 153'333, 3'000);  // polled every millisecond and a few reads
    EXPECT_GT(bytesOver(100), 18'000u);
}

// A change scheduled while the box runs (as a test chooses its moment) acts as a schedule
// line of that time: off from now, the lock and the stream go at once; on again, the lock
// comes back a search time later.
TEST_F(StreamTest, AChangeScheduledWhileTheBoxRunsActsFromItsTimeOn) {
    const std::string file = streamFile("signal_stream_c.ts", 50);
    install(5, "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + file + "\n");
    search(searchFor(1180000, 1500));
    ASSERT_TRUE(waitForLock(200));
    ASSERT_GT(bytesOver(100), 18'000u);
    emu::SignalModel& signal = *emu::demodulatorOf(*box)->signal();
    signal.schedule(clock.nowMicroseconds(), 0, 0, emu::ScheduleEntry::Kind::Off);
    EXPECT_FALSE(definitiveLock());
    EXPECT_EQ(bytesOver(500), 0u);
    signal.schedule(clock.nowMicroseconds(), 100'000, 0, emu::ScheduleEntry::Kind::On);
    EXPECT_FALSE(definitiveLock());
    clock.advance(100'000);
    const auto back = waitForLock(300);
    ASSERT_TRUE(back);
    EXPECT_NEAR(double(*back), 153'333, 3'000);
    EXPECT_GT(bytesOver(100), 18'000u);
}

TEST_F(StreamTest, AFadeBelowTheThresholdLosesTheLockUntilTheCnReturns) {
    // 8PSK 5/6 needs 9.35 dB: 12.5 dB locks, 9 dB does not.
    install(5, "carrier = 1600000, 2000, DVB-S2, 5/6 8PSK, 12.5, -48\n"
               "schedule = 1, 1, 9\n"
               "schedule = 2, 1, 10\n");
    search(searchFor(1600000, 2000));
    ASSERT_TRUE(waitForLock(200));
    clock.advance(1'000'000 - clock.nowMicroseconds() + 1000);
    EXPECT_FALSE(definitiveLock());
    clock.advance(2'000'000 - clock.nowMicroseconds());
    EXPECT_TRUE(waitForLock(200));
}

TEST_F(StreamTest, FrameDecoderGates) {
    // The DVB-S2 lock comes whatever the frame decoder does; the packets (PDELSTATUS1, TSSTATUS,
    // the stream) only through the MODCOD list, running LDPC clocks and a TS FIFO out of reset.
    const std::string file = streamFile("signal_stream_b.ts", 20);
    const struct {
        const char* what;
        int board;
        const char* carrier;
        std::function<void()> after;
        bool decoding;
    } cases[] = {
        {"MODCOD let through", 5, "carrier = 1180000, 4000, DVB-S2, 3/4 16APSK, 14, -48, ", [] {}, true},
        // The STV0903's full list keeps 16APSK out.
        {"MODCOD kept out", 1, "carrier = 1180000, 4000, DVB-S2, 3/4 16APSK, 14, -48, ", [] {}, false},
        {"MODCOD list stopped", 5, "carrier = 1180000, 4000, DVB-S2, 3/4 16APSK, 14, -48, ",
         [this] { searchdriver::writeModcods(chips(), false); }, false},
        {"LDPC clocks stopped", 5, "carrier = 1180000, 4000, DVB-S2, 1/2 QPSK, 8, -48, ",
         [this] { searchdriver::setLdpc(chips(), false); }, false},
        {"LDPC clocks stopped then started", 5, "carrier = 1180000, 4000, DVB-S2, 1/2 QPSK, 8, -48, ",
         [this] { searchdriver::setLdpc(chips(), false), searchdriver::setLdpc(chips(), true); }, true},
        {"TS FIFO left in reset", 5, "carrier = 1180000, 4000, DVB-S2, 1/2 QPSK, 8, -48, ",
         [this] { searchdriver::toggleTsFifoReset(chips()); }, false},
        {"short frames kept out", 5, "carrier = 1180000, 4000, DVB-S2, 9/10 QPSK, 8, -48, ", [this] {
             // MODCOD 11 is the high nibble of MODCODLSTA: frame types 2 and 3 out.
             searchdriver::write(chips(), hw::stv0903::MODCODLSTA, 0xC0);
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        install(c.board, std::string(c.carrier) + file + "\n");
        search(searchFor(1180000, 4000));
        ASSERT_TRUE(waitForLock(200));
        c.after();
        bytesOver(0);  // what came before the change
        const hw::DemodStatus s = status();
        EXPECT_EQ(s.dmdState >> 5, 2);  // DVB-S2
        EXPECT_EQ(s.pdelStatus1 == 0x03, c.decoding);
        EXPECT_EQ(s.tsStatus, c.decoding ? 0x81 : 0x00);
        EXPECT_EQ(bytesOver(50) > 0, c.decoding);
    }
}

TEST(CarrierStreamFiles, AMissingFileIsRefusedWithItsLine) {
    const auto path = std::filesystem::temp_directory_path() / "signal_missing_stream.box";
    std::ofstream(path) << "board = 5\ncarrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50, no-such-file.ts\n";
    std::string error;
    EXPECT_FALSE(emu::makeEmulatedBoxFromSetting(path.string(), error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_NE(error.find("no-such-file.ts"), std::string::npos) << error;
}
