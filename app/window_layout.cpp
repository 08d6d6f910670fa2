/*
 * Computes the main window's layout as plain values, with no widget touched. Design rectangles
 * come from the built-in control inventory and the picture size from the chosen format or the
 * decoded size texts. computeLayout turns a LayoutInput into panel rectangles, a client size, a
 * border style and a window position, which bringOntoScreen keeps reachable. The mode steps return
 * a new ModeState with flags telling the caller whether to lay out and redraw the trace, and the
 * panel steps return new PanelPlace or LogPanels values. The caller carries lastClientWidth and
 * lastClientHeight from each result into the next input.
 */
#include "app/window_layout.h"

#include "app/control_inventory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {

namespace {

constexpr int DesignFrameWidth = 412;  // CadreEcran's design width: the "x1" scale is 1
// The default picture size, which is also what an unreadable or zero decoded size text falls back
// to.
constexpr int DefaultVideoWidth = 720;
constexpr int DefaultVideoHeight = 540;

// Delphi's Round: to the nearest, ties to even.
int roundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// A divisor kept at least 1, so a screen or panel too small for the layout cannot divide by zero.
int atLeastOne(int value) { return std::max(value, 1); }

// Gives an empty QRect when the inventory lacks the name or its geometry; a missing left or top
// counts as 0.
QRect designRect(std::string_view name) {
    const ControlSpec* spec = builtInControlInventory().find(name);
    if (!spec || !spec->geometry)
        return {};
    const ControlGeometry& g = *spec->geometry;
    return QRect(g.left.value_or(0), g.top.value_or(0), g.width, g.height);
}

// The decoded size text as the layout takes it: a number kept to 16 bits; 0 and a text that is
// not a number give the default.
uint16_t sizeFromText(const QString& text, uint16_t fallback) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // Only the low 16 bits are kept: "800" gives 800, "70000" gives 4464, "-1" gives 65535, and
    // "65536" gives 0, which then gives the fallback.
    const auto bits = ok ? static_cast<uint16_t>(static_cast<uint64_t>(value)) : uint16_t{0};
    return bits == 0 ? fallback : bits;
}

// For example, a wanted width of 1100 after a last width of 1070 gives BeforePanels, so the window
// grows before the panels move into the new room.
ResizeWhen resizeWhen(int wanted, int last) {
    if (wanted > last)
        return ResizeWhen::BeforePanels;
    if (wanted < last)
        return ResizeWhen::AfterPanels;
    return ResizeWhen::NotNeeded;
}

// Modes 1 and 2 give the whole screen to the video; mode 3 keeps the panels in a maximised window.
bool fullScreenVideo(uint8_t mode) { return mode == 1 || mode == 2; }

}  // namespace

LayoutPanels designPanels() {
    LayoutPanels p;
    p.tuner.rect = designRect("PanelCommandesTuner");
    p.settings.rect = designRect("PanelReglages");
    p.settings.visible = false;
    p.decoding.rect = designRect("PanelDecodage");
    p.instruments.rect = designRect("PanelInstruments");
    p.exit.rect = designRect("PanelQuit");
    // The video panel starts just right of the tuner panel, at the default 720 x 540.
    p.video.rect = QRect(p.tuner.rect.width(), 0, DefaultVideoWidth, DefaultVideoHeight);
    return p;
}

QRect designVideoFrame() { return designRect("CadreEcran"); }

QString formatText(PictureFormat format) {
    switch (format) {
    case PictureFormat::Ratio4x3: return QStringLiteral("4/3");
    case PictureFormat::Ratio16x9: return QStringLiteral("16/9");
    case PictureFormat::Square: return QStringLiteral("1/1");
    case PictureFormat::Auto: break;
    }
    return QStringLiteral("?");
}

std::optional<PictureFormat> detectedFormat(int width, int height) {
    if (height <= 0)
        return std::nullopt;
    // For example, 720 x 540 gives 133 (4/3) and 1024 x 576 gives 178 (16/9). Ratios from 151 to
    // 169, and those below 120, fall through to Square.
    const int ratio = roundEven(width * 100.0 / height);
    if (ratio >= 120 && ratio <= 150)
        return PictureFormat::Ratio4x3;
    if (ratio >= 170)
        return PictureFormat::Ratio16x9;
    return PictureFormat::Square;
}

