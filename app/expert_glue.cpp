/*
 * Binds the expert, carrier-loop, front-end and tuner panels of the main window to the receiver
 * routines. Each group of controls has a plain mirror struct: a reader builds it from the named
 * controls and a `show` overload writes it back with the controls' signals blocked. The `with…`
 * methods hand a freshly read mirror and an action to `readRunShow`. `wire`, run from the
 * constructor, hooks each control's change or click to such an action on the shared `w_.chips` and
 * `w_.receiverState`. Start-up and settings loading call the public methods in fixed sequences,
 * and `startSmallDisplays` brings up the Digole and OLED screens over `w_.link`.
 */
#include "app/expert_glue.h"

#include "app/control_widgets.h"
#include "app/main_window.h"
#include "app/quality_glue.h"
#include "controls/gradient_button.h"
#include "controls/rocker_switch.h"
#include "hardware/demod_accessors.h"
#include "hardware/small_displays.h"
#include "receiver/register_dump.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

namespace app {
namespace {

// The names of the DVB-S2 loop sliders by table (QPSK, 8PSK, 16APSK, 32APSK).
constexpr const char* AclcTables[] = {"ACLC2S2Q", "ACLC2S28", "ACLC2S216A", "ACLC2S232A"};
// Indexed like AclcTables, so index t names the same modulation; `carrierLoop` and `show` append
// "mbar" or "ebar" to find the slider pair, e.g. t=2 gives "BCLC2S216Ambar" and "BCLC2S216Aebar".
constexpr const char* BclcTables[] = {"BCLC2S2Q", "BCLC2S28", "BCLC2S216A", "BCLC2S232A"};
// The same table order again; both the carrier-loop and the delineator mirrors read these four
// sliders into `pllCorrS2[t]`.
constexpr const char* PllCorrS2[] = {"TBarPllcorrQPSK2", "TBarPllcorr8PSK", "TBarPllcorr16APSK", "TBarPllcorr32APSK"};
// The delineator refresh's slider pairs, in the loop table's order.
constexpr std::pair<const char*, const char*> DelineatorPairs[] = {
    {"DelinThreshUnlockbar", "DelinThreshLockbar"},
    {"RTCS2alphabar", "RTCS2betabar"},
    {"ACLC2S2Qmbar", "ACLC2S2Qebar"},
    {"BCLC2S2Qmbar", "BCLC2S2Qebar"},
    {"ACLC2S28mbar", "ACLC2S28ebar"},
    {"BCLC2S28mbar", "BCLC2S28ebar"},
    {"ACLCS2mbar", "ACLCS2ebar"},
    {"BCLCS2mbar", "BCLCS2ebar"},
    {"ACLC2S216Ambar", "ACLC2S216Aebar"},
    {"BCLC2S216Ambar", "BCLC2S216Aebar"},
    {"ACLC2S232Ambar", "ACLC2S232Aebar"},
    {"BCLC2S232Ambar", "BCLC2S232Aebar"},
};
// Copied into `DelineatorControls::ldpc` by index, so the order here is the order of that array.
constexpr const char* LdpcSliders[] = {"NBITER_NF_QPSK_56TBar", "GAINLLR_NF_QPSK_56TBar", "NBITER_NF_8PSK_56TBar",
                                       "GAINLLR_NF_8PSK_56TBar"};
// The STV6120's switches of the STV0910 panel.
constexpr const char* PathBoxes[] = {"Path1", "Path2", "LNAAonoff", "LNABonoff", "LNAConoff",
                                     "LNADonOff", "SYN1", "SYN2", "SD1off", "SD2off"};

// The names of the eight carrier-loop check boxes, e.g. 3 gives "bit3".
QString bitName(int n) { return QStringLiteral("bit%1").arg(n); }

}  // namespace

// Wiring runs at construction, so every named control must already exist; `w_` is a reference, so
// the window must outlive this object.
ExpertGlue::ExpertGlue(TfrmMain& window) : w_(window) { wire(); }

// Shown values: the control's signals are held, so no handler of any glue runs.
namespace {
void setSlider(QSlider* s, int value) {
    const QSignalBlocker hold(s);
    s->setValue(value);  // clamps to the slider's range
}
// Same pattern as setSlider; without the blocker, `setChecked` from code would run the box's
// change hook.
void setBox(QCheckBox* c, bool on) {
    const QSignalBlocker hold(c);
    c->setChecked(on);
}
// RadioGroup emits `changed` even when code sets the index, so this blocker keeps a shown value
// from re-running a group handler.
void setItem(RadioGroup* g, int item) {
    const QSignalBlocker hold(g);
    g->setItemIndex(item);
}
// QLineEdit emits textChanged for a programmatic setText, which the blocker suppresses here.
void setText(QLineEdit* e, const QString& text) {
    const QSignalBlocker hold(e);
    e->setText(text);
}
}  // namespace

// Each accessor looks its control up by name on every call and reads the current position; none
// keeps a pointer.
int ExpertGlue::slider(const QString& name) const { return w_.control<QSlider>(name)->value(); }
int ExpertGlue::item(const QString& name) const { return w_.control<RadioGroup>(name)->itemIndex(); }
void ExpertGlue::showSlider(const QString& name, int value) { setSlider(w_.control<QSlider>(name), value); }
void ExpertGlue::showItem(const QString& name, int value) { setItem(w_.control<RadioGroup>(name), value); }

// The sink captures `this`, so it must not be kept beyond the glue's life.
receiver::LogSink ExpertGlue::logSink() const {
    return [this](const QString& line) { w_.log(line); };
}

// Qt's isVisible is false while any ancestor is hidden, so this is also false when the panel's
// page is not shown.
bool ExpertGlue::debugPanelVisible() const { return w_.control<QWidget>("PanelDebug")->isVisible(); }

// A name that finds no control leaves the handler unbound without notice, and the false result for
// a stateless control is ignored.
void ExpertGlue::onChange(const char* name, std::function<void()> handler) {
    QObject* control = w_.control<QObject>(QString::fromLatin1(name));
    if (control)
        onControlChange(control, std::move(handler));
}

// Assigning OnClick replaces any earlier handler; a name that does not resolve to a TzGradBtn is
// skipped.
void ExpertGlue::onClick(const char* name, std::function<void()> handler) {
    if (auto* b = w_.control<ctl::TzGradBtn>(QString::fromLatin1(name)))
        b->OnClick = std::move(handler);
}

// ---- mirrors ----

receiver::CarrierLoopControls ExpertGlue::carrierLoop() const {
    // Reads the whole loop configuration; e.g. t=1 fills aclc2[1] from "ACLC2S28mbar" and
    // "ACLC2S28ebar".
    receiver::CarrierLoopControls c;
    for (int n = 0; n < 8; ++n)
        c.bit[n] = w_.control<QCheckBox>(bitName(n))->isChecked();
    c.TrackBarACLCm = slider("TrackBarACLCm");
    c.TrackBarACLCe = slider("TrackBarACLCe");
    c.TrackBarBCLCm = slider("TrackBarBCLCm");
    c.TrackBarBCLCe = slider("TrackBarBCLCe");
    for (int t = 0; t < 4; ++t) {
        c.aclc2[t] = {slider(QString(AclcTables[t]) + "mbar"), slider(QString(AclcTables[t]) + "ebar")};
        c.bclc2[t] = {slider(QString(BclcTables[t]) + "mbar"), slider(QString(BclcTables[t]) + "ebar")};
        c.pllCorrS2[t] = slider(PllCorrS2[t]);
    }
    c.TrackBarCarFreqExp = slider("TrackBarCarFreqExp");
    c.TrackBarCarFreqBeta = slider("TrackBarCarFreqBeta");
    c.TrackBarRTCalpha = slider("TrackBarRTCalpha");
    c.TrackBarRTCbeta = slider("TrackBarRTCbeta");
    c.TBarPllcorrQPSK = slider("TBarPllcorrQPSK");
    c.RgDerotAlgo = item("RgDerotAlgo");
    c.RgDerotator = item("RgDerotator");
    c.RgAlgo = item("RgAlgo");
    c.IQmode = item("IQmode");
    return c;
}

// Writes the mirror back without firing handlers; the PLL correction sliders are read by
// `carrierLoop` but left untouched here.
void ExpertGlue::show(const receiver::CarrierLoopControls& c) {
    for (int n = 0; n < 8; ++n)
        setBox(w_.control<QCheckBox>(bitName(n)), c.bit[n]);
    showSlider("TrackBarACLCm", c.TrackBarACLCm);
    showSlider("TrackBarACLCe", c.TrackBarACLCe);
    showSlider("TrackBarBCLCm", c.TrackBarBCLCm);
    showSlider("TrackBarBCLCe", c.TrackBarBCLCe);
    for (int t = 0; t < 4; ++t) {
        showSlider(QString(AclcTables[t]) + "mbar", c.aclc2[t].first);
        showSlider(QString(AclcTables[t]) + "ebar", c.aclc2[t].second);
        showSlider(QString(BclcTables[t]) + "mbar", c.bclc2[t].first);
        showSlider(QString(BclcTables[t]) + "ebar", c.bclc2[t].second);
    }
    showSlider("TrackBarCarFreqExp", c.TrackBarCarFreqExp);
    showSlider("TrackBarCarFreqBeta", c.TrackBarCarFreqBeta);
    showSlider("TrackBarRTCalpha", c.TrackBarRTCalpha);
    showSlider("TrackBarRTCbeta", c.TrackBarRTCbeta);
    showItem("RgDerotAlgo", c.RgDerotAlgo);
    showItem("RgDerotator", c.RgDerotator);
    showItem("RgAlgo", c.RgAlgo);
    showItem("IQmode", c.IQmode);
    // The label is plain text holding the exponent slider's number, e.g. 5 shows "5".
    w_.control<QLabel>("ACLCexpTxt")->setText(QString::number(c.TrackBarACLCe));
}

// `loop[k]` takes the k-th pair of DelineatorPairs, unlock/lock first and then alpha/beta and the
// m/e slider pairs.
receiver::DelineatorControls ExpertGlue::delineator() const {
    receiver::DelineatorControls c;
    for (size_t k = 0; k < std::size(DelineatorPairs); ++k)
        c.loop[k] = {slider(DelineatorPairs[k].first), slider(DelineatorPairs[k].second)};
    for (int t = 0; t < 4; ++t)
        c.pllCorrS2[t] = slider(PllCorrS2[t]);
    c.CorrelMantBar = slider("CorrelMantBar");
    for (size_t k = 0; k < std::size(LdpcSliders); ++k)
        c.ldpc[k] = slider(LdpcSliders[k]);
    return c;
}

void ExpertGlue::show(const receiver::DelineatorControls& c) {
    for (size_t k = 0; k < std::size(DelineatorPairs); ++k) {
        showSlider(DelineatorPairs[k].first, c.loop[k].first);
        showSlider(DelineatorPairs[k].second, c.loop[k].second);
    }
    for (int t = 0; t < 4; ++t)
        showSlider(PllCorrS2[t], c.pllCorrS2[t]);
    showSlider("CorrelMantBar", c.CorrelMantBar);
    for (size_t k = 0; k < std::size(LdpcSliders); ++k)
        showSlider(LdpcSliders[k], c.ldpc[k]);
}

receiver::ExpertControls ExpertGlue::expert() const {
    receiver::ExpertControls c;
    c.RgEquaCfg = item("RgEquaCfg");
    c.RgPointMeasure = item("RgPointMeasure");
    c.RgConstellMode = item("RgConstellMode");
    c.RgNOSspeed = item("RgNOSspeed");
    c.RgAGC1Speed = item("RgAGC1Speed");
    c.KDIV78Bar = slider("KDIV78Bar");
    c.VTH78Bar = slider("VTH78Bar");
    c.TrackBarThRise = slider("TrackBarThRise");
    c.TrackBarThFall = slider("TrackBarThFall");
    c.TrackBarCFRINC = slider("TrackBarCFRINC");
    // The IQ swap state travels as the label's text, not as a control value.
    c.EtatIQswapTxt = w_.control<QLabel>("EtatIQswapTxt")->text();
    return c;
}

void ExpertGlue::show(const receiver::ExpertControls& c) {
    showItem("RgEquaCfg", c.RgEquaCfg);
    showItem("RgPointMeasure", c.RgPointMeasure);
    showItem("RgConstellMode", c.RgConstellMode);
    showItem("RgNOSspeed", c.RgNOSspeed);
    showItem("RgAGC1Speed", c.RgAGC1Speed);
    showSlider("KDIV78Bar", c.KDIV78Bar);
    showSlider("VTH78Bar", c.VTH78Bar);
    showSlider("TrackBarThRise", c.TrackBarThRise);
    showSlider("TrackBarThFall", c.TrackBarThFall);
    showSlider("TrackBarCFRINC", c.TrackBarCFRINC);
    auto* swap = w_.control<QLabel>("EtatIQswapTxt");
    // The label is rewritten only when the mirror's text differs from what it shows.
    if (swap->text() != c.EtatIQswapTxt)
        swap->setText(c.EtatIQswapTxt);
}

receiver::FrontEndSettings ExpertGlue::frontEnd() const {
    receiver::FrontEndSettings s;
    s.RgDCoffsetComp = item("RgDCoffsetComp");
    s.RgIQImbComp = item("RgIQImbComp");
    s.RgQuadComp = item("RgQuadComp");
    s.RgTSerrorBit = item("RgTSerrorBit");
    s.PushPull = w_.control<QCheckBox>("PushPull")->isChecked();
    s.AGC1RefBar = slider("AGC1RefBar");
    s.AGC1betaBar = slider("AGC1betaBar");
    s.RgAGC1Speed = item("RgAGC1Speed");
    s.AGC2coefBar = slider("AGC2coefBar");
    s.AGC2RefBar = slider("AGC2RefBar");
    // The noise state is carried as the strike-out flag of the label's font.
    s.noiseStruckOut = w_.control<QLabel>("StNoise")->font().strikeOut();
    return s;
}

void ExpertGlue::show(const receiver::FrontEndSettings& s) {
    showItem("RgDCoffsetComp", s.RgDCoffsetComp);
    showItem("RgIQImbComp", s.RgIQImbComp);
    showItem("RgQuadComp", s.RgQuadComp);
    showItem("RgTSerrorBit", s.RgTSerrorBit);
    setBox(w_.control<QCheckBox>("PushPull"), s.PushPull);
    showSlider("AGC1RefBar", s.AGC1RefBar);
    showSlider("AGC1betaBar", s.AGC1betaBar);
    showItem("RgAGC1Speed", s.RgAGC1Speed);
    showSlider("AGC2coefBar", s.AGC2coefBar);
    showSlider("AGC2RefBar", s.AGC2RefBar);
    auto* noise = w_.control<QLabel>("StNoise");
    // The font is a copy; it is set back only when the flag differs, so an unchanged state leaves
    // the label alone.
    QFont f = noise->font();
    if (f.strikeOut() != s.noiseStruckOut) {
        f.setStrikeOut(s.noiseStruckOut);
        noise->setFont(f);
    }
}

receiver::TunerControls ExpertGlue::tunerControls() const {
    // Every name passed to `checked` must be a QCheckBox of the window.
    const auto checked = [this](const char* name) { return w_.control<QCheckBox>(name)->isChecked(); };
    receiver::TunerControls c;
    c.gainPosition = w_.control<QSlider>("TbarBaseBandGain")->value();
    c.gainText = w_.control<QLineEdit>("BaseBandGainTxt")->text();
    c.pushPull = checked("PushPull");
    c.bandwidthPosition = w_.control<QSlider>("TBarBandWidth")->value();
    c.bandwidthText = w_.control<QLineEdit>("BandWidthTxt")->text();
    // Pointers into the mirror in PathBoxes order; the two arrays must stay aligned by index, e.g.
    // k=3 puts "LNABonoff" into lnaB.
    bool* paths[] = {&c.paths.path1, &c.paths.path2, &c.paths.lnaA, &c.paths.lnaB, &c.paths.lnaC,
                     &c.paths.lnaD,  &c.paths.syn1,  &c.paths.syn2, &c.paths.sd1off, &c.paths.sd2off};
    for (size_t k = 0; k < std::size(PathBoxes); ++k)
        *paths[k] = checked(PathBoxes[k]);
    c.paths.rfInput1 = w_.control<RadioGroup>("RFinputPath1Rg")->itemIndex();
    c.paths.rfInput2 = w_.control<RadioGroup>("RFinputPath2Rg")->itemIndex();
    // True only for index 1; index 0 or -1 (none chosen) gives socket A.
    c.socketB = w_.control<RadioGroup>("FplugChoiceRg")->itemIndex() == 1;
    return c;
}

// `socketB` is not written back, so FplugChoiceRg keeps its choice.
void ExpertGlue::show(const receiver::TunerControls& c) {
    setSlider(w_.control<QSlider>("TbarBaseBandGain"), c.gainPosition);
    setText(w_.control<QLineEdit>("BaseBandGainTxt"), c.gainText);
    setBox(w_.control<QCheckBox>("PushPull"), c.pushPull);
    setSlider(w_.control<QSlider>("TBarBandWidth"), c.bandwidthPosition);
    setText(w_.control<QLineEdit>("BandWidthTxt"), c.bandwidthText);
    const bool paths[] = {c.paths.path1, c.paths.path2, c.paths.lnaA, c.paths.lnaB, c.paths.lnaC,
                          c.paths.lnaD,  c.paths.syn1,  c.paths.syn2, c.paths.sd1off, c.paths.sd2off};
    for (size_t k = 0; k < std::size(PathBoxes); ++k)
        setBox(w_.control<QCheckBox>(PathBoxes[k]), paths[k]);
    setItem(w_.control<RadioGroup>("RFinputPath1Rg"), c.paths.rfInput1);
    setItem(w_.control<RadioGroup>("RFinputPath2Rg"), c.paths.rfInput2);
}

void ExpertGlue::withCarrierLoop(const std::function<void(receiver::CarrierLoopControls&)>& run) {
    readRunShow(carrierLoop(), run);
}
void ExpertGlue::withExpert(const std::function<void(receiver::ExpertControls&)>& run) {
    readRunShow(expert(), run);
}
void ExpertGlue::withFrontEnd(const std::function<void(receiver::FrontEndSettings&)>& run) {
    readRunShow(frontEnd(), run);
}
void ExpertGlue::withTuner(const std::function<void(receiver::TunerControls&)>& run) {
    readRunShow(tunerControls(), run);
    // The tuner registers after a set, while the debug panel is visible.
    if (debugPanelVisible())
        w_.control<QLabel>("RegTunertxt")->setText(receiver::tunerRegisterText(w_.chips, logSink()));
}

// ---- handlers ----

void ExpertGlue::wire() {
    // `chips` is a reference to the window's member and is captured by reference, so the handlers
    // stay valid only while the window lives.
    hw::ChipState& chips = w_.chips;
    // Copied by value into the `[=]` lambdas, each holding its own sink.
    const receiver::LogSink log = logSink();

    // Carrier loop: the bound mirrors rewrite the whole configuration.
    const auto change = [this] { ChangeDerotatorConfig(); };
    // Only bit3 to bit7 are bound; bit0 to bit2 are read into the mirror but run no handler.
    for (int n = 3; n < 8; ++n)
        onChange(qPrintable(bitName(n)), change);
    // TrackBarACLCe is not in this list, so moving it alone does not rewrite the loop
    // configuration.
    for (const char* name : {"TrackBarACLCm", "TrackBarBCLCm", "TrackBarBCLCe", "TrackBarCarFreqExp",
                             "TrackBarCarFreqBeta", "TrackBarRTCalpha", "TrackBarRTCbeta", "TBarPllcorrQPSK",
                             "TBarPllcorrQPSK2", "TBarPllcorr8PSK", "TBarPllcorr16APSK", "TBarPllcorr32APSK"})
        onChange(name, change);
    // The mini search is a peer: it reads the window as the group's handler left it, and what it
    // shows stays shown.
    const auto search = [this](receiver::CarrierLoopControls& c) {
        // The callback holds the mirror by reference, so it is only valid during the
        // `withCarrierLoop` run that owns `c`. It shows `c`, runs `miniSearch_`, then rereads the
        // window into `c`, so whatever the search left on the window is what gets shown
        // afterwards.
        return [this, &c] {
            show(c);
            miniSearch_();
            c = carrierLoop();
        };
    };
    // RgDerotAlgo and RgDerotator share the same receiver routine and rebuild its input from both
    // groups.
    onChange("RgDerotAlgo", [=, this, &chips] {
        withCarrierLoop([&](auto& c) { receiver::RgDerotAlgoClick(chips, c, log, search(c)); });
    });
    onChange("RgDerotator", [=, this, &chips] {
        withCarrierLoop([&](auto& c) { receiver::RgDerotAlgoClick(chips, c, log, search(c)); });
    });
    onChange("RgAlgo",
             [=, this, &chips] { withCarrierLoop([&](auto& c) { receiver::RgAlgoClick(chips, c, log, search(c)); }); });
    onChange("IQmode", [this, &chips] { withCarrierLoop([&](auto& c) { receiver::SetIQswapMode(chips, c); }); });

    // Expert and debug registers.
    onChange("RgEquaCfg", [=, this, &chips] { withExpert([&](auto& c) { receiver::SetEqualCfg(chips, c, log); }); });
    // One action serves both groups, since the routine sets the mode and the point of measure
    // together.
    const auto constellation = [=, this, &chips] {
        withExpert([&](auto& c) { receiver::SetConstellModeAndPointOfMeasure(chips, c, log); });
    };
    onChange("RgPointMeasure", constellation);
    onChange("RgConstellMode", constellation);
    onChange("RgNOSspeed", [=, this, &chips] { withExpert([&](auto& c) { receiver::SetConstellSpeed(chips, c, log); }); });
    onChange("RgAGC1Speed", [this, &chips] { withExpert([&](auto& c) { receiver::RgAGC1SpeedClick(chips, c); }); });
    // These four pass a fresh mirror and show nothing back, so the routine's changes to it are
    // dropped.
    onChange("KDIV78Bar", [this, &chips] { receiver::SetKDIV78(chips, expert()); });
    onChange("VTH78Bar", [this, &chips] { receiver::SetVTH78(chips, expert()); });
    onChange("TrackBarThRise", [this, &chips] { receiver::SetTimingLockDetectLevel(chips, expert()); });
    onChange("TrackBarThFall", [this, &chips] { receiver::SetTimingLockDetectLevel(chips, expert()); });
    onChange("TrackBarCFRINC", [this, &chips] {
        withExpert([&](auto& c) {
            // The step the routine returns through `step` is discarded when the lambda ends.
            uint16_t step = 0;
            receiver::SetCFRInc(chips, c, step);
        });
    });

    // Front-end settings.
    const auto compensation = [=, this, &chips](receiver::Compensation which) {
        return [=, this, &chips] { withFrontEnd([&](auto& s) { receiver::compensationClick(chips, s, which, log); }); };
    };
    onChange("RgDCoffsetComp", compensation(receiver::Compensation::DcOffset));
    onChange("RgIQImbComp", compensation(receiver::Compensation::Amplitude));
    onChange("RgQuadComp", compensation(receiver::Compensation::Quadrature));
    // Like the sliders above, the mirror is only read; the handler writes nothing back.
    onChange("RgTSerrorBit", [this, &chips] { receiver::RgTSerrorBitClick(chips, frontEnd()); });
    onChange("AGC1RefBar", [this, &chips] { withFrontEnd([&](auto& s) { receiver::setSTV0903AGC1REf(chips, s); }); });
    onChange("AGC1betaBar",
             [this, &chips] { withFrontEnd([&](auto& s) { receiver::setSTV0903AGC1betaAndPwm(chips, s); }); });
    onChange("AGC2coefBar", [this, &chips] { withFrontEnd([&](auto& s) { receiver::setSTV0903AGC2Coef(chips, s); }); });
    onChange("AGC2RefBar", [this, &chips] {
        withFrontEnd([&](auto& s) { receiver::setSTV0903AGC2Ref(chips, w_.receiverState, s); });
        // Runs after the AGC2 reference has been set through `receiverState`, so the scale reads
        // the new Agc2Ref.
        renewConstellationScale();
    });

    // Tuner and LNA.
    const auto gain = [this] { setBaseBandGain(); };
    // The slider and the check box run the same gain routine, which rereads the whole tuner
    // mirror.
    onChange("TbarBaseBandGain", gain);
    onChange("CboxBBgain", gain);
    onChange("TBarBandWidth", [this] { setBandWidth(); });
    const auto paths = [=, this, &chips] {
        withTuner([&](auto& c) { receiver::setSTV6120LNAandBandPath(chips, c, log); });
    };
    // Only these four of the ten path boxes are bound; the others are read and shown but change
    // nothing on their own.
    for (const char* name : {"Path1", "Path2", "LNAAonoff", "LNADonOff"})
        onChange(name, paths);
    const auto inputs = [this, &chips] { withTuner([&](auto& c) { receiver::setSTV6120RFinputPath(chips, c); }); };
    onChange("RFinputPath1Rg", inputs);
    onChange("RFinputPath2Rg", inputs);
    // The operator's click on the switch crosses the outputs (a change from code does not).
    w_.control<ctl::TzcCustomOnOff>("TScroiseBtn")->OnClick = [this] { SetTScroise(); };
    // Captures only `chips` and `log`, not `this`.
    onClick("VGLNAinitBtn", [=, &chips] { receiver::InitLnas(chips, log); });
    onClick("Read_LNA_btn", [this] { ReadLNAregisters(); });
    onClick("ReadGPIOHbtn",
            [this, &chips] { w_.control<QLabel>("GPIOHvalue")->setText(receiver::ReadGPIOHbtnClick(chips)); });
    // The dump goes to the process's current working directory.
    onClick("DumpBtn", [this] { DumpAllRegisters(QDir::currentPath()); });
}

void ExpertGlue::ChangeDerotatorConfig() {
    withCarrierLoop([this](auto& c) { receiver::ChangeDerotatorConfig(w_.chips, c, logSink()); });
}

void ExpertGlue::AfficheDerotatorConfig() {
    withCarrierLoop([this](auto& c) { receiver::AfficheDerotatorConfig(w_.chips, c); });
}

// Not through `readRunShow`: the mirror is read, filled from the chips and shown explicitly.
void ExpertGlue::AfficheDelineatorStatus() {
    receiver::DelineatorControls c = delineator();
    receiver::AfficheDelineatorStatus(w_.chips, c);
    show(c);
}

void ExpertGlue::getIQCompensationState() {
    withFrontEnd([this](auto& s) { receiver::getIQCompensationState(w_.chips, s, logSink()); });
}

void ExpertGlue::getSTV0903AGC2Ref() {
    withFrontEnd([this](auto& s) { receiver::getSTV0903AGC2Ref(w_.chips, w_.receiverState, s); });
    // Same order as the AGC2 handler: the reference is read first, then the scale follows it.
    renewConstellationScale();
}

void ExpertGlue::renewConstellationScale() {
    // Only when the quality displays are a QualityGlue; otherwise the scale is left as it is.
    if (auto* quality = dynamic_cast<QualityGlue*>(w_.qualityDisplays.get()))
        quality->setConstellationScale(w_.receiverState.Agc2Ref);
}

void ExpertGlue::setBandWidth() {
    withTuner([this](auto& c) { receiver::setBandWidth(w_.chips, w_.receiverState, c, logSink()); });
}

void ExpertGlue::showTunerFrequency() {
    // Socket B only for index 1, as in `tunerControls`.
    const bool socketB = w_.control<RadioGroup>("FplugChoiceRg")->itemIndex() == 1;
    const receiver::TunerFrequencyTexts t = receiver::showTunerFrequency(w_.chips, w_.receiverState, socketB);
    // Each text is optional; a label is written only when the routine returned a value for it.
    if (t.FreqMiseTxt)
        w_.control<QLabel>("FreqMiseTxt")->setText(*t.FreqMiseTxt);
    if (t.Freq2MiseTxt)
        w_.control<QLabel>("Freq2MiseTxt")->setText(*t.Freq2MiseTxt);
}

void ExpertGlue::showFrequencyOnDisplays(const QString& text) { hw::showFrequency(w_.link, w_.smallDisplays, text); }
void ExpertGlue::showSymbolRateOnDisplays(const QString& text) { hw::showSymbolRate(w_.link, w_.smallDisplays, text); }
void ExpertGlue::showSocketOnDisplays(bool socketB) { hw::showSocket(w_.link, w_.smallDisplays, socketB); }
void ExpertGlue::showRfLevelOnDisplays(int levelDbm) { hw::showRfLevel(w_.link, w_.smallDisplays, levelDbm); }
void ExpertGlue::showMerOnDisplays(const QString& noiseText) { hw::showMer(w_.link, w_.smallDisplays, noiseText); }

void ExpertGlue::AfficheCarrierDeviation() {
    // The sign is taken from the button's caption text and passed on as it stands.
    const QString sign = w_.control<ctl::TzGradBtn>("OffsetSignBtn")->Caption();
    if (const auto d = receiver::AfficheCarrierDeviation(w_.chips, w_.receiverState, sign))
        w_.control<QLabel>("StFreqReal")->setText(d->StFreqReal);
}

void ExpertGlue::getIQswapState() {
    // A standalone mirror: only the label is written, and only when the routine returns true.
    receiver::ExpertControls c = expert();
    if (receiver::getIQswapState(w_.chips, c))
        w_.control<QLabel>("EtatIQswapTxt")->setText(c.EtatIQswapTxt);
}

void ExpertGlue::ReadLNAregisters() {
    const bool socketB = w_.control<RadioGroup>("FplugChoiceRg")->itemIndex() == 1;
    const receiver::LnaReadings r = receiver::ReadLNAregisters(w_.chips, debugPanelVisible(), socketB, logSink());
    // Each LNA fills four labels named e.g. "VGLNA2reg3"; an LNA without readings leaves its
    // labels as they were.
    const auto showRegisters = [this](const std::optional<std::array<QString, 4>>& texts, int lna) {
        if (!texts)
            return;
        for (int k = 0; k < 4; ++k)
            w_.control<QLabel>(QStringLiteral("VGLNA%1reg%2").arg(lna).arg(k))->setText((*texts)[size_t(k)]);
    };
    showRegisters(r.lna1, 1);
    showRegisters(r.lna2, 2);
    w_.control<QLabel>("LNAgainTxt")->setText(r.LNAgainTxt);
    // The overload indicator's visibility changes only when the readings carry a value.
    if (r.LNAoverload)
        w_.control<QWidget>("LNAoverload")->setVisible(*r.LNAoverload);
}

// The three reads fill one mirror, which is shown once at the end.
void ExpertGlue::GetSFRs() {
    withExpert([this](auto& c) {
        receiver::GetSFRInit(w_.chips, c);
        receiver::GetSFRUp(w_.chips, c);
        receiver::GetSFRLow(w_.chips, c);
    });
}

void ExpertGlue::DumpAllRegisters(const QString& directory) {
    receiver::DumpAllRegisters(w_.chips, directory, logSink());
}

// ---- start-up and settings ----

void ExpertGlue::demodulatorSettingsBeforeTs(bool) {
    // The order is fixed: push-pull, AGC1 reference, then the AGC2 reference before AGC2 and AGC1
    // coefficients are read back.
    hw::ChipState& chips = w_.chips;
    withFrontEnd([&](auto& s) {
        receiver::setSTV0903AGC1PushPull(chips, s);
        receiver::setSTV0903AGC1REf(chips, s);
        receiver::setSTV0903AGC2Ref(chips, w_.receiverState, s);
        receiver::getSTV0903AGC2Coef(chips, s);
        receiver::getSTV0903AGC1betaAndPWM(chips, s);
    });
    GetSFRs();
    // The CFR increment is read into the carrier-loop mirror after the SFR reads.
    withCarrierLoop([&](auto& c) { receiver::GetCFRInc(chips, c.cfrInc); });
}

void ExpertGlue::demodulatorSettingsAfterTs(bool startup) {
    hw::ChipState& chips = w_.chips;
    const receiver::LogSink log = logSink();
    getIQCompensationState();
    withExpert([&](auto& c) {
        receiver::AfficheEqualCfg(chips, c);
        receiver::SetConstellModeAndPointOfMeasure(chips, c, log);
        // The constellation speed is written only at start-up; at other times it is only read back
        // and shown.
        if (startup)
            receiver::SetConstellSpeed(chips, c, log);
        receiver::AfficheConstellSpeed(chips, c);
    });
}

// Each `with…` call rereads the window, so a later group sees what an earlier one showed.
void ExpertGlue::settingsLoadReads() {
    hw::ChipState& chips = w_.chips;
    withExpert([&](auto& c) { receiver::getViterbiConfig(chips, c); });
    withFrontEnd([&](auto& s) {
        receiver::getSTV0903AGC1betaAndPWM(chips, s);
        receiver::getSTV0903AGC1Ref(chips, s);
        receiver::getSTV0903AGC2Coef(chips, s);
    });
    withExpert([&](auto& c) { receiver::getAGC1Speed(chips, c); });
    withFrontEnd([&](auto& s) { receiver::getIQCompensationState(chips, s, logSink()); });
    withCarrierLoop([&](auto& c) { receiver::AfficheIQmode(chips, c); });
    GetSFRs();
    withCarrierLoop([&](auto& c) { receiver::GetCFRInc(chips, c.cfrInc); });
    withExpert([&](auto& c) {
        receiver::GetKDIV78(chips, c);
        receiver::GetVTH78(chips, c);
    });
}

void ExpertGlue::setBaseBandGain() {
    withTuner([this](auto& c) { receiver::setBaseBandGain(w_.chips, c, logSink()); });
}

void ExpertGlue::readTunerGain() {
    withTuner([this](auto& c) { receiver::getBaseBandGain(w_.chips, c, logSink()); });
}

void ExpertGlue::readTunerBandwidth() {
    withTuner([this](auto& c) { receiver::getBandWidth(w_.chips, w_.receiverState, c, logSink()); });
}

void ExpertGlue::getDerotatorSetup() {
    withCarrierLoop([this](auto& c) { receiver::getDerotatorSetup(w_.chips, c); });
}

void ExpertGlue::GetTimingLockDetectLevel() {
    withExpert([this](auto& c) { receiver::GetTimingLockDetectLevel(w_.chips, c); });
}

void ExpertGlue::SetTScroise() {
    // Only the dual demodulator has two TS outputs; a single one is left as it is.
    if (hw::isStv0910Board(w_.chips.BoardType))
        hw::WriteTsCrossing(w_.chips, w_.control<ctl::TzcCustomOnOff>("TScroiseBtn")->SwitchOn());
}

void ExpertGlue::setTsErrorBit(int item) {
    // `setItem` holds the group's signals, so its change handler does not run; the routine is
    // called once explicitly below with the new front-end mirror.
    auto* group = w_.control<RadioGroup>("RgTSerrorBit");
    setItem(group, item);
    receiver::RgTSerrorBitClick(w_.chips, frontEnd());
}

void ExpertGlue::startSmallDisplays() {
    hw::SmallDisplays& d = w_.smallDisplays;
    hw::FtdiLink& link = w_.link;
    // The start-screen texts are gathered once and shared by both displays.
    hw::StartScreenTexts texts;
    texts.modelName = hw::digoleModelName(w_.chips.ModelPro != 0);
    texts.moduleName = w_.control<QLabel>("NimNameTxt")->text();
    // True for any index but 0, including -1, unlike the `== 1` tests elsewhere.
    texts.socketB = w_.control<RadioGroup>("FplugChoiceRg")->itemIndex() != 0;
    texts.frequency = w_.control<QLineEdit>("mskFrequency")->text();
    texts.symbolRate = w_.control<QLineEdit>("mskSymbolRate")->text();
    // Step 26: the Digole.
    if (d.DigoleOn) {
        // A failed init logs the variant's error and clears DigoleOn, and no start screen is
        // written.
        if (!hw::DigoleInitVariant(link, d.digole, d.variant)) {
            w_.log(hw::digoleInitErrorText(d.variant));
            d.DigoleOn = false;
        } else {
            w_.log(QStringLiteral(" Digole init OK"));
            hw::writeDigoleStartScreen(link, d.digole, d.variant, texts);
        }
    }
    // Step 27: the OLED.
    if (d.OledOn) {
        // The address is reset to the default before every init attempt.
        d.oled.OledAddress = hw::DefaultOledAddress;
        if (!hw::OledInit(link, d.oled)) {
            w_.log(QStringLiteral("Oled init ERROR"));
            d.OledOn = false;
        } else {
            w_.log(QStringLiteral("Oled init OK"));
            hw::writeOledStartScreen(link, d.oled, texts);
        }
    }
}

}  // namespace app
