// The main road through the window on the emulated box: a typed downlink frequency and
// symbol rate lock a carrier on every board and socket, the lock shows in the window dump
// and the stream reaches the reader; a wrong mode or rate does not lock; a scheduled loss is
// seen within one pass and the search relaunched; the trace of a relaunch follows its
// register order; the retune buttons' arithmetic; the quality displays with the constellation
// of a locked carrier; what a retune asks of the other glue (playback graph, tuner bandwidth) and
// the frequency received, written once per pass; a carrier of several programs listed on the
// program buttons, each program played when chosen, and a video and an audio of two programs.

#include "app/control_widgets.h"
#include "app/main_window.h"
#include "app/quality_glue.h"
#include "app/reports_glue.h"
#include "app/settings_glue.h"
#include "app/receiver_glue.h"
#include "app/ui_dump.h"
#include "receiver/carrier_loop_controls.h"
#include "controls/comp_canvas.h"
#include "controls/flat_check_box.h"
#include "controls/gradient_button.h"
#include "controls/led.h"
#include "emulator/box_factory.h"
#include "emulator/box_files.h"
#include "emulator/i2c_device.h"
#include "emulator/signal_fixture.h"
#include "hardware/demod_accessors.h"
#include "hardware/i2c_master.h"
#include "platform/waits.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "hardware/transfer_trace.h"
#include "stream/playback_graph.h"
#include "stream/ts_reader.h"
#include "stream/playback_support.h"
#include "stream/video_panel.h"
#include "support/i2c_trace.h"
#include "support/window_road.h"

#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <sstream>
#include <set>
#include <algorithm>
#include <cmath>

namespace r = hw::stv0903;

namespace {

void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
}

// The carriers of the main road, on socket A and (100 MHz higher) on socket B.
std::string carriers(const std::string& ts) {
    return "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + ts +
           "\ncarrier = 1400000, 27500, DVB-S, 3/4, 10, -45, " + ts + "\n";
}
std::string socketBCarriers(const std::string& ts) {
    return "carrier = 1280000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + ts +
           "\nsocket = B\ncarrier = 1500000, 27500, DVB-S, 3/4, 10, -45, " + ts + "\nsocket = B\n";
}

}  // namespace

