// The property tables beside the control inventory: their reader, and the built-in tables held
// against the inventory and against the counts, colours and sizes the design gives.

#include "app/control_inventory.h"
#include "app/control_tables.h"
#include "controls/bitmap_control.h"
#include "controls/flat_frame.h"
#include "controls/gradient_button.h"
#include "controls/framed_memo.h"
#include "controls/led.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using app::ControlKind;
using app::PropertyTableId;

// The scopes table's schema, used by the reader tests. Its file name, scopes.tsv, starts every
// error the reader gives for it.
const app::PropertyTableSchema& scopes() { return app::propertyTableSchema(PropertyTableId::Scopes); }

// The header must list the schema's columns in order. A flag takes 0 or 1, a number takes a signed
// whole number, and a colour takes #RRGGBB in either case; an empty field leaves the value unset.
TEST(PropertyTableReader, TakesTypedFieldsAndLeavesEmptyOnesUnset) {
    const std::string text =
        "# comment\n"
        "#name\tauto_push\tgrid_x\tgrid_y\tbeam1\tbeam2\tshow_beam1\tshow_beam2\r\n"
        "zScope9\t1\t-3\t\t#FF00ff\t\t0\t1\n";
    app::PropertyTable t;
    std::string error;
    ASSERT_TRUE(app::parsePropertyTable(text, scopes(), t, error)) << error;
    ASSERT_EQ(t.rows().size(), 1u);
    EXPECT_EQ(t.rows()[0].line, 3);
    EXPECT_EQ(t.flag("zScope9", "auto_push"), true);
    EXPECT_EQ(t.flag("zScope9", "show_beam1"), false);
    EXPECT_EQ(t.number("zScope9", "grid_x"), -3);
    EXPECT_EQ(t.number("zScope9", "grid_y"), std::nullopt);  // empty: the control's default
    EXPECT_EQ(t.colour("zScope9", "beam1"), 0xFF00FFu);
    EXPECT_EQ(t.colour("zScope9", "beam2"), std::nullopt);
    EXPECT_EQ(t.colour("zScope1", "beam1"), std::nullopt);   // no row
    // A column the schema lacks gives no value, just like an empty field or a name with no row.
    EXPECT_EQ(t.field("zScope9", "no_such_column"), std::nullopt);
}

