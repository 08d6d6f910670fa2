// The window's layout for its display mode, zoom, format and expert switch, the handlers that
// change them, the extra panels, captions, colours and LEDs; and its state for the dump.

#include "app/window_display.h"

#include "app/control_factory.h"
#include "app/control_widgets.h"
#include "app/interface_colours.h"
#include "app/main_window.h"
#include "app/receiver_glue.h"
#include "app/panels/main_panels.h"
#include "app/panels/movable_panels.h"
#include "controls/flat_check_box.h"
#include "controls/gradient_button.h"
#include "controls/led.h"
#include "stream/video_panel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

namespace app {

namespace {

// Names from the tables are taken as Latin-1 bytes.
QString qname(std::string_view name) { return QString::fromLatin1(name.data(), qsizetype(name.size())); }

// isHidden rather than isVisible, so a panel of a window not yet shown still counts as shown
// unless it was hidden explicitly.
PanelPlace placeOf(const QWidget* w) { return {w->geometry(), !w->isHidden()}; }

void applyPlace(QWidget* w, const PanelPlace& place) {
    w->setGeometry(place.rect);
    w->setVisible(place.visible);
    // Only shown panels are raised, so a series of these calls leaves the last visible one on top.
    if (place.visible)
        w->raise();
}

template <class E>
E itemOf(const RadioGroup* group, E fallback, int count) {
    const int i = group->itemIndex();
    // No item (-1), or an index at or past count, gives the fallback; with count 3, index 5 gives
    // the fallback.
    return i >= 0 && i < count ? E(i) : fallback;
}

// The trace the window's quality displays draw, and the pass counter its measurement pass keeps.
class WindowTraceHooks : public DisplayHooks {
public:
    explicit WindowTraceHooks(TfrmMain& window) : window_(window) {}
    void redrawCarrierTrace() override {
        // Does nothing while the quality displays have not been created.
        if (window_.qualityDisplays)
            window_.qualityDisplays->dessineTraceDerot();
    }
    void resetTracePassCount() override {
        // Does nothing while the receiver glue has not been created.
        if (window_.receiverGlue)
            window_.receiverGlue->passState().TracePassCount = 0;
    }

private:
    TfrmMain& window_;
};

}  // namespace

// Parented to the window, so it is deleted with it. hooks_ points at the window's own hooks until
// setHooks replaces them.
WindowDisplay::WindowDisplay(TfrmMain& window, DisplayState& state)
    : QObject(&window),
      window_(window),
      state_(state),
      windowHooks_(std::make_unique<WindowTraceHooks>(window)),
      hooks_(windowHooks_.get()) {
    DecodingPanel* decoding = window_.PanelDecodage;
    onControlChange(decoding->RgAffichage(), [this] { BtnAffichageChange(); });
    onControlChange(decoding->RgFormat(), [this] { PresetAffichage(); });
    onControlChange(window_.PanelQuit->ExpertOnOff(), [this] {
        // setModeState sets this switch while it lays out once itself, so the handler stays out of
        // that.
        if (settingModes_)
            return;
        SetAffichage();
        hooks_->redrawCarrierTrace();
    });
    connect(window_.pnlVideo, &stream::VideoPanel::clicked, this, &WindowDisplay::ChangeFormatAffichage);
    onControlChange(decoding->CheckInfo(), [this] { VoirInfos(); });
    window_.control<ctl::TzGradBtn>("SeeLicenseBtn")->OnClick = [this] { SeeLicenseBtnClick(); };
    window_.control<ctl::TzGradBtn>("LicenseCloseBtn")->OnClick = [this] { SeeLicenseBtnClick(); };
    window_.control<ctl::TzGradBtn>("ClearMemoBtn")->OnClick = [this] { window_.Memo1->clear(); };
    // The window sees its keys before the control that has the focus.
    qApp->installEventFilter(this);
    TabloBtnStationCreate();
}

WindowDisplay::~WindowDisplay() = default;

// Null restores the window's own hooks. Hooks passed in are not owned and must outlive their use
// here.
void WindowDisplay::setHooks(DisplayHooks* hooks) { hooks_ = hooks ? hooks : windowHooks_.get(); }


ModeState WindowDisplay::modeState() const {
    // The zoom comes from the three-item display group, with X1 when it shows no item.
    return {window_.DisplayMode, itemOf(window_.PanelDecodage->RgAffichage(), Zoom::X1, 3),
            window_.PanelQuit->ExpertOnOff()->isOn()};
}

void WindowDisplay::setModeState(const ModeState& mode) {
    // The flag is raised while the controls change, so their change handlers return at once
    // instead of laying out midway. The caller then lays out once.
    settingModes_ = true;
    window_.DisplayMode = mode.displayMode;
    window_.PanelDecodage->RgAffichage()->setItemIndex(int(mode.zoom));
    window_.PanelQuit->ExpertOnOff()->setTag(mode.expert ? 1 : 0);
    settingModes_ = false;
}

LayoutInput WindowDisplay::layoutInput() const {
    DecodingPanel* decoding = window_.PanelDecodage;
    LayoutInput in;
    const ModeState mode = modeState();
    in.displayMode = mode.displayMode;
    in.zoom = mode.zoom;
    in.expert = mode.expert;
    in.format = itemOf(decoding->RgFormat(), PictureFormat::Auto, 4);
    in.widthText = decoding->control<QLabel>("largeurTxt")->text();
    in.heightText = decoding->control<QLabel>("hauteurTxt")->text();
    in.panels.tuner = placeOf(window_.PanelCommandesTuner);
    in.panels.settings = placeOf(window_.PanelReglages);
    in.panels.decoding = placeOf(decoding);
    in.panels.instruments = placeOf(window_.PanelInstruments);
    in.panels.exit = placeOf(window_.PanelQuit);
    in.panels.video = placeOf(window_.pnlVideo);
    in.videoFrame = window_.PanelReglages->CadreEcran()->geometry();

    in.windowPos = window_.pos();
    in.clientSize = window_.size();
    // Before the window is shown its frame size is not yet meaningful, so the client size stands
    // in for the outer size.
    in.windowSize = window_.isVisible() ? window_.frameGeometry().size() : in.clientSize;
    in.borderExtent = borderExtent_;
    // With no primary screen, in.screen keeps its default.
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        in.screen = primary->geometry().size();
    for (const QScreen* screen : QGuiApplication::screens())
        in.screens.push_back(screen->geometry());

    in.formTopPos = state_.FormTopPos;
    in.formLeftPos = state_.FormLeftPos;
    in.dualScreenOn = state_.DualScreenOn;
    in.lastClientWidth = state_.LastClientWidth;
    in.lastClientHeight = state_.LastClientHeight;
    return in;
}

void WindowDisplay::SetAffichage() {
    const bool bordered = !window_.windowFlags().testFlag(Qt::FramelessWindowHint);
    // The border is measured only on a shown, bordered window. An empty difference keeps the last
    // measurement, so frameless modes still lay out with the last known border.
    if (window_.isVisible() && bordered) {
        const QSize extent = window_.frameGeometry().size() - window_.size();
        if (!extent.isEmpty())
            borderExtent_ = extent;
    }
    apply(computeLayout(layoutInput()));
}

void WindowDisplay::apply(const LayoutResult& r) {
    // Changing window flags hides a Qt widget, so a window that was shown is shown again.
    if (r.border != BorderStyle::Unchanged) {
        const bool frameless = r.border == BorderStyle::None;
        if (window_.windowFlags().testFlag(Qt::FramelessWindowHint) != frameless) {
            const bool shown = window_.isVisible();
            window_.setWindowFlag(Qt::FramelessWindowHint, frameless);
            if (shown)
                window_.show();
        }
    }
    // A growing client area grows before the panels move, a shrinking one after.
    const QSize now = window_.size();
    // Example: growing the width from 800 to 1200 resizes to 1200 first, so panels moved out to
    // the right fit. A shrinking size keeps its current value until the final resize.
    const QSize early(r.widthWhen == ResizeWhen::BeforePanels ? r.clientSize.width() : now.width(),
                      r.heightWhen == ResizeWhen::BeforePanels ? r.clientSize.height() : now.height());
    if (early != now)
        window_.resize(early);

    // Raised in this order: the video over the settings panel's frame, the instrument row over
    // the full-screen video.
    applyPlace(window_.PanelReglages, r.panels.settings);
    applyPlace(window_.pnlVideo, r.panels.video);
    applyPlace(window_.PanelCommandesTuner, r.panels.tuner);
    applyPlace(window_.PanelDecodage, r.panels.decoding);
    applyPlace(window_.PanelInstruments, r.panels.instruments);
    applyPlace(window_.PanelQuit, r.panels.exit);
    // The final resize sets both sizes, including those left until after the panels.
    window_.resize(r.clientSize);
    window_.move(r.windowPos);

    // The panels shown on demand lie above the others.
    for (QWidget* w : {static_cast<QWidget*>(window_.PanelMemo1), static_cast<QWidget*>(window_.LicensePanel),
                       static_cast<QWidget*>(window_.ExtraPanel), static_cast<QWidget*>(window_.OscarPanel)})
        w->raise();

    // The layout's results go into the shared display state. The picture format text and index are
    // copied only when the result carries them.
    state_.VideoWidth = r.videoWidth;
    state_.VideoHeight = r.videoHeight;
    state_.LastClientWidth = r.lastClientWidth;
    state_.LastClientHeight = r.lastClientHeight;
    window_.PanelDecodage->control<QLabel>("FormatTxt")->setText(r.formatText);
    if (r.pictureFormatText)
        state_.PictureFormatText = *r.pictureFormatText;
    if (r.pictureFormatIndex)
        state_.PictureFormatIndex = *r.pictureFormatIndex;
    if (r.redrawTrace)
        hooks_->redrawCarrierTrace();
}

void WindowDisplay::BtnAffichageChange() {
    if (settingModes_)
        return;
    const ModeState mode = modeState();
    // Only the display mode of the step is kept; SetAffichage reads the zoom again from the group.
    window_.DisplayMode = zoomChosen(mode, mode.zoom).state.displayMode;
    SetAffichage();
}

void WindowDisplay::PresetAffichage() {
    if (settingModes_)
        return;
    const PictureFormat format = itemOf(window_.PanelDecodage->RgFormat(), PictureFormat::Auto, 4);
    // Some format choices only change the label and need no new layout.
    if (formatChoiceLaysOut(format))
        SetAffichage();
    else
        window_.PanelDecodage->control<QLabel>("FormatTxt")->setText(formatText(format));
}

void WindowDisplay::ExpertOnOffClick() {
    ImageButton* expert = window_.PanelQuit->ExpertOnOff();
    // Only the tag changes here; the switch's change handler does the layout and the redraw.
    expert->setTag(expert->isOn() ? 0 : 1);  // its handler lays the window out
}

void WindowDisplay::ChangeFormatAffichage() {
    // The click steps the mode; the controls are set with their handlers held off, then the window
    // is laid out once.
    const ModeStep step = videoPanelClicked(modeState());
    setModeState(step.state);
    SetAffichage();
    if (step.redrawTrace)
        hooks_->redrawCarrierTrace();
}

bool WindowDisplay::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    // Escape acts as a click on the video. A true result tells the filter to swallow the key.
    if (key == Qt::Key_Escape) {
        ChangeFormatAffichage();
        return true;
    }
    if (control && key == Qt::Key_A) {
        // Ctrl+A toggles the extra panel, placed from the decoding and instrument panels'
        // geometry.
        applyPlace(window_.ExtraPanel, extraPanelToggled(placeOf(window_.ExtraPanel), window_.PanelDecodage->geometry(),
                                                         window_.PanelInstruments->geometry()));
        return true;
    }
    if (control && key == Qt::Key_Q) {
        applyPlace(window_.OscarPanel, oscarPanelToggled(placeOf(window_.OscarPanel)));
        return true;
    }
    return false;
}

