/*
 * Connects the main window's controls to the receiver's tuning handlers, its measurement pass and
 * its lock display. Construction runs three steps in order: bind registers, for each named
 * control, a pull and a push between that control and a field of the controls copy ui_; pull fills
 * the copy; wire connects control signals, OnClick callbacks and the tmrUpdate timer to handlers.
 * Every tuning handler goes through run, which pulls the copy, calls the handler on tuning_ and
 * pushes changed fields back with the controls' signals blocked. depth_ counts running handlers,
 * so handOver and newReception can sync the copy and the window around peer calls made
 * mid-handler. The ReceiverView methods write lamps and texts straight to the window, and the
 * ReaderGate methods forward to the current transport-stream reader thread, treating a missing
 * reader as having nothing to wait for.
 */
#include "app/receiver_glue.h"

#include "app/control_widgets.h"
#include "app/interface_colours.h"
#include "app/main_window.h"
#include "controls/flat_check_box.h"
#include "controls/gradient_button.h"
#include "controls/led.h"
#include "controls/led_bar_graph.h"
#include "controls/two_beam_scope.h"
#include "hardware/boards.h"
#include "platform/clock.h"
#include "platform/waits.h"
#include "receiver/carrier_loop_controls.h"
#include "receiver/tuner_controls.h"
#include "stream/ts_reader.h"
#include "stream/video_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <cmath>

namespace app {

namespace {

using receiver::Lamp;

// The image LED of each lamp and the drawn LED that goes with it (empty: none).
struct LampControls {
    // Object name of the ImageLed whose tag (1 on, 0 off) records the lamp's state.
    const char* image;
    // Object name of the drawn LED coloured with the lamp; an empty string means there is none,
    // which setLamp detects from its first character.
    const char* drawn;
};
// Indexed by the numeric value of Lamp, so the rows must follow the enum's order; the
// static_assert below checks only the count, not the order.
constexpr LampControls LampNames[] = {
    {"LedCar_lock", "zLedCarrier"},
    {"LedTimingLock", ""},
    {"LedLockDefinitif", "zLedSync"},
    {"LedTS_OK", ""},
    {"ledFEC", ""},
    {"LedViterbiOuLDPC", ""},
    {"LedTSDataPresent", "zLedTSdataStatus"},
    {"LedGetTSthreadON", ""},
    {"LedBytesReceived", ""},
};
// Adding a Lamp without a row here, or a row without a Lamp, stops the build.
static_assert(std::size(LampNames) == static_cast<size_t>(Lamp::Count));

// The DVB-S2 carrier-loop sliders in the order of the tuning's pairs; the A exponents
// (second of the pairs marked) have no change handler of their own.
struct LoopSliderPair {
    const char* first;
    const char* second;
    // When true, wire gives the second slider no change handler. bind still copies it, so its
    // value reaches SetDVBS2LoopCoefs the next time a connected slider changes.
    bool secondSilent;
};
// Row i is bound to ui_.DvbS2LoopSliders[i], so reordering rows changes which copy field each
// slider fills.
constexpr LoopSliderPair LoopSliders[] = {
    {"DelinThreshUnlockbar", "DelinThreshLockbar", false},
    {"RTCS2alphabar", "RTCS2betabar", false},
    {"ACLC2S2Qmbar", "ACLC2S2Qebar", true},
    {"BCLC2S2Qmbar", "BCLC2S2Qebar", false},
    {"ACLC2S28mbar", "ACLC2S28ebar", true},
    {"BCLC2S28mbar", "BCLC2S28ebar", false},
    {"ACLCS2mbar", "ACLCS2ebar", true},
    {"BCLCS2mbar", "BCLCS2ebar", false},
    {"ACLC2S216Ambar", "ACLC2S216Aebar", true},
    {"BCLC2S216Ambar", "BCLC2S216Aebar", false},
    {"ACLC2S232Ambar", "ACLC2S232Aebar", true},
    {"BCLC2S232Ambar", "BCLC2S232Aebar", false},
};

QColor colourOf(uint32_t tcolor) { return QColor::fromRgb(fromTColor(tcolor)); }

// Both Base and Window are set, so the colour shows whether the widget paints its text field or
// its background.
void setBackground(QWidget* w, uint32_t tcolor) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colourOf(tcolor));
    p.setColor(QPalette::Window, colourOf(tcolor));
    w->setPalette(p);
}

// Reads only Base and masks off alpha, matching what setBackground wrote, so a push compares like
// with like and does not rewrite an unchanged colour.
uint32_t backgroundOf(const QWidget* w) { return toTColor(w->palette().color(QPalette::Base).rgb() & 0xFFFFFF); }

// Sets a flat check box without its OnClick.
void setQuietly(ctl::TzcCheckBox* box, bool checked) {
    // OnClick stays empty while SetChecked runs, so the box's click handler cannot fire. The
    // previous handler is restored afterwards, even when it was empty.
    auto handler = std::exchange(box->OnClick, {});
    box->SetChecked(checked);
    box->OnClick = std::move(handler);
}

}  // namespace

