// Texts and front-end controls of the module found.

#include "receiver/module_texts.h"

#include <gtest/gtest.h>

using namespace receiver;

// Each row gives moduleTexts a board number, the model flags and a device description, and lists
// the memo line, NIM name, model name and splash it must return; the four board 5 rows differ only
// in flags and description.
TEST(ModuleTexts, ByBoardBridgeAndDescription) {
    // ModelFlags is aggregate-initialised from four bools in declaration order: none leaves all
    // four false, plus sets the first two, pro sets the third, and pro2 sets the third and fourth.
    const hw::ModelFlags none{}, plus{true, true, false, false}, pro{false, false, true, false}, pro2{false, false, true, true};
    const struct {
        uint8_t board;
        hw::ModelFlags flags;
        const char* description;
        const char* memo;  // nullptr: none
        const char* nim;   // nullptr: unchanged
        const char* model;
        const char* first;  // the splash's first line
        // When set, the expected splash gains a second paragraph holding the schematic label, the
        // address and a five-second waiting line; only boards 0 and 4 lack it.
        bool schematic;
        const char* schematicLabel;
    } cases[] = {
        {0, none, "Varkendaler A", "No NIM detected", "NO NIM", nullptr, "No NIM detected", false, nullptr},
        {1, none, "USB <-> NIM tuner B", "Sharp or Samsung NIM detected", "SHARP/Samsung", "Varkendaler V1",
         "  Varkendaler with NIM Sharp or Samsung detected  ", true, "   (Varkendaler schematic: "},
        {2, plus, "Varkendaler B", "Serit NIM detected", "SERIT SP2246", "Varkendaler V1",
         "  Varkendaler with NIM Serit SP2246 detected  ", true, "   (Varkendaler schematic: "},
        {3, none, "", "Eardatek NIM detected", "EARDATEK", "Varkendaler V1",
         "     Varkendaler with NIM  Eardatek detected  ", true, "   (Varkendaler schematic: "},
        {4, none, "", "unknown NIM detected", "", "????????", "   Please Wait 10 sec, Varkendale V0.9 is loading...   ",
         false, nullptr},
        {5, pro, "Varkendaler_Pro_TS2 B", "Serit FTS-43xx NIM detected", "Serit FTS-43xx", "VarkendalerPro V1",
         "  Varkendaler-Pro with NIM Serit FTS-433x detected  ", true, "   (VarkendalerPro schematic: "},
        {5, pro2, "Varkendaler_Pro_TS2 B", "Serit FTS-43xx NIM detected", "Serit FTS-43xx", "VarkendalerPro V2",
         "  Varkendaler-Pro with NIM Serit FTS-433x detected  ", true, "   (VarkendalerPro schematic: "},
        {5, plus, "Varkendaler-Express B", "Serit FTS-43xx NIM detected", "Serit FTS-43xx", "Varkendaler-Express",
         "  Varkendaler-Express with NIM Serit FTS-4334 detected  ", true, "   (Varkendaler schematic: "},
        {5, plus, "Varkendaler B", "Serit FTS-43xx NIM detected", "Serit FTS-43xx", "Varkendaler V2",
         "  Varkendaler with NIM Serit FTS-433x detected  ", true, "   (Varkendaler schematic: "},
        {7, pro, "Varkendaler_Pro_TS2 B", "Serit FTS4339 NIM detected", "FTS-4339", "VarkendalerPro V1",
         "  Varkendaler-Pro with NIM Serit FTS-4339 detected  ", true, "   (VarkendalerPro schematic: "},
        {7, plus, "Varkendaler B", "Serit FTS4339 NIM detected", "FTS-4339", "Varkendaler V2",
         "  Varkendaler with NIM Serit FTS-4339 detected  ", true, "   (VarkendalerPro schematic: "},
    };
    for (const auto& c : cases) {
        // The board is cast to int so the trace prints it as a number rather than as a character.
        SCOPED_TRACE(testing::Message() << int(c.board) << " " << c.description);
        const ModuleTexts t = moduleTexts(c.board, c.flags, c.description);
        // value_or with a sentinel lets an empty optional match a null expectation, while a
        // present text is compared with the literal itself.
        EXPECT_EQ(t.memoLine.value_or("<none>"), c.memo ? c.memo : "<none>");
        EXPECT_EQ(t.nimName.value_or("<unchanged>"), c.nim ? c.nim : "<unchanged>");
        EXPECT_EQ(t.modelName.value_or("<unchanged>"), c.model ? c.model : "<unchanged>");
        // For board 0 the splash is a line break, the first line and a closing break; schematic
        // rows put the label, SchematicAddress, a parenthesis, a blank line and the wait text
        // before that closing break.
        QString splash = "\n\r" + QString(c.first);
        if (c.schematic)
            splash += "\n\r" + QString(c.schematicLabel) + SchematicAddress + ")\n\r\n\r" +
                      "   Please Wait 5 sec, Varkendale V0.9 is loading... ";
        EXPECT_EQ(t.splash, splash + "\n\r");
    }
    // The LNB and 22 kHz groups of board 5.
    EXPECT_EQ(moduleTexts(5, pro, "Varkendaler_Pro_TS2 A").lnbGroupEnabled, true);
    // Board 5 with the plus flags keeps the LNB group off, while the pro flags on the line above
    // turn it on.
    EXPECT_EQ(moduleTexts(5, plus, "Varkendaler A").lnbGroupEnabled, false);
    // On the same board and flags, the express description disables the tone group and the plain
    // description leaves it enabled.
    EXPECT_TRUE(moduleTexts(5, plus, "Varkendaler-Express A").toneGroupDisabled);
    EXPECT_FALSE(moduleTexts(5, plus, "Varkendaler A").toneGroupDisabled);
    // Board 7 with the pro flags leaves the LNB group off, so the result depends on the board as
    // well as on the flags.
    EXPECT_FALSE(moduleTexts(7, pro, "Varkendaler_Pro_TS2 A").lnbGroupEnabled);
}

