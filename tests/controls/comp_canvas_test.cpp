/*
 * Tests TzCompCanvas, which lets code draw over a bound widget between StartPaint and EndPaint.
 * The canvas must first be bound with SetControlComponent, StartPaint and EndPaint must alternate,
 * and misuse raises EzCompCanvasException with fixed texts. Drawings live in a DrawingSurface that
 * DrawingSurface::Find returns per widget. The surface keeps the drawing across drawings, follows
 * resizes, shows over the widget's own painting and can be cleared. Rebinding, deleting the widget
 * or destroying the canvas during a drawing each end that drawing.
 */
#include "controls/comp_canvas.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

using ctl::EzCompCanvasException;
using ctl::TzCompCanvas;

// A panel that paints itself in one colour, as a bound control would.
class Panel : public QWidget {
public:
    // Fills its whole area with one colour, so any other colour in a grab or a Pixel read must
    // come from the canvas.
    explicit Panel(QColor colour) : fColour(colour) { resize(40, 30); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), fColour);
    }

private:
    QColor fColour;
};

// Runs fn and returns the text of an EzCompCanvasException, or "<nothing raised>" if fn returns
// normally. Exceptions of any other type pass through to the test.
std::string raisedText(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const EzCompCanvasException& e) {
        return e.what();
    }
    return "<nothing raised>";
}

class CompCanvasTest : public ::testing::Test {
protected:
    Panel panel{Qt::blue};
    // Declared after panel, so canvas is destroyed first; members die in reverse order of
    // declaration.
    TzCompCanvas canvas;
    void SetUp() override { canvas.SetControlComponent(&panel); }
};

TEST(CompCanvas, MisuseRaisesItsThreeTexts) {
    TzCompCanvas unbound;
    EXPECT_EQ(raisedText([&] { unbound.StartPaint(); }), "No component to draw on");
    EXPECT_EQ(raisedText([&] { unbound.EndPaint(); }), "We are not drawing");
    EXPECT_FALSE(unbound.Drawing());
}

// The failing second StartPaint must leave the first drawing alone. The Canvas pointer is the
// same, it is still active, and it still accepts fillRect.
TEST_F(CompCanvasTest, SecondStartPaintRaisesAndTheFirstDrawingStaysValid) {
    canvas.StartPaint();
    ctl::TCanvas* first = canvas.Canvas();
    EXPECT_EQ(raisedText([&] { canvas.StartPaint(); }), "We are allready drawing");
    ASSERT_TRUE(canvas.Drawing());
    EXPECT_EQ(canvas.Canvas(), first);
    EXPECT_TRUE(first->isActive());
    first->fillRect(0, 0, 5, 5, Qt::red);
    canvas.EndPaint();
    EXPECT_FALSE(canvas.Drawing());
    EXPECT_EQ(raisedText([&] { canvas.EndPaint(); }), "We are not drawing");
}

// Each EndPaint puts a fresh canvas in place, so the red brush set during one drawing does not
// carry over. The next StartPaint activates that same new object rather than making another one.
TEST_F(CompCanvasTest, EveryEndOfDrawingGivesANewCanvasWithDefaultBrush) {
    canvas.StartPaint();
    ctl::TCanvas* first = canvas.Canvas();
    first->setBrush(Qt::red);
    canvas.EndPaint();
    ctl::TCanvas* second = canvas.Canvas();
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->isActive());
    canvas.StartPaint();
    EXPECT_EQ(canvas.Canvas(), second);
    EXPECT_EQ(second->brush().style(), Qt::NoBrush);
    canvas.EndPaint();
}

// fillRect(10, 5, 4, 3) covers x 10..13 and y 5..7. So (13, 7) is yellow, while (14, 7), just
// outside, shows the panel's blue.
TEST_F(CompCanvasTest, DrawingShowsOverTheControlsOwnPainting) {
    canvas.StartPaint();
    canvas.Canvas()->fillRect(10, 5, 4, 3, Qt::yellow);
    canvas.EndPaint();
    const QImage shown = panel.grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 5), QColor(Qt::yellow));
    EXPECT_EQ(shown.pixelColor(13, 7), QColor(Qt::yellow));
    EXPECT_EQ(shown.pixelColor(14, 7), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::blue));
}

