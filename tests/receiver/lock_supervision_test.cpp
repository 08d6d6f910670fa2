// The measurement pass and the lock supervision on the emulated box: lock, the on-lock
// actions once per lock, a scheduled loss seen within one pass and relaunched, the stream's
// reader let through and held back; and the pass's own texts and edges.

#include "emulator/signal_fixture.h"
#include "hardware/register_io.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "hardware/stv0913_registers.h"
#include "receiver/measurement_pass.h"
#include "receiver/receiver_state.h"
#include "stream/stream_state.h"
#include "support/hook_standins.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

using receiver::Lamp;
using searchdriver::DvbMode;
using searchdriver::Search;

namespace {

// The window, the search, the displays and the reader, as one recorder.
struct Recorder : testsupport::QuietReceiverView, testsupport::QuietSearchControl, testsupport::QuietQualityDisplays, receiver::ReaderGate {
    // View.
    void log(const QString& line) override { memo << line; }
    // Counts each switch by lamp and state, so a test can see that a lamp was switched on once
    // rather than on every pass.
    void setLamp(Lamp l, bool on) override { ++lampChanges[{l, on}]; }
    void showStandard(const QString& text) override { standard = text; }
    void showFecText(const QString& text) override { fecText = text; }
    void showCnNeeded(const std::optional<QString>& text) override { cnNeeded = text; }
    int videoCodecItem() const override { return codec; }
    // Keeps every item set, in order, for the codec restart test.
    void setVideoCodecItem(int item) override {
        codec = item;
        codecItems.push_back(item);
    }
    void showBitrate(const QString& text) override { bitrate = text; }
    void showPassPeriod(const QString& text) override { period = text; }

    // Search.
    void relaunchSearch() override {
        ++relaunches;
        if (onRelaunch)
            onRelaunch();
    }
    // Also switches LDPC on the emulated chips so the box follows the mode the pass chose; this
    // needs chips, which setUpBox sets.
    void SetLDPCmode() override {
        ++ldpcStarts;
        searchdriver::setLdpc(*chips, true);
    }
    void StopLDPCmode() override {
        ++ldpcStops;
        searchdriver::setLdpc(*chips, false);
    }
    hw::ChipState* chips = nullptr;

    // Displays.
    void AfficheAndOptimiseModCod() override { ++modcodShown; }
    void AfficheFec() override { ++fecShown; }
    // These four append to order, which the step-order test compares.
    void AfficheRFlevelSTV0903() override { order.push_back("rf"); }
    void AfficheErreurs() override { order.push_back("errors"); }
    void holdConstellation() override { order.push_back("hold"); }
    void releaseConstellation() override { order.push_back("release"); }
    void dessineTraceDerot() override { ++traceDraws; }

    // Reader.
    bool exists() const override { return true; }
    bool suspended() const override { return readerSuspended; }
    void resume() override {
        readerSuspended = false;
        ++resumes;
        gateSteps.push_back("resume");
    }
    void suspend() override {
        readerSuspended = true;
        ++suspends;
        gateSteps.push_back("suspend");
    }
    // Both waits are recorded with their bound and return readerAnswers, so a test can make the
    // reader silent.
    bool awaitPaused(uint64_t boundUs) override { return awaited("paused", boundUs); }
    bool awaitGoingOn(uint64_t boundUs) override { return awaited("going on", boundUs); }
    bool awaited(const std::string& what, uint64_t boundUs) {
        gateSteps.push_back("await " + what + " " + std::to_string(boundUs) + " running " +
                            std::to_string(stream ? stream->TsThreadRunning.load() : -1));
        return readerAnswers;
    }

    // Zero for a lamp never switched on; at() alone would throw.
    int lampOn(Lamp l) const { return lampChanges.count({l, true}) ? lampChanges.at({l, true}) : 0; }

    QStringList memo;
    std::map<std::pair<Lamp, bool>, int> lampChanges;
    QString standard, fecText, bitrate, period;
    std::optional<QString> cnNeeded;
    int codec = 0;
    std::vector<int> codecItems;
    std::function<void()> onRelaunch;
    int relaunches = 0, ldpcStarts = 0, ldpcStops = 0, modcodShown = 0, fecShown = 0, traceDraws = 0;
    // The reader starts held back; the pass resumes it once the stream is seen.
    bool readerSuspended = true;
    int resumes = 0, suspends = 0;
    // The gate's steps, each wait with its bound and TsThreadRunning as it was then.
    std::vector<std::string> gateSteps;
    // What both waits return; false makes them look timed out.
    bool readerAnswers = true;
    const stream::StreamState* stream = nullptr;
    std::vector<std::string> order;
};


}  // namespace

