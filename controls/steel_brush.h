#pragma once
// The steel look shared by the LEDs and the rocker switches: one 8 x 8 pattern,
// silver with a white dot at every odd column of every odd row.

#include <QBrush>
#include <QImage>

namespace ctl {

constexpr int SteelBrushSize = 8;

// Builds the pattern anew (silver RGB 192,192,192; white dots at (1,1), (3,1) ... (7,7)).
QImage BuildSteelBrush();

// The one shared pattern, built on first use and never changed afterwards.
const QImage& SteelBrush();

// A brush that tiles SteelBrush from the painter's brush origin.
QBrush SteelPatternBrush();

}  // namespace ctl
