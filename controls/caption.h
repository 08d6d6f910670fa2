#pragma once
// Captions of the owner-drawn buttons and switches: at most 255 characters, placed by
// alignment and vertical placement, drawn embossed (engraved) when the control is disabled.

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

// Qt text flags for a caption: horizontal alignment, vertical placement, one line unless
// multipleLines, word breaks with wordWrap; '&' marks the accelerator.
int CaptionTextFlags(TAlignment alignment, zbHorzAlign placement, bool multipleLines, bool wordWrap);

// Draws the caption in r with the painter's font: once in colour when enabled; when
// disabled, in white moved by (1, 1), then in grey (RGB 128, 128, 128) at r.
void DrawCaptionText(QPainter& painter, const QRect& r, const QString& caption, int flags, bool enabled,
                     const QColor& colour);

}  // namespace ctl
