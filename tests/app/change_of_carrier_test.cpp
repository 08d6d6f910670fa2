// A change of carrier starts afresh, whichever road makes it (a typed frequency, a preset, a
// memory, a remote message, Reset NIM): the readouts name the carrier locked now at the pass
// that sees its lock, even when no pass saw the lock drop; the stream comes back after Reset
// NIM; a graph started after the change is never handed the packets of the carrier before.

#include "app/control_widgets.h"
#include "app/main_window.h"
#include "app/panels/main_panels.h"
#include "app/reports_glue.h"
#include "app/settings_glue.h"
#include "emulator/signal_fixture.h"
#include "reports/remote_message.h"
#include "stream/feed_history.h"
#include "stream/ts_reader.h"
#include "support/window_road.h"

#include <QLabel>
#include <filesystem>
#include <mutex>

namespace {

// Two fast carriers that relock within one pass: QPSK at 1180 MHz, 8PSK at 1337 MHz (frequency
// preset 3), both at 27,500 kS/s in DVB-S2, each with its own stream.
std::string twoCarriers(const std::string& streamA, const std::string& streamB) {
    return "carrier = 1180000, 27500, DVB-S2, 3/4 QPSK, 10, -45, " + streamA +
           "\ncarrier = 1337000, 27500, DVB-S2, 3/4 8PSK, 13, -45, " + streamB + "\n";
}
constexpr uint32_t CarrierA = 1'180'000, CarrierB = 1'337'000;

// The lock readouts of the decoding and instruments panels.
struct Readouts {
    QString standard, fec, cnNeeded;
    bool cnNeededShown = false;
    bool operator==(const Readouts&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Readouts& r) {
    return out << r.standard.toStdString() << " | " << r.fec.toStdString() << " | " << r.cnNeeded.toStdString()
               << (r.cnNeededShown ? " shown" : " hidden");
}

// Packets of video PID 256, each beginning a picture, a key frame (random access) where `keys`,
// marked with `mark`.
std::string pictureStream(const std::string& name, uint8_t mark, bool keys) {
    const auto path = std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name);
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 700; ++i) {
        std::array<char, 188> p{};
        p[0] = 0x47;
        p[1] = 0x41;  // unit start, PID 256
        p[2] = 0x00;
        p[3] = char(0x30 | (i & 0x0F));  // adaptation field and payload
        p[4] = 1;
        p[5] = keys ? 0x40 : 0x00;  // random access
        const uint8_t pes[] = {0, 0, 1, 0xE0, 0, 0, 0x80, 0, 0};
        std::copy(std::begin(pes), std::end(pes), p.begin() + 6);
        std::fill(p.begin() + 15, p.end(), char(mark));
        out.write(p.data(), p.size());
    }
    return path.string();
}

// The graph feed as a graph just started on PID 256 takes it: the held packets it would replay.
class ReplayFeed : public stream::GraphFeedSink {
public:
    void setBuffer(uint32_t) override {}
    void send(const uint8_t*, uint32_t, const std::atomic<uint8_t>&, const stream::FeedHistory& held) override {
        std::lock_guard lock(mutex);
        if (!started)
            return;
        started = false;
        replay.clear();
        held.appendReplay(256, stream::VideoCodecKind::H264, replay);
        replayed = true;
    }
    bool startPending() override {
        std::lock_guard lock(mutex);
        return started;
    }
    // Packets of the replay marked `mark`.
    int marked(uint8_t mark) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (size_t k = 0; k + 188 <= replay.size(); k += 188)
            n += uint8_t(replay[k + 100]) == mark;
        return n;
    }
    std::mutex mutex;
    bool started = false, replayed = false;
    std::vector<uint8_t> replay;
};

