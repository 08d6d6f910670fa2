/*
 * Splits table text into fields and parses decimal numbers and "#RRGGBB" colours, giving no value
 * for malformed text rather than a partial result.
 */
#include "app/tsv_text.h"

#include <charconv>

namespace app {

std::vector<std::string_view> splitText(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        // A trailing separator yields a final empty part, so "a\tb\t" gives "a", "b" and "".
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12x" or " 12" gives none; a value out of int range
    // fails through ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> hexColour(std::string_view text) {
    // Exactly '#' plus six hex digits, so the short form "#fff" is rejected.
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    std::uint32_t rgb = 0;
    const auto [end, ec] = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
    if (ec != std::errc() || end != text.data() + 7)
        return std::nullopt;
    return rgb;
}

}  // namespace app
