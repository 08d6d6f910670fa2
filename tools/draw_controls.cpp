// Draws the window's own controls in their main states into PNG files, one sheet per
// control family, so that their look can be checked without running the program.
// Usage: varkendale-draw-controls <folder>

#include "controls/comp_canvas.h"
#include "controls/led.h"
#include "controls/led_bar_graph.h"
#include "controls/rocker_switch.h"
#include "controls/two_beam_scope.h"
#include "draw_controls/buttons_bitmaps_panels.h"
#include "draw_controls/sheet.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using drawing::Cell;
using drawing::saveSheet;

// Builds three I/Q and noise style scopes and saves them as scope.png: one fed with 200 samples on
// a single beam, one fed on both beams, and one grabbed as made with only its grid turned off.
void drawScopes(const QDir& folder) {
    std::vector<Cell> cells;
    {
        ctl::TzScope iq;  // the I/Q scope: beam 1 fuchsia, grid every 25 up to 250
        iq.resize(200, 100);
        iq.SetBeam1Color(QColor(ctl::clFuchsia));
        iq.SetMax(250);
        iq.SetGridYstep(25);
        iq.SetAutoPush(true);
        // Each value is a sine of amplitude 90 about 125 plus a sawtooth (i * 37) % 11 - 5 in
        // -5..5, so samples stay within 30..220 under Max 250. At i = 0: 125 + 0 + 0 - 5 = 120.
        // Unlike the noise scope, no Push() follows each sample, since this scope is set to
        // auto-push.
        for (int i = 0; i < 200; ++i)
            iq.SetChannel1(125 + int(90 * std::sin(i / 9.0)) + (i * 37) % 11 - 5);
        cells.push_back({"I/Q, Max 250", iq.grab().toImage()});
    }
    {
        ctl::TzScope noise;  // the noise scope: two beams up to 560
        noise.resize(200, 100);
        noise.SetBeam1Color(QColor(ctl::clYellow));
        noise.SetBeam2Color(QColor(ctl::clAqua));
        noise.SetShowBeam2(true);
        noise.SetMax(560);
        noise.SetGridXstep(8);
        noise.SetGridYstep(56);
        for (int i = 0; i < 200; ++i) {
            // Channel 1 is 300 plus (i * 53) % 40 (0..39), and jumps by 120 once i passes 120, so
            // it reads 300..339 and then 420..459, under Max 560. Channel 2 swings 90..210 about
            // 150. Push() then takes both channels as one sample.
            noise.SetChannel1(300 + (i * 53) % 40 + (i > 120 ? 120 : 0));
            noise.SetChannel2(150 + int(60 * std::cos(i / 15.0)));
            noise.Push();
        }
        cells.push_back({"noise, two beams", noise.grab().toImage()});
    }
    {
        ctl::TzScope bare;
        // Grabbed at its default size with no samples, so the cell shows a scope as freshly made.
        bare.SetShowGrid(false);
        cells.push_back({"new, no grid", bare.grab().toImage()});
    }
    saveSheet(folder, "scope.png", cells, 2, 3);
}

void drawLeds(const QDir& folder) {
    std::vector<Cell> cells;
    QWidget parent;
    // The LEDs are made children of this parent so they pick up its style sheet background rather
    // than the default one.
    parent.setStyleSheet("background: rgb(192, 220, 192)");
    const struct {
        ctl::LedStyleType style;
        const char* name;
    } styles[] = {{ctl::lstRound, "round"}, {ctl::lstSquare, "square"}, {ctl::lstSimpleRound, "simple"}};
    // 3 styles, 4 colours and on/off give 24 cells in the order style, colour, state. The label
    // names only style and state, so each label repeats for red, green, yellow and cyan in that
    // order.
    for (const auto& s : styles)
        for (ctl::LedColorType colour : {ctl::lctRed, ctl::lctGreen, ctl::lctyellow, ctl::lctCyan})
            for (bool lit : {true, false}) {
                ctl::TzLed led(&parent);
                led.resize(25, 25);
                led.SetLedStyle(s.style);
                led.SetLEDColor(colour);
                // The LED's own SetEnabled takes the loop's lit flag, which the label shows as on
                // or off. It is a different call from QWidget::setEnabled.
                led.SetEnabled(lit);
                cells.push_back({QString("%1 %2").arg(s.name, lit ? "on" : "off"), led.grab().toImage()});
            }
    for (bool lit : {true, false}) {
        ctl::TzLed led(&parent);
        led.resize(21, 21);
        led.SetSteelLook(true);
        led.SetLEDColor(ctl::lctGreen);
        led.SetEnabled(lit);
        cells.push_back({QString("steel %1").arg(lit ? "on" : "off"), led.grab().toImage()});
    }
    {
        ctl::TzLed big(&parent);
        big.resize(102, 102);
        big.SetLEDColor(ctl::lctBlue);
        big.SetEnabled(true);
        cells.push_back({"102 x 102 on", big.grab().toImage(), 1});
    }
    saveSheet(folder, "led.png", cells, 4, 8);
}

