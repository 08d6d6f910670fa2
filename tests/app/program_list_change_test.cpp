// The program list follows the carrier received: whichever road changes the carrier, however
// soon after the change before, the buttons, Memo2 and the received program name end on the
// programs of the carrier received; tuned where no carrier is, no program of the carrier
// before stays on a button; a list shown before the SDT came takes its names when it comes.

#include "app/control_widgets.h"
#include "app/panels/main_panels.h"
#include "controls/gradient_button.h"
#include "stream/playback_support.h"
#include "support/qt_printers.h"
#include "support/window_road.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <string>

namespace {

constexpr uint32_t CarrierA = 1'255'000, CarrierB = 1'180'000, NoCarrier = 1'400'000;

class ProgramListChange : public WindowRoad {
protected:
    void SetUp() override {
        REQUIRE_FIXTURE("two_programs.ts");
        REQUIRE_FIXTURE("rare_sdt.ts");
        qputenv("VARKENDALE_AUDIO_SINK", "fakesink");
    }
    void TearDown() override {
        WindowRoad::TearDown();
        qunsetenv("VARKENDALE_AUDIO_SINK");
    }
    // Carrier A (frequency preset 1) holds "Alpha" and "Bravo"; carrier B "Heron Alpha" and
    // "Kestrel Beta", its SDT every 2 s, so that its list comes about 2 s after its lock. Both
    // DVB-S2 at 1500 kS/s.
    static std::string carrierB(uint32_t khz = CarrierB) {
        return "carrier = " + std::to_string(khz) + ", 1500, DVB-S2, 1/2 QPSK, 8, -50, " +
               testdata::fixture("rare_sdt.ts") + "\nframe = normal\npilots = off\n";
    }
    static std::string twoCarriers() {
        return "carrier = 1255000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + testdata::fixture("two_programs.ts") + "\n" +
               carrierB();
    }
    void openOnTwoCarriers() {
        openLikeTheProgram("board5.box", twoCarriers(),
                           "[SRPresetButtons]\nSR1Value=1500\n[modulation]\nDVBmode=DVBS2\n");
    }

    ctl::TzGradBtn* button(int k) {
        static const char* const names[] = {"program1Btn", "program2Btn", "program3btn",
                                            "program4btn", "program5btn", "program6btn"};
        return window->control<ctl::TzGradBtn>(names[k - 1]);
    }
    QString label(const char* name) { return window->control<QLabel>(name)->text(); }
    bool detectionOn() { return window->control<app::ImageButton>("AutoPIDbtn")->isOn(); }
    // A pass of 100 ms with the analysis timer served in real time.
    bool livePass() {
        pass();
        playtest::pumpFor(100);
        return true;
    }
    void livePasses(int ms) {
        for (int t = 0; t < ms; t += 100)
            livePass();
    }
    // Live passes until the analysis has ended with a list on the buttons.
    bool listShown(int limit = 100) {
        return passUntil(
                   [&] {
                       playtest::pumpFor(100);
                       return !detectionOn() && !button(1)->Caption().isEmpty();
                   },
                   limit) > 0;
    }
    // The list of carrier A and nothing of B: on the buttons, in Memo2 and as the program received.
    void expectCarrierA() {
        EXPECT_EQ(button(1)->Caption(), "Alpha");
        EXPECT_EQ(button(2)->Caption(), "Bravo");
        for (int k = 1; k <= 2; ++k)
            EXPECT_TRUE(button(k)->isEnabled()) << k;
        for (int k = 3; k <= 6; ++k) {
            EXPECT_EQ(button(k)->Caption(), "") << k;
            EXPECT_FALSE(button(k)->isEnabled()) << k;
        }
        const QString memo = window->Memo2->toPlainText();
        EXPECT_TRUE(memo.contains("Program1: Alpha")) << memo.toStdString();
        EXPECT_FALSE(memo.contains("Heron") || memo.contains("Station")) << memo.toStdString();
        EXPECT_EQ(label("ProgramRcvTxt"), "Alpha");
    }
};

}  // namespace

// Away to carrier B and back to A before or after B's list came, or Reset NIM clicked twice
// from B (its presets tune A): the list ends on A's programs.
TEST_F(ProgramListChange, EveryRoadBackEndsOnTheProgramsOfTheCarrierReceived) {
    const struct {
        const char* name;
        int awayMs;  // on B before the road back; -1: Reset NIM twice
    } roads[] = {{"back after 0.2 s", 200},
                 {"back after 0.5 s", 500},
                 {"back after 1.0 s", 1000},
                 {"back after 1.5 s", 1500},
                 {"Reset NIM twice", -1}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        openOnTwoCarriers();
        ASSERT_TRUE(listShown());
        tuneTo(CarrierB, "01500");
        if (road.awayMs >= 0) {
            livePasses(road.awayMs);
            tuneTo(CarrierA, "01500");
        } else {
            ASSERT_TRUE(listShown());
            ASSERT_EQ(button(1)->Caption(), "Heron Alph");
            window->PanelQuit->ResetNIM()->Click();
            livePasses(300);
            window->PanelQuit->ResetNIM()->Click();
        }
        ASSERT_TRUE(listShown()) << button(1)->Caption().toStdString();
        expectCarrierA();
        close();
    }
}

