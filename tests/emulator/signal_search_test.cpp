// The signal model's search: which search settings find which carrier, and after how long.

#include "signal_fixture.h"

using searchdriver::DvbMode;
using searchdriver::Search;

namespace {

// Four carriers on socket A of a board with an STV6120 (15 MHz reference: every kHz is tunable
// within a kHz).
const char* Carriers =
    "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50\n"
    "carrier = 1400000, 27500, DVB-S, 3/4, 10, -45\n"
    "carrier = 1600000, 2000, DVB-S2, 5/6 8PSK, 12.5, -48\n"
    "carrier = 1800000, 4000, DVB-S2, 3/4 16APSK, 6.0, -48\n"  // below the 10.2 dB it needs
    "carrier = 1300000, 250, DVB-S2, 1/2 QPSK, 8, -50\n"
    "carrier = 1350000, 33, DVB-S2, 1/2 QPSK, 8, -50\n";

}  // namespace

// Each case installs a fresh board-5 box with the Carriers list, so a case's carrier index is its
// line there. 0 is the 1500 kS/s QPSK carrier, 1 the DVB-S carrier at 27500, 3 the one below its
// C/N threshold, 4 the 250 kS/s carrier and 5 the 33 kS/s one.
TEST_F(SignalTest, SearchSettingsDecideTheLockAndItsTime) {
    struct Case {
        const char* what;
        Search search;
        int carrier;      // -1: no lock
        uint64_t minMs, maxMs;  // time from the launch to the definitive lock
    };
    // Takes the search by value, so each case changes only its own copy and qpsk and dvbs stay as
    // built for the next case.
    auto with = [](Search s, auto change) {
        change(s);
        return s;
    };
    const Search qpsk = searchFor(1180000, 1500);
    // searchFor defaults to DVB-S2, so this base search sets DVB-S afterwards.
    const Search dvbs = with(searchFor(1400000, 27500), [](Search& s) { s.mode = DvbMode::DvbS; });
    // The windows come from 20 ms plus a symbol count. 200,000 symbols at 1.5 MS/s take 133.3 ms,
    // giving 153.3 ms; half again is 230 ms and half is 76.7 ms. The same count gives 820 ms at
    // 250 kS/s and 6080.6 ms at 33 kS/s. 150,000 symbols at 27.5 MS/s add 5.5 ms, giving 25.5 ms.
    // The narrow-window rates are 1520/1500 = +1.3 % and 1545/1500 = +3 %.
    const Case cases[] = {
        // 20 ms + 200,000 symbols at 1.5 MS/s
        {"DVB-S2 at its frequency and rate", qpsk, 0, 150, 160},
        {"rate within the narrow window (+1.3 %)", with(qpsk, [](Search& s) { s.symbolRateKs = 1520; }), 0, 150, 160},
        {"rate outside the narrow window (+3 %)", with(qpsk, [](Search& s) { s.symbolRateKs = 1545; }), -1, 0, 0},
        {"rate within the wide window", with(qpsk, [](Search& s) { s.symbolRateKs = 2000; s.wideWindow = true; }), 0, 150, 160},
        {"DVB-S asked of a DVB-S2 carrier", with(qpsk, [](Search& s) { s.mode = DvbMode::DvbS; }), -1, 0, 0},
        {"both standards: half again as long", with(qpsk, [](Search& s) { s.mode = DvbMode::Auto; }), 0, 225, 240},
        {"warm start: half as long", with(qpsk, [](Search& s) { s.launch = 0x18; }), 0, 75, 80},
        {"warm DVB-S start on a DVB-S2 carrier", with(qpsk, [](Search& s) { s.launch = 0x0A; }), -1, 0, 0},
        {"demodulator left stopped", with(qpsk, [](Search& s) { s.launch = 0x1C; }), -1, 0, 0},
        // Low rate: the tuner 750 kHz below, the derotator's window from its start to zero.
        {"derotator window on the other side", with(qpsk, [](Search& s) { s.derotatorOffsetKHz = 750; }), -1, 0, 0},
        {"derotator start 250 kHz short", with(qpsk, [](Search& s) { s.derotatorOffsetKHz = -1000; }), 0, 152, 157},
        {"carrier outside the tuner's 10 MHz band", with(qpsk, [](Search& s) { s.frequencyKHz = 1190000; }), -1, 0, 0},
        // 20 ms + 150,000 symbols at 27.5 MS/s
        {"DVB-S 3/4 with every code rate", dvbs, 1, 25, 27},
        {"DVB-S 3/4 with 3/4 enabled", with(dvbs, [](Search& s) { s.viterbiRates = 0x44; }), 1, 25, 27},
        {"DVB-S 3/4 with only 1/2 enabled", with(dvbs, [](Search& s) { s.viterbiRates = 0x41; }), -1, 0, 0},
        {"DVB-S2 asked of a DVB-S carrier", with(dvbs, [](Search& s) { s.mode = DvbMode::DvbS2; }), -1, 0, 0},
        {"carrier 12 MHz off a 62 MHz band", with(dvbs, [](Search& s) { s.frequencyKHz = 1412000; }), 1, 140, 150},
        {"carrier below its C/N threshold", searchFor(1800000, 4000), -1, 0, 0},
        {"250 kS/s", searchFor(1300000, 250), 4, 815, 825},
        // 33 kS/s: the wide window's lower limit is 65 kS/s at 135 MHz, 32 kS/s at 67.5 MHz.
        {"33 kS/s, wide window, normal clock", with(searchFor(1350000, 33), [](Search& s) { s.wideWindow = true; }), -1, 0, 0},
        {"33 kS/s, wide window, low clock",
         with(searchFor(1350000, 33), [](Search& s) { s.wideWindow = true; s.lowSymbolRateClock = true; }), 5, 6075, 6090},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install(5, Carriers);
        search(c.search);
        // Taken right after the launch, the view already holds the lock time the model has
        // scheduled, or 0 when no lock is coming.
        const auto v = view();
        // No-lock cases wait a full second so that a late lock would still be caught. The others
        // wait 20 ms past maxMs, so a slightly late lock is still measured and fails the upper
        // bound rather than the ASSERT.
        const auto took = waitForLock(c.carrier < 0 ? 1000 : c.maxMs + 20);
        if (c.carrier < 0) {
            EXPECT_FALSE(took);
            EXPECT_EQ(v.lockAtUs, 0u);  // nor is one coming
            continue;
        }
        EXPECT_EQ(v.carrier, c.carrier);
        ASSERT_TRUE(took);
        // The launch came a little before the driver's last writes.
        EXPECT_GE(v.lockAtUs + 2000, clock.nowMicroseconds() - *took + c.minMs * 1000);
        // took is counted in 1 ms polling steps from the end of the launch, and the launch itself
        // began a little earlier. Up to 3 ms of the minimum may therefore fall before the wait
        // started.
        EXPECT_GE(*took / 1000 + 3, c.minMs);
        EXPECT_LE(*took / 1000, c.maxMs);
    }
}