bool WindowDisplay::eventFilter(QObject* watched, QEvent* event) {
    // Every other event passes through untouched.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys aimed at other top-level windows pass through.
    if (!widget || widget->window() != &window_)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return FormKeyDown(key->key(), key->modifiers());
}

void WindowDisplay::VoirInfos() {
    // The info check box and the expert switch decide where the memo and licence panels go. The
    // pass counter is reset before the trace is redrawn.
    const InfoStep step = infoChecked({placeOf(window_.PanelMemo1), placeOf(window_.LicensePanel)},
                                      window_.PanelDecodage->CheckInfo()->Checked(),
                                      window_.PanelQuit->ExpertOnOff()->isOn(), window_.PanelDecodage->geometry());
    applyPlace(window_.PanelMemo1, step.panels.memo);
    applyPlace(window_.LicensePanel, step.panels.license);
    if (step.resetTracePassCount)
        hooks_->resetTracePassCount();
    if (step.redrawTrace)
        hooks_->redrawCarrierTrace();
}

void WindowDisplay::SeeLicenseBtnClick() {
    // The licence button's step depends on the info check box and the instrument row's place.
    const LogPanels panels =
        licenseClicked({placeOf(window_.PanelMemo1), placeOf(window_.LicensePanel)},
                       window_.PanelDecodage->CheckInfo()->Checked(), window_.PanelInstruments->geometry());
    applyPlace(window_.PanelMemo1, panels.memo);
    applyPlace(window_.LicensePanel, panels.license);
}