// Example: request 10000 with 9700 found gives offset 300 and "-"; 9700 with 10200 found gives
// -500, returned as 500 with "+".
LnbCorrection lnbCorrection(uint32_t freqRequestedKhz, int64_t foundIfKhz) {
    // Widened to 64 bits before subtracting, so a found IF above the request gives a negative
    // offset instead of wrapping.
    const int64_t offset = int64_t(freqRequestedKhz) - foundIfKhz;
    if (offset >= 0)
        return {static_cast<uint32_t>(offset), QStringLiteral("-")};
    return {static_cast<uint32_t>(-offset), QStringLiteral("+")};
}

// tuning_ and measurement_ take references to ui_, pass_, lock_ and choices_, which the class
// declares earlier, so those fields are built first.
ReceiverGlue::ReceiverGlue(TfrmMain& window, receiver::QualityDisplays& displays)
    : window_(window),
      displays_(displays),
      tuning_(window.chips, window.receiverState, window.streamState, ui_, *this),
      measurement_(window.chips, window.receiverState, window.streamState, pass_, lock_, choices_, *this, *this,
                   displays, this) {
    // bind must come first because pull walks bindings_. Pulling before wire means controls()
    // reflects the window before any handler can be triggered.
    bind();
    pull();
    wire();
}

ReceiverGlue::~ReceiverGlue() = default;

// --- The controls copy ---

template <class Control, class Field, class Get, class Set>
void ReceiverGlue::bindField(const char* name, Field& field, Get get, Set set) {
    // The control is looked up once. Both lambdas keep its pointer and a reference to the field,
    // and use them on every pull and push.
    auto* c = window_.control<Control>(name);
    // The pull side copies the control's value into the field every time, without comparing.
    bindings_.push_back({[c, &field, get] { field = get(c); },
                         [c, &field, get, set] {
                             // Only fields a handler actually changed are written back; untouched
                             // controls are left as they are.
                             if (get(c) == field)
                                 return;
                             // Blocking Qt signals keeps a push from re-entering handlers through
                             // textChanged, valueChanged and the like. Flat check boxes fire
                             // OnClick rather than signals, so their setter also goes through
                             // setQuietly.
                             const QSignalBlocker quiet(c);
                             set(c, field);
                         }});
}

