// The shut-down on the emulated box as channel A's trace shows it: indicators and LNB supplies
// off, the module's reset pulse, both channels closed, in that order and once; a bridge that
// stops answering does not hold the end up.

#include "app/control_widgets.h"
#include "app/main_window.h"
#include "app/panels/main_panels.h"
#include "controls/led.h"
#include "emulator/box_factory.h"
#include "hardware/i2c_master.h"
#include "hardware/transfer_trace.h"
#include "platform/clock.h"
#include "stream/graph_worker.h"
#include "stream/ts_reader.h"
#include "stream/ts_recording.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <future>

namespace {

const char* const PlusBoard5 =
    "board = 5\nacbus = 0x04\ndevice = Varkendaler A\ndevice = Varkendaler B\n";
const char* const Pro2Board7 =
    "board = 7\nacbus = 0x00\nadbus7 = 0\ndevice = Varkendaler_Pro_TS2 A\ndevice = Varkendaler_Pro_TS2 B\n";

std::vector<std::vector<std::string>> traceLines(const std::string& path) {
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        lines.push_back(w);
    }
    return lines;
}

uint8_t byteAt(const std::vector<std::string>& line, size_t i) {
    return static_cast<uint8_t>(std::stoul(line.at(i), nullptr, 16));
}

// A written pin command: W <command> <value> <direction>.
bool pinWrite(const std::vector<std::string>& l, uint8_t command) {
    return l.size() == 4 && l[0] == "W" && byteAt(l, 1) == command;
}

struct Step {
    const char* what;
    std::function<bool(const std::vector<std::string>&)> matches;
};

// The line index of each step, found in order (-1 from the first one missing on).
std::vector<int> findInOrder(const std::vector<std::vector<std::string>>& lines, const std::vector<Step>& steps) {
    std::vector<int> at;
    size_t from = 0;
    for (const Step& s : steps) {
        int found = -1;
        for (size_t i = from; i < lines.size(); ++i)
            if (s.matches(lines[i])) {
                found = int(i);
                break;
            }
        at.push_back(found);
        if (found < 0)
            break;
        from = size_t(found) + 1;
    }
    return at;
}

const Step IndicatorsOff{"indicators off", [](const auto& l) { return pinWrite(l, 0x82) && (byteAt(l, 2) & 0x60) == 0x60; }};
const Step SupplyAOff{"socket A's supply off", [](const auto& l) { return pinWrite(l, 0x82) && (byteAt(l, 2) & 0x90) == 0; }};
const Step SupplyBOff{"socket B's supply off", [](const auto& l) { return pinWrite(l, 0x80) && (byteAt(l, 2) & 0x30) == 0; }};
const Step ResetLow{"module reset low", [](const auto& l) { return pinWrite(l, 0x82) && byteAt(l, 2) == 0x6E; }};
const Step ResetHigh{"module reset released", [](const auto& l) { return pinWrite(l, 0x82) && byteAt(l, 2) == 0x6F; }};
const Step ClosedA{"channel A closed", [](const auto& l) { return l == std::vector<std::string>{"C", "A"}; }};
const Step ClosedB{"channel B closed", [](const auto& l) { return l == std::vector<std::string>{"C", "B"}; }};

class ShutDown : public ::testing::Test {
protected:
    void SetUp() override { qputenv("VARKENDALE_AUDIO_SINK", "fakesink"); }
    void TearDown() override { qunsetenv("VARKENDALE_AUDIO_SINK"); }
    platform::VirtualClock clock;
    platform::ScopedClock useClock{clock};
    testsupport::ScopedNotifier notifier;
    // A folder of each test's own: the cases run side by side as processes of their own.
    QTemporaryDir dir;
    std::string trace = dir.filePath("trace.txt").toStdString();
};

}  // namespace

TEST_F(ShutDown, SuppliesOffThenResetThenBothChannelsClosedInOrder) {
    const struct {
        const char* box;
        bool quitButton;  // else the window's close box
        std::vector<Step> steps;
    } cases[] = {
        {PlusBoard5, true, {IndicatorsOff, SupplyAOff, ResetLow, ResetHigh, ClosedA, ClosedB}},
        {PlusBoard5, false, {IndicatorsOff, SupplyAOff, ResetLow, ResetHigh, ClosedA, ClosedB}},
        {Pro2Board7, true, {IndicatorsOff, SupplyAOff, SupplyBOff, ResetLow, ResetHigh, ClosedA, ClosedB}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + (c.quitButton ? " Quit" : " close box"));
        testsupport::InstalledBox box(testsupport::describedBox(c.box));
        TfrmMain window;
        ASSERT_TRUE(window.FormCreate({}));
        window.show();
        ASSERT_NE(stream::TsReader(), nullptr);
        // The operator has the LNBs on at 18 V.
        hw::WriteGpioHigh(window.link, 0x91, false, true);
        if (window.chips.ModelPro2)
            hw::WriteGpioLow(window.link, 0x30);
        ASSERT_EQ(box->lnbSupplies().socketA, 18);

        std::remove(trace.c_str());
        hw::setChannelATraceFile(trace);
        if (c.quitButton)
            window.btnExitClick();
        else
            window.close();
        window.FormDestroy();  // a second run changes nothing
        hw::setChannelATraceFile("");

        const auto lines = traceLines(trace);
        const std::vector<int> at = findInOrder(lines, c.steps);
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_TRUE(i < at.size() && at[i] >= 0) << "missing in order: " << c.steps[i].what;
        // The reset pulse and the closes happen once.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), ResetLow.matches), 1);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), ClosedA.matches), 1);
        EXPECT_EQ(box->lnbSupplies().socketA, 0);
        if (window.chips.ModelPro2) {
            EXPECT_EQ(box->lnbSupplies().socketB, 0);
        }
        EXPECT_EQ(window.startupState.ChannelsClosed, 1);
        EXPECT_FALSE(window.link.ChannelAOpen);
        EXPECT_FALSE(window.link.ChannelBOpen);
        EXPECT_EQ(stream::TsReader(), nullptr);
        for (const char* timer : {"tmrUpdate", "TmrConstell", "TmrAnalyseDVB"}) {
            EXPECT_FALSE(window.control<QTimer>(timer)->isActive()) << timer;
        }
    }
}