void WindowDisplay::keepWindowPosition() {
    // The position is remembered only in display modes 0 and 4, or in expert mode.
    if (window_.DisplayMode == 0 || window_.DisplayMode == 4 || window_.PanelQuit->ExpertOnOff()->isOn()) {
        state_.FormTopPos = window_.y();
        state_.FormLeftPos = window_.x();
    }
}

void WindowDisplay::detectPictureFormat() {
    DecodingPanel* decoding = window_.PanelDecodage;
    auto* formatTxt = decoding->control<QLabel>("FormatTxt");
    auto* widthTxt = decoding->control<QLabel>("largeurTxt");
    // The format is detected while it reads "?"; the picture's size is shown then, and again
    // once a change of carrier has cleared it.
    const bool detecting = formatTxt->text() == QStringLiteral("?");
    if (!detecting && widthTxt->text() != QStringLiteral("????"))
        return;
    // Pixel (10,10) of the video tells whether a picture is decoded. The no-picture colour, -1, or
    // an unlit graph LED leaves everything as it is.
    const int colour = window_.pnlVideo->pixel(10, 10);
    if (colour == int(stream::VideoPanel::NoPictureTColor) || colour == -1 || !decoding->LedGraphe()->Enabled())
        return;
    const QSize picture = window_.pnlVideo->frameSize();
    // The height shown is capped at 1080, so a 1920x1088 frame shows 1920 by 1080.
    const int height = std::min(picture.height(), 1080);
    widthTxt->setText(QString::number(picture.width()));
    decoding->control<QLabel>("hauteurTxt")->setText(QString::number(height));
    // Outside detection only the size labels are refreshed.
    if (!detecting)
        return;
    const std::optional<PictureFormat> format = detectedFormat(picture.width(), height);
    // When no format fits the size, the label keeps "?" and the next call tries again.
    if (!format)
        return;
    formatTxt->setText(formatText(*format));
    // The state is set before the group's item, so the handler that lays the window out sees the
    // new format.
    state_.PictureFormatText = formatText(*format);
    state_.PictureFormatIndex = int(*format);
    decoding->RgFormat()->setItemIndex(int(*format));  // its handler lays the window out
}

