#pragma once
// The small displays on channel A's I2C bus, directly (not behind the repeater): an OLED
// with an SSD1306-type controller at OledAddress and a Digole serial display at 0x4E.
// Every byte is one I2C transaction with the retries of the register transactions.

#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

namespace hw {

struct FtdiLink;

constexpr uint8_t DefaultOledAddress = 0x78;
constexpr uint8_t DigoleAddress = 0x4E;

// The last text written at each position of a display, so that writing the same text again
// costs no bus traffic. A write drops the texts it overlaps (a one-row text of character cells,
// the Digole's, keeps its characters beside the write); clearing drops them all.
class DisplayTextCache {
public:
    // The rows and columns a write covers.
    struct Area {
        int firstRow, lastRow, firstColumn, lastColumn;
    };

    // Whether `text` in `font` is what the display shows from (column, row), written without
    // a repeat.
    bool holds(int column, int row, int font, const QString& text) const;
    // Before a write: every text in its area is about to change.
    void forget(const Area& area);
    // After a whole write of `text` from (column, row) that covered `area`.
    void remember(int column, int row, int font, const QString& text, const Area& area);
    void clear() { lines_.clear(); }
    bool empty() const { return lines_.empty(); }

    struct Line {
        int column, row, font;
        QString text;
        Area area;
    };
    // In the order written.
    const std::vector<Line>& lines() const { return lines_; }

private:
    std::vector<Line> lines_;
};

// OLED: 8 pages of 8 pixel rows, 132 columns per page.
constexpr int OledPages = 8;
constexpr int OledColumns = 132;

// The OLED's memory and its page and column pointer as the program drives them (page
// addressing): each byte, or -1 where it is not known.
struct OledMemory {
    std::array<std::array<int16_t, OledColumns>, OledPages> bytes;
    int page = -1;
    int high = -1, low = -1;  // the column's two halves

    OledMemory() { forget(); }
    void forget();
    // What a command (a position) or a data byte that the display took does.
    void take(bool data, uint8_t value);
    int column() const { return high < 0 || low < 0 ? -1 : high << 4 | low; }
};

struct OledDisplay {
    uint8_t OledAddress = DefaultOledAddress;
    DisplayTextCache lines;
    // What the display shows, as far as the acknowledgements tell, and what it shows on a clean
    // bus.
    OledMemory shown, wanted;
    // A write failed: the display may have lost its power and its picture (see small_displays.h).
    bool lost = false;
};

bool OledSendCommand(FtdiLink& link, const OledDisplay& oled, uint8_t command);
bool OledSendData(FtdiLink& link, const OledDisplay& oled, uint8_t data);
// The set-up list a command at a time, each repeated before the next goes (a byte out of place
// would turn arguments into commands), the clear and "on".
bool OledInit(FtdiLink& link, OledDisplay& oled);
bool OledFill(FtdiLink& link, OledDisplay& oled, uint8_t pattern);
inline bool OledClear(FtdiLink& link, OledDisplay& oled) { return OledFill(link, oled, 0); }
// The low column command always has bit 0 set: an even column lands one pixel further right.
bool OledSetPosition(FtdiLink& link, OledDisplay& oled, int column, int page);
// Text in font 1 (6 x 8) or 2 (8 x 16) from (column, page); any other font writes nothing.
// The same text at the same place as the last whole write sends nothing. A character
// without a glyph is drawn as '?', and a glyph that would fall below page 7 is not drawn.
// The bytes of a fill or a text go out in batches; what a refused byte left wrong (the columns
// of its glyph, or wherever its glyph went without its position) is written again at once. True
// when the display shows what a clean bus shows.
bool OledWriteText(FtdiLink& link, OledDisplay& oled, int column, int page, const QString& text, int font);

// Digole: the text columns of the values written later (socket, frequency, symbol rate,
// RF level, MER), set by the start screen.
struct DigoleDisplay {
    int DigoleColumns[5] = {0, 0, 0, 0, 0};
    DisplayTextCache lines;  // as the OLED's
    // The text cells as a clean bus shows them (row, column), and the text cursor (-1: not known).
    std::map<std::pair<int, int>, char> cells;
    int cursorColumn = -1, cursorRow = -1;
    // A write failed: the display may have lost its power and its picture.
    bool lost = false;
};

// A command's name followed by its binary bytes.
QByteArray digoleCommand(const char* name, std::initializer_list<uint8_t> values = {});
bool DigoleSendByte(FtdiLink& link, uint8_t b);
// Each byte its own transaction; after the first failure the rest is not sent.
bool DigoleSendString(FtdiLink& link, const QByteArray& bytes);
bool DigoleClear(FtdiLink& link, DigoleDisplay& digole);
bool DigoleSetColor(FtdiLink& link, uint8_t red, uint8_t green, uint8_t blue);
bool DigoleSetTextPosition(FtdiLink& link, int column, int row);
// "TT", the text in the 8-bit code page ('?' for a character it lacks), a zero byte.
bool DigoleWriteText(FtdiLink& link, const QString& text);
// Position and text, nothing at all when the same text was last written there whole. After a
// refused byte a zero byte ends what was left open, a text that went without its position to the
// cursor is covered with what stood there, and the line goes again a byte at a time.
bool DigoleWriteTextAt(FtdiLink& link, DigoleDisplay& digole, int column, int row, const QString& text);
// A drawing command, a byte at a time, each repeated before the next goes (a byte out of place
// would draw a shape of its own); false at the first that is not taken.
bool DigoleDraw(FtdiLink& link, const QByteArray& bytes);
bool DigoleInit(FtdiLink& link, DigoleDisplay& digole);
bool DigoleInit22(FtdiLink& link, DigoleDisplay& digole);
bool DigoleInit26(FtdiLink& link, DigoleDisplay& digole);

}  // namespace hw
