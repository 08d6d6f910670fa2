#pragma once
// What the receiver shows on the small displays: the start screens and the values that
// the tuning and the measurement pass rewrite (socket, frequency, symbol rate, RF level,
// MER). Each value is rewritten on the bus only when its text changed. A display whose write
// failed (it may have lost its power) is initialised again at the next update and every line it
// showed written again.

#include "hardware/displays.h"

#include <QString>

namespace hw {

enum class DigoleVariant { Default, V22, V26 };

// The [Display] Digole text: "26" and "22" choose their variants, any other text the default.
DigoleVariant digoleVariantOf(const QString& setting);

// Where a Digole variant puts its start screen: (column, row) positions of the text
// position command, and the value columns of the later updates.
struct DigoleLayout {
    struct Position {
        int column, row;
    };
    Position modelName;
    bool moduleNameShown;
    Position moduleName;
    Position socket;
    Position frequency;        // "Freq:" at (0, 3)
    Position symbolRate;       // "SR:" at (0, 4)
    const char* rfLevelLabel;  // at (0, 5); "MER:" at (0, 6)
    int columns[5];            // socket, frequency, symbol rate, RF level, MER
    bool drawing;              // the framed drawing after the texts
};
const DigoleLayout& digoleLayout(DigoleVariant variant);

// The variant's initialisation; the result is that of its last string.
bool DigoleInitVariant(FtdiLink& link, DigoleDisplay& digole, DigoleVariant variant);
// The memo line of a failed initialisation ("Digole init ERROR", "Digole22 init ERROR", ...).
QString digoleInitErrorText(DigoleVariant variant);

// The model name on the Digole start screen.
inline QString digoleModelName(bool modelPro) { return modelPro ? "Varkendaler-PRO" : "Varkendaler-V2"; }

// The texts of the start screens: the frequency and symbol rate as their edits show them.
struct StartScreenTexts {
    QString modelName;
    QString moduleName;    // the NimNameTxt caption
    bool socketB = false;  // FplugChoiceRg on its second item
    QString frequency;
    QString symbolRate;
};

// Writes the start screen of the variant (after a successful initialisation) and sets the
// display's DigoleColumns.
void writeDigoleStartScreen(FtdiLink& link, DigoleDisplay& digole, DigoleVariant variant,
                            const StartScreenTexts& texts);
// Clears the OLED and writes its start screen (after a successful initialisation).
void writeOledStartScreen(FtdiLink& link, OledDisplay& oled, const StartScreenTexts& texts);

// Both displays with their switches: a display writes only while its switch is on.
struct SmallDisplays {
    bool OledOn = false;
    bool DigoleOn = false;
    // The [Display] Digole text's variant.
    DigoleVariant variant = DigoleVariant::Default;
    OledDisplay oled;
    DigoleDisplay digole;
    // When a display that stopped answering is tried again (hardware clock, microseconds).
    uint64_t oledRetryUs = 0;
    uint64_t digoleRetryUs = 0;
};

// The value updates of the tuning and the measurement pass.
void showSocket(FtdiLink& link, SmallDisplays& displays, bool socketB);
void showFrequency(FtdiLink& link, SmallDisplays& displays, const QString& frequencyText);
void showSymbolRate(FtdiLink& link, SmallDisplays& displays, const QString& symbolRateText);
void showRfLevel(FtdiLink& link, SmallDisplays& displays, int levelDbm);
void showMer(FtdiLink& link, SmallDisplays& displays, const QString& noiseText);

}  // namespace hw
