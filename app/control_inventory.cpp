/*
 * Parses the control inventory, a tab-separated text with one control per line, into ControlSpec
 * entries and answers lookups on it. parseControlInventory walks the lines and skips blanks and
 * '#' comments. It parses each remaining line with parseLine, checks its default with
 * checkDefault, and then checks the whole set with checkTree. Any fault leaves the inventory empty
 * and sets a message that starts with the line number. loadControlInventory feeds a file to the
 * same parser, and builtInControlInventory parses the built-in text once and throws if that fails.
 */
#include "app/control_inventory.h"

#include "app/tsv_text.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace app {

namespace {

// Kind names as written in the Kind column. kindName and kindFromName search this list linearly in
// both directions.
constexpr std::array<std::pair<ControlKind, std::string_view>, 34> kKindNames{{
    {ControlKind::Window, "window"},
    {ControlKind::Panel, "panel"},
    {ControlKind::MovablePanel, "movable_panel"},
    {ControlKind::Label, "label"},
    {ControlKind::StaticText, "static_text"},
    {ControlKind::Edit, "edit"},
    {ControlKind::MaskEdit, "mask_edit"},
    {ControlKind::GradientButton, "gradient_button"},
    {ControlKind::ImageButton, "image_button"},
    {ControlKind::ImageLed, "image_led"},
    {ControlKind::Led, "led"},
    {ControlKind::IndicatorLed, "indicator_led"},
    {ControlKind::RadioGroup, "radio_group"},
    {ControlKind::CheckBox, "check_box"},
    {ControlKind::FlatCheckBox, "flat_check_box"},
    {ControlKind::TrackBar, "track_bar"},
    {ControlKind::Memo, "memo"},
    {ControlKind::FramedMemo, "framed_memo"},
    {ControlKind::Shape, "shape"},
    {ControlKind::Image, "image"},
    {ControlKind::Bitmap, "bitmap"},
    {ControlKind::Gauge, "gauge"},
    {ControlKind::ProgressBar, "progress_bar"},
    {ControlKind::SegmentText, "segment_text"},
    {ControlKind::Scope, "scope"},
    {ControlKind::BarGraph, "bar_graph"},
    {ControlKind::RockerSwitch, "rocker_switch"},
    {ControlKind::Timer, "timer"},
    {ControlKind::Canvas, "canvas"},
    {ControlKind::WaveVolume, "wave_volume"},
    {ControlKind::AppEvents, "app_events"},
    {ControlKind::MulticastReceiver, "multicast_receiver"},
    {ControlKind::HttpClient, "http_client"},
    {ControlKind::Base64Encoder, "base64_encoder"},
}};

// The only roles a Colours entry may name; parseColour rejects any other.
constexpr std::array<std::string_view, 5> kColourRoles{"color", "brush", "lamp", "back", "end"};

// A line that cannot be taken; carries the message without the line number.
struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An empty field means "not given". Anything else must parse with wholeNumber or the line is
// rejected with the column's name.
std::optional<int> intField(std::string_view text, std::string_view what) {
    if (text.empty())
        return std::nullopt;
    if (auto value = wholeNumber(text))
        return value;
    throw LineError(std::string(what) + " is not a whole number: \"" + std::string(text) + "\"");
}

// Only the exact texts "0" and "1" are accepted; "true" or " 1" reject the line.
std::optional<bool> flagField(std::string_view text, std::string_view what) {
    if (text.empty())
        return std::nullopt;
    if (text == "0" || text == "1")
        return text == "1";
    throw LineError(std::string(what) + " must be 0 or 1: \"" + std::string(text) + "\"");
}

ControlColour parseColour(std::string_view entry) {
    // Entries are role=#RRGGBB. An entry with no '=' takes the whole text as the role and gets an
    // empty value.
    const auto eq = entry.find('=');
    const auto role = entry.substr(0, eq);
    const auto value = eq == std::string_view::npos ? std::string_view() : entry.substr(eq + 1);
    if (std::find(kColourRoles.begin(), kColourRoles.end(), role) == kColourRoles.end())
        throw LineError("unknown colour role \"" + std::string(role) + "\"");
    const auto rgb = hexColour(value);
    if (!rgb)
        throw LineError("colour \"" + std::string(value) + "\" is not #RRGGBB");
    return {std::string(role), *rgb};
}

// "WxH" or "X,Y,WxH".
ControlGeometry parseGeometry(std::string_view text) {
    auto bad = [&] { return LineError("geometry \"" + std::string(text) + "\" is not WxH or X,Y,WxH"); };
    ControlGeometry geometry;
    // One comma-separated part is WxH, and three parts are X,Y,WxH. So "10,20,300x40" gives left
    // 10, top 20 and a size of 300 by 40; two or four parts are rejected.
    const auto parts = splitText(text, ',');
    if (parts.size() != 1 && parts.size() != 3)
        throw bad();
    if (parts.size() == 3) {
        geometry.left = wholeNumber(parts[0]);
        geometry.top = wholeNumber(parts[1]);
        if (!geometry.left || !geometry.top)
            throw bad();
    }
    const auto size = splitText(parts.back(), 'x');
    const auto width = size.size() == 2 ? wholeNumber(size[0]) : std::nullopt;
    const auto height = size.size() == 2 ? wholeNumber(size[1]) : std::nullopt;
    // Width and height must be positive, so "0x40" is rejected. Left and top only need to be whole
    // numbers.
    if (!width || !height || *width <= 0 || *height <= 0)
        throw bad();
    geometry.width = *width;
    geometry.height = *height;
    return geometry;
}

ControlSpec parseLine(std::string_view line) {
    const auto fields = splitText(line, '\t');
    // Missing trailing columns are allowed and read as empty; a line with more columns than
    // InventoryColumnCount is rejected.
    if (fields.size() > InventoryColumnCount)
        throw LineError(std::to_string(fields.size()) + " fields, at most " + std::to_string(InventoryColumnCount));
    using enum InventoryColumn;
    auto field = [&](InventoryColumn column) {
        const auto i = static_cast<size_t>(column);
        // A column beyond the fields present reads as empty. Assigning the view to a std::string
        // field of the spec copies the text.
        return i < fields.size() ? fields[i] : std::string_view();
    };

    ControlSpec spec;
    spec.name = field(Name);
    if (spec.name.empty())
        throw LineError("no name");
    const auto kind = kindFromName(field(Kind));
    if (!kind)
        throw LineError("unknown kind \"" + std::string(field(Kind)) + "\"");
    spec.kind = *kind;
    spec.parent = field(Parent);
    spec.caption = field(Caption);
    spec.captionFr = field(CaptionFr);
    // Items, colours and flags are '|'-separated lists; an empty column gives an empty list.
    if (!field(Items).empty())
        for (auto item : splitText(field(Items), '|'))
            spec.items.emplace_back(item);
    spec.min = intField(field(Min), "min");
    spec.max = intField(field(Max), "max");
    spec.defaultValue = field(Default);
    spec.hidden = flagField(field(Hidden), "hidden");
    spec.enabled = flagField(field(Enabled), "enabled");
    if (!field(Geometry).empty())
        spec.geometry = parseGeometry(field(Geometry));
    if (!field(Colours).empty())
        for (auto entry : splitText(field(Colours), '|'))
            spec.colours.push_back(parseColour(entry));
    // Each flag only sets its field to true, and an unknown flag rejects the line.
    if (!field(Flags).empty())
        for (auto flag : splitText(field(Flags), '|')) {
            if (flag == "panel_chosen")
                spec.panelChosen = true;
            else if (flag == "name_from_handler")
                spec.nameFromHandler = true;
            else if (flag == "name_chosen")
                spec.nameChosen = true;
            else
                throw LineError("unknown flag \"" + std::string(flag) + "\"");
        }
    spec.purpose = field(What);
    return spec;
}

// The kinds whose default is an on/off state, which checkDefault requires to be "0" or "1".
bool isSwitch(ControlKind kind) {
    switch (kind) {
    case ControlKind::CheckBox:
    case ControlKind::FlatCheckBox:
    case ControlKind::RockerSwitch:
    case ControlKind::ImageButton:
    case ControlKind::ImageLed:
    case ControlKind::IndicatorLed:
    case ControlKind::Led: return true;
    default: return false;
    }
}

// The default against the items, the on/off states or the range.
void checkDefault(const ControlSpec& spec) {
    // The range is checked before the empty-default return, so a reversed min and max fail even
    // with no default.
    if (spec.min && spec.max && *spec.min > *spec.max)
        throw LineError("min " + std::to_string(*spec.min) + " above max " + std::to_string(*spec.max));
    if (spec.defaultValue.empty())
        return;
    const auto value = spec.defaultNumber();
    // A radio group's default is an item index: with 3 items only 0, 1 or 2 pass, and a
    // non-numeric default fails.
    if (spec.kind == ControlKind::RadioGroup) {
        if (!value || *value < 0 || *value >= static_cast<int>(spec.items.size()))
            throw LineError("default item \"" + spec.defaultValue + "\" outside the " +
                            std::to_string(spec.items.size()) + " items");
    } else if (isSwitch(spec.kind)) {
        if (spec.defaultValue != "0" && spec.defaultValue != "1")
            throw LineError("default state must be 0 or 1: \"" + spec.defaultValue + "\"");
    } else if (spec.kind == ControlKind::Timer) {
        if (!value || *value <= 0)
            throw LineError("timer interval \"" + spec.defaultValue + "\" is not a positive number of ms");
    } else if (spec.min && spec.max && value && (*value < *spec.min || *value > *spec.max)) {
        throw LineError("default " + spec.defaultValue + " outside " + std::to_string(*spec.min) + ".." +
                        std::to_string(*spec.max));
    }
}

// Names unique, one window, every other control on a panel of the file; the first fault found.
std::optional<std::string> checkTree(const std::vector<ControlSpec>& controls) {
    auto at = [](const ControlSpec& spec, const std::string& message) {
        return "line " + std::to_string(spec.line) + ": " + message;
    };
    // The keys are views of the names held in controls, which is not changed while the map is in
    // use.
    std::map<std::string_view, const ControlSpec*> byName;
    for (const auto& spec : controls) {
        // A second entry with the same name fails, and the message points back to the line of the
        // first.
        const auto [known, added] = byName.emplace(spec.name, &spec);
        if (!added)
            return at(spec, "\"" + spec.name + "\" already on line " + std::to_string(known->second->line));
    }
    int windows = 0;
    for (const auto& spec : controls) {
        if (spec.kind == ControlKind::Window) {
            ++windows;
            if (!spec.parent.empty())
                return at(spec, "the window has a parent");
            continue;
        }
        // Each non-window control's parent must be a name in the file whose kind is a window,
        // panel or movable panel. A forward reference to a later line is fine.
        const auto parent = byName.find(spec.parent);
        if (parent == byName.end())
            return at(spec, "parent \"" + spec.parent + "\" of \"" + spec.name + "\" is not in the file");
        if (!isContainer(parent->second->kind))
            return at(spec, "parent \"" + spec.parent + "\" of \"" + spec.name + "\" is a " +
                                std::string(kindName(parent->second->kind)));
    }
    // Counted after the parent checks, so a missing or second window is reported only when no
    // earlier fault was found.
    if (windows != 1)
        return std::to_string(windows) + " windows in the file, one expected";
    return std::nullopt;
}

}  // namespace

