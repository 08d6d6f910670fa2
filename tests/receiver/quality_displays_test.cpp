// The quality displays over the measurement pass on the emulated box: the C/N, the margin and
// the RF level shown for carriers across the tables' range on boards 1, 2 and 5, the error
// counters near the threshold and on a strong carrier, the constellation drawn once after each
// pass, and the figures that stay when a read fails.

#include "emulator/measurement_model.h"
#include "emulator/signal_fixture.h"
#include "hardware/demod_accessors.h"
#include "hardware/measurement_tables.h"
#include "hardware/register_io.h"
#include "hardware/stv0903_registers.h"
#include "receiver/measurement_pass.h"
#include "receiver/quality_displays.h"
#include "receiver/quality_figures.h"
#include "stream/stream_state.h"
#include "support/quality_screen.h"

#include <cmath>
#include <functional>

using receiver::Lamp;
using receiver::QualityText;
using searchdriver::DvbMode;
using searchdriver::Search;
using T = receiver::QualityText;

namespace {

struct Search2 : testsupport::QuietSearchControl {
    void SetLDPCmode() override { searchdriver::setLdpc(*chips, true); }
    void StopLDPCmode() override { searchdriver::setLdpc(*chips, false); }
    hw::ChipState* chips = nullptr;
};

// "carrier = ..." of a carrier at 1180 MHz, 2000 kS/s.
std::string carrierLine(const char* standard, const char* rate, double cn, double dbm) {
    return "carrier = 1180000, 2000, " + std::string(standard) + ", " + rate + ", " + std::to_string(cn) + ", " +
           std::to_string(dbm) + "\n";
}

}  // namespace

class QualityTest : public SignalTest {
protected:
    void TearDown() override {
        pass_.reset();
        panel_.reset();
        SignalTest::TearDown();
    }

    // The box, the module brought up, the AGC2 reference written and the search launched.
    void start(int board, const std::string& lines, DvbMode mode, uint8_t agc2Ref, uint32_t rateKs = 2000) {
        pass_.reset();
        panel_.reset();
        origin = clock.nowMicroseconds();
        install(board, lines);
        searchControl.chips = &chips();
        rx = {};
        rx.LockActionsPending = 1;
        streamState.reset();
        streamState.SymbolRateKs.store(int32_t(rateKs));
        lockState = {};
        passState = {};
        choices.DVBmodeRg = mode == DvbMode::DvbS ? receiver::DvbModeS : receiver::DvbModeS2;
        quality.Agc2Ref = agc2Ref;
        panel_.emplace(chips(), rx, streamState, lockState, choices, quality, state, screen);
        pass_.emplace(chips(), rx, streamState, passState, lockState, choices, lockScreen, searchControl, *panel_, nullptr);
        uint32_t tuned = 0;
        ASSERT_TRUE(searchdriver::bringUpAndSearch(chips(), board, searchFor(1180000, rateKs, mode), tuned));
        ASSERT_TRUE(hw::WriteAgc2Ref(chips(), agc2Ref));
        ASSERT_TRUE(hw::ReadAgc2Ref(chips(), rx.Agc2Ref));  // as the window reads it back after the write
    }

    // One pass with the drawing it queued, then the rest of its 100 ms.
    void onePass() {
        pass_->tmrUpdateTimer();
        screen.runQueued();
    }
    void tick() { passPeriod([this] { onePass(); }); }
    bool passUntil(const std::function<bool()>& done, int limit = 40) { return passPeriodsUntil([this] { onePass(); }, done, limit); }
    bool codeRateKnown() const { return screen.text(T::FecTxt) != receiver::NoFecText && !screen.text(T::FecTxt).isEmpty(); }
    double cnShownDb() const { return state.CnX10.load() / 10.0; }
    // Passes until `seconds` after the box was made (its schedule's time).
    void passUntilBoxTime(double seconds) {
        while (clock.nowMicroseconds() < origin + uint64_t(seconds * 1e6))
            tick();
    }

