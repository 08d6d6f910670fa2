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
        return l.settled && l.column == column && l.row == row && l.font == font && l.text == text;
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
                            {b.firstRow, b.lastRow, b.firstColumn, a.firstColumn - 1},
                            l.settled});
        if (b.lastColumn > a.lastColumn)
            kept.push_back({a.lastColumn + 1,
                            l.row,
                            0,
                            l.text.mid(a.lastColumn + 1 - l.column),
                            {b.firstRow, b.lastRow, a.lastColumn + 1, b.lastColumn},
                            l.settled});
    }
    lines_ = std::move(kept);
}

void DisplayTextCache::remember(int column, int row, int font, const QString& text, const Area& area, bool settled) {
    forget(area);
    lines_.push_back({column, row, font, text, area, settled});
}

// ---- OLED

namespace {

constexpr uint8_t OledCommandControl = 0x00;
constexpr uint8_t OledDataControl = 0x40;

constexpr uint8_t OledInitCommands[] = {0xFD, 0x12, 0xAE, 0xD5, 0xA0, 0xA8, 0x3F, 0xD3, 0x00, 0x40, 0xA1, 0xC8,
                                        0xDA, 0x12, 0x81, 0xDF, 0xD9, 0x82, 0xDB, 0x20, 0xA4, 0xA6, 0xEE};
constexpr uint8_t OledDisplayOn = 0xAF;

// A text character's glyph index, '?' for one outside the font.
size_t glyphIndex(QChar c, size_t glyphCount) {
    const char16_t code = c.unicode();
    if (code < FontFirstChar || code >= FontFirstChar + glyphCount)
        return '?' - FontFirstChar;
    return code - FontFirstChar;
}

// The OLED's bytes of one step, sent together: commands and data, each its own transaction.
struct OledBatch {
    std::vector<DisplayWrite> writes;
    // The next write begins a unit that a refusal repeats from its start.
    void beginUnit() { unitPending_ = true; }
    // The position commands; a given-up command ends the position but not the batch.
    void position(int column, int page) {
        const uint8_t commands[] = {static_cast<uint8_t>(0xB0 + page), static_cast<uint8_t>(0x10 | ((column >> 4) & 0x0F)),
                                    static_cast<uint8_t>((column & 0x0F) | 0x01)};
        for (int k = 0; k < 3; ++k)
            push({commands[k], OledCommandControl, 2 - k});
    }
    // A byte whose failure ends the batch.
    void command(uint8_t c) { push({c, OledCommandControl}); }
    void data(uint8_t d) { push({d, OledDataControl}); }
    bool repeated() const { return AnyRepeated(writes); }
    // Sent; then the wait that follows each byte.
    bool send(FtdiLink& link, const OledDisplay& oled) {
        const bool ok = WriteDisplayBytes(link, oled.OledAddress, writes);
        DelayMicroseconds(10);
        return ok;
    }

private:
    void push(DisplayWrite w) {
        w.startsUnit = std::exchange(unitPending_, false);
        writes.push_back(w);
    }
    bool unitPending_ = false;
};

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
    oled.redraw = false;
    DelayMicroseconds(10'000);
    OledBatch init;
    for (uint8_t c : OledInitCommands)
        init.command(c);
    const bool ok = init.send(link, oled);
    if (!init.writes.front().done)
        return false;
    OledClear(link, oled);
    DelayMicroseconds(100'000);
    return ok && OledSendCommand(link, oled, OledDisplayOn);
}

bool OledFill(FtdiLink& link, OledDisplay& oled, uint8_t pattern) {
    oled.lines.clear();
    OledBatch fill;
    for (int page = 0; page < OledPages; ++page) {
        fill.beginUnit();
        fill.command(static_cast<uint8_t>(0xB0 + page));
        fill.command(0x02);
        fill.command(0x10);
        for (int i = 0; i < OledColumns; ++i)
            fill.data(pattern);
    }
    return fill.send(link, oled);
}

bool OledSetPosition(FtdiLink& link, const OledDisplay& oled, int column, int page) {
    OledBatch position;
    position.position(column, page);
    for (DisplayWrite& w : position.writes)
        w.skipWhenGivenUp = -1;  // the first failure ends it
    return position.send(link, oled);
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

    // The whole text in one batch: the position commands may fail, the first failed data
    // byte ends it.
    OledBatch batch;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (column > wrapAfter) {
            column = 0;
            page += rows;
        }
        if (page + rows - 1 >= OledPages)
            break;  // below the last page: nothing more to draw
        batch.beginUnit();  // a glyph with its positions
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
    batch.send(link, oled);
    const bool ok = std::all_of(batch.writes.begin(), batch.writes.end(),
                                [](const DisplayWrite& w) { return w.done || w.control == OledCommandControl; });
    // A line that needed a repeat is written again by its next update; the bytes sent after the
    // refused one may have gone astray, so the other lines are written again too.
    const bool repeated = batch.repeated();
    if (ok)
        oled.lines.remember(startColumn, startPage, font, text, area, !repeated);
    oled.lost = oled.lost || !ok;
    oled.redraw = oled.redraw || repeated;
    return ok;
}

// ---- Digole

bool DigoleSendByte(FtdiLink& link, uint8_t b) {
    const bool ok = I2cWriteByte(link, DigoleAddress, b);
    DelayMicroseconds(10);
    return ok;
}

namespace {

// The bytes as one unit; `repeated` tells whether a refusal made them go again.
bool digoleSend(FtdiLink& link, const QByteArray& bytes, bool& repeated) {
    std::vector<DisplayWrite> writes;
    for (char b : bytes)
        writes.push_back({static_cast<uint8_t>(b), std::nullopt});
    // A zero byte first ends a text or completes a command that the refusal left open.
    const bool ok = WriteDisplayBytes(link, DigoleAddress, writes, uint8_t{0});
    repeated = AnyRepeated(writes);
    return ok;
}

}  // namespace

bool DigoleSendString(FtdiLink& link, const QByteArray& bytes) {
    bool repeated = false;
    return digoleSend(link, bytes, repeated);
}

bool DigoleClear(FtdiLink& link, DigoleDisplay& digole) {
    digole.lines.clear();
    return DigoleSendString(link, "CL");
}

namespace {

// A command and its bytes in one batch, then the wait that follows each byte sent alone.
bool digoleCommandWithBytes(FtdiLink& link, const char* name, std::initializer_list<uint8_t> values) {
    const bool ok = DigoleSendString(link, digoleCommand(name, values));
    DelayMicroseconds(10);
    return ok;
}

QByteArray digoleTextBytes(const QString& text) {
    QByteArray bytes = "TT" + text.toLatin1();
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

bool DigoleWriteText(FtdiLink& link, const QString& text) { return DigoleSendString(link, digoleTextBytes(text)); }

bool DigoleWriteTextAt(FtdiLink& link, DigoleDisplay& digole, int column, int row, const QString& text) {
    if (digole.lines.holds(column, row, 0, text))
        return true;
    const DisplayTextCache::Area area{row, row, column, column + static_cast<int>(text.size()) - 1};
    digole.lines.forget(area);
    // Position and text in one batch. After a repeat the text may also stand where the last one
    // ended: the display is drawn again whole (a short initialisation).
    bool repeated = false;
    const bool ok = digoleSend(link, digolePositionBytes(column, row) + digoleTextBytes(text), repeated);
    if (ok)
        digole.lines.remember(column, row, 0, text, area, !repeated);
    digole.lost = digole.lost || !ok || repeated;
    return ok;
}

QByteArray digoleCommand(const char* name, std::initializer_list<uint8_t> values) {
    QByteArray out(name);
    for (uint8_t v : values)
        out.append(static_cast<char>(v));
    return out;
}

namespace {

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
    return DigoleSendString(link, digoleCommand("TP", {10, 0}));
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
    return DigoleSendString(link, digoleCommand("TP", {0, 0}));
}

bool DigoleInit22(FtdiLink& link, DigoleDisplay& digole) { return digoleInitWithFont(link, digole, 0x33); }

bool DigoleInit26(FtdiLink& link, DigoleDisplay& digole) { return digoleInitWithFont(link, digole, 0x78); }

}  // namespace hw
