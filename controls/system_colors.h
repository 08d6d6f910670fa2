#pragma once
// Named colours beyond those of standard_colors.h that the controls are
// drawn in, and the resolution of Delphi system colours (TColor values 0x80000000 | index) to RGB
// at the defaults of the desktop the controls were designed on (Windows 10).

#include "controls/standard_colors.h"

#include <QColor>
#include <cstdint>

namespace ctl {

// Delphi's extra named colours.
constexpr QRgb clMoneyGreen = qRgb(192, 220, 192);
constexpr QRgb clSkyBlue = qRgb(166, 202, 240);
constexpr QRgb clCream = qRgb(255, 251, 240);
constexpr QRgb clMedGray = qRgb(160, 160, 164);

// System colours at their defaults (clBtnFace, clBtnHighlight, clBtnShadow: standard_colors.h).
constexpr QRgb clWindow = qRgb(255, 255, 255);
constexpr QRgb clWindowText = qRgb(0, 0, 0);
constexpr QRgb clBtnText = qRgb(0, 0, 0);
constexpr QRgb cl3DLight = qRgb(227, 227, 227);
constexpr QRgb cl3DDkShadow = qRgb(105, 105, 105);
constexpr QRgb clHighlight = qRgb(0, 120, 215);
constexpr QRgb clWindowFrame = qRgb(100, 100, 100);

// A colour as the design writes it: 0x00BBGGRR, or 0x80000000 | a system colour index.
using TColor = int32_t;

// A Delphi TColor (0x00BBGGRR, or 0x80000000 | system colour index) as plain RGB
// (0x00BBGGRR); a system colour index outside the table gives black.
TColor ColorToRGB(TColor tcolor);

}  // namespace ctl
