#include "hardware/displays.h"

#include "hardware/display_fonts.h"
#include "hardware/i2c_master.h"
#include "hardware/register_io.h"

#include <algorithm>
#include <utility>

namespace hw {

// ---- Text cache

bool DisplayTextCache::holds(int column, int row, int font, const QString& text) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
        return l.column == column && l.row == row && l.font == font && l.text == text;
    });
}

void DisplayTextCache::forget(const Area& a) {
    std::vector<Line> kept;
    for (const Line& l : lines_) {
        const Area& b = l.area;
        if (b.firstRow > a.lastRow || a.firstRow > b.lastRow || b.firstColumn > a.lastColumn ||
            a.firstColumn > b.lastColumn) {
            kept.push_back(l);
            continue;
        }
        // A one-row text of character cells (font 0) keeps what lies beside the write.
        if (l.font != 0 || b.firstRow != b.lastRow)
            continue;
        if (b.firstColumn < a.firstColumn)
            kept.push_back({l.column,
                            l.row,
                            0,
                            l.text.left(a.firstColumn - l.column),
                            {b.firstRow, b.lastRow, b.firstColumn, a.firstColumn - 1}});
        if (b.lastColumn > a.lastColumn)
            kept.push_back({a.lastColumn + 1,
                            l.row,
                            0,
                            l.text.mid(a.lastColumn + 1 - l.column),
                            {b.firstRow, b.lastRow, a.lastColumn + 1, b.lastColumn}});
    }
    lines_ = std::move(kept);
}

void DisplayTextCache::remember(int column, int row, int font, const QString& text, const Area& area) {
    forget(area);
    lines_.push_back({column, row, font, text, area});
}

// ---- OLED

void OledMemory::forget() {
    for (auto& p : bytes)
        p.fill(-1);
    page = high = low = -1;
}

void OledMemory::take(bool data, uint8_t value) {
    if (!data) {
        if (value >= 0xB0 && value < 0xB0 + OledPages)
            page = value - 0xB0;
        else if (value <= 0x0F)
            low = value;
        else if (value <= 0x1F)
            high = value & 0x0F;
        if (column() >= OledColumns)
            high = low = -1;  // past the last column: where it stays is the display's own
        return;
    }
    const int c = column();
    if (page >= 0 && c >= 0) {
        bytes[page][c] = value;
        const int next = (c + 1) % OledColumns;  // a page wraps on itself
        high = next >> 4;
        low = next & 0x0F;
        return;
    }
    // Somewhere on the page, in the column of every page, or anywhere.
    for (int p = 0; p < OledPages; ++p)
        for (int k = 0; k < OledColumns; ++k)
            if ((page < 0 || p == page) && (c < 0 || k == c))
                bytes[p][k] = -1;
    high = low = -1;
}