TEST_F(WindowRoad, TypedFrequencyAndRateLockOnEveryBoardAndSocket) {
    const std::string ts = streamFile("window_road.ts", 700);
    struct Case {
        const char* box;
        int socket;
    } cases[] = {{"board1.box", 0}, {"board2.box", 0}, {"board3.box", 0}, {"board5.box", 0}, {"board5.box", 1},
                 {"board6.box", 1}, {"board7.box", 0}, {"board7.box", 1}};
    struct Carrier {
        int mode;  // DVBmodeRg
        uint32_t khz;
        const char* rate;
        const char* standard;
        int fec;  // FecSQPSKrg
    } road[] = {{1, 1180000, "01500", "DVB-S2", 0}, {0, 1400000, "27500", "DVB-S", 3}};
    for (const Case& c : cases) {
        for (const Carrier& k : road) {
            SCOPED_TRACE(std::string(c.box) + (c.socket ? " socket B " : " socket A ") + k.standard);
            open(c.box, carriers(ts) + (std::string(c.box) >= "board5" ? socketBCarriers(ts) : ""));
            startReader();
            if (c.socket)
                setItem("FplugChoiceRg", 1);
            setItem("DVBmodeRg", k.mode);
            setItem("FecSQPSKrg", k.fec);
            tuneTo(k.khz + (c.socket ? 100000 : 0), k.rate);
            ASSERT_GT(passUntil([&] { return locked() && lit("LedTSDataPresent"); }), 0)
                << text("DemodStateTxt").toStdString();
            EXPECT_EQ(text("DemodStateTxt"), k.standard);
            EXPECT_TRUE(lit("LedTimingLock"));
            EXPECT_TRUE(lit("LedTS_OK"));
            EXPECT_TRUE(lit("ledFEC"));
            EXPECT_EQ(control("zLedSync")["value"].toObject()["led_colour"].toInt(), int(ctl::lctGreen));
            EXPECT_EQ(text("mskFrequency"), QString::asprintf("%08u", k.khz + (c.socket ? 100000 : 0) + 9'750'000u));
            // The stream reaches the reader.
            ASSERT_GT(passUntil([&] { return window->streamState.TsTotalBytes.load() > 50'000; }, 100), 0)
                << window->streamState.TsTotalBytes.load();
            EXPECT_TRUE(lit("LedGetTSthreadON"));
            // The rate found and the frequency received (the offset found applied), in the dump.
            EXPECT_EQ(text("SRtrouveTxt"), QString::number(QString::fromLatin1(k.rate).toInt()) + QStringLiteral(" kS/s"));
            const uint32_t downlink = k.khz + (c.socket ? 100000 : 0) + 9'750'000u;
            const QString received = text("StFreqReal");
            ASSERT_TRUE(received.endsWith(" kHz")) << received.toStdString();
            EXPECT_NEAR(received.chopped(4).toLongLong(), downlink, 5) << received.toStdString();
        }
    }
}

TEST_F(WindowRoad, AWrongModeOrRateDoesNotLock) {
    const std::string ts = streamFile("window_road.ts", 700);
    struct Case {
        int mode;
        const char* rate;
        bool locks;
    } cases[] = {{0, "01500", false}, {1, "01600", false}, {1, "01500", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.rate);
        open("board5.box", carriers(ts));
        setItem("DVBmodeRg", c.mode);
        tuneTo(1180000, c.rate);
        EXPECT_EQ(passUntil([&] { return locked(); }, 15) > 0, c.locks);
        EXPECT_EQ(text("DemodStateTxt"), c.locks ? "DVB-S2" : "recherche");  // the default language is French
    }
}

TEST_F(WindowRoad, TheSettingsAndTheFirstShowLockADvbSCarrierOfPresetOne) {
    // Nothing but the settings chooses the mode and code rates: DVB-S with every rate allowed.
    const std::string ts = streamFile("window_road.ts", 700);
    struct Case {
        const char* rate;
        const char* settings;
    } cases[] = {{"250", ""}, {"1500", "[SRPresetButtons]\nSR1Value=1500\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        openLikeTheProgram("board5.box", "carrier = 1255000, " + std::string(c.rate) + ", DVB-S, 1/2, 10, -50, " + ts + "\n",
                           c.settings);
        EXPECT_EQ(text("mskFrequency"), "01255000");
        ASSERT_GT(passUntil([&] { return locked(); }), 0) << text("DemodStateTxt").toStdString();
        EXPECT_EQ(text("DemodStateTxt"), "DVB-S");
        EXPECT_EQ(text("SRtrouveTxt"), QString::fromLatin1(c.rate) + QStringLiteral(" kS/s"));
    }
}

// The built-in box's other carriers lock where tools/run.sh sends the newcomer: the frequency
// and rate typed (or the presets), in the DVB mode it names.
TEST_F(WindowRoad, TheBuiltInSceneLocksEachCarrierWhereTheHintSends) {
    const struct {
        uint32_t kHz;
        const char* rate;
        int dvbMode;  // DVBmodeRg: 0 DVB-S, 1 DVB-S2
        const char* standard;
    } cases[] = {{1'280'000, "00333", 1, "DVB-S2"},
                 {1'337'000, "04000", 0, "DVB-S"},
                 {1'300'000, "02000", 1, "DVB-S2"},
                 {1'320'000, "01000", 1, "DVB-S2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kHz);
        close();
        installed.emplace(testsupport::describedBox(std::string(emu::builtInSceneDescription())));
        window.emplace();
        ASSERT_TRUE(window->FormCreate({}));
        window->FormShow();
        setItem("DVBmodeRg", c.dvbMode);
        tuneTo(c.kHz, c.rate);
        ASSERT_GT(passUntil([&] { return locked(); }, 60), 0) << text("DemodStateTxt").toStdString();
        EXPECT_EQ(text("DemodStateTxt"), c.standard);
        EXPECT_EQ(text("SRtrouveTxt"), QString::number(QString::fromLatin1(c.rate).toInt()) + QStringLiteral(" kS/s"));
    }
}

// A demodulator that hears no carrier (none on the box, or none where it is tuned) shows what
// a chip listening to noise shows: no lock, a C/N of 0 dB at the foot of its meter, the level of
// the noise floor.
TEST_F(WindowRoad, WithoutACarrierTheDisplaysShowNoise) {
    const std::string elsewhere = "carrier = 1400000, 250, DVB-S, 1/2, 10, -50\n";
    for (const std::string& lines : {std::string(), elsewhere}) {
        SCOPED_TRACE(lines);
        openLikeTheProgram("board5.box", lines, "");
        for (int n = 0; n < 20; ++n)
            pass();
        EXPECT_FALSE(lit("LedCar_lock"));
        EXPECT_FALSE(lit("LedLockDefinitif"));
        EXPECT_EQ(text("StNoise"), "0.0dB");
        EXPECT_EQ(control("MeterNoise")["value"].toObject()["position"].toInt(), 0);
        EXPECT_LE(text("StNiveaudBm").chopped(3).toInt(), -90) << text("StNiveaudBm").toStdString();
    }
}

TEST_F(WindowRoad, AScheduledLossIsSeenWithinOnePassAndTheLockComesBack) {
    const std::string ts = streamFile("window_road.ts", 700);
    // Late enough for the start-up's own tuning of frequency preset 1 and for the lock below,
    // which comes within a few passes of the displays' measurements.
    open("board5.box", carriers(ts) + "schedule = 13, 1, off\nschedule = 15, 1, on\n");
    startReader();
    setItem("DVBmodeRg", 1);
    tuneTo(1180000, "01500");
    ASSERT_GT(passUntil([&] { return locked() && lit("LedTSDataPresent"); }), 0);
    const uint32_t searches = window->receiverState.SearchCount;

    // Passes until the carrier goes: the first pass at or after the loss shows it.
    ASSERT_LT(clock.nowMicroseconds(), 13'000'000u);
    while (clock.nowMicroseconds() < 13'000'000) {
        pass();
        ASSERT_TRUE(lit("LedLockDefinitif")) << clock.nowMicroseconds();
    }
    pass();
    EXPECT_FALSE(lit("LedLockDefinitif"));
    EXPECT_FALSE(lit("LedCar_lock"));
    EXPECT_EQ(window->receiverState.SearchCount, searches + 1);  // relaunched once
    EXPECT_EQ(text("FecTxt"), "   ??????   ");
    ASSERT_GT(passUntil([&] { return !lit("LedTSDataPresent"); }, 3), 0);
    EXPECT_EQ(window->streamState.TsThreadRunning.load(), 0);
    while (clock.nowMicroseconds() < 15'000'000)
        pass();
    EXPECT_EQ(window->receiverState.SearchCount, searches + 1);  // no relaunch while unlocked

    // The carrier returns: the lock and the stream come back.
    ASSERT_GT(passUntil([&] { return locked() && lit("LedTSDataPresent"); }), 0);
    const uint32_t before = window->streamState.TsTotalBytes.load();
    ASSERT_GT(passUntil([&] { return window->streamState.TsTotalBytes.load() > before + 20'000; }, 100), 0);
    EXPECT_EQ(window->streamState.TsMisalignedCount.load(), 0);
}

TEST_F(WindowRoad, ARetuneAndALostLockHoldTheWindowOnlyUntilTheReaderAnswersAtItsGate) {
    const std::string ts = streamFile("window_road.ts", 700);
    struct Road {
        const char* what;
        std::function<void()> cause;  // what takes the stream away
    } roads[] = {
        {"typed frequency", [&] { tuneTo(1180000, "01500"); }},
        {"lost lock",
         [&] {
             while (clock.nowMicroseconds() < 13'000'000)
                 pass();
         }},
    };
    clock.othersKeepOwnTime = true;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        open("board5.box", carriers(ts) + "schedule = 13, 1, off\nschedule = 14, 1, on\n");
        startReader();
        setItem("DVBmodeRg", 1);
        tuneTo(1180000, "01500");
        ASSERT_GT(passUntil([&] { return locked() && lit("LedTSDataPresent"); }), 0);
        ASSERT_LT(clock.nowMicroseconds(), 12'000'000u);
        road.cause();

        // No pass holds the window (modelled time) for the fixed waits the gate had (1 s at a
        // stop, 0.5 s at a start; the first lock pass's own work is about 190 ms, more when the
        // machine is loaded and the reader answers late); the reader is
        // at rest at its gate when the pass that stopped it ends, and going on when the pass
        // that let it through ends.
        uint64_t longest = 0;
        bool stopped = false;
        for (int n = 0; !(stopped && lit("LedTSDataPresent")); ++n) {
            ASSERT_LT(n, 100);
            const uint64_t before = clock.nowMicroseconds();
            glue().tmrUpdateTimer();
            longest = std::max(longest, clock.nowMicroseconds() - before);
            if (!stopped && !lit("LedTSDataPresent")) {
                stopped = true;
                EXPECT_TRUE(stream::TsReader()->Paused());
                EXPECT_EQ(window->streamState.TsThreadRunning.load(), 0);
            }
            clock.advance(100'000);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        EXPECT_FALSE(stream::TsReader()->Paused());
        EXPECT_EQ(window->streamState.TsThreadRunning.load(), 1);
        EXPECT_LT(longest, 450'000u);
        const uint32_t before = window->streamState.TsTotalBytes.load();
        ASSERT_GT(passUntil([&] { return window->streamState.TsTotalBytes.load() > before + 20'000; }, 100), 0);
    }
}

// A pass holds the GUI thread for tens of milliseconds: a frame that waits for its paint is
// painted within the pass (no event loop runs), each new frame once, and the panel shows it.
TEST_F(WindowRoad, AFrameThatWaitsIsPaintedWithinThePass) {
    open("board5.box", "");
    window->show();
    QCoreApplication::processEvents();
    stream::VideoPanel& panel = *window->pnlVideo;
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::blue)}) {
        SCOPED_TRACE(colour.name().toStdString());
        QImage frame(64, 48, QImage::Format_RGB32);
        frame.fill(colour);
        panel.presentFrame(frame);
        const uint64_t painted = panel.framesPainted();
        glue().tmrUpdateTimer();
        EXPECT_EQ(panel.framesPainted(), painted + 1);
        EXPECT_EQ(panel.pixel(panel.width() / 2, panel.height() / 2),
                  (colour.blue() << 16) | (colour.green() << 8) | colour.red());
        // Nothing new: the next pass paints nothing, and the queued repaint counts no frame.
        glue().tmrUpdateTimer();
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.framesPainted(), painted + 1);
    }
}

// While the window lives, the GUI thread's long waits on the box (a retune's 100 ms after the
// MODCOD list, the reader's gate) paint what waits to be painted: a control changed before the
// wait and the video panel's new frame; short waits paint nothing.
TEST_F(WindowRoad, TheGuiThreadsLongWaitsPaintTheWindow) {
    struct Probe : QWidget {
        using QWidget::QWidget;
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    struct RealTime {
        platform::Clock* virtualTime = platform::setClock(nullptr);
        ~RealTime() { platform::setClock(virtualTime); }
    } realTime;
    open("board5.box", "");
    window->show();
    auto* probe = new Probe(window->centralWidget());
    probe->setGeometry(0, 0, 4, 4);
    probe->show();
    QCoreApplication::processEvents();
    stream::VideoPanel& panel = *window->pnlVideo;
    for (const uint64_t us : {uint64_t(1'000), uint64_t(100'000)}) {
        SCOPED_TRACE(us);
        const bool paints = us >= platform::LongWaitUs;
        QImage frame(64, 48, QImage::Format_RGB32);
        frame.fill(Qt::red);
        panel.presentFrame(frame);
        // On top of the panels, which the window places (and raises) in its own time.
        probe->raise();
        ASSERT_FALSE(probe->visibleRegion().isEmpty());
        probe->update();
        const int probePaints = probe->paints;
        const uint64_t frames = panel.framesPainted();
        hw::DelayMicroseconds(us);
        EXPECT_EQ(probe->paints > probePaints, paints);
        EXPECT_EQ(panel.framesPainted(), frames + (paints ? 1 : 0));
        QCoreApplication::processEvents();
    }
    close();
}

TEST_F(WindowRoad, DraggingTheWindowHoldsThePasses) {
    open("board1.box", "");
    pass();
    const auto writes = installed.value()->counters().writes;
    glue().dragging(true);
    pass();
    EXPECT_EQ(installed.value()->counters().writes, writes);
    glue().dragging(false);
    pass();
    EXPECT_GT(installed.value()->counters().writes, writes);
}

TEST_F(WindowRoad, TheTraceOfARelaunchFollowsItsRegisterOrder) {
    open("board5.box", "");
    setItem("DVBmodeRg", 1);
    tuneTo(1180000, "27500");
    const std::string path = ::testing::TempDir() + "window_relaunch_trace.txt";
    std::remove(path.c_str());
    hw::setChannelATraceFile(path);
    window->control<ctl::TzGradBtn>("Onesearch")->OnClick();
    hw::setChannelATraceFile("");
    const auto p2 = [](uint16_t path1) { return uint16_t(path1 - 0x200); };
    using A = std::pair<char, uint16_t>;
    const std::vector<A> want{
        {'R', p2(r::TSCFGH)},    {'W', p2(r::TSCFGH)},                                  // FIFO reset
        {'R', p2(r::AGC1CFG)},   {'W', p2(r::AGC1CFG)},   {'R', p2(r::AGC1CFG)},        // DC offset off, shown
        {'R', p2(r::DMDISTATE)}, {'W', p2(r::DMDISTATE)},                               // stop
        {'W', p2(r::CFRINIT1)},  {'W', p2(r::CFRINIT0)},                                // derotator start
        {'W', hw::stv0910::P2_CFRIBASE1}, {'W', hw::stv0910::P2_CFRIBASE0},
        {'R', p2(r::CARCFG)},    {'W', p2(r::CARCFG)},
        {'W', p2(r::DMDISTATE)}, {'W', p2(r::DMDISTATE)},                               // launch
        {'R', p2(r::TSCFGH)},    {'W', p2(r::TSCFGH)},    {'R', p2(r::TSCFGH)}, {'W', p2(r::TSCFGH)},
        {'R', p2(r::TSCFGH)},    {'W', p2(r::TSCFGH)},    {'R', p2(r::AGC1CFG)}, {'W', p2(r::AGC1CFG)},  // DC offset on
        {'R', p2(r::AGC1CFG)},                                                          // shown
    };
    EXPECT_EQ(testsupport::decodeTrace(path, 0xD2), want);
    std::remove(path.c_str());
}

// A FEC choice or a Doppler box clicked while locked launches the search itself; when the lock
// it breaks is seen, the relaunch searches the window that launch searched, so the carrier
// locks again on every board (its low rate sets a start offset and a window off zero).
TEST_F(WindowRoad, ASearchLaunchedWhileLockedLocksAgainOnEveryBoard) {
    const std::string ts = streamFile("window_road.ts", 700);
    const char* const boxes[] = {"board1.box", "board3.box", "board5.box"};
    const struct {
        const char* name;
        std::function<void()> click;
    } launches[] = {
        {"FEC 7/8", [this] { setItem("FecSQPSKrg", 6); }},
        {"FEC All", [this] { setItem("FecSQPSKrg", 0); }},
        {"Doppler box", [this] { window->control<ctl::TzcCheckBox>("DopplerCheckbox")->SetChecked(true); }},
    };
    for (const char* box : boxes) {
        for (const auto& launch : launches) {
            SCOPED_TRACE(std::string(box) + " " + launch.name);
            open(box, "carrier = 1180000, 1000, DVB-S, 7/8, 12, -50, " + ts + "\n");
            setItem("DVBmodeRg", 0);
            setItem("FecSQPSKrg", launch.name == std::string("FEC All") ? 6 : 0);
            tuneTo(1180000, "01000");
            const int firstLock = passUntil([&] { return locked(); }, 60);
            ASSERT_GT(firstLock, 0);
            ASSERT_NE(window->receiverState.CarrierInitValue, 0);
            const uint32_t searches = window->receiverState.SearchCount;
            launch.click();
            ASSERT_EQ(window->receiverState.SearchCount, searches + 1);
            EXPECT_GT(passUntil([&] { return locked(); }, firstLock + 10), 0);
        }
    }
}

// A typed retune holds the event loop for longer than a pass (the box's fixed waits): the pass
// that fell due meanwhile waits its period from the handler's end, so that the operator's next
// key or click is read first.
TEST_F(WindowRoad, AfterARetuneTheNextKeyIsReadBeforeThePassThatFellDue) {
    open("board5.box", "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50\n");
    setItem("DVBmodeRg", 1);
    tuneTo(1180000, "01500");
    auto* pass = window->control<QTimer>("tmrUpdate");
    pass->start(150);
    std::this_thread::sleep_for(std::chrono::milliseconds(140));
    const int before = pass->remainingTime();
    type("mskFrequency", QString::asprintf("%08u", 1180000 + 9'750'000u));
    EXPECT_GT(pass->remainingTime(), before) << "the pass due ran before the next key";
    pass->stop();
}

TEST(RetuneButtons, FrequencyFoundAndLnbCorrection) {
    // Copy: the LNB offset is added whatever the sign; ppm taken off the requested frequency.
    struct Found {
        int32_t offset;
        uint32_t tunerRead, ifRequested;
        double ppm;
        uint32_t lnb;
        int64_t found;
    } found[] = {{-3, 739000, 739000, 0, 9750000, 10488997}, {12, 1180000, 1000000, 10, 0, 1180002}};
    for (const Found& f : found)
        EXPECT_EQ(receiver::frequencyReceived(f.offset, f.tunerRead, f.ifRequested, f.ppm, f.lnb, "-"), f.found);
    // Adapt: the offset that brings the entered frequency onto the carrier, and its sign.
    struct Correction {
        uint32_t requested;
        int64_t foundIf;
        uint32_t offset;
        const char* sign;
    } corrections[] = {{10489000, 739000, 9750000, "-"}, {739000, 739000, 0, "-"}, {100000, 9750000, 9650000, "+"}};
    for (const Correction& c : corrections) {
        const app::LnbCorrection got = app::lnbCorrection(c.requested, c.foundIf);
        EXPECT_EQ(got.offsetKhz, c.offset);
        EXPECT_EQ(got.sign, c.sign);
    }
}

TEST_F(WindowRoad, TheQualityDisplaysShowTheLockedCarrierAndItsConstellation) {
    const std::string ts = streamFile("window_road.ts", 700);
    open("board5.box", carriers(ts));
    setItem("DVBmodeRg", 1);
    tuneTo(1180000, "01500");
    ASSERT_GT(passUntil([&] { return locked() && text("FecTxt").startsWith("1/2 QPSK"); }), 0);
    pass();
    EXPECT_EQ(text("StNoise"), "8.0dB");
    EXPECT_EQ(text("StNiveaudBm"), "-50dBm");
    EXPECT_EQ(text("CNneededTxt"), "1.00 dB");
    EXPECT_EQ(text("ReportTxt"), "D7");
    EXPECT_EQ(text("NbErr1Txt"), "0");
    EXPECT_EQ(text("Error1Text"), "BCH errors");  // the type the DVB-S2 choice counts

    // Sampled by TmrConstell's ticks, drawn on zConstell once the pass has returned.
    auto* quality = dynamic_cast<app::QualityGlue*>(window->qualityDisplays.get());
    ASSERT_NE(quality, nullptr);
    EXPECT_GT(constellationPoints(), 20);

    // The reports carry the C/N and the last tick's symbols.
    EXPECT_EQ(window->reportsGlue->figures.CnX10(), 80);
    const std::array<int32_t, 16> i = window->reportsGlue->figures.ConstellI();
    EXPECT_EQ(i[15], quality->qualityState().constellation.ConstellI[15].load());
    EXPECT_NE(i, (std::array<int32_t, 16>{}));
}

// The instruments draw what the passes give them, as the window dump shows it: the noise trace
// and the I/Q scope scroll a sample a pass, the C/N needle keeps the tenth of a dB, the equaliser
// graphs hold eight channels each.
TEST_F(WindowRoad, TheInstrumentsMoveWithThePasses) {
    const std::string ts = streamFile("window_road.ts", 700);
    open("board5.box", carriers(ts) + "schedule = 4, 1, 9.3\nschedule = 6, 1, 12.6\n");
    window->show();
    setItem("DVBmodeRg", 1);
    tuneTo(1180000, "01500");
    ASSERT_GT(passUntil([&] { return locked(); }), 0);
    press(window->control<QWidget>("mskFrequency"), Qt::Key_A, Qt::ControlModifier);  // the extra panel
    ASSERT_TRUE(window->control<QWidget>("ExtraPanel")->isVisible());

    const auto drawn = [&](const char* name, const char* what) { return control(name)["drawn"].toObject()[what].toArray(); };
    const auto position = [&](const char* gauge) { return control(gauge)["value"].toObject()["position"].toDouble(); };
    std::set<double> needles;
    QJsonArray noise = drawn("zScope3", "beam1");
    for (int n = 0; n < 60; ++n) {
        pass();
        needles.insert(position("MeterNoise"));
        // The needle is the C/N text's figure, fraction and all.
        EXPECT_DOUBLE_EQ(position("MeterNoise"), text("StNoise").chopped(2).toDouble()) << text("StNoise").toStdString();
        const QJsonArray now = drawn("zScope3", "beam1");
        ASSERT_EQ(now.size(), int(app::DumpedBeamSamples));
        // Scrolled by the pass: its newest sample moved one place down the history.
        EXPECT_EQ(now[1], noise[0]) << n;
        noise = now;
    }
    EXPECT_GE(needles.size(), 3u);
    EXPECT_TRUE(std::any_of(needles.begin(), needles.end(), [](double v) { return v != std::round(v); }));
    EXPECT_NE(noise[0].toInt(), 0);  // the noise level read

    // I and Q: two pushes a pass, I first (beam 1 takes it twice), then Q, as their texts show.
    const QJsonArray i = drawn("zScope1", "beam1");
    EXPECT_EQ(i[0].toInt(), text("IValTxt").toInt());
    EXPECT_EQ(i[1].toInt(), text("IValTxt").toInt());
    EXPECT_EQ(drawn("zScope1", "beam2")[0].toInt(), text("QvalTxt").toInt());
    EXPECT_NE(i[0].toInt(), 0);
    // The powers wander about the AGC2 reference: the trace is not a flat line.
    std::set<int> powers;
    for (const QJsonValue v : i)
        powers.insert(v.toInt());
    EXPECT_GT(powers.size(), 2u);
    for (const char* graph : {"zcSpectrum1", "zcSpectrum2"})
        EXPECT_EQ(drawn(graph, "channels").size(), 8) << graph;
    // The gauges' ranges hold their figures: the timing lock on 0..255.
    EXPECT_EQ(control("TimingLock")["value"].toObject()["max"].toDouble(), 255);
}

// The gauges keep the figures the displays give them, fractions and values beyond the scale
// included; only the bar stops at the scale's ends.
TEST(QualityGauges, KeepTheFiguresTheyAreGiven) {
    TfrmMain window;
    auto* quality = dynamic_cast<app::QualityGlue*>(window.qualityDisplays.get());
    ASSERT_NE(quality, nullptr);
    using receiver::QualityGauge;
    const struct {
        QualityGauge gauge;
        const char* name;
        double value, fraction;
    } cases[] = {
        {QualityGauge::MeterNoise, "MeterNoise", 9.3, (9.3 + 5) / 50},  // -5..45
        {QualityGauge::MeterNoise, "MeterNoise", -7.5, 0},
        {QualityGauge::TimingLock, "TimingLock", 255, 1},               // 0..255
        {QualityGauge::TimingLock, "TimingLock", 117, 117 / 255.0},
        {QualityGauge::PanelCarrierLock, "PanelCarrierLock", -33.5, 0},  // LDI -128
        {QualityGauge::PanelCarrierLock, "PanelCarrierLock", 64.4, 0.644},
        {QualityGauge::MeterLevel1, "MeterLevel1", -48.5, 51.5 / 110},  // -100..10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        quality->setGauge(c.gauge, c.value);
        EXPECT_DOUBLE_EQ(quality->gauge(c.gauge), c.value);
        const QJsonObject dump = app::buildUiDump(window, window.dumpState()).object()["controls"].toObject()[c.name].toObject();
        EXPECT_DOUBLE_EQ(dump["value"].toObject()["position"].toDouble(), c.value);
        EXPECT_NEAR(dump["drawn"].toObject()["fraction"].toDouble(), c.fraction, 1e-9);
    }
    // The C/N scale narrowed to 15 dB keeps the needle where it was.
    quality->setGauge(QualityGauge::MeterNoise, 12.4);
    quality->setNoiseScale(15);
    EXPECT_DOUBLE_EQ(quality->gauge(QualityGauge::MeterNoise), 12.4);
    EXPECT_DOUBLE_EQ(window.control<app::Gauge>("MeterNoise")->fraction(), (12.4 + 5) / 20);
}

TEST_F(WindowRoad, CopyAndAdaptRetuneOnTheCarrierFound) {
    const std::string ts = streamFile("window_road.ts", 700);
    open("board5.box", carriers(ts));
    setItem("DVBmodeRg", 1);
    tuneTo(1180000, "01500");
    ASSERT_GT(passUntil([&] { return locked(); }), 0);
    pass();  // the carrier offset read

    // "Copy Freq found": the downlink frequency of the carrier in the edit, retuned there.
    window->control<ctl::TzGradBtn>("CopyFreqBtn")->OnClick();
    EXPECT_NEAR(text("mskFrequency").toLongLong(), 10'930'000, 5);
    EXPECT_EQ(text("mskFrequency").size(), 8);
    ASSERT_GT(passUntil([&] { return locked(); }), 0);
    pass();

    // "Adapt Offset": the LNB offset that puts the typed frequency on the carrier, with its sign.
    window->control<ctl::TzGradBtn>("CorrectLNBFreqBtn")->OnClick();
    EXPECT_EQ(window->control<ctl::TzGradBtn>("OffsetSignBtn")->Caption(), "-");
    EXPECT_NEAR(text("MskLNBOffset").toLongLong(), 9'750'000, 10);
    EXPECT_GT(passUntil([&] { return locked(); }), 0);
}

TEST_F(WindowRoad, ARetuneRebuildsThePlaybackGraph) {
    const std::string ts = streamFile("window_road.ts", 700);
    open("board5.box", carriers(ts));
    ASSERT_TRUE(lit("LedGraphe"));  // built at start-up
    startReader();
    setItem("DVBmodeRg", 1);
    tuneTo(1180000, "01500");
    ASSERT_GT(passUntil([&] { return locked() && lit("LedTSDataPresent"); }), 0);

    // One retune (Enter in the frequency edit): the graph is rebuilt once and fed again.
    const uint64_t builds = stream::playbackGraphBuilds();
    type("mskFrequency", text("mskFrequency"));
    EXPECT_EQ(stream::playbackGraphBuilds(), builds + 1);
    EXPECT_TRUE(lit("LedGraphe"));
    EXPECT_EQ(window->streamState.GraphFeedOn.load(), 1);
    ASSERT_GT(passUntil([&] { return locked() && lit("LedTSDataPresent"); }), 0);
    EXPECT_TRUE(stream::playbackStats().running);
}

TEST_F(WindowRoad, ASymbolRateRetuneWritesTheTunerBandwidthOnce) {
    open("board5.box", "");
    auto* tuner = dynamic_cast<emu::RegisterDevice8*>(installed.value()->bus().device(0xC0));
    ASSERT_NE(tuner, nullptr);
    // A bandwidth write ends with the low-pass calibration of tuner 1 (register 8) or 2 (18).
    const auto bandwidthWrites = [tuner] {
        return std::count_if(tuner->writeLog().begin(), tuner->writeLog().end(), [](const auto& w) {
            return (w.first == 8 || w.first == 18) && (w.second & 0x02);
        });
    };
    const struct {
        const char* rate;
        int step;
        const char* mhz;
    } cases[] = {{"27500", 26, "62"}, {"27500", 26, "62"}, {"01500", 0, "10"}};  // moved, kept, moved
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const auto before = bandwidthWrites();
        type("mskSymbolRate", QString::fromLatin1(c.rate));
        EXPECT_EQ(bandwidthWrites() - before, 1);
        EXPECT_EQ(window->control<QSlider>("TBarBandWidth")->value(), c.step);
        EXPECT_EQ(window->control<QLineEdit>("BandWidthTxt")->text(), c.mhz);
    }
}

// The bandwidth slider reaches the top step of each board's tuner: 44 (100 MHz) on the
// STV6111 boards, 31 elsewhere; the tuner gets the filter the rate needs.
TEST_F(WindowRoad, TheBandwidthSliderReachesTheTunersTopStep) {
    const struct {
        const char* box;
        uint8_t tuner;  // address of the tuner on socket A
        const char* rate;
        int step;
        const char* mhz;
    } cases[] = {
        {"board7.box", 0xC0, "40000", 40, "92"}, {"board7.box", 0xC0, "45000", 44, "100"},
        {"board2.box", 0xC0, "40000", 40, "92"}, {"board5.box", 0xC0, "45000", 31, "72"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " at " << c.rate);
        open(c.box, "");
        type("mskSymbolRate", QString::fromLatin1(c.rate));
        EXPECT_EQ(window->control<QSlider>("TBarBandWidth")->value(), c.step);
        EXPECT_EQ(window->control<QLineEdit>("BandWidthTxt")->text(), c.mhz);
        if (std::string(c.box) != "board5.box") {  // the STV6111's filter code in register 8
            auto* tuner = dynamic_cast<emu::RegisterDevice8*>(installed.value()->bus().device(c.tuner));
            ASSERT_NE(tuner, nullptr);
            EXPECT_EQ(tuner->reg(8) >> 2, c.step);
        }
    }
}

// A rate below the floor is refused without touching the box: the carrier is found again by
// retyping the frequency, at the rate that was accepted last.
TEST_F(WindowRoad, ARefusedRateLeavesTheReceptionAsItWas) {
    const std::string ts = streamFile("window_road.ts", 700);
    const struct {
        const char* box;
        const char* refused;
    } cases[] = {{"board5.box", "00031"}, {"board1.box", "00060"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        open(c.box, carriers(ts));
        setItem("DVBmodeRg", 1);
        tuneTo(1180000, "01500");
        ASSERT_GT(passUntil([&] { return locked(); }), 0);
        type("mskSymbolRate", QString::fromLatin1(c.refused));
        EXPECT_FALSE(window->control<ctl::TzcCheckBox>("LowSRcheck")->Checked());
        type("mskFrequency", text("mskFrequency"));
        EXPECT_GT(passUntil([&] { return locked(); }), 0);
    }
}

// Carriers at the STV0910's lowest rates lock with the narrow window (Wide scan off): its
// upper limit is not cut below the rate.
TEST_F(WindowRoad, TheLowestRatesLockWithTheNarrowWindow) {
    for (const char* rate : {"00033", "00032"}) {
        SCOPED_TRACE(rate);
        open("board5.box", "carrier = 1180000, " + std::to_string(std::atoi(rate)) + ", DVB-S, 1/2, 12, -50\n");
        ASSERT_FALSE(window->control<ctl::TzcCheckBox>("WideSRScan")->Checked());
        setItem("DVBmodeRg", 0);
        tuneTo(1180000, rate);
        EXPECT_GT(passUntil([&] { return locked(); }, 150), 0);
    }
}

TEST_F(WindowRoad, TheFrequencyReceivedStaysWhenTheCarrierOffsetCannotBeRead) {
    const std::string ts = streamFile("window_road.ts", 700);
    open("board5.box", carriers(ts));
    setItem("DVBmodeRg", 1);
    tuneTo(1180000, "01500");
    ASSERT_GT(passUntil([&] { return locked(); }), 0);
    pass();
    const QString shown = text("StFreqReal");
    EXPECT_NEAR(shown.chopped(4).toLongLong(), 10'930'000, 5) << shown.toStdString();

    // The sign flipped without a retune: a pass whose offset read fails leaves the text as it was,
    // the next read shows the frequency with the new sign.
    auto* demod = dynamic_cast<emu::RegisterDevice16*>(installed.value()->bus().device(0xD2));
    ASSERT_NE(demod, nullptr);
    window->control<ctl::TzGradBtn>("OffsetSignBtn")->SetCaption("+");
    demod->refuseAccessTo(window->chips.pathRegister(r::CFR2));
    pass();
    EXPECT_EQ(text("StFreqReal"), shown);
    demod->refuseAccessTo(-1);
    pass();
    EXPECT_NEAR(text("StFreqReal").chopped(4).toLongLong(), 1'180'000 - 9'750'000, 5);
}

// The carrier of two programs, a red picture with its tone on PIDs 256/257 and a blue one on
// 512/513: the analysis puts their names on the program buttons, each button plays its
// program, and the PID edits play the video of one with the audio of the other.
TEST_F(WindowRoad, TheProgramsOfACarrierPlayWhenChosen) {
    REQUIRE_FIXTURE("two_colours.ts");
    qputenv("VARKENDALE_AUDIO_SINK", "fakesink");
    struct SinkBack {
        ~SinkBack() { qunsetenv("VARKENDALE_AUDIO_SINK"); }
    } sinkBack;
    open("board5.box", "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + testdata::fixture("two_colours.ts") + "\n");
    startReader();
    setItem("DVBmodeRg", 1);
    tuneTo(1180000, "01500");
    ASSERT_GT(passUntil([&] { return locked() && lit("LedTSDataPresent"); }), 0);

    // Passes in real time, the window's timers running (the stream arrives at its own pace).
    const auto livePassUntil = [&](const std::function<bool()>& done, int limit) {
        return passUntil(
            [&] {
                playtest::pumpFor(100);
                return done();
            },
            limit);
    };
    // The analysis started by the lock lists both programs with their service names.
    auto* autoPid = window->control<app::ImageButton>("AutoPIDbtn");
    ASSERT_GT(livePassUntil([&] { return !autoPid->isOn(); }, 60), 0);
    const auto button = [&](const char* name) { return window->control<ctl::TzGradBtn>(name); };
    EXPECT_EQ(button("program1Btn")->Caption(), "Red TV");
    EXPECT_EQ(button("program2Btn")->Caption(), "Blue TV");
    EXPECT_TRUE(button("program2Btn")->isEnabled());

    // Live passes until the panel has shown `frames` new frames and the sound output `buffers`
    // new buffers.
    const auto playFor = [&](uint64_t frames, uint64_t buffers) {
        const uint64_t frames0 = window->pnlVideo->framesReceived();
        const uint64_t buffers0 = stream::playbackStats().audioBuffers;
        return livePassUntil(
            [&] {
                return window->pnlVideo->framesReceived() >= frames0 + frames &&
                       stream::playbackStats().audioBuffers >= buffers0 + buffers;
            },
            100);
    };
    // The colour in the middle of the picture shown.
    const auto centre = [&] {
        const QImage frame = window->pnlVideo->currentFrame();
        return frame.isNull() ? QRgb(0) : frame.pixel(frame.width() / 2, frame.height() / 2);
    };
    const auto label = [&](const char* name) { return window->control<QLabel>(name)->text(); };

    const struct {
        const char* button;  // empty: the PIDs typed
        const char* videoPid;
        const char* audioPid;
        QRgb colour;
        const char* name;
        const char* provider;
    } cases[] = {{"program2Btn", "00512", "00513", qRgb(0, 0, 255), "Blue TV", "Blue House"},
                 {"program1Btn", "00256", "00257", qRgb(255, 0, 0), "Red TV", "Red House"},
                 {"", "00512", "00257", qRgb(0, 0, 255), "Red TV", "Red House"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.videoPid + "/" + c.audioPid);
        if (*c.button) {
            button(c.button)->Click();
        } else {
            type("mskVideoPid", QString::fromLatin1(c.videoPid));
            type("mskAudioPid", QString::fromLatin1(c.audioPid));
        }
        EXPECT_EQ(text("mskVideoPid"), c.videoPid);
        EXPECT_EQ(text("mskAudioPid"), c.audioPid);
        EXPECT_EQ(label("ProgramRcvTxt"), c.name);
        EXPECT_EQ(label("ProviderTxt"), c.provider);
        const uint64_t audioPackets = stream::playbackStats().selector.audioPackets;
        ASSERT_GT(playFor(25, 10), 0) << stream::playbackStats().notice.toStdString() << " "
                                      << stream::playbackStats().lastError.toStdString();
        const stream::PlaybackStats s = stream::playbackStats();
        EXPECT_EQ(s.videoPid, QString::fromLatin1(c.videoPid).toInt());
        EXPECT_EQ(s.audioPid, QString::fromLatin1(c.audioPid).toInt());
        EXPECT_GT(s.selector.audioPackets, audioPackets);
        EXPECT_TRUE(playtest::nearColour(centre(), c.colour)) << std::hex << centre();
    }
}
