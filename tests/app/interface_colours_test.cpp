// The colour scheme, the image LEDs and the program buttons.

#include "app/control_inventory.h"
#include "app/interface_colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using app::ColourRole;
using app::LedBackground;
namespace colours = app::colours;

TEST(InterfaceColours, TColorIsBlueGreenRed) {
    // TColor keeps red in the low byte: 0xECE9D8 (red EC, green E9, blue D8) becomes 0x00D8E9EC.
    // fromTColor swaps the bytes back, so 0x0000FFFF, which has red and green full, gives
    // 0xFFFF00.
    EXPECT_EQ(app::toTColor(0xECE9D8), 0x00D8E9ECu);       // beige 236, 233, 216
    EXPECT_EQ(app::fromTColor(0x0000FFFF), 0xFFFF00u);     // TColor yellow
    EXPECT_EQ(app::fromTColor(0x000000FF), colours::Red);  // TColor red
    EXPECT_EQ(app::qcolor(colours::Teal), QColor(91, 220, 220));
    EXPECT_EQ(app::qcolor(colours::MoneyGreen), QColor(192, 220, 192));
}

// Gathers every colour the scheme gives one control in one role. A set counts the same colour
// given twice only once, while two different colours show up as two entries.
std::set<uint32_t> coloursOf(std::string_view control, ColourRole role) {
    std::set<uint32_t> found;
    for (const app::ColourAssignment& a : app::interfaceColours())
        if (a.control == control && a.role == role)
            found.insert(a.rgb);
    return found;
}

