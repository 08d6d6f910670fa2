// colour and gradient buttons.
#include "controls/gradient_button.h"
#include "support/recording_notifier.h"
#include "widget_events.h"

#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using namespace ctl;

// Magenta shows which pixels PaintColorBtn left unpainted.
QImage render(const ColorBtnLook& look) {
    QImage img(look.width, look.height, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    PaintColorBtn(p, look);
    return img;
}

QRgb rgb(const QColor& c) { return c.rgb(); }

// ---- Geometry and colours ----

TEST(MulDiv, RoundsHalvesAwayFromZeroAndAnswersMinusOneForZero) {
    // MulDiv(a, b, c) rounds a*b/c to the nearest integer, halves away from zero, so 1.5 goes to 2
    // and -1.5 goes to -2.
    EXPECT_EQ(MulDiv(1, 32, 76), 0);    // 0.42
    EXPECT_EQ(MulDiv(3, 32, 76), 1);    // 1.26
    EXPECT_EQ(MulDiv(1, 3, 2), 2);      // 1.5
    EXPECT_EQ(MulDiv(-1, 3, 2), -2);    // -1.5
    EXPECT_EQ(MulDiv(1, -95, 75), -1);  // -1.27
    // A zero divisor gives -1 instead of dividing.
    EXPECT_EQ(MulDiv(5, 7, 0), -1);
}

TEST(GradientBands, SeventyFiveBandsOf33RowsAreZeroOrOnePixelHigh) {
    // 75 bands give 76 fills, for bands 0 to 75. They cover width - 1 = 88 columns and height - 1
    // = 32 rows, so each band spans only 32/75 of a row and rounds to 0 or 1.
    const auto fills = GradientFills(gVert, 89, 33, 75, false, QColor(clWhite), QColor(clMedGray));
    ASSERT_EQ(fills.size(), 76u);
    int rows = 0;
    for (const GradientFill& f : fills) {
        EXPECT_TRUE(f.rect.Height() == 0 || f.rect.Height() == 1) << f.rect.Top;
        EXPECT_EQ(f.rect.Left, 0);
        EXPECT_EQ(f.rect.Right, 88);  // width W1
        rows += f.rect.Height();
    }
    EXPECT_EQ(rows, 32);  // H1 rows: the last row is left to the frame
    EXPECT_EQ(fills.front().rect.Top, 0);
    EXPECT_EQ(fills.back().rect.Bottom, 32);
    EXPECT_EQ(fills.front().colour.rgb(), rgb(QColor(clWhite)));
    EXPECT_EQ(fills.back().colour.rgb(), rgb(QColor(clMedGray)));
}

TEST(GradientBands, BandColourIsTopPlusMulDivOfTheDifference) {
    // The steps hold the start channels and the end-minus-start differences, which show the end
    // colour as (160, 160, 164).
    const GradientSteps s = ComputeColorSteps(QColor(clWhite), QColor(clMedGray));
    EXPECT_EQ(s.top[0], 255);
    EXPECT_EQ(s.delta[0], 160 - 255);
    EXPECT_EQ(s.delta[2], 164 - 255);
    // A band's colour is top + MulDiv(band, delta, bands). For band 38 that is 255 + round(38 *
    // -95 / 75) = 255 - 48 = 207 in red and green, and 255 - 46 = 209 in blue.
    EXPECT_EQ(GradientBandColor(s, 0, 75), QColor(255, 255, 255));
    EXPECT_EQ(GradientBandColor(s, 1, 75), QColor(254, 254, 254));     // -95/75 = -1.27 -> -1
    EXPECT_EQ(GradientBandColor(s, 38, 75), QColor(207, 207, 209));   // -48.1 -> -48; -46.1 -> -46
    EXPECT_EQ(GradientBandColor(s, 75, 75), QColor(160, 160, 164));
}

TEST(GradientBands, PressedMovesTheGradientOnePixelRightAndDown) {
    // A pressed button gets the same fills with every rectangle offset by (1, 1).
    const auto up = GradientFills(gVert, 89, 33, 75, false, QColor(clWhite), QColor(clSkyBlue));
    const auto down = GradientFills(gVert, 89, 33, 75, true, QColor(clWhite), QColor(clSkyBlue));
    ASSERT_EQ(up.size(), down.size());
    for (size_t i = 0; i < up.size(); ++i) {
        GdiRect moved = up[i].rect;
        moved.Offset(1, 1);
        EXPECT_EQ(down[i].rect, moved);
    }
}

TEST(GradientBands, HorizontalBandsRunAcross) {
    // Horizontal bands each span rows 0 to 32, and their widths add up to the 88 columns of W1.
    const auto fills = GradientFills(gHorz, 89, 33, 75, false, QColor(clWhite), QColor(clLime));
    ASSERT_EQ(fills.size(), 76u);
    int columns = 0;
    for (const GradientFill& f : fills) {
        EXPECT_EQ(f.rect.Top, 0);
        EXPECT_EQ(f.rect.Bottom, 32);
        columns += f.rect.Width();
    }
    EXPECT_EQ(columns, 88);
}

TEST(GradientBands, EqualColoursFillPlainly) {
    // Equal colours give a single fill over the whole 89 x 33 rectangle, not just the 88 x 32
    // gradient area.
    const auto fills = GradientFills(gVert, 89, 33, 75, false, QColor(clSkyBlue), QColor(clSkyBlue));
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect, (GdiRect{0, 0, 89, 33}));
}

