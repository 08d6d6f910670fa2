/*
 * Builds the window's named panels: each panel class hands its spec name and a PanelPlan (size,
 * column width, font, flow area, fixed places) to the Panel or MovablePanel base, and its
 * accessors fetch controls by name through control<T>(). makePanel looks a spec name up in a table
 * of sixteen panel classes and builds the matching one. Any other name gets a plain control from
 * createControl, placed at its spec's coordinates. The plan helpers only fill PanelPlan values and
 * touch no widget.
 */
#include "app/panels/main_panels.h"
#include "app/panels/movable_panels.h"

#include "app/control_factory.h"
#include "controls/flat_check_box.h"
#include "controls/framed_memo.h"
#include "controls/gradient_button.h"
#include "controls/led.h"

#include <functional>
#include <map>

namespace app {

namespace {

// Shown by LicensePanel's constructor in its memo, which is made read-only first.
const QString LicenseText = QStringLiteral(
    "Varkendale - receiver and signal analyser for DVB-S and DVB-S2.\n\n"
    "Made for amateur digital-television operators. It may be used and passed on free of charge "
    "for non-commercial purposes, with this notice.\n\n"
    "It is provided as it is, without any warranty: the authors are not liable for any damage "
    "that its use may cause, to the receiver, the antenna installation or anything else.");

// Only the size and column width are set; every other PanelPlan field keeps its default.
PanelPlan plan(QSize size, int columnWidth = 0) {
    PanelPlan p;
    p.size = size;
    p.columnWidth = columnWidth;
    return p;
}

// Sets only the font and gap, so the size stays at PanelPlan's default.
PanelPlan tunerPlan() {
    PanelPlan p;
    p.fontPixels = 10;
    p.gap = 1;
    return p;
}

// Controls without a fixed place flow into a 297-pixel-wide strip at x = 420, in 148-pixel
// columns, so two columns fit (2 × 148 = 296).
PanelPlan settingsPlan() {
    PanelPlan p;
    p.fontPixels = 10;
    p.flowArea = QRect(420, 3, 297, 560);
    p.columnWidth = 148;
    // Below the trace, where the hidden tuner-path panel lies.
    p.moreArea = QRect(4, 379, 412, 184);
    // Stacked with 2-pixel gaps: the screen frame ends at 4 + 235 = 239 and the trace starts at
    // 241. The trace ends at 241 + 136 = 377 and the STV0910 panel starts at 379, the top of
    // moreArea, whose 184-pixel height covers its 94.
    p.places = {{"CadreEcran", QRect(4, 4, 412, 235)},
                {"TracePanel", QRect(4, 241, 412, 136)},
                {"STV0910Panel", QRect(4, 379, 412, 94)}};
    return p;
}

// Five 152-pixel columns fill the 760-pixel flow area exactly, and the constellation sits to its
// right at x = 766, past the area's edge at 3 + 760 = 763.
PanelPlan instrumentsPlan() {
    PanelPlan p;
    p.flowArea = QRect(3, 3, 760, 158);
    p.columnWidth = 152;
    p.places = {{"zConstell", QRect(766, 3, 121, 121)}};
    return p;
}

PanelPlan tracePlan() {
    // 412 × 136 is the TracePanel place in the settings plan, so the panel fills that slot.
    PanelPlan p = plan({412, 136});
    // The trace a little narrower than the form's 364 so that the buttons hold their captions.
    p.places = {{"ImageTrace", QRect(3, 3, 356, 130)},
                {"TraceDerot", QRect(3, 3, 356, 130)},
                {"CopyFreqBtn", QRect(361, 3, 48, 64)},
                {"CorrectLNBFreqBtn", QRect(361, 69, 48, 64)}};
    return p;
}

// Image1 and Image2 share one rectangle with a 3-pixel margin: 3 + 194 + 3 = 200 wide and 3 + 146
// + 3 = 152 high.
PanelPlan photoPlan() {
    PanelPlan p = plan({200, 152});
    p.places = {{"Image1", QRect(3, 3, 194, 146)}, {"Image2", QRect(3, 3, 194, 146)}};
    return p;
}

}  // namespace

TunerPanel::TunerPanel(PanelBuild& build, QWidget* parent) : Panel("PanelCommandesTuner", tunerPlan(), build, parent) {}
// Each accessor returns whatever control<T> finds under that name, so it yields null if the lookup
// finds nothing.
ctl::TzcCheckBox* TunerPanel::LowSRcheck() const { return control<ctl::TzcCheckBox>("LowSRcheck"); }

SettingsPanel::SettingsPanel(PanelBuild& build, QWidget* parent)
    : Panel("PanelReglages", settingsPlan(), build, parent) {}
// dynamic_cast gives null when the lookup finds nothing or the control is not a TracePanel.
TracePanel* SettingsPanel::tracePanel() const { return dynamic_cast<TracePanel*>(control<QWidget>("TracePanel")); }
Stv0910Panel* SettingsPanel::stv0910Panel() const {
    return dynamic_cast<Stv0910Panel*>(control<QWidget>("STV0910Panel"));
}

// An empty plan is a default PanelPlan.
DecodingPanel::DecodingPanel(PanelBuild& build, QWidget* parent) : Panel("PanelDecodage", {}, build, parent) {}
ctl::TzLed* DecodingPanel::LedGraphe() const { return control<ctl::TzLed>("LedGraphe"); }
ctl::TzLed* DecodingPanel::LedRecord() const { return control<ctl::TzLed>("LedRecord"); }
ctl::TzLed* DecodingPanel::LedUDP() const { return control<ctl::TzLed>("LedUDP"); }
ctl::TzcCheckBox* DecodingPanel::CheckInfo() const { return control<ctl::TzcCheckBox>("CheckInfo"); }

InstrumentsPanel::InstrumentsPanel(PanelBuild& build, QWidget* parent)
    : Panel("PanelInstruments", instrumentsPlan(), build, parent) {}
ctl::TzLed* InstrumentsPanel::zLedTSdataStatus() const { return control<ctl::TzLed>("zLedTSdataStatus"); }

// Movable, and built with a default plan.
QuitPanel::QuitPanel(PanelBuild& build, QWidget* parent) : MovablePanel("PanelQuit", {}, build, parent) {}
ctl::TzGradBtn* QuitPanel::BtnQuitter() const { return control<ctl::TzGradBtn>("BtnQuitter"); }
ctl::TzGradBtn* QuitPanel::ResetNIM() const { return control<ctl::TzGradBtn>("ResetNIM"); }

MemoPanel::MemoPanel(PanelBuild& build, QWidget* parent) : MovablePanel("PanelMemo1", plan({400, 0}), build, parent) {}
ctl::TzcMemo* MemoPanel::Memo1() const { return control<ctl::TzcMemo>("Memo1"); }
ctl::TzcMemo* MemoPanel::Memo2() const { return control<ctl::TzcMemo>("Memo2"); }

// Fills the memo only if the build made zcMemo1; without it the panel stays empty.
LicensePanel::LicensePanel(PanelBuild& build, QWidget* parent)
    : MovablePanel("LicensePanel", plan({400, 0}), build, parent) {
    if (auto* text = control<ctl::TzcMemo>("zcMemo1")) {
        text->setReadOnly(true);
        text->setPlainText(LicenseText);
    }
}

// The widest plan here, with 176-pixel columns.
ExtraPanel::ExtraPanel(PanelBuild& build, QWidget* parent)
    : MovablePanel("ExtraPanel", plan({890, 440}, 176), build, parent) {}
OscarPanel::OscarPanel(PanelBuild& build, QWidget* parent)
    : MovablePanel("OscarPanel", plan({420, 0}), build, parent) {}
StationsPanel::StationsPanel(PanelBuild& build, QWidget* parent)
    : MovablePanel("StationsPanel", plan({170, 0}), build, parent) {}
PhotoPanel::PhotoPanel(PanelBuild& build, QWidget* parent) : MovablePanel("PanelPhoto", photoPlan(), build, parent) {}
// Uses the same plan as DVB_S2_Panel but derives from Panel rather than MovablePanel.
DebugPanel::DebugPanel(PanelBuild& build, QWidget* parent)
    : Panel("PanelDebug", plan({720, 300}, 178), build, parent) {}
DvbS2Panel::DvbS2Panel(PanelBuild& build, QWidget* parent)
    : MovablePanel("DVB_S2_Panel", plan({720, 440}, 178), build, parent) {}
// The loop uses each button without a null check, so both buttons must be in this panel's build.
TracePanel::TracePanel(PanelBuild& build, QWidget* parent) : MovablePanel("TracePanel", tracePlan(), build, parent) {
    // The two buttons stand beside the trace, their captions on several lines.
    for (const char* name : {"CopyFreqBtn", "CorrectLNBFreqBtn"}) {
        auto* button = control<ctl::TzGradBtn>(name);
        button->SetMultipleLines(true);
        button->SetWordWrap(true);
    }
}
Stv0910Panel::Stv0910Panel(PanelBuild& build, QWidget* parent)
    : MovablePanel("STV0910Panel", plan({412, 94}), build, parent) {}
ConstellationPanel::ConstellationPanel(PanelBuild& build, QWidget* parent)
    : MovablePanel("zConstell", {}, build, parent) {}

// The table is built once, on the first call, and shared by every later call. std::less<> lets
// find compare spec.name against the keys directly.
QWidget* makePanel(const ControlSpec& spec, QWidget* parent, PanelBuild& build) {
    using Maker = std::function<QWidget*(PanelBuild&, QWidget*)>;
    static const std::map<std::string, Maker, std::less<>> makers{
        {"PanelCommandesTuner", [](PanelBuild& b, QWidget* p) { return new TunerPanel(b, p); }},
        {"PanelReglages", [](PanelBuild& b, QWidget* p) { return new SettingsPanel(b, p); }},
        {"PanelDecodage", [](PanelBuild& b, QWidget* p) { return new DecodingPanel(b, p); }},
        {"PanelInstruments", [](PanelBuild& b, QWidget* p) { return new InstrumentsPanel(b, p); }},
        {"PanelQuit", [](PanelBuild& b, QWidget* p) { return new QuitPanel(b, p); }},
        {"PanelMemo1", [](PanelBuild& b, QWidget* p) { return new MemoPanel(b, p); }},
        {"LicensePanel", [](PanelBuild& b, QWidget* p) { return new LicensePanel(b, p); }},
        {"ExtraPanel", [](PanelBuild& b, QWidget* p) { return new ExtraPanel(b, p); }},
        {"OscarPanel", [](PanelBuild& b, QWidget* p) { return new OscarPanel(b, p); }},
        {"StationsPanel", [](PanelBuild& b, QWidget* p) { return new StationsPanel(b, p); }},
        {"PanelPhoto", [](PanelBuild& b, QWidget* p) { return new PhotoPanel(b, p); }},
        {"PanelDebug", [](PanelBuild& b, QWidget* p) { return new DebugPanel(b, p); }},
        {"DVB_S2_Panel", [](PanelBuild& b, QWidget* p) { return new DvbS2Panel(b, p); }},
        {"TracePanel", [](PanelBuild& b, QWidget* p) { return new TracePanel(b, p); }},
        {"STV0910Panel", [](PanelBuild& b, QWidget* p) { return new Stv0910Panel(b, p); }},
        {"zConstell", [](PanelBuild& b, QWidget* p) { return new ConstellationPanel(b, p); }},
    };
    // A known name builds its panel class, which lays itself out from its own plan.
    if (auto it = makers.find(spec.name); it != makers.end())
        return it->second(build, parent);
    // A plain container (the video frame of the expert layout).
    auto* widget = qobject_cast<QWidget*>(createControl(spec, parent));
    // Moves the control only when the spec has geometry and both left and top are present;
    // otherwise it stays where createControl put it.
    if (widget && spec.geometry && spec.geometry->left && spec.geometry->top)
        widget->move(*spec.geometry->left, *spec.geometry->top);
    // Null when createControl returned null or something that is not a QWidget.
    return widget;
}

}  // namespace app