    uint64_t origin = 0;

    receiver::LockChoices choices;
    receiver::QualityChoices quality;
    receiver::QualityState state;
    receiver::LockState lockState;
    receiver::PassState passState;
    receiver::ReceiverState rx;
    stream::StreamState streamState;
    testsupport::QualityScreen screen;
    testsupport::LockScreen lockScreen{screen};
    Search2 searchControl;
    std::optional<testsupport::StandalonePanel> panel_;
    std::optional<receiver::MeasurementPass> pass_;
};

TEST_F(QualityTest, CnMarginAndNeededCnFollowTheCarrierAcrossTheTables) {
    // Each carrier starts strong and steps down, one C/N a second, to just above its threshold.
    // The tables step 0.1 dB (STV0910 below 15 dB) to 1 dB (above 15 dB); the C/N lies within
    // 0.2 dB of the carrier's or, where the table is coarser, within half its step.
    struct Case {
        int board;
        const char* standard;
        const char* rate;
        uint8_t agc2Ref;
        double required;
        std::vector<double> cn;
        double tolerance;
    };
    const Case cases[] = {
        {5, "DVB-S2", "3/4 QPSK", 57, 4.03, {24.0, 20.0, 15.0, 12.5, 8.5, 5.0, 4.5}, 0.2},  // table B: 0.5 dB steps
        {5, "DVB-S2", "3/4 QPSK", 87, 4.03, {20.0, 14.6, 9.9, 4.2}, 0.2},
        {5, "DVB-S2", "2/3 8PSK", 87, 6.62, {22.0, 13.4, 7.9, 6.8}, 0.2},
        {5, "DVB-S2", "3/4 16APSK", 87, 10.21, {25.0, 14.2, 11.1, 10.4}, 0.2},
        {5, "DVB-S2", "4/5 32APSK", 87, 13.64, {30.0, 20.0, 14.9, 13.9}, 0.2},
        {5, "DVB-S", "3/4", 56, 4.2, {21.0, 14.7, 8.3, 4.5}, 0.2},
        {1, "DVB-S2", "3/4 QPSK", 87, 4.03, {22.0, 17.0, 12.5, 7.0, 4.5}, 0.2},
        {1, "DVB-S2", "2/3 8PSK", 56, 6.62, {20.0, 11.2, 7.4}, 0.5},
        {1, "DVB-S", "1/2", 56, 1.7, {20.0, 13.0, 6.5, 2.0}, 0.2},
        {1, "DVB-S", "7/8", 87, 5.8, {16.3, 9.4, 6.1}, 0.5},
        {2, "DVB-S2", "9/10 QPSK", 87, 6.42, {21.0, 15.5, 8.0, 6.7}, 0.5},
        {2, "DVB-S", "2/3", 211, 3.3, {18.0, 10.0, 3.5}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "board " << c.board << " " << c.standard << " " << c.rate << " ref " << int(c.agc2Ref));
        std::string lines = carrierLine(c.standard, c.rate, c.cn.front(), -50);
        for (size_t k = 1; k < c.cn.size(); ++k)
            lines += "schedule = " + std::to_string(k + 1) + ", 1, " + std::to_string(c.cn[k]) + "\n";
        const bool s2 = std::string(c.standard) == "DVB-S2";
        start(c.board, lines, s2 ? DvbMode::DvbS2 : DvbMode::DvbS, c.agc2Ref);
        ASSERT_TRUE(passUntil([&] { return pass_->lock().lamp(Lamp::DefinitiveLock) && codeRateKnown(); })) << screen.text(T::FecTxt).toStdString();
        const QString rate = QString::fromLatin1(c.rate);
        EXPECT_TRUE(screen.text(T::FecTxt).startsWith(rate)) << screen.text(T::FecTxt).toStdString();
        EXPECT_NEAR(rx.CnNeeded, c.required, 0.005);
        for (size_t k = 0; k < c.cn.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "C/N " << c.cn[k]);
            // Passes until the middle of the step's second.
            passUntilBoxTime(double(k) + 1.5);
            ASSERT_TRUE(pass_->lock().lamp(Lamp::DefinitiveLock));
            EXPECT_NEAR(cnShownDb(), c.cn[k], c.tolerance);
            EXPECT_EQ(screen.text(T::ReportTxt), receiver::marginText(cnShownDb(), rx.CnNeeded));
            EXPECT_TRUE(screen.shown[size_t(T::ReportTxt)]);
            EXPECT_TRUE(screen.shown[size_t(T::CNneededTxt)]);
            EXPECT_FALSE(screen.shown[size_t(T::CNbadIcon)]);
            EXPECT_NEAR(panel_->cnShown(), s2 ? cnShownDb() : std::nearbyint(cnShownDb()), 1e-9);
        }
    }
}

