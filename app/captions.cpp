/*
 * Supplies the window's captions by language, its title by board, and a few texts written at run
 * time. Captions come from the built-in control inventory, looked up by control name. The title
 * comes from the board's facts matched to a demodulator family. The run-time texts come from a
 * fixed English/French table indexed by RuntimeText.
 */
#include "app/captions.h"

#include "app/control_inventory.h"
#include "hardware/boards.h"

#include <array>

namespace app {

namespace {

// The names in the order the language routine sets them. The first group keeps the form's captions
// and the second group has captions that change. Each name is looked up in the inventory by
// captionFor.
constexpr std::array<std::string_view, 46> LanguageControls{
    // Captions that stay as the form has them.
    "StaticText37", "StaticText3", "StaticText101", "StaticText7", "StaticText61", "StaticText62",
    "DirAntenneTxt", "StaticText76", "StaticText42", "StaticText17", "StaticText64", "StaticText49",
    "Label4", "Label9", "RgFormat", "RgAffichage", "REcordOnOffTxt",
    // Captions that change.
    "StaticText40", "StaticText82", "Label15", "StaticText83", "StaticText89", "StaticText91",
    "StaticText9", "StaticText15", "Seuil", "StaticText13", "StaticText14", "StaticText29",
    "ReconfigBtn", "VilleTxt", "StaticText77", "StaticText78", "StaticText21", "ChoixImage",
    "RgIQImbComp", "StaticText51", "StaticText52", "StaticText48", "Label5", "Label6", "GetInfoIni",
    "CheckInfo", "StaticText45", "VoirPhoto", "Label14",
};

struct RuntimeTexts {
    const char* english;
    const char* french;
};

// Indexed directly by the RuntimeText value, so the rows must follow that enum's order: Searching,
// ProgramsFound, NoVideo.
constexpr RuntimeTexts Runtime[] = {
    {"searching", "recherche"},
    {"number of programs found: ", "nombre de programmes trouvés: "},
    {"No Video or bad codec/PID", "Pas de vidéo ou mauvais PID/codec"},
};

// The lowest symbol rate and the hardware each demodulator family's boards are sold as.
struct TitleFacts {
    hw::DemodChip demod;
    int minSymbolRateKs;
    const char* hardware;
};

// A board whose demodulator is not in this table keeps the form's title. The first matching row
// gives the title.
constexpr TitleFacts TitleByDemod[] = {
    {hw::DemodChip::Stv0903, 65, "Varkendaler"},
    {hw::DemodChip::Stv0913, 65, "Varkendaler"},
    {hw::DemodChip::Stv0910, 32, "Varkendaler/Varkendaler-Pro"},
};

}  // namespace

Language runtimeLanguage(const QString& languageSetting) {
    // Only the exact text "Français" gives French; any other setting, including an empty one,
    // gives English.
    return languageSetting == QStringLiteral("Français") ? Language::French : Language::English;
}

std::span<const std::string_view> languageControls() { return LanguageControls; }

QString captionFor(std::string_view name, Language language) {
    const ControlSpec* spec = builtInControlInventory().find(name);
    if (!spec)
        return {};
    // French falls back to the English caption where the inventory entry has no French one. A name
    // the inventory does not know gives an empty QString.
    const std::string& text = language == Language::French && !spec->captionFr.empty() ? spec->captionFr : spec->caption;
    return QString::fromStdString(text);
}

std::vector<CaptionAssignment> languageCaptions(Language language) {
    std::vector<CaptionAssignment> out;
    out.reserve(LanguageControls.size());
    for (std::string_view name : LanguageControls)
        out.push_back({name, captionFor(name, language)});
    return out;
}

QString windowTitle(uint8_t boardType, const QString& version, const QString& formTitle) {
    // Board type 0 and every type from BoardTypeCount upward are turned away here, before
    // boardFacts is called.
    if (boardType == 0 || boardType >= hw::BoardTypeCount)
        return formTitle;
    const hw::BoardFacts& board = hw::boardFacts(boardType);
    for (const TitleFacts& facts : TitleByDemod) {
        if (facts.demod != board.demod)
            continue;
        // The tuner limits are divided by 1000 and the result is truncated, so a tunerFreqMin of
        // 950000 prints 950.
        return QStringLiteral("VARKENDALE v%1 - Receiver/Analyser DVB-S/S2 %2 MHz to %3 MHz - SRmini=%4 kS/s - for %5")
            .arg(version)
            .arg(board.tunerFreqMin / 1000)
            .arg(board.tunerFreqMax / 1000)
            .arg(facts.minSymbolRateKs)
            .arg(QString::fromLatin1(facts.hardware));
    }
    return formTitle;
}

QString runtimeText(RuntimeText text, Language language) {
    // The enum value is used as an array index without a check, so it must be one of the three
    // RuntimeText values.
    const RuntimeTexts& texts = Runtime[static_cast<int>(text)];
    return QString::fromUtf8(language == Language::French ? texts.french : texts.english);
}

}  // namespace app