// Boards 1, 2 and 3 get only the socket-A pair; boards 5 and above also get the socket-B pair,
// listed as carriers 2 and 3. The expected index is therefore the socket's base, 0 or 2, plus k.
TEST_F(SignalTest, EveryBoardTypeLocksTheSameCarriers) {
    // A DVB-S2 carrier at 1500 kS/s and a DVB-S carrier at 27500 kS/s on both sockets.
    const std::string both =
        "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50\n"
        "carrier = 1400000, 27500, DVB-S, 3/4, 10, -45\n";
    // Each B carrier lies 100 MHz above its A twin and is followed by a socket = B line. The
    // search adds the same 100,000 kHz when it runs on socket B.
    const std::string socketB =
        "carrier = 1280000, 1500, DVB-S2, 1/2 QPSK, 8, -50\nsocket = B\n"
        "carrier = 1500000, 27500, DVB-S, 3/4, 10, -45\nsocket = B\n";
    struct Case {
        int board;
        char socket;
    } cases[] = {{1, 'A'}, {2, 'A'}, {3, 'A'}, {5, 'A'}, {5, 'B'}, {6, 'A'}, {6, 'B'}, {7, 'A'}, {7, 'B'}};
    for (const Case& c : cases) {
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE("board " + std::to_string(c.board) + " socket " + c.socket + (k ? " DVB-S" : " DVB-S2"));
            install(c.board, both + (c.board >= 5 ? socketB : ""));
            Search s = k ? searchFor(1400000, 27500) : searchFor(1180000, 1500);
            if (k)
                s.mode = DvbMode::DvbS;
            if (c.socket == 'B')
                s.frequencyKHz += 100000;
            s.socket = c.socket;
            search(s);
            EXPECT_TRUE(waitForLock(300)) << "carrier " << view().carrier;
            EXPECT_EQ(view().carrier, (c.socket == 'B' ? 2 : 0) + k);
        }
    }
}

// The only carrier is on socket B of board 7. On the same installed box, the same search finds
// nothing on A in 500 ms and locks on B within 200 ms.
TEST_F(SignalTest, ASocketSeesOnlyItsOwnCarriers) {
    install(7, "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50\nsocket = B\n");
    Search s = searchFor(1180000, 1500);
    s.socket = 'A';
    search(s);
    EXPECT_FALSE(waitForLock(500));
    s.socket = 'B';
    search(s);
    EXPECT_TRUE(waitForLock(200));
}