TEST(GradientBands, CenterRingsShrinkBySteps) {
    // 89 x 33: n = min(75, 88 div 2, 32 div 2) = 16; sx = 44 div 16 = 2; sy = 16 div 16 = 1.
    const auto fills = GradientFills(gCenter, 89, 33, 75, false, QColor(clNavy), QColor(clAqua));
    // There are 16 rings of four strips each, plus one centre fill, which makes 65. Each strip is
    // sy = 1 row or sx = 2 columns thick.
    ASSERT_EQ(fills.size(), 16u * 4 + 1);
    EXPECT_EQ(fills[0].rect, (GdiRect{1, 1, 88, 2}));    // top strip of ring 0
    EXPECT_EQ(fills[1].rect, (GdiRect{1, 1, 3, 32}));    // left strip
    EXPECT_EQ(fills[2].rect, (GdiRect{1, 31, 88, 32}));  // bottom strip
    EXPECT_EQ(fills[3].rect, (GdiRect{86, 1, 88, 32}));  // right strip
    EXPECT_EQ(fills[4].rect, (GdiRect{3, 2, 86, 3}));    // ring 1 after shrinking by (2, 1)
    EXPECT_EQ(fills[0].colour, QColor(clNavy));
    EXPECT_EQ(fills.back().colour, QColor(clAqua));     // the centre
}

TEST(GradientBands, DiagonalKindsHaveNoFill) {
    // The diagonal kinds produce no fills at all.
    for (gradType t : {gTopLeftBottomRight, gTopRightBottomLeft, gDiagLeft, gDiagRight})
        EXPECT_TRUE(GradientFills(t, 89, 33, 75, false, QColor(clWhite), QColor(clLime)).empty());
}

TEST(GradientBands, BandsBelowOneAndTinyCenterButtonsDoNotDivideByZero) {
    // A band count of zero or below still gives two fills and no division by zero.
    EXPECT_EQ(GradientFills(gVert, 89, 33, 0, false, QColor(clWhite), QColor(clLime)).size(), 2u);
    EXPECT_EQ(GradientFills(gHorz, 89, 33, -5, false, QColor(clWhite), QColor(clLime)).size(), 2u);
    // For 2 x 2, n = min(75, 1 div 2, 1 div 2) = 0, so there are no rings and only the centre fill
    // in the end colour.
    const auto tiny = GradientFills(gCenter, 2, 2, 75, false, QColor(clWhite), QColor(clLime));
    ASSERT_EQ(tiny.size(), 1u);
    EXPECT_EQ(tiny[0].colour, QColor(clLime));
    ColorBtnLook look;
    look.width = 3;
    look.height = 3;
    look.gradient = true;
    look.fillType = gCenter;
    look.bands = 0;
    render(look);  // no crash
}

TEST(ColorBtnFrame, InsetAndVisibilityRules) {
    // dlFrame insets the frame by one pixel when either flag is set and not otherwise, and dlBold
    // gives 0 even with both set.
    EXPECT_EQ(ColorBtnInset(dlFrame, true, false), 1);
    EXPECT_EQ(ColorBtnInset(dlFrame, false, true), 1);
    EXPECT_EQ(ColorBtnInset(dlFrame, false, false), 0);
    EXPECT_EQ(ColorBtnInset(dlBold, true, true), 0);
    // A button that is not flat always shows its frame. A flat one shows it only when hovered and
    // enabled, or while a press is in progress or it is drawn down.
    EXPECT_TRUE(ColorBtnFrameShown(false, false, true, false, false));
    EXPECT_FALSE(ColorBtnFrameShown(true, false, true, false, false));
    EXPECT_TRUE(ColorBtnFrameShown(true, true, true, false, false));
    EXPECT_FALSE(ColorBtnFrameShown(true, true, false, false, false));  // hovered but disabled
    EXPECT_TRUE(ColorBtnFrameShown(true, false, true, true, false));    // press in progress
    EXPECT_TRUE(ColorBtnFrameShown(true, false, true, false, true));    // drawn pressed
}

