/*
 * Emulates two I2C displays of the box and renders what they show as images. The OLED model
 * decodes SSD1306/SH1106 control, command and data bytes into a paged frame memory. The Digole
 * model matches command names byte by byte, collects their arguments, and then records text cells
 * and shapes. Both can refuse bytes through refusals_. At each stop both tell a PictureFile
 * whether anything was written, and it saves a picture at most every 200 ms, with a final save
 * when the model is destroyed.
 */
#include "emulator/display_models.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

namespace emu {

// ---- OLED

namespace {

// Argument bytes after an SSD1306/SH1106 command byte.
int argumentCount(uint8_t command) {
    // A command not listed takes no arguments, so an unknown byte completes on its own.
    switch (command) {
    // Column and page address commands take a start and an end.
    case 0x21:
    case 0x22: return 2;
    case 0x20:
    case 0x81:
    case 0x8D:
    case 0xA8:
    case 0xAD:
    case 0xD3:
    case 0xD5:
    case 0xD9:
    case 0xDA:
    case 0xDB:
    case 0xFD: return 1;
    default: return 0;
    }
}

}  // namespace

// Changes gather in pending_ across throttled stops: if the last save was at 0 ms, a change at 150
// ms waits for a stop at 200 ms or later, or for the final flush.
void PictureFile::transactionEnded(bool changed, const std::function<QImage()>& picture) {
    // With no path, nothing is kept pending and no file is written.
    if (path_.isEmpty())
        return;
    pending_ = pending_ || changed;
    const auto now = std::chrono::steady_clock::now();
    if (pending_ && now - last_ >= std::chrono::milliseconds(200)) {
        last_ = now;
        flush(picture);
    }
}

void PictureFile::flush(const std::function<QImage()>& picture) {
    if (path_.isEmpty() || !pending_)
        return;
    pending_ = false;
    // The picture is built only when it will be saved.
    picture().save(path_);
}

OledModel::~OledModel() { pictureFile_.flush([this] { return picture(); }); }

bool OledModel::select(bool) {
    // Every transaction begins with a control byte.
    phase_ = Phase::Control;
    refusals_.select();
    return true;
}

void OledModel::stop() {
    phase_ = Phase::Control;
    pictureFile_.transactionEnded(written_, [this] { return picture(); });
    written_ = false;
}

bool OledModel::writeByte(uint8_t b) {
    if (refusals_.refuse())
        return false;
    written_ = true;
    switch (phase_) {
    case Phase::Control: {
        // Co (bit 7): one byte follows, then another control byte; D/C (bit 6): data.
        const bool one = b & 0x80, data = b & 0x40;
        // E.g. 0x80 gives one command then a control byte, 0x00 a stream of commands, 0x40 a
        // stream of data, and 0xC0 one data byte.
        phase_ = one ? (data ? Phase::OneData : Phase::OneCommand) : (data ? Phase::Data : Phase::Commands);
        return true;
    }
    case Phase::OneCommand:
    case Phase::Commands: command(b); break;
    case Phase::OneData:
    case Phase::Data: data(b); break;
    }
    // After a single command or data byte, the next byte is read as control again.
    if (phase_ == Phase::OneCommand || phase_ == Phase::OneData)
        phase_ = Phase::Control;
    return true;
}

void OledModel::command(uint8_t b) {
    // commands_ logs every raw byte, while pending_ gathers one command and its arguments until it
    // is complete, e.g. 0x21, 0, 127 completes on the third byte.
    commands_.push_back(b);
    pending_.push_back(b);
    if (static_cast<int>(pending_.size()) > argumentCount(pending_[0])) {
        parsed_.push_back(pending_);
        execute(pending_);
        pending_.clear();
    }
}

void OledModel::execute(const std::vector<uint8_t>& c) {
    const uint8_t b = c[0];
    const bool paged = addressing_ == Addressing::Page;
    if (b == 0x20) {
        // Mode 3 is ignored, so the current addressing stays.
        if ((c[1] & 0x03) != 3)
            addressing_ = static_cast<Addressing>(c[1] & 0x03);
    } else if (b == 0x21) {
        // The column window is clamped to the display, and its end never comes before its start:
        // 0x21, 10, 5 gives the window 10..10.
        firstColumn_ = std::min<int>(c[1], Columns - 1);
        lastColumn_ = std::clamp<int>(c[2], firstColumn_, Columns - 1);
        column_ = firstColumn_;
    } else if (b == 0x22) {
        // Only the low three bits count, so pages stay within 0..7.
        firstPage_ = c[1] & 0x07;
        lastPage_ = std::max(firstPage_, c[2] & 0x07);
        page_ = firstPage_;
    } else if (b >= 0xB0 && b <= 0xB7) {
        if (paged)
            page_ = b - 0xB0;
    } else if (b <= 0x0F) {
        // Low and high nibbles set the column separately, and only in page mode: 0x02 then 0x13
        // gives column 0x32 = 50.
        if (paged)
            column_ = (column_ & 0xF0) | b;
    } else if (b >= 0x10 && b <= 0x1F) {
        if (paged)
            column_ = ((b & 0x0F) << 4) | (column_ & 0x0F);
    } else if (b == 0xAE || b == 0xAF) {
        on_ = b == 0xAF;
    }
    // The high nibble can push the column past the display, so it is clamped to the last column.
    if (column_ >= Columns)
        column_ = Columns - 1;
}

namespace {

// The pointer moves on in `inner` within its window, and at the window's end in `outer`.
void moveOn(int& inner, int innerFirst, int innerLast, int& outer, int outerFirst, int outerLast) {
    // E.g. in horizontal mode with columns 2..4 and pages 0..1, writing column 4 of page 1 moves
    // to column 2 of page 0.
    if (inner < innerLast) {
        ++inner;
        return;
    }
    inner = innerFirst;
    outer = outer < outerLast ? outer + 1 : outerFirst;
}

}  // namespace

void OledModel::data(uint8_t b) {
    memory_[page_][column_] = b;
    switch (addressing_) {
    // Page mode wraps within the same page and never moves to the next one.
    case Addressing::Page: column_ = (column_ + 1) % Columns; break;
    case Addressing::Horizontal: moveOn(column_, firstColumn_, lastColumn_, page_, firstPage_, lastPage_); break;
    case Addressing::Vertical: moveOn(page_, firstPage_, lastPage_, column_, firstColumn_, lastColumn_); break;
    }
}

QImage OledModel::picture(int scale) const {
    const QRgb lit = qRgb(0x9F, 0xD8, 0xFF);
    // Lit pixels still show while the display is off; only the background turns grey.
    const QRgb dark = on_ ? qRgb(0, 0, 0) : qRgb(0x30, 0x30, 0x30);
    QImage image(Columns * scale, Pages * 8 * scale, QImage::Format_RGB32);
    for (int y = 0; y < Pages * 8; ++y)
        for (int x = 0; x < Columns; ++x) {
            const QRgb c = pixel(x, y) ? lit : dark;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    image.setPixel(x * scale + dx, y * scale + dy, c);
        }
    return image;
}

// ---- Digole

struct DigoleCommand {
    const char* name;
    // For text commands the zero byte is part of args_.
    int fixedBytes;   // -1: text up to a zero byte
    int coordinates;  // coordinates before the fixed bytes, each 255 + next byte when 255
};

namespace {

// No name here is a prefix of another, so a name is complete as soon as it matches exactly.
constexpr DigoleCommand DigoleCommands[] = {
    {"CL", 0, 0},  {"CS", 1, 0}, {"DC", 1, 0},  {"SD", 1, 0}, {"BL", 1, 0}, {"SF", 1, 0},
    {"ESC", 3, 0}, {"TP", 2, 0}, {"TT", -1, 0}, {"DR", 0, 4}, {"LN", 0, 4}, {"CC", 1, 3},
};

}  // namespace

DigoleModel::~DigoleModel() { pictureFile_.flush([this] { return picture(); }); }

void DigoleModel::stop() {
    pictureFile_.transactionEnded(written_, [this] { return picture(); });
    written_ = false;
}

bool DigoleModel::select(bool) {
    refusals_.select();
    return true;
}

bool DigoleModel::writeByte(uint8_t b) {
    if (refusals_.refuse())
        return false;
    written_ = true;
    // With no command under way, the byte extends the name.
    if (!current_) {
        begin(b);
        return true;
    }
    args_.push_back(b);
    if (complete())
        execute();
    return true;
}

void DigoleModel::begin(uint8_t b) {
    // Control bytes are skipped only before a name starts; inside a name they fail the prefix
    // test.
    if (name_.isEmpty() && (b == 0 || b < 0x20))
        return;  // padding between commands
    // E.g. "E" and "ES" stay as prefixes, and "ESC" then waits for three bytes; "X" is logged as
    // unknown and dropped.
    name_ += QChar(b);
    bool prefix = false;
    for (const auto& c : DigoleCommands) {
        if (name_ == c.name) {
            current_ = &c;
            args_.clear();
            // Commands with no bytes, such as CL, run at once.
            if (complete())
                execute();
            return;
        }
        prefix = prefix || QString(c.name).startsWith(name_);
    }
    if (!prefix) {
        log_.push_back(name_);  // a command the model does not know
        name_.clear();
    }
}

// A 255 followed by n gives 255 + n, e.g. 255, 10 gives 265; a lone 255 at the end stays 255.
std::vector<int> DigoleModel::coordinateValues() const {
    std::vector<int> values;
    for (size_t i = 0; i < args_.size(); ++i) {
        if (args_[i] == 255 && i + 1 < args_.size())
            values.push_back(255 + args_[++i]);
        else
            values.push_back(args_[i]);
    }
    return values;
}

bool DigoleModel::complete() const {
    if (current_->fixedBytes < 0)
        return !args_.empty() && args_.back() == 0;
    if (current_->coordinates == 0)
        return static_cast<int>(args_.size()) == current_->fixedBytes;
    // Coordinates first: a 255 waits for the byte after it.
    int values = 0;
    size_t i = 0;
    while (i < args_.size() && values < current_->coordinates) {
        if (args_[i] == 255) {
            if (i + 1 >= args_.size())
                return false;
            ++i;
        }
        ++i;
        ++values;
    }
    return values == current_->coordinates && static_cast<int>(args_.size() - i) == current_->fixedBytes;
}

void DigoleModel::execute() {
    // The name is copied and the state cleared first, so the next byte starts a new command.
    const QString name = name_;
    log_.push_back(name);
    name_.clear();
    current_ = nullptr;
    if (name == "CL") {
        cells_.clear();
        shapes_.clear();
        column_ = row_ = 0;
        ++clears_;
    } else if (name == "TP") {
        column_ = args_[0];
        row_ = args_[1];
    } else if (name == "TT") {
        // The last byte is the zero terminator and is not stored; each character moves the column
        // on.
        for (size_t i = 0; i + 1 < args_.size(); ++i)
            cells_[row_][column_++] = Cell{static_cast<char>(args_[i]), colour_};
    } else if (name == "ESC") {
        // Components from 0 to 63 scale to 0..255, e.g. 63 gives 255 and 32 gives 129.
        colour_ = qRgb(args_[0] * 255 / 63, args_[1] * 255 / 63, args_[2] * 255 / 63);
    } else if (name == "SF") {
        font_ = args_[0];
    } else if (name == "DR" || name == "LN" || name == "CC") {
        // Shapes keep the colour current when they were drawn.
        shapes_.push_back(Shape{name, coordinateValues(), colour_});
    }
}

QString DigoleModel::rowText(int row) const {
    QString text;
    auto it = cells_.find(row);
    if (it == cells_.end())
        return text;
    for (const auto& [column, cell] : it->second) {
        // Columns that are skipped before a cell are filled with blanks, so the text keeps its
        // positions.
        if (text.size() < column)
            text += QString(column - text.size(), ' ');
        text += QChar(static_cast<uchar>(cell.character));
    }
    return text;
}

QSize DigoleModel::cellSize() const {
    switch (font_) {
    // Fonts 0x33 and 0x78 use larger cells; every other font uses 6 by 8.
    case 0x33: return {12, 16};
    case 0x78: return {12, 24};
    default: return {6, 8};
    }
}

QImage DigoleModel::picture(int scale) const {
    // The picture is drawn at native size and scaled as a whole, so scale enlarges its pixels.
    QImage image(width_, height_, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    const QSize cell = cellSize();
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(cell.height());
    font.setStretch(QFont::Condensed);
    painter.setFont(font);
    for (const auto& [row, columns] : cells_) {
        for (const auto& [column, c] : columns) {
            painter.setPen(QColor(c.colour));
            const QRect box(column * cell.width(), row * cell.height(), cell.width(), cell.height());
            painter.drawText(box, Qt::AlignCenter, QString(QChar(static_cast<uchar>(c.character))));
        }
    }
    for (const Shape& s : shapes_) {
        painter.setPen(QColor(s.colour));
        const auto& v = s.values;
        if (s.command == "DR" && v.size() >= 4) {
            painter.drawRect(QRect(QPoint(v[0], v[1]), QPoint(v[2], v[3])));
        } else if (s.command == "LN" && v.size() >= 4) {
            painter.drawLine(v[0], v[1], v[2], v[3]);
        } else if (s.command == "CC" && v.size() >= 4) {
            // A nonzero fourth value fills the circle, and the third value is its radius.
            painter.setBrush(v[3] ? QBrush(QColor(s.colour)) : Qt::NoBrush);
            painter.drawEllipse(QPoint(v[0], v[1]), v[2], v[2]);
        }
    }
    painter.end();
    return image.scaled(width_ * scale, height_ * scale);
}

}  // namespace emu