// Each helper below registers one Binding from a control name to a field of ui_, with the getter
// and setter suited to that control kind.
void ReceiverGlue::bind() {
    const auto text = [this](const char* name, QString& field) {
        bindField<QLabel>(
            name, field, [](QLabel* l) { return l->text(); }, [](QLabel* l, const QString& v) { l->setText(v); });
    };
    const auto edit = [this](const char* name, QString& field) {
        bindField<QLineEdit>(
            name, field, [](QLineEdit* e) { return e->text(); }, [](QLineEdit* e, const QString& v) { e->setText(v); });
    };
    const auto item = [this](const char* name, int& field) {
        bindField<RadioGroup>(
            name, field, [](RadioGroup* g) { return g->itemIndex(); },
            [](RadioGroup* g, int v) { g->setItemIndex(v); });
    };
    const auto slider = [this](const char* name, int& field) {
        bindField<QSlider>(
            name, field, [](QSlider* s) { return s->value(); }, [](QSlider* s, int v) { s->setValue(v); });
    };
    const auto flat = [this](const char* name, bool& field) {
        bindField<ctl::TzcCheckBox>(
            name, field, [](ctl::TzcCheckBox* b) { return b->Checked(); },
            [](ctl::TzcCheckBox* b, bool v) { setQuietly(b, v); });
    };
    const auto check = [this](const char* name, bool& field) {
        bindField<QCheckBox>(
            name, field, [](QCheckBox* b) { return b->isChecked(); }, [](QCheckBox* b, bool v) { b->setChecked(v); });
    };
    // isHidden is read rather than isVisible, so a control on a hidden panel still counts as
    // shown, matching what setVisible sets.
    const auto shown = [this](const char* name, bool& field) {
        bindField<QWidget>(
            name, field, [](QWidget* c) { return !c->isHidden(); }, [](QWidget* c, bool v) { c->setVisible(v); });
    };
    const auto enabled = [this](const char* name, bool& field) {
        bindField<QWidget>(
            name, field, [](QWidget* c) { return c->isEnabled(); }, [](QWidget* c, bool v) { c->setEnabled(v); });
    };
    // The setter does nothing: a push never writes lamps, while a pull refreshes the field from
    // the LED's tag, which setLamp and InitLed set directly.
    const auto tag = [this](const char* name, bool& field) {  // lamps are read, never set, here
        bindField<ImageLed>(
            name, field, [](ImageLed* l) { return l->tag() != 0; }, [](ImageLed*, bool) {});
    };
    const auto colour = [this](const char* name, uint32_t& field) {
        bindField<QLineEdit>(
            name, field, [](QLineEdit* e) { return backgroundOf(e); },
            [](QLineEdit* e, uint32_t v) { setBackground(e, v); });
    };
    const auto caption = [this](const char* name, QString& field) {
        bindField<ctl::TzGradBtn>(
            name, field, [](ctl::TzGradBtn* b) { return b->Caption(); },
            [](ctl::TzGradBtn* b, const QString& v) { b->SetCaption(v); });
    };
    const auto title = [this](const char* name, QString& field) {
        bindField<RadioGroup>(
            name, field, [](RadioGroup* g) { return g->title(); },
            [](RadioGroup* g, const QString& v) { g->setTitle(v); });
    };

    // Bindings are pulled and pushed in this registration order. A control bound more than once
    // (LowSRcheck, FplugChoiceRg, RgLNB and others) is handled by each binding in turn.
    receiver::TuningControls& u = ui_;
    edit("mskFrequency", u.mskFrequency);
    edit("MskLNBOffset", u.MskLNBOffset);
    colour("mskFrequency", u.frequencyColour);
    // On a pull, the MskLNBOffset binding runs second, so its colour is what the copy keeps. On a
    // push, both edits take the field's value.
    colour("MskLNBOffset", u.frequencyColour);  // both edits take the colour
    caption("OffsetSignBtn", u.OffsetSignBtn);
    slider("OffsetFreqBar", u.OffsetFreqBar);
    text("FrequenceIFDemandeeTxt", u.FrequenceIFDemandeeTxt);
    text("FreqWithLNBAsked", u.FreqWithLNBAsked);
    text("FreqOffsetTxt", u.FreqOffsetTxt);
    text("DeviationCibleTxt", u.DeviationCibleTxt);
    text("LNAgainTxt", u.LNAgainTxt);
    text("ByteReceivedTxt", u.ByteReceivedTxt);
    text("ProviderTxt", u.ProviderTxt);
    text("ProgramRcvTxt", u.ProgramRcvTxt);
    item("FplugChoiceRg", u.FplugChoiceRg);

    edit("mskSymbolRate", u.mskSymbolRate);
    colour("mskSymbolRate", u.symbolRateColour);
    flat("LowSRcheck", u.LowSRcheck);
    enabled("LowSRcheck", u.LowSRcheckEnabled);
    flat("WideSRScan", u.WideSRScan);
    item("RgTuningRange", u.RgTuningRange);
    item("FreqScanWidthRg", u.FreqScanWidthRg);
    slider("AGC2RefBar", u.AGC2RefBar);

    item("AlgoDeRecherche", u.AlgoDeRecherche);
    shown("ColdWarmTxt", u.ColdWarmTxtVisible);
    text("SearchAlgo", u.SearchAlgo);
    text("nbSSCTxt", u.nbSSCTxt);
    text("NbOneSearchTxt", u.NbOneSearchTxt);
    text("CNneededTxt", u.CNneededTxt);
    shown("CNneededTxt", u.CNneededTxtVisible);
    shown("CNmustbeTxt", u.CNmustbeTxtVisible);
    shown("CNbadIcon", u.CNbadIconVisible);
    shown("ReportTxt", u.ReportTxtVisible);
    item("RgDCoffsetComp", u.RgDCoffsetComp);
    flat("DopplerCheckbox", u.DopplerCheckbox);
    item("RgSRfix", u.RgSRfix);
    text("DMDCFGMDtxt", u.DMDCFGMDtxt);
    text("DMDCFG2txt", u.DMDCFG2txt);
    check("WarmScanCheck", u.WarmScanCheck);
    text("DemodStateTxt", u.DemodStateTxt);
    // These lamps are only read into the copy; the tuning sees their state but cannot set them
    // through a push.
    tag("LedCar_lock", u.LedCar_lock);
    tag("LedTimingLock", u.LedTimingLock);
    tag("LedLockDefinitif", u.LedLockDefinitif);

    item("DVBmodeRg", u.DVBmodeRg);
    item("FecSQPSKrg", u.FecSQPSKrg);
    enabled("FecSQPSKrg", u.FecSQPSKrgEnabled);
    item("Select2ModRg", u.Select2ModRg);
    text("InfoProgramTxt", u.InfoProgramTxt);
    text("FecTxt", u.FecTxt);
    text("StVber", u.StVber);
    check("ISSCheckBox", u.ISSCheckBox);
    enabled("ISSCheckBox", u.ISSCheckBoxEnabled);
    shown("ErrTypeGroupDVBS", u.ErrTypeGroupDVBSVisible);
    shown("ErrTypeGroupDVBS2", u.ErrTypeGroupDVBS2Visible);
    item("ErrTypeGroupDVBS", u.ErrTypeGroupDVBS);
    item("ErrTypeGroupDVBS2", u.ErrTypeGroupDVBS2);
    item("NbrOfEventGrp", u.NbrOfEventGrp);
    shown("GgVber", u.GgVberVisible);
    shown("NbErr3Txt", u.NbErr3TxtVisible);
    shown("FplugChoiceRg", u.FplugChoiceRgVisible);
    shown("RgLNB", u.RgLNBVisible);
    shown("Rg22kHz", u.Rg22kHzVisible);
    text("StopClk1txt", u.StopClk1txt);
    text("StopClk2txt", u.StopClk2txt);

    flat("autoPllCorrQPSK", u.autoPllCorrQPSK);
    // Row i of LoopSliders fills pair i of the copy's DvbS2LoopSliders, the first slider into
    // .first and the second into .second.
    for (size_t i = 0; i < std::size(LoopSliders); ++i) {
        slider(LoopSliders[i].first, u.DvbS2LoopSliders[i].first);
        slider(LoopSliders[i].second, u.DvbS2LoopSliders[i].second);
    }
    slider("TrackBarACLCe", u.TrackBarACLCe);
    slider("TrackBarBCLCe", u.TrackBarBCLCe);
    slider("TBarPllcorrQPSK", u.TBarPllcorrQPSK);

    // For RgLNB the title binding comes before the item binding, so a push sets the caption and
    // then the selected index.
    title("RgLNB", u.RgLNBCaption);
    item("RgLNB", u.RgLNB);
    item("Rg22kHz", u.Rg22kHz);
    tag("LedGetTSthreadON", u.LedGetTSthreadON);
}

