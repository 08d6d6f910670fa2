#include "controls/system_colors.h"

#include <array>

namespace ctl {

namespace {

constexpr int32_t bgr(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// GetSysColor defaults of Windows 10, by COLOR_* index.
constexpr std::array<int32_t, 31> SystemColors = {
    bgr(200, 200, 200),  // 0 scroll bar
    bgr(0, 0, 0),        // 1 background
    bgr(153, 180, 209),  // 2 active caption
    bgr(191, 205, 219),  // 3 inactive caption
    bgr(240, 240, 240),  // 4 menu
    bgr(255, 255, 255),  // 5 window
    bgr(100, 100, 100),  // 6 window frame
    bgr(0, 0, 0),        // 7 menu text
    bgr(0, 0, 0),        // 8 window text
    bgr(0, 0, 0),        // 9 caption text
    bgr(180, 180, 180),  // 10 active border
    bgr(244, 247, 252),  // 11 inactive border
    bgr(171, 171, 171),  // 12 application workspace
    bgr(0, 120, 215),    // 13 highlight
    bgr(255, 255, 255),  // 14 highlight text
    bgr(240, 240, 240),  // 15 button face
    bgr(160, 160, 160),  // 16 button shadow
    bgr(109, 109, 109),  // 17 grey text
    bgr(0, 0, 0),        // 18 button text
    bgr(0, 0, 0),        // 19 inactive caption text
    bgr(255, 255, 255),  // 20 button highlight
    bgr(105, 105, 105),  // 21 3-D dark shadow
    bgr(227, 227, 227),  // 22 3-D light
    bgr(0, 0, 0),        // 23 info text
    bgr(255, 255, 225),  // 24 info background
    bgr(0, 0, 0),        // 25 (unused)
    bgr(0, 102, 204),    // 26 hot light
    bgr(185, 209, 234),  // 27 gradient active caption
    bgr(215, 228, 242),  // 28 gradient inactive caption
    bgr(51, 153, 255),   // 29 menu highlight
    bgr(240, 240, 240),  // 30 menu bar
};

}  // namespace

TColor ColorToRGB(TColor tcolor) {
    if (tcolor >= 0)
        return tcolor & 0x00FFFFFF;
    const uint32_t index = static_cast<uint32_t>(tcolor) & 0xFF;
    if ((static_cast<uint32_t>(tcolor) & 0xFF000000u) != 0x80000000u || index >= SystemColors.size())
        return 0;
    return SystemColors[index];
}

}  // namespace ctl
