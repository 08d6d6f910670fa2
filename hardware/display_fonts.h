#pragma once
// The two fonts of the OLED text output. Each glyph byte is one pixel column, bit 0 at the top.

#include <array>
#include <cstddef>
#include <cstdint>

namespace hw {

constexpr char FontFirstChar = 0x20;
constexpr char FontLastChar = 0x7E;

// Font 1, 6 x 8 pixels: the characters 0x20 to 0x7B.
constexpr size_t Font1GlyphCount = 92;
using Font1Glyph = std::array<uint8_t, 6>;
extern const std::array<Font1Glyph, Font1GlyphCount> OledFont1;

// Font 2, 8 x 16 pixels: the characters 0x20 to 0x7E; bytes 0 to 7 are the columns of the
// upper 8 pixel rows, bytes 8 to 15 those of the lower 8.
constexpr size_t Font2GlyphCount = 95;
using Font2Glyph = std::array<uint8_t, 16>;
extern const std::array<Font2Glyph, Font2GlyphCount> OledFont2;

}  // namespace hw
