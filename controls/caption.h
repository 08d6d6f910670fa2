#pragma once
// Captions of the owner-drawn buttons, check boxes, panels and switches: at most 255
// characters, placed by alignment and vertical placement, drawn engraved when the control is
// disabled.

#include "controls/gdi_draw.h"

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

namespace ctl {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// Despite the name, the vertical placement of the caption.
enum zbHorzAlign { zbha_Center, zbha_Top, zbha_Bottom };

constexpr int MaxCaptionLength = 255;

// The caption as drawn: its first 255 characters.
QString LimitCaption(const QString& caption);

// The layout of a caption for GdiDrawText: horizontal alignment, vertical placement, one line
// unless multipleLines, word breaks with wordWrap (QtTextFlags applies them as DrawText does).
TextLayout CaptionLayout(zbHorzAlign vertical, TAlignment horizontal, bool multipleLines, bool wordWrap);

// Qt text flags for a caption, each setting passed on as it is: the vertical placement also
// for several lines, word breaks also on one line; '&' marks the accelerator.
int CaptionTextFlags(TAlignment alignment, zbHorzAlign placement, bool multipleLines, bool wordWrap);

// Both draw the caption's first 255 characters in r with the painter's font: once in colour
// when enabled; when disabled, engraved: in white moved by (1, 1), then in grey
// (RGB 128, 128, 128) at r.
// DrawCaption clips each pass to its rectangle, as DrawText does (buttons, check boxes).
void DrawCaption(QPainter& painter, const GdiRect& r, const QString& caption, const TextLayout& layout, bool enabled,
                 const QColor& colour);
// DrawCaptionText leaves the clipping to Qt, which clips only text whose lines do not fit r
// (switches).
void DrawCaptionText(QPainter& painter, const QRect& r, const QString& caption, int flags, bool enabled,
                     const QColor& colour);

}  // namespace ctl
