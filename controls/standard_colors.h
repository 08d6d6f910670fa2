#pragma once
// The named colours the controls are drawn in, with the values of the desktop they were
// designed on (system colours at their Windows 10 defaults). ColorToRGB in system_colors.h
// resolves system colour indices to the same values.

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

// Delphi's extra named colours.
constexpr QRgb clMoneyGreen = qRgb(192, 220, 192);
constexpr QRgb clSkyBlue = qRgb(166, 202, 240);
constexpr QRgb clCream = qRgb(255, 251, 240);
constexpr QRgb clMedGray = qRgb(160, 160, 164);

// System colours.
constexpr QRgb clWindow = qRgb(255, 255, 255);
constexpr QRgb clWindowText = qRgb(0, 0, 0);
constexpr QRgb clWindowFrame = qRgb(100, 100, 100);
constexpr QRgb clHighlight = qRgb(0, 120, 215);
constexpr QRgb clBtnFace = qRgb(240, 240, 240);
constexpr QRgb clBtnText = qRgb(0, 0, 0);
constexpr QRgb clBtnHighlight = qRgb(255, 255, 255);
constexpr QRgb clBtnShadow = qRgb(160, 160, 160);
constexpr QRgb cl3DLight = qRgb(227, 227, 227);
constexpr QRgb cl3DDkShadow = qRgb(105, 105, 105);

}  // namespace ctl
