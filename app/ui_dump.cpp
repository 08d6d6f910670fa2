/*
 * Builds a JSON snapshot of the window for outside checks. buildUiDump walks every named child
 * that carries the kind property, keys each by object name and adds the window's display state.
 * controlDump records common widget facts such as visibility, geometry, stacking and palette
 * colours. addState then adds the class-specific caption, value, look, drawn data and colours.
 * UiDumpWriter rebuilds the document through its supplied function on a one-second timer and saves
 * it with writeUiDump.
 */
#include "app/ui_dump.h"

#include "app/control_factory.h"
#include "app/control_tables.h"
#include "app/control_widgets.h"
#include "controls/bitmap_control.h"
#include "controls/flat_check_box.h"
#include "controls/framed_memo.h"
#include "controls/gradient_button.h"
#include "controls/led.h"
#include "controls/led_bar_graph.h"
#include "controls/movable_panel.h"
#include "controls/rocker_switch.h"
#include "controls/two_beam_scope.h"
#include "stream/video_panel.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace app {

namespace {

// Upper-case "#RRGGBB" without alpha, so pure red gives "#FF0000".
QString hex(const QColor& c) { return c.name(QColor::HexRgb).toUpper(); }

QJsonObject rect(const QRect& r) { return {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}}; }

QJsonObject range(int min, int max, int position) { return {{"min", min}, {"max", max}, {"position", position}}; }

// A look as the property tables write it.
QString word(PropertyTableId table, std::string_view column, int index) {
    // The look index is given as the property table's word for that column, read as Latin-1.
    const std::string_view w = wordAt(table, column, index);
    return QString::fromLatin1(w.data(), qsizetype(w.size()));
}

// A beam's newest samples, newest first.
QJsonArray newest(const ctl::BeamArray& beam) {
    QJsonArray samples;
    // Indexes 0 to 31 of the beam are read as the newest first, so the beam must hold at least
    // DumpedBeamSamples entries.
    for (size_t k = 0; k < DumpedBeamSamples; ++k)
        samples.append(beam[k]);
    return samples;
}

// The place of a widget among its parent's child widgets, 0 at the bottom.
int stackingOrder(const QWidget& w) {
    // A widget with no parent is placed at 0.
    const QObject* parent = w.parent();
    if (!parent)
        return 0;
    int place = 0;
    // Only widget siblings before this one are counted, so timers and other plain objects among
    // the children do not shift the place. raise() and lower() reorder the parent's children, so
    // the count follows the stacking.
    for (const QObject* sibling : parent->children()) {
        if (sibling == &w)
            return place;
        if (sibling->isWidgetType())
            ++place;
    }
    // A widget not found among its parent's children gets the count of all widget siblings.
    return place;
}