// Pixel returns the drawn colour where something was drawn and the panel's own colour elsewhere. A
// drawing stays for the next StartPaint until Clear on the panel's surface drops it.
TEST_F(CompCanvasTest, PixelReadsTheColourTheControlShows) {
    canvas.StartPaint();
    canvas.Canvas()->fillRect(0, 0, 12, 12, QColor(1, 2, 3));
    EXPECT_EQ(canvas.Canvas()->Pixel(10, 10), QColor(1, 2, 3));
    EXPECT_EQ(canvas.Canvas()->Pixel(20, 20), QColor(Qt::blue));  // not drawn on
    canvas.Canvas()->SetPixel(20, 20, Qt::green);
    EXPECT_EQ(canvas.Canvas()->Pixel(20, 20), QColor(Qt::green));
    canvas.EndPaint();

    // The next drawing reads what the last one left.
    canvas.StartPaint();
    EXPECT_EQ(canvas.Canvas()->Pixel(10, 10), QColor(1, 2, 3));
    canvas.EndPaint();

    ctl::DrawingSurface::Find(&panel)->Clear();
    canvas.StartPaint();
    EXPECT_EQ(canvas.Canvas()->Pixel(10, 10), QColor(Qt::blue));
    canvas.EndPaint();
}

// Resizing during a drawing takes effect on the surface at EndPaint. The old drawing survives at
// (1, 1), and the new area shows the panel's blue.
TEST_F(CompCanvasTest, ResizingTheControlKeepsTheDrawing) {
    canvas.StartPaint();
    canvas.Canvas()->fillRect(0, 0, 2, 2, Qt::red);
    panel.resize(80, 60);  // while drawing: the surface follows at the end
    canvas.EndPaint();
    EXPECT_EQ(ctl::DrawingSurface::Find(&panel)->Image().size(), QSize(80, 60));
    canvas.StartPaint();
    EXPECT_EQ(canvas.Canvas()->Pixel(1, 1), QColor(Qt::red));
    EXPECT_EQ(canvas.Canvas()->Pixel(70, 50), QColor(Qt::blue));
    canvas.EndPaint();
}

// Rebinding mid-drawing ends the drawing. Drawing turns false, a new canvas appears and the old
// surface stops painting, so EndPaint now raises. The next drawing reads the new panel's green.
TEST_F(CompCanvasTest, RebindingWhileDrawingEndsTheDrawing) {
    Panel other(Qt::green);
    canvas.StartPaint();
    ctl::TCanvas* first = canvas.Canvas();
    canvas.SetControlComponent(&other);
    EXPECT_FALSE(canvas.Drawing());
    EXPECT_NE(canvas.Canvas(), first);
    EXPECT_FALSE(ctl::DrawingSurface::Find(&panel)->Image().paintingActive());
    EXPECT_EQ(raisedText([&] { canvas.EndPaint(); }), "We are not drawing");
    canvas.StartPaint();
    EXPECT_EQ(canvas.Canvas()->Pixel(0, 0), QColor(Qt::green));
    canvas.EndPaint();
}

// Deleting the bound widget mid-drawing leaves the canvas idle and bound to nullptr, so a new
// StartPaint raises the unbound error.
TEST(CompCanvas, RemovingTheControlWhileDrawingLeavesItIdleAndUnbound) {
    TzCompCanvas canvas;
    auto* panel = new Panel(Qt::blue);
    canvas.SetControlComponent(panel);
    canvas.StartPaint();
    canvas.Canvas()->fillRect(0, 0, 40, 30, Qt::red);
    delete panel;
    EXPECT_FALSE(canvas.Drawing());
    EXPECT_EQ(canvas.ControlComponent(), nullptr);
    EXPECT_EQ(raisedText([&] { canvas.StartPaint(); }), "No component to draw on");
}

// The surface outlives the canvas. Once the canvas leaves scope, Find still returns the panel's
// surface, which is no longer painting.
TEST(CompCanvas, DestroyingTheComponentWhileDrawingEndsTheDrawing) {
    Panel panel(Qt::blue);
    {
        TzCompCanvas canvas;
        canvas.SetControlComponent(&panel);
        canvas.StartPaint();
        EXPECT_TRUE(ctl::DrawingSurface::Find(&panel)->Image().paintingActive());
    }
    EXPECT_FALSE(ctl::DrawingSurface::Find(&panel)->Image().paintingActive());
}

}  // namespace