// The scope schema has 7 columns after the name, so the header must name 7 and each row must have
// 8 fields counting the name. A colour needs the leading # and exactly six hex digits, and a flag
// refuses 2.
TEST(PropertyTableReader, RefusesWhatItCannotTake) {
    const std::string header = "#name\tauto_push\tgrid_x\tgrid_y\tbeam1\tbeam2\tshow_beam1\tshow_beam2\n";
    const struct {
        std::string text;
        std::string error;  // a part of the message
    } cases[] = {
        {"", "no header line"},
        {"zScope1\t1\t\t\t\t\t\t\n" + header, "line 1: a control before the header"},
        {"#name\tauto_push\tgrid_y\tgrid_x\tbeam1\tbeam2\tshow_beam1\tshow_beam2\n", "column 3 is \"grid_y\", not \"grid_x\""},
        {"#name\tauto_push\n", "the header names 1 columns, not 7"},
        {header + "zScope1\t1\t\t\t\t\t\n", "line 2: 7 fields, not 8"},
        {header + "zScope1\t2\t\t\t\t\t\t\n", "auto_push \"2\" is not valid"},
        {header + "zScope1\t\tx8\t\t\t\t\t\n", "grid_x \"x8\" is not valid"},
        {header + "zScope1\t\t\t\t#FF00F\t\t\t\n", "beam1 \"#FF00F\" is not valid"},
        {header + "zScope1\t\t\t\tFF00FF0\t\t\t\n", "beam1 \"FF00FF0\" is not valid"},
        {header + "\t\t\t\t\t\t\t\n", "no name"},
        {header + "zScope1\t\t\t\t\t\t\t\nzScope1\t\t\t\t\t\t\t\n", "line 3: \"zScope1\" is given twice"},
    };
    // Every bad text must fail, leave the table empty, and give a message that starts with the
    // table's file name and contains the expected part.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        app::PropertyTable t;
        std::string error;
        EXPECT_FALSE(app::parsePropertyTable(c.text, scopes(), t, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(error.rfind("scopes.tsv", 0), 0u) << error;
        EXPECT_TRUE(t.rows().empty());
    }
    // A word column takes only its words.
    app::PropertyTable t;
    std::string error;
    // The Leds table's style column takes only its own words, and oval is not among them.
    EXPECT_FALSE(app::parsePropertyTable("#name\tsteel\tstyle\tlit\nzLed\t1\toval\t1\n", app::propertyTableSchema(PropertyTableId::Leds), t,
                                         error));
    EXPECT_NE(error.find("style \"oval\""), std::string::npos) << error;
}

// Every row of a built-in table names a control of the kinds it serves, and every control of
// those kinds has a row.
TEST(BuiltInPropertyTables, CoverTheirControlsAndNoOthers) {
    // Maps each built-in table to the control kinds it serves; FrameLooks serves two kinds. The
    // check runs both ways: every row must name a served control, and every served control must
    // have a row.
    const std::map<PropertyTableId, std::set<ControlKind>> kinds{
        {PropertyTableId::ButtonLooks, {ControlKind::GradientButton}},
        {PropertyTableId::FrameLooks, {ControlKind::FlatCheckBox, ControlKind::FramedMemo}},
        {PropertyTableId::Scopes, {ControlKind::Scope}},
        {PropertyTableId::Spectra, {ControlKind::BarGraph}},
        {PropertyTableId::Leds, {ControlKind::Led}},
        {PropertyTableId::Bitmaps, {ControlKind::Bitmap}},
    };
    const app::ControlInventory& inventory = app::builtInControlInventory();
    for (const auto& [id, served] : kinds) {
        SCOPED_TRACE(std::string(app::propertyTableSchema(id).file));
        const app::PropertyTable& table = app::builtInPropertyTable(id);
        for (const app::PropertyRow& row : table.rows()) {
            const app::ControlSpec* spec = inventory.find(row.name);
            // ASSERT_TRUE ends the test on an unknown name, so spec->kind is never read through
            // null.
            ASSERT_TRUE(spec) << row.name;
            EXPECT_TRUE(served.count(spec->kind)) << row.name;
        }
        for (const app::ControlSpec& spec : inventory.controls())
            if (served.count(spec.kind)) {
                EXPECT_TRUE(table.find(spec.name)) << spec.name << " has no row";
            }
    }
}

// The gradient buttons of the design (the station panel's ten are filled from the station file
// and counted apart): 122, with the gradient's colours and the marks as counted there.
TEST(BuiltInPropertyTables, GradientButtonsAsTheDesignCountsThem) {
    const app::ControlInventory& inventory = app::builtInControlInventory();
    const app::PropertyTable& looks = app::builtInPropertyTable(PropertyTableId::ButtonLooks);
    std::map<std::uint32_t, int> starts, ends;
    std::map<std::string, int> marks;
    int buttons = 0, focusOff = 0;
    for (const app::ControlSpec& spec : inventory.controls()) {
        // The station panel's buttons are skipped. For the rest, a missing start colour counts as
        // 0, the end colour falls back to the inventory's own end colour and then to 0, and a
        // missing look counts under the empty word.
        if (spec.kind != ControlKind::GradientButton || spec.parent == "StationsPanel")
            continue;
        ++buttons;
        ++starts[looks.colour(spec.name, "start").value_or(0)];
        ++ends[looks.colour(spec.name, "end").value_or(spec.colour("end").value_or(0))];
        ++marks[std::string(looks.field(spec.name, "default_look").value_or(""))];
        // Only an explicit 0 counts. A missing show_focus gives an empty optional, which does not
        // equal false.
        focusOff += looks.flag(spec.name, "show_focus") == false;
    }
    EXPECT_EQ(buttons, 122);
    // 121 white plus 1 cream and 109 + 11 + 1 + 1 end colours each total the 122 buttons, so every
    // button falls under one start colour and one end colour.
    EXPECT_EQ(starts, (std::map<std::uint32_t, int>{{0xFFFFFF, 121}, {0xFFFBF0, 1}}));  // white, one cream
    EXPECT_EQ(ends, (std::map<std::uint32_t, int>{{0xA0A0A4, 109}, {0xC0DCC0, 11}, {0xA6CAF0, 1}, {0x00FF00, 1}}));
    EXPECT_EQ(marks["none"], 100);
    // The 100 buttons marked none plus those marked bold or frame make the 122 buttons, so the
    // other 22 carry one of those two marks and none has another mark or no mark.
    EXPECT_EQ(marks["none"] + marks["bold"] + marks["frame"], 122);
    EXPECT_EQ(focusOff, 119);
}

TEST(BuiltInPropertyTables, ScopesBarGraphsLedsAndFrames) {
    const app::PropertyTable& scope = app::builtInPropertyTable(PropertyTableId::Scopes);
    // zScope1: I and Q in fuchsia, the second beam hidden; zScope3: the noise in yellow and aqua.
    EXPECT_EQ(scope.flag("zScope1", "auto_push"), true);
    EXPECT_EQ(scope.number("zScope1", "grid_y"), 25);
    EXPECT_EQ(scope.colour("zScope1", "beam1"), 0xFF00FFu);
    EXPECT_EQ(scope.flag("zScope1", "show_beam2"), false);
    EXPECT_EQ(scope.flag("zScope3", "auto_push"), true);
    EXPECT_EQ(scope.number("zScope3", "grid_x"), 8);
    EXPECT_EQ(scope.number("zScope3", "grid_y"), 56);
    EXPECT_EQ(scope.colour("zScope3", "beam1"), 0xFFFF00u);
    EXPECT_EQ(scope.colour("zScope3", "beam2"), 0x00FFFFu);
    EXPECT_EQ(scope.flag("zScope3", "show_beam1"), true);
    EXPECT_EQ(scope.flag("zScope3", "show_beam2"), true);

    const app::ControlInventory& inventory = app::builtInControlInventory();
    const app::PropertyTable& spectra = app::builtInPropertyTable(PropertyTableId::Spectra);
    for (const char* name : {"zcSpectrum1", "zcSpectrum2"}) {
        SCOPED_TRACE(name);
        // Both spectra have 8 channels and a top_size of 0 in the table, while their size of 63 x
        // 35 comes from the inventory.
        EXPECT_EQ(spectra.number(name, "channels"), 8);
        EXPECT_EQ(spectra.number(name, "top_size"), 0);
        ASSERT_TRUE(inventory.find(name)->geometry);
        EXPECT_EQ(inventory.find(name)->geometry->width, 63);
        EXPECT_EQ(inventory.find(name)->geometry->height, 35);
    }
    EXPECT_EQ(spectra.colour("zcSpectrum2", "bar"), 0x008000u);      // green
    EXPECT_EQ(spectra.colour("zcSpectrum2", "bar_off"), 0x00FF00u);  // lime
    // The bar graphs' range comes from the inventory, not the spectra table: -64 for zcSpectrum2's
    // min and 64 for zcSpectrum1's max.
    EXPECT_EQ(inventory.find("zcSpectrum2")->min, -64);
    EXPECT_EQ(inventory.find("zcSpectrum1")->max, 64);

    const app::PropertyTable& leds = app::builtInPropertyTable(PropertyTableId::Leds);
    const struct {
        const char* name;
        int width, height;
    } ledSizes[] = {{"zLedCarrier", 21, 21}, {"zLedSync", 21, 21}, {"zLedTSdataStatus", 25, 23}};
    for (const auto& l : ledSizes) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(leds.flag(l.name, "steel"), true);
        const app::ControlSpec* spec = inventory.find(l.name);
        ASSERT_TRUE(spec->geometry);
        EXPECT_EQ(spec->geometry->width, l.width);
        EXPECT_EQ(spec->geometry->height, l.height);
        // Each of these LEDs is hidden in the inventory even though the table marks it lit.
        EXPECT_EQ(spec->hidden, true);
        EXPECT_EQ(leds.flag(l.name, "lit"), true);
    }

    const app::PropertyTable& frames = app::builtInPropertyTable(PropertyTableId::FrameLooks);
    for (const char* memo : {"Memo1", "Memo2", "zcMemo1"}) {
        EXPECT_EQ(frames.field(memo, "frame"), "always_flat_thick_frame") << memo;
        EXPECT_EQ(frames.field(memo, "scroll_bars"), "vertical") << memo;
    }
    // Every flat check box must have a row whose frame is normal. The memos above use
    // always_flat_thick_frame with a vertical scroll bar.
    for (const app::ControlSpec& spec : inventory.controls())
        if (spec.kind == ControlKind::FlatCheckBox) {
            EXPECT_EQ(frames.field(spec.name, "frame"), "normal") << spec.name;
        }
}

