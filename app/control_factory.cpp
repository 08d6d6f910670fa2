/*
 * Builds main-window controls from inventory entries and styles them. createControl first makes
 * the bare control by kind. applyCommon then gives it its name, its kind and panel properties, a
 * tool tip, colours, hidden and enabled states and a size. applyProperties then reads the per-kind
 * property tables for looks the inventory line does not carry. applyColour and setControlCaption
 * pick the setter by the control's class through qobject_cast, library classes first.
 * preferredSize gives a size where the entry has none.
 */
#include "app/control_factory.h"

#include "app/control_tables.h"
#include "app/control_widgets.h"
#include "controls/bitmap_control.h"
#include "controls/comp_canvas.h"
#include "controls/flat_check_box.h"
#include "controls/framed_memo.h"
#include "controls/gradient_button.h"
#include "controls/led.h"
#include "controls/led_bar_graph.h"
#include "controls/movable_panel.h"
#include "controls/rocker_switch.h"
#include "controls/two_beam_scope.h"
#include "controls/wave_volume.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QFrame>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTimer>

namespace app {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

QStringList items(const ControlSpec& spec) {
    QStringList list;
    for (const auto& item : spec.items)
        list << text(item);
    return list;
}

// Inventory colours are 0xRRGGBB values. QColor::fromRgb ignores the alpha byte and makes the
// colour fully opaque.
std::optional<QColor> colour(const ControlSpec& spec, std::string_view role) {
    if (auto rgb = spec.colour(role))
        return QColor::fromRgb(*rgb);
    return std::nullopt;
}

// The colour is set for Window, Base and the widget's own background role, and auto-fill is
// switched on. Plain widgets and edit-like widgets therefore both paint it.
void setBackground(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    p.setColor(w->backgroundRole(), c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Digits of the largest value: a mask edit takes that many.
QString digitMask(const ControlSpec& spec) {
    // Without a max, the mask allows 8 digits. A max of 1500 gives 4 digits, "9999;_", with '_'
    // shown for empty places.
    const int max = spec.max.value_or(99999999);
    return QString(QString::number(max).size(), QLatin1Char('9')) + QStringLiteral(";_");
}

QObject* makeControl(const ControlSpec& spec, QWidget* parent) {
    const QString caption = text(spec.caption);
    const QString deflt = text(spec.defaultValue);
    const auto number = spec.defaultNumber();
    switch (spec.kind) {
    // The window is not made here. nullptr tells createControl to skip all styling.
    case ControlKind::Window:
        return nullptr;
    case ControlKind::Panel: {
        auto* f = new QFrame(parent);
        f->setFrameShape(QFrame::StyledPanel);
        return f;
    }
    case ControlKind::MovablePanel: {
        auto* m = new ctl::TzMovePanel(parent);
        m->SetCaption(caption);
        return m;
    }
    case ControlKind::Label:
    case ControlKind::StaticText:
        // A label with no caption shows its default value instead.
        return new QLabel(caption.isEmpty() ? deflt : caption, parent);
    case ControlKind::Edit: {
        auto* e = new QLineEdit(deflt, parent);
        // The validator is added only when both bounds are given. The edit is its Qt parent and
        // deletes it.
        if (spec.min && spec.max)
            e->setValidator(new QIntValidator(*spec.min, *spec.max, e));
        return e;
    }
    case ControlKind::MaskEdit: {
        auto* e = new QLineEdit(parent);
        // The mask is set before the text so the default is entered through the mask.
        e->setInputMask(digitMask(spec));
        e->setText(deflt);
        return e;
    }
    case ControlKind::GradientButton: {
        auto* b = new ctl::TzGradBtn(parent);
        // A button with no caption but with items takes its first item as its caption.
        b->SetCaption(caption.isEmpty() && !spec.items.empty() ? text(spec.items.front()) : caption);
        return b;
    }
    case ControlKind::ImageButton: {
        auto* b = new ImageButton(parent);
        b->setTag(number.value_or(0));
        return b;
    }
    case ControlKind::ImageLed: {
        // The face is chosen by the text "sky" anywhere in the entry's purpose; any other purpose
        // gives the cyan face.
        const bool sky = spec.purpose.find("sky") != std::string::npos;
        return new ImageLed(sky ? ImageLed::Face::Sky : ImageLed::Face::Cyan, parent);
    }
    case ControlKind::Led:
    case ControlKind::IndicatorLed: {
        auto* led = new ctl::TzLed(parent);
        // Indicator LEDs are green and plain LEDs red. A nonzero default enables them, and
        // applyProperties may later override this from the Leds table's "lit" flag.
        led->SetLEDColor(spec.kind == ControlKind::IndicatorLed ? ctl::lctGreen : ctl::lctRed);
        led->SetEnabled(number.value_or(0) != 0);
        return led;
    }
    case ControlKind::RadioGroup: {
        auto* g = new RadioGroup(caption, items(spec), parent);
        // A missing default passes index -1.
        g->setItemIndex(number.value_or(-1));
        return g;
    }
    case ControlKind::CheckBox: {
        // Check boxes, flat check boxes and rocker switches take a nonzero default as on;
        // checkDefault only lets 0 or 1 through at load.
        auto* c = new QCheckBox(caption, parent);
        c->setChecked(number.value_or(0) != 0);
        return c;
    }
    case ControlKind::FlatCheckBox: {
        auto* c = new ctl::TzcCheckBox(parent);
        c->SetCaption(caption);
        c->SetChecked(number.value_or(0) != 0);
        return c;
    }
    case ControlKind::TrackBar: {
        auto* s = new QSlider(Qt::Horizontal, parent);
        // When the entry leaves them out, the range defaults to 0..10 and the value to the
        // slider's minimum.
        s->setRange(spec.min.value_or(0), spec.max.value_or(10));
        s->setValue(number.value_or(s->minimum()));
        return s;
    }
    case ControlKind::Memo: {
        auto* m = new QPlainTextEdit(parent);
        // A memo's caption becomes placeholder text, not content.
        m->setPlaceholderText(caption);
        return m;
    }
    case ControlKind::FramedMemo:
        return new ctl::TzcMemo(parent);
    case ControlKind::Shape: {
        auto* f = new QFrame(parent);
        f->setFrameShape(QFrame::HLine);
        return f;
    }
    case ControlKind::Image: {
        auto* l = new QLabel(parent);
        l->setFrameShape(QFrame::Box);
        l->setAlignment(Qt::AlignCenter);
        return l;
    }
    case ControlKind::Bitmap:
        return new ctl::TzBitmap(parent);
    case ControlKind::Gauge: {
        auto* g = new Gauge(parent);
        g->setCaption(caption);
        // Gauges and progress bars default to a range of 0..100, with the value at the minimum
        // when no default is given.
        g->setRange(spec.min.value_or(0), spec.max.value_or(100));
        g->setValue(number.value_or(g->minimum()));
        return g;
    }
    case ControlKind::ProgressBar: {
        auto* p = new ProgressBar(parent);
        p->setRange(spec.min.value_or(0), spec.max.value_or(100));
        p->setValue(number.value_or(p->minimum()));
        return p;
    }
    case ControlKind::SegmentText: {
        auto* s = new SegmentText(parent);
        s->setText(caption);
        return s;
    }
    case ControlKind::Scope: {
        auto* s = new ctl::TzScope(parent);
        // Scopes and bar graphs take min and max separately, each defaulting to 0 and 100.
        s->SetMin(spec.min.value_or(0));
        s->SetMax(spec.max.value_or(100));
        return s;
    }
    case ControlKind::BarGraph: {
        auto* s = new ctl::TzcSpectrum(parent);
        s->SetMin(spec.min.value_or(0));
        s->SetMax(spec.max.value_or(100));
        return s;
    }
    case ControlKind::RockerSwitch: {
        auto* r = new ctl::TzcLightOnOff(parent);
        r->SetGlyphAlign(ctl::zcgp_Left);
        r->SetCaption(caption);
        r->SetSwitchOn(number.value_or(0) != 0);
        return r;
    }
    case ControlKind::Timer: {
        auto* t = new QTimer(parent);
        // The interval defaults to 1000 ms; checkDefault rejects an interval that is not positive
        // at load.
        t->setInterval(number.value_or(1000));
        return t;
    }
    case ControlKind::Canvas:
        return new ctl::TzCompCanvas(parent);
    case ControlKind::WaveVolume:
        return new ctl::TzcWaveVolume(parent);
    // Non-visual components with no Qt counterpart become plain QObjects, so they still receive
    // applyCommon's name and properties.
    case ControlKind::AppEvents:
    case ControlKind::MulticastReceiver:
    case ControlKind::HttpClient:
    case ControlKind::Base64Encoder:
        return new QObject(parent);
    }
    // Reached only for a kind value outside the enumerators.
    return nullptr;
}

// Roles are applied in this fixed order and missing roles are skipped. Where two roles set the
// same property on a control, the later one replaces the earlier.
void applyColours(const ControlSpec& spec, QObject* control) {
    // The brush stands in for the background where both are given; the background wins.
    for (std::string_view role : {"brush", "color", "end", "lamp", "back"})
        if (auto c = colour(spec, role))
            applyColour(control, role, *c);
}

QColor rgb(std::uint32_t value) { return QColor::fromRgb(value); }

// The properties the tables beside the inventory give the control, by its kind.
void applyProperties(const ControlSpec& spec, QObject* control) {
    // Each table is keyed by the control's inventory name. A missing row or field leaves the
    // control's own default untouched.
    const std::string_view name = spec.name;
    if (auto* b = qobject_cast<ctl::TzGradBtn*>(control)) {
        const PropertyTable& t = builtInPropertyTable(PropertyTableId::ButtonLooks);
        if (auto c = t.colour(name, "start"))
            b->SetColor(rgb(*c));
        if (auto c = t.colour(name, "end"))
            b->SetEndColor(rgb(*c));
        if (auto look = t.field(name, "default_look"))
            b->SetDefaultLook(ctl::TzcDefLook(wordIndex(PropertyTableId::ButtonLooks, "default_look", *look)));
        if (auto focus = t.flag(name, "show_focus"))
            b->SetShowFocus(*focus);
    } else if (auto* box = qobject_cast<ctl::TzcCheckBox*>(control)) {
        // Check boxes and memos share the FrameLooks table, but the "frame" word is cast to a
        // different enum for each.
        const PropertyTable& t = builtInPropertyTable(PropertyTableId::FrameLooks);
        if (auto frame = t.field(name, "frame"))
            box->SetFrameStyle(ctl::TzcBtnType(wordIndex(PropertyTableId::FrameLooks, "frame", *frame)));
    } else if (auto* m = qobject_cast<ctl::TzcMemo*>(control)) {
        const PropertyTable& t = builtInPropertyTable(PropertyTableId::FrameLooks);
        if (auto frame = t.field(name, "frame"))
            m->SetFrameStyle(ctl::TzcEditType(wordIndex(PropertyTableId::FrameLooks, "frame", *frame)));
        if (auto bars = t.field(name, "scroll_bars"))
            m->SetScrollBars(ctl::TScrollStyle(wordIndex(PropertyTableId::FrameLooks, "scroll_bars", *bars)));
    } else if (auto* sc = qobject_cast<ctl::TzScope*>(control)) {
        const PropertyTable& t = builtInPropertyTable(PropertyTableId::Scopes);
        if (auto on = t.flag(name, "auto_push"))
            sc->SetAutoPush(*on);
        if (auto step = t.number(name, "grid_x"))
            sc->SetGridXstep(*step);
        if (auto step = t.number(name, "grid_y"))
            sc->SetGridYstep(*step);
        if (auto c = t.colour(name, "beam1"))
            sc->SetBeam1Color(rgb(*c));
        if (auto c = t.colour(name, "beam2"))
            sc->SetBeam2Color(rgb(*c));
        if (auto on = t.flag(name, "show_beam1"))
            sc->SetShowBeam1(*on);
        if (auto on = t.flag(name, "show_beam2"))
            sc->SetShowBeam2(*on);
    } else if (auto* sp = qobject_cast<ctl::TzcSpectrum*>(control)) {
        const PropertyTable& t = builtInPropertyTable(PropertyTableId::Spectra);
        if (auto n = t.number(name, "channels"))
            sp->SetNumberOfChannels(*n);
        if (auto rows = t.number(name, "top_size"))
            sp->SetTopSize(*rows);
        if (auto c = t.colour(name, "bar"))
            sp->SetBarColor(rgb(*c));
        if (auto c = t.colour(name, "bar_off"))
            sp->SetBarOffColor(rgb(*c));
    } else if (auto* led = qobject_cast<ctl::TzLed*>(control)) {
        const PropertyTable& t = builtInPropertyTable(PropertyTableId::Leds);
        if (auto steel = t.flag(name, "steel"))
            led->SetSteelLook(*steel);
        if (auto style = t.field(name, "style"))
            led->SetLedStyle(ctl::LedStyleType(wordIndex(PropertyTableId::Leds, "style", *style)));
        // A "lit" flag here replaces the enabled state that makeControl set from the default.
        if (auto lit = t.flag(name, "lit"))
            led->SetEnabled(*lit);
    } else if (auto* bitmap = qobject_cast<ctl::TzBitmap*>(control)) {
        if (auto draw = builtInPropertyTable(PropertyTableId::Bitmaps).field(name, "draw"))
            bitmap->SetDrawType(ctl::zcBitmapDraw(wordIndex(PropertyTableId::Bitmaps, "draw", *draw)));
    }
}

}  // namespace

void applyColour(QObject* control, std::string_view role, const QColor& c) {
    // "color" and "brush" both count as background. Which other roles a control takes depends on
    // its class; for example, "brush" on a gradient button is dropped.
    const bool background = role == "color" || role == "brush";
    // The library classes are checked before the generic QWidget branch, which takes only
    // background roles. A role the matched branch does not handle is ignored.
    if (auto* m = qobject_cast<ctl::TzMovePanel*>(control)) {
        if (background)
            m->SetColor(c);
    } else if (auto* b = qobject_cast<ctl::TzGradBtn*>(control)) {
        if (role == "color")
            b->SetColor(c);
        else if (role == "end")
            b->SetEndColor(c);
    } else if (auto* r = qobject_cast<ctl::TzcLightOnOff*>(control)) {
        if (role == "lamp")
            r->SetColor(c);  // the scheme's "lamp" colours the rocker's faces
        else if (role == "back")
            r->SetBackColor(c);
    } else if (auto* cb = qobject_cast<ctl::TzcCheckBox*>(control)) {
        if (role == "color")
            cb->SetColor(c);
    } else if (auto* w = qobject_cast<QWidget*>(control)) {
        if (background)
            setBackground(w, c);
    }
}

void setControlCaption(QObject* control, const QString& caption) {
    // The specific classes come before QAbstractButton and QLabel, so library controls get their
    // own SetCaption. A control of no listed class is left unchanged.
    if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(caption);
    else if (auto* flat = qobject_cast<ctl::TzcFlatCustomBtn*>(control))
        flat->SetCaption(caption);
    else if (auto* button = qobject_cast<ctl::TzGradBtn*>(control))
        button->SetCaption(caption);
    else if (auto* rocker = qobject_cast<ctl::TzcCustomOnOff*>(control))
        rocker->SetCaption(caption);
    else if (auto* panel = qobject_cast<ctl::TzMovePanel*>(control))
        panel->SetCaption(caption);
    else if (auto* check = qobject_cast<QAbstractButton*>(control))
        check->setText(caption);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(caption);
    else if (auto* gauge = qobject_cast<Gauge*>(control))
        gauge->setCaption(caption);
}

void applyCommon(const ControlSpec& spec, QObject* control) {
    control->setObjectName(text(spec.name));
    // The kind is stored by its inventory name. The panel property is the parent's name, which is
    // empty for the window.
    control->setProperty(KindProperty, QString::fromLatin1(kindName(spec.kind)));
    control->setProperty(PanelProperty, text(spec.parent));
    if (auto* w = qobject_cast<QWidget*>(control); w && !spec.purpose.empty())
        w->setToolTip(text(spec.purpose));
    applyColours(spec, control);
    if (auto* w = qobject_cast<QWidget*>(control)) {
        // Hidden and enabled are set only when the entry gives them; otherwise the widget keeps
        // its current state.
        if (spec.hidden)
            w->setHidden(*spec.hidden);
        if (spec.enabled)
            w->setEnabled(*spec.enabled);
        // Only the size is applied here. Geometry with a zero or missing width leaves the size
        // alone, and left and top are not used.
        if (spec.geometry && spec.geometry->width > 0)
            w->resize(spec.geometry->width, spec.geometry->height);
    }
}

QObject* createControl(const ControlSpec& spec, QWidget* parent) {
    QObject* control = makeControl(spec, parent);
    if (control) {
        applyCommon(spec, control);
        // Table properties are applied after the common ones. They therefore replace colours set
        // from the inventory line, such as a gradient button's "color" and "end" colours.
        applyProperties(spec, control);
    }
    return control;
}

QSize preferredSize(const ControlSpec& spec, QWidget* parent) {
    // A geometry from the entry wins. Otherwise sizes are derived from the parent's font, or from
    // a default QFont when there is no parent.
    if (spec.geometry && spec.geometry->width > 0)
        return {spec.geometry->width, spec.geometry->height};
    const QFontMetrics fm(parent ? parent->font() : QFont());
    // line is the font height plus 2. A 13-pixel font gives 15, so an edit is 19 high and a check
    // box 17.
    const int line = fm.height() + 2;
    const auto textWidth = [&](const std::string& s, int extra) {
        return fm.horizontalAdvance(QString::fromStdString(s)) + extra;
    };
    switch (spec.kind) {
    case ControlKind::Label:
    case ControlKind::StaticText:
        // A value without a caption takes the rest of its row.
        if (spec.caption.empty())
            return {0, line};
        return {textWidth(spec.caption, 6), line};
    case ControlKind::Edit:
    case ControlKind::MaskEdit:
        // Edits whose max is below 100 are 36 wide; all others, including those with no max, are
        // 76 wide.
        return {spec.max && *spec.max < 100 ? 36 : 76, line + 4};
    case ControlKind::GradientButton:
        // Buttons get the caption width plus 12, but no less than 38.
        return {std::max(38, textWidth(spec.caption, 12)), line + 4};
    case ControlKind::ImageButton:
        return {34, 26};
    case ControlKind::ImageLed:
        return {16, 16};
    case ControlKind::Led:
    case ControlKind::IndicatorLed:
        return {18, 18};
    case ControlKind::RadioGroup:
        return {4000, 0};  // the whole column; the panel arranges the choices for it
    case ControlKind::CheckBox:
    case ControlKind::FlatCheckBox:
        // Caption width plus 26; a caption 60 wide gives 86.
        return {textWidth(spec.caption, 26), line + 2};
    case ControlKind::TrackBar:
        return {140, line + 4};
    case ControlKind::Memo:
        return {200, 34};
    case ControlKind::FramedMemo:
        return {380, 150};
    case ControlKind::Shape:
        return {4000, 3};  // a divider across the column
    case ControlKind::Image:
        return {48, 48};
    case ControlKind::Gauge:
        return {140, 36};
    case ControlKind::ProgressBar:
        return {120, 12};
    case ControlKind::SegmentText:
        return {140, 26};
    case ControlKind::Scope:
        return {160, 80};
    case ControlKind::BarGraph:
        return {63, 35};
    case ControlKind::RockerSwitch:
        return {textWidth(spec.caption, 30), 24};
    // Every kind not listed gets 0x0, including the containers, the bitmap and the non-visual
    // kinds.
    default:
        return {0, 0};
    }
}

}  // namespace app