// 4/3 and 16/9 ignore the decoded texts and derive the width from a height of 540: (2160+1)/3 =
// 720 and (8640+1)/9 = 960.
QSize pictureSize(PictureFormat format, const QString& widthText, const QString& heightText) {
    const int height = DefaultVideoHeight;
    switch (format) {
    case PictureFormat::Square:
    case PictureFormat::Auto:
        return QSize(sizeFromText(widthText, DefaultVideoWidth), sizeFromText(heightText, DefaultVideoHeight));
    case PictureFormat::Ratio4x3: return QSize((height * 4 + 1) / 3, height);
    case PictureFormat::Ratio16x9: return QSize((height * 16 + 1) / 9, height);
    }
    return QSize(DefaultVideoWidth, height);
}

LayoutResult computeLayout(const LayoutInput& in) {
    LayoutResult out;
    LayoutPanels p = in.panels;
    QPoint window = in.windowPos;
    if (window.y() < 0)
        window.setY(0);
    // The instrument row's width. It decides whether the video and the two side panels are wider
    // than the row below them.
    const int rowWidth = p.instruments.rect.width() + p.exit.rect.width();  // I
    // With CadreEcran at its design width of 412, this is 1.
    const double scaleX1 = double(DesignFrameWidth) / atLeastOne(in.videoFrame.width());
    const QSize picture = pictureSize(in.format, in.widthText, in.heightText);
    out.videoWidth = uint16_t(picture.width());
    out.videoHeight = uint16_t(picture.height());
    const int videoW = out.videoWidth;
    const int videoH = out.videoHeight;

    const QSize screen = in.screen;
    // What the frame adds to the client area; a change of border changes it at once.
    QSize frameExtent = in.windowSize - in.clientSize;
    // The largest client area that fits on the screen.
    auto capClient = [&](QSize wanted) {
        // Subtracts the frame's extent, so that the whole window, client area and border, fits on
        // the primary screen.
        return QSize(std::min(wanted.width(), screen.width() - frameExtent.width()),
                     std::min(wanted.height(), screen.height() - frameExtent.height()));
    };

    const int tunerW = p.tuner.rect.width();
    const int decodingW = p.decoding.rect.width();
    const int decodingH = p.decoding.rect.height();
    const int rowH = p.instruments.rect.height();
    QSize client;

    // Expert mode returns the window to its stored place and puts tuner, settings and decoding
    // panels side by side above the instrument row.
    if (in.expert) {
        window = QPoint(in.formLeftPos, in.formTopPos);
        client = capClient(QSize(tunerW + p.settings.rect.width() + decodingW + 1, decodingH + rowH + 1));
        p.decoding.rect.moveLeft(p.settings.rect.left() + p.settings.rect.width());
        p.instruments.rect.moveTo(0, decodingH);
        p.exit.rect.moveTo(p.instruments.rect.left() + p.instruments.rect.width(), p.instruments.rect.top());
        for (PanelPlace* shown : {&p.tuner, &p.decoding, &p.instruments, &p.settings, &p.exit})
            shown->visible = true;

        const QRect& frame = in.videoFrame;
        const int height = frame.height() - 5;
        // The video is drawn inside CadreEcran with the picture's aspect kept: a frame 305 high
        // gives a height of 300, and 720 x 540 then gives a width of 720 / (540/300) = 400.
        const int width = height > 0 ? roundEven(videoW / (double(videoH) / height)) : 0;
        p.video.rect = QRect(tunerW + frame.left() + (frame.width() - width) / 2, frame.top() + 1, width, height);
        // The loop above has just made the settings panel visible, so every expert layout asks for
        // the trace to be drawn again.
        out.redrawTrace = p.settings.visible;
    } else {
        double scale = 1;
        // Maxi sizes the video to the room left on the screen. Mode 3 gives the window its border
        // and leaves room for the side panels and the row; modes 1 and 2 use the whole screen
        // without a border.
        if (in.zoom == Zoom::Maxi) {
            window.setY(0);
            if (!in.dualScreenOn)
                window.setX(0);
            p.video.rect.moveTo(0, 0);
            QSize available = screen;
            if (in.displayMode == 3) {
                out.border = BorderStyle::Sizeable;
                // The current sizes may belong to a borderless window, so the stored border extent
                // is used instead.
                frameExtent = in.borderExtent;
                for (PanelPlace* shown : {&p.tuner, &p.decoding, &p.instruments, &p.exit})
                    shown->visible = true;
                available = QSize(screen.width() - frameExtent.width() - tunerW - decodingW,
                                  screen.height() - frameExtent.height() - rowH);
            } else {
                out.border = BorderStyle::None;
                frameExtent = QSize(0, 0);
                if (in.displayMode == 1) {
                    for (PanelPlace* hidden : {&p.tuner, &p.decoding, &p.instruments, &p.exit})
                        hidden->visible = false;
                } else if (in.displayMode == 2) {
                    for (PanelPlace* hidden : {&p.tuner, &p.decoding, &p.exit})
                        hidden->visible = false;
                    p.instruments.visible = true;
                }
            }
            // The settings panel belongs to expert mode alone.
            p.settings.visible = false;
            // The larger ratio makes the picture fit both ways: 720 x 540 on a 1920 x 1080 screen
            // gives max(0.375, 0.5) = 0.5, so 1440 x 1080.
            scale = std::max(double(videoW) / atLeastOne(available.width()),
                             double(videoH) / atLeastOne(available.height()));
        } else {
            window = QPoint(in.formLeftPos, in.formTopPos);
            // "x1" keeps the design scale. Adapt fits the video into the instrument width less the
            // tuner width and 8 pixels. A screen too narrow for tuner, video and decoding panels
            // then forces a smaller picture.
            scale = in.zoom == Zoom::X1 ? scaleX1 : double(videoW) / atLeastOne(p.instruments.rect.width() - tunerW - 8);
            if (screen.width() < tunerW + videoW + decodingW + 17)
                scale = double(videoW) / atLeastOne(screen.width() - tunerW - decodingW - 17);
            for (PanelPlace* shown : {&p.tuner, &p.decoding, &p.instruments, &p.exit})
                shown->visible = true;
            p.settings.visible = false;
        }

        const int height = roundEven(videoH / scale);
        const int width = roundEven(videoW / scale);
        const bool windowed = in.displayMode == 0 || in.displayMode == 4;
        // In a window, a picture shorter than the decoding panel is centred vertically beside it.
        const int top = height < decodingH && windowed ? (decodingH - height) / 2 : 0;
        int left = 0;
        if (fullScreenVideo(in.displayMode)) {
            left = (screen.width() - width) / 2;
        } else {
            const int room = rowWidth - tunerW - decodingW - 2;
            const int tunerRight = p.tuner.rect.left() + tunerW;
            // Otherwise the video sits right of the tuner, centred in the room the row leaves
            // between the tuner and decoding panels when it is narrower than that room.
            left = width < room ? tunerRight + (room - width) / 2 : tunerRight;
        }
        p.video.rect = QRect(left, top, width, height);

        // The row goes to the bottom of the screen in full-screen modes and under the video
        // otherwise, but never higher than the decoding panel's bottom.
        int rowTop = fullScreenVideo(in.displayMode) ? screen.height() - rowH : top + height;
        rowTop = std::max(rowTop, decodingH);
        const int needed = tunerW + width + decodingW;  // V
        int rowLeft = 0;
        // When tuner, video and decoding panels are wider than the row, the decoding panel moves
        // right of the video and the row is centred. Mode 2 centres the row under a video narrower
        // than the screen; the other modes centre it under the whole width.
        if (needed > rowWidth) {
            rowLeft = in.displayMode == 2 && width < screen.width()
                          ? (width - p.instruments.rect.width()) / 2 + left
                          : (needed - rowWidth) / 2;
            p.decoding.rect.moveLeft(left + width);
        }
        p.instruments.rect.moveTo(rowLeft, rowTop);
        p.exit.rect.moveTo(rowLeft + p.instruments.rect.width(), rowTop);
        // With the video narrower than the row, the decoding panel stands over the exit panel
        // (at its new place: its old one may be that of a wider picture).
        if (needed <= rowWidth)
            p.decoding.rect.moveLeft(p.exit.rect.left());

        client = fullScreenVideo(in.displayMode)
                     ? screen
                     : capClient(QSize(p.decoding.rect.left() + decodingW + 1, rowTop + rowH + 1));
        if (window.x() < 0)
            window.setX(0);
    }

    // The resize order follows the client size against the last one kept, so the panels never
    // stick out of the window in between.
    out.widthWhen = resizeWhen(client.width(), in.lastClientWidth);
    out.heightWhen = resizeWhen(client.height(), in.lastClientHeight);
    out.lastClientWidth = client.width();
    out.lastClientHeight = client.height();
    out.clientSize = client;
    out.panels = p;

    const QRect primary(QPoint(0, 0), screen);
    // With no screens listed, the primary screen at the origin stands for the desktop.
    const std::span<const QRect> screens = in.screens.empty() ? std::span<const QRect>(&primary, 1)
                                                              : std::span<const QRect>(in.screens);
    out.windowPos = bringOntoScreen(QRect(window, client + frameExtent), screens);

    out.formatText = formatText(in.format);
    // "auto" leaves the stored format text and index unset, so the last chosen format is kept;
    // other formats store their text and their item index.
    if (in.format != PictureFormat::Auto) {
        out.pictureFormatText = out.formatText;
        out.pictureFormatIndex = int(in.format);
    }
    return out;
}