void ReceiverGlue::pull() {
    for (const Binding& b : bindings_)
        b.pull();
}

void ReceiverGlue::push() {
    for (const Binding& b : bindings_)
        b.push();
}

// With no handler running, the copy and the window already agree, so the call runs directly.
// Otherwise the handler's changes are pushed first so the peer reads them, and the pull afterwards
// brings the peer's changes back into the copy the handler continues with.
void ReceiverGlue::handOver(const std::function<void()>& call) {
    if (depth_ == 0) {  // no handler runs: the copy is not ahead of the window
        call();
        return;
    }
    push();
    call();
    pull();
}

void ReceiverGlue::run(const std::function<void(receiver::Tuning&)>& handler) {
    // A handler that another one started (through a control it set) sees what the outer one
    // changed so far.
    const bool outer = depth_ == 0;
    // A nested run pushes the outer handler's changes so far, so the pull below reads those
    // changes instead of stale window values.
    if (!outer)
        push();
    pull();
    // Start time for the stall check after the handler returns.
    const uint64_t startUs = platform::clock().nowMicroseconds();
    // A raised depth_ tells handOver, newReception and nested runs that a handler is in progress.
    ++depth_;
    handler(tuning_);
    --depth_;
    // Every run ends with a push, including nested ones, so the window always shows what the
    // handler left in the copy.
    push();
    // A handler that held the event loop for longer than a pass (a retune waits on the box for
    // about 230 ms): the operator's next key or click is read before the passes and samples
    // that fell due meanwhile, which wait their period from here.
    auto* pass = window_.control<QTimer>("tmrUpdate");
    // Only the outermost run checks. Example: with a 100 ms interval, a handler taking 230 ms
    // gives 230000 µs, which is at least 100000, so each active timer is restarted and its next
    // timeout comes a full period from now.
    if (outer && platform::clock().nowMicroseconds() - startUs >= uint64_t(pass->interval()) * 1000)
        for (QTimer* timer : {pass, window_.control<QTimer>("TmrConstell")})
            if (timer->isActive())
                timer->start();
}

// The tuning copy and the lock choices each hold the six texts; setting both here keeps them
// equal.
void ReceiverGlue::setCnMinima(const std::array<QString, 6>& texts) {
    ui_.CNRmini = texts;
    choices_.CNRmini = texts;
}

// --- Controls to handlers ---