TEST_F(SignalTest, Board7HearsTheSocketTunedLastOnItsDrivenPath) {
    // Both STV6111 feed path 2, which the receiver drives on either socket; path 1 hears none.
    install(7, "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50\n"
               "carrier = 1400000, 27500, DVB-S, 3/4, 10, -45\nsocket = B\n");
    // Index 0 is path 1 and index 1 is path 2, both viewed at the current modelled time.
    auto path = [&](int i) { return signal().path(i, clock.nowMicroseconds()); };
    search(searchFor(1180000, 1500));
    // 200 ms is past the 153 ms a 1500 kS/s DVB-S2 lock takes, so the lock can be read without
    // polling.
    clock.advance(200'000);
    EXPECT_TRUE(path(1).locked);
    EXPECT_EQ(path(1).carrier, 0);
    EXPECT_FALSE(path(0).connected);

    Search b = searchFor(1400000, 27500, DvbMode::DvbS);
    b.socket = 'B';
    search(b);
    EXPECT_TRUE(waitForLock(300));
    EXPECT_EQ(path(1).carrier, 1);
    EXPECT_EQ(path(1).band.socket, 'B');

    search(searchFor(1180000, 1500));  // socket A tuned again
    EXPECT_TRUE(waitForLock(300));
    EXPECT_EQ(path(1).carrier, 0);
}

// The box is installed once, and both passes bring the module up again on it. The write log is
// cleared after setDvbMode, so only the writes made by startSearch are compared.
TEST_F(SignalTest, SearchDriverLaunchesInTheReceiversRegisterOrder) {
    namespace p2 = hw::stv0910;
    install(5, "");
    for (const bool lowRate : {false, true}) {
        SCOPED_TRACE(lowRate ? "low rate" : "27500 kS/s");
        const Search s = lowRate ? searchFor(1180000, 1500) : searchFor(1400000, 27500);
        uint32_t tuned = 0;
        ASSERT_TRUE(searchdriver::bringUp(chips(), 5) && searchdriver::selectPath(chips(), 5, 'A') && searchdriver::tune(chips(), s, tuned) &&
                    searchdriver::programSymbolRate(chips(), s) && searchdriver::setDvbMode(chips(), s));
        auto& log = emu::demodulatorOf(*box)->writeLog();
        log.clear();
        ASSERT_TRUE(searchdriver::startSearch(chips(), s, tuned));
        std::vector<uint16_t> order;
        for (const auto& [reg, value] : log)
            if (reg != p2::P2_AGC1CFG)  // the DC offset compensation, written when it changes
                order.push_back(reg);
        // The derotator start sequence is written once at every rate. At low rate it is written a
        // second time without its trailing CARCFG, which is why the insert stops at end() - 1.
        const std::vector<uint16_t> derotator = {p2::P2_CFRINIT1, p2::P2_CFRINIT0, p2::P2_CFRIBASE1, p2::P2_CFRIBASE0,
                                                 p2::P2_CARCFG};
        std::vector<uint16_t> expected = derotator;
        if (lowRate) {
            // The window, then the start again.
            expected.insert(expected.end(), {p2::P2_CFRUP1, p2::P2_CFRUP0, p2::P2_CFRLOW1, p2::P2_CFRLOW0});
            expected.insert(expected.end(), derotator.begin(), derotator.end() - 1);
        }
        expected.insert(expected.end(), {p2::P2_TSCFGH, p2::P2_DMDISTATE, p2::P2_CARCFG});
        if (lowRate)
            expected.insert(expected.end(), {p2::P2_CFRUP1, p2::P2_CFRUP0, p2::P2_CFRLOW1, p2::P2_CFRLOW0});
        expected.insert(expected.end(), {p2::P2_DMDCFGMD, p2::P2_DMDCFG2, p2::P2_RTC, p2::P2_CARFREQ});
        if (lowRate)
            expected.insert(expected.end(), {p2::P2_RTC, p2::P2_CARHDR});
        // Two DMDISTATE writes come first. Then three TSCFGH writes follow, which together with
        // the earlier one make the four FIFO-reset inversions checked below.
        expected.insert(expected.end(), {p2::P2_DMDISTATE, p2::P2_DMDISTATE, p2::P2_TSCFGH, p2::P2_TSCFGH, p2::P2_TSCFGH});
        EXPECT_EQ(order, expected);
        // The TS FIFO reset inverted four times ends as it started; the launch is 0x1F then 0x15.
        EXPECT_EQ(emu::demodulatorOf(*box)->reg(p2::P2_TSCFGH) & 1, 0);
        // Searches back from the newest write. std::next on a reverse iterator is the write before
        // it, so the last DMDISTATE write reads 0x15 and the one before it reads 0x1F.
        const auto last = std::find_if(log.rbegin(), log.rend(), [&](const auto& w) { return w.first == p2::P2_DMDISTATE; });
        ASSERT_NE(last, log.rend());
        EXPECT_EQ(last->second, 0x15);
        EXPECT_EQ(std::next(last)->second, 0x1F);
    }
}
