#pragma once
// The panels the window shows on demand (log, licence, extra controls, satellite band, stations,
// picture), the ones it never shows (debug, DVB-S2 loops) and the ones inside the settings and
// instrument panels (trace, tuner paths, constellation).

#include "app/panels/inventory_panel.h"

class QPlainTextEdit;

namespace ctl {
class TzcMemo;
}

namespace app {

// `PanelMemo1`: the start-up and event log `Memo1`, `Memo2`, "License" and "clear memo".
class MemoPanel : public MovablePanel {
public:
    MemoPanel(PanelBuild& build, QWidget* parent);
    ctl::TzcMemo* Memo1() const;
    ctl::TzcMemo* Memo2() const;
};

// `LicensePanel`: the licence text and "Close".
class LicensePanel : public MovablePanel {
public:
    LicensePanel(PanelBuild& build, QWidget* parent);
};

// `ExtraPanel` (Ctrl+A): derotator, equaliser, IQ compensation, gains, error types, the scope.
class ExtraPanel : public MovablePanel {
public:
    ExtraPanel(PanelBuild& build, QWidget* parent);
};

// `OscarPanel` (Ctrl+Q): symbol-rate and frequency buttons of the satellite band.
class OscarPanel : public MovablePanel {
public:
    OscarPanel(PanelBuild& build, QWidget* parent);
};

// `StationsPanel`: the ten station buttons.
class StationsPanel : public MovablePanel {
public:
    StationsPanel(PanelBuild& build, QWidget* parent);
};

// `PanelPhoto`: the last timer picture.
class PhotoPanel : public MovablePanel {
public:
    PhotoPanel(PanelBuild& build, QWidget* parent);
};

// `PanelDebug`: registers and AGC settings; never shown, its controls act through code.
class DebugPanel : public Panel {
public:
    DebugPanel(PanelBuild& build, QWidget* parent);
};

// `DVB_S2_Panel`: carrier-loop mirrors and DVB-S2 loop sliders; never shown.
class DvbS2Panel : public MovablePanel {
public:
    DvbS2Panel(PanelBuild& build, QWidget* parent);
};

// `TracePanel`: the carrier-offset trace and its two correction buttons.
class TracePanel : public MovablePanel {
public:
    TracePanel(PanelBuild& build, QWidget* parent);
};

// `STV0910Panel`: the STV6120 paths, LNA switches and RF inputs of the dual boards.
class Stv0910Panel : public MovablePanel {
public:
    Stv0910Panel(PanelBuild& build, QWidget* parent);
};

// `zConstell`: the live constellation.
class ConstellationPanel : public MovablePanel {
public:
    ConstellationPanel(PanelBuild& build, QWidget* parent);
};

}  // namespace app
