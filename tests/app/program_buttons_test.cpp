// The program buttons through the window on the emulated box: a list shown for a new carrier
// leaves no program of the earlier one on the buttons it does not fill, and program 1's button
// is enabled with the others, so the operator can choose it again.

#include "app/control_widgets.h"
#include "controls/gradient_button.h"
#include "stream/playback_support.h"
#include "support/window_road.h"

#include <QLabel>
#include <string>

TEST_F(WindowRoad, ANewListLeavesNoProgramOfTheCarrierBefore) {
    REQUIRE_FIXTURE("many_programs.ts");
    REQUIRE_FIXTURE("long_pmt.ts");
    qputenv("VARKENDALE_AUDIO_SINK", "fakesink");
    struct SinkBack {
        ~SinkBack() { qunsetenv("VARKENDALE_AUDIO_SINK"); }
    } sinkBack;
    open("board5.box", "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + testdata::fixture("many_programs.ts") +
                           "\ncarrier = 1280000, 1500, DVB-S2, 1/2 QPSK, 8, -50, " + testdata::fixture("long_pmt.ts") +
                           "\n");
    startReader();
    setItem("DVBmodeRg", 1);

    const auto button = [&](int k) {
        static const char* const names[] = {"program1Btn", "program2Btn", "program3btn",
                                            "program4btn", "program5btn", "program6btn"};
        return window->control<ctl::TzGradBtn>(names[k - 1]);
    };
    const auto label = [&](const char* name) { return window->control<QLabel>(name)->text(); };
    auto* autoPid = window->control<app::ImageButton>("AutoPIDbtn");
    // Live passes (the analysis timer runs in real time) until the list of the carrier is shown.
    const auto listShown = [&] {
        return passUntil(
            [&] {
                playtest::pumpFor(100);
                return !autoPid->isOn() && !button(1)->Caption().isEmpty();
            },
            80);
    };

    tuneTo(1180000, "01500");
    ASSERT_GT(listShown(), 0);
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(button(k)->Caption().startsWith("Programme")) << button(k)->Caption().toStdString();
        EXPECT_TRUE(button(k)->isEnabled());
    }
    // Program 2 chosen, then program 1 again by its button.
    button(2)->Click();
    EXPECT_TRUE(label("ProviderTxt").startsWith("Provider 2 ")) << label("ProviderTxt").toStdString();
    ASSERT_TRUE(button(1)->isEnabled());
    button(1)->Click();
    EXPECT_TRUE(label("ProviderTxt").startsWith("Provider 1 ")) << label("ProviderTxt").toStdString();

    // The carrier of one program: its list fills slot 1, the others are empty and off. The program
    // is named from the SDT, or by its number where the analysis ran out before the SDT came.
    tuneTo(1280000, "01500");
    const auto newList = [&] {
        const QString c = button(1)->Caption();
        return c == "Many Langu" || c == "Station1";
    };
    ASSERT_GT(passUntil(
                  [&] {
                      playtest::pumpFor(100);
                      return !autoPid->isOn() && newList();
                  },
                  80),
              0)
        << button(1)->Caption().toStdString();
    EXPECT_TRUE(button(1)->isEnabled());
    for (int k = 2; k <= 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(button(k)->Caption(), "");
        EXPECT_FALSE(button(k)->isEnabled());
    }
    EXPECT_TRUE(label("ProgramRcvTxt") == "Many Languages" || label("ProgramRcvTxt") == "Station1")
        << label("ProgramRcvTxt").toStdString();
}