class ChangeOfCarrier : public WindowRoad {
protected:
    Readouts readouts() {
        return {text("DemodStateTxt"), text("FecTxt"), text("CNneededTxt"), control("CNneededTxt")["visible"].toBool()};
    }
    // The readouts of the pass that first sees the lock.
    Readouts atLock() {
        EXPECT_GT(passUntil([&] { return locked(); }, 60), 0) << text("DemodStateTxt").toStdString();
        return readouts();
    }
    // The window on the two carriers in DVB-S2, locked on `kHz`.
    void lockOn(const std::string& streams, uint32_t kHz, bool reader = false) {
        open("board5.box", streams);
        if (reader)
            startReader();
        setItem("DVBmodeRg", 1);
        tuneTo(kHz, "27500");
        ASSERT_GT(passUntil([&] { return locked(); }, 60), 0);
        for (int n = 0; n < 5; ++n)
            pass();
    }
    // The time to the next pass, which a carrier of 27,500 kS/s needs to lock: no pass sees
    // the lock drop.
    void untilNextPass() {
        clock.advance(100'000);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // The remote message's retune to `kHz` (the LNB offset 9750000 kHz below it).
    void remoteRetune(uint32_t kHz) {
        using reports::TuningControl;
        window->reportsGlue->applyTuningSteps(
            {{TuningControl::mskFrequency, 0, QString::asprintf("%08u", kHz + 9'750'000u).toStdString()},
             {TuningControl::mskFrequencyChange, 0, {}}});
    }
    // The roads from carrier A to carrier B; the memory's needs memory 1 to hold B.
    struct Road {
        const char* name;
        std::function<void()> change;
    };
    std::vector<Road> roadsToB(bool memory) {
        std::vector<Road> roads = {
            {"typed frequency", [this] { tuneTo(CarrierB, "27500"); }},
            {"frequency preset 3", [this] { window->control<ctl::TzGradBtn>("Freq3Btn")->Click(); }},
            {"remote message", [this] { remoteRetune(CarrierB); }},
        };
        if (memory)
            roads.push_back({"memory", [this] { window->settingsGlue->ConfigureSoloSetup(1); }});
        return roads;
    }
};

}  // namespace

// Whichever road changes the carrier, the pass that sees the new lock shows its MODCOD, the
// C/N it needs and its standard, as a first lock on it does.
TEST_F(ChangeOfCarrier, TheReadoutsNameTheNewCarrierAtItsLock) {
    const std::string streams = twoCarriers(streamFile("carrier_a.ts", 700), streamFile("carrier_b.ts", 700));
    lockOn(streams, CarrierB);
    const Readouts fresh = atLock();
    ASSERT_TRUE(fresh.fec.contains(QStringLiteral("8PSK"))) << fresh;

    for (const Road& r : roadsToB(true)) {
        SCOPED_TRACE(r.name);
        lockOn(streams, CarrierB);
        window->settingsGlue->MemoriseSoloSetup(1);
        tuneTo(CarrierA, "27500");
        ASSERT_GT(passUntil([&] { return locked() && !text("FecTxt").contains(QStringLiteral("8PSK")); }, 60), 0);
        r.change();
        untilNextPass();
        EXPECT_EQ(atLock(), fresh);
    }
}

// Reset NIM brings the carrier back within the handler: the pass that sees it locked shows its
// readouts, and the new reader lets the stream through (bit rate, bytes) at once.
TEST_F(ChangeOfCarrier, ResetNimGivesBackTheReadoutsAndTheStream) {
    const std::string ts = streamFile("carrier_reset.ts", 700);
    const struct {
        const char* box;
        const char* carrier;
        const char* settings;
    } cases[] = {
        {"board5.box", "carrier = 1255000, 1500, DVB-S2, 2/3 8PSK, 12, -45, ",
         "[SRPresetButtons]\nSR1Value=1500\n[modulation]\nDVBmode=DVBS2\n"},
        {"board5.box", "carrier = 1255000, 1500, DVB-S, 3/4, 10, -45, ", "[SRPresetButtons]\nSR1Value=1500\n"},
        {"board1.box", "carrier = 1255000, 1500, DVB-S2, 2/3 8PSK, 12, -45, ",
         "[SRPresetButtons]\nSR1Value=1500\n[modulation]\nDVBmode=DVBS2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.carrier);
        openLikeTheProgram(c.box, c.carrier + ts + "\n", c.settings);
        ASSERT_GT(passUntil([&] { return locked() && lit("LedTSDataPresent"); }, 60), 0);
        const Readouts before = readouts();
        ASSERT_NE(before.cnNeeded, "????");

        window->PanelQuit->ResetNIM()->Click();
        EXPECT_EQ(atLock(), before);
        const auto flowing = [&] {
            return stream::TsReader() && !stream::TsReader()->Suspended() &&
                   window->streamState.TsThreadRunning.load() == 1 && window->streamState.TsTotalBytes.load() > 20'000;
        };
        EXPECT_GT(passUntil(flowing, 30), 0) << "the stream did not come back";
    }
}

// Two carriers with the same video PID, the new one without a key frame yet: a graph started
// after the change replays nothing of the carrier before (it waits for the new carrier's first
// key frame), whichever road made the change and however fast the relock.
TEST_F(ChangeOfCarrier, AGraphStartedAfterTheChangeReplaysNothingOfTheCarrierBefore) {
    constexpr uint8_t MarkA = 0xAA, MarkB = 0xBB;
    const std::string streams =
        twoCarriers(pictureStream("replay_a.ts", MarkA, true), pictureStream("replay_b.ts", MarkB, false));
    ReplayFeed feed;
    stream::GraphFeedSink* previous = stream::setGraphFeedSink(&feed);
    for (const Road& r : roadsToB(false)) {
        SCOPED_TRACE(r.name);
        lockOn(streams, CarrierA, true);
        ASSERT_GT(
            passUntil([&] { return lit("LedTSDataPresent") && window->streamState.TsTotalBytes.load() > 20'000; }, 100),
            0)
            << window->streamState.TsTotalBytes.load() << " " << lit("LedTSDataPresent");
        r.change();
        untilNextPass();
        ASSERT_GT(passUntil([&] { return locked() && lit("LedTSDataPresent"); }, 60), 0);
        const uint32_t bytes = window->streamState.TsTotalBytes.load();
        ASSERT_GT(passUntil([&] { return window->streamState.TsTotalBytes.load() > bytes + 20'000; }, 100), 0);
        window->streamState.GraphFeedOn.store(1);
        {
            std::lock_guard lock(feed.mutex);
            feed.started = true;
            feed.replayed = false;
        }
        ASSERT_GT(passUntil([&] {
                      std::lock_guard lock(feed.mutex);
                      return feed.replayed;
                  }),
                  0);
        EXPECT_EQ(feed.marked(MarkA), 0);
        close();
    }
    stream::setGraphFeedSink(previous);
}
