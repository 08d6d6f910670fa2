#pragma once
// TzcSpectrum: 1 to 100 vertical bars side by side, each showing one channel value between
// Min and Max as a bar growing from the bottom, cut into LED segments by stripes, with
// separator columns and a peak cap on each bar.

#include "controls/control_base.h"
#include "controls/standard_colors.h"

#include <QColor>
#include <array>

namespace ctl {

constexpr int SpectrumChannels = 100;
using SpectrumArray = std::array<int, SpectrumChannels>;  // channel n is element n - 1

constexpr int SpectrumMinWidth = 20;
constexpr int SpectrumMinHeight = 35;

// (value - min) x 100 div (max - min), truncated toward zero (min < max).
int SpectrumPercent(int value, int min, int max);

// Where bar `index` (0-based) of `channels` bars stands on a width x height graph for a
// percentage: columns x1 .. x2 (x2 is the separator column) and its top row y.
struct SpectrumBar {
    int x1;
    int x2;
    int y;
};
SpectrumBar SpectrumBarGeometry(int index, int channels, int width, int height, int percent, bool useSep);

class TzcSpectrum : public TzControl {
    Q_OBJECT

public:
    explicit TzcSpectrum(QWidget* parent = nullptr);

    bool UseSep() const { return fSplit; }
    void SetUseSep(bool on) { SetProperty(fSplit, on); }
    bool UseLed() const { return fLed; }
    void SetUseLed(bool on) { SetProperty(fLed, on); }
    QColor BarColor() const { return fBarColor; }
    void SetBarColor(const QColor& colour) { SetProperty(fBarColor, colour); }
    QColor BarOffColor() const { return fBarOff; }
    void SetBarOffColor(const QColor& colour) { SetProperty(fBarOff, colour); }
    QColor TopColor() const { return fTopColor; }
    void SetTopColor(const QColor& colour) { SetProperty(fTopColor, colour); }
    // Rows of the cap over each bar, 0..255 (0: no cap).
    int TopSize() const { return fTop; }
    void SetTopSize(int rows);
    // 1..100; other values are ignored.
    int NumberOfChannels() const { return fNum; }
    void SetNumberOfChannels(int channels);
    QColor FaceColor() const { return fFaceColor; }
    void SetFaceColor(const QColor& colour) { SetProperty(fFaceColor, colour); }
    // Changing a bound clamps every stored value into the new range.
    int Min() const { return fMin; }
    void SetMin(int value);
    int Max() const { return fMax; }
    void SetMax(int value);

    // Channels are numbered 1..100; a value is limited to Min..Max. A channel outside 1..100
    // is ignored (and reads as 0).
    void SetChannel(int channel, int value);
    int GetChannel(int channel) const;
    // Copies all 100 values as they are, without limiting them.
    void SetAllChannel(const SpectrumArray& values) { SetProperty(fData, values); }

protected:
    void Paint(QPainter& canvas) override;
    void changeEvent(QEvent* e) override;

private:
    void ClampAll();

    bool fSplit = true;
    bool fLed = true;
    QColor fFaceColor{clBlack};
    QColor fBarColor{clLime};
    QColor fBarOff{clGreen};
    QColor fTopColor{clYellow};
    int fTop = 2;
    SpectrumArray fData{};
    int fMin = 0;
    int fMax = 100;
    int fNum = 20;
};

}  // namespace ctl
