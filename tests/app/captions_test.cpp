// Captions in English and French, the window title by board, the run-time texts.

#include "app/captions.h"
#include "app/control_inventory.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using app::Language;

TEST(Captions, TheLanguageRoutineAndTheInventoryAgree) {
    // The first 17 names keep their caption, so their French text is empty. The other 29 have
    // French texts that differ from the English.
    const auto names = app::languageControls();
    ASSERT_EQ(names.size(), 46u);  // 17 captions kept, 29 changed
    std::set<std::string_view> listed(names.begin(), names.end());
    // A set no smaller than the list means no name is listed twice.
    EXPECT_EQ(listed.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(std::string(names[i]));
        const app::ControlSpec* spec = app::builtInControlInventory().find(names[i]);
        ASSERT_TRUE(spec);
        EXPECT_FALSE(spec->caption.empty());
        // Index order matters here: names[0..16] must have no French caption and names[17..45]
        // must have one.
        EXPECT_EQ(spec->captionFr.empty(), i < 17);
        EXPECT_NE(spec->caption, spec->captionFr);
    }
    // Only the video panel's text changes with the language besides the routine's controls.
    for (const app::ControlSpec& spec : app::builtInControlInventory().controls()) {
        // Any other control carrying a French caption must be one of the routine's names.
        if (!spec.captionFr.empty() && spec.name != "pnlVideo") {
            EXPECT_TRUE(listed.count(spec.name)) << spec.name;
        }
    }
}

// Some French texts equal the English ones (Zoom, Frequency (kHz)), so both lookups are checked
// per name. A name missing from the inventory gives an empty string.
TEST(Captions, EnglishAndFrench) {
    struct Case {
        const char* name;
        const char* english;
        const char* french;
    } cases[] = {
        {"StaticText40", "Bandwidth", "Bande Passante"},
        {"StaticText82", "Freq. set:", "Fréq. mise:"},
        {"Seuil", "Referency", "Référence"},
        {"ReconfigBtn", "Reconfig!", "reconfig"},
        {"Label5", "infos :", "Infos "},
        {"CheckInfo", "Info", "info"},
        {"Label14", "Target dev.", "Target freq"},
        {"RgAffichage", "Zoom", "Zoom"},
        {"StaticText3", "Frequency (kHz)", "Frequency (kHz)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::captionFor(c.name, Language::English), QString::fromUtf8(c.english));
        EXPECT_EQ(app::captionFor(c.name, Language::French), QString::fromUtf8(c.french));
    }
    EXPECT_TRUE(app::captionFor("NoSuchControl", Language::English).isEmpty());
}

TEST(Captions, FrenchAndBackRestoresEveryCaption) {
    // The window's captions after a settings load.
    std::map<std::string, QString> window;
    // Every control starts with its English caption, as after a settings load.
    for (const app::ControlSpec& spec : app::builtInControlInventory().controls())
        window[spec.name] = app::captionFor(spec.name, Language::English);
    const auto english = window;

    for (const app::CaptionAssignment& a : app::languageCaptions(Language::French))
        window[std::string(a.name)] = a.caption;
    // Counting the captions that differ from English after the French assignments gives 29, the
    // same count as the changed names in the first test.
    int changed = 0;
    for (const auto& [name, caption] : window)
        changed += caption != english.at(name);
    EXPECT_EQ(changed, 29);
    EXPECT_EQ(window.at("VilleTxt"), "Ville");

    // The English assignments must reset every caption the French ones changed. VilleTxt, for
    // instance, goes back from "Ville".
    for (const app::CaptionAssignment& a : app::languageCaptions(Language::English))
        window[std::string(a.name)] = a.caption;
    EXPECT_EQ(window, english);
}

TEST(Captions, WindowTitleByBoard) {
    const QString form = "form title";
    const QString wide = " - Receiver/Analyser DVB-S/S2 650 MHz to 2600 MHz - SRmini=65 kS/s - for Varkendaler";
    // Boards 1, 2 and 4 share a title. Board 3 has its own frequency range. Boards 5 and 6 go down
    // to 144 MHz with SRmini=32. Board 7 keeps 650–2600 MHz but with SRmini=32. Any other board
    // number gets the form's own title.
    struct Case {
        uint8_t board;
        QString title;
    } cases[] = {
        {1, "VARKENDALE v0.9" + wide},
        {2, "VARKENDALE v0.9" + wide},
        {4, "VARKENDALE v0.9" + wide},
        {3, "VARKENDALE v0.9 - Receiver/Analyser DVB-S/S2 950 MHz to 2150 MHz - SRmini=65 kS/s - for Varkendaler"},
        {5, "VARKENDALE v0.9 - Receiver/Analyser DVB-S/S2 144 MHz to 2450 MHz - SRmini=32 kS/s - for "
            "Varkendaler/Varkendaler-Pro"},
        {6, "VARKENDALE v0.9 - Receiver/Analyser DVB-S/S2 144 MHz to 2450 MHz - SRmini=32 kS/s - for "
            "Varkendaler/Varkendaler-Pro"},
        {7, "VARKENDALE v0.9 - Receiver/Analyser DVB-S/S2 650 MHz to 2600 MHz - SRmini=32 kS/s - for "
            "Varkendaler/Varkendaler-Pro"},
        {0, form},
        {8, form},
        {255, form},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        // The version string "0.9" is placed after "VARKENDALE v" in every title built from the
        // board.
        EXPECT_EQ(app::windowTitle(c.board, "0.9", form), c.title);
    }
}

TEST(Captions, RuntimeTextsFollowTheLanguageSetting) {
    // Only the exact "Français" selects French. Unaccented, lowercase or empty settings all fall
    // back to English.
    EXPECT_EQ(app::runtimeLanguage(QString::fromUtf8("Français")), Language::French);
    for (const char* other : {"English", "", "Francais", "français"})
        EXPECT_EQ(app::runtimeLanguage(QString::fromUtf8(other)), Language::English) << other;

    EXPECT_EQ(app::runtimeText(app::RuntimeText::Searching, Language::French), "recherche");
    EXPECT_EQ(app::runtimeText(app::RuntimeText::Searching, Language::English), "searching");
    EXPECT_EQ(app::runtimeText(app::RuntimeText::ProgramsFound, Language::French),
              QString::fromUtf8("nombre de programmes trouvés: "));
    EXPECT_EQ(app::runtimeText(app::RuntimeText::ProgramsFound, Language::English), "number of programs found: ");
    // The video panel's text is the inventory's, in both languages.
    for (Language language : {Language::English, Language::French})
        EXPECT_EQ(app::runtimeText(app::RuntimeText::NoVideo, language), app::captionFor("pnlVideo", language));
}

}  // namespace
