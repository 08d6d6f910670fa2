// "Reset NIM": the module brought up again without leaving the stream dead or the LNB
// supply off behind the window's back.

#include "bringup_fixture.h"
#include "hardware/i2c_master.h"
#include "hardware/stv0910_registers.h"
#include "stream/stream_state.h"

using namespace receiver;

namespace {

const std::vector<std::string> ResetSteps{
    "stopConstellationThread", "stopReaderThread",   "enableUpdateTimer",          "restoreLnbSupply",
    "prepareFrontEnd",         "lowSymbolRateSwitch", "chooseSearchAlgorithm",      "showTunerControls",
    "demodulatorSettingsBeforeTs(reset)", "demodulatorSettingsAfterTs(reset)", "showDemodMode", "applySettingsAndPresets",
    "resumeDisplays",          "showExpertLayout",    "startReaderThread"};

}  // namespace

class ModuleReset : public BringUpTest {
protected:
    void startBoard(const std::string& file) {
        installBox(file);
        ASSERT_TRUE(startModule());
        host = RecordingHost{};
    }
};

TEST_F(ModuleReset, RunsTheWholeChainAndRestartsTheReader) {
    startBoard("board5.box");
    resetModule();
    EXPECT_EQ(host.calls, ResetSteps);
    EXPECT_EQ(chips().BoardType, 5);
    EXPECT_EQ(streamState.SymbolRateKs.load(), 4'000);  // SymbolRate 4000000 S/s
    EXPECT_TRUE(host.memo.contains("STV0910 init OK"));
    EXPECT_TRUE(host.memo.contains("STV6120 init OK"));
    EXPECT_EQ(host.memo.count(QString(70, QLatin1Char('x'))), 2);  // before the tuner probe and the LNA probe
    // The LNAs are looked for before the tuner is initialised.
    const qsizetype lnaProbe = host.memo.indexOf("           ------ LNA booster detection ------");
    ASSERT_GE(lnaProbe, 0);
    EXPECT_EQ(host.memo.mid(lnaProbe, 3),
              (QStringList{"           ------ LNA booster detection ------", "LNA not found ", "STV6120 init OK"}));
}

TEST_F(ModuleReset, TheLnbSupplyIsRestoredAfterTheLastResetPulse) {
    startBoard("board6.box");
    auto& d = demodModel();
    const int resetsBefore = d.resetCount();
    int resetsAtRestore = -1;
    host.onCall = [&](const std::string& name) {
        if (name == "restoreLnbSupply") {
            resetsAtRestore = d.resetCount();
            hw::WriteGpioHigh(link(), 0x90, false, true);  // 18 V, as the window shows it
        }
    };
    resetModule();
    d.select(false);                              // let the chip see the last ACBUS writes
    EXPECT_EQ(d.resetCount(), resetsBefore + 2);  // the button's pulse and the detection's
    EXPECT_EQ(resetsAtRestore, d.resetCount());
    EXPECT_EQ(box->engine().acbusValue() & 0x91, 0x91);  // supply on, 18 V, module out of reset
}

TEST_F(ModuleReset, ReloadsTheModuleAfterItsReset) {
    startBoard("board6.box");
    auto& d = demodModel();
    d.setReg(hw::stv0910::P2_TSSTATEM, 0x55);
    d.setReg(hw::stv0910::P2_MODCODLST4, 0x00);
    resetModule();
    EXPECT_EQ(d.reg(hw::stv0910::P2_TSSTATEM), 0xB0);    // TS output set up again
    EXPECT_EQ(d.reg(hw::stv0910::P2_MODCODLST4), 0xFF);  // from the list
    EXPECT_EQ(chips().BoardType, 6);  // the LNAs found again
    EXPECT_TRUE(host.memo.contains("LNA found by reading in register0 the value : 32"));  // as initialised
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "setNimName"), 0);
}

TEST_F(ModuleReset, StopsOnlyWhenTheReaderCannotBeStopped) {
    startBoard("board1.box");
    host.readerStops = false;
    box->resetCounters();
    resetModule();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"stopConstellationThread", "stopReaderThread"}));
    EXPECT_EQ(box->counters().writes, 0u);

    // A module gone silent: every step fails, the chain still runs to its end. The write
    // test still runs at the address found before, and says that it failed.
    host = RecordingHost{};
    box->bus().setSilenced(0xD0, true);
    resetModule();
    EXPECT_EQ(host.calls, ResetSteps);
    EXPECT_TRUE(host.memo.contains("Write_register function failure"));
    EXPECT_TRUE(host.memo.contains(" problem writing freq in STV0903"));
    EXPECT_FALSE(host.memo.contains("STV0903 init OK"));
}

TEST_F(ModuleReset, CaptureLimitFollowsTheSymbolRate) {
    startBoard("board5.box");
    const struct {
        int32_t ks;
        uint16_t max;
    } cases[] = {{45'000, 9360}, {27'500, 6875}, {1'000, 250}, {3, 0}};
    for (const auto& c : cases) {
        // The presets set the symbol rate after the reset set its own.
        host.onCall = [this, &c](const std::string& name) {
            if (name == "applySettingsAndPresets")
                streamState.SymbolRateKs = c.ks;
        };
        resetModule();
        EXPECT_EQ(streamState.AnalysisMax.load(), c.max) << c.ks;
    }
    streamState.SymbolRateKs = 0;
    streamState.AnalysisMax = 0;
}