// The DVB-S2 C/N of the STV0903 boards is corrected by the AGC2 reference the chip holds, not
// by where the slider stands.
TEST_F(QualityTest, Dvbs2CnCorrectionFollowsTheReferenceReadBack) {
    const struct {
        uint8_t chip, slider;
    } cases[] = {{87, 56}, {56, 87}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chip " << int(c.chip) << ", slider " << int(c.slider));
        // Below 1 MS/s the chip reads 1.07 times high at reference 87.
        start(1, "carrier = 1180000, 800, DVB-S2, 3/4 QPSK, 12.5, -50\n", DvbMode::DvbS2, c.chip, 800);
        quality.Agc2Ref = c.slider;
        ASSERT_TRUE(passUntil([&] { return pass_->lock().lamp(Lamp::DefinitiveLock) && codeRateKnown(); }));
        passUntilBoxTime(1.5);
        EXPECT_NEAR(cnShownDb(), 12.5, 0.3);
    }
}

TEST_F(QualityTest, RfLevelFollowsTheCarrierWithinTheTableStep) {
    // Down to the AGC1 table's last row the level comes from AGC1; below it the AGC2 gain adds.
    const int boards[] = {1, 2, 5};
    const double levels[] = {-20, -38, -55, -62, -70};
    for (int board : boards)
        for (double dbm : levels) {
            SCOPED_TRACE(testing::Message() << "board " << board << " " << dbm << " dBm");
            start(board, carrierLine("DVB-S2", "1/2 QPSK", 12, dbm), DvbMode::DvbS2, 87);
            ASSERT_TRUE(passUntil([&] { return pass_->lock().lamp(Lamp::DefinitiveLock); }));
            tick();
            EXPECT_NEAR(screen.gauges[size_t(receiver::QualityGauge::MeterLevel1)], dbm, 1.0);
            EXPECT_EQ(screen.text(T::StNiveaudBm),
                      QString::number(int(screen.gauges[size_t(receiver::QualityGauge::MeterLevel1)])) + "dBm");
        }
}

