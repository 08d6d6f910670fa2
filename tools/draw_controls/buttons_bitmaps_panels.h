#pragma once
// The sheets of varkendale-draw-controls for the buttons, bitmaps, panels, check boxes and
// memos: one function per control family, each writing one PNG sheet.

#include <QDir>

namespace drawing {

void drawGradientButtons(const QDir& folder);
void drawBitmapControls(const QDir& folder);
void drawFastBitmaps(const QDir& folder);
void drawMovablePanels(const QDir& folder);
void drawCheckBoxes(const QDir& folder);
void drawFramedMemos(const QDir& folder);

}  // namespace drawing
