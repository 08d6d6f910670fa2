// The emulated OLED and Digole decode the byte streams of their controllers.

#include "emulator/display_models.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace emu;

namespace {

// One I2C transaction: the address was acknowledged, then these bytes.
void transaction(I2cDevice& d, std::initializer_list<uint8_t> bytes) {
    d.select(false);
    for (uint8_t b : bytes)
        d.writeByte(b);
    d.stop();
}

void stream(DigoleModel& d, const std::string& bytes) {
    for (char c : bytes)
        transaction(d, {static_cast<uint8_t>(c)});
}

}  // namespace

TEST(OledModel, PageAndColumnCommandsPlaceTheDataBytes) {
    OledModel oled;
    // Command and data transactions of one byte each, as the receiver sends them.
    for (uint8_t c : {0xB3, 0x12, 0x09})
        transaction(oled, {0x00, c});
    transaction(oled, {0x40, 0x81});
    transaction(oled, {0x40, 0x7E});
    EXPECT_EQ(oled.memory(3, 41), 0x81);
    EXPECT_EQ(oled.memory(3, 42), 0x7E);
    EXPECT_TRUE(oled.pixel(41, 24));
    EXPECT_TRUE(oled.pixel(41, 31));
    EXPECT_FALSE(oled.pixel(41, 25));

    // A command with an argument: the argument is not taken for a column or page command.
    transaction(oled, {0x00, 0x81, 0x02, 0xB5, 0x00, 0x10});
    EXPECT_EQ(oled.page(), 5);
    EXPECT_EQ(oled.column(), 0);
    // Co set: one command, then a control byte for the data.
    transaction(oled, {0x80, 0xAF, 0x40, 0x11, 0x22});
    EXPECT_TRUE(oled.displayOn());
    EXPECT_EQ(oled.memory(5, 0), 0x11);
    EXPECT_EQ(oled.memory(5, 1), 0x22);
    EXPECT_EQ(oled.picture(2).size(), QSize(264, 128));
}

// 0x20 chooses the addressing: horizontal runs on across pages within the windows of 0x21 and
// 0x22 and ignores the page and column commands; 0x20 0x02 brings back page addressing, whose
// column wraps within its page.
TEST(OledModel, AddressingModes) {
    OledModel oled;
    transaction(oled, {0x00, 0x20, 0x00, 0x21, 0x10, 0x11, 0x22, 0x02, 0x03});
    EXPECT_EQ(oled.addressing(), OledModel::Addressing::Horizontal);
    transaction(oled, {0x00, 0xB7, 0x00, 0x10});
    transaction(oled, {0x40, 1, 2, 3, 4, 5});
    EXPECT_EQ(oled.memory(2, 0x11), 2);
    EXPECT_EQ(oled.memory(3, 0x10), 3);
    EXPECT_EQ(oled.memory(3, 0x11), 4);
    EXPECT_EQ(oled.memory(2, 0x10), 5);  // the windows' start again
    EXPECT_EQ(oled.parsedCommands(),
              (std::vector<std::vector<uint8_t>>{
                  {0x20, 0x00}, {0x21, 0x10, 0x11}, {0x22, 0x02, 0x03}, {0xB7}, {0x00}, {0x10}}));

    transaction(oled, {0x00, 0x20, 0x02, 0xB5, 0x18, 0x03});
    EXPECT_EQ(oled.addressing(), OledModel::Addressing::Page);
    transaction(oled, {0x40, 6, 7});
    EXPECT_EQ(oled.memory(5, 131), 6);
    EXPECT_EQ(oled.memory(5, 0), 7);
}

TEST(DigoleModel, TextCommandsFillTheTextScreen) {
    DigoleModel digole;
    stream(digole, std::string("DC1BL\x64\0CLTP\x02\x03TTab\0", 18));
    EXPECT_EQ(digole.rowText(3), "  ab");
    stream(digole, std::string("TP\x03\x03TTX\0", 8));
    EXPECT_EQ(digole.rowText(3), "  aX");
    stream(digole, std::string("ESC\x3f\x00\x00TP\x00\x00TTr\0", 14));
    EXPECT_EQ(digole.cells().at(0).at(0).colour, qRgb(255, 0, 0));
    stream(digole, "CL");
    EXPECT_TRUE(digole.cells().empty());
    EXPECT_EQ(digole.clearCount(), 2);
    EXPECT_EQ(digole.commandLog(),
              (std::vector<QString>{"DC", "BL", "CL", "TP", "TT", "TP", "TT", "ESC", "TP", "TT", "CL"}));
}

TEST(DigoleModel, DrawingCoordinatesAboveTwoHundredAndFiftyFour) {
    DigoleModel digole;
    stream(digole, std::string("LN\xff\x0a\x89\xff\x0a\xed", 8));
    stream(digole, std::string("CC\xef\xa1\x03\x01\x00", 7));
    ASSERT_EQ(digole.shapes().size(), 2u);
    EXPECT_EQ(digole.shapes()[0].values, (std::vector<int>{265, 137, 265, 237}));
    EXPECT_EQ(digole.shapes()[1].values, (std::vector<int>{239, 161, 3, 1}));
    // The picture draws them.
    const QImage picture = digole.picture(1);
    EXPECT_EQ(picture.pixel(265, 200), qRgb(255, 255, 255));
}

TEST(DisplayPictures, KeptInTheirFilesWhenAsked) {
    QTemporaryDir dir;
    const QString oledPath = dir.filePath("oled.png"), digolePath = dir.filePath("digole.png");
    {
        OledModel oled;
        DigoleModel digole;
        oled.setPictureFile(oledPath);
        digole.setPictureFile(digolePath);
        transaction(oled, {0x00, 0xAF});  // display on: the first change is written at once
        stream(digole, std::string("TTMER:") + '\0');
        EXPECT_TRUE(QFile::exists(oledPath));
        EXPECT_TRUE(QFile::exists(digolePath));
        QFile::remove(oledPath);
        transaction(oled, {0x40, 0xFF});  // within 200 ms: kept for later
        EXPECT_FALSE(QFile::exists(oledPath));
    }
    // The last state when the display goes.
    QImage last(oledPath);
    ASSERT_FALSE(last.isNull());
    OledModel shown;
    transaction(shown, {0x00, 0xAF});
    transaction(shown, {0x40, 0xFF});
    EXPECT_EQ(last, shown.picture());
    // Without a file nothing is written.
    OledModel quiet;
    transaction(quiet, {0x00, 0xAF});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}