TEST_F(QualityTest, ErrorCountersRiseNearTheThresholdAndStayZeroOnAStrongCarrier) {
    const struct {
        int board;
        const char* standard;
        const char* rate;
        double required;
    } cases[] = {
        {5, "DVB-S2", "3/4 8PSK", 7.91},
        {1, "DVB-S2", "1/2 QPSK", 1.0},
        {2, "DVB-S", "3/4", 4.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "board " << c.board << " " << c.rate);
        const bool s2 = std::string(c.standard) == "DVB-S2";
        start(c.board, carrierLine(c.standard, c.rate, 20, -50) + "schedule = 3, 1, " + std::to_string(c.required + 0.3) + "\n",
              s2 ? DvbMode::DvbS2 : DvbMode::DvbS, 87);
        ASSERT_TRUE(passUntil([&] { return pass_->lock().lamp(Lamp::DefinitiveLock) && codeRateKnown(); }));
        for (int k = 0; k < 5; ++k) {
            tick();
            EXPECT_EQ(screen.text(T::NbErr1Txt), "0");
            EXPECT_EQ(screen.text(T::NbErr2Txt), "0");
            EXPECT_FALSE(screen.counterAlarm);
            if (s2) {
                EXPECT_EQ(screen.text(T::NbErr3Txt), "0");
                EXPECT_EQ(screen.text(T::GvberTxt), "0%");
            }
        }
        passUntilBoxTime(3.5);
        ASSERT_TRUE(pass_->lock().lamp(Lamp::DefinitiveLock));
        EXPECT_GT(screen.text(T::NbErr1Txt).toInt(), 0);
        EXPECT_GT(screen.text(T::NbErr2Txt).toInt(), 0);
        EXPECT_TRUE(screen.counterAlarm);
        if (s2)
            EXPECT_GT(screen.text(T::NbErr3Txt).toInt(), 0);
        else
            EXPECT_GT(screen.gauges[size_t(receiver::QualityGauge::GgVber)], 0);  // the Viterbi error rate
    }
}

TEST_F(QualityTest, ConstellationIsSampledEveryTickAndDrawnOnceAfterEachPass) {
    start(5, carrierLine("DVB-S2", "3/4 8PSK", 22, -50), DvbMode::DvbS2, 87);
    panel_->setConstellationScale(87);
    panel_->setConstellationOn(true);
    ASSERT_TRUE(passUntil([&] { return pass_->lock().lamp(Lamp::DefinitiveLock); }));
    const int draws = screen.constellationDraws;
    for (int t = 0; t < 32; ++t)
        panel_->constellationTick();
    // The pass queues one drawing; it runs once the pass has returned.
    pass_->tmrUpdateTimer();
    EXPECT_EQ(screen.queued.size(), 1u);
    EXPECT_EQ(screen.constellationDraws, draws);
    screen.runQueued();
    EXPECT_EQ(screen.constellationDraws, draws + 1);

    // Eight clusters on the circle at 80 % of the panel's half-width, one every 45 degrees.
    const QImage& image = screen.constellation;
    ASSERT_EQ(image.size(), QSize(119, 119));
    std::array<int, 8> hits{};
    int yellow = 0, onRing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == receiver::ConstellPointColour) {
                ++yellow;
                const double dx = x - 59, dy = y - 59;
                const double r = std::hypot(dx, dy);
                if (std::abs(r - 46.4) > 5)
                    continue;
                ++onRing;
                const double a = std::atan2(-dy, dx);
                const int sector = int(std::lround(a / (M_PI / 4)) + 8) % 8;
                if (std::abs(a - sector * M_PI / 4) < 0.2 || std::abs(a - sector * M_PI / 4 + 2 * M_PI) < 0.2 ||
                    std::abs(a - sector * M_PI / 4 - 2 * M_PI) < 0.2)
                    ++hits[size_t(sector)];
            }
    EXPECT_GT(onRing, yellow * 85 / 100);
    for (int h : hits)
        EXPECT_GT(h, 0);
    // The table the report sends holds the last tick's samples.
    EXPECT_NE(state.constellation.ConstellI[0].load() | state.constellation.ConstellQ[0].load(), 0);

    // Switched off, nothing more is drawn.
    panel_->setConstellationOn(false);
    tick();
    EXPECT_EQ(screen.constellationDraws, draws + 1);
}

