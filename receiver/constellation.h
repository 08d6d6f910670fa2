#pragma once
// The live constellation and the carrier-offset trace: the 10 ms sampler's sixteen symbols per
// tick into the table the report sends and a ring of 512 display points, the drawing of that
// ring, and the trace's ring of offsets with its drawing. Drawing is plain: it paints images.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace hw {
struct ChipState;
}

namespace receiver {

inline constexpr int SamplesPerTick = 16;
inline constexpr int ConstellRingSize = 512;
inline constexpr int TraceRingSize = 1000;

struct ConstellationState {
    // The last tick's samples (-128 .. 128), read by the report thread.
    std::array<std::atomic<int32_t>, SamplesPerTick> ConstellI{};
    std::array<std::atomic<int32_t>, SamplesPerTick> ConstellQ{};
    // Display points, entries 1..512 used (0 unused).
    std::array<QPoint, ConstellRingSize + 1> ConstellRing{};
    // The ring block the next tick writes: 0 .. 496 in steps of 16.
    uint16_t ConstellIndex = 0;
    // Sample gain by AGC2 reference: 1.2, 0.98 at 211, 1.85 at 56.
    double ConstellScale = 1.2;
};

// The sample gain for an AGC2 reference.
double constellationScale(uint8_t agc2Ref);
// A raw symbol value times the gain, rounded and held to -128 .. 128.
int scaledSample(int raw, double scale);
// Where a scaled sample lies on a panel of width x height, from its centre (Q downwards).
QPoint ringPoint(int i, int q, int width, int height);

// One tick's symbols (ISYMB, QSYMB); a sample not read is absent.
using SymbolTick = std::array<std::optional<std::array<int8_t, 2>>, SamplesPerTick>;
// Reads the sixteen symbols in one batch of register reads; the samples from the first read
// that failed on are absent.
SymbolTick readSymbolTick(hw::ChipState& chips);
// Stores a tick: the table entries and ring points of the samples read, then the next block.
void storeTick(ConstellationState& state, const SymbolTick& tick, int panelWidth, int panelHeight);

// The constellation of a panel of width x height: a black (width - 2) x (height - 2) picture,
// green axes and circle, the ring's points in yellow.
QImage drawConstellation(const std::array<QPoint, ConstellRingSize + 1>& ring, int panelWidth, int panelHeight);
inline const QColor ConstellAxisColour{0x00, 0x80, 0x00};
inline const QColor ConstellPointColour{0xFF, 0xFF, 0x00};

struct TraceState {
    std::array<int32_t, TraceRingSize + 1> TraceRing{};  // entries 1..1000 used
    uint16_t TraceCount = 0;
    uint16_t TraceHead = 0;
    uint8_t TraceInitialised = 0;
};
// Starts a trace afresh.
void initTrace(TraceState& trace);
// Records an offset (kHz) into a trace of `rows` rows.
void memoriseTrace(TraceState& trace, int rows, int32_t offsetKHz);
// Half the scan width of a FreqScanWidthRg item in kHz: 8000 .. 125.
double traceScale(int scanWidthItem);
// The column of an offset on a trace `width` wide.
int traceColumn(int width, int32_t deviationTarget, int32_t offsetKHz, int scanWidthItem);
// The trace: black, the centre line in `highlight`, the offsets in yellow, the newest at the bottom.
QImage drawTrace(const TraceState& trace, int width, int rows, int scanWidthItem, int32_t deviationTarget,
                 const QColor& highlight);

}  // namespace receiver
