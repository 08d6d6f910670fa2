#pragma once
// The window's colour scheme, its image LEDs and the table of the six program buttons.

#include <QColor>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace app {

// A colour as 0x00RRGGBB and as a Delphi TColor (0x00BBGGRR).
constexpr uint32_t toTColor(uint32_t rgb) {
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
constexpr uint32_t fromTColor(uint32_t tcolor) { return toTColor(tcolor); }
inline QColor qcolor(uint32_t rgb) { return QColor::fromRgb(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF); }

// The colours of the scheme, as 0x00RRGGBB.
namespace colours {
constexpr uint32_t Beige = 0xECE9D8;
constexpr uint32_t Aqua = 0x00FFFF;
constexpr uint32_t MediumGrey = 0xA0A0A4;
constexpr uint32_t Teal = 0x5BDCDC;
constexpr uint32_t Lime = 0x00FF00;
constexpr uint32_t MoneyGreen = 0xC0DCC0;
constexpr uint32_t Black = 0x000000;
constexpr uint32_t Red = 0xFF0000;
constexpr uint32_t SkyBlue = 0xA6CAF0;
constexpr uint32_t DisabledText = 0x606060;  // the texts of disabled standard controls
}  // namespace colours

enum class ColourRole : uint8_t {
    Color,  // the control's background
    Brush,  // a shape's or track bar's brush
    Lamp,   // a rocker switch's "lamp" colour: the colour of its faces
    Back,   // a rocker switch's back
    End,    // a gradient button's end colour
};

// The role's key in the control inventory ("color", "brush", "lamp", "back", "end").
std::string_view colourRoleKey(ColourRole role);

struct ColourAssignment {
    std::string_view control;
    ColourRole role;
    uint32_t rgb;
};

// The scheme the window gives itself at start-up (initInterfaceColor): every background, brush,
// lamp and back colour of the inventory.
std::vector<ColourAssignment> interfaceColours();

// Controls that paint their own background, not their parent's (PanelMemo1, zConstell), and the
// one brought to the front (zConstell).
constexpr std::array<std::string_view, 2> OwnBackgroundControls{"PanelMemo1", "zConstell"};
constexpr std::array<std::string_view, 1> RaisedControls{"zConstell"};

// ---- Image LEDs: a picture with the state in the Tag (1 green, 0 red) ----

enum class LedBackground : uint8_t { Cyan, Sky };

// The background an image LED is drawn on; none for a control that is not an image LED.
std::optional<LedBackground> imageLedBackground(std::string_view led);

struct LedPicture {
    std::string_view holder;  // the hidden image holding the picture
    uint32_t lampRgb;
    uint32_t backgroundRgb;
};
LedPicture ledPicture(LedBackground background, bool on);

struct ImageLedState {
    int tag = 0;
    LedPicture picture;
};

// ChangeCouleurLedCyan and ChangeCouleurLedSky: any non-zero Tag turns the LED red with Tag 0,
// a zero Tag turns it green with Tag 1.
ImageLedState toggleImageLed(LedBackground background, int tag);

// ---- Program buttons (TabloBtnStationCreate) ----

constexpr std::array<std::string_view, 6> ProgramButtons{"program1Btn", "program2Btn", "program3btn",
                                                           "program4btn", "program5btn", "program6btn"};
// The buttons start disabled with this end colour until the program list enables them.
constexpr uint32_t ProgramButtonEndColour = colours::MediumGrey;

}  // namespace app