void drawBarGraphs(const QDir& folder) {
    std::vector<Cell> cells;
    for (int level : {0, 25, 50, 75, 100}) {
        ctl::TzcSpectrum bars;
        bars.resize(120, 80);
        bars.SetNumberOfChannels(10);
        // Channels are numbered from 1. Channel c gets level * c / 10 in integer division, so at
        // level 75 the bars read 7, 15, 22, 30 and so on up to 75.
        for (int c = 1; c <= 10; ++c)
            bars.SetChannel(c, level * c / 10);
        cells.push_back({QString("up to %1").arg(level), bars.grab().toImage()});
    }
    {
        ctl::TzcSpectrum plain;
        plain.resize(120, 80);
        plain.SetNumberOfChannels(10);
        plain.SetUseLed(false);
        plain.SetUseSep(false);
        for (int c = 1; c <= 10; ++c)
            plain.SetChannel(c, c * 9);
        cells.push_back({"no LEDs, no gaps", plain.grab().toImage()});
    }
    // The equaliser taps: positive parts up from 0..64, negative parts down from -64..0.
    const int taps[8] = {3, -12, 40, 64, -64, 20, -30, 0};
    ctl::TzcSpectrum up, down;
    for (ctl::TzcSpectrum* g : {&up, &down}) {
        g->resize(63, 35);
        g->SetNumberOfChannels(8);
        g->SetTopSize(0);
    }
    up.SetMax(64);
    down.SetMin(-64);
    down.SetMax(0);
    down.SetBarColor(QColor(ctl::clGreen));
    down.SetBarOffColor(QColor(ctl::clLime));
    // Each tap lands in exactly one graph and reads 0 in the other: 40 gives up 40 and down 0,
    // while -12 gives up 0 and down -12. A tap of 0 goes to down as 0.
    for (int k = 0; k < 8; ++k) {
        up.SetChannel(k + 1, taps[k] > 0 ? taps[k] : 0);
        down.SetChannel(k + 1, taps[k] > 0 ? 0 : taps[k]);
    }
    cells.push_back({"taps +", up.grab().toImage()});
    cells.push_back({"taps -", down.grab().toImage()});
    saveSheet(folder, "led_bar_graph.png", cells, 2, 4);
}

