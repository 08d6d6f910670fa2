#include "app/panels/inventory_panel.h"

#include "app/caption_fit.h"
#include "app/control_factory.h"
#include "app/control_widgets.h"

#include <QWidget>

namespace app {

void ControlMap::add(QObject* control) { map_.insert(control->objectName(), control); }

namespace {

constexpr int Margin = 3;
constexpr int MinFill = 50;

// Places controls left to right in rows, rows top to bottom in columns, columns left to right.
class Flow {
public:
    Flow(const QRect& area, int columnWidth, const QRect& more, int gap)
        : Gap(gap), area_(area), columnWidth_(columnWidth ? columnWidth : area.width()), more_(more) {
        x_ = area.left();
        y_ = area.top();
    }

    // A width of 0 takes the rest of the row, at least MinFill.
    QRect place(QSize size) {
        // A value without a width joins the row when room is left, else starts one of half the column.
        bool fill = false;
        if (size.width() <= 0) {
            fill = x_ > columnLeft() && columnLeft() + columnWidth_ - Gap - x_ >= MinFill;
            size.setWidth(fill ? MinFill : std::max(MinFill, columnWidth_ / 2 - Gap));
        } else {
            size.setWidth(std::min(size.width(), columnWidth_ - Gap));
        }
        if (x_ > columnLeft() && x_ + size.width() > columnLeft() + columnWidth_)
            newRow();
        if (y_ > area_.top() && y_ + size.height() > area_.bottom() && x_ == columnLeft()) {
            ++column_;
            if (columnLeft() + columnWidth_ > area_.right() + 1 && !more_.isEmpty()) {
                area_ = more_;
                columnWidth_ = more_.width();
                column_ = 0;
                more_ = QRect();
            }
            x_ = columnLeft();
            y_ = area_.top();
            rowHeight_ = 0;
        }
        if (fill)
            size.setWidth(columnLeft() + columnWidth_ - Gap - x_);
        const QRect r(QPoint(x_, y_), size);
        x_ += size.width() + Gap;
        rowHeight_ = std::max(rowHeight_, size.height());
        bottom_ = std::max(bottom_, r.bottom());
        return r;
    }

    // Starts a new row unless `width` more fits in this one.
    void keepRoom(int width) {
        if (x_ > columnLeft() && x_ + width > columnLeft() + columnWidth_)
            newRow();
    }

    void newRow() {
        if (x_ == columnLeft())
            return;
        x_ = columnLeft();
        y_ += rowHeight_ + Gap;
        rowHeight_ = 0;
    }

