// Every road of the window reaches what it calls: the hooks of the window's parts are all filled
// when it is made (the window refuses to be made otherwise, naming the hook); "Reset NIM" gives
// back the displays, the LNB supply and the lock, builds the playback graph once and waits for the
// reader only at its stop; the settings load reaches the chip, the recording name and the window's
// place; the crossed TS outputs, the PLL-correction boxes, a memory of a wide-scan lock, the timing
// text and the entries that retune once, each driven through the window's controls on the
// emulated box.

#include "app/panels/main_panels.h"
#include "app/panels/movable_panels.h"
#include "app/quality_glue.h"
#include "app/reports_glue.h"
#include "controls/flat_check_box.h"
#include "controls/led.h"
#include "controls/rocker_switch.h"
#include "emulator/box_state.h"
#include "emulator/signal_fixture.h"
#include "hardware/register_io.h"
#include "hardware/stv0903_registers.h"
#include "hardware/transfer_trace.h"
#include "reports/remote_message.h"
#include "stream/graph_files.h"
#include "stream/playback_graph.h"
#include "stream/ts_recording.h"
#include "support/i2c_trace.h"
#include "support/window_road.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>

namespace {

constexpr uint16_t TsGeneral = 0xF630;  // the STV0910's TS output routing

std::string presetCarrier(const std::string& ts) { return "carrier = 1255000, 250, DVB-S, 1/2, 10, -50, " + ts + "\n"; }

}  // namespace

class WindowWiring : public WindowRoad {
protected:
    app::QualityGlue& quality() { return dynamic_cast<app::QualityGlue&>(*window->qualityDisplays); }
    int lnbVolts() { return emu::boxState(**installed).lnbA; }
    uint8_t demodRegister(uint8_t address, uint16_t reg) {
        uint8_t v = 0;
        EXPECT_TRUE(hw::ReadDemodRegister(window->link, address, reg, v));
        return v;
    }
};

TEST_F(WindowWiring, EveryHookOfTheWindowIsFilledWhenItIsMade) {
    open("board5.box", "");
    EXPECT_EQ(window->unfilledHooks(), QStringList());
}

TEST_F(WindowWiring, ResetNimGivesBackTheDisplaysTheLnbSupplyAndTheLock) {
    const std::string ts = streamFile("window_wiring.ts", 700);
    openLikeTheProgram("board5.box", presetCarrier(ts), "");
    ASSERT_GT(passUntil([&] { return locked(); }), 0);
    window->control<app::RadioGroup>("RgLNB")->setItemIndex(1);  // 13 V
    ASSERT_EQ(lnbVolts(), 13);
    ASSERT_GT(constellationPoints(), 20);

    window->PanelQuit->ResetNIM()->Click();
    EXPECT_EQ(lnbVolts(), 13);
    EXPECT_TRUE(quality().panel().constellationOn());
    EXPECT_TRUE(window->control<QTimer>("tmrUpdate")->isActive());
    EXPECT_NE(stream::TsReader(), nullptr);
    EXPECT_EQ(window->control<app::ImageButton>("ExpertOnOff")->tag(), 1);
    ASSERT_GT(passUntil([&] { return locked(); }), 0) << text("DemodStateTxt").toStdString();
    EXPECT_GT(constellationPoints(), 20);
}

