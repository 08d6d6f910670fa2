#pragma once
// The window's display: its layout for the display mode, zoom, format and expert switch applied
// to the panels; the handlers of those controls, of the video-panel click and of the keys; the
// log and licence panels; the captions and title; the colour scheme, the image LEDs and the
// program-button table. The geometry itself is computed in app/window_layout.

#include "app/captions.h"
#include "app/window_layout.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class TfrmMain;

namespace ctl {
class TzGradBtn;
}

namespace app {

class ImageLed;

// What the layout keeps between runs; the settings load and the measurement pass set the window
// position to return to.
struct DisplayState {
    int FormTopPos = 0;
    int FormLeftPos = 0;
    int LastClientWidth = 1070;
    int LastClientHeight = 730;
    bool DualScreenOn = false;  // full-screen layouts keep the window's left edge
    QString PictureFormatText;  // the format last chosen; empty until one is
    int PictureFormatIndex = -1;
    uint16_t VideoWidth = 720;  // the picture size the layout used
    uint16_t VideoHeight = 540;
};

// What the layout asks of the carrier-offset trace (the window's quality displays and measurement
// pass by default).
class DisplayHooks {
public:
    virtual ~DisplayHooks() = default;
    virtual void redrawCarrierTrace() = 0;
    virtual void resetTracePassCount() = 0;
};

class WindowDisplay : public QObject {
    Q_OBJECT
public:
    WindowDisplay(TfrmMain& window, DisplayState& state);
    ~WindowDisplay() override;
    // Null: the window's own trace and pass counter.
    void setHooks(DisplayHooks* hooks);

    // Lays the window out (SetAffichage).
    void SetAffichage();

    // Handlers of "Zoom", "Format", the expert switch, the video panel and Esc, Ctrl+A and Ctrl+Q,
    // "info", "License" and "Close".
    void BtnAffichageChange();
    void PresetAffichage();
    void ExpertOnOffClick();
    void ChangeFormatAffichage();
    // True when the key was one of the window's own.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void VoirInfos();
    void SeeLicenseBtnClick();

    // The measurement pass's part: the window's place kept while it is a normal, adapted or expert
    // window; the format of the decoded picture chosen while FormatTxt shows "?".
    void keepWindowPosition();
    void detectPictureFormat();

    // The captions of the language routine in `language`, and the title by board.
    void LangueChange(Language language);
    // The English captions and the title: what every settings load runs.
    void LangueChangeGB() { LangueChange(Language::English); }
    // The colour scheme, once at start-up.
    void initInterfaceColor();
    // The six program buttons: disabled, grey end colour.
    void TabloBtnStationCreate();
    const std::array<ctl::TzGradBtn*, 6>& programButtons() const { return programButtons_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LayoutInput layoutInput() const;
    void apply(const LayoutResult& result);
    void setModeState(const ModeState& state);
    ModeState modeState() const;

    TfrmMain& window_;
    DisplayState& state_;
    std::unique_ptr<DisplayHooks> windowHooks_;
    DisplayHooks* hooks_;
    std::array<ctl::TzGradBtn*, 6> programButtons_{};
    // What a sizeable border adds to the client area, measured while the window has one.
    QSize borderExtent_{0, 0};  // none until a bordered window shows one
    // Set while a step sets several controls whose handlers would each lay the window out.
    bool settingModes_ = false;
};

// ChangeCouleurLedCyan and ChangeCouleurLedSky: an image LED between its green (Tag 1) and red
// (Tag 0) picture on a cyan or sky-blue face.
void ChangeCouleurLedCyan(ImageLed& led);
void ChangeCouleurLedSky(ImageLed& led);

// The program's version text, as the title shows it.
QString programVersion();

}  // namespace app