// Tuned where no carrier is: the buttons of the carrier before are emptied and off, and the
// picture size read-outs no longer give its size.
TEST_F(ProgramListChange, WhereNoCarrierIsNoProgramOfTheCarrierBeforeStays) {
    openOnTwoCarriers();
    ASSERT_TRUE(listShown());
    ASSERT_TRUE(button(1)->isEnabled());
    ASSERT_TRUE(passUntil(
                    [&] {
                        playtest::pumpFor(100);
                        return label("largeurTxt") != "????";
                    },
                    100) > 0);

    tuneTo(NoCarrier, "01500");
    livePasses(1000);
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(button(k)->Caption(), "");
        EXPECT_FALSE(button(k)->isEnabled());
    }
    EXPECT_EQ(label("largeurTxt"), "????");
    EXPECT_EQ(label("hauteurTxt"), "????");

    // Back on the carrier: its list, and its picture's size once it shows.
    tuneTo(CarrierA, "01500");
    ASSERT_TRUE(listShown());
    expectCarrierA();
    EXPECT_GT(passUntil(
                  [&] {
                      playtest::pumpFor(100);
                      return label("largeurTxt") == "64" && label("hauteurTxt") == "48";
                  },
                  100),
              0)
        << label("largeurTxt").toStdString() << " x " << label("hauteurTxt").toStdString();
}

// A carrier whose SDT comes every 2 s, with a capture for the list that spans 0.65 s of its
// stream (8PSK 9/10 at 1500 kS/s): the list is mostly shown before the SDT came, without
// names, and takes them when it comes, on the buttons, in Memo2 and as the program received.
TEST_F(ProgramListChange, AListShownBeforeTheSdtTakesItsNamesWhenItComes) {
    REQUIRE_FIXTURE("rare_sdt_8psk.ts");
    for (const char* box : {"board1.box", "board5.box", "board7.box"}) {
        SCOPED_TRACE(box);
        open(box, "carrier = 1180000, 1500, DVB-S2, 9/10 8PSK, 14, -50, " + testdata::fixture("rare_sdt_8psk.ts") +
                      "\nframe = normal\npilots = off\n");
        startReader();
        setItem("DVBmodeRg", 1);
        tuneTo(CarrierB, "01500");
        ASSERT_TRUE(listShown()) << window->Memo2->toPlainText().toStdString();
        EXPECT_EQ(button(1)->Caption(), "Heron Alph");
        EXPECT_EQ(button(2)->Caption(), "Kestrel Be");
        EXPECT_EQ(label("ProgramRcvTxt"), "Heron Alpha");
        EXPECT_EQ(label("ProviderTxt"), "Marsh");
        const QString memo = window->Memo2->toPlainText();
        EXPECT_TRUE(memo.contains("Program1: Heron Alpha") && memo.contains("Program2: Kestrel Beta"))
            << memo.toStdString();
        EXPECT_FALSE(memo.contains("Station")) << memo.toStdString();
        close();
    }
}

// A memory recalled on another carrier: its program plays, named, with program 1's button on;
// no button names a program of the carrier left (the relaunch that follows the recall may list
// the recalled carrier's own).
TEST_F(ProgramListChange, AMemoryRecalledLeavesNoProgramOfTheCarrierLeft) {
    openOnTwoCarriers();
    ASSERT_TRUE(listShown());
    button(2)->Click();
    ASSERT_EQ(label("ProgramRcvTxt"), "Bravo");
    const QString bravoVideo = window->control<QLineEdit>("mskVideoPid")->text();
    window->control<ctl::TzGradBtn>("M1writeBtn")->Click();

    tuneTo(CarrierB, "01500");
    ASSERT_TRUE(listShown());
    ASSERT_EQ(button(2)->Caption(), "Kestrel Be");
    window->control<ctl::TzGradBtn>("M1setupBtn")->Click();
    for (int t = 0; t < 30; ++t) {
        livePass();
        SCOPED_TRACE(t);
        for (int k = 1; k <= 6; ++k) {
            const QString caption = button(k)->Caption();
            EXPECT_TRUE(caption.isEmpty() || caption == "Alpha" || caption == "Bravo")
                << k << " " << caption.toStdString();
            EXPECT_EQ(button(k)->isEnabled(), !caption.isEmpty()) << k;
        }
        EXPECT_EQ(label("ProgramRcvTxt"), "Bravo");
        EXPECT_EQ(window->control<QLineEdit>("mskVideoPid")->text(), bravoVideo);
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_TRUE(button(1)->isEnabled());
}

// A relaunch finds the carrier again: its list comes again, and the program the operator chose
// on it goes on playing.
TEST_F(ProgramListChange, ARelaunchListsTheCarrierAgainAndKeepsTheProgramChosen) {
    openOnTwoCarriers();
    ASSERT_TRUE(listShown());
    button(2)->Click();
    const QString bravoVideo = window->control<QLineEdit>("mskVideoPid")->text();
    window->control<ctl::TzGradBtn>("Onesearch")->Click();
    EXPECT_EQ(button(2)->Caption(), "") << "the list of the carrier searched anew";
    ASSERT_TRUE(listShown());
    EXPECT_EQ(button(1)->Caption(), "Alpha");
    EXPECT_EQ(button(2)->Caption(), "Bravo");
    EXPECT_TRUE(button(1)->isEnabled() && button(2)->isEnabled());
    EXPECT_EQ(label("ProgramRcvTxt"), "Bravo");
    EXPECT_EQ(window->control<QLineEdit>("mskVideoPid")->text(), bravoVideo);
}
