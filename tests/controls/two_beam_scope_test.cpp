/*
 * Tests the two-beam scope, starting with the helpers that place grid rows, grid columns and beam
 * points. It then checks the control's bounds, its value history and pushing, and the pictures it
 * paints. The history keeps the newest value at index 0, and each Push moves older values up one
 * index and stores the current inputs. With AutoPush, every channel write pushes. gridRowsOneByOne
 * is a slow reference that visits every value, and ScopeGridRows must agree with it on many
 * ranges.
 */
#include "controls/two_beam_scope.h"

#include <QImage>
#include <climits>
#include <gtest/gtest.h>
#include <set>

namespace {

using ctl::BeamArray;
using ctl::TzScope;

// Every value strictly between min and max that is a multiple of step, as rows.
std::vector<int> gridRowsOneByOne(int min, int max, int step, int height) {
    // The std::greater ordering lists rows from the largest down, and the set keeps a single entry
    // when two values land on the same row.
    std::set<int, std::greater<int>> rows;
    for (int v = min + 1; v <= max - 1; ++v)
        if (v % step == 0) {
            // Integer division truncates the percent; for 0..250 step 25, v = 25 gives p = 10.
            const int p = (v - min) * 100 / (max - min);
            // nearbyintl rounds in the current mode, by default to the nearest even, on a long
            // double scale. With height 100, p = 10 gives row 100 - 10 = 90.
            rows.insert(height - static_cast<int>(std::nearbyintl(p * (height / 100.0L))));
        }
    return {rows.begin(), rows.end()};
}

// For -10..10 step 4 on 100 rows, v = -8 gives p = 2 * 100 / 20 = 10, which is row 90.
TEST(ScopeGeometry, GridRowsMarkMultiplesOfTheStepStrictlyBetweenTheBounds) {
    // 25, 50, ..., 225: nothing at 0 or 250.
    EXPECT_EQ(ctl::ScopeGridRows(0, 250, 25, 100), (std::vector<int>{90, 80, 70, 60, 50, 40, 30, 20, 10}));
    // -8, -4, 0, 4, 8.
    EXPECT_EQ(ctl::ScopeGridRows(-10, 10, 4, 100), (std::vector<int>{90, 70, 50, 30, 10}));
    // A step of 0 gives no rows.
    EXPECT_TRUE(ctl::ScopeGridRows(0, 100, 0, 100).empty());
}

TEST(ScopeGeometry, GridRowsAgreeWithVisitingEveryValue) {
    struct Case {
        int min, max, step, height;
    };
    // The cases include a negative step, which v % step == 0 treats like its positive counterpart,
    // and heights that do not divide 100.
    const Case cases[] = {{0, 250, 25, 100}, {0, 128, 13, 100}, {0, 256, 25, 100}, {0, 560, 56, 77},
                          {-10, 10, 4, 35},  {-37, 1234, 7, 61}, {5, 9, 3, 35},    {0, 100, 1, 49},
                          {-500, -3, 11, 200}, {0, 560, -56, 100}, {-3, 3, 1, 35}};
    for (const Case& c : cases)
        EXPECT_EQ(ctl::ScopeGridRows(c.min, c.max, c.step, c.height), gridRowsOneByOne(c.min, c.max, c.step, c.height))
            << c.min << ".." << c.max << " step " << c.step << " height " << c.height;
}

// The scale height / 100 is an extended-precision float: 90 x 0.35 is exactly 31.5 there
// (rounded to the even 32), but 31.499... in doubles; 100 x 0.57 is 57, but 56.99... in doubles.
TEST(ScopeGeometry, ScaleIsExtendedPrecision) {
    // With height 35, v = 90 gives 35 - 32 = 3, the last row listed.
    EXPECT_EQ(ctl::ScopeGridRows(0, 100, 10, 35),
              (std::vector<int>{31, 28, 25, 21, 17, 14, 11, 7, 3}));
    // The value 100 on 57 rows gives 100 x 0.57, exactly 57, so the row is 57 - 1 - 57 = -1.
    EXPECT_EQ(ctl::ScopeBeamRow(100, 0, 0, 100, 57), -1);
    // An offset of 100 added to a value of 0 reaches the same row.
    EXPECT_EQ(ctl::ScopeBeamRow(0, 100, 0, 100, 57), -1);
    // 50 x 0.58 = 29, so the row is 58 - 1 - 29 = 57 - 29.
    EXPECT_EQ(ctl::ScopeBeamRow(50, 0, 0, 100, 58), 57 - 29);
}

// Visiting every value in the full int range would take some four billion steps. Percents 0 to 99
// give the 100 distinct rows 100 down to 1.
TEST(ScopeGeometry, GridRowsOfAHugeRangeComeQuickly) {
    const std::vector<int> rows = ctl::ScopeGridRows(INT_MIN, INT_MAX, 1, 100);
    EXPECT_EQ(rows.size(), 100u);
}

// Columns step left from the right edge and stop before 0, so width 40 leaves out column 0.
TEST(ScopeGeometry, GridColumnsStandAtMultiplesOfTheStepFromTheRightEdge) {
    EXPECT_EQ(ctl::ScopeGridColumns(45, 10), (std::vector<int>{35, 25, 15, 5}));
    EXPECT_EQ(ctl::ScopeGridColumns(40, 10), (std::vector<int>{30, 20, 10}));
    EXPECT_TRUE(ctl::ScopeGridColumns(40, 0).empty());
}

// The second argument is added to the value before scaling. The cases fit height - 1 minus the
// truncated product of the percent and height / 100. For example, 125 of 0..250 on 35 rows gives
// 50 x 0.35 = 17.5, truncated to 17, so the row is 34 - 17.
TEST(ScopeGeometry, BeamRows) {
    EXPECT_EQ(ctl::ScopeBeamRow(0, 0, 0, 100, 100), 99);    // bottom row
    EXPECT_EQ(ctl::ScopeBeamRow(50, 0, 0, 100, 100), 49);
    EXPECT_EQ(ctl::ScopeBeamRow(100, 0, 0, 100, 100), -1);  // Max lies just above the top
    EXPECT_EQ(ctl::ScopeBeamRow(40, 10, 0, 100, 100), 49);  // with the offset
    EXPECT_EQ(ctl::ScopeBeamRow(125, 0, 0, 250, 35), 34 - 17);
    EXPECT_EQ(ctl::ScopeBeamRow(-1, 0, 0, 250, 100), 99);   // truncated toward zero
    // Far values neither overflow nor leave the drawable range.
    EXPECT_EQ(ctl::ScopeBeamRow(INT_MAX, INT_MAX, INT_MIN, INT_MIN + 1, 100), -1000000);
    EXPECT_EQ(ctl::ScopeBeamRow(INT_MIN, 0, INT_MAX - 1, INT_MAX, 100), 1000000);
}

// The first point, at x = width, repeats element 0. Element i then sits at x = width - 1 - i, down
// to x = -1, which gives 40 + 2 = 42 points. Value 100 maps to row -1, 50 to row 49, and 0 to row
// 99.
TEST(ScopeGeometry, BeamPolylineRunsFromTheRightEdgeNewestFirst) {
    BeamArray beam{};
    beam[0] = 100;
    beam[1] = 50;
    const QPolygon line = ctl::ScopeBeamPolyline(beam, 0, 0, 100, 40, 100);
    ASSERT_EQ(line.size(), 42);
    EXPECT_EQ(line[0], QPoint(40, -1));
    EXPECT_EQ(line[1], QPoint(39, -1));
    EXPECT_EQ(line[2], QPoint(38, 49));
    EXPECT_EQ(line[3], QPoint(37, 99));
    EXPECT_EQ(line.last(), QPoint(-1, 99));
}

// A new scope is 122 by 100 over 0..100 with both grid steps at 10. It shows the grid and beam 1
// on a black face, and its history is all zeros.
TEST(Scope, Defaults) {
    TzScope s;
    EXPECT_EQ(s.size(), QSize(122, 100));
    EXPECT_FALSE(s.AutoPush());
    EXPECT_EQ(s.Min(), 0);
    EXPECT_EQ(s.Max(), 100);
    EXPECT_EQ(s.GridXstep(), 10);
    EXPECT_EQ(s.GridYstep(), 10);
    EXPECT_TRUE(s.ShowGrid());
    EXPECT_EQ(s.GridColor(), QColor(0, 128, 0));
    EXPECT_EQ(s.Beam1Color(), QColor(0, 255, 0));
    EXPECT_EQ(s.Beam2Color(), QColor(255, 255, 0));
    EXPECT_TRUE(s.ShowBeam1());
    EXPECT_FALSE(s.ShowBeam2());
    EXPECT_EQ(s.FaceColor(), QColor(0, 0, 0));
    for (int v : s.Beam1())
        ASSERT_EQ(v, 0);
}

// A Min at or above Max becomes Max - 1, and a Max at or below Min becomes Min + 1. Raising both
// bounds therefore means setting Max first; SetMin(300) while Max is still 100 would give 99.
TEST(Scope, BoundsKeepMinBelowMax) {
    TzScope s;
    s.SetMin(150);
    EXPECT_EQ(s.Min(), 99);
    s.SetMin(0);
    s.SetMax(0);
    EXPECT_EQ(s.Max(), 1);
    s.SetMax(100);
    s.SetMin(100);
    EXPECT_EQ(s.Min(), 99);
    // Raising both: Max first.
    s.SetMin(0);
    s.SetMax(560);
    s.SetMin(300);
    EXPECT_EQ(s.Min(), 300);
    EXPECT_EQ(s.Max(), 560);
}

// The step is held to 0..width, so -5 gives 0 and 500 gives the width, 122.
TEST(Scope, GridXstepStaysWithinTheWidth) {
    TzScope s;
    s.SetGridXstep(-5);
    EXPECT_EQ(s.GridXstep(), 0);
    s.SetGridXstep(500);
    EXPECT_EQ(s.GridXstep(), 122);
}

// Sizes are held to at least 20 by 35 and at most 1000 wide, while a height of 300 is accepted.
TEST(Scope, SizeLimits) {
    TzScope s;
    s.SetBounds(0, 0, 5, 10);
    EXPECT_EQ(s.size(), QSize(20, 35));
    s.SetBounds(0, 0, 2000, 300);
    EXPECT_EQ(s.size(), QSize(1000, 300));
    s.resize(1500, 40);  // also when sized the usual way
    EXPECT_EQ(s.width(), 1000);
}

// Every write pushes both channels. Since the newest value is at index 0, after three pushes beam
// 1 holds 5, 5, 0 and beam 2 holds 9, 7, 7.
TEST(Scope, AutoPushPushesOnEveryChannelWrite) {
    TzScope s;
    s.SetAutoPush(true);
    s.SetChannel2(7);  // push 1: beam 1 gets 0, beam 2 gets 7
    s.SetChannel1(5);  // push 2
    s.SetChannel2(9);  // push 3
    EXPECT_EQ(s.Beam1()[0], 5);
    EXPECT_EQ(s.Beam1()[1], 5);
    EXPECT_EQ(s.Beam1()[2], 0);
    EXPECT_EQ(s.Beam2()[0], 9);
    EXPECT_EQ(s.Beam2()[1], 7);
    EXPECT_EQ(s.Beam2()[2], 7);
}

// Without AutoPush, a write changes only the channel input until Push copies it into the history.
TEST(Scope, WithoutAutoPushAWriteOnlyStoresTheInput) {
    TzScope s;
    s.SetChannel1(5);
    EXPECT_EQ(s.Channel1(), 5);
    EXPECT_EQ(s.Beam1()[0], 0);
    s.Push();
    EXPECT_EQ(s.Beam1()[0], 5);
}

// Setting doPush to false cancels the push, but the written input is kept, so a later Push with no
// handler stores it.
TEST(Scope, BeforePushCanCancelThePush) {
    TzScope s;
    s.SetAutoPush(true);
    int calls = 0;
    s.OnBeforePush = [&](bool& doPush) {
        ++calls;
        doPush = false;
    };
    s.SetChannel1(42);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.Beam1()[0], 0);
    EXPECT_EQ(s.Channel1(), 42);
    s.OnBeforePush = nullptr;
    s.Push();
    EXPECT_EQ(s.Beam1()[0], 42);
}

