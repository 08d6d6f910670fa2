#include "controls/caption.h"

#include "controls/standard_colors.h"

#include <QPainter>

namespace ctl {

QString LimitCaption(const QString& caption) {
    return caption.left(MaxCaptionLength);
}

int CaptionTextFlags(TAlignment alignment, zbHorzAlign placement, bool multipleLines, bool wordWrap) {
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

void DrawCaptionText(QPainter& painter, const QRect& r, const QString& caption, int flags, bool enabled,
                     const QColor& colour) {
    const QString text = LimitCaption(caption);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    if (enabled) {
        painter.setPen(colour);
        painter.drawText(r, flags, text);
    } else {
        painter.setPen(QColor(clWhite));
        painter.drawText(r.translated(1, 1), flags, text);
        painter.setPen(QColor(clGray));
        painter.drawText(r, flags, text);
    }
    painter.restore();
}

}  // namespace ctl
