// The inventory of the main window's controls: the project's file, and the parser's faults.

#include "app/control_inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

using app::ControlInventory;
using app::ControlKind;
using app::ControlSpec;

std::string inventoryPath() { return std::string(std::getenv("VARKENDALE_SOURCE")) + "/app/controls.tsv"; }

// Loads the project's file once, on first use, through a function-local static whose initializer
// runs this lambda, so every later test shares the same inventory. If the load fails, the failure
// is recorded in whichever test called this first, and all tests then get the inventory that the
// failed load left behind.
const ControlInventory& projectInventory() {
    static const ControlInventory inventory = [] {
        ControlInventory loaded;
        std::string error;
        // EXPECT_TRUE is used because ASSERT_TRUE's early return needs a function returning void,
        // and this lambda returns the inventory.
        EXPECT_TRUE(app::loadControlInventory(inventoryPath(), loaded, error)) << error;
        return loaded;
    }();
    return inventory;
}

// Puts '|' between items and none at the ends, so {"adapt","x1","maxi"} gives "adapt|x1|maxi" and
// an empty list gives "". This is the form the Sample rows below use for items.
std::string join(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : "|") + item;
    return text;
}

// Sorts the names so that the family checks compare against sorted lists whatever order the
// controls take in the file.
std::vector<std::string> namesOfKind(ControlKind kind) {
    std::vector<std::string> names;
    for (const auto& spec : projectInventory().controls())
        if (spec.kind == kind)
            names.push_back(spec.name);
    std::sort(names.begin(), names.end());
    return names;
}