QPoint bringOntoScreen(const QRect& frame, std::span<const QRect> screens) {
    if (screens.empty())
        return frame.topLeft();
    // A grip of the top edge (where the title bar is) big enough to take with the mouse.
    const int gripW = std::min(frame.width(), 40);
    // The grip is 40 x 20 pixels, or the frame's own size when that is smaller. The window stays
    // where it is if any one screen shows that much of its top edge.
    const int gripH = std::min(frame.height(), 20);
    const QRect topEdge(frame.topLeft(), QSize(frame.width(), std::max(gripH, 1)));
    for (const QRect& screen : screens) {
        const QRect seen = topEdge.intersected(screen);
        if (seen.width() >= gripW && seen.height() >= gripH)
            return frame.topLeft();
    }
    // Into the nearest screen, its top left kept on that screen.
    auto distance = [&](const QRect& screen) {
        const QPoint c = frame.center();
        const int dx = std::max({screen.left() - c.x(), 0, c.x() - screen.right()});
        const int dy = std::max({screen.top() - c.y(), 0, c.y() - screen.bottom()});
        // The squared distance from the frame's centre to a screen; it is 0 when the centre lies
        // on the screen.
        return double(dx) * dx + double(dy) * dy;
    };
    const QRect& nearest = *std::min_element(screens.begin(), screens.end(),
                                             [&](const QRect& a, const QRect& b) { return distance(a) < distance(b); });
    // The outer max is applied last, so a frame wider than the screen keeps its left edge on it.
    // For a frame 800 wide at x = -900 on a screen from 0 to 1919: max(0, min(-900, 1120)) = 0.
    const int x = std::max(nearest.left(), std::min(frame.left(), nearest.right() + 1 - frame.width()));
    const int y = std::max(nearest.top(), std::min(frame.top(), nearest.bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

// ---- Mode and zoom changes ----

ModeStep zoomChosen(ModeState state, Zoom zoom) {
    state.zoom = zoom;
    // Adapt always means mode 4 and "x1" mode 0. Maxi turns the windowed modes 0 and 4 into 3 and
    // keeps modes 1 to 3.
    switch (zoom) {
    case Zoom::Adapt: state.displayMode = 4; break;
    case Zoom::X1: state.displayMode = 0; break;
    case Zoom::Maxi:
        if (state.displayMode == 0 || state.displayMode == 4)
            state.displayMode = 3;
        break;
    }
    return {state, true, false};
}

bool formatChoiceLaysOut(PictureFormat format) { return format != PictureFormat::Auto; }

ModeStep expertToggled(ModeState state) {
    state.expert = !state.expert;
    return {state, true, true};
}

// Leaving expert mode always returns to a normal window at "x1". In Adapt zoom, a click enters
// expert mode rather than advancing the mode. Otherwise the mode advances 0→1→2→3→4, and from 5 on
// it wraps to 0; the zoom follows the new mode, Maxi for 1 to 3, Adapt for 4, "x1" for 0.
ModeStep videoPanelClicked(ModeState state) {
    if (state.expert) {
        state.expert = false;
        state.displayMode = 0;
        // Choosing "x1" runs the zoom handler when the item changes.
        if (state.zoom != Zoom::X1)
            state = zoomChosen(state, Zoom::X1).state;
        return {state, true, false};
    }
    if (state.zoom == Zoom::Adapt) {
        state.expert = true;
        return {state, true, true};
    }
    state.displayMode = uint8_t(state.displayMode + 1);
    Zoom zoom = state.zoom;
    if (state.displayMode >= 1 && state.displayMode <= 3) {
        zoom = Zoom::Maxi;
    } else if (state.displayMode == 4) {
        zoom = Zoom::Adapt;
    } else if (state.displayMode >= 5) {
        state.displayMode = 0;
        zoom = Zoom::X1;
    }
    if (zoom != state.zoom)
        state = zoomChosen(state, zoom).state;
    return {state, true, false};
}

// ---- Extra panels ----

PanelPlace extraPanelToggled(const PanelPlace& extra, const QRect& decoding, const QRect& instruments) {
    // The panel is placed again on every toggle, hiding included. With the decoding panel's left
    // at 800 and width 250, and an extra panel 200 x 100 above an instrument row at 600, the panel
    // goes to (850, 499).
    PanelPlace out = extra;
    out.rect.moveTo(decoding.left() + decoding.width() - extra.rect.width(),
                    instruments.top() - 1 - extra.rect.height());
    out.visible = !extra.visible;
    return out;
}

PanelPlace oscarPanelToggled(const PanelPlace& oscar) {
    PanelPlace out = oscar;
    out.visible = !oscar.visible;
    return out;
}

InfoStep infoChecked(LogPanels panels, bool checked, bool expert, const QRect& decoding) {
    InfoStep step;
    if (checked) {
        // The memo goes left of the decoding panel with a 1-pixel gap, 71 pixels below its top.
        panels.memo.rect.moveTo(decoding.left() - 1 - panels.memo.rect.width(), decoding.top() + 71);
        panels.memo.visible = true;
    } else {
        panels.memo.visible = false;
        panels.license.visible = false;
        // Hiding the log also hides the licence. Outside expert mode it asks for the trace to be
        // reset and drawn again.
        step.resetTracePassCount = !expert;
        step.redrawTrace = !expert;
    }
    step.panels = panels;
    return step;
}

LogPanels licenseClicked(LogPanels panels, bool infoChecked, const QRect& instruments) {
    // Close hides the licence and shows the memo again only while "info" is still checked.
    if (panels.license.visible) {
        panels.license.visible = false;
        if (infoChecked)
            panels.memo.visible = true;
        return panels;
    }
    QRect& license = panels.license.rect;
    const QRect& memo = panels.memo.rect;
    const int left = std::max(memo.left() + memo.width() - license.width(), 0);
    const int rowBottom = instruments.top() + instruments.height();
    // The licence is right-aligned with the memo but never left of 0, and raised when needed so
    // its bottom does not pass the instrument row's bottom.
    const int top = std::min(memo.top(), rowBottom - license.height());
    license.moveTo(left, top);
    panels.memo.visible = false;
    panels.license.visible = true;
    return panels;
}

}  // namespace app
