/*
 * Qt widgets for several of the inventory's control kinds, plus one way to attach a change handler
 * to any of them. Each widget's setters store the state and call update(), so paintEvent draws
 * only from stored fields. The Tag-based widgets and RadioGroup emit changed only when their value
 * really changes. RadioGroup keeps its own index_ beside an exclusive QButtonGroup and rebuilds
 * its grid whenever its column count is set. onControlChange maps a control to the notification
 * its class has and reports whether it found one.
 */
#include "app/control_widgets.h"

#include "controls/flat_check_box.h"
#include "controls/rocker_switch.h"

#include <QAbstractSlider>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

namespace app {

namespace {

// Items a little apart inside the frame.
constexpr int ItemMargin = 4;

}  // namespace

// Each button's id is its item position, so a clicked id is directly the item index.
RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
    buttons_->setExclusive(true);
    // The title on the frame's top line, as a radio group shows it; round marks no taller than a
    // line of the window's font.
    // The style sheet takes the group out of the window's palette: its disabled texts are given here.
    setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid #A0A0A0; margin-top: 6px; padding-top: 2px; }"
                                 "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"
                                 "QRadioButton::indicator { width: 10px; height: 10px; }"
                                 "QGroupBox:disabled, QRadioButton:disabled { color: %1; }")
                      .arg(qcolor(colours::DisabledText).name()));
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_->addButton(button, i);
    }
    // idClicked comes only from the user, not from setChecked, so this handles the user's path and
    // setItemIndex handles the program's. A click on the already-checked item emits nothing.
    connect(buttons_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id != index_) {
            index_ = id;
            emit changed(index_);
        }
    });
    relayout();
}

// An index outside the items becomes -1, meaning nothing is checked. With three items,
// setItemIndex(5) acts as setItemIndex(-1), and it emits only if the group had a choice.
void RadioGroup::setItemIndex(int index) {
    if (index < -1 || index >= buttons_->buttons().size())
        index = -1;
    if (index == index_)
        return;
    index_ = index;
    if (index < 0) {
        // An exclusive group will not let its checked button be unchecked, so exclusivity is
        // lifted while every button is cleared and then restored.
        buttons_->setExclusive(false);
        for (auto* b : buttons_->buttons())
            b->setChecked(false);
        buttons_->setExclusive(true);
    } else {
        // setChecked does not fire idClicked, so the lambda above emits no second changed.
        buttons_->button(index)->setChecked(true);
    }
    emit changed(index_);
}

QStringList RadioGroup::items() const {
    QStringList texts;
    for (auto* b : buttons_->buttons())
        texts << b->text();
    return texts;
}

void RadioGroup::setColumns(int columns) {
    columns_ = std::max(1, columns);
    relayout();
}

// The caption's left edge in the contents rect gives the mark plus its spacing; the wide rect only
// leaves room to measure. The minimum of 1 keeps arrange from dividing by zero, even for an empty
// group.
int RadioGroup::itemWidth() const {
    const QFontMetrics fm(font());
    int widest = 1;
    for (auto* b : buttons_->buttons()) {
        // The mark and its spacing as the item's style places its caption.
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.rect = QRect(0, 0, 1000, fm.height());
        const int captionLeft = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b).left();
        widest = std::max(widest, captionLeft + fm.horizontalAdvance(b->text()) + 2);
    }
    return widest;
}

// Whichever is wider: the title with room for the frame, or the widest item with the grid's
// margins and the border.
int RadioGroup::naturalWidth() const {
    const QFontMetrics fm(font());
    return std::max(fm.horizontalAdvance(title()) + 16, itemWidth() + 2 * ItemMargin + 2);
}

// Fits as many columns as the width allows, from 1 up to the item count, and returns the height
// that needs. With width 200 and item width 60, (200-8-2)/60 gives 3 columns; seven items then
// take 3 rows.
int RadioGroup::arrange(int width) {
    ensurePolished();
    relayout();  // the items take the group's font before they are measured
    const QFontMetrics fm(font());
    const int n = std::max(1, int(buttons_->buttons().size()));
    setColumns(std::clamp((width - 2 * ItemMargin - 2) / itemWidth(), 1, n));
    // Rounds up, so a part-filled last column still counts its rows.
    const int rows = (n + columns_ - 1) / columns_;
    // The frame and title as the style sheet draws them, the grid's margins, then a line per row.
    const QMargins frame = contentsMargins();
    return frame.top() + frame.bottom() + 2 + rows * (lineHeight() + 1);
}

