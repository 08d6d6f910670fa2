/*
 * Maps the control inventory's colour entries to colour roles and supplies the pictures and tag
 * changes of the window's image LEDs. SchemeRoles links each inventory key to its role.
 * interfaceColours walks every control and keeps only the colours whose key is in that table, in
 * inventory order. The image-LED lookup goes by exact, case-sensitive control name.
 */
#include "app/interface_colours.h"

#include "app/control_inventory.h"

namespace app {

namespace {

constexpr std::pair<std::string_view, ColourRole> SchemeRoles[] = {
    {"color", ColourRole::Color},
    {"brush", ColourRole::Brush},
    {"lamp", ColourRole::Lamp},
    {"back", ColourRole::Back},
};

struct ImageLed {
    std::string_view name;
    LedBackground background;
};

constexpr ImageLed ImageLeds[] = {
    {"LedCar_lock", LedBackground::Sky},      {"LedTimingLock", LedBackground::Sky},
    {"LedLockDefinitif", LedBackground::Sky}, {"LedTS_OK", LedBackground::Cyan},
    {"ledFEC", LedBackground::Cyan},          {"LedViterbiOuLDPC", LedBackground::Cyan},
    {"LedTSDataPresent", LedBackground::Cyan}, {"LedGetTSthreadON", LedBackground::Cyan},
    {"LedBytesReceived", LedBackground::Cyan},
};

}  // namespace

std::string_view colourRoleKey(ColourRole role) {
    // End has no entry in SchemeRoles, so its key is given here; this also keeps gradient end
    // colours out of interfaceColours.
    if (role == ColourRole::End)
        return "end";
    for (const auto& [key, r] : SchemeRoles)
        if (r == role)
            return key;
    return {};
}

std::vector<ColourAssignment> interfaceColours() {
    std::vector<ColourAssignment> out;
    for (const ControlSpec& spec : builtInControlInventory().controls())
        for (const ControlColour& colour : spec.colours)
            for (const auto& [key, role] : SchemeRoles)
                if (colour.role == key)
                    out.push_back({spec.name, role, colour.rgb});
    return out;
}

std::optional<LedBackground> imageLedBackground(std::string_view led) {
    for (const ImageLed& entry : ImageLeds)
        if (entry.name == led)
            return entry.background;
    return std::nullopt;
}

LedPicture ledPicture(LedBackground background, bool on) {
    // Any background other than Cyan gets the sky-blue pictures.
    if (background == LedBackground::Cyan)
        return on ? LedPicture{"LedVerteCyan", colours::Lime, colours::Aqua}
                  : LedPicture{"ledRougeCyan", colours::Red, colours::Aqua};
    return on ? LedPicture{"ledVerteSky", colours::Lime, colours::SkyBlue}
              : LedPicture{"ledRougeSky", colours::Red, colours::SkyBlue};
}

ImageLedState toggleImageLed(LedBackground background, int tag) {
    // Tag 0 turns the LED green with tag 1; any other tag, such as 1 or -1, turns it red with tag
    // 0.
    const bool on = tag == 0;
    return {on ? 1 : 0, ledPicture(background, on)};
}

}  // namespace app