// frontEndLayout returns an optional layout, empty for board 0 and filled for boards 1 to 7; each
// row gives the gain slider's range and start, the push-pull caption and tick, the AGC1 reference,
// the oscilloscope scale and the bandwidth maximum.
TEST(ModuleTexts, FrontEndLayout) {
    const struct {
        uint8_t board;
        int min, max, position;
        const char* caption;
        bool ticked;
        int agc1Ref;
        bool oscilloScale;
        int bandwidthMax;
    } cases[] = {
        {1, 0, 8, 0, "+1.2dB", false, 44, true, 31}, {4, 0, 8, 0, "+1.2dB", false, 44, true, 31},
        {3, 2, 14, 7, "+3dB", true, 44, true, 31},   {2, 0, 8, 0, nullptr, false, 44, true, 44},
        {5, 0, 8, 0, nullptr, false, 88, false, 31}, {6, 0, 8, 0, nullptr, false, 88, false, 31},
        {7, 0, 8, 0, nullptr, false, 88, false, 44},
    };
    // No module identified: the front-end controls are left as they are.
    EXPECT_FALSE(frontEndLayout(0));
    for (const auto& c : cases) {
        // ASSERT ends the row here, so the dereference on the next line never meets an empty
        // optional.
        ASSERT_TRUE(frontEndLayout(c.board)) << int(c.board);
        const FrontEndLayout f = *frontEndLayout(c.board);
        EXPECT_EQ(f.gainMin, c.min) << int(c.board);
        EXPECT_EQ(f.gainMax, c.max) << int(c.board);
        EXPECT_EQ(f.gainPosition, c.position) << int(c.board);
        // A null caption in a row means the layout must hold no caption, matched through the dash
        // sentinel; only boards 1, 3 and 4 carry one.
        EXPECT_EQ(f.pushPullCaption.value_or("-"), c.caption ? c.caption : "-") << int(c.board);
        EXPECT_EQ(f.pushPullChecked, c.ticked) << int(c.board);
        EXPECT_EQ(f.agc1RefPosition, c.agc1Ref) << int(c.board);
        EXPECT_EQ(f.oscilloScaleChecked, c.oscilloScale) << int(c.board);
        EXPECT_EQ(f.bandwidthMax, c.bandwidthMax) << int(c.board);
    }
}