void ReceiverGlue::wire() {
    TfrmMain& w = window_;
    using receiver::Tuning;
    // Finds the control by name and, on each change, calls the given Tuning member through run.
    const auto onChange = [&](const char* name, void (Tuning::*handler)()) {
        onControlChange(w.controls().find(QString::fromLatin1(name)),
                        [this, handler] { run([handler](Tuning& t) { (t.*handler)(); }); });
    };
    const auto onClick = [&](const char* name, std::function<void()> handler) {
        w.control<ctl::TzGradBtn>(name)->OnClick = std::move(handler);
    };

    for (const char* name : {"mskFrequency", "MskLNBOffset", "mskSymbolRate"}) {
        auto* e = w.control<QLineEdit>(name);
        // eventFilter applies these edits on Enter or when focus leaves; see below.
        e->installEventFilter(this);
        // Compared as string_view so the characters decide, not the pointer.
        const bool frequency = name != std::string_view("mskSymbolRate");
        // textEdited fires only on the user's typing, not on the setText a push performs, so the
        // prepare handlers run per keystroke while the full change waits for Enter or focus-out.
        connect(e, &QLineEdit::textEdited, this, [this, frequency] {
            run([frequency](Tuning& t) {
                if (frequency)
                    t.mskFrequencyPrepareChange();
                else
                    t.mskSymbolRatePrepareChange();
            });
        });
    }
    onClick("OffsetSignBtn", [this] { run([](Tuning& t) { t.OffsetSignBtnClick(); }); });

    onChange("LowSRcheck", &Tuning::LowSRonoff);
    onChange("WideSRScan", &Tuning::mskSymbolRateChange);
    // All four PLL-correction boxes rerun the symbol-rate change.
    for (const char* name : {"autoPllCorrQPSK", "AutoPllCorrQPSK2", "Autopllcorr8PSK", "AutopllcorrAPSK"})
        onChange(name, &Tuning::mskSymbolRateChange);
    onChange("DVBmodeRg", &Tuning::DVBmodeRgClick);
    onChange("FecSQPSKrg", &Tuning::FEC_DVBSRgClick);
    onChange("Select2ModRg", &Tuning::SelectModeRgClick);
    onChange("DopplerCheckbox", &Tuning::DopplerCheckboxClick);
    onChange("KeepItcheckbox", &Tuning::DopplerCheckboxClick);
    onChange("RgSRfix", &Tuning::StartSearchClick);
    onChange("WarmScanCheck", &Tuning::WarmScanCheckClick);
    onChange("RgLNB", &Tuning::setVoltageLNBClick);
    onChange("Rg22kHz", &Tuning::Switch22kHzOnOffClick);
    onClick("Onesearch", [this] { run([](Tuning& t) { t.OnesearchClick(); }); });
    onClick("ResetColdBtn", [this] { run([](Tuning& t) { t.ResetColdBtnClick(); }); });
    onClick("CopyFreqBtn", [this] { CopyFreqBtnClick(); });
    onClick("CorrectLNBFreqBtn", [this] { CorrectLNBFreqBtnClick(); });
    // FplugChoiceRg does not go through run: its handler writes the related controls itself with
    // their signals blocked.
    onControlChange(w.controls().find(QStringLiteral("FplugChoiceRg")), [this] { FplugChoiceRgClick(); });

    // Every first slider is connected, and a second slider only when its row is not marked silent.
    for (const LoopSliderPair& pair : LoopSliders) {
        onChange(pair.first, &Tuning::SetDVBS2LoopCoefs);
        if (!pair.secondSilent)
            onChange(pair.second, &Tuning::SetDVBS2LoopCoefs);
    }
    // The slider's value is read inside the handler call, after run has pulled the copy.
    const auto single = [&](const char* name, void (Tuning::*handler)(int)) {
        auto* s = w.control<QSlider>(name);
        onControlChange(s, [this, s, handler] { run([s, handler](Tuning& t) { (t.*handler)(s->value()); }); });
    };
    single("CorrelMantBar", &Tuning::SetCorrelMant);
    single("NBITER_NF_QPSK_56TBar", &Tuning::NBITER_NF_QPSK_56TBarChange);
    single("GAINLLR_NF_QPSK_56TBar", &Tuning::GAINLLR_NF_QPSK_56TBarChange);
    single("NBITER_NF_8PSK_56TBar", &Tuning::NBITER_NF_8PSK_56TBarChange);
    single("GAINLLR_NF_8PSK_56TBar", &Tuning::GAINLLR_NF_8PSK_56TBarChange);

    // Each tmrUpdate timeout runs one measurement pass through tmrUpdateTimer.
    connect(w.control<QTimer>("tmrUpdate"), &QTimer::timeout, this, &ReceiverGlue::tmrUpdateTimer);
}

bool ReceiverGlue::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // On exit: what the operator typed is applied once the focus goes to another control
        // of this window; not when the window is left, a pop-up opens or the text was applied.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const QWidget* next = QApplication::focusWidget();
        // The new focus must be a different widget inside this window, and focus reasons from
        // window activation, pop-ups and the menu bar are excluded. So switching to another
        // application or opening a menu leaves the typed text pending.
        const bool toThisWindow = next && next != watched && window_.isAncestorOf(next) &&
                                  reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                                  reason != Qt::MenuBarFocusReason;
        // isModified stays set from the user's typing until entered clears it, so a text already
        // applied by Enter is not applied again on leaving.
        if (toThisWindow && static_cast<QLineEdit*>(watched)->isModified())
            entered(watched);
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Covers both the main Return key and the keypad Enter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            entered(watched);
            // Once the window is shown, on to the program detection button.
            if (window_.isVisible() && window_.control<QWidget>("PanelDecodage")->isVisible())
                window_.control<QWidget>("AutoPIDbtn")->setFocus();
            // The key is consumed here and goes no further than the filter.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ReceiverGlue::entered(QObject* edit) {
    // Applied: the focus leaving afterwards applies nothing more.
    static_cast<QLineEdit*>(edit)->setModified(false);
    // The object name decides: the symbol-rate edit runs mskSymbolRateChange, and both frequency
    // edits run mskFrequencyChange.
    if (edit->objectName() == QLatin1String("mskSymbolRate"))
        run([](receiver::Tuning& t) { t.mskSymbolRateChange(); });
    else
        run([](receiver::Tuning& t) { t.mskFrequencyChange(); });
}

// --- The trace panel's retune buttons and the socket choice ---