TEST(InterfaceColours, Scheme) {
    struct Case {
        const char* control;
        ColourRole role;
        uint32_t rgb;
    } cases[] = {
        {"frmMain", ColourRole::Color, colours::Beige},
        {"PanelDecodage", ColourRole::Color, colours::Beige},
        {"NbBufferTxt", ColourRole::Color, colours::Beige},
        {"PanelCommandesTuner", ColourRole::Color, colours::Aqua},
        {"PanelMemo1", ColourRole::Color, colours::Aqua},
        {"TbarBaseBandGain", ColourRole::Brush, colours::Aqua},
        {"AudioLevelBar", ColourRole::Brush, colours::Aqua},
        {"RgIQImbComp", ColourRole::Color, colours::Aqua},
        {"pnlVideo", ColourRole::Color, colours::MediumGrey},
        {"TracePanel", ColourRole::Color, colours::Teal},
        {"Shape26", ColourRole::Brush, colours::Teal},
        {"VoirPhoto", ColourRole::Color, colours::Teal},
        {"StFreqReal", ColourRole::Color, colours::Lime},
        {"SRtrouveTxt", ColourRole::Color, colours::Lime},
        {"Shape28", ColourRole::Brush, colours::MoneyGreen},
        {"Station_IDTxt", ColourRole::Color, colours::MoneyGreen},
        // The rocker switches: a lamp and a back colour each.
        {"TScroiseBtn", ColourRole::Lamp, colours::Teal},
        {"TScroiseBtn", ColourRole::Back, colours::MoneyGreen},
        {"ConstellOnOffButton", ColourRole::Lamp, colours::Teal},
        {"ConstellOnOffButton", ColourRole::Back, colours::Aqua},
        {"SavePictureXML", ColourRole::Back, colours::Aqua},
        {"zConstell", ColourRole::Color, colours::Black},
        {"zConstell", ColourRole::Brush, colours::Black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // One colour per control and role: a control listed twice ends with one.
        EXPECT_EQ(coloursOf(c.control, c.role), std::set<uint32_t>{c.rgb});
    }
    // The program buttons' end colour belongs to their table, not to the scheme.
    EXPECT_TRUE(coloursOf("program1Btn", ColourRole::End).empty());
}

TEST(ImageLeds, ToggleBetweenRedAndGreen) {
    for (LedBackground background : {LedBackground::Cyan, LedBackground::Sky}) {
        // A tag of 0 means off, so toggling it gives green with tag 1. Any non-zero tag, including
        // 7 and -1, counts as on and toggles to red with tag 0.
        const app::ImageLedState green = app::toggleImageLed(background, 0);
        EXPECT_EQ(green.tag, 1);
        const app::ImageLedState red = app::toggleImageLed(background, green.tag);
        EXPECT_EQ(red.tag, 0);
        // The red picture is the same one ledPicture gives for off, so both paths show the same
        // holder.
        EXPECT_EQ(red.picture.holder, app::ledPicture(background, false).holder);
        EXPECT_EQ(app::toggleImageLed(background, red.tag).picture.holder, green.picture.holder);
        // Any non-zero Tag counts as on.
        EXPECT_EQ(app::toggleImageLed(background, 7).tag, 0);
        EXPECT_EQ(app::toggleImageLed(background, -1).picture.lampRgb, colours::Red);
    }
    // Each background and state has its own holder name; the names are compared exactly, including
    // their letter case.
    EXPECT_EQ(app::toggleImageLed(LedBackground::Cyan, 0).picture.holder, "LedVerteCyan");
    EXPECT_EQ(app::toggleImageLed(LedBackground::Cyan, 1).picture.holder, "ledRougeCyan");
    EXPECT_EQ(app::toggleImageLed(LedBackground::Sky, 0).picture.holder, "ledVerteSky");
    EXPECT_EQ(app::toggleImageLed(LedBackground::Sky, 1).picture.holder, "ledRougeSky");
    EXPECT_EQ(app::ledPicture(LedBackground::Sky, true).backgroundRgb, colours::SkyBlue);
    EXPECT_EQ(app::ledPicture(LedBackground::Cyan, true).lampRgb, colours::Lime);
}

TEST(ImageLeds, EveryImageLedOfTheWindowHasItsBackground) {
    const auto& inventory = app::builtInControlInventory();
    int leds = 0;
    for (const app::ControlSpec& spec : inventory.controls()) {
        if (spec.kind != app::ControlKind::ImageLed)
            continue;
        ++leds;
        EXPECT_TRUE(app::imageLedBackground(spec.name)) << spec.name;
    }
    // The window has exactly nine image LEDs. Drawn LEDs such as LedGraphe have no background.
    EXPECT_EQ(leds, 9);
    EXPECT_EQ(app::imageLedBackground("LedCar_lock"), LedBackground::Sky);
    EXPECT_EQ(app::imageLedBackground("LedTS_OK"), LedBackground::Cyan);
    EXPECT_FALSE(app::imageLedBackground("LedGraphe"));  // a drawn LED
    for (bool on : {false, true})
        for (LedBackground background : {LedBackground::Cyan, LedBackground::Sky}) {
            // Each of the four pictures (two backgrounds, on and off) must name a holder that
            // exists in the inventory as an Image control.
            const app::ControlSpec* holder = inventory.find(app::ledPicture(background, on).holder);
            ASSERT_TRUE(holder);
            EXPECT_EQ(holder->kind, app::ControlKind::Image);
        }
}

TEST(ProgramButtons, StartDisabledAndGrey) {
    // Every program button is a gradient button that starts disabled, with the table's end colour.
    for (std::string_view name : app::ProgramButtons) {
        SCOPED_TRACE(std::string(name));
        const app::ControlSpec* spec = app::builtInControlInventory().find(name);
        ASSERT_TRUE(spec);
        EXPECT_EQ(spec->kind, app::ControlKind::GradientButton);
        EXPECT_EQ(spec->enabled, false);
        EXPECT_EQ(spec->colour("end"), app::ProgramButtonEndColour);
    }
    // The end colour is the RGB value 160, 160, 164.
    EXPECT_EQ(app::ProgramButtonEndColour, 0xA0A0A4u);  // 160, 160, 164
}

}  // namespace
