#pragma once
// Arithmetic conventions the receiver code is written in (colours: controls/system_colors.h).

#include <cmath>
#include <cstdint>

namespace delphi {

// Round half to even (6.5 -> 6, 7.5 -> 8).
inline int64_t Round(double x) { return static_cast<int64_t>(std::nearbyint(x)); }

// Truncate toward zero.
inline int64_t Trunc(double x) { return static_cast<int64_t>(std::trunc(x)); }

}  // namespace delphi