// At least a line of the font, and at least the style's radio mark, measured on the first button.
int RadioGroup::lineHeight() const {
    const int mark = buttons_->buttons().isEmpty()
                         ? 0
                         : style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, buttons_->buttons().front());
    return std::max(QFontMetrics(font()).height(), mark);
}

// The old layout is deleted first because a widget holds one layout. Deleting a layout leaves its
// widgets, so the buttons survive as the group's children.
void RadioGroup::relayout() {
    delete layout();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(ItemMargin, 1, ItemMargin, 1);
    grid->setSpacing(0);
    const auto all = buttons_->buttons();
    const int rows = (int(all.size()) + columns_ - 1) / columns_;
    for (int i = 0; i < all.size(); ++i) {
        // The group's style sheet keeps its font from reaching the items by itself.
        all[i]->setFont(font());
        // Fills column by column. Five items in two columns give 3 rows: items 0 to 2 in column 0,
        // items 3 and 4 in column 1. The max guards the empty group, whose row count is 0.
        grid->addWidget(all[i], i % std::max(1, rows), i / std::max(1, rows));
    }
}

ImageButton::ImageButton(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

// An unchanged tag causes no repaint and no signal.
void ImageButton::setTag(int tag) {
    if (tag == tag_)
        return;
    tag_ = tag;
    update();
    emit changed(tag_);
}

void ImageButton::setFaceColour(const QColor& colour) {
    face_ = colour;
    update();
}

void ImageButton::paintEvent(QPaintEvent*) {
    // An orange push button seen from above: pressed in (on) or standing out (off).
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), face_);
    const QRectF body = QRectF(rect()).adjusted(2, 2, -2, -2);
    const bool on = isOn();
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0, on ? QColor(150, 70, 0) : QColor(255, 200, 120));
    shade.setColorAt(1, on ? QColor(255, 150, 40) : QColor(200, 90, 0));
    p.setPen(QPen(QColor(90, 40, 0), 1));
    p.setBrush(shade);
    p.drawRoundedRect(body, 4, 4);
    p.setBrush(on ? QColor(255, 230, 80) : QColor(120, 60, 10));
    p.setPen(Qt::NoPen);
    // A dot whose diameter is a third of the body's shorter side, bright when on and dark when
    // off.
    const qreal d = std::min(body.width(), body.height()) / 3;
    p.drawEllipse(body.center(), d / 2, d / 2);
}

// Acts only on a left release inside the widget, so dragging off cancels the press. Any nonzero
// tag goes to 0 and 0 goes to 1, and changed (from setTag) comes before clicked.
void ImageButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        setTag(tag_ ? 0 : 1);
        emit clicked();
    }
}

ImageLed::ImageLed(Face face, QWidget* parent) : QWidget(parent), face_(face) {}

// As for ImageButton: only a real change repaints and emits.
void ImageLed::setTag(int tag) {
    if (tag == tag_)
        return;
    tag_ = tag;
    update();
    emit changed(tag_);
}

void ImageLed::setFace(Face face) {
    face_ = face;
    update();
}

// The picture of the window's LED holders for this face and state.
QColor ImageLed::lampColour() const { return qcolor(ledPicture(face_, tag_ != 0).lampRgb); }

// The background from the same picture as the lamp, so it also follows the state.
QColor ImageLed::faceColour() const { return qcolor(ledPicture(face_, tag_ != 0).backgroundRgb); }

void ImageLed::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), faceColour());
    // The radius leaves 1.5 pixels so the one-pixel outline is not clipped. The glow's centre sits
    // up and to the left by a third of the radius.
    const qreal r = std::min(width(), height()) / 2.0 - 1.5;
    QRadialGradient glow(QPointF(width() / 2.0 - r / 3, height() / 2.0 - r / 3), r * 1.5);
    glow.setColorAt(0, lampColour().lighter(170));
    glow.setColorAt(1, lampColour().darker(130));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(glow);
    p.drawEllipse(QPointF(width() / 2.0, height() / 2.0), r, r);
}

Gauge::Gauge(QWidget* parent) : QWidget(parent) {}

void Gauge::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void Gauge::setRange(double min, double max) {
    min_ = min;
    // max is raised to min when given lower, so the span is never negative.
    max_ = std::max(min, max);
    update();
}

void Gauge::setValue(double value) {
    value_ = value;
    update();
}

double Gauge::fraction() const {
    const double span = max_ - min_;
    // A zero span gives 0 instead of dividing by zero. With range 0 to 50, the value 60 clamps to
    // 1, a full bar.
    return span > 0 ? std::clamp((value_ - min_) / span, 0.0, 1.0) : 0.0;
}

