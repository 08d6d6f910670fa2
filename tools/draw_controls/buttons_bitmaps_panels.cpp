/*
 * Draws sheets of gradient buttons, bitmap controls, fast bitmaps, movable panels, check boxes and
 * framed memos, each family into its own PNG through saveSheet. Every function makes one control
 * per state, lets a set-up lambda change its properties or send it events, grabs its image into a
 * labelled cell, and drops the control before the next. Buttons, check boxes and memos sit in a
 * Stage, a shown and activated top-level window, and reach their focus and hover looks through
 * Stage::focus and unfocus and events sent straight to them. Bitmap and fast bitmap cells all
 * start from the same generated sample picture, so their filters can be compared side by side.
 */
#include "buttons_bitmaps_panels.h"
#include "sheet.h"

#include "controls/bitmap_control.h"
#include "controls/fast_bitmap.h"
#include "controls/flat_check_box.h"
#include "controls/framed_memo.h"
#include "controls/gradient_button.h"
#include "controls/movable_panel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <functional>

namespace {

using drawing::Cell;
using drawing::saveSheet;

// A shown, active window holding the controls drawn, so that focus states can be drawn.
class Stage {
public:
    // Events are processed here so the show and activation take effect before the first control
    // asks for focus.
    Stage() {
        fWindow.setGeometry(600, 400, 420, 300);  // away from the pointer, which would hover
        fWindow.setStyleSheet(QString());
        fWindow.show();
        fWindow.activateWindow();
        QApplication::processEvents();
    }
    QWidget* window() { return &fWindow; }
    // Gives the control the focus (and takes it from every other).
    void focus(QWidget* w) {
        // A hidden widget does not take the focus, so the control is shown first. Processing
        // events afterwards delivers the focus change before the caller grabs the control.
        w->show();
        fWindow.activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    void unfocus() {
        // Clears the focus of whichever widget holds it application-wide, then flushes the
        // resulting events so the next grab draws no focus.
        if (QWidget* f = QApplication::focusWidget())
            f->clearFocus();
        QApplication::processEvents();
    }

private:
    QWidget fWindow;
};

void sendEnter(QWidget* w) {
    // The event is sent straight to the control at local (2, 2), with the matching global point,
    // without moving the real pointer. Only the control's own enter handling sees it.
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(w, &e);
}

void sendPress(QWidget* w, QPoint pos) {
    // A left-button press with no release following, so the control stays pressed when it is
    // grabbed.
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A picture to work on: colour bars over a grey ramp, a yellow disc and a white (key
// colour) corner.
QImage samplePicture(int w = 96, int h = 64) {
    // For the default 96 x 64, the bars over the top half and the ramp over the bottom half paint
    // every pixel of the RGB32 image.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    const QColor bars[] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRect(i * w / 6, 0, w / 6 + 1, h / 2), bars[i]);
    for (int x = 0; x < w; ++x)
        p.fillRect(QRect(x, h / 2, 1, h / 2), QColor::fromHsv(0, 0, 255 * x / (w - 1)));
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 200, 0));
    p.setPen(QPen(Qt::black, 2));
    // For 96 x 64 the disc is centred at (48, 32) with radius 16, drawn over both the bars and the
    // ramp.
    p.drawEllipse(QPoint(w / 2, h / 2), h / 4, h / 4);
    // A 12 x 12 white square in the bottom-left corner, over the dark end of the ramp.
    p.fillRect(QRect(0, h - 12, 12, 12), Qt::white);
    return img;
}

}  // namespace

namespace drawing {

// Each button is a child of the stage window, captioned "Search" and shaded white to medium grey
// before its own set-up. It is deleted after its grab, so only one button exists at a time.
void drawGradientButtons(const QDir& folder) {
    Stage stage;
    std::vector<Cell> cells;
    auto add = [&](const QString& label, const std::function<void(ctl::TzGradBtn&)>& setUp, bool focus = false) {
        auto* b = new ctl::TzGradBtn(stage.window());
        b->SetCaption("Search");
        b->SetColor(QColor(ctl::clWhite));
        b->SetEndColor(QColor(ctl::clMedGray));
        setUp(*b);
        // Cells not meant to be focused clear the focus explicitly, so only the cells that ask for
        // it are drawn focused.
        if (focus)
            stage.focus(b);
        else
            stage.unfocus();
        cells.push_back({label, b->grab().toImage()});
        stage.unfocus();
        delete b;
    };
    add("window look (white-med grey)", [](ctl::TzGradBtn& b) { b.SetDefaultLook(ctl::dlNone); });
    // No SetDefaultLook call is made, so this cell shows the look the button starts with, unlike
    // the cells that set dlNone.
    add("dlBold, focused", [](ctl::TzGradBtn&) {}, true);
    add("ShowFocus off, focused", [](ctl::TzGradBtn& b) { b.SetShowFocus(false); b.SetDefaultLook(ctl::dlNone); },
        true);
    add("pressed", [](ctl::TzGradBtn& b) {
        b.SetDefaultLook(ctl::dlNone);
        // The press is sent during set-up, before the focus step and the grab.
        sendPress(&b, QPoint(10, 10));
    });
    add("disabled (engraved)", [](ctl::TzGradBtn& b) {
        b.SetDefaultLook(ctl::dlNone);
        b.setEnabled(false);
    });
    add("Default, dlBold", [](ctl::TzGradBtn& b) { b.SetDefault(true); });
    add("Default, dlFrame", [](ctl::TzGradBtn& b) {
        b.SetDefaultLook(ctl::dlFrame);
        b.SetDefault(true);
    });
    add("dlFrame, focused", [](ctl::TzGradBtn& b) { b.SetDefaultLook(ctl::dlFrame); }, true);
    add("Flat, not hovered", [](ctl::TzGradBtn& b) {
        // The probe is made to report no control under the pointer, so the flat button is grabbed
        // as not hovered whatever the real pointer does.
        ctl::SetControlUnderCursorProbe([] { return nullptr; });
        b.SetFlat(true);
    });
    add("Flat, hovered", [](ctl::TzGradBtn& b) {
        b.SetFlat(true);
        // The probe names this button only while the enter event is delivered, and is reset to
        // nullptr before any later cell runs.
        ctl::SetControlUnderCursorProbe([&b] { return &b; });
        sendEnter(&b);
        ctl::SetControlUnderCursorProbe(nullptr);
    });
    add("program: sky blue", [](ctl::TzGradBtn& b) {
        b.SetCaption("BBC ONE");
        b.SetEndColor(QColor(ctl::clSkyBlue));
    });
    add("program: money green", [](ctl::TzGradBtn& b) {
        b.SetCaption("QO-100 Beacon");
        b.SetEndColor(QColor(ctl::clMoneyGreen));
    });
    add("program: green", [](ctl::TzGradBtn& b) {
        b.SetCaption("H265 test");
        b.SetEndColor(QColor(ctl::clGreen));
    });
    add("cream - lime", [](ctl::TzGradBtn& b) {
        b.SetColor(QColor(ctl::clCream));
        b.SetEndColor(QColor(ctl::clLime));
    });
    add("gHorz", [](ctl::TzGradBtn& b) {
        b.SetFillType(ctl::gHorz);
        b.SetEndColor(QColor(ctl::clSkyBlue));
    });
    add("gCenter", [](ctl::TzGradBtn& b) {
        b.SetFillType(ctl::gCenter);
        b.SetColor(QColor(ctl::clNavy));
        b.SetEndColor(QColor(ctl::clAqua));
        b.SetFontColor(QColor(ctl::clWhite));
    });
    add("gDiagLeft (no fill)", [](ctl::TzGradBtn& b) { b.SetFillType(ctl::gDiagLeft); });
    add("Color = EndColor", [](ctl::TzGradBtn& b) { b.SetEndColor(QColor(ctl::clWhite)); });
    add("5 bands", [](ctl::TzGradBtn& b) {
        b.SetBands(5);
        b.SetColor(QColor(ctl::clYellow));
        b.SetEndColor(QColor(ctl::clRed));
    });
    add("left, top", [](ctl::TzGradBtn& b) {
        b.SetAlignment(ctl::taLeftJustify);
        b.SetHorzAlign(ctl::zbha_Top);
    });
    add("right, bottom", [](ctl::TzGradBtn& b) {
        b.SetAlignment(ctl::taRightJustify);
        b.SetHorzAlign(ctl::zbha_Bottom);
    });
    add("two lines, 89 x 40", [](ctl::TzGradBtn& b) {
        b.resize(89, 40);
        b.SetMultipleLines(true);
        b.SetCaption("Pid from\n.ini");
    });
    add("&Accelerator", [](ctl::TzGradBtn& b) { b.SetCaption("&Quit"); });
    {
        // A plain TzColorBtn drawn for comparison. It gets none of the gradient set-up and no
        // focus step.
        auto* plain = new ctl::TzColorBtn(stage.window());
        plain->SetCaption("TzColorBtn");
        plain->SetColor(QColor(ctl::clBtnFace));
        cells.push_back({"TzColorBtn, btn face", plain->grab().toImage()});
        delete plain;
    }
    // Leaves no probe installed once the sheet is done, whatever the cells set.
    ctl::SetControlUnderCursorProbe(nullptr);
    saveSheet(folder, "gradient_button.png", cells, 2, 4);
}

// Each TzBitmap is a top-level control holding the sample picture. The lambda applies one property
// or filter to it before the grab, and the control ends with the call.
void drawBitmapControls(const QDir& folder) {
    std::vector<Cell> cells;
    const QImage picture = samplePicture();
    auto add = [&](const QString& label, const std::function<void(ctl::TzBitmap&)>& setUp) {
        ctl::TzBitmap bmp;
        bmp.SetBitMap(picture);
        setUp(bmp);
        cells.push_back({label, bmp.grab().toImage()});
    };
    add("normal, key -> control colour", [](ctl::TzBitmap&) {});
    add("Transparent off", [](ctl::TzBitmap& b) { b.SetTransparent(false); });
    add("stretched 130 x 50", [](ctl::TzBitmap& b) {
        b.SetDrawType(ctl::bdDrawStretch);
        b.resize(130, 50);
    });
    add("centred in 130 x 90", [](ctl::TzBitmap& b) {
        b.SetDrawType(ctl::bdDrawCenter);
        b.SetTransparent(false);
        b.SetTransparentColor(QColor(ctl::clTeal));
        b.resize(130, 90);
    });
    {
        // RealTransparent over a chequered parent: the key colour shows the parent.
        QWidget parent;
        parent.resize(96, 64);
        parent.setAutoFillBackground(true);
        // An 8 x 8 silver tile with grey top-left and bottom-right quarters, tiled as the parent's
        // window brush. The parent, not the bitmap, is grabbed, so the cell shows the bitmap over
        // the chequer. Each temporary QPainter ends with its statement, before the tile is used as
        // a brush.
        QPalette pal;
        QImage chequer(8, 8, QImage::Format_RGB32);
        chequer.fill(QColor(ctl::clSilver));
        QPainter(&chequer).fillRect(0, 0, 4, 4, QColor(ctl::clGray));
        QPainter(&chequer).fillRect(4, 4, 4, 4, QColor(ctl::clGray));
        pal.setBrush(QPalette::Window, QBrush(chequer));
        parent.setPalette(pal);
        auto* b = new ctl::TzBitmap(&parent);
        b->SetBitMap(picture);
        b->SetRealTransparent(true);
        b->Raster(ctl::Rast50);
        cells.push_back({"RealTransparent + Rast50", parent.grab().toImage()});
    }
    add("Darken 50", [](ctl::TzBitmap& b) { b.Darken(false, 50); });
    add("Darken 50, SaveBack", [](ctl::TzBitmap& b) { b.Darken(true, 50); });
    add("Lighten 50", [](ctl::TzBitmap& b) { b.Lighten(false, 50); });
    add("GreyScale", [](ctl::TzBitmap& b) { b.GreyScale(false); });
    add("BW", [](ctl::TzBitmap& b) { b.BW(); });
    add("Contrast 200", [](ctl::TzBitmap& b) { b.Contrast(200); });
    add("Saturation 60", [](ctl::TzBitmap& b) { b.Saturation(60); });
    add("Sharpen 2", [](ctl::TzBitmap& b) { b.Sharpen(2); });
    add("Blur 2", [](ctl::TzBitmap& b) { b.Blur(2); });
    add("GaussianBlur 3", [](ctl::TzBitmap& b) { b.GaussianBlur(3); });
    add("ColorNoise 80", [](ctl::TzBitmap& b) { b.ColorNoise(80); });
    add("BWNoise 80", [](ctl::TzBitmap& b) { b.BWNoise(80); });
    add("Raster 25 (opaque)", [](ctl::TzBitmap& b) {
        b.SetTransparent(false);
        b.Raster(ctl::Rast25);
    });
    add("Raster 75 (opaque)", [](ctl::TzBitmap& b) {
        b.SetTransparent(false);
        b.Raster(ctl::Rast75);
    });
    add("Rotate 90", [](ctl::TzBitmap& b) {
        b.SetTransparent(false);
        b.Rotate(90);
    });
    add("Rotate 30", [](ctl::TzBitmap& b) {
        b.SetTransparent(false);
        b.Rotate(30);
    });
    add("Flip", [](ctl::TzBitmap& b) { b.Flip(); });
    add("Mirror", [](ctl::TzBitmap& b) { b.Mirror(); });
    add("ReplaceColor red -> navy", [](ctl::TzBitmap& b) { b.ReplaceColor(QColor(Qt::red), QColor(ctl::clNavy)); });
    {
        // The main window's trace surface: 364 x 130, stretched, drawn on by code.
        ctl::TzBitmap trace;
        trace.SetDrawType(ctl::bdDrawStretch);
        trace.resize(182, 65);
        // The image behind BitMap() is replaced by one of 364 x 130, twice the control's 182 x 65,
        // so the stretch halves it. Painting goes through the reference, and Invalidate follows
        // p.end() so the control redraws the finished image.
        trace.BitMap() = QImage(364, 130, QImage::Format_RGB32);
        trace.BitMap().fill(Qt::black);
        QPainter p(&trace.BitMap());
        p.setPen(QColor(ctl::clHighlight));
        p.drawLine(182, 0, 182, 130);
        p.setPen(QColor(ctl::clYellow));
        QPoint last(182, 129);
        for (int i = 0; i < 130; ++i) {
            // The curve starts at (182, 129), the same point as last, and climbs one row per step
            // to y = 0 while swinging 60 pixels either side of the vertical line at x = 182.
            const QPoint next(182 + int(60 * std::sin(i / 12.0)), 129 - i);
            p.drawLine(last, next);
            last = next;
        }
        p.end();
        trace.Invalidate();
        cells.push_back({"trace surface, stretched", trace.grab().toImage()});
    }
    saveSheet(folder, "bitmap_control.png", cells, 2, 5);
}

void drawFastBitmaps(const QDir& folder) {
    std::vector<Cell> cells;
    const QImage picture = samplePicture();
    auto add = [&](const QString& label, const std::function<void(ctl::TzFastBmp&)>& filter) {
        // The TzFastBmp is built from the picture and filtered. It is then drawn at its own width
        // and height into a fresh RGB32 image, which becomes the cell.
        ctl::TzFastBmp fast(picture);
        filter(fast);
        QImage out(fast.Width(), fast.Height(), QImage::Format_RGB32);
        QPainter p(&out);
        fast.Draw(p, 0, 0);
        p.end();
        cells.push_back({label, out});
    };
    add("copy of the picture", [](ctl::TzFastBmp&) {});
    add("Contrast 255", [](ctl::TzFastBmp& f) { f.Contrast(255); });
    add("Saturation 0", [](ctl::TzFastBmp& f) { f.Saturation(0); });
    add("Saturation 400", [](ctl::TzFastBmp& f) { f.Saturation(400); });
    add("Sharpen 0", [](ctl::TzFastBmp& f) { f.Sharpen(0); });
    add("Blur 3", [](ctl::TzFastBmp& f) { f.Blur(3); });
    add("GaussianBlur 5", [](ctl::TzFastBmp& f) { f.GaussianBlur(5); });
    add("SetPixel: diagonal", [](ctl::TzFastBmp& f) {
        // The picture is 64 high, so the diagonal runs from the top-left corner to (63, 63) on the
        // bottom row.
        for (int i = 0; i < 64; ++i)
            f.SetPixel(i, i, 0x0000FF);  // TColor red
    });
    saveSheet(folder, "fast_bitmap.png", cells, 2, 4);
}

void drawMovablePanels(const QDir& folder) {
    std::vector<Cell> cells;
    // Each panel is a top-level TzMovePanel captioned "PanelMemo1", changed by the lambda and
    // grabbed as it stands.
    auto add = [&](const QString& label, const std::function<void(ctl::TzMovePanel&)>& setUp) {
        ctl::TzMovePanel panel;
        panel.SetCaption("PanelMemo1");
        setUp(panel);
        cells.push_back({label, panel.grab().toImage()});
    };
    add("default (raised)", [](ctl::TzMovePanel&) {});
    add("lowered, aqua", [](ctl::TzMovePanel& p) {
        p.SetBevelOuter(ctl::bvLowered);
        p.SetColor(QColor(ctl::clAqua));
    });
    add("raised + lowered inner, border 3", [](ctl::TzMovePanel& p) {
        p.SetBevelInner(ctl::bvLowered);
        p.SetBorderWidth(3);
    });
    add("bsSingle, left caption", [](ctl::TzMovePanel& p) {
        p.SetBorderStyle(ctl::bsSingle);
        p.SetAlignment(ctl::taLeftJustify);
    });
    {
        // A drop partly past the parent's right and bottom edges: the panel ends one pixel
        // short of flush with them.
        QWidget host;
        host.resize(200, 120);
        // The area fills the host with a fixed palette colour, so the grab has a definite
        // background around the panel.
        QWidget area(&host);
        area.setGeometry(0, 0, 200, 120);
        area.setAutoFillBackground(true);
        QPalette pal;
        pal.setColor(QPalette::Window, QColor(236, 233, 216));
        area.setPalette(pal);
        auto* panel = new ctl::TzMovePanel(&area);
        panel->setGeometry(20, 20, 80, 40);
        panel->SetCaption("dropped");
        // The first geometry is the panel's start. The second is the drop, reaching x 230 and y
        // 140 inside a 200 x 120 area, and DoUpdate then runs on that position.
        panel->setGeometry(150, 100, 80, 40);
        panel->DoUpdate();
        cells.push_back({"dropped past the edge", host.grab().toImage()});
        // The same dropped panel is changed and the host grabbed again, so the second cell shows
        // the new stick settings applied to the panel already placed.
        panel->SetStickOldStyle(false);
        panel->SetStickWhere(ctl::stTop);
        panel->SetCaption("stTop (new style)");
        cells.push_back({"stTop, new style", host.grab().toImage()});
    }
    saveSheet(folder, "movable_panel.png", cells, 2, 3);
}

void drawCheckBoxes(const QDir& folder) {
    Stage stage;
    std::vector<Cell> cells;
    auto add = [&](const QString& label, const std::function<void(ctl::TzcCheckBox&)>& setUp, bool focus = false,
                   bool hover = false) {
        // Shown explicitly before set-up. Focus is given or cleared first, and the enter event for
        // hover is sent after, so focus handling does not come after the hover.
        auto* box = new ctl::TzcCheckBox(stage.window());
        box->show();
        box->SetCaption("Low SR");
        setUp(*box);
        if (focus)
            stage.focus(box);
        else
            stage.unfocus();
        if (hover)
            sendEnter(box);
        cells.push_back({label, box->grab().toImage()});
        stage.unfocus();
        delete box;
    };
    // The first cells set zcbtNormal explicitly, so they do not depend on the box's starting frame
    // style.
    add("zcbtNormal unchecked", [](ctl::TzcCheckBox& b) { b.SetFrameStyle(ctl::zcbtNormal); });
    add("zcbtNormal checked", [](ctl::TzcCheckBox& b) {
        b.SetFrameStyle(ctl::zcbtNormal);
        b.SetChecked(true);
    });
    add("cross glyph", [](ctl::TzcCheckBox& b) {
        b.SetFrameStyle(ctl::zcbtNormal);
        b.SetGlyphType(ctl::zcbgType1);
        b.SetChecked(true);
    });
    add("slash glyph", [](ctl::TzcCheckBox& b) {
        b.SetFrameStyle(ctl::zcbtNormal);
        b.SetGlyphType(ctl::zcbgType2);
        b.SetChecked(true);
    });
    add("grayed", [](ctl::TzcCheckBox& b) {
        b.SetFrameStyle(ctl::zcbtNormal);
        b.SetAllowGrayed(true);
        b.SetState(ctl::cbGrayed);
    });
    add("disabled, checked", [](ctl::TzcCheckBox& b) {
        b.SetFrameStyle(ctl::zcbtNormal);
        b.SetChecked(true);
        b.setEnabled(false);
    });
    add("focused, dlfBold", [](ctl::TzcCheckBox& b) {
        b.SetFrameStyle(ctl::zcbtNormal);
        b.SetDefaultLook(ctl::dlfBold);
    }, true);
    add("right aligned", [](ctl::TzcCheckBox& b) {
        b.SetFrameStyle(ctl::zcbtNormal);
        b.SetAlignment(ctl::taRightJustify);
        b.SetChecked(true);
    });
    add("aqua colour", [](ctl::TzcCheckBox& b) {
        b.SetFrameStyle(ctl::zcbtNormal);
        b.SetColor(QColor(ctl::clAqua));
        b.SetChecked(true);
    });
    const struct {
        ctl::TzcBtnType style;
        const char* name;
    } styles[] = {
        {ctl::zcbtFlat, "Flat"},
        {ctl::zcbtAlwaysFlat, "AlwaysFlat"},
        {ctl::zcbtFlatFocusFrame, "FlatFocusFrame"},
        {ctl::zcbtAlwaysFlatFocusFrame, "AlwaysFlatFocusFrame"},
        {ctl::zcbtFlatThickFrame, "FlatThickFrame"},
        {ctl::zcbtAlwaysFlatThickFrame, "AlwaysFlatThickFrame"},
        {ctl::zcbtFlatRaised, "FlatRaised"},
        {ctl::zcbtAlwaysFlatRaised, "AlwaysFlatRaised"},
        {ctl::zcbtFlatShadow, "FlatShadow"},
        {ctl::zcbtAlwaysFlatShadow, "AlwaysFlatShadow"},
    };
    // 10 frame styles, each unhovered and hovered, give 20 cells labelled like "FlatShadow,
    // hovered". The lambda captures s by reference, which is valid because add calls it before the
    // loop moves on.
    for (const auto& s : styles)
        for (bool hover : {false, true})
            add(QString("%1%2").arg(s.name, hover ? ", hovered" : ""),
                [&](ctl::TzcCheckBox& b) {
                    b.SetFrameStyle(s.style);
                    b.SetChecked(true);
                },
                false, hover);
    saveSheet(folder, "check_box.png", cells, 2, 4);
}

void drawFramedMemos(const QDir& folder) {
    Stage stage;
    std::vector<Cell> cells;
    // Each memo is shown in the stage at 150 x 60 with two log lines. After set-up it is unfocused
    // and optionally entered, and pending events are processed before the grab.
    auto add = [&](const QString& label, const std::function<void(ctl::TzcMemo&)>& setUp, bool hover = false) {
        auto* memo = new ctl::TzcMemo(stage.window());
        memo->show();
        memo->resize(150, 60);
        memo->Lines().Add("Tuner STV6120 found");
        memo->Lines().Add("SR 1500 kS/s");
        setUp(*memo);
        stage.unfocus();
        if (hover)
            sendEnter(memo);
        QApplication::processEvents();
        cells.push_back({label, memo->grab().toImage()});
        delete memo;
    };
    const struct {
        ctl::TzcEditType style;
        const char* name;
    } styles[] = {
        {ctl::zcetNormal, "Normal"},
        {ctl::zcetFlat, "Flat"},
        {ctl::zcetAlwaysFlat, "AlwaysFlat"},
        {ctl::zcetFlatFocusFrame, "FlatFocusFrame"},
        {ctl::zcetAlwaysFlatFocusFrame, "AlwaysFlatFocusFrame"},
        {ctl::zcetFlatThickFrame, "FlatThickFrame"},
        {ctl::zcetAlwaysFlatThickFrame, "AlwaysFlatThickFrame"},
        {ctl::zcetFlatRaised, "FlatRaised"},
        {ctl::zcetAlwaysFlatRaised, "AlwaysFlatRaised"},
        {ctl::zcetFlatShadow, "FlatShadow"},
        {ctl::zcetAlwaysFlatShadow, "AlwaysFlatShadow"},
        {ctl::zcetAdvFocusFrame, "AdvFocusFrame"},
        {ctl::zcetAlwaysAdvFocusFrame, "AlwaysAdvFocusFrame"},
        {ctl::zcetAdvThickFrame, "AdvThickFrame"},
        {ctl::zcetAlwaysAdvThickFrame, "AlwaysAdvThickFrame"},
    };
    // 15 edit frame styles, each unhovered and hovered, give 30 cells. The lambda's reference to s
    // is used only within the add call.
    for (const auto& s : styles)
        for (bool hover : {false, true})
            add(QString("%1%2").arg(s.name, hover ? ", hovered" : ""),
                [&](ctl::TzcMemo& m) { m.SetFrameStyle(s.style); }, hover);
    add("window log: AlwaysFlatThickFrame, v. scroll", [](ctl::TzcMemo& m) {
        m.SetFrameStyle(ctl::zcetAlwaysFlatThickFrame);
        m.SetScrollBars(ctl::ssVertical);
        // Eight more lines bring the memo to ten, on top of the two that add puts in.
        for (int i = 0; i < 8; ++i)
            m.Lines().Add(QString("line %1").arg(i));
    });
    add("both scroll bars (corner)", [](ctl::TzcMemo& m) {
        m.SetFrameStyle(ctl::zcetAlwaysFlatThickFrame);
        m.SetScrollBars(ctl::ssBoth);
        m.SetColor(QColor(ctl::clAqua));
    });
    add("AdvFocusFrame, all sides, hovered", [](ctl::TzcMemo& m) {
        m.SetFrameStyle(ctl::zcetAdvThickFrame);
        // The frame sides are flags combined with |. Here all four are set, and the cell is drawn
        // hovered.
        m.SetFrameWhere(ctl::zcefLeft | ctl::zcefTop | ctl::zcefRight | ctl::zcefBottom);
        m.SetFrameColor(QColor(ctl::clRed));
    }, true);
    saveSheet(folder, "framed_memo.png", cells, 2, 4);
}

}  // namespace drawing