void WindowDisplay::LangueChange(Language language) {
    // Each assignment names a control by its object name and gives that control's caption in the
    // chosen language.
    for (const CaptionAssignment& a : languageCaptions(language))
        setControlCaption(window_.control<QObject>(qname(a.name)),
                          a.caption);
    // The title is rebuilt from the board type, the program version and the current title.
    window_.setWindowTitle(windowTitle(window_.chips.BoardType, programVersion(), window_.windowTitle()));
}

void WindowDisplay::initInterfaceColor() {
    const auto byName = [this](std::string_view name) -> QObject* {
        // "frmMain" names the window, whose colours go to its central widget. Names found nowhere
        // are skipped.
        if (name == "frmMain")
            return window_.centralWidget();
        return window_.control<QObject>(qname(name));
    };
    for (const ColourAssignment& a : interfaceColours())
        if (QObject* control = byName(a.control))
            applyColour(control, colourRoleKey(a.role), qcolor(a.rgb));
    for (std::string_view name : OwnBackgroundControls)
        if (auto* w = qobject_cast<QWidget*>(byName(name)))
            w->setAutoFillBackground(true);
    for (std::string_view name : RaisedControls)
        if (auto* w = qobject_cast<QWidget*>(byName(name)))
            w->raise();
}

void WindowDisplay::TabloBtnStationCreate() {
    for (size_t i = 0; i < ProgramButtons.size(); ++i) {
        // programButtons_[i] keeps the button named ProgramButtons[i]; every button starts
        // disabled with the common end colour.
        ctl::TzGradBtn* button = window_.control<ctl::TzGradBtn>(qname(ProgramButtons[i]));
        programButtons_[i] = button;
        button->setEnabled(false);
        button->SetEndColor(qcolor(ProgramButtonEndColour));
    }
}

void ChangeCouleurLedCyan(ImageLed& led) {
    // The face is set first, then the tag that toggleImageLed gives for that face and the current
    // tag.
    led.setFace(LedBackground::Cyan);
    led.setTag(toggleImageLed(LedBackground::Cyan, led.tag()).tag);
}

void ChangeCouleurLedSky(ImageLed& led) {
    led.setFace(LedBackground::Sky);
    led.setTag(toggleImageLed(LedBackground::Sky, led.tag()).tag);
}

// VK_VERSION_TEXT must be defined when the program is built.
QString programVersion() { return QStringLiteral(VK_VERSION_TEXT); }

}  // namespace app

void TfrmMain::SetAffichage() {
    // Does nothing until the display object exists.
    if (display)
        display->SetAffichage();
}

app::WindowDumpState TfrmMain::dumpState() const {
    app::WindowDumpState state;
    state.displayMode = DisplayMode;
    const auto itemText = [](app::RadioGroup* group) {
        const QStringList items = group->items();
        const int i = group->itemIndex();
        // A group showing no item, or an out-of-range one, gives an empty text in the dump.
        return i >= 0 && i < items.size() ? items[i] : QString();
    };
    state.zoom = itemText(PanelDecodage->RgAffichage());
    state.format = itemText(PanelDecodage->RgFormat());
    state.expert = PanelQuit->ExpertOnOff()->isOn();
    return state;
}
