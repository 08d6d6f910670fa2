// The start screens and the value updates on the emulated OLED and Digole, checked on what
// the displays show; the pictures are written for people to look at.

#include "box_fixture.h"
#include "emulator/display_models.h"
#include "hardware/display_fonts.h"
#include "hardware/small_displays.h"

#include <QDir>
#include <algorithm>
#include <memory>

using namespace hw;

namespace {

class SmallDisplaysTest : public EmulatedBoxTest {
protected:
    emu::OledModel& oledModel() { return *emu::chipAt<emu::OledModel>(*box, 0x78); }
    emu::DigoleModel& digoleModel() { return *emu::chipAt<emu::DigoleModel>(*box, 0x4E); }

    // Where the pictures go: $VARKENDALE_PICTURES, else a folder in the temporary directory.
    static QString picturePath(const QString& name) {
        QString dir = qEnvironmentVariable("VARKENDALE_PICTURES");
        if (dir.isEmpty())
            dir = QDir::temp().filePath("varkendale-displays");
        QDir().mkpath(dir);
        return QDir(dir).filePath(name);
    }

    const StartScreenTexts texts{"Varkendaler-V2", "Serit FTS-4335", false, "01255000", "01500"};
    SmallDisplays displays;
};

// Whether the OLED shows the font-1 glyph of `c` from memory column `column` on `page`.
::testing::AssertionResult showsGlyph(const emu::OledModel& oled, int page, int column, char c) {
    const auto& g = OledFont1[c - 0x20];
    for (int i = 0; i < 6; ++i)
        if (oled.memory(page, column + i) != g[i])
            return ::testing::AssertionFailure() << "'" << c << "' column " << i;
    return ::testing::AssertionSuccess();
}

// A display on the bus that refuses the bytes written at the counts of `refuseAt` (counted over
// every byte it is given) and takes nothing more of that transaction; the rest goes to `model`.
class RefusingDisplay : public emu::I2cDevice {
public:
    explicit RefusingDisplay(std::shared_ptr<emu::I2cDevice> display) : model(std::move(display)) {}
    bool select(bool read) override {
        refusing_ = false;
        return model->select(read);
    }
    bool writeByte(uint8_t b) override {
        refusing_ = refusing_ || std::find(refuseAt.begin(), refuseAt.end(), written++) != refuseAt.end();
        return !refusing_ && model->writeByte(b);
    }
    uint8_t readByte() override { return model->readByte(); }
    void stop() override { model->stop(); }

    std::shared_ptr<emu::I2cDevice> model;
    std::vector<int> refuseAt;
    int written = 0;

private:
    bool refusing_ = false;
};

// The whole memory of an OLED.
std::vector<uint8_t> oledMemory(const emu::OledModel& oled) {
    std::vector<uint8_t> memory;
    for (int page = 0; page < OledPages; ++page)
        for (int column = 0; column < OledColumns; ++column)
            memory.push_back(oled.memory(page, column));
    return memory;
}

}  // namespace

TEST_F(SmallDisplaysTest, OledStartScreenAndUpdates) {
    ASSERT_TRUE(OledInit(link(), displays.oled));
    displays.OledOn = true;
    writeOledStartScreen(link(), displays.oled, texts);
    const emu::OledModel& oled = oledModel();
    EXPECT_TRUE(oled.displayOn());
    // Column 0 lands on memory column 1 (the low column command has bit 0 set).
    const std::string frequency = "Freq: 01255000 KHz";
    for (size_t i = 0; i < frequency.size(); ++i)
        EXPECT_TRUE(showsGlyph(oled, 3, 1 + 6 * static_cast<int>(i), frequency[i])) << i;
    EXPECT_TRUE(showsGlyph(oled, 4, 1, 'S'));
    EXPECT_TRUE(showsGlyph(oled, 6, 1, 'R'));
    EXPECT_TRUE(showsGlyph(oled, 7, 1, 'M'));
    // "Tuner A" in the 16-pixel font from column 40 (memory 41) on pages 0 and 1.
    const auto& t = OledFont2['T' - 0x20];
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(oled.memory(0, 41 + i), t[i]) << i;
        EXPECT_EQ(oled.memory(1, 41 + i), t[8 + i]) << i;
    }
    EXPECT_EQ(oled.memory(2, 41), 0);
    oled.picture().save(picturePath("oled-start.png"));

    // The measurement pass: a new level and MER go out, then the same ones cost nothing.
    showRfLevel(link(), displays, -45);
    showMer(link(), displays, "12.3dB");
    EXPECT_TRUE(showsGlyph(oled, 6, 1 + 6 * 11, '-'));
    EXPECT_TRUE(showsGlyph(oled, 7, 1 + 6 * 12, '1'));
    box->resetCounters();
    showRfLevel(link(), displays, -45);
    showMer(link(), displays, "12.3dB");
    showFrequency(link(), displays, "01255000");
    EXPECT_EQ(box->counters().writes, 0u);
    showSocket(link(), displays, true);
    EXPECT_EQ(oled.memory(0, 41 + 6 * 8), OledFont2['B' - 0x20][0]);
    oled.picture().save(picturePath("oled-measuring.png"));
}