// More than 400 controls must load, and the text compiled into the program must equal the file
// byte for byte. The file is read in binary so that line endings are compared as stored.
TEST(ControlInventoryFile, LoadsAndIsTheOneCompiledIn) {
    ASSERT_GT(projectInventory().controls().size(), 400u);
    std::ifstream file(inventoryPath(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_EQ(app::builtInControlInventoryText(), text.str());
    EXPECT_EQ(app::builtInControlInventory().controls().size(), projectInventory().controls().size());
}

// Each control must have a unique name and a non-empty purpose. Only the window has no parent; any
// other control's parent must exist and be a container.
TEST(ControlInventoryFile, NamesParentsKindsAndDefaultsHoldTogether) {
    const auto& inventory = projectInventory();
    std::set<std::string> names;
    for (const auto& spec : inventory.controls()) {
        SCOPED_TRACE(spec.name);
        EXPECT_TRUE(names.insert(spec.name).second) << "twice";
        // Round trip: kindName followed by kindFromName must give back the starting kind, so no
        // two kinds share a name.
        EXPECT_EQ(app::kindFromName(app::kindName(spec.kind)), spec.kind);
        EXPECT_FALSE(spec.purpose.empty());
        if (spec.kind == ControlKind::Window) {
            EXPECT_TRUE(spec.parent.empty());
        } else {
            const ControlSpec* parent = inventory.find(spec.parent);
            // ASSERT_NE ends the whole test here, not just this control, so parent->kind is never
            // read through a null pointer.
            ASSERT_NE(parent, nullptr) << spec.parent;
            EXPECT_TRUE(app::isContainer(parent->kind)) << spec.parent;
        }
        if (spec.kind == ControlKind::RadioGroup) {
            EXPECT_FALSE(spec.items.empty());
            // An empty default is allowed. Otherwise it must read as a number and be a 0-based
            // item index: for four items such as 4/3|16/9|1/1|auto, 0 to 3 pass and 4 fails.
            if (!spec.defaultValue.empty()) {
                const auto index = spec.defaultNumber();
                ASSERT_TRUE(index.has_value());
                EXPECT_GE(*index, 0);
                EXPECT_LT(*index, static_cast<int>(spec.items.size()));
            }
        }
        // min and max are optional each, and their order is checked only when both are given.
        if (spec.min && spec.max) {
            EXPECT_LE(*spec.min, *spec.max);
        }
    }
}

TEST(ControlInventoryFile, SaysNothingOfWhereItCameFrom) {
    // Case-insensitive search for spec, specs, specification or specifications as whole words, for
    // "part" followed by a dotted number such as part 2.3, or for "piece-" followed by digits. Any
    // match fails with its 1-based line number.
    const std::regex source(R"(\bspec(ification)?s?\b|\bpart \d+\.\d+|piece-\d+)", std::regex::icase);
    std::ifstream file(inventoryPath(), std::ios::binary);
    std::string line;
    for (int number = 1; std::getline(file, line); ++number)
        EXPECT_FALSE(std::regex_search(line, source)) << "line " << number << ": " << line;
}

// Whole families of controls whose members or numbers the design gives.
TEST(ControlInventoryFile, FamiliesHaveTheirMembers) {
    // Each kind's full membership is compared as a sorted list, so a control added to or dropped
    // from one of these kinds fails here.
    EXPECT_EQ(namesOfKind(ControlKind::MovablePanel),
              (std::vector<std::string>{"DVB_S2_Panel", "ExtraPanel", "LicensePanel", "OscarPanel", "PanelMemo1",
                                        "PanelPhoto", "PanelQuit", "STV0910Panel", "StationsPanel", "TracePanel",
                                        "zConstell"}));
    EXPECT_EQ(namesOfKind(ControlKind::RockerSwitch),
              (std::vector<std::string>{"ConstellOnOffButton", "SavePictureXML", "SaveXMLdata", "TScroiseBtn"}));
    EXPECT_EQ(namesOfKind(ControlKind::Led), (std::vector<std::string>{"zLedCarrier", "zLedSync", "zLedTSdataStatus"}));
    EXPECT_EQ(namesOfKind(ControlKind::FramedMemo), (std::vector<std::string>{"Memo1", "Memo2", "zcMemo1"}));
    EXPECT_EQ(namesOfKind(ControlKind::Scope), (std::vector<std::string>{"zScope1", "zScope3"}));
    EXPECT_EQ(namesOfKind(ControlKind::BarGraph), (std::vector<std::string>{"zcSpectrum1", "zcSpectrum2"}));
    EXPECT_EQ(namesOfKind(ControlKind::Canvas),
              (std::vector<std::string>{"zCompCanvas1", "zCompCanvas2", "zCompCanvas3", "zCompCanvas4"}));
    EXPECT_EQ(namesOfKind(ControlKind::Bitmap), (std::vector<std::string>{"TraceDerot"}));

    const auto& inventory = projectInventory();
    struct Family {
        const char* panel;
        const char* prefix;
        int count;
    };
    // A family is the gradient buttons directly under one panel whose names start with a prefix;
    // rfind(prefix, 0) == 0 is a starts-with test. Any such button counts, so another button on
    // that panel whose name begins with the same letters would raise the count. SR is counted on
    // two panels, each on its own.
    for (const Family& family : {Family{"OscarPanel", "F", 61}, Family{"OscarPanel", "SR", 11},
                                 Family{"PanelCommandesTuner", "Freq", 8}, Family{"PanelCommandesTuner", "SR", 8},
                                 Family{"StationsPanel", "Station", 10}, Family{"PanelCommandesTuner", "M", 6}}) {
        int found = 0;
        for (const ControlSpec* spec : inventory.children(family.panel))
            if (spec->kind == ControlKind::GradientButton && spec->name.rfind(family.prefix, 0) == 0)
                ++found;
        EXPECT_EQ(found, family.count) << family.panel << " " << family.prefix;
    }
    // The band panel's first and last channels, as kHz above 10,400,000.
    EXPECT_EQ(inventory.find("F1")->caption, "92500");
    EXPECT_EQ(inventory.find("F61")->caption, "98950");
    EXPECT_EQ(inventory.find("SR11")->caption, "33");
}

struct Sample {
    const char* name;
    ControlKind kind;
    const char* parent;
    const char* caption;
    const char* items;
    const char* defaultValue;
};

// Each Sample becomes a separate test named after its control, by the name generator at the end of
// the instantiation below.
class ControlInventorySample : public testing::TestWithParam<Sample> {};

TEST_P(ControlInventorySample, MatchesTheDesign) {
    const Sample& sample = GetParam();
    const ControlSpec* spec = projectInventory().find(sample.name);
    ASSERT_NE(spec, nullptr);
    // The kinds are compared through kindName so that a mismatch prints their names rather than
    // enum values.
    EXPECT_EQ(app::kindName(spec->kind), app::kindName(sample.kind));
    EXPECT_EQ(spec->parent, sample.parent);
    EXPECT_EQ(spec->caption, sample.caption);
    // Items are compared in the joined form. Spaces inside an item stay, as in RgLNB's "  0 ".
    EXPECT_EQ(join(spec->items), sample.items);
    EXPECT_EQ(spec->defaultValue, sample.defaultValue);
}

// The name generator uses each control's name as the test name, so every name listed here must be
// unique and usable as a test name.
INSTANTIATE_TEST_SUITE_P(
    Design, ControlInventorySample,
    testing::Values(
        Sample{"RgAffichage", ControlKind::RadioGroup, "PanelDecodage", "Zoom", "adapt|x1|maxi", "1"},
        Sample{"RgFormat", ControlKind::RadioGroup, "PanelDecodage", "Format", "4/3|16/9|1/1|auto", "3"},
        Sample{"RgLNB", ControlKind::RadioGroup, "PanelCommandesTuner", "LNB volt", "  0 |13(V)|18(H)", ""},
        Sample{"Rg22kHz", ControlKind::RadioGroup, "PanelCommandesTuner", "22kHz", "OFF|ON|TS", ""},
        Sample{"DVBmodeRg", ControlKind::RadioGroup, "PanelCommandesTuner", "DVB mode", "DVB-S|DVB-S2|Auto", ""},
        Sample{"FecSQPSKrg", ControlKind::RadioGroup, "PanelCommandesTuner", "FEC DVBS", "All|1/2|2/3|3/4|5/6|6/7|7/8",
               ""},
        Sample{"RgNOSspeed", ControlKind::RadioGroup, "ExtraPanel", "NOS speed",
               "2^20slow|2^18|2^16|2^14|2^12|2^10|2^8|2^0fast", "6"},
        Sample{"RgTSerrorBit", ControlKind::RadioGroup, "ExtraPanel", "TS error Bit", "ON|OFF", "1"},
        Sample{"ChoixImage", ControlKind::RadioGroup, "PanelReglages", "Picture", "Video|QSL|Auto|Stop", "3"},
        Sample{"ChoixCodecVideo", ControlKind::RadioGroup, "PanelDecodage", "", "Mpeg2|H264|H265", "0"},
        Sample{"RgAGC1Speed", ControlKind::RadioGroup, "PanelDebug", "Period", "Clk/64|Clk/16", ""},
        Sample{"LowSRcheck", ControlKind::FlatCheckBox, "PanelCommandesTuner", "Low SR", "", ""},
        Sample{"ConstellOnOffButton", ControlKind::RockerSwitch, "PanelInstruments", "Constell", "", "1"},
        Sample{"AudioLevelBar", ControlKind::TrackBar, "PanelDecodage", "", "", "32768"},
        Sample{"AGC2RefBar", ControlKind::TrackBar, "PanelDebug", "", "", "87"},
        Sample{"tmrUpdate", ControlKind::Timer, "frmMain", "", "", "100"},
        Sample{"CopyFreqBtn", ControlKind::GradientButton, "TracePanel", "Copy Freq found", "", ""},
        Sample{"DumpBtn", ControlKind::GradientButton, "PanelDebug", "Dump", "", ""},
        Sample{"ExpertOnOff", ControlKind::ImageButton, "PanelQuit", "", "", ""},
        Sample{"MeterNoise", ControlKind::Gauge, "PanelInstruments", "C/N MER", "", ""},
        Sample{"LedCar_lock", ControlKind::ImageLed, "PanelInstruments", "", "", ""},
        Sample{"Memo2", ControlKind::FramedMemo, "PanelMemo1", "", "", ""},
        Sample{"Station3Btn", ControlKind::GradientButton, "StationsPanel", "Station3", "", ""},
        Sample{"GetInfoIni", ControlKind::GradientButton, "PanelDecodage", "Pid from .ini", "", ""}),
    [](const testing::TestParamInfo<Sample>& sample) { return std::string(sample.param.name); });

// min, max, hidden and enabled are optionals, compared here with set values. hidden can be set
// true, set false or left absent, as for mskFrequency. colour(role) finds the colour given for a
// role name and gives no value when the row has none for it, as for Memo1.
TEST(ControlInventoryFile, SamplesOfRangesStatesAndColours) {
    const auto& inventory = projectInventory();
    const ControlSpec* offsetBar = inventory.find("OffsetFreqBar");
    EXPECT_EQ(offsetBar->min, -800);
    EXPECT_EQ(offsetBar->max, 800);
    const ControlSpec* meter = inventory.find("MeterNoise");
    EXPECT_EQ(meter->min, -5);
    EXPECT_EQ(meter->max, 45);
    EXPECT_EQ(inventory.find("TBarPllcorr8PSK")->max, 12);
    EXPECT_EQ(inventory.find("NbrOfEventGrp")->items.size(), 12u);
    EXPECT_EQ(inventory.find("ErrTypeGroupDVBS2")->items.at(11), "bad dfm+syncdUP");
    EXPECT_EQ(inventory.find("AlgoDeRecherche")->items.at(2), "Cold start SRinit CFR=0");
    EXPECT_EQ(inventory.find("RgPointMeasure")->items.size(), 9u);

    EXPECT_EQ(inventory.find("FormatTxt")->hidden, true);
    EXPECT_EQ(inventory.find("ReconfigBtn")->hidden, true);
    EXPECT_EQ(inventory.find("OscarPanel")->hidden, true);
    EXPECT_EQ(inventory.find("program4btn")->enabled, false);
    EXPECT_EQ(inventory.find("M2setupBtn")->enabled, false);
    EXPECT_EQ(inventory.find("TimerSendMessage")->enabled, false);
    EXPECT_FALSE(inventory.find("mskFrequency")->hidden.has_value());

    EXPECT_EQ(inventory.find("ReconfigBtn")->captionFr, "reconfig");
    EXPECT_EQ(inventory.find("StaticText82")->captionFr, "Fréq. mise:");
    EXPECT_EQ(inventory.find("pnlVideo")->colour("color"), 0xA0A0A4u);
    EXPECT_EQ(inventory.find("TScroiseBtn")->colour("back"), 0xC0DCC0u);
    EXPECT_EQ(inventory.find("TScroiseBtn")->colour("lamp"), 0x5BDCDCu);
    EXPECT_EQ(inventory.find("zConstell")->colour("brush"), 0x000000u);
    EXPECT_EQ(inventory.find("program1Btn")->colour("end"), 0xA0A0A4u);
    EXPECT_FALSE(inventory.find("Memo1")->colour("color").has_value());

    // The design sizes of the large panels make a client area of 1070 x 730.
    struct Place {
        const char* name;
        int left, top, width, height;
    };
    // The five panels tile the client area: across the top 170 + 720 + 180 = 1070, with each left
    // the sum of the widths before it (0, 170, 890), and down 566 + 164 = 730, the size checked on
    // frmMain after the loop.
    for (const Place& place : {Place{"PanelCommandesTuner", 0, 0, 170, 566}, Place{"PanelReglages", 170, 0, 720, 566},
                               Place{"PanelDecodage", 890, 0, 180, 566}, Place{"PanelInstruments", 0, 566, 890, 164},
                               Place{"PanelQuit", 890, 566, 180, 164}}) {
        const auto& geometry = inventory.find(place.name)->geometry;
        ASSERT_TRUE(geometry.has_value()) << place.name;
        EXPECT_EQ(geometry->left, place.left) << place.name;
        EXPECT_EQ(geometry->top, place.top) << place.name;
        EXPECT_EQ(geometry->width, place.width) << place.name;
        EXPECT_EQ(geometry->height, place.height) << place.name;
    }
    EXPECT_EQ(inventory.find("frmMain")->geometry->width, 1070);
    EXPECT_EQ(inventory.find("frmMain")->geometry->height, 730);
    EXPECT_EQ(inventory.find("CadreEcran")->geometry->width, 412);
    // A geometry may give only a size: CadreEcran has a width of 412 but no position, so left, and
    // likewise top, is an optional inside the geometry.
    EXPECT_FALSE(inventory.find("CadreEcran")->geometry->left.has_value());
}

TEST(ControlInventoryFile, ChildrenComeInFileOrder) {
    // children lists direct children in the order their lines appear in the file, not sorted. A
    // control with none gives an empty list, and find on an unknown name gives null.
    const auto children = projectInventory().children("PanelMemo1");
    std::vector<std::string> names;
    for (const ControlSpec* spec : children)
        names.push_back(spec->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Memo1", "Memo2", "SeeLicenseBtn", "ClearMemoBtn"}));
    EXPECT_TRUE(projectInventory().children("Memo1").empty());
    EXPECT_EQ(projectInventory().find("NoSuchControl"), nullptr);
}

using Column = app::InventoryColumn;
using enum app::InventoryColumn;

// A line of the file from its non-empty fields.
std::string row(const std::vector<std::pair<Column, std::string>>& fields) {
    // Places each given field by its column's enum value and leaves the others empty, so the enum
    // order has to follow the file's column order.
    std::vector<std::string> values(app::InventoryColumnCount);
    for (const auto& [column, value] : fields)
        values[static_cast<size_t>(column)] = value;
    std::string line;
    for (const auto& value : values)
        line += value + '\t';
    // Drops the run of empty fields at the end. If every field is empty, find_last_not_of gives
    // npos, npos + 1 wraps to 0, and the line is empty.
    return line.substr(0, line.find_last_not_of('\t') + 1);
}

// A small file around one faulty line: the parser names that line.
struct Fault {
    const char* label;
    std::string line;  // placed on line 4
    const char* message;
};

class ControlInventoryFault : public testing::TestWithParam<Fault> {};

TEST_P(ControlInventoryFault, IsReportedWithItsLine) {
    const std::string text = "#name\tkind\tparent\nfrmMain\twindow\nPanel1\tpanel\tfrmMain\n" + GetParam().line +
                             "\nLabel1\tlabel\tPanel1\n";
    ControlInventory inventory;
    std::string error;
    EXPECT_FALSE(app::parseControlInventory(text, inventory, error));
    EXPECT_EQ(error, std::string("line 4: ") + GetParam().message);
    EXPECT_TRUE(inventory.controls().empty());
}

Fault fault(const char* label, std::vector<std::pair<Column, std::string>> fields, const char* message) {
    // Puts Name X and Parent Panel1 in front, so each case lists only the kind and the field under
    // test. Order does not matter, since row places fields by column.
    fields.insert(fields.begin(), {{Name, "X"}, {Parent, "Panel1"}});
    return {label, row(fields), message};
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ControlInventoryFault,
    testing::Values(
        fault("UnknownKind", {{Kind, "combo_box"}}, "unknown kind \"combo_box\""),
        Fault{"NoName", "\tlabel\tPanel1", "no name"},
        Fault{"TooManyFields", "X\tlabel\tPanel1" + std::string(13, '\t') + "extra", "16 fields, at most 15"},
        fault("BadMin", {{Kind, "track_bar"}, {Min, "low"}}, "min is not a whole number: \"low\""),
        fault("BadHidden", {{Kind, "label"}, {Hidden, "yes"}}, "hidden must be 0 or 1: \"yes\""),
        fault("BadSize", {{Kind, "label"}, {Geometry, "12x"}}, "geometry \"12x\" is not WxH or X,Y,WxH"),
        fault("BadPlace", {{Kind, "label"}, {Geometry, "1,12x3"}}, "geometry \"1,12x3\" is not WxH or X,Y,WxH"),
        fault("ZeroSize", {{Kind, "label"}, {Geometry, "0x3"}}, "geometry \"0x3\" is not WxH or X,Y,WxH"),
        fault("BadColour", {{Kind, "label"}, {Colours, "color=#12345"}}, "colour \"#12345\" is not #RRGGBB"),
        fault("BadColourRole", {{Kind, "label"}, {Colours, "font=#123456"}}, "unknown colour role \"font\""),
        fault("UnknownFlag", {{Kind, "label"}, {Flags, "guessed"}}, "unknown flag \"guessed\""),
        fault("ItemPastTheEnd", {{Kind, "radio_group"}, {Items, "a|b|c"}, {Default, "3"}},
              "default item \"3\" outside the 3 items"),
        fault("ItemNotANumber", {{Kind, "radio_group"}, {Items, "a|b"}, {Default, "b"}},
              "default item \"b\" outside the 2 items"),
        fault("DefaultOffRange", {{Kind, "track_bar"}, {Min, "0"}, {Max, "8"}, {Default, "9"}},
              "default 9 outside 0..8"),
        fault("MinAboveMax", {{Kind, "track_bar"}, {Min, "9"}, {Max, "8"}}, "min 9 above max 8"),
        fault("SwitchState", {{Kind, "check_box"}, {Default, "2"}}, "default state must be 0 or 1: \"2\""),
        fault("TimerInterval", {{Kind, "timer"}, {Default, "0"}},
              "timer interval \"0\" is not a positive number of ms"),
        Fault{"Twice", "Panel1\tlabel\tfrmMain", "\"Panel1\" already on line 3"},
        Fault{"NoSuchParent", "X\tlabel\tPanel9", "parent \"Panel9\" of \"X\" is not in the file"},
        Fault{"ParentNotAPanel", "X\tlabel\tLabel1", "parent \"Label1\" of \"X\" is a label"},
        Fault{"WindowWithParent", "W\twindow\tPanel1", "the window has a parent"}),
    [](const testing::TestParamInfo<Fault>& row) { return std::string(row.param.label); });

TEST(ControlInventoryParse, TakesCrLfCommentsAndTrailingEmptyFields) {
    const std::string text =
        "# comment\r\n#name\tkind\r\nfrmMain\twindow\r\n\r\nP\tmovable_panel\tfrmMain\t\t\t\t\t\t\t1\r\n"
        "G\tradio_group\tP\tZoom\tZoomFr\tadapt| x1 |maxi\t\t\t1\t0\t1\t-3,4,60x20\tcolor=#ECE9D8|end=#a0a0a4\t"
        "panel_chosen\tzoom\r\n";
    ControlInventory inventory;
    std::string error;
    ASSERT_TRUE(app::parseControlInventory(text, inventory, error)) << error;
    ASSERT_EQ(inventory.controls().size(), 3u);
    const ControlSpec* group = inventory.find("G");
    EXPECT_EQ(group->line, 6);
    EXPECT_EQ(group->items, (std::vector<std::string>{"adapt", " x1 ", "maxi"}));
    EXPECT_EQ(group->captionFr, "ZoomFr");
    EXPECT_EQ(group->defaultNumber(), 1);
    EXPECT_EQ(group->hidden, false);
    EXPECT_EQ(group->enabled, true);
    EXPECT_EQ(group->colour("end"), 0xA0A0A4u);
    ASSERT_TRUE(group->geometry.has_value());
    EXPECT_EQ(group->geometry->left, -3);
    EXPECT_EQ(group->geometry->top, 4);
    EXPECT_EQ(group->geometry->width, 60);
    EXPECT_EQ(group->geometry->height, 20);
    EXPECT_TRUE(group->panelChosen);
    EXPECT_FALSE(group->nameChosen);
    EXPECT_EQ(group->purpose, "zoom");
    EXPECT_EQ(inventory.find("P")->hidden, true);
    EXPECT_FALSE(inventory.find("P")->enabled.has_value());
    EXPECT_FALSE(inventory.find("P")->geometry.has_value());
}

// The only control here is a panel that names itself as parent, and the error reported is the
// window count. A file that cannot be opened gives "cannot read" followed by its path.
TEST(ControlInventoryParse, NeedsExactlyOneWindow) {
    ControlInventory inventory;
    std::string error;
    EXPECT_FALSE(app::parseControlInventory("P\tpanel\tP\n", inventory, error));
    EXPECT_EQ(error, "0 windows in the file, one expected");
    EXPECT_FALSE(app::loadControlInventory("/nonexistent/controls.tsv", inventory, error));
    EXPECT_EQ(error, "cannot read /nonexistent/controls.tsv");
}

}  // namespace
