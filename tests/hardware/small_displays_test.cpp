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

namespace {

// The pass's lines (the RF level, then the MER, in the order the measurement pass writes them) on
// one display from its start screen, with bytes refused; what the display shows after them.
class PassWithRefusals : public SmallDisplaysTest {
protected:
    enum class Display { Oled, Digole };

    // The start screen of one display, from which every pass begins.
    void startScreen(Display display, DigoleVariant variant = DigoleVariant::Default) {
        on = display;
        start = SmallDisplays{};
        start.variant = variant;
        if (display == Display::Oled) {
            oledStart = std::make_shared<emu::OledModel>();
            box->bus().attach(0x78, oledStart);
            start.OledOn = OledInit(link(), start.oled);
            writeOledStartScreen(link(), start.oled, texts);
            ASSERT_TRUE(start.OledOn);
        } else {
            digoleStart = std::make_shared<emu::DigoleModel>();
            box->bus().attach(0x4E, digoleStart);
            start.DigoleOn = DigoleInitVariant(link(), start.digole, variant);
            writeDigoleStartScreen(link(), start.digole, variant, texts);
            ASSERT_TRUE(start.DigoleOn);
        }
    }

    struct Pass {
        std::vector<uint8_t> oled;  // the memory
        QImage digole;              // the picture
        int rfLevelBytes = 0, bytes = 0;
        bool mended = false;  // nothing left for a later update to put right
    };
    // Refusals counted from the first byte the display is given in the pass.
    Pass pass(const std::vector<int>& refused) {
        std::shared_ptr<emu::I2cDevice> model;
        if (on == Display::Oled)
            model = std::make_shared<emu::OledModel>(*oledStart);
        else
            model = std::make_shared<emu::DigoleModel>(*digoleStart);
        auto refusing = std::make_shared<RefusingDisplay>(model);
        refusing->refuseAt = refused;
        box->bus().attach(on == Display::Oled ? 0x78 : 0x4E, refusing);
        displays = start;
        Pass p;
        if (retune) {
            showSocket(link(), displays, true);
            showFrequency(link(), displays, "01256000");
            showSymbolRate(link(), displays, "27500");
        } else {
            showRfLevel(link(), displays, -45);
            p.rfLevelBytes = refusing->written;
            showMer(link(), displays, "12.3dB");
        }
        p.bytes = refusing->written;
        if (on == Display::Oled)
            p.oled = oledMemory(static_cast<const emu::OledModel&>(*model));
        else
            p.digole = static_cast<const emu::DigoleModel&>(*model).picture(1);
        p.mended = !displays.oled.lost && !displays.digole.lost;
        return p;
    }
    ::testing::AssertionResult showsAsClean(const Pass& p, const Pass& clean) {
        if (!p.mended)
            return ::testing::AssertionFailure() << "left to a later update";
        if (p.oled != clean.oled || p.digole != clean.digole)
            return ::testing::AssertionFailure() << "shows other than a clean bus";
        return ::testing::AssertionSuccess();
    }

    Display on = Display::Oled;
    // The lines of a retune in place of the pass's: socket, frequency and symbol rate.
    bool retune = false;
    SmallDisplays start;
    std::shared_ptr<emu::OledModel> oledStart;
    std::shared_ptr<emu::DigoleModel> digoleStart;
};

}  // namespace

// Every byte of the pass's OLED lines refused, alone and with another: the bytes after it reached
// the display in the same batch, a refused position sends its glyph to where the last write left
// the column pointer (the RF level line's end, or the "T" of the socket line), yet at the end of
// the pass the display shows what a clean bus shows, with nothing left for a later update.
TEST_F(PassWithRefusals, OledShowsWhatACleanBusShowsWhateverByteIsRefused) {
    startScreen(Display::Oled);
    const Pass clean = pass({});
    // Two lines of 20 glyphs, each three position commands and six data bytes, each byte with
    // its control byte.
    ASSERT_EQ(clean.bytes, 2 * 20 * 9 * 2);
    for (int i = 0; i < clean.bytes; ++i) {
        const Pass once = pass({i});
        ASSERT_TRUE(showsAsClean(once, clean)) << "byte " << i;
        // With another refusal in the same batch: the same glyph, the next glyph's same byte.
        for (int d : {1, 2, 3, 4, 18}) {
            if (i + d < clean.bytes) {
                ASSERT_TRUE(showsAsClean(pass({i, i + d}), clean)) << "bytes " << i << ", " << i + d;
            }
        }
        // With a refusal among the bytes that put right what the first left wrong (they follow its
        // line's batch): the line's first glyph and last glyph.
        const int lineEnd = i < clean.rfLevelBytes ? clean.rfLevelBytes : clean.bytes;
        const int inLine = i < clean.rfLevelBytes ? i : i - clean.rfLevelBytes;
        if (inLine < 18 || inLine >= 19 * 18) {
            for (int j = lineEnd; j < lineEnd + once.bytes - clean.bytes; ++j)
                ASSERT_TRUE(showsAsClean(pass({i, j}), clean)) << "bytes " << i << ", " << j;
        }
    }

    // A retune's lines, the socket's in the 16-pixel font: a refused position of a glyph's lower
    // half sends it onto the upper half's page, right of the text at the last glyph.
    retune = true;
    const Pass cleanRetune = pass({});
    ASSERT_EQ(cleanRetune.bytes, (8 * 22 + (18 + 19) * 9) * 2);
    for (int i = 0; i < cleanRetune.bytes; ++i)
        ASSERT_TRUE(showsAsClean(pass({i}), cleanRetune)) << "retune byte " << i;
}