// Caption or text, value and class-specific colours.
void addState(const QObject& o, QJsonObject& out, QJsonObject& colours) {
    // The branches are tried in order and only the first matching cast applies. A class that is
    // also one of the later Qt types, such as a button or label, is therefore dumped by whichever
    // branch comes first.
    if (auto* g = qobject_cast<const RadioGroup*>(&o)) {
        out["caption"] = g->title();
        out["items"] = QJsonArray::fromStringList(g->items());
        out["value"] = QJsonObject{{"item_index", g->itemIndex()}};
    } else if (auto* b = qobject_cast<const ImageButton*>(&o)) {
        out["value"] = QJsonObject{{"tag", b->tag()}, {"checked", b->isOn()}};
        colours["face"] = hex(b->faceColour());
    } else if (auto* l = qobject_cast<const ImageLed*>(&o)) {
        // An image LED counts as lit whenever its tag is non-zero.
        out["value"] = QJsonObject{{"tag", l->tag()}, {"lit", l->tag() != 0}, {"colour", hex(l->lampColour())}};
        colours["face"] = hex(l->faceColour());
    } else if (auto* led = qobject_cast<const ctl::TzLed*>(&o)) {
        out["value"] = QJsonObject{{"lit", led->Enabled()}, {"colour", hex(led->LampColour())},
                                   {"led_colour", int(led->LEDColor())}, {"blink", led->Blink()}};
        out["look"] = QJsonObject{{"steel", led->SteelLook()}, {"style", word(PropertyTableId::Leds, "style", led->LedStyle())}};
    } else if (auto* c = qobject_cast<const ctl::TzcFlatCustomCheckBox*>(&o)) {
        out["caption"] = c->Caption();
        out["value"] = QJsonObject{{"checked", c->Checked()}};
        out["look"] = QJsonObject{{"frame", word(PropertyTableId::FrameLooks, "frame", c->FrameStyle())}};
        colours["color"] = hex(c->Color());
    } else if (auto* r = qobject_cast<const ctl::TzcLightOnOff*>(&o)) {
        out["caption"] = r->Caption();
        out["value"] = QJsonObject{{"checked", r->SwitchOn()}};
        colours["lamp"] = hex(r->Color());  // the rocker's faces
        colours["back"] = hex(r->BackColor());
        colours["on"] = hex(r->OnColor());
        colours["off"] = hex(r->OffColor());
    } else if (auto* gb = qobject_cast<const ctl::TzGradBtn*>(&o)) {
        out["caption"] = gb->Caption();
        out["look"] = QJsonObject{{"default_look", word(PropertyTableId::ButtonLooks, "default_look", gb->DefaultLook())}, {"show_focus", gb->ShowFocus()}};
        colours["color"] = hex(gb->Color());
        colours["end"] = hex(gb->EndColor());
    } else if (auto* m = qobject_cast<const ctl::TzMovePanel*>(&o)) {
        out["caption"] = m->Caption();
        colours["color"] = hex(m->Color());
    } else if (auto* bm = qobject_cast<const ctl::TzBitmap*>(&o)) {
        out["look"] = QJsonObject{{"draw", word(PropertyTableId::Bitmaps, "draw", bm->DrawType())}};
    } else if (auto* v = qobject_cast<const stream::VideoPanel*>(&o)) {
        out["caption"] = v->caption();
        const QSize frame = v->frameSize();
        out["value"] = QJsonObject{{"picture", v->hasPicture()}, {"frame_width", frame.width()},
                                   {"frame_height", frame.height()},
                                   {"frames_painted", static_cast<qint64>(v->framesPainted())}};
    } else if (auto* ab = qobject_cast<const QAbstractButton*>(&o)) {
        out["caption"] = ab->text();
        if (ab->isCheckable())
            out["value"] = QJsonObject{{"checked", ab->isChecked()}};
    } else if (auto* s = qobject_cast<const QAbstractSlider*>(&o)) {
        out["value"] = range(s->minimum(), s->maximum(), s->value());
    } else if (auto* ga = qobject_cast<const Gauge*>(&o)) {
        out["caption"] = ga->caption();
        out["value"] = QJsonObject{{"min", ga->minimum()}, {"max", ga->maximum()}, {"position", ga->value()}};
        out["drawn"] = QJsonObject{{"value", ga->value()}, {"fraction", ga->fraction()}};
    } else if (auto* p = qobject_cast<const ProgressBar*>(&o)) {
        out["value"] = range(p->minimum(), p->maximum(), p->value());
    } else if (auto* seg = qobject_cast<const SegmentText*>(&o)) {
        out["text"] = seg->text();
    } else if (auto* sc = qobject_cast<const ctl::TzScope*>(&o)) {
        out["value"] = QJsonObject{{"min", sc->Min()}, {"max", sc->Max()}};
        out["look"] = QJsonObject{{"auto_push", sc->AutoPush()}, {"grid_x", sc->GridXstep()}, {"grid_y", sc->GridYstep()},
                                  {"show_beam1", sc->ShowBeam1()}, {"show_beam2", sc->ShowBeam2()}};
        // Both beams as their newest 32 samples, what the scope shows now.
        out["drawn"] = QJsonObject{{"beam1", newest(sc->Beam1())}, {"beam2", newest(sc->Beam2())}};
        colours["beam1"] = hex(sc->Beam1Color());
        colours["beam2"] = hex(sc->Beam2Color());
        colours["grid"] = hex(sc->GridColor());
        colours["face"] = hex(sc->FaceColor());
    } else if (auto* sp = qobject_cast<const ctl::TzcSpectrum*>(&o)) {
        out["value"] = QJsonObject{{"min", sp->Min()}, {"max", sp->Max()}};
        out["look"] = QJsonObject{{"channels", sp->NumberOfChannels()}, {"top_size", sp->TopSize()}};
        QJsonArray channels;
        // Spectrum channels are numbered from 1 up to NumberOfChannels inclusive.
        for (int k = 1; k <= sp->NumberOfChannels(); ++k)
            channels.append(sp->GetChannel(k));
        out["drawn"] = QJsonObject{{"channels", channels}};
        colours["bar"] = hex(sp->BarColor());
        colours["bar_off"] = hex(sp->BarOffColor());
        colours["face"] = hex(sp->FaceColor());
    } else if (auto* label = qobject_cast<const QLabel*>(&o)) {
        out["text"] = label->text();
    } else if (auto* edit = qobject_cast<const QLineEdit*>(&o)) {
        out["text"] = edit->text();
    } else if (auto* fm = qobject_cast<const ctl::TzcCustomMemo*>(&o)) {
        out["text"] = fm->toPlainText();
        out["look"] = QJsonObject{{"frame", word(PropertyTableId::FrameLooks, "frame", fm->FrameStyle())},
                                  {"scroll_bars", word(PropertyTableId::FrameLooks, "scroll_bars", fm->ScrollBars())}};
    } else if (auto* memo = qobject_cast<const QPlainTextEdit*>(&o)) {
        out["text"] = memo->toPlainText();
    } else if (auto* t = qobject_cast<const QTimer*>(&o)) {
        out["value"] = QJsonObject{{"interval", t->interval()}, {"active", t->isActive()}};
    } else if (auto* box = qobject_cast<const QGroupBox*>(&o)) {
        out["caption"] = box->title();
    }
}

}  // namespace