void drawRockerSwitches(const QDir& folder) {
    std::vector<Cell> cells;
    // Each switch is a fresh TzcLightOnOff captioned "XMLdata", changed by the lambda, grabbed and
    // destroyed when the call returns. No setting carries over from one cell to the next.
    auto add = [&](const QString& label, const std::function<void(ctl::TzcLightOnOff&)>& setUp) {
        ctl::TzcLightOnOff sw;
        sw.SetCaption("XMLdata");
        setUp(sw);
        cells.push_back({label, sw.grab().toImage()});
    };
    add("off", [](ctl::TzcLightOnOff&) {});
    add("on", [](ctl::TzcLightOnOff& s) { s.SetSwitchOn(true); });
    add("disabled", [](ctl::TzcLightOnOff& s) { s.setEnabled(false); });
    add("silver on white, on", [](ctl::TzcLightOnOff& s) {
        s.SetColor(QColor(ctl::clSilver));
        s.SetBackColor(QColor(ctl::clWhite));
        s.SetSwitchOn(true);
    });
    add("steel, off", [](ctl::TzcLightOnOff& s) { s.SetSteelLook(true); });
    add("size 2, on", [](ctl::TzcLightOnOff& s) {
        s.SetSize(2);
        s.SetSwitchOn(true);
    });
    add("size 3, off", [](ctl::TzcLightOnOff& s) { s.SetSize(3); });
    add("size 3, on", [](ctl::TzcLightOnOff& s) {
        s.SetSize(3);
        s.SetSwitchOn(true);
    });
    add("caption right, on", [](ctl::TzcLightOnOff& s) {
        // The switch is widened to 100 x 45 so the caption has room beside the glyph. With the
        // glyph aligned left, the label calls this caption right.
        s.resize(100, 45);
        s.SetGlyphAlign(ctl::zcgp_Left);
        s.SetSwitchOn(true);
    });
    add("caption left, off", [](ctl::TzcLightOnOff& s) {
        s.resize(100, 45);
        s.SetGlyphAlign(ctl::zcgp_Right);
    });
    add("caption above, on", [](ctl::TzcLightOnOff& s) {
        s.SetGlyphAlign(ctl::zcgp_Bottom);
        s.SetSwitchOn(true);
    });
    saveSheet(folder, "rocker_switch.png", cells, 3, 6);
}

void drawCompCanvas(const QDir& folder) {
    // A constellation drawn onto a plain panel from outside its paint cycle.
    QFrame panel;
    panel.resize(121, 121);
    panel.setStyleSheet("background: black");
    ctl::TzCompCanvas canvas;
    canvas.SetControlComponent(&panel);
    canvas.StartPaint();
    ctl::TCanvas* c = canvas.Canvas();
    // Drawing stays inside a 119 square in the 121 x 121 panel. The axes cross at 59, and the
    // ellipse spans W / 10 = 11 to W * 9 / 10 = 107, a 96 x 96 box.
    const int W = 119, H = 119;
    c->fillRect(0, 0, W, H, Qt::black);
    c->setPen(ctl::clGreen);
    c->drawLine(0, H / 2, W, H / 2);
    c->drawLine(W / 2, 0, W / 2, H);
    c->drawEllipse(QRect(W / 10, H / 10, W * 9 / 10 - W / 10, H * 9 / 10 - H / 10));
    for (int i = 0; i < 512; ++i) {
        // i % 4 picks left or right and i % 2 picks up or down, giving four clusters 30 out from
        // the centre. Scatter of -6..6 in x and -5..5 in y is added. At i = 0: qx = -30 + 0 - 6 =
        // -36 and qy = 30 + 0 - 5 = 25, so the pixel lands at (23, 84).
        const int qx = (i % 4 < 2 ? -30 : 30) + (i * 7919) % 13 - 6;
        const int qy = (i % 2 ? -30 : 30) + (i * 104729) % 11 - 5;
        c->SetPixel(W / 2 + qx, H / 2 + qy, QColor(ctl::clYellow));
    }
    // EndPaint comes before the grab, so the panel image holds everything drawn between StartPaint
    // and here.
    canvas.EndPaint();
    saveSheet(folder, "comp_canvas.png", {{"constellation", panel.grab().toImage()}}, 2, 1);
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the tool run with no display. A platform already named in the
    // environment is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A fixed font keeps the caption sizes on the sheets independent of the system's default font.
    QApplication::setFont(QFont("DejaVu Sans", 8));
    // QApplication strips the Qt arguments it recognises from argc/argv, so this checks only the
    // arguments left after that, after the application exists.
    if (argc != 2) {
        std::fprintf(stderr, "usage: varkendale-draw-controls <folder>\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") makes the folder and any missing parents. Failure exits with 1, while bad usage
    // exits with 2.
    if (!folder.mkpath(".")) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    // Each call writes its own PNG into the folder. The first five are drawn in this file, the
    // rest in drawing::.
    drawScopes(folder);
    drawLeds(folder);
    drawBarGraphs(folder);
    drawRockerSwitches(folder);
    drawCompCanvas(folder);
    drawing::drawGradientButtons(folder);
    drawing::drawBitmapControls(folder);
    drawing::drawFastBitmaps(folder);
    drawing::drawMovablePanels(folder);
    drawing::drawCheckBoxes(folder);
    drawing::drawFramedMemos(folder);
    return 0;
}