void ReceiverGlue::CopyFreqBtnClick() {
    // The LNB offset is passed with a fixed "-" sign, whatever OffsetSignBtn shows.
    const receiver::ReceiverState& rx = window_.receiverState;
    // The LNB offset is added whatever the sign shows.
    const std::optional<int64_t> found = receiver::frequencyReceived(
        rx.CarrierOffset, rx.TunerFreqRead, rx.IfRequested, rx.CalibrationPpm, rx.LnbOffset, QStringLiteral("-"));
    if (!found)  // a calibration that tunes nothing (the retune said so)
        return;
    // The text is set inside the handler so run's push shows it. %.8lld pads to at least eight
    // digits, so 9750000 becomes "09750000".
    run([this, found = *found](receiver::Tuning& t) {
        ui_.mskFrequency = QString::asprintf("%.8lld", static_cast<long long>(found));
        t.mskFrequencyChange();
    });
}

void ReceiverGlue::CorrectLNBFreqBtnClick() {
    // Acts only while the definitive-lock lamp is on, that is, while its tag is 1.
    if (window_.control<ImageLed>("LedLockDefinitif")->tag() == 0)
        return;
    const receiver::ReceiverState& rx = window_.receiverState;
    // An LNB offset of 0 makes the result the IF actually found, which lnbCorrection compares with
    // the requested frequency.
    const std::optional<int64_t> foundIf = receiver::frequencyReceived(
        rx.CarrierOffset, rx.TunerFreqRead, rx.IfRequested, rx.CalibrationPpm, 0, QStringLiteral("-"));
    if (!foundIf)
        return;
    const LnbCorrection c = lnbCorrection(rx.FreqRequested, *foundIf);
    // The sign caption and offset are set in the copy before mskFrequencyChange runs, so the
    // handler reads them; %.8u pads the offset to eight digits.
    run([this, c](receiver::Tuning& t) {
        ui_.OffsetSignBtn = c.sign;
        ui_.MskLNBOffset = QString::asprintf("%.8u", c.offsetKhz);
        t.mskFrequencyChange();
    });
}

void ReceiverGlue::FplugChoiceRgClick() {
    TfrmMain& w = window_;
    hw::ChipState& chips = w.chips;
    auto* socket = w.control<RadioGroup>("FplugChoiceRg");
    // On a board without a socket choice, the group is silently put back to socket A (item 0) and
    // nothing else changes.
    if (!chips.board().socketChoice) {
        const QSignalBlocker quiet(socket);
        socket->setItemIndex(0);
        return;
    }
    const bool b = socket->itemIndex() == 1;
    // The helpers below set each control with its signals blocked, so the controls' own handlers
    // do not run.
    const auto quietCheck = [&w](const char* name, bool on) {
        auto* box = w.control<QCheckBox>(name);
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    };
    const auto quietItem = [&w](const char* name, int item) {
        auto* g = w.control<RadioGroup>(name);
        const QSignalBlocker quiet(g);
        g->setItemIndex(item);
    };
    // Socket A turns on LNA B and socket B turns on LNA C; the two RF path groups always take
    // opposite items.
    quietCheck("LNABonoff", !b);
    quietCheck("LNAConoff", b);
    quietItem("RFinputPath1Rg", b ? 1 : 0);
    quietItem("RFinputPath2Rg", b ? 0 : 1);
    // On ModelPro2, the LNB voltage group shows the chosen socket's voltage. Example: LnbVoltageB
    // of 18 selects index 2. A voltage matching none of 0, 13 and 18 leaves the index unchanged.
    if (chips.ModelPro2) {
        const receiver::ReceiverState& rx = w.receiverState;
        auto* lnb = w.control<RadioGroup>("RgLNB");
        lnb->setTitle(b ? QStringLiteral("B_Volt") : QStringLiteral("A_Volt"));
        const uint8_t volts = b ? rx.LnbVoltageB : rx.LnbVoltageA;
        const int items[] = {0, 13, 18};
        for (int i = 0; i < 3; ++i)
            if (items[i] == volts) {
                const QSignalBlocker quiet(lnb);
                lnb->setItemIndex(i);
            }
    }
    // This applies only to a board with a tuner, no second tuner and LNA sockets. The tuner
    // controls are read, both STV6120 settings are applied to them, and they are shown again.
    if (chips.board().tuner && chips.board().tuners[1] == 0 && chips.board().lnaSockets) {
        // The STV6120's RF inputs follow the socket.
        receiver::TunerControls c = w.tunerControls({});
        receiver::setSTV6120RFinputPath(chips, c);
        receiver::setSTV6120LNAandBandPath(chips, c, [this](const QString& line) { log(line); });
        w.showTunerControls(c);
    }
    // peers_ is dereferenced without a check, so setPeers must already have been called.
    peers_->showSocketOnDisplays(b);
}

void ReceiverGlue::clearRemoteMessages() {
    // Goes through handOver so a call made from inside a handler sees the handler's changes first.
    handOver([this] { window_.reportsGlue->clearRemoteMessages(); });
}