namespace {

// The waits of the test's own thread (the GUI thread) on the window's clock, of `atLeastUs` or more.
class WaitLog : public platform::Clock {
public:
    WaitLog(platform::Clock& inner, uint64_t atLeastUs) : inner_(inner), atLeastUs_(atLeastUs) {}
    uint64_t nowMicroseconds() override { return inner_.nowMicroseconds(); }
    void sleepMicroseconds(uint64_t us) override {
        if (us >= atLeastUs_ && std::this_thread::get_id() == owner_)
            waits.push_back(us);
        inner_.sleepMicroseconds(us);
    }
    std::vector<uint64_t> waits;

private:
    platform::Clock& inner_;
    const uint64_t atLeastUs_;
    const std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace

// Reset NIM retunes ten times over with the reader stopped: the playback graph is built once,
// for the carrier it ends on, and the reader, stopped with its wait of half a second at the
// start, comes back at the end without another.
TEST_F(WindowWiring, ResetNimBuildsTheGraphOnceAndWaitsForTheReaderOnlyAtItsStop) {
    const std::string ts = streamFile("window_wiring.ts", 700);
    openLikeTheProgram("board5.box", presetCarrier(ts), "");
    ASSERT_GT(passUntil([&] { return locked(); }), 0);
    ASSERT_TRUE(stream::PlaybackGraphExists());
    const uint64_t builds = stream::playbackGraphBuilds();
    WaitLog log(clock, 500'000);
    {
        const platform::ScopedClock logged(log);
        window->PanelQuit->ResetNIM()->Click();
    }
    EXPECT_EQ(stream::playbackGraphBuilds() - builds, 1u);
    EXPECT_TRUE(window->control<ctl::TzLed>("LedGraphe")->Enabled());
    EXPECT_EQ(stream::playbackStats().fileName,
              stream::graphFileName(window->playback.VideoCodec, window->playback.AudioCodec));
    EXPECT_EQ(log.waits, std::vector<uint64_t>{500'000});
    EXPECT_NE(stream::TsReader(), nullptr);
    EXPECT_GT(passUntil([&] { return locked(); }), 0);
}

namespace {

using Access = std::pair<char, uint16_t>;
namespace r = hw::stv0903;
constexpr uint16_t p2(uint16_t path1) { return uint16_t(path1 - 0x200); }

// The demodulator accesses (board 5, at 0xD2) of what `action` does on the bus.
std::vector<Access> traced(const std::function<void()>& action) {
    const std::string path = ::testing::TempDir() + "window_wiring_trace.txt";
    std::remove(path.c_str());
    hw::setChannelATraceFile(path);
    action();
    hw::setChannelATraceFile("");
    std::vector<Access> accesses = testsupport::decodeTrace(path, 0xD2);
    std::remove(path.c_str());
    return accesses;
}
size_t first(const std::vector<Access>& a, Access x) { return size_t(std::find(a.begin(), a.end(), x) - a.begin()); }
size_t last(const std::vector<Access>& a, Access x) {
    const auto it = std::find(a.rbegin(), a.rend(), x);
    return it == a.rend() ? a.size() : size_t(a.rend() - it - 1);
}
size_t count(const std::vector<Access>& a, Access x) { return size_t(std::count(a.begin(), a.end(), x)); }

}  // namespace

TEST_F(WindowWiring, TheStartUpSetsTheErrorCountersRightAfterTheTsOutput) {
    std::vector<Access> a;
    const auto start = [&] {
        installed.emplace(testsupport::describedBox(testsupport::fileText(boxFilePath("board5.box"))));
        window.emplace();
        a = traced([&] { ASSERT_TRUE(window->FormCreate({})); });
    };
    start();
    // Step 22: the TS output set-up and its FIFO pulse, then the error counters.
    const std::vector<Access> tsThenCounters{{'W', p2(r::TSCFGM)}, {'W', p2(r::TSCFGH)}, {'W', p2(r::TSSTATEM)},
                                             {'R', p2(r::TSCFGH)}, {'W', p2(r::TSCFGH)}, {'W', p2(r::TSCFGH)},
                                             {'W', p2(r::TSCFGH)}, {'W', p2(r::ERRCTRL1)}};
    EXPECT_NE(std::search(a.begin(), a.end(), tsThenCounters.begin(), tsThenCounters.end()), a.end());
    // Step 25: the demodulator's search mode read and shown once the stations are read.
    EXPECT_GT(last(a, {'R', p2(r::DMDISTATE)}), last(a, {'W', p2(r::DMDISTATE)}));
}

TEST_F(WindowWiring, TheSettingsLoadReadsAndWritesInItsSteps) {
    const std::string ts = streamFile("window_wiring.ts", 700);
    openLikeTheProgram("board5.box", presetCarrier(ts), "[buttons]\nTS=1\nBBgainAuto_switch=6\n");
    ASSERT_GT(passUntil([&] { return locked(); }), 0);
    ASSERT_GT(constellationPoints(), 20);
    const std::vector<Access> a = traced([&] { window->control<ctl::TzGradBtn>("zGradBtn2")->OnClick(); });  // ReInit
    // Step 9 crosses the outputs, step 26 again after the board's baseband gain.
    EXPECT_EQ(count(a, {'W', TsGeneral}), 2u);
    EXPECT_EQ(demodRegister(0xD2, TsGeneral), 10);
    // Step 25 reads the timing-lock levels before step 28 programs the symbol rate.
    EXPECT_LT(first(a, {'R', p2(r::TMGTHRISE)}), first(a, {'W', p2(r::SFRINIT1)}));
    // Step 33 reads the derotator set-up after step 32's search launch.
    EXPECT_GT(last(a, {'R', p2(r::CAR2CFG)}), last(a, {'W', p2(r::DMDISTATE)}));
    // Step 24 empties the constellation ring.
    const receiver::ConstellationState& c = quality().qualityState().constellation;
    EXPECT_EQ(c.ConstellIndex, 0);
    EXPECT_TRUE(std::all_of(c.ConstellRing.begin(), c.ConstellRing.end(), [](QPoint p) { return p.isNull(); }));
}

TEST_F(WindowWiring, TheCrossedTsOutputsReachTheChip) {
    open("board5.box", "");
    ASSERT_EQ(demodRegister(0xD2, TsGeneral), 8);
    // The operator switches it with the space bar.
    auto* crossed = window->control<ctl::TzcCustomOnOff>("TScroiseBtn");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(crossed, &press);
    QCoreApplication::sendEvent(crossed, &release);
    ASSERT_TRUE(crossed->SwitchOn());
    EXPECT_EQ(demodRegister(0xD2, TsGeneral), 10);
    // "reconfig" writes it again as the switch shows it, here after it was changed behind the window's back.
    ASSERT_TRUE(hw::WriteDemodRegister(window->link, 0xD2, TsGeneral, 8));
    window->btnReconfigureClick();
    EXPECT_EQ(demodRegister(0xD2, TsGeneral), 10);
}

TEST_F(WindowWiring, EachPllCorrectionBoxAppliesTheSymbolRate) {
    open("board5.box", "");
    for (const char* name : {"autoPllCorrQPSK", "AutoPllCorrQPSK2", "Autopllcorr8PSK", "AutopllcorrAPSK"}) {
        SCOPED_TRACE(name);
        auto* box = window->control<ctl::TzcCheckBox>(name);
        const uint32_t searches = window->receiverState.SearchCount;
        box->SetChecked(!box->Checked());
        EXPECT_EQ(window->receiverState.SearchCount, searches + 1);
    }
}

TEST_F(WindowWiring, EverySettingsLoadStartsTheReportCountsAfresh) {
    open("board5.box", "");
    const std::pair<const char*, std::function<void()>> loads[] = {
        {"ReInit", [&] { window->control<ctl::TzGradBtn>("zGradBtn2")->OnClick(); }},
        {"Reset NIM", [&] { window->PanelQuit->ResetNIM()->Click(); }},
    };
    for (const auto& [name, load] : loads) {
        SCOPED_TRACE(name);
        window->reportsGlue->webReports().state().WebErrorCount.store(7);
        window->reportsGlue->tuningMessages().inbox().MessagePending = true;
        load();
        EXPECT_EQ(window->reportsGlue->webReports().state().WebErrorCount.load(), 0);
        EXPECT_FALSE(window->reportsGlue->tuningMessages().inbox().MessagePending);
        EXPECT_EQ(window->control<QLabel>("NbWebErrTxt")->text(), "0");
    }
}

TEST_F(WindowWiring, TheWindowOpensWhereThePositionSettingsSay) {
    struct Case {
        const char* settings;
        QPoint normal;  // mode x1
        int maxiLeft;   // then "maxi"
    } cases[] = {
        {"[Position]\nXposition=300\nYPosition=120\n", {300, 120}, 0},
        {"[Position]\nXposition=300\nYPosition=120\nDualScreen=yes\n", {300, 120}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        openLikeTheProgram("board5.box", "", std::string("[buttons]\nVideo_mode=1\n") + c.settings);
        EXPECT_EQ(window->pos(), c.normal);
        setItem("RgAffichage", 2);  // maxi
        EXPECT_EQ(window->x(), c.maxiLeft);
    }
}

TEST_F(WindowWiring, TheTimingStatusIsTheHintOfItsLamp) {
    open("board5.box", "");
    pass();
    EXPECT_EQ(control("LedTimingLock")["hint"].toString(), "timing no locked");
    const std::string ts = streamFile("window_wiring.ts", 700);
    openLikeTheProgram("board5.box", presetCarrier(ts), "");
    ASSERT_GT(passUntil([&] { return locked(); }), 0);
    EXPECT_EQ(control("LedTimingLock")["hint"].toString(), "timing locked");
}

TEST_F(WindowWiring, ARecordingIsNamedByTheCallsign) {
    const std::string ts = streamFile("window_wiring.ts", 700);
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    openLikeTheProgram("board5.box", presetCarrier(ts), "[WebMonitoring]\nOM_ID=F6ABC\n");
    window->PanelDecodage->RecordOnOffBtn()->setTag(1);
    const int passes = passUntil([&] { return stream::RecordFileOpen(); });
    const QString name = QFileInfo(stream::RecordFilePath()).fileName();
    window->PanelDecodage->RecordOnOffBtn()->setTag(0);
    pass();
    QDir::setCurrent(previous);
    ASSERT_GT(passes, 0);
    EXPECT_TRUE(name.startsWith("F6ABC_")) << name.toStdString();
}

TEST_F(WindowWiring, AMemoryOfAWideScanLockKeepsTheRateFoundAndLocksAgain) {
    const std::string ts = streamFile("window_wiring.ts", 700);
    open("board5.box", "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + ts + "\n");
    setItem("DVBmodeRg", 1);
    window->control<ctl::TzcCheckBox>("WideSRScan")->SetChecked(true);
    tuneTo(1180000, "01400");
    ASSERT_GT(passUntil([&] { return locked() && lit("LedTimingLock"); }), 0);
    window->control<ctl::TzGradBtn>("M1writeBtn")->Click();
    EXPECT_EQ(window->settingsGlue->memory(1).SR, "01500");
    EXPECT_EQ(window->settingsGlue->memory(1).widescan, "no");

    tuneTo(1400000, "27500");
    ASSERT_EQ(passUntil([&] { return locked(); }, 10), 0);
    window->control<ctl::TzGradBtn>("M1setupBtn")->Click();
    EXPECT_EQ(text("mskSymbolRate"), "01500");
    EXPECT_FALSE(window->control<ctl::TzcCheckBox>("WideSRScan")->Checked());
    EXPECT_GT(passUntil([&] { return locked(); }), 0);
}

// The window shown and active, with the focus where an operator's click would put it.
class WindowEntries : public WindowWiring {
protected:
    void SetUp() override {
        open("board5.box", "");
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.operator->());
        QCoreApplication::processEvents();
    }
    QLineEdit* edit(const char* name) { return window->control<QLineEdit>(name); }
    // Typed as an operator types: the focus in the edit, the text replaced by keys.
    void typeKeys(const char* name, const QString& text) {
        QLineEdit* e = edit(name);
        e->setFocus(Qt::MouseFocusReason);
        e->selectAll();
        for (const QChar ch : text) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(e, &key);
        }
    }
    void pressEnter(const char* name) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(edit(name), &enter);
        QCoreApplication::processEvents();
    }
    uint32_t searches() const { return window->receiverState.SearchCount; }
};

TEST_F(WindowEntries, EnterRetunesOnceAndTheFocusMovesOn) {
    const std::pair<const char*, const char*> entries[] = {
        {"mskFrequency", "01180000"}, {"MskLNBOffset", "00000000"}, {"mskSymbolRate", "01500"}};
    for (const auto& [name, typed] : entries) {
        SCOPED_TRACE(name);
        typeKeys(name, typed);
        const uint32_t before = searches();
        pressEnter(name);
        EXPECT_EQ(searches(), before + 1);
        EXPECT_EQ(QApplication::focusWidget(), window->control<QWidget>("AutoPIDbtn"));
    }
}

TEST_F(WindowEntries, LeavingAnEntryAppliesItOnlyForAnotherControlOfTheWindow) {
    struct Case {
        const char* how;
        std::function<void()> leave;
        int retunes;
    } cases[] = {
        {"tab to another control", [&] { window->control<QWidget>("AutoPIDbtn")->setFocus(Qt::TabFocusReason); }, 1},
        {"window deactivated",
         [&] {
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QCoreApplication::sendEvent(edit("mskFrequency"), &out);
         },
         0},
        {"pop-up menu",
         [&] {
             QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
             QCoreApplication::sendEvent(edit("mskFrequency"), &out);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        typeKeys("mskFrequency", "01180000");
        const uint32_t before = searches();
        c.leave();
        QCoreApplication::processEvents();
        EXPECT_EQ(searches(), before + uint32_t(c.retunes));
    }
}

TEST_F(WindowEntries, ClosingTheBandPanelLeavesNoRetuneForTheNextClick) {
    // A band channel with the LNB offset below it, chosen on the panel, which is then closed.
    window->control<ctl::TzcCheckBox>("KeepItcheckbox")->SetChecked(true);
    edit("MskLNBOffset")->setText("09750000");
    if (window->control<ctl::TzGradBtn>("OffsetSignBtn")->Caption() != "-")
        window->control<ctl::TzGradBtn>("OffsetSignBtn")->SetCaption("-");
    window->OscarPanel->show();
    const auto click = [](QWidget* w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QCoreApplication::sendEvent(w, &release);
        QCoreApplication::processEvents();
    };
    uint32_t before = searches();
    click(window->control<QWidget>("F61"));
    ASSERT_EQ(searches(), before + 1);
    click(window->control<QWidget>("CloseOscar100Btn"));
    ASSERT_FALSE(window->OscarPanel->isVisible());
    // The next click anywhere.
    before = searches();
    window->control<QWidget>("AutoPIDbtn")->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(searches(), before);
}
