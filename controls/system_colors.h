#pragma once
// Delphi colour values (TColor) and the resolution of system colours (0x80000000 | index) to
// RGB at the defaults of the desktop the controls were designed on (Windows 10). The named
// colours are in standard_colors.h.

#include "controls/standard_colors.h"

#include <cstdint>

namespace ctl {

// A colour as the design writes it: 0x00BBGGRR, or 0x80000000 | a system colour index.
using TColor = int32_t;

// A Delphi TColor (0x00BBGGRR, or 0x80000000 | system colour index) as plain RGB
// (0x00BBGGRR); a system colour index outside the table gives black.
TColor ColorToRGB(TColor tcolor);

}  // namespace ctl
