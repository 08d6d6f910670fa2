#pragma once
// The five large panels of the main window: tuner commands, settings, decoding, instruments and
// exit. Each owns its controls; the named accessors are the ones the window wires.

#include "app/control_widgets.h"
#include "app/panels/inventory_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>

namespace ctl {
class TzGradBtn;
class TzLed;
class TzcCheckBox;
}  // namespace ctl

namespace app {

class TracePanel;
class Stv0910Panel;

// `PanelCommandesTuner`: frequency, symbol rate, modes, LNB supply and tone, presets, memories.
class TunerPanel : public Panel {
public:
    TunerPanel(PanelBuild& build, QWidget* parent);
    RadioGroup* RgLNB() const { return control<RadioGroup>("RgLNB"); }
    RadioGroup* Rg22kHz() const { return control<RadioGroup>("Rg22kHz"); }
    RadioGroup* FplugChoiceRg() const { return control<RadioGroup>("FplugChoiceRg"); }
    ctl::TzcCheckBox* LowSRcheck() const;
};

// `PanelReglages`: read-outs of the search, the video frame of the expert layout, the trace, the
// tuner paths of the dual boards, the web and message settings.
class SettingsPanel : public Panel {
public:
    SettingsPanel(PanelBuild& build, QWidget* parent);
    QWidget* CadreEcran() const { return control<QWidget>("CadreEcran"); }
    TracePanel* tracePanel() const;
    Stv0910Panel* stv0910Panel() const;
    RadioGroup* AlgoDeRecherche() const { return control<RadioGroup>("AlgoDeRecherche"); }
};

// `PanelDecodage`: module and model, programs, PIDs and codecs, format and zoom, audio level,
// record and UDP switches.
class DecodingPanel : public Panel {
public:
    DecodingPanel(PanelBuild& build, QWidget* parent);
    QLabel* NimNameTxt() const { return control<QLabel>("NimNameTxt"); }
    QLabel* VarkendalerNameTxt() const { return control<QLabel>("VarkendalerNameTxt"); }
    ctl::TzLed* LedGraphe() const;
    ctl::TzLed* LedRecord() const;
    ctl::TzLed* LedUDP() const;
    ImageButton* RecordOnOffBtn() const { return control<ImageButton>("RecordOnOffBtn"); }
    ImageButton* UDPOnOff() const { return control<ImageButton>("UDPOnOff"); }
    QSlider* AudioLevelBar() const { return control<QSlider>("AudioLevelBar"); }
    RadioGroup* RgFormat() const { return control<RadioGroup>("RgFormat"); }
    RadioGroup* RgAffichage() const { return control<RadioGroup>("RgAffichage"); }
    ctl::TzcCheckBox* CheckInfo() const;
};

// `PanelInstruments`: meters, lock LEDs, error counters, the constellation.
class InstrumentsPanel : public Panel {
public:
    InstrumentsPanel(PanelBuild& build, QWidget* parent);
    ctl::TzLed* zLedTSdataStatus() const;
    ImageLed* LedTSDataPresent() const { return control<ImageLed>("LedTSDataPresent"); }
    ImageLed* imageLed(const QString& name) const { return control<ImageLed>(name); }
};

// `PanelQuit`: quit, expert switch, "Reset NIM", "Reconfig!".
class QuitPanel : public MovablePanel {
public:
    QuitPanel(PanelBuild& build, QWidget* parent);
    ctl::TzGradBtn* BtnQuitter() const;
    ctl::TzGradBtn* ResetNIM() const;
    ImageButton* ExpertOnOff() const { return control<ImageButton>("ExpertOnOff"); }
};

}  // namespace app