TEST(ColorBtnFrame, PolylinesOfTheTwoToneFrame) {
    const auto lines = ColorBtnFrameLines(89, 33, 0, false, QColor(clBtnShadow), QColor(clBtnHighlight));
    EXPECT_EQ(lines[0].points, (std::vector<QPoint>{{0, 32}, {0, 0}, {88, 0}}));
    EXPECT_EQ(lines[1].points, (std::vector<QPoint>{{87, 1}, {87, 31}, {0, 31}}));
    EXPECT_EQ(lines[2].points, (std::vector<QPoint>{{1, 32}, {1, 1}, {88, 1}}));
    EXPECT_EQ(lines[3].points, (std::vector<QPoint>{{88, 0}, {88, 32}, {0, 32}}));
    EXPECT_EQ(lines[2].colour, QColor(clBtnHighlight));
    EXPECT_EQ(lines[3].colour, QColor(clBlack));
    const auto pressed = ColorBtnFrameLines(89, 33, 0, true, QColor(clBtnShadow), QColor(clBtnHighlight));
    EXPECT_EQ(pressed[2].colour, QColor(clBlack));
    EXPECT_EQ(pressed[3].colour, QColor(clBtnHighlight));
}

TEST(ColorBtnPaint, FramePixelsOfAButtonDrawnUp) {
    ColorBtnLook look;
    look.color = QColor(clSkyBlue);
    const QImage img = render(look);
    EXPECT_EQ(img.pixel(0, 0), rgb(QColor(clBtnShadow)));
    EXPECT_EQ(img.pixel(0, 16), rgb(QColor(clBtnShadow)));
    EXPECT_EQ(img.pixel(1, 1), rgb(QColor(clBtnHighlight)));
    EXPECT_EQ(img.pixel(87, 16), rgb(QColor(clBtnShadow)));  // inner right
    EXPECT_EQ(img.pixel(88, 16), rgb(QColor(clBlack)));      // outer right
    EXPECT_EQ(img.pixel(40, 32), rgb(QColor(clBlack)));      // outer bottom
    EXPECT_EQ(img.pixel(88, 32), rgb(QColor(clBlack)));
    EXPECT_EQ(img.pixel(44, 3), rgb(QColor(clSkyBlue)));      // face
}

TEST(ColorBtnPaint, PressedSwapsTheInnerAndOuterLinesAndMovesTheCaption) {
    ColorBtnLook look;
    look.down = true;
    const QImage img = render(look);
    EXPECT_EQ(img.pixel(1, 10), rgb(QColor(clBlack)));
    EXPECT_EQ(img.pixel(88, 10), rgb(QColor(clBtnHighlight)));
    // The caption rectangle is inset by 5 and its right and bottom by 5 as well, and pressing
    // shifts the whole rectangle by (1, 1).
    EXPECT_EQ(ColorBtnCaptionRect(89, 33, true), (GdiRect{6, 6, 85, 29}));
    EXPECT_EQ(ColorBtnCaptionRect(89, 33, false), (GdiRect{5, 5, 84, 28}));
}

TEST(ColorBtnPaint, DlFrameDrawsABlackRectangleAndMovesTheFrameIn) {
    // A default button with dlFrame gets a black rectangle on the outermost ring, and its two-tone
    // frame moves one pixel in: shadow at (1,1), highlight at (2,2), black inner right at 87.
    ColorBtnLook look;
    look.defaultLook = dlFrame;
    look.isDefault = true;
    look.color = QColor(clSkyBlue);
    const QImage img = render(look);
    for (QPoint p : {QPoint(0, 0), QPoint(88, 0), QPoint(88, 32), QPoint(0, 32), QPoint(44, 0), QPoint(0, 16)})
        EXPECT_EQ(img.pixel(p), rgb(QColor(clBlack))) << p.x() << "," << p.y();
    EXPECT_EQ(img.pixel(1, 1), rgb(QColor(clBtnShadow)));
    EXPECT_EQ(img.pixel(2, 2), rgb(QColor(clBtnHighlight)));
    EXPECT_EQ(img.pixel(87, 16), rgb(QColor(clBlack)));
}