// The words of a look column follow the library's styles, so a word's place is its style.
TEST(BuiltInPropertyTables, LookWordsInTheLibrarysOrder) {
    // wordIndex gives a word's position in its column's list, and wordAt is the inverse. Since the
    // positions are compared with the library's constants, the list order must follow them. The
    // frame words are checked against both the zcbt and the zcet constants, so one list must match
    // both.
    const struct {
        PropertyTableId table;
        const char* column;
        const char* word;
        int style;
    } cases[] = {
        {PropertyTableId::FrameLooks, "frame", "normal", ctl::zcbtNormal},
        {PropertyTableId::FrameLooks, "frame", "flat", ctl::zcbtFlat},
        {PropertyTableId::FrameLooks, "frame", "always_flat_shadow", ctl::zcbtAlwaysFlatShadow},
        {PropertyTableId::FrameLooks, "frame", "always_flat_thick_frame", ctl::zcetAlwaysFlatThickFrame},
        {PropertyTableId::FrameLooks, "frame", "always_adv_thick_frame", ctl::zcetAlwaysAdvThickFrame},
        {PropertyTableId::FrameLooks, "scroll_bars", "vertical", ctl::ssVertical},
        {PropertyTableId::FrameLooks, "scroll_bars", "both", ctl::ssBoth},
        {PropertyTableId::Leds, "style", "round", ctl::lstRound},
        {PropertyTableId::Leds, "style", "simple_round", ctl::lstSimpleRound},
        {PropertyTableId::Bitmaps, "draw", "stretch", ctl::bdDrawStretch},
        {PropertyTableId::ButtonLooks, "default_look", "bold", ctl::dlBold},
        {PropertyTableId::ButtonLooks, "default_look", "none", ctl::dlNone},
        {PropertyTableId::Bitmaps, "draw", "center", ctl::bdDrawCenter},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::wordIndex(c.table, c.column, c.word), c.style) << c.word;
        EXPECT_EQ(app::wordAt(c.table, c.column, c.style), c.word);
    }
    EXPECT_EQ(app::wordIndex(PropertyTableId::Leds, "style", "oval"), -1);
    // A word the column lacks gives -1. The position just past always_adv_thick_frame gives an
    // empty word.
    EXPECT_EQ(app::wordAt(PropertyTableId::FrameLooks, "frame", ctl::zcetAlwaysAdvThickFrame + 1), "");
}

}  // namespace