std::string_view kindName(ControlKind kind) {
    for (const auto& [k, name] : kKindNames)
        if (k == kind)
            return name;
    // A kind value not in the table gives an empty name.
    return {};
}

std::optional<ControlKind> kindFromName(std::string_view name) {
    for (const auto& [kind, n] : kKindNames)
        if (n == name)
            return kind;
    return std::nullopt;
}

bool isContainer(ControlKind kind) {
    return kind == ControlKind::Window || kind == ControlKind::Panel || kind == ControlKind::MovablePanel;
}

bool isNonVisual(ControlKind kind) {
    switch (kind) {
    case ControlKind::Timer:
    case ControlKind::Canvas:
    case ControlKind::WaveVolume:
    case ControlKind::AppEvents:
    case ControlKind::MulticastReceiver:
    case ControlKind::HttpClient:
    case ControlKind::Base64Encoder: return true;
    default: return false;
    }
}

std::optional<int> ControlSpec::defaultNumber() const { return wholeNumber(defaultValue); }

std::optional<std::uint32_t> ControlSpec::colour(std::string_view role) const {
    for (const auto& c : colours)
        if (c.role == role)
            return c.rgb;
    return std::nullopt;
}

// Linear search in file order; checkTree has already made the names unique, so the first match is
// the only one.
const ControlSpec* ControlInventory::find(std::string_view name) const {
    for (const auto& spec : controls_)
        if (spec.name == name)
            return &spec;
    return nullptr;
}