// Fixture holding the state one MeasurementPass works on. The fixture is built once per test, so
// tests that loop over cases call SetUp themselves and reset rec, lockState and passState.
class LockTest : public SignalTest {
protected:
    void SetUp() override {
        rx = {};
        // 1 is the state before a first lock, so the on-lock actions run when the lock comes.
        rx.LockActionsPending = 1;
        streamState.reset();
    }
    void TearDown() override {
        SetUp();
        // The pass is reset before the base teardown runs.
        pass_.reset();
        SignalTest::TearDown();
    }

    // A box of `board` with the description's other lines, and the pass over its chips.
    void setUpBox(int board, const std::string& lines) {
        // The old pass goes before the box is reinstalled.
        pass_.reset();
        install(board, lines);
        // Both pointers must be set before the pass runs: SetLDPCmode dereferences chips, and the
        // gate's records read stream.
        rec.chips = &chips();
        rec.stream = &streamState;
        // The recorder fills four roles: view, search control and displays by reference, and
        // reader gate by pointer.
        pass_.emplace(chips(), rx, streamState, passState, lockState, choices, rec, rec, rec, &rec);
    }
    receiver::MeasurementPass& pass() { return *pass_; }

    // A box of `board` with the carriers; the module brought up and the search launched.
    void start(int board, const std::string& lines, const Search& s) {
        setUpBox(board, lines);
        uint32_t tuned = 0;
        // Fails the test if bring-up or the search fails. tuned is the frequency the search
        // reports, and each relaunch reuses it.
        ASSERT_TRUE(searchdriver::bringUpAndSearch(chips(), board, s, tuned));
        // Captures the search and tuned by value, so a relaunch repeats the first search exactly.
        rec.onRelaunch = [this, s, tuned] { searchdriver::startSearch(chips(), s, tuned); };
        // The lock choices follow the search's mode; any mode other than DVB-S and DVB-S2 maps to
        // auto.
        choices.DVBmodeRg = s.mode == DvbMode::DvbS    ? receiver::DvbModeS
                            : s.mode == DvbMode::DvbS2 ? receiver::DvbModeS2
                                                       : receiver::DvbModeAuto;
    }

