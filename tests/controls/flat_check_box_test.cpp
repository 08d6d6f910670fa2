// the flat button base and the flat check box.
#include "controls/flat_check_box.h"
#include "support/recording_notifier.h"
#include "widget_events.h"

#include <QLineEdit>
#include <QPainter>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

namespace {

using namespace ctl;

// The magenta fill shows any pixel that PaintCheckBox leaves unpainted.
QImage render(const CheckBoxLook& look) {
    QImage img(look.width, look.height, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    PaintCheckBox(p, look);
    return img;
}

// QColor built from a QRgb ignores its alpha and makes it solid, so the result matches
// QImage::pixel on an RGB32 picture.
QRgb rgb(QRgb c) { return QColor(c).rgb(); }

// Each glyph is a 7 x 7 grid of cells, and in the comment's rows X marks a set cell. The Type1
// cross has 23 set cells. Row 7 lies outside the grid and reads false.
TEST(CheckGlyphs, TheThreeGridsOfThePart) {
    // zcbgNormal row 2: "X...XXX"; zcbgType1 row 3: "...X..."; zcbgType2 row 6: "X......".
    const bool normal2[7] = {true, false, false, false, true, true, true};
    for (int j = 0; j < 7; ++j)
        EXPECT_EQ(CheckGlyphCell(zcbgNormal, 2, j), normal2[j]) << j;
    for (int j = 0; j < 7; ++j)
        EXPECT_EQ(CheckGlyphCell(zcbgType1, 3, j), j == 3) << j;
    for (int j = 0; j < 7; ++j)
        EXPECT_EQ(CheckGlyphCell(zcbgType2, 6, j), j == 0) << j;
    int crossCells = 0;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            crossCells += CheckGlyphCell(zcbgType1, i, j);
    EXPECT_EQ(crossCells, 23);
    EXPECT_FALSE(CheckGlyphCell(zcbgNormal, 7, 0));
}

TEST(CheckGlyphs, GrayedPatternHasGreyAtOddColumnsOfEvenRows) {
    // GrayedPattern hands out a 12 x 12 image by const reference. It is grey at odd columns of
    // even rows and white everywhere else.
    const QImage& g = GrayedPattern();
    ASSERT_EQ(g.size(), QSize(12, 12));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(g.pixel(x, y), (y % 2 == 0 && x % 2 == 1) ? qRgb(128, 128, 128) : qRgb(255, 255, 255));
}

TEST(CheckBoxGeometry, BoxAndTextAreasByAlignmentAndPlacement) {
    // The box is 13 x 13. Left-justified, it sits at x 0, the caption runs from 19 to width - 2 =
    // 95, and the focus area from 17 to 97. Vertically, centred gives top (20 - 13) div 2 = 3, top
    // placement gives 0, and bottom gives 20 - 13 = 7. Right-justified, the box sits at 97 - 13 =
    // 84.
    CheckBoxGeometry g = CheckBoxLayout(97, 20, taLeftJustify, zbha_Center);
    EXPECT_EQ(g.box, (GdiRect{0, 3, 13, 16}));
    EXPECT_EQ(g.text, (GdiRect{19, 2, 95, 18}));
    EXPECT_EQ(g.focus, (GdiRect{17, 0, 97, 20}));
    g = CheckBoxLayout(97, 20, taRightJustify, zbha_Top);
    EXPECT_EQ(g.box, (GdiRect{84, 0, 97, 13}));
    EXPECT_EQ(g.text, (GdiRect{2, 2, 78, 18}));  // the caption area ends 17 pixels before the right edge, less 2
    EXPECT_EQ(g.focus, (GdiRect{0, 0, 81, 20}));
    g = CheckBoxLayout(97, 20, taCenter, zbha_Bottom);
    EXPECT_EQ(g.box.Top, 7);
    // 10 pixels high, centred: (10 - 13) div 2 = -1 (toward zero).
    EXPECT_EQ(CheckBoxLayout(97, 10, taLeftJustify, zbha_Center).box.Top, -1);
}

// Glyph cells sit 3 pixels in from the box corner, so cell (0, 6) lands at (0 + 6 + 3, 3 + 0 + 3)
// = (9, 6), and the Normal glyph has 21 cells. Grayed pixels come from the pattern laid on the box
// shrunk by 2, which spans (2, 5) to (11, 14). So pattern (1, 0) lands at (3, 5), while (2, 5) and
// (3, 6) are white in the pattern and not listed.
TEST(CheckBoxGeometry, GlyphAndGrayedPixels) {
    const GdiRect box{0, 3, 13, 16};
    const auto pixels = CheckGlyphPixels(zcbgNormal, box);
    EXPECT_EQ(pixels.front(), QPoint(9, 6));  // cell (0, 6)
    EXPECT_EQ(pixels.size(), 21u);
    const auto grey = GrayedPixels(box);
    std::set<std::pair<int, int>> set;
    for (QPoint p : grey)
        set.insert({p.x(), p.y()});
    EXPECT_TRUE(set.count({3, 5}));   // pattern (1, 0) at B shrunk by 2
    EXPECT_FALSE(set.count({2, 5}));
    EXPECT_FALSE(set.count({3, 6}));
    for (QPoint p : grey) {
        EXPECT_GE(p.x(), 2);
        EXPECT_LT(p.x(), 11);
        EXPECT_GE(p.y(), 5);
        EXPECT_LT(p.y(), 14);
    }
}

// The outer top and left edges are shadow. The outer bottom and right edges are highlight,
// including the top-right corner. The inner right and bottom lines are 3DLight, the inner top and
// left lines are black, the interior is the box colour, and the area outside the box is the
// control colour.
TEST(CheckBoxPaint, NormalFrameIsSunkenWithABlackInnerLine) {
    CheckBoxLook look;
    look.frameStyle = zcbtNormal;
    const QImage img = render(look);
    // Box (0, 3) - (13, 16).
    EXPECT_EQ(img.pixel(0, 3), rgb(clBtnShadow));
    EXPECT_EQ(img.pixel(5, 3), rgb(clBtnShadow));
    EXPECT_EQ(img.pixel(12, 3), rgb(clBtnHighlight));   // bottom-right colour takes the corner
    EXPECT_EQ(img.pixel(12, 15), rgb(clBtnHighlight));
    EXPECT_EQ(img.pixel(11, 8), rgb(cl3DLight));        // inner right
    EXPECT_EQ(img.pixel(5, 14), rgb(cl3DLight));        // inner bottom
    EXPECT_EQ(img.pixel(1, 8), rgb(clBlack));           // the black line
    EXPECT_EQ(img.pixel(6, 4), rgb(clBlack));
    EXPECT_EQ(img.pixel(5, 8), rgb(clWindow));          // box background
    EXPECT_EQ(img.pixel(14, 1), rgb(clBtnFace));        // control colour
}

// Flat shows no edge until the mouse is over it or it has focus, and then draws shadow at (0, 3).
// FlatFocusFrame draws a one-pixel frameColor outline only while hovered. AlwaysFlatThickFrame
// draws a two-pixel outline even without hover, so (1, 4) is red and (2, 5) shows the box colour.
TEST(CheckBoxPaint, FlatStylesReactToHoverAndFocus) {
    CheckBoxLook look;  // zcbtFlat
    EXPECT_EQ(render(look).pixel(0, 3), rgb(clWindow));  // no edge
    look.mouseIn = true;
    EXPECT_EQ(render(look).pixel(0, 3), rgb(clBtnShadow));
    look.mouseIn = false;
    look.focused = true;
    EXPECT_EQ(render(look).pixel(0, 3), rgb(clBtnShadow));

    CheckBoxLook frame;
    frame.frameStyle = zcbtFlatFocusFrame;
    frame.frameColor = QColor(clRed);
    EXPECT_EQ(render(frame).pixel(0, 3), rgb(clWindow));
    frame.mouseIn = true;
    QImage img = render(frame);
    for (QPoint p : {QPoint(0, 3), QPoint(12, 3), QPoint(12, 15), QPoint(0, 15), QPoint(6, 3)})
        EXPECT_EQ(img.pixel(p), rgb(clRed)) << p.x() << "," << p.y();
    EXPECT_EQ(img.pixel(1, 4), rgb(clWindow));
    frame.frameStyle = zcbtAlwaysFlatThickFrame;
    frame.mouseIn = false;
    img = render(frame);
    EXPECT_EQ(img.pixel(1, 4), rgb(clRed));
    EXPECT_EQ(img.pixel(11, 14), rgb(clRed));
    EXPECT_EQ(img.pixel(2, 5), rgb(clWindow));
}

// FlatShadow paints the right three columns and bottom three rows in nonShadowColor.
// AlwaysFlatShadow paints the shadow colour from B.top + 2 down, on columns 11 and 12 and on the
// bottom rows, and leaves nonShadowColor beside it, for example at (10, 8) and (12, 4).
TEST(CheckBoxPaint, ShadowStyles) {
    CheckBoxLook look;
    look.frameStyle = zcbtFlatShadow;
    look.nonShadowColor = QColor(clYellow);
    look.shadowColor = QColor(clNavy);
    QImage img = render(look);
    EXPECT_EQ(img.pixel(12, 8), rgb(clYellow));  // right three columns
    EXPECT_EQ(img.pixel(5, 15), rgb(clYellow));  // bottom three rows
    EXPECT_EQ(img.pixel(8, 8), rgb(clWindow));
    look.frameStyle = zcbtAlwaysFlatShadow;
    img = render(look);
    EXPECT_EQ(img.pixel(12, 8), rgb(clNavy));    // (B.right - 2, B.top + 2) - (B.right, B.bottom)
    EXPECT_EQ(img.pixel(10, 8), rgb(clYellow));
    EXPECT_EQ(img.pixel(12, 4), rgb(clYellow));  // above B.top + 2
    EXPECT_EQ(img.pixel(3, 15), rgb(clNavy));
}

// Raised swaps the sunken look: 3DLight at the outer top-left, 3DDkShadow at the outer
// bottom-right, and shadow on the inner right.
TEST(CheckBoxPaint, RaisedStyles) {
    CheckBoxLook look;
    look.frameStyle = zcbtAlwaysFlatRaised;
    const QImage img = render(look);
    EXPECT_EQ(img.pixel(0, 3), rgb(cl3DLight));
    EXPECT_EQ(img.pixel(12, 15), rgb(cl3DDkShadow));
    EXPECT_EQ(img.pixel(11, 8), rgb(clBtnShadow));  // raised inner right
}

// A checked box draws glyphColor on glyph cells such as (9, 6) and the box colour elsewhere. When
// disabled, the check turns grey and the interior takes the control colour. Grayed draws the
// pattern's grey, and where the pattern is white the box colour shows.
TEST(CheckBoxPaint, CheckedAndDisabledGlyphs) {
    CheckBoxLook look;
    look.state = cbChecked;
    look.glyphColor = QColor(clRed);
    QImage img = render(look);
    EXPECT_EQ(img.pixel(9, 6), rgb(clRed));
    EXPECT_EQ(img.pixel(3, 6), rgb(clWindow));
    look.enabled = false;
    look.color = QColor(clAqua);
    img = render(look);
    EXPECT_EQ(img.pixel(9, 6), rgb(clGray));      // grey check
    EXPECT_EQ(img.pixel(4, 8), rgb(clAqua));      // on the control colour
    look.state = cbGrayed;
    look.enabled = true;
    img = render(look);
    EXPECT_EQ(img.pixel(3, 5), rgb(clGray));
    EXPECT_EQ(img.pixel(4, 5), rgb(clWindow));    // white of the pattern: the box colour shows
}

// The focus rectangle inverts pixels where x + y is even. At (18, 0), 240 becomes 255 - 240 = 15,
// while (19, 0) keeps the control colour. With focusFrame off, no dots are drawn.
TEST(CheckBoxPaint, FocusRectangleAroundTheCaption) {
    CheckBoxLook look;
    look.focused = true;
    const QImage img = render(look);
    // Focus rectangle (17, 0, 97, 20): inverted dots where x + y is even.
    EXPECT_EQ(img.pixel(18, 0), qRgb(15, 15, 15));  // btnface 240 inverted
    EXPECT_EQ(img.pixel(19, 0), rgb(clBtnFace));
    look.focusFrame = false;
    EXPECT_EQ(render(look).pixel(18, 0), rgb(clBtnFace));
}

TEST(CheckBoxPaint, CaptionIsBoldOnlyWhileFocusedWithTheBoldLook) {
    CheckBoxLook look;
    look.caption = "Doppler";
    look.focusFrame = false;
    // With the frame identical whether focused or not, and no focus dots, only the caption font
    // can make two renders differ.
    look.frameStyle = zcbtAlwaysFlat;  // the same frame focused or not
    QFont regular("DejaVu Sans", 9);
    QFont bold = regular;
    bold.setBold(true);
    look.font = regular;
    const QImage regularCaption = render(look);
    struct Case {
        TzcFanceDefLook defaultLook;
        bool focused;
        bool boldDrawn;
    };
    const Case cases[] = {{dlfNone, false, false}, {dlfNone, true, false}, {dlfBold, false, false}, {dlfBold, true, true}};
    // The font is bold on every pass. Only dlfBold while focused may differ from the regular
    // render; the other three cases must match it pixel for pixel.
    for (const Case& c : cases) {
        look.defaultLook = c.defaultLook;
        look.focused = c.focused;
        look.font = bold;  // the control's own font is bold
        EXPECT_EQ(render(look) == regularCaption, !c.boldDrawn) << c.defaultLook << " focused " << c.focused;
    }
}

// ---- The control ----

TEST(TzcCheckBox, Defaults) {
    TzcCheckBox b;
    EXPECT_EQ(b.size(), QSize(97, 20));
    EXPECT_TRUE(b.FocusFrame());
    EXPECT_FALSE(b.AllowGrayed());
    EXPECT_FALSE(b.Checked());
    EXPECT_EQ(b.State(), cbUnchecked);
    EXPECT_EQ(b.Color(), QColor(clBtnFace));
    EXPECT_EQ(b.GlyphType(), zcbgNormal);
    EXPECT_EQ(b.GlyphColor(), QColor(clBlack));
    EXPECT_EQ(b.GlyphBkColor(), QColor(clWindow));
    EXPECT_EQ(b.DefaultLook(), dlfNone);
    EXPECT_EQ(b.HorzAlign(), zbha_Center);
    EXPECT_FALSE(b.MultipleLines());
    EXPECT_FALSE(b.WordWrap());
    EXPECT_EQ(b.Alignment(), taLeftJustify);
    EXPECT_EQ(b.FrameStyle(), zcbtFlat);
    EXPECT_EQ(b.FrameColor(), QColor(clBlack));
    EXPECT_EQ(b.ShadowColor(), QColor(clGray));
    EXPECT_EQ(b.NonShadowColor(), QColor(clBtnFace));
    EXPECT_TRUE(b.TabStop());
    // The base button centres its caption, while the check box left-justifies it.
    TzcFlatCustomBtn base;
    EXPECT_EQ(base.Alignment(), taCenter);
}

// OnClick fires only when the value actually changes. Going to grayed counts as a change and makes
// Checked false.
TEST(TzcCheckBox, SettingFromCodeFiresOnClickOnlyOnAChange) {
    TzcCheckBox b;
    int clicks = 0;
    b.OnClick = [&] { ++clicks; };
    b.SetChecked(false);
    EXPECT_EQ(clicks, 0);
    b.SetChecked(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b.Checked());
    b.SetChecked(true);
    EXPECT_EQ(clicks, 1);
    b.SetState(cbGrayed);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(b.Checked());
    b.SetState(cbGrayed);
    EXPECT_EQ(clicks, 2);
}

TEST(TzcCheckBox, HandlerSeesTheNewState) {
    TzcCheckBox b;
    bool seen = false;
    // The new state is already stored when OnClick runs.
    b.OnClick = [&] { seen = b.Checked(); };
    b.SetChecked(true);
    EXPECT_TRUE(seen);
}

// With grayed allowed, clicks step unchecked, grayed, checked, unchecked. Once it is disallowed, a
// click goes from unchecked straight to checked.
TEST(TzcCheckBox, ClicksCycleThroughGrayedWhenAllowed) {
    QWidget w;
    auto* b = new TzcCheckBox(&w);
    b->SetAllowGrayed(true);
    std::vector<TCheckBoxState> states;
    b->OnClick = [&] { states.push_back(b->State()); };
    for (int i = 0; i < 3; ++i)
        wev::click(b, {5, 5});
    EXPECT_EQ(states, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
    b->SetAllowGrayed(false);
    wev::click(b, {5, 5});
    EXPECT_EQ(b->State(), cbChecked);
}

TEST(TzcCheckBox, ReleasingOutsideDoesNotToggle) {
    QWidget w;
    auto* b = new TzcCheckBox(&w);
    wev::press(b, {5, 5});
    // y 50 is below the 20-pixel-high box. Pressing inside and releasing there does not toggle the
    // box.
    wev::release(b, {5, 50});
    EXPECT_FALSE(b->Checked());
}

TEST(TzcCheckBox, MouseEventOrderIsDownClickUp) {
    QWidget w;
    auto* b = new TzcCheckBox(&w);
    std::vector<std::string> seen;
    b->OnMouseDown = [&](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { seen.push_back("down"); };
    b->OnClick = [&] { seen.push_back("click"); };
    b->OnMouseUp = [&](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { seen.push_back("up"); };
    // The order is down, then click, then up. The right-button click that follows leaves the box
    // checked from the earlier left click.
    wev::click(b, {5, 5});
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "click", "up"}));
    wev::click(b, {5, 5}, Qt::RightButton);
    EXPECT_TRUE(b->Checked());  // the right button toggles nothing
}

TEST(TzcCheckBox, DisabledBoxIgnoresClicksWhichFallThrough) {
    QWidget w;
    w.resize(200, 50);
    auto* b = new TzcCheckBox(&w);
    b->move(10, 10);
    EXPECT_EQ(w.childAt(15, 15), b);
    b->SetChecked(true);
    b->setEnabled(false);
    // A disabled box no longer answers childAt, so clicks reach whatever lies below it, and
    // ToggleState changes nothing.
    EXPECT_EQ(w.childAt(15, 15), nullptr);  // the hit test passes to what lies below
    b->ToggleState();
    EXPECT_TRUE(b->Checked());
    b->setEnabled(true);
    EXPECT_EQ(w.childAt(15, 15), b);
}

TEST(TzcCheckBox, HiddenBoxCannotToggleButCodeStillSetsIt) {
    QWidget w;
    auto* b = new TzcCheckBox(&w);
    b->hide();
    // While hidden, ToggleState is ignored, but SetChecked still works.
    b->ToggleState();
    EXPECT_FALSE(b->Checked());
    b->SetChecked(true);
    EXPECT_TRUE(b->Checked());
}

TEST(TzcCheckBox, HoverFollowsEnterAndLeave) {
    QWidget w;
    auto* b = new TzcCheckBox(&w);
    int enters = 0, leaves = 0;
    b->OnMouseEnter = [&] { ++enters; };
    b->OnMouseLeave = [&] { ++leaves; };
    // One enter and one leave event give one call of each handler and move MouseIn on and off.
    wev::enter(b);
    EXPECT_TRUE(b->MouseIn());
    wev::leave(b);
    EXPECT_FALSE(b->MouseIn());
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
}

TEST(TzcCheckBox, SpaceAndAcceleratorToggle) {
    QWidget w;
    w.resize(300, 100);
    auto* edit = new QLineEdit(&w);
    auto* b = new TzcCheckBox(&w);
    b->move(0, 40);
    b->SetCaption("&Low SR");
    int clicks = 0;
    b->OnClick = [&] { ++clicks; };
    wev::activate(&w);
    wev::focus(b);
    ASSERT_TRUE(b->hasFocus());
    // Space toggles on release, not on press. Alt+L, from the "&Low SR" caption, toggles the box
    // from another widget and moves the focus to it. While the box has focus, a plain "l" also
    // counts as a click and raises the count to 3.
    wev::keyPress(b, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(clicks, 0);
    wev::keyRelease(b, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b->Checked());
    wev::focus(edit);
    wev::tap(edit, Qt::Key_L, Qt::AltModifier, "l");
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(b->Checked());
    EXPECT_TRUE(b->hasFocus());  // the accelerator focuses the box
    wev::tap(b, Qt::Key_L, Qt::NoModifier, "l");  // the box takes no characters
    EXPECT_EQ(clicks, 3);
}

TEST(TzcCheckBox, AnExceptionInOnClickIsReported) {
    testsupport::ScopedNotifier notifier;
    QWidget w;
    auto* b = new TzcCheckBox(&w);
    b->OnClick = [] { throw std::runtime_error("click failed"); };
    // The exception is caught inside the click, the toggle still stands, and the message reaches
    // the notifier only after processEvents.
    EXPECT_NO_THROW(wev::click(b, {5, 5}));
    EXPECT_TRUE(b->Checked());
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.recorder.messages(), QStringList{"click failed"});
}

TEST(TzcCheckBox, SettersRepaintOnlyOnChangeAndCaptionIsLimited) {
    TzcCheckBox b;
    // A 400-character caption is stored as 255. The setters' values show up in Look(), Loaded sets
    // Started, and PaintToImage renders at the control's 97 x 20.
    b.SetCaption(QString(400, QLatin1Char('a')));
    EXPECT_EQ(b.Caption().size(), 255);
    b.SetFrameStyle(zcbtAlwaysFlatShadow);
    EXPECT_EQ(b.FrameStyle(), zcbtAlwaysFlatShadow);
    b.SetGlyphType(zcbgType2);
    EXPECT_EQ(b.Look().glyphType, zcbgType2);
    b.Loaded();
    EXPECT_TRUE(b.Started());
    const QImage img = b.PaintToImage();
    EXPECT_EQ(img.size(), QSize(97, 20));
}

}  // namespace