// The 77 moves up one index with each push and reaches index 1000 after 1000 more pushes. One
// further push drops it, and index 1000 then holds 1.
TEST(Scope, HistoryHolds1001Values) {
    TzScope s;
    s.SetChannel1(77);
    s.Push();
    s.SetChannel1(1);
    for (int i = 0; i < 1000; ++i)
        s.Push();
    EXPECT_EQ(s.Beam1()[1000], 77);
    s.Push();
    EXPECT_EQ(s.Beam1()[1000], 1);
}

// Only indices 0..999 are copied. Index 1000 keeps the 3 pushed earlier, and beam 2 stays
// untouched.
TEST(Scope, SetAllChannelCopiesTheFirst1000Values) {
    TzScope s;
    s.SetChannel1(3);
    for (int i = 0; i < 1001; ++i)
        s.Push();
    BeamArray values;
    for (int i = 0; i < ctl::ScopeHistory; ++i)
        values[i] = 100 + i;
    s.SetAllChannel1(values);
    EXPECT_EQ(s.Beam1()[0], 100);
    EXPECT_EQ(s.Beam1()[999], 1099);
    EXPECT_EQ(s.Beam1()[1000], 3);
    EXPECT_EQ(s.Beam2()[0], 0);
}

// Each picture test paints a 60 by 50 scope.
class ScopePicture : public ::testing::Test {
protected:
    TzScope s;
    void SetUp() override { s.resize(60, 50); }
};