    // One pass, then the rest of its 100 ms.
    void tick() {
        // passPeriod runs the pass and then lets emulated time reach the end of the 100 ms period.
        passPeriod([this] { pass().tmrUpdateTimer(); });
    }
    // Passes until `done` holds (at most `limit`); whether it did.
    bool passUntil(const std::function<bool()>& done, int limit = 40) {
        // Runs at most limit periods and returns false if done never held.
        return passPeriodsUntil([this] { pass().tmrUpdateTimer(); }, done, limit);
    }
    // The stream counts as flowing while the TS data lamp is lit.
    bool streaming() { return pass().lock().lamp(Lamp::TsDataPresent); }
    // Reads socket B's output every 10 ms of emulated time, with ms inclusive: 100 gives 11 reads
    // over 110 ms.
    uint64_t channelBBytes(uint64_t ms) {
        std::vector<uint8_t> buffer(1 << 20);
        uint64_t total = 0;
        for (uint64_t t = 0; t <= ms; t += 10) {
            total += box->channelBSource()->read(buffer.data(), uint32_t(buffer.size()), clock.nowMicroseconds());
            clock.advance(10'000);
        }
        return total;
    }

    receiver::LockChoices choices;
    receiver::LockState lockState;
    receiver::PassState passState;
    Recorder rec;
    receiver::ReceiverState rx;
    stream::StreamState streamState;
    std::optional<receiver::MeasurementPass> pass_;
};

TEST_F(LockTest, EveryBoardLocksRunsTheOnLockActionsOnceAndLetsTheStreamThrough) {
    const std::string file = streamFile("lock_supervision.ts", 100);
    const std::string carriers = "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + file +
                                 "\ncarrier = 1400000, 27500, DVB-S, 3/4, 10, -45, " + file + "\n";
    // Carriers 100 MHz above the first two, on socket B. Only boxes 5 and up are given them, and
    // for a socket B case the search moves up by the same 100000 kHz.
    const std::string socketB = "carrier = 1280000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + file +
                                "\nsocket = B\ncarrier = 1500000, 27500, DVB-S, 3/4, 10, -45, " + file +
                                "\nsocket = B\n";
    struct Case {
        int board;
        char socket;
    } cases[] = {{1, 'A'}, {2, 'A'}, {3, 'A'}, {5, 'A'}, {6, 'B'}, {7, 'A'}, {7, 'B'}};
    for (const Case& c : cases) {
        for (bool dvbs : {false, true}) {
            SCOPED_TRACE("board " + std::to_string(c.board) + " socket " + c.socket + (dvbs ? " DVB-S" : " DVB-S2"));
            // The fixture is built once per test, so each case resets its state by hand.
            SetUp();
            rec = Recorder{};
            lockState = {};
            passState = {};
            Search s = dvbs ? searchFor(1400000, 27500, DvbMode::DvbS) : searchFor(1180000, 1500);
            s.socket = c.socket;
            if (c.socket == 'B')
                s.frequencyKHz += 100000;
            start(c.board, carriers + (c.board >= 5 ? socketB : ""), s);
            // If the lock never comes, the message shows the last standard text.
            ASSERT_TRUE(passUntil([&] { return streaming(); })) << rec.standard.toStdString();
            // Ten more passes, so a lamp switched on every pass would show a count above one.
            for (int i = 0; i < 10; ++i)
                tick();

            EXPECT_EQ(rec.standard, dvbs ? "DVB-S" : "DVB-S2");
            EXPECT_EQ(streamState.DetectedStandard.load(), dvbs ? 1 : 2);
            for (Lamp l : {Lamp::CarrierLock, Lamp::TimingLock, Lamp::DefinitiveLock, Lamp::TsOk, Lamp::Fec,
                           Lamp::ViterbiOrLdpc, Lamp::TsDataPresent, Lamp::ReaderRunning}) {
                EXPECT_TRUE(pass().lock().lamp(l)) << int(l);
                EXPECT_EQ(rec.lampOn(l), 1) << int(l);  // switched once
            }
            // LDPC mode and the modcod display run only for DVB-S2; the FEC display runs only for
            // DVB-S.
            EXPECT_EQ(rec.ldpcStarts, dvbs ? 0 : 1);
            EXPECT_EQ(rec.modcodShown, dvbs ? 0 : 1);
            EXPECT_EQ(rec.fecShown > 0, dvbs);
            EXPECT_EQ(rec.relaunches, 0);
            EXPECT_EQ(rec.resumes, 1);
            EXPECT_EQ(streamState.TsThreadRunning.load(), 1);
            // The on-lock actions have run and are no longer pending.
            EXPECT_EQ(rx.LockActionsPending, 0);
            EXPECT_EQ(rx.WarmStartAllowed, 1);
            EXPECT_EQ(rx.DeviationTarget, lockState.OffsetAtLock);
            // At least 10000 bytes in 100 ms of channel B shows the stream reaches the output.
            EXPECT_GT(channelBBytes(100), 10'000u);
        }
    }
}

TEST_F(LockTest, ALossIsSeenWithinOnePassRelaunchedOnceAndTheLockAndStreamComeBack) {
    const std::string file = streamFile("lock_supervision.ts", 100);
    start(
        5,
        "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + file + "\nschedule = 6, 1, off\nschedule = 8, 1, on\n",
        searchFor(1180000, 1500));
    ASSERT_TRUE(passUntil([&] { return streaming(); }));
    // The lock comes before 5 s, so every pass up to 6 s runs on a present carrier.
    ASSERT_LT(clock.nowMicroseconds(), 5'000'000u);
    while (clock.nowMicroseconds() < 6'000'000) {
        tick();
        // No relaunch while the carrier is there.
        ASSERT_EQ(rec.relaunches, 0);
    }
    // The first pass after the loss.
    tick();
    // The relaunch and the reader's suspension happen in the same pass that first sees the loss.
    EXPECT_EQ(rec.relaunches, 1);
    EXPECT_FALSE(pass().lock().lamp(Lamp::DefinitiveLock));
    EXPECT_FALSE(pass().lock().lamp(Lamp::TsDataPresent));
    EXPECT_EQ(rec.suspends, 1);
    EXPECT_TRUE(rec.readerSuspended);
    EXPECT_EQ(streamState.TsThreadRunning.load(), 0);
    EXPECT_EQ(streamState.DetectedStandard.load(), 0);
    // Back to pending, so the next lock runs the on-lock actions again.
    EXPECT_EQ(rx.LockActionsPending, 1);
    EXPECT_EQ(rec.fecText, "   ??????   ");
    // Off air: searching, no relaunch again.
    while (clock.nowMicroseconds() < 8'000'000)
        tick();
    // A carrier still off air brings no second relaunch.
    EXPECT_EQ(rec.relaunches, 1);
    EXPECT_EQ(rec.standard, "searching");
    // Back: the on-lock actions run again, the reader goes on.
    ASSERT_TRUE(passUntil([&] { return streaming(); }));
    // Each on-lock count reaches 2, once per lock.
    EXPECT_EQ(rec.ldpcStarts, 2);
    EXPECT_EQ(rec.modcodShown, 2);
    EXPECT_EQ(rec.resumes, 2);
    EXPECT_EQ(streamState.TsThreadRunning.load(), 1);
    EXPECT_GT(channelBBytes(100), 10'000u);
}

// At each change, the reader's gate is awaited with a 500000 µs bound. With a silent reader, the
// loss adds a second paused wait, made after TsThreadRunning went to 0.
TEST_F(LockTest, TheReaderIsWaitedForUntilItAnswersAtItsGateNotForAFixedTime) {
    const std::string file = streamFile("lock_supervision.ts", 100);
    using Steps = std::vector<std::string>;
    struct Case {
        bool answers;
        Steps atStream, atLoss;
    } cases[] = {
        {true, {"resume", "await going on 500000 running 0"}, {"suspend", "await paused 500000 running 1"}},
        // A reader that does not answer: the same order as the fixed waits had, each wait bounded.
        {false,
         {"resume", "await going on 500000 running 0"},
         {"suspend", "await paused 500000 running 1", "await paused 500000 running 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers ? "answering" : "silent");
        SetUp();
        rec = Recorder{};
        // Every wait in this case returns this answer.
        rec.readerAnswers = c.answers;
        lockState = {};
        passState = {};
        start(5,
              "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + file + "\nschedule = 6, 1, off\n",
              searchFor(1180000, 1500));
        ASSERT_TRUE(passUntil([&] { return streaming(); }));
        // At the stream: resume first, then a wait for the reader to go on while TsThreadRunning
        // was still 0.
        EXPECT_EQ(rec.gateSteps, c.atStream);
        EXPECT_EQ(streamState.TsThreadRunning.load(), 1);
        rec.gateSteps.clear();
        // Passes are run by hand so that each one's own emulated time can be measured.
        for (int n = 0; streaming(); ++n) {
            ASSERT_LT(n, 80);  // the carrier goes 6 s after the box started
            // The pass that stops the reader holds the window no longer than any other.
            const uint64_t before = clock.nowMicroseconds();
            pass().tmrUpdateTimer();
            // The recorder's waits return at once, so this bounds the pass's own time, including
            // on the pass that stops the reader.
            EXPECT_LT(clock.nowMicroseconds() - before, 150'000u);
            clock.advance(100'000);
        }
        EXPECT_EQ(rec.gateSteps, c.atLoss);
        EXPECT_EQ(streamState.TsThreadRunning.load(), 0);
    }
}

// A box that stops answering: one log line, no lock shown and the reader held back until it
// answers again; a lock lost meanwhile is then relaunched like any loss.
TEST_F(LockTest, ASilentBoxShowsNoLockUntilItAnswersAgain) {
    const std::string file = streamFile("lock_supervision.ts", 100);
    const struct {
        const char* what;
        const char* schedule;
        int relaunches;
    } cases[] = {{"the carrier stays", "", 0}, {"the carrier goes while silent", "schedule = 6, 1, off\n", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        rec = Recorder{};
        lockState = {};
        passState = {};
        start(5, "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + file + "\n" + c.schedule,
              searchFor(1180000, 1500));
        ASSERT_TRUE(passUntil([&] { return streaming(); }));
        // Runs until 5.5 s, before the scheduled loss at 6 s.
        while (clock.nowMicroseconds() < 5'500'000)
            tick();

        box->setUnresponsive(true);  // from before the carrier goes until after
        // At least ten passes and until 7 s, so in the second case the silence spans the 6 s loss.
        for (int i = 0; i < 10 || clock.nowMicroseconds() < 7'000'000; ++i)
            tick();
        // Logged once for the whole silence, however many passes it lasts.
        EXPECT_EQ(rec.memo.count(QString::fromLatin1(receiver::BoxSilentLine)), 1) << rec.memo.join('|').toStdString();
        for (Lamp l : {Lamp::CarrierLock, Lamp::TimingLock, Lamp::DefinitiveLock, Lamp::TsOk, Lamp::Fec,
                       Lamp::ViterbiOrLdpc, Lamp::TsDataPresent})
            EXPECT_FALSE(pass().lock().lamp(l)) << int(l);
        EXPECT_TRUE(rec.readerSuspended);
        EXPECT_EQ(streamState.DetectedStandard.load(), 0);
        // No relaunch while silent, even with the carrier gone.
        EXPECT_EQ(rec.relaunches, 0);

        box->setUnresponsive(false);
        if (c.relaunches) {
            // The loss that happened while silent is relaunched once the box answers.
            ASSERT_TRUE(passUntil([&] { return rec.relaunches > 0; }));
        } else {
            ASSERT_TRUE(passUntil([&] { return streaming(); }));
            EXPECT_TRUE(pass().lock().lamp(Lamp::DefinitiveLock));
        }
        for (int i = 0; i < 5; ++i)
            tick();
        EXPECT_EQ(rec.relaunches, c.relaunches);
        // Answering again adds no further silence line.
        EXPECT_EQ(rec.memo.count(QString::fromLatin1(receiver::BoxSilentLine)), 1);
    }
}

TEST_F(LockTest, WithoutLockTheStandardAndTheNeededCnFollowTheChoices) {
    struct Case {
        const char* what;
        bool french;
        int mode, fec;
        QString setting;
        const char* standard;
        std::optional<QString> shown;
        double cnNeeded;
        bool logged;
    } cases[] = {
        {"DVB-S2: nothing needed", false, receiver::DvbModeS2, 3, "4.2dB", "searching", std::nullopt, 0, false},
        {"DVB-S, all rates", true, receiver::DvbModeS, 0, "4.2dB", "recherche", std::nullopt, 0, false},
        {"DVB-S 3/4", false, receiver::DvbModeS, 3, "4.2dB", "searching", QString("4.2dB"), 4.2, false},
        {"DVB-S 7/8, unreadable setting", false, receiver::DvbModeS, 6, "x.ydB", "searching", std::nullopt, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec = Recorder{};
        // setUpBox does not reset rx, so the needed C/N is cleared for each case.
        rx.CnNeeded = 0;
        setUpBox(5, "");
        ASSERT_TRUE(searchdriver::bringUp(chips(), 5));
        choices.french = c.french;
        choices.DVBmodeRg = c.mode;
        choices.FecSQPSKrg = c.fec;
        // CNRmini is indexed from rate item 1; item 0, all rates, reads no setting.
        if (c.fec > 0)
            choices.CNRmini[c.fec - 1] = c.setting;
        // One pass on a box with no carrier, so the pass never locks.
        tick();
        EXPECT_EQ(rec.standard, c.standard);
        // A needed C/N is shown only for DVB-S with one rate chosen and a readable setting.
        EXPECT_EQ(rec.cnNeeded, c.shown);
        EXPECT_DOUBLE_EQ(rx.CnNeeded, c.cnNeeded);
        EXPECT_EQ(rec.memo.contains("error CNneeded"), c.logged);
        // DVB-S rate item k shows the k-th of the six rates, so 3 gives "3/4"; every other case
        // shows the placeholder.
        EXPECT_EQ(rec.fecText, c.mode == receiver::DvbModeS && c.fec > 0
                                   ? QString("1/2 2/3 3/4 5/6 6/7 7/8").split(' ')[c.fec - 1]
                                   : QString("   ??????   "));
        EXPECT_EQ(rec.relaunches, 0);  // never locked
    }
}

TEST_F(LockTest, ThePassRunsItsStepsInOrderAndPausesWhileTheWindowIsDragged) {
    setUpBox(1, "");
    ASSERT_TRUE(searchdriver::bringUp(chips(), 1));
    tick();
    EXPECT_EQ(rec.order, (std::vector<std::string>{"hold", "rf", "errors", "release"}));
    // A paused pass runs none of its steps.
    passState.paused = true;
    tick();
    EXPECT_EQ(rec.order.size(), 4u);
}

TEST_F(LockTest, TheReaderStartAndStopSwitchTheToneOnlyInItsTsMode) {
    // The tone-mode register of each chip family: the STV0913 has its own.
    const std::pair<int, uint16_t> boards[] = {
        {1, hw::stv0903::DISTXCTL}, {2, hw::stv0913::DISTXCFG}, {5, hw::stv0910::P2_DISTXCFG}};
    for (const auto& [board, reg] : boards) {
        for (int tone : {receiver::ToneOff, receiver::ToneOn, receiver::ToneTs}) {
            SCOPED_TRACE("board " + std::to_string(board) + " tone item " + std::to_string(tone));
            setUpBox(board, "");
            ASSERT_TRUE(searchdriver::bringUp(chips(), board));
            // Bits 2..0 start at 5, so any change the pass makes shows.
            ASSERT_TRUE(hw::WriteDemodRegister(link(), chips().DemodAddress, reg, 0x55));
            choices.Rg22kHz = tone;
            uint8_t v = 0;
            // The pass reacts to the reader appearing as running.
            streamState.TsThreadRunning.store(1);
            tick();
            EXPECT_TRUE(pass().lock().lamp(Lamp::ReaderRunning));
            ASSERT_TRUE(hw::ReadDemodRegister(link(), chips().DemodAddress, reg, v));
            // Only the TS tone item touches bits 2..0: 0 when the reader starts and 2 when it
            // stops; the other items leave 5.
            EXPECT_EQ(v & 0x07, tone == receiver::ToneTs ? 0 : 5);
            streamState.TsThreadRunning.store(0);
            tick();
            EXPECT_FALSE(pass().lock().lamp(Lamp::ReaderRunning));
            ASSERT_TRUE(hw::ReadDemodRegister(link(), chips().DemodAddress, reg, v));
            EXPECT_EQ(v & 0x07, tone == receiver::ToneTs ? 2 : 5);
            // No bytes came in, so the rate text is zero.
            EXPECT_EQ(rec.bitrate, "0 kb/s");
        }
    }
}

TEST_F(LockTest, TheStreamStoppingRestartsThePictureThroughAnotherCodec) {
    start(5, "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50\n", searchFor(1180000, 1500));
    // Waits for both the stream and the reader lamp before the byte counts are fed in by hand.
    ASSERT_TRUE(passUntil([&] { return streaming() && pass().lock().lamp(Lamp::ReaderRunning); }));
    struct Case {
        int item;
        std::vector<int> seen;
    } cases[] = {{0, {1, 0}}, {1, {0, 1}}, {2, {0, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        rec.codec = c.item;
        rec.codecItems.clear();
        // 50 bytes in a pass does not light the lamp; the 5000 below does.
        streamState.TsTotalBytes.fetch_add(50);  // between the edges: nothing
        tick();
        EXPECT_FALSE(pass().lock().lamp(Lamp::BytesReceived));
        streamState.TsTotalBytes.fetch_add(5000);
        tick();
        EXPECT_TRUE(pass().lock().lamp(Lamp::BytesReceived));
        EXPECT_TRUE(rec.codecItems.empty());
        // A narrow carrier's stream: a block of 1316 bytes every other pass is no stop.
        for (int i = 0; i < 20; ++i) {
            streamState.TsTotalBytes.fetch_add(i % 2 ? 1316 : 7);
            tick();
            ASSERT_TRUE(pass().lock().lamp(Lamp::BytesReceived)) << i;
        }
        EXPECT_TRUE(rec.codecItems.empty());
        // A second without bytes is: the lamp goes off and the picture restarts, once.
        const uint64_t quietFrom = clock.nowMicroseconds();
        // At most 20 passes; the lamp must go off between 1.0 and 1.4 s after the bytes stop.
        ASSERT_TRUE(passUntil([&] { return !pass().lock().lamp(Lamp::BytesReceived); }, 20));
        const uint64_t quietFor = clock.nowMicroseconds() - quietFrom;
        EXPECT_GE(quietFor, 1'000'000u);
        EXPECT_LT(quietFor, 1'400'000u);
        // The restart goes through another item and back: item 0 is switched to 1 and back to 0,
        // and items 1 and 2 are switched to 0 and back.
        EXPECT_EQ(rec.codecItems, c.seen);
        tick();
        // One more quiet pass brings no further restart.
        EXPECT_EQ(rec.codecItems, c.seen);
    }
}

TEST_F(LockTest, TheTraceIsThinnedWhileTheStreamRuns) {
    setUpBox(1, "");
    ASSERT_TRUE(searchdriver::bringUp(chips(), 1));
    // The settings panel is open, so the pass draws the trace.
    choices.PanelReglages = true;
    // The reader is seen running from the first pass.
    streamState.TsThreadRunning.store(1);
    std::vector<int> drawnAt;
    for (int i = 0; i < 130; ++i) {
        const int before = rec.traceDraws;
        tick();
        if (rec.traceDraws != before)
            drawnAt.push_back(i);
    }
    // The first pass sees the reader start; then five passes, then every 15th of the counter,
    // 25 passes between the draw at 90 and the next at 15.
    EXPECT_EQ(drawnAt, (std::vector<int>{0, 1, 2, 3, 4, 15, 30, 45, 60, 75, 90, 115}));
}

TEST(PassTexts, WorkedExamples) {
    // The text shows a tenth of the value: 1000 gives 100ms and 9999 gives 999ms, while 10000
    // gives question marks.
    EXPECT_EQ(receiver::passPeriodText(1000), "100ms");
    EXPECT_EQ(receiver::passPeriodText(9999), "999ms");
    EXPECT_EQ(receiver::passPeriodText(10000), "???ms");
    // Bytes times 8 over the period in ms: 1316000 * 8 / 100 = 105280 kb/s.
    EXPECT_EQ(receiver::bitRateText(1'316'000, 100), "105280 kb/s");
    EXPECT_EQ(receiver::bitRateText(0, 100), "0 kb/s");
    EXPECT_EQ(receiver::cnNeededValue("4.2dB"), 4.2);
    EXPECT_EQ(receiver::cnNeededValue("12dB"), 12.0);
    // Text with no number, or with a comma as the decimal point, gives no value.
    EXPECT_FALSE(receiver::cnNeededValue("dB"));
    EXPECT_FALSE(receiver::cnNeededValue("4,2dB"));
}

// A steady locked pass, on a DVB-S2 and a DVB-S carrier, does its lock reads and stream status in
// at most four USB writes, each with its read.
TEST_F(LockTest, ASteadyPassTakesAtMostFourRoundTrips) {
    // The lock's reads and the stream status share USB writes where nothing comes between them.
    const std::string file = streamFile("lock_steady.ts", 100);
    struct Case {
        int board;
        Search search;
    } cases[] = {{5, searchFor(1180000, 1500)}, {1, searchFor(1400000, 27500, DvbMode::DvbS)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        SetUp();
        lockState = {};
        passState = {};
        start(c.board,
              "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + file +
                  "\ncarrier = 1400000, 27500, DVB-S, 3/4, 10, -45, " + file + "\n",
              c.search);
        ASSERT_TRUE(passUntil([&] { return streaming(); }));
        // One pass after streaming begins before the counters reset, so the counted pass is a
        // steady one.
        tick();
        box->resetCounters();
        tick();
        EXPECT_TRUE(pass().lock().lamp(Lamp::DefinitiveLock));
        EXPECT_TRUE(pass().lock().lamp(Lamp::Fec));
        EXPECT_LE(box->counters().writes, 4u);
        // Every write has its read, one round trip each.
        EXPECT_EQ(box->counters().writes, box->counters().reads);
    }
}
