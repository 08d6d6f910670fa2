#pragma once
// Fields of the window's tab-separated tables (the control inventory and its property tables).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace app {

// The parts of `text` between separators; an empty text gives one empty part.
std::vector<std::string_view> splitText(std::string_view text, char separator);
// A whole decimal number with an optional minus sign, nothing else.
std::optional<int> wholeNumber(std::string_view text);
// "#RRGGBB" as 0xRRGGBB.
std::optional<std::uint32_t> hexColour(std::string_view text);

}  // namespace app