// With inset 0 the focus rectangle is {3,3,86,30}. On a white face the even-sum pixels invert to
// black and the odd ones stay white.
TEST(ColorBtnPaint, FocusMarkIsADottedRectangleInsetByDPlusThree) {
    ColorBtnLook look;
    look.color = QColor(clWhite);
    look.focused = true;
    look.defaultLook = dlNone;
    const QImage img = render(look);
    EXPECT_EQ(ColorBtnFocusRect(89, 33, 0), (GdiRect{3, 3, 86, 30}));
    EXPECT_EQ(img.pixel(3, 3), qRgb(0, 0, 0));        // inverted white
    EXPECT_EQ(img.pixel(4, 3), qRgb(255, 255, 255));  // the dot pattern skips
    EXPECT_EQ(img.pixel(5, 3), qRgb(0, 0, 0));
    // The mark is left out when showFocus is off and also when the button is disabled.
    look.showFocus = false;
    EXPECT_EQ(render(look).pixel(3, 3), qRgb(255, 255, 255));
    look.showFocus = true;
    look.enabled = false;
    EXPECT_EQ(render(look).pixel(3, 3), qRgb(255, 255, 255));  // disabled: no focus mark
}

// The darkest channel value in the caption rectangle.
int darkest(const QImage& img, const GdiRect& r) {
    // Starting at 255 means an area with no dark pixel reports white.
    int least = 255;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const QRgb c = img.pixel(x, y);
            least = std::min({least, qRed(c), qGreen(c), qBlue(c)});
        }
    return least;
}

TEST(ColorBtnPaint, DisabledCaptionIsEngravedWhiteUnderGrey) {
    ColorBtnLook look;
    look.caption = "Search";
    look.color = QColor(clSkyBlue);
    const GdiRect r = ColorBtnCaptionRect(89, 33, false);
    // Enabled text is near black, so some channel in the caption drops below 60.
    EXPECT_LT(darkest(render(look), r), 60);  // enabled: black text
    look.enabled = false;
    const QImage img = render(look);
    // The disabled caption is drawn in grey over a white copy, so nothing is darker than 127 and
    // both colours appear. The area is widened by one pixel right and down so that the white copy
    // is included.
    EXPECT_GE(darkest(img, {r.Left, r.Top, r.Right + 1, r.Bottom + 1}), 128 - 1);
    bool grey = false;
    bool white = false;
    for (int y = r.Top; y < r.Bottom + 1; ++y)
        for (int x = r.Left; x < r.Right + 1; ++x) {
            grey |= img.pixel(x, y) == qRgb(128, 128, 128);
            white |= img.pixel(x, y) == qRgb(255, 255, 255);
        }
    EXPECT_TRUE(grey);
    EXPECT_TRUE(white);
}

TEST(ColorBtnPaint, TextLayoutFollowsThePlatformsRules) {
    // A single-line caption keeps its bottom and right alignment, but word wrap is dropped even
    // though it was asked for.
    const TextLayout single = CaptionLayout(zbha_Bottom, taRightJustify, false, true);
    EXPECT_TRUE(single.singleLine);
    EXPECT_EQ(QtTextFlags(single) & Qt::AlignBottom, Qt::AlignBottom);
    EXPECT_EQ(QtTextFlags(single) & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(QtTextFlags(single) & Qt::TextWordWrap, 0);  // word breaks need several lines
    // Several lines start at the top regardless of the bottom alignment, and they wrap.
    const TextLayout multi = CaptionLayout(zbha_Bottom, taCenter, true, true);
    EXPECT_EQ(QtTextFlags(multi) & Qt::AlignTop, Qt::AlignTop);  // several lines start at the top
    EXPECT_EQ(QtTextFlags(multi) & Qt::TextWordWrap, Qt::TextWordWrap);
}

// ---- The controls ----

TEST(TzGradBtn, DefaultsAsTheConstructorSetsThem) {
    TzGradBtn b;
    // 89 x 33 is the size that the geometry and band tests above assume.
    EXPECT_EQ(b.width(), 89);
    EXPECT_EQ(b.height(), 33);
    EXPECT_TRUE(b.ShowFocus());
    EXPECT_EQ(b.DefaultLook(), dlBold);
    EXPECT_FALSE(b.AutoFocus());
    EXPECT_FALSE(b.Flat());
    EXPECT_EQ(b.HorzAlign(), zbha_Center);
    EXPECT_FALSE(b.MultipleLines());
    EXPECT_FALSE(b.WordWrap());
    EXPECT_EQ(b.Alignment(), taCenter);
    EXPECT_FALSE(b.Cancel());
    EXPECT_EQ(b.ModalResult(), mrNone);
    EXPECT_FALSE(b.Default());
    EXPECT_EQ(b.Color(), QColor(clWindow));
    EXPECT_EQ(b.HighLightColor(), QColor(clBtnHighlight));
    EXPECT_EQ(b.ShadowColor(), QColor(clBtnShadow));
    EXPECT_TRUE(b.TabStop());
    EXPECT_EQ(b.FillType(), gVert);
    EXPECT_EQ(b.EndColor(), QColor(clBtnFace));
    EXPECT_EQ(b.Bands(), 75);
    EXPECT_FALSE(b.IsDown());
}

// ColorSteps is recomputed from the current Color and EndColor whenever either one is set.
TEST(TzGradBtn, ColorStepsFollowColorAndEndColor) {
    TzGradBtn b;
    b.SetColor(QColor(clWhite));
    b.SetEndColor(QColor(clMoneyGreen));
    EXPECT_EQ(b.ColorSteps().top[1], 255);
    EXPECT_EQ(b.ColorSteps().delta[1], 220 - 255);
    b.SetColor(QColor(clCream));
    EXPECT_EQ(b.ColorSteps().top[2], 240);
    EXPECT_EQ(b.ColorSteps().delta[2], 192 - 240);
    b.SetBands(0);
    EXPECT_EQ(b.Bands(), 0);
    b.PaintToImage();  // no division by zero
}

TEST(TzGradBtn, CaptionHoldsAtMost255Characters) {
    TzGradBtn b;
    // Captions longer than 255 characters are cut to 255.
    b.SetCaption(QString(300, QLatin1Char('x')));
    EXPECT_EQ(b.Caption().size(), 255);
}

TEST(TzGradBtn, PressAndReleaseInsideClicksOnce) {
    QWidget w;
    auto* b = new TzGradBtn(&w);
    int clicks = 0;
    b->OnClick = [&] { ++clicks; };
    // A press sets both IsDown and Dragging, and a release inside clicks once and clears both.
    wev::press(b, {10, 10});
    EXPECT_TRUE(b->IsDown());
    EXPECT_TRUE(b->Dragging());
    wev::release(b, {10, 10});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b->IsDown());
    EXPECT_FALSE(b->Dragging());
}

