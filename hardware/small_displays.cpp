/*
 * Writes the receiver's start screens and value updates to the Digole and OLED displays, and takes
 * Digole positions from one of three layouts. Each value update goes through restored(). If the
 * display is marked lost, restored() re-initialises it at most once a second, writes its
 * remembered lines again (and redraws the 26 frame), and only then writes the new text. The
 * display's lines cache and lost flag are the state these updates share. A Digole value update
 * must come after writeDigoleStartScreen, because its column is read from DigoleColumns, which
 * that function fills.
 */
#include "hardware/small_displays.h"

#include "platform/clock.h"

namespace hw {
namespace {

// Fields follow the order of DigoleLayout. The default puts the socket at (4, 2), the frequency at
// (6, 3) and the symbol rate at (5, 4). Its RF level column 9 sits right after the nine characters
// of "RF level:", and its MER column 5 one past "MER:".
constexpr DigoleLayout DefaultLayout{{0, 0}, true, {0, 1}, {4, 2}, {6, 3}, {5, 4}, "RF level:", {4, 6, 5, 9, 5}, false};
constexpr DigoleLayout Layout22{{1, 0}, true, {1, 1}, {9, 2}, {9, 3}, {7, 4}, "RF level:", {9, 9, 7, 15, 10}, false};
// This layout hides the module name (its position goes unused), uses the shorter "RFlevel:" label
// and is the only one with the framed drawing.
constexpr DigoleLayout Layout26{{4, 0}, false, {0, 0}, {11, 2}, {10, 3}, {7, 4}, "RFlevel:", {11, 10, 7, 15, 10}, true};

// Indexes DigoleColumns and DigoleLayout::columns, so its order must match that of the columns
// field.
enum DigoleColumn { SocketColumn, FrequencyColumn, SymbolRateColumn, RfLevelColumn, MerColumn };

// The frame, the lines and the circles under the texts of the "26" screen, a byte at a time. A
// drawing that is not taken whole leaves a display to start afresh.
void drawDigole26Frame(FtdiLink& link, DigoleDisplay& digole) {
    // The commands are sent in array order, one DigoleDraw call each.
    const QByteArray drawing[] = {
        digoleCommand("DR", {0xD7, 0x89, 0xFF, 0x3B, 0xED}), digoleCommand("LN", {0xFF, 0x0A, 0x89, 0xFF, 0x0A, 0xED}),
        digoleCommand("LN", {0xD7, 0xBB, 0xFF, 0x3B, 0xBB}), digoleCommand("CC", {0xFF, 0x0A, 0xBB, 0x25, 0x00, 0x00}),
        digoleCommand("CC", {0xEF, 0xA1, 0x03, 0x01, 0x00}), digoleCommand("CC", {0xFF, 0x24, 0xA1, 0x03, 0x01, 0x00}),
        digoleCommand("CC", {0xEF, 0xD6, 0x03, 0x01, 0x00}), digoleCommand("CC", {0xFF, 0x24, 0xD6, 0x03, 0x01, 0x00}),
    };
    for (const QByteArray& line : drawing)
        if (!DigoleDraw(link, line)) {
            // The rest of the drawing is skipped. Because the display is now lost, the next update
            // initialises it again and its rewrite calls this function once more, so the frame is
            // drawn whole.
            digole.lost = true;
            return;
        }
}

// A display whose write failed is initialised again before its next text, and every line it
// showed written again; while it does not answer it keeps its lines, is tried again at most once
// a second and takes no text. A text whose write failed is not among its lines: its own update
// writes it again.
constexpr uint64_t LostDisplayRetryUs = 1'000'000;

// Returns true when the display may be written now. A display that is not lost passes straight
// through. A lost one is retried only once the clock reaches retryAtUs. For example, a failed
// retry at 5,000,000 µs sets retryAtUs to 6,000,000, and updates before then return false and drop
// their text.
template <class Display, class Init, class Rewrite>
bool restored(Display& display, uint64_t& retryAtUs, Init init, Rewrite rewrite) {
    if (!display.lost)
        return true;
    const uint64_t now = platform::clock().nowMicroseconds();
    if (now < retryAtUs)
        return false;
    // The lines are copied before init in case init changes display.lines. The copy is put back on
    // failure, so nothing shown is forgotten, and on success it is what rewrite replays.
    const DisplayTextCache shown = display.lines;
    if (!init()) {
        display.lines = shown;
        retryAtUs = now + LostDisplayRetryUs;
        return false;
    }
    // lost is cleared before the rewrite, so a rewrite write that fails and marks the display lost
    // again leaves it lost for the next update. retryAtUs is already past then, so that update
    // retries at once.
    display.lost = false;
    rewrite(shown);
    return true;
}

// A value update.
void updateDigole(FtdiLink& link, SmallDisplays& d, int column, int row, const QString& text) {
    // The lambdas run only when restored() needs them. The rewrite replays every cached line at
    // its own column and row, then redraws the frame when the current variant's layout has one.
    const auto init = [&] { return DigoleInitVariant(link, d.digole, d.variant); };
    const auto rewrite = [&](const DisplayTextCache& shown) {
        for (const DisplayTextCache::Line& l : shown.lines())
            DigoleWriteTextAt(link, d.digole, l.column, l.row, l.text);
        if (digoleLayout(d.variant).drawing)
            drawDigole26Frame(link, d.digole);
    };
    if (restored(d.digole, d.digoleRetryUs, init, rewrite))
        DigoleWriteTextAt(link, d.digole, column, row, text);
}

// Works like updateDigole, except the replay keeps each line's font.
void updateOled(FtdiLink& link, SmallDisplays& d, int column, int page, const QString& text, int font) {
    const auto init = [&] { return OledInit(link, d.oled); };
    const auto rewrite = [&](const DisplayTextCache& shown) {
        for (const DisplayTextCache::Line& l : shown.lines())
            OledWriteText(link, d.oled, l.column, l.row, l.text, l.font);
    };
    if (restored(d.oled, d.oledRetryUs, init, rewrite))
        OledWriteText(link, d.oled, column, page, text, font);
}

QString oledSocketText(bool socketB) { return socketB ? "Tuner B" : "Tuner A"; }
QString digoleSocketText(bool socketB) { return socketB ? "TUNER B " : "TUNER A "; }

}  // namespace

// Only an exact match counts, so texts such as " 26" or "026" give Default.
DigoleVariant digoleVariantOf(const QString& setting) {
    if (setting == "26")
        return DigoleVariant::V26;
    if (setting == "22")
        return DigoleVariant::V22;
    return DigoleVariant::Default;
}

// Returns a reference to a static layout that stays valid for the whole run. Any unlisted variant
// gets DefaultLayout.
const DigoleLayout& digoleLayout(DigoleVariant variant) {
    switch (variant) {
    case DigoleVariant::V22: return Layout22;
    case DigoleVariant::V26: return Layout26;
    default: return DefaultLayout;
    }
}

bool DigoleInitVariant(FtdiLink& link, DigoleDisplay& digole, DigoleVariant variant) {
    switch (variant) {
    case DigoleVariant::V22: return DigoleInit22(link, digole);
    case DigoleVariant::V26: return DigoleInit26(link, digole);
    default: return DigoleInit(link, digole);
    }
}

QString digoleInitErrorText(DigoleVariant variant) {
    switch (variant) {
    case DigoleVariant::V22: return "Digole22 init ERROR";
    case DigoleVariant::V26: return "Digole26 init ERROR";
    default: return "Digole init ERROR";
    }
}

// Writes the fixed labels at column 0 of rows 3 to 6 and the values at the layout's positions. It
// then copies the five update columns into the display, so later show calls land at the same
// columns as the start screen's values.
void writeDigoleStartScreen(FtdiLink& link, DigoleDisplay& digole, DigoleVariant variant,
                            const StartScreenTexts& texts) {
    const DigoleLayout& layout = digoleLayout(variant);
    const auto write = [&](DigoleLayout::Position at, const QString& text) {
        DigoleWriteTextAt(link, digole, at.column, at.row, text);
    };
    write(layout.modelName, texts.modelName);
    if (layout.moduleNameShown)
        write(layout.moduleName, texts.moduleName);
    write(layout.socket, digoleSocketText(texts.socketB));
    write({0, 3}, "Freq:");
    write(layout.frequency, texts.frequency + " KHz");
    write({0, 4}, "SR:");
    write(layout.symbolRate, texts.symbolRate + " KS/s");
    write({0, 5}, layout.rfLevelLabel);
    write({0, 6}, "MER:");
    // All five columns are copied; their indices follow DigoleColumn.
    for (int i = 0; i < 5; ++i)
        digole.DigoleColumns[i] = layout.columns[i];
    if (layout.drawing)
        drawDigole26Frame(link, digole);
}

// The OLED layout is fixed: the socket in font 2 at column 40 on page 0, and the other lines in
// font 1 on pages 3, 4, 6 and 7. The RF level and MER lines hold only their labels and spaces
// until showRfLevel and showMer write values.
void writeOledStartScreen(FtdiLink& link, OledDisplay& oled, const StartScreenTexts& texts) {
    OledClear(link, oled);
    OledWriteText(link, oled, 40, 0, oledSocketText(texts.socketB), 2);
    OledWriteText(link, oled, 0, 3, "Freq: " + texts.frequency + " KHz", 1);
    OledWriteText(link, oled, 0, 4, "SR:   " + texts.symbolRate + " kS/s", 1);
    OledWriteText(link, oled, 0, 6, "RF level:      ", 1);
    OledWriteText(link, oled, 0, 7, "MER:           ", 1);
}

// Each show function writes only to the displays whose switches are on. The Digole row matches the
// start screen's row (2 for the socket), and the column comes from DigoleColumns.
void showSocket(FtdiLink& link, SmallDisplays& d, bool socketB) {
    if (d.DigoleOn)
        updateDigole(link, d, d.digole.DigoleColumns[SocketColumn], 2, digoleSocketText(socketB));
    if (d.OledOn)
        updateOled(link, d, 40, 0, oledSocketText(socketB) + " ", 2);
}

// The Digole gets the bare frequency after its "Freq:" label, while the OLED rewrites the whole
// line with its label and unit.
void showFrequency(FtdiLink& link, SmallDisplays& d, const QString& frequencyText) {
    if (d.DigoleOn)
        updateDigole(link, d, d.digole.DigoleColumns[FrequencyColumn], 3, frequencyText);
    if (d.OledOn)
        updateOled(link, d, 0, 3, "Freq: " + frequencyText + " KHz", 1);
}

void showSymbolRate(FtdiLink& link, SmallDisplays& d, const QString& symbolRateText) {
    if (d.DigoleOn)
        updateDigole(link, d, d.digole.DigoleColumns[SymbolRateColumn], 4, symbolRateText);
    if (d.OledOn)
        updateOled(link, d, 0, 4, "SR:      " + symbolRateText + " kS/s", 1);
}

// The level is printed as a plain integer. For example, -52 gives "-52dBm " on the Digole and "RF
// level:  -52 dBm  " on the OLED. The trailing spaces cover characters left by a longer earlier
// text.
void showRfLevel(FtdiLink& link, SmallDisplays& d, int levelDbm) {
    const QString level = QString::number(levelDbm);
    if (d.DigoleOn)
        updateDigole(link, d, d.digole.DigoleColumns[RfLevelColumn], 5, level + "dBm ");
    if (d.OledOn)
        updateOled(link, d, 0, 6, "RF level:  " + level + " dBm  ", 1);
}

// As with the RF level, trailing spaces pad the text over whatever a longer earlier value left
// behind.
void showMer(FtdiLink& link, SmallDisplays& d, const QString& noiseText) {
    if (d.DigoleOn)
        updateDigole(link, d, d.digole.DigoleColumns[MerColumn], 6, noiseText + "   ");
    if (d.OledOn)
        updateOled(link, d, 0, 7, "MER:        " + noiseText + "  ", 1);
}

}  // namespace hw
