/*
 * Draws owner-drawn captions and turns caption settings into text layouts or Qt flags. Both
 * drawing routines cut the caption to its limit and hand drawPasses a lambda that draws one pass,
 * so the disabled look is the same whether the text goes through GdiDrawText or
 * QPainter::drawText.
 */
#include "controls/caption.h"

#include "controls/standard_colors.h"

#include <QPainter>

namespace ctl {

namespace {

// The passes of a caption: drawPass(offset, colour) once in colour when enabled; when
// disabled, in white moved by (1, 1), then in grey in place.
template <class DrawPass>
void drawPasses(bool enabled, const QColor& colour, DrawPass&& drawPass) {
    if (enabled) {
        drawPass(QPoint(0, 0), colour);
        return;
    }
    // The white copy goes first so the grey pass lands on top and the white shows only along the
    // lower right edges.
    drawPass(QPoint(1, 1), QColor(clWhite));
    drawPass(QPoint(0, 0), QColor(clGray));
}

}  // namespace

QString LimitCaption(const QString& caption) {
    // QString::left returns the whole string when it is shorter than the limit.
    return caption.left(MaxCaptionLength);
}

TextLayout CaptionLayout(zbHorzAlign vertical, TAlignment horizontal, bool multipleLines, bool wordWrap) {
    TextLayout layout;
    layout.vertical = vertical == zbha_Top ? VAlign::Top : vertical == zbha_Bottom ? VAlign::Bottom : VAlign::Center;
    layout.horizontal = horizontal == taLeftJustify    ? HAlign::Left
                        : horizontal == taRightJustify ? HAlign::Right
                                                       : HAlign::Center;
    layout.singleLine = !multipleLines;
    layout.wordBreak = wordWrap;
    return layout;
}

int CaptionTextFlags(TAlignment alignment, zbHorzAlign placement, bool multipleLines, bool wordWrap) {
    // With TextShowMnemonic an '&' underlines the next character instead of being drawn, and "&&"
    // draws a single '&'.
    int flags = Qt::TextShowMnemonic;
    switch (placement) {
    case zbha_Center: flags |= Qt::AlignVCenter; break;
    case zbha_Top: flags |= Qt::AlignTop; break;
    case zbha_Bottom: flags |= Qt::AlignBottom; break;
    }
    switch (alignment) {
    case taLeftJustify: flags |= Qt::AlignLeft; break;
    case taRightJustify: flags |= Qt::AlignRight; break;
    case taCenter: flags |= Qt::AlignHCenter; break;
    }
    if (!multipleLines)
        flags |= Qt::TextSingleLine;
    if (wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

void DrawCaption(QPainter& painter, const GdiRect& r, const QString& caption, const TextLayout& layout, bool enabled,
                 const QColor& colour) {
    const QString text = LimitCaption(caption);
    drawPasses(enabled, colour, [&](QPoint offset, const QColor& passColour) {
        GdiRect at = r;
        // Each pass shifts its own copy of r, so the white pass does not move the grey one.
        at.Offset(offset.x(), offset.y());
        GdiDrawText(painter, at, text, layout, passColour);
    });
}

void DrawCaptionText(QPainter& painter, const QRect& r, const QString& caption, int flags, bool enabled,
                     const QColor& colour) {
    const QString text = LimitCaption(caption);
    // save and restore keep the pen and brush set here from leaking into the caller's later
    // drawing.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    drawPasses(enabled, colour, [&](QPoint offset, const QColor& passColour) {
        painter.setPen(passColour);
        painter.drawText(r.translated(offset), flags, text);
    });
    painter.restore();
}

}  // namespace ctl