// An all-zero history maps to row 49 in every column, and beam 2 is hidden by default.
TEST_F(ScopePicture, NewScopeShowsBeamOneFlatOnTheBottomRowAndNoBeamTwo) {
    s.SetShowGrid(false);
    const QImage pic = s.PaintToImage();
    for (int x = 0; x < 60; ++x) {
        ASSERT_EQ(pic.pixelColor(x, 49), QColor(0, 255, 0)) << x;
        ASSERT_EQ(pic.pixelColor(x, 48), QColor(0, 0, 0)) << x;
    }
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            if (pic.pixelColor(x, y) == QColor(255, 255, 0))
                FAIL() << "beam 2 at " << x << "," << y;
}

// An x step of 20 on width 60 gives columns 40 and 20. The vertical lines end at row 48 and the
// horizontal line at column 58, so row 49 and column 59 keep the face colour.
TEST_F(ScopePicture, GridLinesLeaveOutTheirEndPixel) {
    s.SetShowBeam1(false);
    s.SetGridXstep(20);
    s.SetGridYstep(50);
    const QImage pic = s.PaintToImage();
    const QColor grid(0, 128, 0), face(0, 0, 0);
    // Columns 40 and 20, rows 0..48.
    for (int x : {40, 20}) {
        EXPECT_EQ(pic.pixelColor(x, 0), grid);
        EXPECT_EQ(pic.pixelColor(x, 48), grid);
        EXPECT_EQ(pic.pixelColor(x, 49), face);
    }
    EXPECT_EQ(pic.pixelColor(30, 10), face);
    // Value 50 of 0..100 on 50 rows: row 25, columns 0..58.
    EXPECT_EQ(pic.pixelColor(0, 25), grid);
    EXPECT_EQ(pic.pixelColor(58, 25), grid);
    EXPECT_EQ(pic.pixelColor(59, 25), face);
}

