#pragma once
// The main window's layout as a computation: where the window, its large panels and the video
// panel go for a display mode, a zoom, a picture format and the expert switch; and the small
// state steps of the keys, the video-panel click and the log and licence panels. Nothing here
// touches a widget: the window reads its current geometry into a LayoutInput and applies the
// LayoutResult.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace app {

// Items of RgAffichage ("Zoom") and RgFormat ("Format"), in their order.
enum class Zoom : uint8_t { Adapt = 0, X1 = 1, Maxi = 2 };
enum class PictureFormat : uint8_t { Ratio4x3 = 0, Ratio16x9 = 1, Square = 2, Auto = 3 };

// DisplayMode: 0 normal window, 1 full-screen video, 2 full-screen video with the instrument
// row, 3 maximised window with the panels, 4 adapted window.
constexpr uint8_t DisplayModeCount = 5;

struct PanelPlace {
    QRect rect;  // in the window's client area
    bool visible = true;
    bool operator==(const PanelPlace&) const = default;
};

// The large panels and the video panel.
struct LayoutPanels {
    PanelPlace tuner;        // PanelCommandesTuner
    PanelPlace settings;     // PanelReglages
    PanelPlace decoding;     // PanelDecodage
    PanelPlace instruments;  // PanelInstruments
    PanelPlace exit;         // PanelQuit
    PanelPlace video;        // pnlVideo
    bool operator==(const LayoutPanels&) const = default;
};

// The panels at their design places: a client area of 1070 x 730.
LayoutPanels designPanels();
// CadreEcran at its design size, in PanelReglages.
QRect designVideoFrame();

struct LayoutInput {
    uint8_t displayMode = 0;
    Zoom zoom = Zoom::X1;
    PictureFormat format = PictureFormat::Auto;
    bool expert = false;
    QString widthText;   // largeurTxt: the decoded picture's width
    QString heightText;  // hauteurTxt
    LayoutPanels panels = designPanels();
    QRect videoFrame = designVideoFrame();  // CadreEcran, in PanelReglages

    QPoint windowPos;  // the frame's top left
    QSize windowSize;  // frame size
    QSize clientSize;
    // What a sizeable border adds to the client size; used when the layout gives the window
    // its border back (mode 3), since the current sizes may be those of a borderless window.
    QSize borderExtent;
    QSize screen;  // the primary screen
    // Every screen's rectangle in desktop coordinates; empty: the primary screen alone.
    std::vector<QRect> screens;

    int formTopPos = 0;
    int formLeftPos = 0;
    bool dualScreenOn = false;
    int lastClientWidth = 1070;
    int lastClientHeight = 730;
};

enum class BorderStyle : uint8_t { Unchanged, Sizeable, None };

// When a client dimension is set relative to placing the panels: before when it grows, after
// when it shrinks, so the panels never stick out of the window in between.
enum class ResizeWhen : uint8_t { NotNeeded, BeforePanels, AfterPanels };

struct LayoutResult {
    uint16_t videoWidth = 0;  // VideoWidth, VideoHeight
    uint16_t videoHeight = 0;
    QPoint windowPos;
    QSize clientSize;
    BorderStyle border = BorderStyle::Unchanged;
    LayoutPanels panels;
    ResizeWhen widthWhen = ResizeWhen::NotNeeded;
    ResizeWhen heightWhen = ResizeWhen::NotNeeded;
    int lastClientWidth = 0;  // the values to keep for the next layout
    int lastClientHeight = 0;
    QString formatText;  // FormatTxt
    // PictureFormatText and PictureFormatIndex; unchanged (empty) for "auto".
    std::optional<QString> pictureFormatText;
    std::optional<int> pictureFormatIndex;
    bool redrawTrace = false;  // the carrier-offset trace is drawn again
};

// VideoWidth and VideoHeight for a format and the decoded size texts.
QSize pictureSize(PictureFormat format, const QString& widthText, const QString& heightText);

// SetAffichage.
LayoutResult computeLayout(const LayoutInput& in);

// Where a window of `frame` goes so that an operator can reach it: unchanged when a grip of its
// top edge lies on one of `screens`, else moved into the screen nearest to it.
QPoint bringOntoScreen(const QRect& frame, std::span<const QRect> screens);

// The format a decoded picture of this size shows: 4/3 for a width-to-height ratio (x 100, rounded)
// of 120 to 150, 16/9 from 170, 1/1 otherwise; none for a picture without height.
std::optional<PictureFormat> detectedFormat(int width, int height);

// The text a format item writes into FormatTxt.
QString formatText(PictureFormat format);

// ---- Mode and zoom changes ----

struct ModeState {
    uint8_t displayMode = 0;
    Zoom zoom = Zoom::X1;
    bool expert = false;
    bool operator==(const ModeState&) const = default;
};

struct ModeStep {
    ModeState state;
    bool layout = false;       // SetAffichage runs
    bool redrawTrace = false;  // the carrier-offset trace is drawn again after the layout
};

// Click on "Zoom" (BtnAffichageChange) with the newly chosen item.
ModeStep zoomChosen(ModeState state, Zoom zoom);
// Click on "Format" (PresetAffichage): "auto" only writes "?" into FormatTxt.
bool formatChoiceLaysOut(PictureFormat format);
// The expert switch (ExpertOnOffClick).
ModeStep expertToggled(ModeState state);
// Click on the video panel, or Esc (ChangeFormatAffichage).
ModeStep videoPanelClicked(ModeState state);

// ---- Extra panels ----

// Ctrl+A: ExtraPanel with its right edge on the decoding panel's and its bottom 1 pixel above
// the instrument row; its visibility toggles.
PanelPlace extraPanelToggled(const PanelPlace& extra, const QRect& decoding, const QRect& instruments);
// Ctrl+Q: OscarPanel's visibility toggles.
PanelPlace oscarPanelToggled(const PanelPlace& oscar);

struct LogPanels {
    PanelPlace memo;     // PanelMemo1
    PanelPlace license;  // LicensePanel
    bool operator==(const LogPanels&) const = default;
};

struct InfoStep {
    LogPanels panels;
    bool resetTracePassCount = false;  // TracePassCount := 0
    bool redrawTrace = false;
};

// "info" (VoirInfos) after its check changed to `checked`.
InfoStep infoChecked(LogPanels panels, bool checked, bool expert, const QRect& decoding);
// "License" and "Close" (SeeLicenseBtnClick).
LogPanels licenseClicked(LogPanels panels, bool infoChecked, const QRect& instruments);

}  // namespace app
