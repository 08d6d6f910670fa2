#include "controls/system_colors.h"

#include <array>

namespace ctl {

namespace {

constexpr int32_t bgr(int r, int g, int b) { return r | (g << 8) | (b << 16); }
constexpr int32_t bgr(QRgb named) { return bgr(qRed(named), qGreen(named), qBlue(named)); }

// GetSysColor defaults of Windows 10, by COLOR_* index; the named system colours where
// they have a name.
constexpr std::array<int32_t, 31> SystemColors = {
    bgr(200, 200, 200),  // 0 scroll bar
    bgr(0, 0, 0),        // 1 background
    bgr(153, 180, 209),  // 2 active caption
    bgr(191, 205, 219),  // 3 inactive caption
    bgr(240, 240, 240),  // 4 menu
    bgr(clWindow),       // 5 window
    bgr(clWindowFrame),  // 6 window frame
    bgr(0, 0, 0),        // 7 menu text
    bgr(clWindowText),   // 8 window text
    bgr(0, 0, 0),        // 9 caption text
    bgr(180, 180, 180),  // 10 active border
    bgr(244, 247, 252),  // 11 inactive border
    bgr(171, 171, 171),  // 12 application workspace
    bgr(clHighlight),    // 13 highlight
    bgr(255, 255, 255),  // 14 highlight text
    bgr(clBtnFace),      // 15 button face
    bgr(clBtnShadow),    // 16 button shadow
    bgr(109, 109, 109),  // 17 grey text
    bgr(clBtnText),      // 18 button text
    bgr(0, 0, 0),        // 19 inactive caption text
    bgr(clBtnHighlight), // 20 button highlight
    bgr(cl3DDkShadow),   // 21 3-D dark shadow
    bgr(cl3DLight),      // 22 3-D light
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