// Where both beams share pixels, beam 2 is drawn over beam 1, so the flat zero line at row 49
// shows yellow.
TEST_F(ScopePicture, NewestValueAtTheRightEdgeBeamTwoOverBeamOne) {
    s.SetShowGrid(false);
    s.SetShowBeam2(true);
    s.SetChannel1(50);
    s.SetChannel2(50);
    s.Push();
    s.SetChannel1(0);
    s.SetChannel2(0);
    for (int i = 0; i < 10; ++i)
        s.Push();
    // The value 50 is now element 10, in column 59 - 10 = 49, row 50 - 1 - 25 = 24.
    const QImage pic = s.PaintToImage();
    EXPECT_EQ(pic.pixelColor(49, 24), QColor(255, 255, 0));
    EXPECT_EQ(pic.pixelColor(30, 49), QColor(255, 255, 0));
    EXPECT_EQ(pic.pixelColor(30, 24), QColor(0, 0, 0));
}

// An adjustment of 50 lifts the zero beam to row 49 - 25 = 24, the row the value 50 would take.
TEST_F(ScopePicture, AjustMovesTheBeam) {
    s.SetShowGrid(false);
    s.SetAjust1(50);
    const QImage pic = s.PaintToImage();
    EXPECT_EQ(pic.pixelColor(10, 24), QColor(0, 255, 0));
    EXPECT_EQ(pic.pixelColor(10, 49), QColor(0, 0, 0));
}

}  // namespace