    int bottom() const { return bottom_; }
    int columnWidth() const { return columnWidth_; }
    const int Gap;  // between controls

private:
    int columnLeft() const { return area_.left() + column_ * columnWidth_; }
    QRect area_;
    int columnWidth_;
    QRect more_;
    int column_ = 0;
    int x_, y_;
    int rowHeight_ = 0;
    int bottom_ = 0;
};

bool isText(ControlKind kind) { return kind == ControlKind::Label || kind == ControlKind::StaticText; }

// A caption followed by the value it names (a text without a caption of its own, placed by the flow).
bool captionOfNext(const ControlSpec& spec, const ControlSpec* next, const PanelPlan& plan) {
    return isText(spec.kind) && !spec.caption.empty() && next && isText(next->kind) && next->caption.empty() &&
           !next->hidden.value_or(false) && !next->geometry && !plan.places.contains(QString::fromStdString(next->name));
}

// Kinds that start a row of their own and end it: the wide ones.
bool standsAlone(ControlKind kind) {
    switch (kind) {
    case ControlKind::Shape:
    case ControlKind::FramedMemo:
    case ControlKind::Scope:
    case ControlKind::Panel:
    case ControlKind::MovablePanel:
        return true;
    default:
        return false;
    }
}

}  // namespace

void buildPanelControls(QWidget* panel, const PanelPlan& plan, PanelBuild& build, ControlMap& own) {
    const int height = panel->height() > 0 ? panel->height() - 2 * Margin : 100000;
    const QRect area =
        plan.flowArea.isEmpty() ? QRect(Margin, Margin, panel->width() - 2 * Margin, height) : plan.flowArea;
    Flow flow(area, plan.columnWidth, plan.moreArea, plan.gap);
    const int Gap = plan.gap;
    const QString panelName = panel->objectName();
    const std::vector<const ControlSpec*> specs = build.inventory.children(panelName.toStdString());
    for (size_t i = 0; i < specs.size(); ++i) {
        const ControlSpec* spec = specs[i];
        QObject* control = isContainer(spec->kind) ? makePanel(*spec, panel, build) : createControl(*spec, panel);
        if (!control)
            continue;
        own.add(control);
        build.all.add(control);
        auto* widget = qobject_cast<QWidget*>(control);
        if (!widget)
            continue;
        const QString name = control->objectName();
        if (plan.places.contains(name)) {
            widget->setGeometry(plan.places.value(name));
        } else if (spec->geometry && spec->geometry->left && spec->geometry->top) {
            widget->move(*spec->geometry->left, *spec->geometry->top);
        } else {
            // No smaller than the control lets itself be made (a rocker switch keeps its glyph's height).
            QSize size = isContainer(spec->kind) ? widget->size()
                                                 : preferredSize(*spec, panel).expandedTo(widget->minimumSize());
            // Room for the caption in the font it is drawn in (a value that takes the rest of its row
            // gets its width from the flow).
            if (!isContainer(spec->kind) && size.width() > 0)
                size = sizeForCaptions(*widget, size);
            if (auto* group = qobject_cast<RadioGroup*>(widget)) {
                // Narrow groups two side by side, the others across the column.
                const int half = flow.columnWidth() / 2 - Gap;
                const bool narrow = group->items().size() <= 3 && group->naturalWidth() <= half;
                size.setWidth(narrow ? half : flow.columnWidth() - Gap);
                size.setHeight(group->arrange(size.width()));
            }
            // Buttons of a narrow column three to a row, unless the inventory sizes them.
            if (spec->kind == ControlKind::GradientButton && flow.columnWidth() <= 180 && !spec->geometry)
                size.setWidth(std::max(size.width(), flow.columnWidth() / 3 - Gap));
            // A control that starts hidden takes no room; it keeps its design size where it has one.
            if (spec->hidden.value_or(false)) {
                const bool designed = spec->geometry && spec->geometry->width > 0;
                widget->setGeometry(QRect(QPoint(area.left(), area.top()), designed ? size : size.expandedTo(QSize(40, 1))));
                continue;
            }
            const bool alone = standsAlone(spec->kind);
            if (alone)
                flow.newRow();
            // A caption stays on the row of its value.
            if (captionOfNext(*spec, i + 1 < specs.size() ? specs[i + 1] : nullptr, plan))
                flow.keepRoom(size.width() + Gap + MinFill);
            QRect r = flow.place(size);
            if (spec->kind == ControlKind::Shape)
                r.setWidth(std::max(r.width(), 10));
            widget->setGeometry(r);
            if (alone)
                flow.newRow();
        }
    }
    // A panel without a design height takes the height of what it holds.
    if (panel->height() <= 0)
        panel->resize(panel->width(), flow.bottom() + Margin + 1);
}

namespace {

const ControlSpec& specOf(const QString& name, const ControlInventory& inventory) {
    const ControlSpec* spec = inventory.find(name.toStdString());
    if (!spec)
        throw std::logic_error("no panel " + name.toStdString() + " in the control inventory");
    return *spec;
}

// The design size where the inventory gives one, else the plan's.
QSize designSize(const ControlSpec& spec, const PanelPlan& plan) {
    if (spec.geometry && spec.geometry->width > 0)
        return {spec.geometry->width, spec.geometry->height};
    return plan.size;
}

template <class P>
void setUp(P* panel, const QString& name, const PanelPlan& plan, PanelBuild& build, ControlMap& own) {
    const ControlSpec& spec = specOf(name, build.inventory);
    applyCommon(spec, panel);
    if (plan.fontPixels > 0) {
        QFont font = panel->font();
        font.setPixelSize(plan.fontPixels);
        panel->setFont(font);
    }
    const QSize size = designSize(spec, plan);
    panel->resize(size);
    if (spec.geometry && spec.geometry->left && spec.geometry->top)
        panel->move(*spec.geometry->left, *spec.geometry->top);
    buildPanelControls(panel, plan, build, own);
}

}  // namespace

Panel::Panel(const QString& name, const PanelPlan& plan, PanelBuild& build, QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setUp(this, name, plan, build, controls_);
}

MovablePanel::MovablePanel(const QString& name, const PanelPlan& plan, PanelBuild& build, QWidget* parent)
    : ctl::TzMovePanel(parent) {
    setUp(this, name, plan, build, controls_);
}

}  // namespace app