TEST_F(ShutDown, ABridgeThatStopsAnsweringIsGivenUpAfterItsFirstTimeOut) {
    testsupport::InstalledBox box(testsupport::describedBox(Pro2Board7));
    TfrmMain window;
    ASSERT_TRUE(window.FormCreate({}));
    window.show();
    box->setUnresponsive(true);

    std::remove(trace.c_str());
    hw::setChannelATraceFile(trace);
    const uint64_t start = clock.nowMicroseconds();
    QElapsedTimer wall;
    wall.start();
    window.btnExitClick();
    hw::setChannelATraceFile("");

    // The reader's 520 ms and one reply time-out of 1 s; nothing waits on the bridge after it.
    EXPECT_LT(clock.nowMicroseconds() - start, 2'000'000u);
    EXPECT_LT(wall.elapsed(), 5000);
    const auto lines = traceLines(trace);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), ResetLow.matches), 0);
    EXPECT_EQ(findInOrder(lines, {ClosedA, ClosedB}), (std::vector<int>{int(lines.size()) - 2, int(lines.size()) - 1}));
    EXPECT_EQ(window.startupState.ChannelsClosed, 1);
}

TEST_F(ShutDown, WithoutADeviceNothingTouchesTheBridge) {
    testsupport::InstalledBox box(testsupport::describedBox(PlusBoard5));
    TfrmMain window;
    ASSERT_TRUE(window.FormCreate({}));
    window.link.FtDeviceCount = 0;
    std::remove(trace.c_str());
    hw::setChannelATraceFile(trace);
    window.btnExitClick();
    hw::setChannelATraceFile("");
    EXPECT_TRUE(traceLines(trace).empty());
    EXPECT_TRUE(window.link.ChannelAOpen);  // left to the operating system
}

TEST_F(ShutDown, QuitWithARecordingOpenStopsItOnce) {
    testsupport::InstalledBox box(testsupport::describedBox(PlusBoard5));
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        TfrmMain window;
        ASSERT_TRUE(window.FormCreate({}));
        stream::SetRecordCallsign("F6XYZ");
        window.PanelDecodage->RecordOnOffBtn()->setTag(1);  // the operator arms the recording
        const std::array<uint8_t, stream::TsBlockSize> block{0x47};
        stream::RecordBlocks(window.streamState, block.data(), 1);
        ASSERT_TRUE(stream::RecordFileOpen());

        // The settings load's record switch (off) has said it once already.
        const auto stopped = [&window] { return window.Memo1->toPlainText().split('\n').count("Recording stopped."); };
        const qsizetype before = stopped();
        window.btnExitClick();
        EXPECT_FALSE(stream::RecordFileOpen());
        EXPECT_EQ(stopped(), before + 1);
        EXPECT_EQ(window.PanelDecodage->RecordOnOffBtn()->tag(), 0);
        EXPECT_FALSE(window.PanelDecodage->LedRecord()->Enabled());
    }
    QDir::setCurrent(previousDir);
    stream::SetRecordCallsign("NO CALL");
}

// A graph change that does not end (a graph whose stop hangs) holds the end of the program no
// longer than the shut-down's own bound: the worker is let go there, and nothing waits for it
// after (the program's static end among them).
TEST_F(ShutDown, AGraphChangeThatHangsIsLetGoAtTheShutDown) {
    testsupport::InstalledBox box(testsupport::describedBox(PlusBoard5));
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    {
        TfrmMain window;
        ASSERT_TRUE(window.FormCreate({}));
        stream::graphWorker().post([released] { released.wait_for(std::chrono::seconds(60)); });
        ASSERT_TRUE(stream::graphWorker().hasThread());
        window.btnExitClick();
        EXPECT_FALSE(stream::graphWorker().hasThread()) << "the end of the program would wait for the worker again";
    }
    release->set_value();  // the job let go ends on its own
}