TEST_F(SmallDisplaysTest, DigoleStartScreensOfTheThreeVariants) {
    const struct {
        const char* setting;
        std::vector<QString> rows;
        int columns[5];
        size_t shapes;
    } cases[] = {
        {"yes",
         {"Varkendaler-V2", "Serit FTS-4335", "    TUNER A ", "Freq: 01255000 KHz", "SR:  01500 KS/s",
          "RF level:", "MER:"},
         {4, 6, 5, 9, 5},
         0},
        {"22",
         {" Varkendaler-V2", " Serit FTS-4335", "         TUNER A ", "Freq:    01255000 KHz", "SR:    01500 KS/s",
          "RF level:", "MER:"},
         {9, 9, 7, 15, 10},
         0},
        {"26",
         {"    Varkendaler-V2", "", "           TUNER A ", "Freq:     01255000 KHz", "SR:    01500 KS/s",
          "RFlevel:", "MER:"},
         {11, 10, 7, 15, 10},
         8},
    };
    for (const auto& c : cases) {
        install(emu::defaultBox());
        DigoleDisplay digole;
        const DigoleVariant variant = digoleVariantOf(c.setting);
        ASSERT_TRUE(DigoleInitVariant(link(), digole, variant)) << c.setting;
        writeDigoleStartScreen(link(), digole, variant, texts);
        const emu::DigoleModel& model = digoleModel();
        for (int row = 0; row < 7; ++row)
            EXPECT_EQ(model.rowText(row), c.rows[row]) << c.setting << " row " << row;
        EXPECT_EQ(std::vector<int>(digole.DigoleColumns, digole.DigoleColumns + 5),
                  std::vector<int>(c.columns, c.columns + 5))
            << c.setting;
        EXPECT_EQ(model.shapes().size(), c.shapes) << c.setting;
        model.picture().save(picturePath(QString("digole-%1.png").arg(c.setting)));
    }
}

TEST_F(SmallDisplaysTest, Digole26DrawingIsDecodedIntoShapes) {
    DigoleDisplay digole;
    ASSERT_TRUE(DigoleInit26(link(), digole));
    writeDigoleStartScreen(link(), digole, DigoleVariant::V26, texts);
    const auto& shapes = digoleModel().shapes();
    ASSERT_EQ(shapes.size(), 8u);
    // Coordinates above 254 come as 255 and the rest.
    EXPECT_EQ(shapes[0].command, "DR");
    EXPECT_EQ(shapes[0].values, (std::vector<int>{215, 137, 314, 237}));
    EXPECT_EQ(shapes[1].command, "LN");
    EXPECT_EQ(shapes[1].values, (std::vector<int>{265, 137, 265, 237}));
    EXPECT_EQ(shapes[3].command, "CC");
    EXPECT_EQ(shapes[3].values, (std::vector<int>{265, 187, 37, 0}));
    EXPECT_EQ(shapes[7].values, (std::vector<int>{291, 214, 3, 1}));
    EXPECT_EQ(digoleModel().font(), 0x78);
}

TEST_F(SmallDisplaysTest, DigoleUpdatesWriteAtTheVariantsColumns) {
    displays.DigoleOn = true;
    ASSERT_TRUE(DigoleInit(link(), displays.digole));
    writeDigoleStartScreen(link(), displays.digole, DigoleVariant::Default, texts);
    showFrequency(link(), displays, "01256000");
    showSymbolRate(link(), displays, "27500");
    showRfLevel(link(), displays, -61);
    showMer(link(), displays, "8.5dB");
    showSocket(link(), displays, true);
    const emu::DigoleModel& model = digoleModel();
    EXPECT_EQ(model.rowText(2), "    TUNER B ");
    EXPECT_EQ(model.rowText(3), "Freq: 01256000 KHz");
    EXPECT_EQ(model.rowText(4), "SR:  27500 KS/s");
    EXPECT_EQ(model.rowText(5), "RF level:-61dBm ");
    EXPECT_EQ(model.rowText(6), "MER: 8.5dB   ");
    box->resetCounters();
    showMer(link(), displays, "8.5dB");
    EXPECT_EQ(box->counters().writes, 0u);
    // Switched off, a display is not written.
    displays.DigoleOn = false;
    showMer(link(), displays, "9.0dB");
    EXPECT_EQ(box->counters().writes, 0u);
    model.picture().save(picturePath("digole-measuring.png"));
}