TEST(TzGradBtn, ReleasingOutsideDoesNotClickAndLeavesTheButtonUp) {
    QWidget w;
    auto* b = new TzGradBtn(&w);
    int clicks = 0;
    b->OnClick = [&] { ++clicks; };
    wev::press(b, {10, 10});
    // While dragging, IsDown follows whether the pointer is over the button.
    wev::move(b, {200, 10});
    EXPECT_FALSE(b->IsDown());  // drawn up while the pointer is outside
    wev::move(b, {20, 20});
    EXPECT_TRUE(b->IsDown());
    wev::move(b, {20, 60});
    // Releasing while outside ends the drag without a click and leaves the button up.
    wev::release(b, {20, 60});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b->IsDown());
    EXPECT_FALSE(b->Dragging());
}

TEST(TzGradBtn, PressTestIncludesTheRowBelowTheButton) {
    TzGradBtn b;
    EXPECT_TRUE(b.Look().enabled);
    // The press test lets Y equal the client height (33), one row below the last row of the
    // button.
    wev::press(&b, {88, 33});  // Y = client height is still inside for the press
    EXPECT_TRUE(b.IsDown());
    wev::release(&b, {88, 33});
}

TEST(TzGradBtn, MouseEventsReportButtonAndPosition) {
    TzGradBtn b;
    std::vector<std::string> seen;
    b.OnMouseDown = [&](Qt::MouseButton bt, Qt::KeyboardModifiers, int x, int y) {
        seen.push_back("down " + std::to_string(bt) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    b.OnMouseUp = [&](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        seen.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    };
    b.OnClick = [&] { seen.push_back("click"); };
    wev::click(&b, {5, 6});
    // OnClick fires between OnMouseDown and OnMouseUp, and the button shows as 1, Qt::LeftButton's
    // value.
    EXPECT_EQ(seen, (std::vector<std::string>{"down 1 5,6", "click", "up 5,6"}));
}

TEST(TzGradBtn, RightClickDoesNotClick) {
    TzGradBtn b;
    int clicks = 0;
    b.OnClick = [&] { ++clicks; };
    Qt::MouseButton up = Qt::NoButton;
    b.OnMouseUp = [&](Qt::MouseButton bt, Qt::KeyboardModifiers, int, int) { up = bt; };
    // A right click still reaches OnMouseUp with RightButton, but it does not click or draw the
    // button down.
    wev::click(&b, {5, 5}, Qt::RightButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(up, Qt::RightButton);
    EXPECT_FALSE(b.IsDown());
}

TEST(TzGradBtn, DoubleClickFiresOnDblClickAndOneClick) {
    TzGradBtn b;
    int clicks = 0;
    int doubles = 0;
    b.OnClick = [&] { ++clicks; };
    b.OnDblClick = [&] { ++doubles; };
    // A double click gives exactly one OnClick and one OnDblClick.
    wev::doubleClick(&b, {5, 5});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubles, 1);
}

class FlatButtonTest : public ::testing::Test {
protected:
    // The probe lambdas capture widgets that die with each test, so the probe is cleared before
    // the next test can call it.
    void TearDown() override { SetControlUnderCursorProbe(nullptr); }
    QWidget under;  // what the pointer is over when it is not over the button
};

TEST_F(FlatButtonTest, FlatButtonShowsNoFrameUntilHoveredAndKeepsItWhileHeld) {
    QWidget w;
    auto* b = new TzGradBtn(&w);
    // The probe tells the button which widget is under the cursor, and at first that is not the
    // button.
    SetControlUnderCursorProbe([&] { return &under; });
    b->SetFlat(true);
    int enters = 0;
    int leaves = 0;
    b->OnMouseEnter = [&] { ++enters; };
    b->OnMouseLeave = [&] { ++leaves; };
    EXPECT_FALSE(b->MouseInControl());
    SetControlUnderCursorProbe([&] { return b; });
    wev::enter(b);
    EXPECT_TRUE(b->MouseInControl());
    EXPECT_EQ(enters, 1);
    wev::press(b, {10, 10});
    // Because a press is held, the leave fires OnMouseLeave but keeps MouseInControl.
    wev::leave(b);  // the press keeps the hover
    EXPECT_TRUE(b->MouseInControl());
    EXPECT_EQ(leaves, 1);
    EXPECT_TRUE(ColorBtnFrameShown(true, b->MouseInControl(), true, b->Dragging(), b->IsDown()));
    SetControlUnderCursorProbe([&] { return &under; });
    // On release the button asks the probe again. The probe now answers the other widget, so hover
    // ends and the flat button paints without a frame.
    wev::release(b, {200, 200});
    EXPECT_FALSE(b->MouseInControl());  // re-tested after the release
    const QImage img = b->PaintToImage();
    EXPECT_NE(img.pixel(0, 0), rgb(QColor(clBtnShadow)));  // no frame
}

TEST_F(FlatButtonTest, NonFlatButtonsIgnoreHover) {
    TzGradBtn b;
    // A button that is not flat never sets MouseInControl, even when the probe reports it.
    SetControlUnderCursorProbe([&] { return &b; });
    wev::enter(&b);
    EXPECT_FALSE(b.MouseInControl());
}

class KeyboardTest : public ::testing::Test {
protected:
    // Builds a window with an edit and three buttons: ok, other, whose "&Quit" caption makes Q its
    // accelerator, and cancel, marked as the Cancel button. Each button counts its own clicks.
    void SetUp() override {
        window.resize(400, 200);
        edit = new QLineEdit(&window);
        edit->setGeometry(0, 0, 100, 20);
        ok = new TzGradBtn(&window);
        ok->setGeometry(0, 40, 89, 33);
        ok->SetCaption("OK");
        other = new TzGradBtn(&window);
        other->setGeometry(100, 40, 89, 33);
        other->SetCaption("&Quit");
        cancel = new TzGradBtn(&window);
        cancel->setGeometry(200, 40, 89, 33);
        cancel->SetCaption("Cancel");
        cancel->SetCancel(true);
        ok->OnClick = [this] { ++okClicks; };
        other->OnClick = [this] { ++otherClicks; };
        cancel->OnClick = [this] { ++cancelClicks; };
        wev::activate(&window);
    }
    QWidget window;
    QLineEdit* edit = nullptr;
    TzGradBtn* ok = nullptr;
    TzGradBtn* other = nullptr;
    TzGradBtn* cancel = nullptr;
    int okClicks = 0;
    int otherClicks = 0;
    int cancelClicks = 0;
};

// Active marks the button that answers Enter. That is the focused button, and the default one
// loses it meanwhile.
TEST_F(KeyboardTest, EnterOnAFocusedButtonClicksItOnce) {
    ok->SetDefault(true);
    wev::focus(other);
    ASSERT_TRUE(other->hasFocus());
    EXPECT_TRUE(other->Active());
    EXPECT_FALSE(ok->Active());  // another button has the focus
    wev::tap(other, Qt::Key_Return);
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(okClicks, 0);
}

// When the focus is on a control that is not a button, Return and keypad Enter click the default
// button, but Shift or Control with Return does not.
TEST_F(KeyboardTest, EnterElsewhereClicksTheDefaultButton) {
    ok->SetDefault(true);
    wev::focus(edit);
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_TRUE(ok->Active());
    EXPECT_FALSE(other->Active());
    wev::tap(edit, Qt::Key_Return);
    EXPECT_EQ(okClicks, 1);
    wev::tap(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(okClicks, 2);
    wev::tap(edit, Qt::Key_Return, Qt::ShiftModifier);  // Shift+Enter does not click
    wev::tap(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(okClicks, 2);
    EXPECT_EQ(otherClicks + cancelClicks, 0);
}

TEST_F(KeyboardTest, EnterWithoutADefaultButtonClicksNothing) {
    wev::focus(edit);
    wev::tap(edit, Qt::Key_Return);
    EXPECT_EQ(okClicks + otherClicks + cancelClicks, 0);
}

// Escape clicks the Cancel button whether the focus is on the edit or on another button.
TEST_F(KeyboardTest, EscapeClicksTheCancelButton) {
    wev::focus(edit);
    wev::tap(edit, Qt::Key_Escape);
    EXPECT_EQ(cancelClicks, 1);
    wev::focus(ok);
    wev::tap(ok, Qt::Key_Escape);  // a focused button passes Escape on to the window
    EXPECT_EQ(cancelClicks, 2);
    EXPECT_EQ(okClicks, 0);
}

TEST_F(KeyboardTest, SpaceDrawsDownAndItsReleaseClicks) {
    wev::focus(ok);
    // A Space press draws the button down without starting a drag.
    wev::keyPress(ok, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_TRUE(ok->IsDown());
    EXPECT_FALSE(ok->Dragging());
    // Auto-repeated presses and releases are ignored, so only the final real release clicks.
    wev::keyPress(ok, Qt::Key_Space, Qt::NoModifier, " ", true);  // auto-repeat
    wev::keyRelease(ok, Qt::Key_Space, Qt::NoModifier, " ", true);
    EXPECT_EQ(okClicks, 0);
    wev::keyRelease(ok, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(okClicks, 1);
    EXPECT_FALSE(ok->IsDown());
}

TEST_F(KeyboardTest, LosingTheFocusClearsThePressedState) {
    wev::focus(ok);
    wev::keyPress(ok, Qt::Key_Space, Qt::NoModifier, " ");
    ASSERT_TRUE(ok->IsDown());
    // Moving the focus away clears both the down and the dragging state.
    wev::focus(edit);
    EXPECT_FALSE(ok->IsDown());
    EXPECT_FALSE(ok->Dragging());
}

TEST_F(KeyboardTest, AcceleratorClicksWithAltOrWhenTheFocusedControlTakesNoCharacters) {
    wev::focus(edit);
    // Alt plus the accelerator clicks the button and does not type the character.
    wev::tap(edit, Qt::Key_Q, Qt::AltModifier, "q");
    EXPECT_EQ(otherClicks, 1);
    EXPECT_TRUE(edit->text().isEmpty());  // the accelerator is not typed
    wev::tap(edit, Qt::Key_Q, Qt::NoModifier, "q");  // an edit takes plain characters
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(edit->text(), "q");
    wev::focus(ok);
    // When a button has the focus it takes no plain characters, so an unmodified Q, matched
    // case-insensitively, clicks the accelerator button.
    wev::tap(ok, Qt::Key_Q, Qt::NoModifier, "Q");  // a button takes none
    EXPECT_EQ(otherClicks, 2);
    other->setEnabled(false);
    // A disabled button fails CanFocus, so its accelerator no longer clicks it.
    wev::tap(ok, Qt::Key_Q, Qt::AltModifier, "q");
    EXPECT_EQ(otherClicks, 2);  // not focusable
}

TEST_F(KeyboardTest, OnlyALeftPressTakesTheFocus) {
    ok->SetDefault(true);
    wev::focus(edit);
    ASSERT_NE(window.windowHandle(), nullptr);
    // Right and middle presses leave the focus on the edit, so the default button keeps answering
    // Enter.
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        wev::systemClick(other, {10, 10}, button);
        EXPECT_TRUE(edit->hasFocus()) << button;
        EXPECT_TRUE(ok->Active()) << button;  // the default button still answers Enter
        EXPECT_FALSE(other->Active()) << button;
    }
    wev::systemClick(other, {10, 10}, Qt::LeftButton);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(otherClicks, 1);
    // A left press takes the focus and clicks even for a button with TabStop off.
    cancel->SetTabStop(false);  // out of the tab order, still focused by its left press
    wev::systemClick(cancel, {10, 10}, Qt::LeftButton);
    EXPECT_TRUE(cancel->hasFocus());
    EXPECT_EQ(cancelClicks, 1);
}

TEST_F(KeyboardTest, AutoFocusTakesTheFocusWhenTheMouseEnters) {
    wev::focus(edit);
    // With AutoFocus, a mouse enter moves the focus to the button, and a button without it leaves
    // the focus where it is.
    ok->SetAutoFocus(true);
    wev::enter(ok);
    EXPECT_TRUE(ok->hasFocus());
    wev::enter(other);  // without AutoFocus
    EXPECT_TRUE(ok->hasFocus());
}

TEST_F(KeyboardTest, AnExceptionInADialogKeyHandlerIsContained) {
    testsupport::ScopedNotifier notifier;
    ok->SetDefault(true);
    // The exception from the default button's click is caught inside the Enter dispatch and
    // reported instead of propagating.
    ok->OnClick = [] { throw std::runtime_error("default failed"); };
    wev::focus(edit);
    EXPECT_NO_THROW(wev::tap(edit, Qt::Key_Return));
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.recorder.messages(), QStringList{"default failed"});
}

TEST_F(KeyboardTest, DefaultButtonInAHiddenPanelIsNotClicked) {
    QWidget* panel = new QWidget(&window);
    auto* hidden = new TzGradBtn(panel);
    int clicks = 0;
    hidden->OnClick = [&] { ++clicks; };
    hidden->SetDefault(true);
    // Hiding the panel makes CanFocus fail for the button inside it, so Enter finds no default
    // button to click.
    panel->hide();
    wev::focus(edit);
    wev::tap(edit, Qt::Key_Return);
    EXPECT_EQ(clicks, 0);
}

TEST(TzGradBtnModal, ModalResultClosesTheModalWindowAfterTheClick) {
    QDialog dialog;
    auto* b = new TzGradBtn(&dialog);
    // After OnClick has run while the dialog is still visible, the button closes the dialog with
    // mrOk as its result.
    b->SetModalResult(mrOk);
    bool visibleInHandler = false;
    b->OnClick = [&] { visibleInHandler = dialog.isVisible(); };
    dialog.open();
    QCoreApplication::processEvents();
    wev::click(b, {5, 5});
    EXPECT_TRUE(visibleInHandler);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), mrOk);
}

TEST(TzGradBtnModal, AHandlerCanKeepTheWindowOpen) {
    QDialog dialog;
    auto* b = new TzGradBtn(&dialog);
    b->SetModalResult(mrOk);
    // The button reads the dialog's ModalResult property after OnClick. Setting it back to 0 in
    // the handler keeps the dialog open.
    b->OnClick = [&] { dialog.setProperty("ModalResult", 0); };
    dialog.open();
    QCoreApplication::processEvents();
    wev::click(b, {5, 5});
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
}

TEST(TzGradBtnErrors, AnExceptionInOnClickIsReportedAndDoesNotEscape) {
    testsupport::ScopedNotifier notifier;
    TzGradBtn b;
    // The exception is reported through the notifier, and the button is still left up afterwards.
    b.OnClick = [] { throw std::runtime_error("handler failed"); };
    EXPECT_NO_THROW(wev::click(&b, {5, 5}));
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.recorder.messages(), QStringList{"handler failed"});
    EXPECT_FALSE(b.IsDown());
}

TEST(TzGradBtnPaint, PaintFiresOnPaintAndShowsTheGradientBands) {
    TzGradBtn b;
    b.SetColor(QColor(clWhite));
    b.SetEndColor(QColor(clMedGray));
    int paints = 0;
    b.OnPaint = [&] { ++paints; };
    const QImage img = b.grab().toImage();
    EXPECT_GE(paints, 1);
    const auto fills = GradientFills(gVert, 89, 33, 75, false, QColor(clWhite), QColor(clMedGray));
    // For each row from 2 to 30, column 44 must show the colour of the fill rectangle that
    // contains it, using the fills this button size gives.
    for (int y = 2; y <= 30; ++y) {
        QColor expected;
        for (const GradientFill& f : fills)
            if (f.rect.ToQRect().contains(44, y))
                expected = f.colour;
        EXPECT_EQ(img.pixel(44, y), expected.rgb()) << "row " << y;
    }
    // Row 2 is band 5, and MulDiv(5, -95, 75) = round(-6.33) = -6, so the channels are 249. Row 31
    // belongs to the inner bottom frame line, not to the gradient.
    EXPECT_EQ(img.pixel(44, 2), qRgb(249, 249, 249));  // band 5: 255 + MulDiv(5, -95, 75)
    EXPECT_EQ(img.pixel(44, 31), rgb(QColor(clBtnShadow)));  // the inner bottom line
}

}  // namespace