// Six of the nine lamps are cleared here; the TS-data, reader-thread and bytes-received lamps keep
// their state. Unlike setLamp, the drawn LEDs are not recoloured.
void ReceiverGlue::InitLed() {
    for (Lamp l :
         {Lamp::TimingLock, Lamp::CarrierLock, Lamp::Fec, Lamp::DefinitiveLock, Lamp::ViterbiOrLdpc, Lamp::TsOk}) {
        lock_.lamps[static_cast<size_t>(l)] = false;
        window_.control<ImageLed>(LampNames[static_cast<size_t>(l)].image)->setTag(0);
    }
}

// --- Tuner bandwidth ---

void ReceiverGlue::applyBandwidth(int step) {
    auto* bar = window_.control<QSlider>("TBarBandWidth");
    {
        // The position is set with signals blocked, and the peer then applies the bandwidth once.
        // So an unchanged step still writes the tuner, and a changed step does not write it twice.
        const QSignalBlocker quiet(bar);
        bar->setValue(step);
    }
    // The slider's own handler, once, whether or not the position changed: one write.
    handOver([this] { peers_->setBandWidth(); });
    // The copy takes the slider's resulting value, which QSlider clamps to its range.
    ui_.TBarBandWidth = bar->value();
}

// --- The measurement pass ---

void ReceiverGlue::pullChoices() {
    // These choices are read straight from the window on every pass, not through the bindings.
    TfrmMain& w = window_;
    choices_.DVBmodeRg = w.control<RadioGroup>("DVBmodeRg")->itemIndex();
    choices_.FecSQPSKrg = w.control<RadioGroup>("FecSQPSKrg")->itemIndex();
    choices_.AlgoDeRecherche = w.control<RadioGroup>("AlgoDeRecherche")->itemIndex();
    choices_.Rg22kHz = w.control<RadioGroup>("Rg22kHz")->itemIndex();
    choices_.BtnSound = w.control<ImageButton>("BtnSound")->isOn();
    choices_.ExtraPanel = w.control<QWidget>("ExtraPanel")->isVisible();
    choices_.PanelReglages = w.control<QWidget>("PanelReglages")->isVisible();
}

void ReceiverGlue::keepWindowPosition() {
    // When display is null, nothing happens.
    if (window_.display)
        window_.display->keepWindowPosition();
}

void ReceiverGlue::detectPictureFormat() {
    if (window_.display)
        window_.display->detectPictureFormat();
}

void ReceiverGlue::paintWaitingFrame() {
    if (window_.pnlVideo)
        window_.pnlVideo->paintWaitingFrame();
}

void ReceiverGlue::tmrUpdateTimer() {
    // The choices are refreshed before the pass so it works from the current settings.
    pullChoices();
    measurement_.tmrUpdateTimer();
}

void ReceiverGlue::log(const QString& line) { window_.log(line); }

void ReceiverGlue::newReception() {
    // Inside a handler the lock display is cleared on the window as the handler left it, and
    // the handler goes on from what the clearing shows.
    if (depth_ > 0)
        push();
    // The lock display is cleared between the push and the pull, so the window is in the handler's
    // state when it is cleared and the handler continues from the cleared state.
    measurement_.lock().newReception();
    if (depth_ > 0)
        pull();
    // The program peer is called outside the push and pull, after the copy has been refreshed.
    programPeers_->newReception();
}

void ReceiverGlue::setLamp(Lamp lamp, bool on) {
    const LampControls& names = LampNames[static_cast<size_t>(lamp)];
    // Tag 1 or 0 is what the tag bindings and CorrectLNBFreqBtnClick read back.
    window_.control<ImageLed>(names.image)->setTag(on ? 1 : 0);
    // An empty drawn name starts with '\0', so the lamp has no drawn LED to colour.
    if (*names.drawn)
        window_.control<ctl::TzLed>(names.drawn)->SetLEDColor(on ? ctl::lctGreen : ctl::lctRed);
}

void ReceiverGlue::showStandard(const QString& text) { window_.control<QLabel>("DemodStateTxt")->setText(text); }
void ReceiverGlue::showTiming(const QString& text) { window_.control<QWidget>("LedTimingLock")->setToolTip(text); }
void ReceiverGlue::showVberCaption(const QString& text) { window_.control<QLabel>("StVber")->setText(text); }

void ReceiverGlue::showErrorTypeGroup(bool dvbs2) {
    // Exactly one of the two error-type groups is visible at a time.
    window_.control<QWidget>("ErrTypeGroupDVBS")->setVisible(!dvbs2);
    window_.control<QWidget>("ErrTypeGroupDVBS2")->setVisible(dvbs2);
}

QString ReceiverGlue::infoProgram() const { return window_.control<QLabel>("InfoProgramTxt")->text(); }
void ReceiverGlue::showInfoProgram(const QString& text) { window_.control<QLabel>("InfoProgramTxt")->setText(text); }
void ReceiverGlue::showFecText(const QString& text) { window_.control<QLabel>("FecTxt")->setText(text); }