TEST_F(SmallDisplaysTest, DisplaysCanBeLeftOutOfTheBox) {
    install(testsupport::describedBox("oled = no\ndigole = no\n"));
    EXPECT_EQ(box->bus().device(0x78), nullptr);
    EXPECT_EQ(box->bus().device(0x4E), nullptr);
    OledDisplay oled;
    EXPECT_FALSE(OledInit(link(), oled));

    install(testsupport::describedBox("digole = 128x64\n"));
    EXPECT_EQ(digoleModel().picture(1).size(), QSize(128, 64));
    for (const char* bad : {"digole = 12", "digole = axb", "oled = maybe"}) {
        emu::BoxDescription d;
        std::string error;
        EXPECT_FALSE(emu::parseBoxDescription(bad, d, error)) << bad;
    }
}

// A display that loses its power (its writes fail, then it answers again with a blank picture)
// is initialised again at the next update, and every line comes back, with the values that
// changed meanwhile.
TEST_F(SmallDisplaysTest, ADisplayThatLostItsPowerIsWrittenAgainWhole) {
    for (const DigoleVariant variant : {DigoleVariant::Default, DigoleVariant::V26}) {
        SCOPED_TRACE(int(variant));
        install(testsupport::describedBox(""));
        displays = SmallDisplays{};
        displays.OledOn = displays.DigoleOn = true;
        displays.variant = variant;
        ASSERT_TRUE(OledInit(link(), displays.oled));
        writeOledStartScreen(link(), displays.oled, texts);
        ASSERT_TRUE(DigoleInitVariant(link(), displays.digole, variant));
        writeDigoleStartScreen(link(), displays.digole, variant, texts);
        showRfLevel(link(), displays, -45);
        showMer(link(), displays, "12.3dB");
        showFrequency(link(), displays, "01256000");  // over part of a start-screen line
        // What they show above the MER line.
        std::vector<uint8_t> oledBefore;
        for (int page = 0; page < 7; ++page)
            for (int column = 0; column < OledColumns; ++column)
                oledBefore.push_back(oledModel().memory(page, column));
        QStringList digoleBefore;
        for (int row = 0; row < 6; ++row)
            digoleBefore << digoleModel().rowText(row);

        // Off: the new MER does not arrive. On again: blank displays.
        box->bus().setSilenced(0x78, true);
        box->bus().setSilenced(0x4E, true);
        showMer(link(), displays, "12.4dB");
        // Tried again (and failing) at the next update, then left alone for a second.
        showRfLevel(link(), displays, -46);
        box->resetCounters();
        showRfLevel(link(), displays, -45);
        EXPECT_EQ(box->counters().writes, 0u);
        clock.advance(1'000'000);
        auto oled = std::make_shared<emu::OledModel>();
        auto digole = std::make_shared<emu::DigoleModel>();
        box->bus().attach(0x78, oled);
        box->bus().attach(0x4E, digole);

        // The next pass brings back everything: the unchanged lines with the first update.
        showRfLevel(link(), displays, -45);
        showMer(link(), displays, "12.4dB");
        EXPECT_TRUE(oled->displayOn());
        std::vector<uint8_t> oledAfter;
        for (int page = 0; page < 7; ++page)
            for (int column = 0; column < OledColumns; ++column)
                oledAfter.push_back(oled->memory(page, column));
        EXPECT_EQ(oledAfter, oledBefore);
        EXPECT_TRUE(showsGlyph(*oled, 7, 1 + 6 * 15, '4'));
        for (int row = 0; row < 6; ++row)
            EXPECT_EQ(digole->rowText(row), digoleBefore[row]) << row;
        EXPECT_TRUE(digole->rowText(6).contains("12.4dB")) << digole->rowText(6).toStdString();
        EXPECT_EQ(digole->shapes().size(), variant == DigoleVariant::V26 ? 8u : 0u);
        // Then the same values cost nothing again.
        box->resetCounters();
        showRfLevel(link(), displays, -45);
        showMer(link(), displays, "12.4dB");
        EXPECT_EQ(box->counters().writes, 0u);
    }
}