// Every object gets its name, class, and kind and panel properties. Visibility, geometry,
// stacking, hint and palette colours are added only for widgets, so a QTimer gets just those plus
// its interval.
QJsonObject controlDump(const QObject& control, const QWidget& window) {
    QJsonObject out{{"name", control.objectName()},
                    {"class", QString::fromLatin1(control.metaObject()->className())},
                    {"kind", control.property(KindProperty).toString()},
                    {"panel", control.property(PanelProperty).toString()}};
    QJsonObject colours;
    if (auto* w = qobject_cast<const QWidget*>(&control)) {
        out["visible"] = w->isVisible();
        out["hidden"] = w->isHidden();
        out["enabled"] = w->isEnabled();
        out["geometry"] = rect(w->geometry());
        out["stacking"] = stackingOrder(*w);
        if (!w->toolTip().isEmpty())
            out["hint"] = w->toolTip();
        // The window's own place in itself would be 0,0, so only its children get their position
        // mapped into window coordinates.
        if (w != &window)
            out["in_window"] = rect(QRect(w->mapTo(&window, QPoint(0, 0)), w->size()));
        // The colours come from the widget's palette for its background and foreground roles.
        colours["background"] = hex(w->palette().color(w->backgroundRole()));
        colours["text"] = hex(w->palette().color(w->foregroundRole()));
    }
    addState(control, out, colours);
    // An object with no colours, such as a timer, gets no "colours" key at all.
    if (!colours.isEmpty())
        out["colours"] = colours;
    return out;
}

QJsonDocument buildUiDump(const QWidget& window, const WindowDumpState& state) {
    QJsonObject controls;
    // The window appears among the controls only when it carries the kind property itself.
    if (window.property(KindProperty).isValid())
        controls[window.objectName()] = controlDump(window, window);
    // findChildren searches recursively, so controls nested in panels are found. Objects without
    // the kind property or without a name are skipped. When two objects share a name, only the one
    // found later remains.
    for (const QObject* o : window.findChildren<QObject*>()) {
        if (o->property(KindProperty).isValid() && !o->objectName().isEmpty())
            controls[o->objectName()] = controlDump(*o, window);
    }
    const QJsonObject windowState{{"display_mode", state.displayMode},
                                  {"zoom", state.zoom},
                                  {"format", state.format},
                                  {"expert", state.expert},
                                  {"title", window.windowTitle()},
                                  {"geometry", rect(window.geometry())},
                                  {"frame", rect(window.frameGeometry())},
                                  {"frameless", window.windowFlags().testFlag(Qt::FramelessWindowHint)},
                                  {"screen", rect(window.screen() ? window.screen()->geometry() : QRect())}};
    return QJsonDocument(QJsonObject{{"window", windowState}, {"controls", controls}});
}

bool writeUiDump(const QString& path, const QJsonDocument& document) {
    // QSaveFile writes to a temporary file that commit() renames over the target; the function
    // gives false when either opening or committing fails.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(document.toJson(QJsonDocument::Indented));
    return file.commit();
}

UiDumpWriter::UiDumpWriter(QString path, std::function<QJsonDocument()> build, QObject* parent)
    : QObject(parent), path_(std::move(path)), build_(std::move(build)), timer_(new QTimer(this)) {
    // The timer is a child of the writer, so it stops and is deleted with it; each tick builds the
    // whole document afresh.
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &UiDumpWriter::writeNow);
    timer_->start();
}

// The result is ignored, so a failed write is simply tried again at the next tick.
void UiDumpWriter::writeNow() { writeUiDump(path_, build_()); }

// An unset variable gives an empty path.
QString UiDumpWriter::pathFromEnvironment() { return qEnvironmentVariable("VARKENDALE_UI_DUMP"); }

}  // namespace app
