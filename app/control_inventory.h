#pragma once
// The inventory of the main window's controls (app/controls.tsv): what each control is, where it sits,
// its caption, choices, range and start state. The panels are built from it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class ControlKind {
    Window,
    Panel,
    MovablePanel,
    Label,
    StaticText,
    Edit,
    MaskEdit,
    GradientButton,
    ImageButton,  // on/off picture, state in the Tag
    ImageLed,     // red/green picture, state in the Tag
    Led,          // the control library's drawn LED
    IndicatorLed,
    RadioGroup,
    CheckBox,
    FlatCheckBox,
    TrackBar,
    Memo,
    FramedMemo,
    Shape,
    Image,
    Bitmap,
    Gauge,
    ProgressBar,
    SegmentText,
    Scope,
    BarGraph,
    RockerSwitch,
    Timer,
    Canvas,
    WaveVolume,
    AppEvents,
    MulticastReceiver,
    HttpClient,
    Base64Encoder,
};

// The name of a kind as the file writes it ("radio_group"), and back.
std::string_view kindName(ControlKind kind);
std::optional<ControlKind> kindFromName(std::string_view name);

// Kinds that hold other controls, and kinds with nothing on screen.
bool isContainer(ControlKind kind);
bool isNonVisual(ControlKind kind);

// The columns of a line of the file, in file order.
enum class InventoryColumn {
    Name,
    Kind,
    Parent,
    Caption,
    CaptionFr,
    Items,
    Min,
    Max,
    Default,
    Hidden,
    Enabled,
    Geometry,
    Colours,
    Flags,
    What,
};
inline constexpr size_t InventoryColumnCount = static_cast<size_t>(InventoryColumn::What) + 1;

struct ControlColour {
    std::string role;   // color, brush, lamp, back, end
    std::uint32_t rgb;  // 0xRRGGBB
};

// A design size, with the place in the parent where the design gives one.
struct ControlGeometry {
    std::optional<int> left;
    std::optional<int> top;
    int width = 0;
    int height = 0;
};

struct ControlSpec {
    std::string name;
    ControlKind kind = ControlKind::Label;
    std::string parent;     // empty only for the window
    std::string caption;    // English
    std::string captionFr;  // the form's own caption where the English one replaces it
    std::vector<std::string> items;
    std::optional<int> min;
    std::optional<int> max;
    std::string defaultValue;    // item index, 0/1, position, text, or a timer's interval
    std::optional<bool> hidden;  // empty: the start-up decides
    std::optional<bool> enabled;
    std::optional<ControlGeometry> geometry;
    std::vector<ControlColour> colours;
    bool panelChosen = false;      // the place was chosen for the operator, not given
    bool nameFromHandler = false;  // the name comes from its handler's name
    bool nameChosen = false;       // no name was given
    std::string purpose;
    int line = 0;  // line in the file

    // The default as a number (item index, check state, position, interval), when it is one.
    std::optional<int> defaultNumber() const;
    std::optional<std::uint32_t> colour(std::string_view role) const;
};

class ControlInventory {
public:
    const std::vector<ControlSpec>& controls() const { return controls_; }
    const ControlSpec* find(std::string_view name) const;
    // The controls whose parent is `panel`, in file order.
    std::vector<const ControlSpec*> children(std::string_view panel) const;

private:
    friend bool parseControlInventory(std::string_view, ControlInventory&, std::string&);
    std::vector<ControlSpec> controls_;
};

// Parses the file's text. On failure `error` names the line ("line 12: unknown kind ...") and `out` is
// left empty. Besides each line's own fields it checks that names are unique, every parent is a panel of
// the file, and a default item, check state or position lies in its range.
bool parseControlInventory(std::string_view text, ControlInventory& out, std::string& error);
bool loadControlInventory(const std::string& path, ControlInventory& out, std::string& error);

// The inventory compiled into the program.
std::string_view builtInControlInventoryText();
const ControlInventory& builtInControlInventory();

}  // namespace app