// A byte refused anywhere in a value's line: the bytes after it had reached the display in the
// same batch, yet the line shows what a clean write shows, and after the next update (which draws
// a display that needed a repeat again whole) so does the whole display.
TEST_F(SmallDisplaysTest, ARefusedByteLeavesTheRightPictureOnTheDisplays) {
    struct Shown {
        std::vector<uint8_t> oled;
        std::vector<QString> digole;
        bool operator==(const Shown&) const = default;
    };
    const auto shown = [](const emu::OledModel& oled, const emu::DigoleModel& digole) {
        Shown s{oledMemory(oled), {}};
        for (int row = 0; row < 8; ++row)
            s.digole.push_back(digole.rowText(row));
        return s;
    };
    // The start screens, a MER update with byte `refused` of the OLED's or the Digole's line
    // refused, then an RF level update: what the displays show after each.
    const auto run = [&](int oledRefused, int digoleRefused) {
        install(emu::defaultBox());
        auto oled = std::make_shared<emu::OledModel>();
        auto digole = std::make_shared<emu::DigoleModel>();
        auto refusingOled = std::make_shared<RefusingDisplay>(oled);
        auto refusingDigole = std::make_shared<RefusingDisplay>(digole);
        box->bus().attach(0x78, refusingOled);
        box->bus().attach(0x4E, refusingDigole);
        displays = SmallDisplays{};
        displays.OledOn = displays.DigoleOn = true;
        EXPECT_TRUE(OledInit(link(), displays.oled));
        writeOledStartScreen(link(), displays.oled, texts);
        EXPECT_TRUE(DigoleInit(link(), displays.digole));
        writeDigoleStartScreen(link(), displays.digole, DigoleVariant::Default, texts);
        if (oledRefused >= 0)
            refusingOled->refuseAt = {refusingOled->written + oledRefused};
        if (digoleRefused >= 0)
            refusingDigole->refuseAt = {refusingDigole->written + digoleRefused};
        showMer(link(), displays, "9.0dB");
        const Shown afterMer = shown(*oled, *digole);
        showRfLevel(link(), displays, -45);
        return std::make_pair(afterMer, shown(*oled, *digole));
    };
    const auto [cleanMer, cleanNext] = run(-1, -1);
    ASSERT_EQ(cleanMer.digole[6], "MER: 9.0dB   ");

    // The OLED's line: 19 glyphs of a control byte and a value for each of the three position
    // commands and six data bytes, in the 6 x 8 font from memory column 1 on page 7.
    const auto lineOf = [](const Shown& s) {
        const auto from = s.oled.begin() + 7 * OledColumns + 1;
        return std::vector<uint8_t>(from, from + 19 * 6);
    };
    for (int refused = 0; refused < 19 * 9 * 2; ++refused) {
        SCOPED_TRACE("OLED byte " + std::to_string(refused));
        const auto [mer, next] = run(refused, -1);
        ASSERT_EQ(lineOf(mer), lineOf(cleanMer));
        ASSERT_EQ(next, cleanNext);
    }
    // The Digole's: position, "TT", the text and a zero byte. (A refused position command
    // leaves the text also where the last one ended, until the next update.)
    for (int refused = 0; refused < 4 + 2 + 8 + 1; ++refused) {
        SCOPED_TRACE("Digole byte " + std::to_string(refused));
        const auto [mer, next] = run(-1, refused);
        EXPECT_EQ(mer.digole[6].mid(5), cleanMer.digole[6].mid(5));
        EXPECT_EQ(next, cleanNext);
    }
}

// A byte refused in the OLED's set-up: whatever command or argument it was, the display last
// took the whole list in order, then the clear and "on".
TEST_F(SmallDisplaysTest, ARefusedSetUpByteSendsTheWholeListAgain) {
    const std::vector<uint8_t> setup = {0xFD, 0x12, 0xAE, 0xD5, 0xA0, 0xA8, 0x3F, 0xD3, 0x00, 0x40, 0xA1, 0xC8,
                                        0xDA, 0x12, 0x81, 0xDF, 0xD9, 0x82, 0xDB, 0x20, 0xA4, 0xA6, 0xEE};
    for (int refused = 0; refused < 2 * static_cast<int>(setup.size()); ++refused) {
        SCOPED_TRACE("set-up byte " + std::to_string(refused));
        auto model = std::make_shared<emu::OledModel>();
        auto refusing = std::make_shared<RefusingDisplay>(model);
        refusing->refuseAt = {refused};
        box->bus().attach(0x78, refusing);
        OledDisplay oled;
        ASSERT_TRUE(OledInit(link(), oled));
        const std::vector<uint8_t>& commands = model->commands();
        ASSERT_GE(commands.size(), setup.size() + 8 * 3 + 1);
        const auto tail = commands.end() - static_cast<std::ptrdiff_t>(setup.size() + 8 * 3 + 1);
        EXPECT_EQ(std::vector<uint8_t>(tail, tail + static_cast<std::ptrdiff_t>(setup.size())), setup);
        EXPECT_TRUE(model->displayOn());
        EXPECT_EQ(oledMemory(*model), std::vector<uint8_t>(OledPages * OledColumns, 0));
    }
}
