#pragma once
// TzScope: a two-beam scrolling strip chart. It keeps the last 1001 values of two channels
// and draws them as two polylines, newest value at the right edge, over an optional grid,
// between Min and Max.

#include "controls/control_base.h"
#include "controls/standard_colors.h"

#include <QColor>
#include <QPolygon>
#include <array>
#include <vector>

namespace ctl {

constexpr int ScopeHistory = 1001;
using BeamArray = std::array<int, ScopeHistory>;  // index 0 is the newest value

constexpr int ScopeMinWidth = 20;
constexpr int ScopeMaxWidth = 1000;  // every drawn column has a stored value
constexpr int ScopeMinHeight = 35;

// Columns of the vertical grid lines of a scope width wide: width - c for every c in
// 1..width-1 that is a multiple of step, right to left. None for a step of 0.
std::vector<int> ScopeGridColumns(int width, int step);
// Rows of the horizontal grid lines: one for every value strictly between min and max that
// is a multiple of step (min < max), bottom to top, each row once. None for a step of 0.
// Here and in the beam rows the scale height / 100 is an extended-precision float.
std::vector<int> ScopeGridRows(int min, int max, int step, int height);
// The row of a stored value: height - 1 - Trunc(100 (value + ajust - min) / (max - min) x
// height / 100), kept within +-1000000 so that far values stay drawable (they are clipped).
int ScopeBeamRow(int value, int ajust, int min, int max, int height);
// The polyline of a beam: (width, row of value 0), then (width - 1 - i, row of value i)
// for i = 0 .. width.
QPolygon ScopeBeamPolyline(const BeamArray& beam, int ajust, int min, int max, int width, int height);

class TzScope : public TzControl {
    Q_OBJECT

public:
    // Called at the start of every push; setting doPush to false cancels the push.
    using TPushEvent = std::function<void(bool& doPush)>;

    explicit TzScope(QWidget* parent = nullptr);

    bool AutoPush() const { return fAutoPush; }
    void SetAutoPush(bool on) { fAutoPush = on; }
    int Min() const { return fMin; }
    void SetMin(int value);
    int Max() const { return fMax; }
    void SetMax(int value);
    int GridXstep() const { return fGridX; }
    void SetGridXstep(int step);
    int GridYstep() const { return fGridY; }
    void SetGridYstep(int step) { SetProperty(fGridY, step); }
    bool ShowGrid() const { return fGrid; }
    void SetShowGrid(bool on) { SetProperty(fGrid, on); }
    QColor GridColor() const { return fGridColor; }
    void SetGridColor(const QColor& colour) { SetProperty(fGridColor, colour); }
    QColor Beam1Color() const { return fBeamColor1; }
    void SetBeam1Color(const QColor& colour) { SetProperty(fBeamColor1, colour); }
    QColor Beam2Color() const { return fBeamColor2; }
    void SetBeam2Color(const QColor& colour) { SetProperty(fBeamColor2, colour); }
    bool ShowBeam1() const { return fUseBeam1; }
    void SetShowBeam1(bool on) { SetProperty(fUseBeam1, on); }
    bool ShowBeam2() const { return fUseBeam2; }
    void SetShowBeam2(bool on) { SetProperty(fUseBeam2, on); }
    // The pending inputs; with AutoPush on, every write pushes.
    int Channel1() const { return fIn1; }
    void SetChannel1(int value);
    int Channel2() const { return fIn2; }
    void SetChannel2(int value);
    // Offsets added to every value of a beam when drawn; a change repaints at once.
    int Ajust1() const { return fAjust1; }
    void SetAjust1(int value);
    int Ajust2() const { return fAjust2; }
    void SetAjust2(int value);
    QColor FaceColor() const { return fFaceColor; }
    void SetFaceColor(const QColor& colour) { SetProperty(fFaceColor, colour); }

    TPushEvent OnBeforePush;

    // Shifts both histories by one, enters both inputs as their newest values, repaints at once.
    void Push();
    // Copies the first 1000 values over elements 0..999 (element 1000 is kept).
    void SetAllChannel1(const BeamArray& values);
    void SetAllChannel2(const BeamArray& values);
    const BeamArray& Beam1() const { return fBeam1; }
    const BeamArray& Beam2() const { return fBeam2; }

protected:
    void Paint(QPainter& canvas) override;
    void changeEvent(QEvent* e) override;

private:
    QColor fFaceColor{clBlack};
    bool fGrid = true;
    QColor fGridColor{clGreen};
    QColor fBeamColor1{clLime};
    QColor fBeamColor2{clYellow};
    int fGridX = 10;
    int fGridY = 10;
    int fMin = 0;
    int fMax = 100;
    BeamArray fBeam1{};
    BeamArray fBeam2{};
    bool fUseBeam1 = true;
    bool fUseBeam2 = false;
    int fIn1 = 0;
    int fIn2 = 0;
    bool fAutoPush = false;
    int fAjust1 = 0;
    int fAjust2 = 0;
};

}  // namespace ctl