namespace {

constexpr uint8_t OledCommandControl = 0x00;
constexpr uint8_t OledDataControl = 0x40;

constexpr uint8_t OledInitCommands[] = {0xFD, 0x12, 0xAE, 0xD5, 0xA0, 0xA8, 0x3F, 0xD3, 0x00, 0x40, 0xA1, 0xC8,
                                        0xDA, 0x12, 0x81, 0xDF, 0xD9, 0x82, 0xDB, 0x20, 0xA4, 0xA6, 0xEE};
constexpr uint8_t OledDisplayOn = 0xAF;
// Batches that put right what the one before left wrong, at most.
constexpr int OledMendingBatches = 11;

// A text character's glyph index, '?' for one outside the font.
size_t glyphIndex(QChar c, size_t glyphCount) {
    const char16_t code = c.unicode();
    if (code < FontFirstChar || code >= FontFirstChar + glyphCount)
        return '?' - FontFirstChar;
    return code - FontFirstChar;
}

// The OLED's bytes of one step: commands and data, each its own transaction.
struct OledBatch {
    std::vector<DisplayWrite> writes;
    // The page and column commands (the low column command has bit 0 set).
    void position(int column, int page) {
        command(static_cast<uint8_t>(0xB0 + page));
        command(static_cast<uint8_t>(0x10 | ((column >> 4) & 0x0F)));
        command(static_cast<uint8_t>((column & 0x0F) | 0x01));
    }
    void command(uint8_t c) { writes.push_back({c, OledCommandControl}); }
    void data(uint8_t d) { writes.push_back({d, OledDataControl}); }
};

void take(OledMemory& memory, const DisplayWrite& w) { memory.take(w.control == OledDataControl, w.value); }

// The writes that bring what the display shows to what it should show: the differing bytes of
// each page in runs from an odd column (the only ones a position reaches; column 0 from the last
// one, as a page wraps on itself), runs that a few bytes part joined. Bytes whose wanted value is
// not known are left as they are.
std::vector<DisplayWrite> mendingWrites(const OledMemory& shown, const OledMemory& wanted) {
    constexpr int JoinedGap = 3;  // bytes between runs written through rather than positioned again
    OledBatch batch;
    for (int page = 0; page < OledPages; ++page) {
        const auto& want = wanted.bytes[page];
        const auto& have = shown.bytes[page];
        // The value to write at a column: the wanted one, else the one it has.
        const auto value = [&](int c) { return want[c] >= 0 ? want[c] : have[c]; };
        const auto differs = [&](int c) { return want[c] >= 0 && have[c] != want[c]; };
        for (int c = 0; c < OledColumns; ++c) {
            if (!differs(c))
                continue;
            const bool wraps = c == 0;
            const int from = wraps ? OledColumns - 1 : c - (c % 2 == 0 ? 1 : 0);
            if (value(from) < 0)
                continue;  // not reachable with what is known
            int to = c;
            for (int k = c + 1; k < OledColumns && value(k) >= 0 && k - to <= JoinedGap + 1; ++k)
                if (differs(k))
                    to = k;
            batch.position(from, page);
            if (wraps)
                batch.data(static_cast<uint8_t>(value(from)));
            for (int k = wraps ? 0 : from; k <= to; ++k)
                batch.data(static_cast<uint8_t>(value(k)));
            c = to;
        }
    }
    return batch.writes;
}

bool showsWanted(const OledMemory& shown, const OledMemory& wanted) {
    for (int page = 0; page < OledPages; ++page)
        for (int c = 0; c < OledColumns; ++c)
            if (wanted.bytes[page][c] >= 0 && shown.bytes[page][c] != wanted.bytes[page][c])
                return false;
    return true;
}

// Sends a step's writes in batches. A refused byte was not taken, and the bytes after it were:
// what the display then shows (as the acknowledgements tell) is put right at once, by batches of
// the bytes that differ from what a clean bus shows, until it shows that; a batch of which the
// display takes nothing ends it. Then the wait that follows each byte. True when every byte of the
// last batch was taken, or the display shows what a clean bus shows.
bool sendOled(FtdiLink& link, OledDisplay& oled, std::vector<DisplayWrite> writes) {
    for (const DisplayWrite& w : writes)
        take(oled.wanted, w);
    bool all = false;
    for (int batch = 0; !writes.empty(); ++batch) {
        all = SendDisplayBytes(link, oled.OledAddress, writes);
        bool any = false;
        for (const DisplayWrite& w : writes)
            if (w.done) {
                take(oled.shown, w);
                any = true;
            }
        if (all || !any || batch == OledMendingBatches || showsWanted(oled.shown, oled.wanted))
            break;
        writes = mendingWrites(oled.shown, oled.wanted);
    }
    DelayMicroseconds(10);
    return all || showsWanted(oled.shown, oled.wanted);
}

}  // namespace

bool OledSendCommand(FtdiLink& link, const OledDisplay& oled, uint8_t command) {
    const bool ok = I2cWriteRegister8(link, oled.OledAddress, OledCommandControl, command);
    DelayMicroseconds(10);
    return ok;
}

bool OledSendData(FtdiLink& link, const OledDisplay& oled, uint8_t data) {
    const bool ok = I2cWriteRegister8(link, oled.OledAddress, OledDataControl, data);
    DelayMicroseconds(10);
    return ok;
}