void Gauge::setBarColour(const QColor& colour) {
    bar_ = colour;
    update();
}

void Gauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(32, 32, 32));
    // The scale starts 16 pixels down, under the caption (top left) and the value to one decimal
    // (top right).
    const QRect scale = rect().adjusted(4, 16, -4, -4);
    p.setPen(Qt::white);
    p.drawText(rect().adjusted(4, 1, -4, 0), Qt::AlignLeft | Qt::AlignTop, caption_);
    p.drawText(rect().adjusted(4, 1, -4, 0), Qt::AlignRight | Qt::AlignTop, QString::number(value_, 'f', 1));
    p.fillRect(scale, QColor(64, 64, 64));
    p.fillRect(QRectF(scale.left(), scale.top(), scale.width() * fraction(), scale.height()), bar_);
    p.setPen(QColor(160, 160, 160));
    // Eleven ticks, at each tenth of the scale including both ends.
    for (int i = 0; i <= 10; ++i) {
        const int x = scale.left() + scale.width() * i / 10;
        p.drawLine(x, scale.bottom() - 3, x, scale.bottom());
    }
}

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {}

void ProgressBar::setRange(int min, int max) {
    min_ = min;
    max_ = std::max(min, max);
    // Clamps the current value into the new range.
    setValue(value_);
}

void ProgressBar::setValue(int value) {
    value_ = std::clamp(value, min_, max_);
    update();
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::gray);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const int span = max_ - min_;
    // Integer pixels: at width 102 with range 0 to 100, the value 25 fills 100*25/100 = 25 pixels.
    const int fill = span > 0 ? (width() - 2) * (value_ - min_) / span : 0;
    p.fillRect(QRect(1, 1, fill, height() - 2), QColor(0, 0, 200));
}

SegmentText::SegmentText(QWidget* parent) : QWidget(parent) {}

void SegmentText::setText(const QString& text) {
    text_ = text;
    update();
}

void SegmentText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(20, 20, 20));
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setBold(true);
    // The digits fill the height less 6 pixels, never below 8.
    f.setPixelSize(std::max(8, height() - 6));
    p.setFont(f);
    p.setPen(lit_);
    p.drawText(rect(), Qt::AlignCenter, text_);
}

namespace {

// Wraps the event's current handler so it still runs first, then the new one. Chaining again keeps
// the order of every earlier handler.
template <class Event>
void chain(Event& event, std::function<void()> handler) {
    auto before = std::move(event);
    event = [before = std::move(before), handler = std::move(handler)] {
        if (before)
            before();
        handler();
    };
}

}  // namespace

// The casts are tried in order and the first match wins. The handler never sees the new value.
// Each connection uses the control as its context, so it ends with the control. Returns false for
// any other class and attaches nothing.
bool onControlChange(QObject* control, std::function<void()> handler) {
    if (auto* g = qobject_cast<RadioGroup*>(control)) {
        QObject::connect(g, &RadioGroup::changed, g, [handler](int) { handler(); });
    } else if (auto* b = qobject_cast<ImageButton*>(control)) {
        QObject::connect(b, &ImageButton::changed, b, [handler](int) { handler(); });
    } else if (auto* l = qobject_cast<ImageLed*>(control)) {
        QObject::connect(l, &ImageLed::changed, l, [handler](int) { handler(); });
    } else if (auto* c = qobject_cast<QCheckBox*>(control)) {
        QObject::connect(c, &QCheckBox::toggled, c, [handler](bool) { handler(); });
    } else if (auto* s = qobject_cast<QAbstractSlider*>(control)) {
        QObject::connect(s, &QAbstractSlider::valueChanged, s, [handler](int) { handler(); });
    } else if (auto* e = qobject_cast<QLineEdit*>(control)) {
        QObject::connect(e, &QLineEdit::textChanged, e, [handler](const QString&) { handler(); });
    } else if (auto* f = qobject_cast<ctl::TzcFlatCustomCheckBox*>(control)) {
        chain(f->OnClick, std::move(handler));  // the library fires OnClick on a set that changes it
    } else if (auto* r = qobject_cast<ctl::TzcCustomOnOff*>(control)) {
        // The handler is copied into OnOn and moved into OnOff, so switching either way calls it.
        chain(r->OnOn, handler);
        chain(r->OnOff, std::move(handler));
    } else {
        return false;
    }
    return true;
}

}  // namespace app