// The same on the Digole in each variant: a refused byte of the position command sends the text
// to where the last one ended (beside the RF level), an argument of it to a row far below the
// screen, a refused byte of "TT" turns the text into unknown commands.
TEST_F(PassWithRefusals, DigoleShowsWhatACleanBusShowsWhateverBytesAreRefused) {
    for (DigoleVariant variant : {DigoleVariant::Default, DigoleVariant::V22, DigoleVariant::V26}) {
        SCOPED_TRACE(static_cast<int>(variant));
        startScreen(Display::Digole, variant);
        const Pass clean = pass({});
        // Position, "TT", the text and a zero byte: "-45dBm " and "12.3dB   ".
        ASSERT_EQ(clean.bytes, 4 + 2 + 7 + 1 + 4 + 2 + 9 + 1);
        int most = clean.bytes;
        for (int i = 0; i < clean.bytes; ++i) {
            const Pass once = pass({i});
            ASSERT_TRUE(showsAsClean(once, clean)) << "byte " << i;
            most = std::max(most, once.bytes);
        }
        // Any two of the pass's bytes, the repeats' own included (the variants differ only in
        // their columns).
        if (variant != DigoleVariant::Default)
            continue;
        for (int i = 0; i < most; ++i)
            for (int j = i + 1; j < most; ++j)
                ASSERT_TRUE(showsAsClean(pass({i, j}), clean)) << "bytes " << i << ", " << j;
    }
}

// The "26" drawing with any one or two of its bytes refused: each byte is repeated before the
// next goes, so the display draws the eight shapes of a clean bus and no other.
TEST_F(SmallDisplaysTest, Digole26DrawingWithRefusedBytesDrawsNoShapeOfItsOwn) {
    // The start screen's bytes before the drawing.
    const auto model = std::make_shared<emu::DigoleModel>();
    auto counting = std::make_shared<RefusingDisplay>(model);
    box->bus().attach(0x4E, counting);
    DigoleDisplay clean;
    ASSERT_TRUE(DigoleInit26(link(), clean));
    writeDigoleStartScreen(link(), clean, DigoleVariant::V26, texts);
    const int total = counting->written;
    const int drawingBytes = 2 * 8 + 5 + 6 + 5 + 6 + 5 + 6 + 5 + 6;
    const int from = total - drawingBytes;
    const QImage cleanPicture = model->picture(1);
    ASSERT_EQ(model->shapes().size(), 8u);

    const auto drawnWith = [&](const std::vector<int>& refused) {
        auto m = std::make_shared<emu::DigoleModel>();
        auto refusing = std::make_shared<RefusingDisplay>(m);
        for (int r : refused)
            refusing->refuseAt.push_back(from + r);
        box->bus().attach(0x4E, refusing);
        DigoleDisplay digole;
        EXPECT_TRUE(DigoleInit26(link(), digole));
        writeDigoleStartScreen(link(), digole, DigoleVariant::V26, texts);
        EXPECT_FALSE(digole.lost);
        return m;
    };
    // A refused byte is given again at once: the second refusal may hit it once more.
    for (int i = 0; i < drawingBytes; ++i) {
        for (int j = i; j < drawingBytes + 2; ++j) {
            const auto m = drawnWith(i == j ? std::vector<int>{i} : std::vector<int>{i, j});
            ASSERT_EQ(m->shapes().size(), 8u) << i << ", " << j;
            ASSERT_TRUE(m->picture(1) == cleanPicture) << i << ", " << j;
        }
    }
}

// Any one or two bytes of the OLED's set-up refused: the display parses the list as a clean bus
// gives it (no command taken as an argument, no argument as a command), keeps page addressing,
// and is cleared and on.
TEST_F(SmallDisplaysTest, RefusedSetUpBytesLeaveTheListParsedAsOnACleanBus) {
    const std::vector<std::vector<uint8_t>> setup = {
        {0xFD, 0x12}, {0xAE},       {0xD5, 0xA0}, {0xA8, 0x3F}, {0xD3, 0x00}, {0x40}, {0xA1}, {0xC8},
        {0xDA, 0x12}, {0x81, 0xDF}, {0xD9, 0x82}, {0xDB, 0x20}, {0xA4},       {0xA6}, {0xEE}};
    // 23 commands, each a control byte and the command; a refused one is given again at once.
    // The second refusal: on the same command again, or on one of the next two (and on the clear
    // after the last).
    const int setupBytes = 2 * 23;
    for (int i = 0; i < setupBytes; ++i) {
        for (int j = i; j <= i + 6; ++j) {
            SCOPED_TRACE(std::to_string(i) + ", " + std::to_string(j));
            auto model = std::make_shared<emu::OledModel>();
            auto refusing = std::make_shared<RefusingDisplay>(model);
            refusing->refuseAt = i == j ? std::vector<int>{i} : std::vector<int>{i, j};
            box->bus().attach(0x78, refusing);
            OledDisplay oled;
            ASSERT_TRUE(OledInit(link(), oled));
            // The list, then the clear's page and column commands and "on", none with an argument.
            const auto& parsed = model->parsedCommands();
            ASSERT_GT(parsed.size(), setup.size());
            ASSERT_EQ(std::vector(parsed.begin(), parsed.begin() + static_cast<std::ptrdiff_t>(setup.size())), setup);
            for (size_t k = setup.size(); k < parsed.size(); ++k)
                ASSERT_EQ(parsed[k].size(), 1u) << k;
            EXPECT_EQ(parsed.back(), std::vector<uint8_t>{0xAF});
            EXPECT_EQ(model->addressing(), emu::OledModel::Addressing::Page);
            EXPECT_TRUE(model->displayOn());
            EXPECT_EQ(oledMemory(*model), std::vector<uint8_t>(OledPages * OledColumns, 0));
        }
    }
}