TEST_F(QualityTest, NoCodeRateShowsDashesAndAFullGauge) {
    // The carrier lies outside the tuned band: no lock.
    start(5, "carrier = 1300000, 2000, DVB-S2, 3/4 QPSK, 12, -50\n", DvbMode::DvbS2, 87);
    tick();  // searching
    EXPECT_EQ(screen.text(T::FecTxt), receiver::NoFecText);
    EXPECT_EQ(screen.text(T::NbErr1Txt), "----");
    EXPECT_EQ(screen.text(T::NbErr3Txt), "----");
    EXPECT_DOUBLE_EQ(screen.gauges[size_t(receiver::QualityGauge::GgVber)], 100);
    EXPECT_FALSE(screen.shown[size_t(T::ReportTxt)]);
    EXPECT_FALSE(screen.shown[size_t(T::CNmustbeTxt)]);

    // Without a carrier the symbols are a cloud about the centre.
    for (int t = 0; t < 32; ++t)
        panel_->constellationTick();
    double sum = 0, spread = 0;
    for (size_t k = 1; k <= receiver::ConstellRingSize; ++k) {
        sum += state.constellation.ConstellRing[k].x();
        spread += std::abs(state.constellation.ConstellRing[k].x());
    }
    EXPECT_NEAR(sum / receiver::ConstellRingSize, 0, 2);
    EXPECT_GT(spread / receiver::ConstellRingSize, 5);
}

TEST_F(QualityTest, AFailedAgc1ReadLeavesTheLevelShown) {
    start(5, carrierLine("DVB-S2", "3/4 QPSK", 12, -40), DvbMode::DvbS2, 87);
    ASSERT_TRUE(passUntil([&] { return pass_->lock().lamp(Lamp::DefinitiveLock); }));
    EXPECT_EQ(screen.text(T::StNiveaudBm), "-40dBm");
    emu::demodulatorOf(*box)->refuseAccessTo(chips().pathRegister(hw::stv0903::AGCIQIN1));
    tick();
    EXPECT_EQ(screen.text(T::StNiveaudBm), "-40dBm");  // not "0dBm" of a level never read
}

TEST_F(QualityTest, AtLockTheModcodPresetsThePllAndTheTraceAndBitRateFollow) {
    start(5, carrierLine("DVB-S2", "3/4 8PSK", 14, -50), DvbMode::DvbS2, 87);
    choices.PanelReglages = true;
    quality.ExpertOnOff = true;
    rx.TsBitrateReset = 1;
    ASSERT_TRUE(passUntil([&] { return codeRateKnown() && pass_->lock().lamp(Lamp::TsDataPresent); }));
    tick();
    using S = receiver::QualitySlider;
    // ACLC of the set-up list (0x2B): p = 11; 8PSK at 2 MS/s.
    EXPECT_EQ(screen.sliders[size_t(S::TBarPllcorrQPSK)], 11);
    EXPECT_EQ(screen.sliders[size_t(S::TBarPllcorrQPSK2)], 10);
    EXPECT_EQ(screen.sliders[size_t(S::TBarPllcorr8PSK)], 8);
    EXPECT_EQ(screen.sliderMoves[size_t(S::TBarPllcorr16APSK)], 0);
    EXPECT_EQ(screen.text(T::FecTxt), "3/4 8PSK_L35");
    EXPECT_EQ(screen.text(T::CNneededTxt), "7.91 dB");
    EXPECT_EQ(screen.text(T::SRtrouveTxt), "2000 kS/s");
    EXPECT_EQ(screen.text(T::CarrierWidthTxt), "2700 Khz");
    // The bit-rate registers were cleared once; the rate is read back.
    EXPECT_EQ(rx.TsBitrateReset, 0);
    EXPECT_GT(screen.text(T::BitRateTxt).toUInt(), 4'000'000u);

    // The trace: the offset at lock lies on the centre line, at the bottom row.
    ASSERT_GT(screen.traceDraws, 0);
    ASSERT_EQ(screen.trace.size(), QSize(364, 130));
    EXPECT_EQ(rx.CarrierOffset, rx.DeviationTarget);
    EXPECT_EQ(screen.trace.pixelColor(182, 129), receiver::ConstellPointColour);
    EXPECT_GT(state.trace.TraceCount, 1);
}