// The window is never listed. Because each other control's parent names an existing control,
// children("") finds nothing.
std::vector<const ControlSpec*> ControlInventory::children(std::string_view panel) const {
    std::vector<const ControlSpec*> found;
    for (const auto& spec : controls_)
        if (spec.parent == panel && spec.kind != ControlKind::Window)
            found.push_back(&spec);
    return found;
}

bool parseControlInventory(std::string_view text, ControlInventory& out, std::string& error) {
    // The output is emptied first, so on any failure it holds no controls.
    out.controls_.clear();
    std::vector<ControlSpec> controls;
    int lineNumber = 0;
    try {
        for (auto line : splitText(text, '\n')) {
            ++lineNumber;
            // A trailing CR is dropped so CRLF text parses like LF text. lineNumber counts every
            // line, including blanks and comments, so messages match the file.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (line.empty() || line.front() == '#')
                continue;
            auto spec = parseLine(line);
            spec.line = lineNumber;
            checkDefault(spec);
            controls.push_back(std::move(spec));
        }
    } catch (const LineError& e) {
        // lineNumber still holds the failing line when the exception arrives here; tree faults
        // bring their own line prefix from checkTree.
        error = "line " + std::to_string(lineNumber) + ": " + e.what();
        return false;
    }
    if (auto fault = checkTree(controls)) {
        error = *fault;
        return false;
    }
    out.controls_ = std::move(controls);
    return true;
}

bool loadControlInventory(const std::string& path, ControlInventory& out, std::string& error) {
    // Opened in binary mode so the bytes reach the parser unchanged and it strips CR itself.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // An unreadable file also leaves an empty inventory, the same as a parse failure.
        out = {};
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parseControlInventory(text.str(), out, error);
}

const ControlInventory& builtInControlInventory() {
    // Initialised once, on the first call, as a function-local static. If the built-in text fails
    // to parse, logic_error is thrown and the next call tries again.
    static const ControlInventory inventory = [] {
        ControlInventory parsed;
        std::string error;
        if (!parseControlInventory(builtInControlInventoryText(), parsed, error))
            throw std::logic_error("built-in control inventory: " + error);
        return parsed;
    }();
    return inventory;
}

}  // namespace app