bool OledInit(FtdiLink& link, OledDisplay& oled) {
    oled.lines.clear();
    oled.shown.forget();
    oled.wanted.forget();
    DelayMicroseconds(10'000);
    bool ok = true;
    for (uint8_t c : OledInitCommands) {
        if (!OledSendCommand(link, oled, c)) {
            if (c == OledInitCommands[0])
                return false;
            ok = false;
            break;
        }
    }
    OledClear(link, oled);
    DelayMicroseconds(100'000);
    return ok && OledSendCommand(link, oled, OledDisplayOn);
}

bool OledFill(FtdiLink& link, OledDisplay& oled, uint8_t pattern) {
    oled.lines.clear();
    OledBatch fill;
    for (int page = 0; page < OledPages; ++page) {
        fill.command(static_cast<uint8_t>(0xB0 + page));
        fill.command(0x02);
        fill.command(0x10);
        for (int i = 0; i < OledColumns; ++i)
            fill.data(pattern);
    }
    return sendOled(link, oled, fill.writes);
}

bool OledSetPosition(FtdiLink& link, OledDisplay& oled, int column, int page) {
    OledBatch position;
    position.position(column, page);
    // A command at a time; the first failure ends it.
    const bool ok = WriteDisplayBytesSingly(link, oled.OledAddress, position.writes);
    for (const DisplayWrite& w : position.writes)
        if (w.done) {
            take(oled.wanted, w);
            take(oled.shown, w);
        }
    DelayMicroseconds(10);
    return ok;
}

bool OledWriteText(FtdiLink& link, OledDisplay& oled, int column, int page, const QString& text, int font) {
    if (font != 1 && font != 2)
        return true;
    if (oled.lines.holds(column, page, font, text))
        return true;
    const int startColumn = column, startPage = page;
    const int rows = font == 1 ? 1 : 2;
    const int width = font == 1 ? 6 : 8;
    const int wrapAfter = font == 1 ? 126 : 120;

    // The area the text will cover, so that the texts it overwrites are forgotten first.
    DisplayTextCache::Area area{page, page + rows - 1, column, column - 1};
    for (qsizetype i = 0, c = column; i < text.size(); ++i, c += width) {
        if (c > wrapAfter) {
            c = 0;
            area = {page, area.lastRow + rows, 0, OledColumns - 1};
        }
        area.lastColumn = std::max(area.lastColumn, static_cast<int>(c) + width - 1);
    }
    oled.lines.forget(area);

    // The whole text in one step: each glyph with its positions.
    OledBatch batch;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (column > wrapAfter) {
            column = 0;
            page += rows;
        }
        if (page + rows - 1 >= OledPages)
            break;  // below the last page: nothing more to draw
        if (font == 1) {
            const Font1Glyph& g = OledFont1[glyphIndex(text[i], Font1GlyphCount)];
            batch.position(column, page);
            for (uint8_t b : g)
                batch.data(b);
        } else {
            const Font2Glyph& g = OledFont2[glyphIndex(text[i], Font2GlyphCount)];
            batch.position(column, page);
            for (size_t b = 0; b < 8; ++b)
                batch.data(g[b]);
            batch.position(column, page + 1);
            for (size_t b = 8; b < 16; ++b)
                batch.data(g[b]);
        }
        column += width;
    }
    const bool ok = sendOled(link, oled, batch.writes);
    if (ok)
        oled.lines.remember(startColumn, startPage, font, text, area);
    oled.lost = oled.lost || !ok;
    return ok;
}

// ---- Digole

bool DigoleSendByte(FtdiLink& link, uint8_t b) {
    const bool ok = I2cWriteByte(link, DigoleAddress, b);
    DelayMicroseconds(10);
    return ok;
}

namespace {

std::vector<DisplayWrite> digoleWrites(const QByteArray& bytes) {
    std::vector<DisplayWrite> writes;
    for (char b : bytes)
        writes.push_back({static_cast<uint8_t>(b), std::nullopt});
    return writes;
}

// After a batch with a refused byte, whose followers reached the display: a zero byte ends a text
// or completes a command that the refusal left open, `mending` puts right what went astray, and
// the batch goes again from its start, each byte repeated before anything follows it.
bool digoleRepeat(FtdiLink& link, const QByteArray& mending, const std::vector<DisplayWrite>& batch) {
    std::vector<DisplayWrite> again = digoleWrites(QByteArray(1, '\0') + mending);
    again.insert(again.end(), batch.begin(), batch.end());
    return WriteDisplayBytesSingly(link, DigoleAddress, again);
}

}  // namespace

bool DigoleSendString(FtdiLink& link, const QByteArray& bytes) {
    std::vector<DisplayWrite> writes = digoleWrites(bytes);
    return SendDisplayBytes(link, DigoleAddress, writes) || digoleRepeat(link, {}, writes);
}

bool DigoleDraw(FtdiLink& link, const QByteArray& bytes) {
    std::vector<DisplayWrite> writes = digoleWrites(bytes);
    return WriteDisplayBytesSingly(link, DigoleAddress, writes);
}

bool DigoleClear(FtdiLink& link, DigoleDisplay& digole) {
    digole.lines.clear();
    digole.cells.clear();
    const bool ok = DigoleSendString(link, "CL");
    digole.cursorColumn = digole.cursorRow = ok ? 0 : -1;
    return ok;
}

namespace {

// A command and its bytes in one batch, then the wait that follows each byte sent alone.
bool digoleCommandWithBytes(FtdiLink& link, const char* name, std::initializer_list<uint8_t> values) {
    const bool ok = DigoleSendString(link, digoleCommand(name, values));
    DelayMicroseconds(10);
    return ok;
}

QByteArray digoleTextBytes(const QByteArray& text) {
    QByteArray bytes = "TT" + text;
    bytes.append('\0');
    return bytes;
}

QByteArray digolePositionBytes(int column, int row) {
    return digoleCommand("TP", {static_cast<uint8_t>(column), static_cast<uint8_t>(row)});
}

}  // namespace

bool DigoleSetColor(FtdiLink& link, uint8_t red, uint8_t green, uint8_t blue) {
    return digoleCommandWithBytes(link, "ESC", {red, green, blue});
}

bool DigoleSetTextPosition(FtdiLink& link, int column, int row) {
    return digoleCommandWithBytes(link, "TP", {static_cast<uint8_t>(column), static_cast<uint8_t>(row)});
}

bool DigoleWriteText(FtdiLink& link, const QString& text) {
    return DigoleSendString(link, digoleTextBytes(text.toLatin1()));
}

bool DigoleWriteTextAt(FtdiLink& link, DigoleDisplay& digole, int column, int row, const QString& text) {
    if (digole.lines.holds(column, row, 0, text))
        return true;
    const QByteArray characters = text.toLatin1();
    const int length = static_cast<int>(characters.size());
    const DisplayTextCache::Area area{row, row, column, column + length - 1};
    digole.lines.forget(area);
    const int cursorColumn = digole.cursorColumn, cursorRow = digole.cursorRow;
    for (int i = 0; i < length; ++i)
        digole.cells[{row, column + i}] = characters[i];

    // Position and text in one batch.
    std::vector<DisplayWrite> writes = digoleWrites(digolePositionBytes(column, row) + digoleTextBytes(characters));
    bool ok = SendDisplayBytes(link, DigoleAddress, writes);
    bool mended = true;
    if (!ok) {
        // Without its command letters the position was not taken: the text went on from the
        // cursor, where what a clean bus shows (blanks where nothing is) is written again.
        QByteArray mending;
        if (!writes[0].done || !writes[1].done) {
            mended = cursorRow >= 0;
            if (mended) {
                QByteArray shown;
                for (int i = 0; i < length; ++i) {
                    const auto cell = digole.cells.find({cursorRow, cursorColumn + i});
                    shown.append(cell == digole.cells.end() ? ' ' : cell->second);
                }
                mending = digolePositionBytes(cursorColumn, cursorRow) + digoleTextBytes(shown);
            }
        }
        ok = digoleRepeat(link, mending, writes);
    }
    digole.cursorColumn = ok ? column + length : -1;
    digole.cursorRow = ok ? row : -1;
    if (ok)
        digole.lines.remember(column, row, 0, text, area);
    // With the cursor not known, the text may stand anywhere: the display starts afresh.
    digole.lost = digole.lost || !ok || !mended;
    return ok;
}

QByteArray digoleCommand(const char* name, std::initializer_list<uint8_t> values) {
    QByteArray out(name);
    for (uint8_t v : values)
        out.append(static_cast<char>(v));
    return out;
}

namespace {

// An initialisation clears the text and leaves the cursor at (column, 0).
void initialised(DigoleDisplay& digole, bool ok, int column) {
    digole.cells.clear();
    digole.cursorColumn = ok ? column : -1;
    digole.cursorRow = ok ? 0 : -1;
}

// The steps after the backlight of the two variants with a font of their own.
bool digoleInitWithFont(FtdiLink& link, DigoleDisplay& digole, uint8_t font) {
    digole.lines.clear();
    DigoleSendString(link, "DC1");
    DigoleSendString(link, digoleCommand("BL", {100, 0}));
    DigoleSendString(link, "CS0");
    DigoleSendString(link, "CL");
    DigoleSendString(link, "SD1");
    DigoleSendString(link, digoleCommand("SF", {font, 0}));
    DigoleSendString(link, digoleCommand("ESC", {63, 63, 63}));
    const bool ok = DigoleSendString(link, digoleCommand("TP", {10, 0}));
    initialised(digole, ok, 10);
    return ok;
}

}  // namespace

bool DigoleInit(FtdiLink& link, DigoleDisplay& digole) {
    digole.lines.clear();
    DigoleSendString(link, "DC1");
    DigoleSendString(link, "BL");
    DigoleSendByte(link, 100);
    DigoleSendString(link, "CL");
    DigoleSendString(link, "SD0");
    DigoleSendString(link, digoleCommand("ESC", {63, 63, 63}));
    const bool ok = DigoleSendString(link, digoleCommand("TP", {0, 0}));
    initialised(digole, ok, 0);
    return ok;
}

bool DigoleInit22(FtdiLink& link, DigoleDisplay& digole) { return digoleInitWithFont(link, digole, 0x33); }

bool DigoleInit26(FtdiLink& link, DigoleDisplay& digole) { return digoleInitWithFont(link, digole, 0x78); }

}  // namespace hw
