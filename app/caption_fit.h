#pragma once
// The captions a control draws and the room it gives each, in the font it draws them in: what
// the panels size their controls by and what a check of the window's layout reads.

#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class QWidget;

namespace app {

struct CaptionSpace {
    QString text;
    QSize needed;  // the caption's extent in its font (wrapped to the room where the control wraps)
    QRect room;    // where the control draws it, in the control
    bool fits() const { return needed.width() <= room.width() && needed.height() <= room.height(); }
};

// Every caption `control` draws as it is now: a label's text, a check box's or radio item's
// caption, a group's title, an owner-drawn button's, flat check box's or switch's caption. A
// button that may be drawn bold (its default look) is measured bold. Nothing for other controls
// and for empty captions.
std::vector<CaptionSpace> captionSpaces(const QWidget& control);

// The smallest growth of `size` that lets every caption of `control` fit (none when all fit).
QSize sizeForCaptions(QWidget& control, QSize size);

}  // namespace app
