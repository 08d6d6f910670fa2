#pragma once
// The named colours the controls are specified in, with the values of the desktop
// they were designed on (system colours at their usual defaults).

#include <QColor>

namespace ctl {

constexpr QRgb clBlack = qRgb(0, 0, 0);
constexpr QRgb clMaroon = qRgb(128, 0, 0);
constexpr QRgb clGreen = qRgb(0, 128, 0);
constexpr QRgb clOlive = qRgb(128, 128, 0);
constexpr QRgb clNavy = qRgb(0, 0, 128);
constexpr QRgb clPurple = qRgb(128, 0, 128);
constexpr QRgb clTeal = qRgb(0, 128, 128);
constexpr QRgb clGray = qRgb(128, 128, 128);
constexpr QRgb clSilver = qRgb(192, 192, 192);
constexpr QRgb clRed = qRgb(255, 0, 0);
constexpr QRgb clLime = qRgb(0, 255, 0);
constexpr QRgb clYellow = qRgb(255, 255, 0);
constexpr QRgb clBlue = qRgb(0, 0, 255);
constexpr QRgb clFuchsia = qRgb(255, 0, 255);
constexpr QRgb clAqua = qRgb(0, 255, 255);
constexpr QRgb clWhite = qRgb(255, 255, 255);

// System colours.
constexpr QRgb clBtnFace = qRgb(240, 240, 240);
constexpr QRgb clBtnHighlight = qRgb(255, 255, 255);
constexpr QRgb clBtnShadow = qRgb(160, 160, 160);

}  // namespace ctl
