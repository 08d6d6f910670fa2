#pragma once
// The small displays of the emulated box, on the bus directly: an OLED with an SSD1306-type
// controller (8 pages of 132 columns) and a Digole serial display with a text screen. Each
// can be drawn as a picture, scaled up for people to look at.

#include "emulator/i2c_device.h"

#include <QImage>
#include <QString>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

namespace emu {

constexpr uint8_t OledBusAddress = 0x78;
constexpr uint8_t DigoleBusAddress = 0x4E;

// A display's picture kept in a file for people to look at: written after a transaction that
// changed the display (at most five times a second) and once more when the display goes.
class PictureFile {
public:
    void setPath(const QString& path) { path_ = path; }
    // After each transaction: `changed` when it wrote to the display.
    void transactionEnded(bool changed, const std::function<QImage()>& picture);
    void flush(const std::function<QImage()>& picture);

private:
    QString path_;
    bool pending_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// A display that refuses one byte in every `every` it is given (0: none) and takes nothing more
// of that transaction: a bus or display fault to try the program against.
class ByteRefusals {
public:
    void setEvery(uint32_t every) { every_ = every; }
    // A transaction begins.
    void select() { refusing_ = false; }
    // Whether the byte now written is refused.
    bool refuse() {
        if (every_ != 0 && ++count_ % every_ == 0)
            refusing_ = true;
        return refusing_;
    }

private:
    uint32_t every_ = 0;
    uint64_t count_ = 0;
    bool refusing_ = false;
};

class OledModel : public I2cDevice {
public:
    static constexpr int Pages = 8;
    static constexpr int Columns = 132;

    bool select(bool read) override;
    bool writeByte(uint8_t b) override;
    uint8_t readByte() override { return 0xFF; }
    void stop() override;

    // One byte of display memory: eight pixel rows of a page, bit 0 at the top.
    uint8_t memory(int page, int column) const { return memory_[page][column]; }
    bool pixel(int x, int y) const { return (memory_[y / 8][x] >> (y % 8)) & 1; }
    bool displayOn() const { return on_; }
    int page() const { return page_; }
    int column() const { return column_; }
    // Command bytes as they came, for tests.
    const std::vector<uint8_t>& commands() const { return commands_; }
    // The commands as the display took them, each with its argument bytes.
    const std::vector<std::vector<uint8_t>>& parsedCommands() const { return parsed_; }

    // 0x20's argument: after each data byte the column moves on, and at the end of the column
    // window the page (horizontal), or the page first (vertical), both within the windows of
    // 0x21 and 0x22, which set the pointer to their start; in these modes the page and column
    // commands are ignored. Page addressing (the reset state): the column moves on and wraps
    // within its page.
    enum class Addressing { Horizontal = 0, Vertical = 1, Page = 2 };
    Addressing addressing() const { return addressing_; }

    // 132 x 64 pixels, each `scale` x `scale`; lit pixels light blue, the rest black (dark grey
    // while the display is off).
    QImage picture(int scale = 4) const;
    // Keeps the picture in a file (see PictureFile).
    void setPictureFile(const QString& path) { pictureFile_.setPath(path); }
    void refuseOneByteIn(uint32_t every) { refusals_.setEvery(every); }
    ~OledModel() override;

private:
    void command(uint8_t b);
    void execute(const std::vector<uint8_t>& command);
    void data(uint8_t b);
    PictureFile pictureFile_;
    ByteRefusals refusals_;
    bool written_ = false;  // since the last STOP

    std::array<std::array<uint8_t, Columns>, Pages> memory_{};
    enum class Phase { Control, Commands, Data, OneCommand, OneData } phase_ = Phase::Control;
    std::vector<uint8_t> pending_;  // a command waiting for its argument bytes
    std::vector<uint8_t> commands_;
    std::vector<std::vector<uint8_t>> parsed_;
    int page_ = 0;
    int column_ = 0;
    bool on_ = false;
    Addressing addressing_ = Addressing::Page;
    int firstColumn_ = 0, lastColumn_ = Columns - 1;
    int firstPage_ = 0, lastPage_ = Pages - 1;
};

// A Digole display taking its text commands byte by byte (each byte may be a transaction of
// its own): "CL" clear, "TP" column row, "TT" text up to a zero byte, "ESC" red green blue
// (0..63), "SF" font, and the drawing commands "DR", "LN" and "CC", which are recorded.
// Coordinates of the drawing commands above 254 come as 255 and the rest.
struct DigoleCommand;

class DigoleModel : public I2cDevice {
public:
    struct Cell {
        char character;
        QRgb colour;
    };
    struct Shape {
        QString command;  // "DR", "LN" or "CC"
        std::vector<int> values;
        QRgb colour;
    };

    explicit DigoleModel(int width = 320, int height = 240) : width_(width), height_(height) {}

    bool select(bool read) override;
    bool writeByte(uint8_t b) override;
    uint8_t readByte() override { return 0xFF; }
    void stop() override;
    void setPictureFile(const QString& path) { pictureFile_.setPath(path); }
    void refuseOneByteIn(uint32_t every) { refusals_.setEvery(every); }
    ~DigoleModel() override;

    // The text screen: row -> column -> character.
    const std::map<int, std::map<int, Cell>>& cells() const { return cells_; }
    // The characters of a row from column 0 to its last written one (blanks between).
    QString rowText(int row) const;
    const std::vector<Shape>& shapes() const { return shapes_; }
    int font() const { return font_; }
    int clearCount() const { return clears_; }
    // Every command name in the order received ("DC", "BL", "CL", "TP", "TT", ...).
    const std::vector<QString>& commandLog() const { return log_; }

    // The screen: the text in a monospaced font in cells of 6 x 8 pixels (12 x 16 and 12 x 24 for
    // the fonts 0x33 and 0x78) and the drawing, each pixel `scale` x `scale`.
    QImage picture(int scale = 2) const;

private:
    void begin(uint8_t b);
    bool complete() const;
    void execute();
    std::vector<int> coordinateValues() const;
    QSize cellSize() const;

    int width_, height_;
    QString name_;  // the command being received ("" between commands)
    const struct DigoleCommand* current_ = nullptr;
    std::vector<uint8_t> args_;
    std::map<int, std::map<int, Cell>> cells_;
    std::vector<Shape> shapes_;
    std::vector<QString> log_;
    int column_ = 0, row_ = 0;
    int font_ = 0;
    int clears_ = 0;
    QRgb colour_ = qRgb(255, 255, 255);
    PictureFile pictureFile_;
    ByteRefusals refusals_;
    bool written_ = false;
};

}  // namespace emu
