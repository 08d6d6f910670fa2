#pragma once
// The window's captions in English and French, the window title by board, and the few texts the
// program writes at run time in the operator's language.

#include <QString>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace app {

enum class Language : uint8_t { English, French };

// The language of the run-time texts: French when [Language] Langue is "Français".
Language runtimeLanguage(const QString& languageSetting);

// The controls whose captions the language routine (LangueChangeGB) sets, in its order.
std::span<const std::string_view> languageControls();

// A control's caption: English, or in French the form's own caption where the English one
// replaces it. Empty for a control the inventory does not know.
QString captionFor(std::string_view name, Language language);

struct CaptionAssignment {
    std::string_view name;
    QString caption;
};

// What the language routine assigns, in its order: English after every settings load; French
// gives back the form's captions.
std::vector<CaptionAssignment> languageCaptions(Language language);

// The window title after a settings load: "VARKENDALE v" + version + the board's range and
// hardware; a board without a title of its own keeps `formTitle`.
QString windowTitle(uint8_t boardType, const QString& version, const QString& formTitle);

// Texts written at run time in the language of the [Language] setting.
enum class RuntimeText : uint8_t {
    Searching,       // DemodStateTxt while the demodulator searches
    ProgramsFound,   // Memo2's count line, followed by the count
    NoVideo,         // pnlVideo while no picture is decoded
};
QString runtimeText(RuntimeText text, Language language);

}  // namespace app