void ReceiverGlue::hideReport() {
    window_.control<QWidget>("ReportTxt")->hide();
    window_.control<QWidget>("CNbadIcon")->hide();
}

void ReceiverGlue::showCnNeeded(const std::optional<QString>& text) {
    if (text)
        window_.control<QLabel>("CNneededTxt")->setText(*text);
    // With no text, both labels are hidden and CNneededTxt keeps its previous text.
    window_.control<QWidget>("CNneededTxt")->setVisible(text.has_value());
    window_.control<QWidget>("CNmustbeTxt")->setVisible(text.has_value());
}

void ReceiverGlue::resetVberGauge() {
    window_.control<QWidget>("GvberTxt")->hide();
    // The gauge is reset to 100 with its text hidden.
    window_.control<ProgressBar>("GgVber")->setValue(100);
}

void ReceiverGlue::showColdWarm() { window_.control<QWidget>("ColdWarmTxt")->show(); }
void ReceiverGlue::showBitrate(const QString& text) { window_.control<QLabel>("ByteReceivedTxt")->setText(text); }
void ReceiverGlue::showPassPeriod(const QString& text) {
    window_.control<QLabel>("DeltaAfficheTimeTxt")->setText(text);
}
void ReceiverGlue::enablePhoto(bool on) { window_.control<QWidget>("ClickPhoto")->setEnabled(on); }
int ReceiverGlue::videoCodecItem() const { return window_.control<RadioGroup>("ChoixCodecVideo")->itemIndex(); }
void ReceiverGlue::setVideoCodecItem(int item) { window_.control<RadioGroup>("ChoixCodecVideo")->setItemIndex(item); }

void ReceiverGlue::showIqPower(uint8_t i, uint8_t q) {
    auto* scope = window_.control<ctl::TzScope>("zScope1");
    window_.control<QLabel>("IValTxt")->setText(QString::number(i));
    scope->SetChannel1(i);
    window_.control<QLabel>("QvalTxt")->setText(QString::number(q));
    scope->SetChannel2(q);
}

void ReceiverGlue::showDcOffsets(int i, int q) {
    // A trailing space is appended after each number.
    window_.control<QLabel>("StIDCoffsetStatus")->setText(QString::number(i) + QLatin1Char(' '));
    window_.control<QLabel>("StQDCOffsetStatus")->setText(QString::number(q) + QLatin1Char(' '));
}

void ReceiverGlue::showIqAmplitude(const QString& text) { window_.control<QLabel>("StIQComp")->setText(text); }
void ReceiverGlue::showIqQuadrature(const QString& text) { window_.control<QLabel>("StIQQuadra")->setText(text); }

void ReceiverGlue::showEqualizer(const std::array<int, 8>& positive, const std::array<int, 8>& negative) {
    auto* up = window_.control<ctl::TzcSpectrum>("zcSpectrum1");
    auto* down = window_.control<ctl::TzcSpectrum>("zcSpectrum2");
    // Array index k drives spectrum channel k + 1, so the channels run from 1 to 8.
    for (int k = 0; k < 8; ++k) {
        up->SetChannel(k + 1, positive[size_t(k)]);
        down->SetChannel(k + 1, negative[size_t(k)]);
    }
}

// --- Search control ---

void ReceiverGlue::relaunchSearch() {
    // A relaunched search runs as a full handler, with the copy pulled and pushed around it.
    run([](receiver::Tuning& t) { t.OnesearchClick(); });
}
void ReceiverGlue::SetLDPCmode() {
    run([](receiver::Tuning& t) { t.SetLDPCmode(); });
}
void ReceiverGlue::StopLDPCmode() {
    run([](receiver::Tuning& t) { t.StopLDPCmode(); });
}

// --- The reader thread's gate ---

bool ReceiverGlue::exists() const { return stream::TsReader() != nullptr; }

bool ReceiverGlue::suspended() const {
    const stream::TGetTSThread* reader = stream::TsReader();
    // Reports not suspended when no reader exists.
    return reader && reader->Suspended();
}

void ReceiverGlue::resume() {
    // With no reader, resume and suspend do nothing.
    if (stream::TGetTSThread* reader = stream::TsReader())
        reader->Resume();
}

void ReceiverGlue::suspend() {
    if (stream::TGetTSThread* reader = stream::TsReader())
        reader->Suspend();
}

bool ReceiverGlue::awaitPaused(uint64_t boundUs) {
    stream::TGetTSThread* reader = stream::TsReader();
    // With no reader, the result is true at once. Otherwise it is platform::waitFor's result for
    // boundUs, using the reader's WaitPaused.
    return !reader || platform::waitFor(boundUs, [reader](uint64_t us) { return reader->WaitPaused(us); });
}

bool ReceiverGlue::awaitGoingOn(uint64_t boundUs) {
    stream::TGetTSThread* reader = stream::TsReader();
    // Same as awaitPaused, but waits through WaitGoingOn.
    return !reader || platform::waitFor(boundUs, [reader](uint64_t us) { return reader->WaitGoingOn(us); });
}

}  // namespace app
