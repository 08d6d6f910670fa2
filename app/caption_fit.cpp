/*
 * Measures each caption a control draws against the rectangle it is drawn in, and works out how
 * far a control must grow for its captions to fit. captionSpaces finds the control's kind by
 * qobject_cast and asks the style or the control library where the caption goes. It then measures
 * the text as drawn, with accelerator marks removed and in bold where the control draws bold.
 * sizeForCaptions resizes the control to the trial size so those rectangles follow it, adds each
 * shortfall to that size, and then puts the original size back.
 */
#include "app/caption_fit.h"

#include "controls/flat_check_box.h"
#include "controls/gradient_button.h"
#include "controls/rocker_switch.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

namespace app {

namespace {

// The text as drawn: a single '&' marks the accelerator and takes no room, "&&" shows one.
QString shown(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    // An '&' followed by any character is dropped and that character is kept. So "&Save" gives
    // "Save" and "a&&b" gives "a&b". A lone '&' at the end is kept, because nothing follows it.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

QRect rectOf(const ctl::GdiRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// A caption on one line, or wrapped to the room's width.
CaptionSpace space(const QString& caption, const QFont& font, const QRect& room, bool wrap) {
    const QFontMetrics fm(font);
    const QString text = shown(caption);
    QSize needed(fm.horizontalAdvance(text), fm.height());
    // Wrapped text is measured in a box as wide as the room (at least 1, so a zero-width room
    // still lays out) and 1<<20 tall. Only the width limits it, and the height comes out as the
    // wrapped lines need.
    if (wrap)
        needed = fm.boundingRect(QRect(0, 0, std::max(1, room.width()), 1 << 20), Qt::TextWordWrap, text).size();
    return {text, needed, room};
}

QFont bold(QFont font, bool on) {
    font.setBold(on);
    return font;
}

void addButtonLike(const QAbstractButton& b, QStyle::SubElement element, std::vector<CaptionSpace>& out) {
    QStyleOptionButton opt;
    opt.initFrom(&b);
    opt.text = b.text();
    // The option is filled from the button itself, so the style returns the content rectangle the
    // button really paints its caption in. Captions of these buttons are measured unwrapped.
    const QRect room = b.style()->subElementRect(element, &opt, &b);
    out.push_back(space(b.text(), b.font(), room, false));
}

}  // namespace

std::vector<CaptionSpace> captionSpaces(const QWidget& control) {
    std::vector<CaptionSpace> out;
    if (auto* label = qobject_cast<const QLabel*>(&control)) {
        // A label that shows a pixmap or has no text gives no entry. Otherwise the room is the
        // contents rectangle less the label's margin on each side.
        if (label->pixmap().isNull() && !label->text().isEmpty()) {
            const int m = label->margin();
            const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
            out.push_back(space(label->text(), label->font(), room, label->wordWrap()));
        }
    } else if (auto* radio = qobject_cast<const QRadioButton*>(&control)) {
        if (!radio->text().isEmpty())
            addButtonLike(*radio, QStyle::SE_RadioButtonContents, out);
    } else if (auto* check = qobject_cast<const QCheckBox*>(&control)) {
        if (!check->text().isEmpty())
            addButtonLike(*check, QStyle::SE_CheckBoxContents, out);
    } else if (auto* group = qobject_cast<const QGroupBox*>(&control)) {
        if (!group->title().isEmpty()) {
            QStyleOptionGroupBox opt;
            opt.initFrom(group);
            opt.text = group->title();
            opt.lineWidth = 1;
            opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            opt.textAlignment = group->alignment();
            // The option is built as the group would paint itself, with the frame and label
            // sub-controls and the group's alignment, so the style places the title where it is
            // drawn.
            const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
            // The title may take the width of the group less its indent on both sides.
            const QRect room(title.left(), title.top(), group->width() - 2 * title.left(), title.height());
            out.push_back(space(group->title(), group->font(), room, false));
        }
    } else if (auto* button = qobject_cast<const ctl::TzColorBtn*>(&control)) {
        if (!button->Caption().isEmpty()) {
            // The caption rectangle comes from the library's own layout for a button of this width
            // and height, so it follows the button's current size.
            const QRect room = rectOf(ctl::ColorBtnCaptionRect(button->width(), button->height(), false));
            out.push_back(space(button->Caption(), bold(button->font(), button->DefaultLook() == ctl::dlBold), room,
                                button->MultipleLines() && button->WordWrap()));
        }
    } else if (auto* flat = qobject_cast<const ctl::TzcFlatCustomBtn*>(&control)) {
        if (!flat->Caption().isEmpty()) {
            const QRect room = rectOf(
                ctl::CheckBoxLayout(flat->width(), flat->height(), flat->Alignment(), flat->HorzAlign()).text);
            out.push_back(space(flat->Caption(), bold(flat->font(), flat->DefaultLook() == ctl::dlfBold), room,
                                flat->MultipleLines() && flat->WordWrap()));
        }
    } else if (auto* rocker = qobject_cast<const ctl::TzcLightOnOff*>(&control)) {
        if (!rocker->Caption().isEmpty())
            out.push_back(space(rocker->Caption(), bold(rocker->font(), rocker->UseFocusBold()),
                                rocker->Layout().caption, rocker->MultipleLines() && rocker->WordWrap()));
    }
    return out;
}

QSize sizeForCaptions(QWidget& control, QSize size) {
    const QSize before = control.size();
    // The rooms depend on the control's current size. The control is therefore resized to the
    // trial size before measuring and restored at the end.
    control.resize(size);
    QSize grown = size;
    for (const CaptionSpace& s : captionSpaces(control)) {
        // Each shortfall is added to the trial size and the largest one wins. For a size 100 wide
        // with rooms 80 and 60 wide and captions 90 and 75 wide, the width becomes max(110, 115) =
        // 115.
        if (s.needed.width() > s.room.width())
            grown.rwidth() = std::max(grown.width(), size.width() + s.needed.width() - s.room.width());
        if (s.needed.height() > s.room.height())
            grown.rheight() = std::max(grown.height(), size.height() + s.needed.height() - s.room.height());
    }
    // The control is left as it was found; only the returned size carries the growth.
    control.resize(before);
    return grown;
}

}  // namespace app
