#pragma once
// Arithmetic and colour conventions the receiver code is written in.

#include <QColor>
#include <cmath>
#include <cstdint>

namespace delphi {

// Round half to even (6.5 -> 6, 7.5 -> 8).
inline int64_t Round(double x) { return static_cast<int64_t>(std::nearbyint(x)); }

// Truncate toward zero.
inline int64_t Trunc(double x) { return static_cast<int64_t>(std::trunc(x)); }

// A colour written as 0x00BBGGRR.
inline QColor fromTColor(uint32_t c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

inline uint32_t toTColor(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

}  // namespace delphi
