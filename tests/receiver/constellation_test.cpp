// The constellation sampler's arithmetic, its drawing, and the carrier-offset trace.

#include "emulator/measurement_model.h"
#include "receiver/constellation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace receiver;

TEST(Constellation, SampleScaleClampAndPanelPosition) {
    EXPECT_EQ(scaledSample(100, 1.85), 128);
    EXPECT_EQ(scaledSample(100, 0.98), 98);
    EXPECT_EQ(scaledSample(-128, 1.2), -128);
    EXPECT_EQ(scaledSample(5, 1.1), 6);  // 5.5 -> 6 (halves to even)
    EXPECT_EQ(ringPoint(128, 0, 121, 121), QPoint(58, 0));
    EXPECT_EQ(ringPoint(-1, 1, 121, 121), QPoint(0, 0));  // truncation toward zero
    EXPECT_EQ(ringPoint(-128, 64, 121, 121), QPoint(-58, 29));
    EXPECT_DOUBLE_EQ(constellationScale(56), 1.85);
    EXPECT_DOUBLE_EQ(constellationScale(211), 0.98);
    EXPECT_DOUBLE_EQ(constellationScale(87), 1.2);
}

TEST(Constellation, TicksFillTheRingInBlocksAndSkipSamplesNotRead) {
    ConstellationState s;
    s.ConstellScale = 1.0;
    std::vector<uint16_t> seen;
    for (int t = 0; t < 33; ++t) {
        seen.push_back(s.ConstellIndex);
        SymbolTick tick;
        for (size_t k = 0; k < SamplesPerTick; ++k)
            tick[k] = std::array<int8_t, 2>{static_cast<int8_t>(t), static_cast<int8_t>(-t)};
        storeTick(s, tick, 121, 121);
    }
    EXPECT_EQ(seen[1], 16);
    EXPECT_EQ(seen[31], 496);
    EXPECT_EQ(seen[32], 0);  // wrapped after 32 ticks
    EXPECT_EQ(s.ConstellI[0].load(), 32);
    EXPECT_EQ(s.ConstellRing[1], ringPoint(32, -32, 121, 121));  // the 33rd tick overwrote block 0

    // Samples not read keep their table entries and ring points.
    SymbolTick partial;
    partial[0] = std::array<int8_t, 2>{100, 100};
    storeTick(s, partial, 121, 121);
    EXPECT_EQ(s.ConstellI[0].load(), 100);
    EXPECT_EQ(s.ConstellI[1].load(), 32);
    EXPECT_EQ(s.ConstellRing[17], ringPoint(100, 100, 121, 121));
    EXPECT_EQ(s.ConstellRing[18], ringPoint(1, -1, 121, 121));  // block 16 as the second tick left it
    EXPECT_EQ(s.ConstellIndex, 32);
}

TEST(Constellation, DrawingHasAxesCircleAndYellowPoints) {
    std::array<QPoint, ConstellRingSize + 1> ring{};
    ring[1] = QPoint(20, -30);
    ring[2] = QPoint(-58, 58);
    const QImage image = drawConstellation(ring, 121, 121);
    ASSERT_EQ(image.size(), QSize(119, 119));
    EXPECT_EQ(image.pixelColor(5, 59), ConstellAxisColour);   // horizontal axis at H div 2
    EXPECT_EQ(image.pixelColor(59, 5), ConstellAxisColour);   // vertical axis
    EXPECT_EQ(image.pixelColor(11, 40), QColor(Qt::black));   // inside the margin, off the circle
    EXPECT_EQ(image.pixelColor(59 + 20, 59 - 30), ConstellPointColour);
    EXPECT_EQ(image.pixelColor(59 - 58, 59 + 58), ConstellPointColour);
    EXPECT_EQ(image.pixelColor(59, 59), ConstellPointColour);  // the unused entries at (0, 0)
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::black));
}

namespace {

// The panel position of each ideal point, and how the drawn yellow pixels of `image` sit
// around them: pixels per point within `radius`, the share of pixels near some point, and
// the mean distance of a pixel to its nearest point.
struct Clusters {
    std::vector<int> hits;
    double nearShare = 0;
    double meanDistance = 0;
};

std::vector<QPoint> idealPixels(const std::vector<emu::IqPoint>& points, int panel) {
    std::vector<QPoint> out;
    const int w = panel - 2;
    for (const emu::IqPoint& p : points) {
        const QPoint r = ringPoint(scaledSample(std::lround(p.i * 102.4 / 1.2), 1.2), scaledSample(std::lround(p.q * 102.4 / 1.2), 1.2),
                                   panel, panel);
        out.push_back({w / 2 + r.x(), w / 2 + r.y()});
    }
    return out;
}

// A third of the smallest distance between two ideal points.
double clusterRadius(const std::vector<QPoint>& ideal) {
    double spacing = 1e9;
    for (size_t a = 0; a < ideal.size(); ++a)
        for (size_t b = a + 1; b < ideal.size(); ++b)
            spacing = std::min(spacing, std::hypot(ideal[a].x() - ideal[b].x(), ideal[a].y() - ideal[b].y()));
    return spacing / 3;
}

Clusters clustersOf(const QImage& image, const std::vector<QPoint>& ideal) {
    const double radius = clusterRadius(ideal);
    Clusters c;
    c.hits.assign(ideal.size(), 0);
    int pixels = 0, near = 0;
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != ConstellPointColour)
                continue;
            ++pixels;
            size_t best = 0;
            double bestD = 1e9;
            for (size_t k = 0; k < ideal.size(); ++k) {
                const double d = std::hypot(x - ideal[k].x(), y - ideal[k].y());
                if (d < bestD)
                    bestD = d, best = k;
            }
            sum += bestD;
            if (bestD <= radius) {
                ++near;
                ++c.hits[best];
            }
        }
    c.nearShare = pixels ? double(near) / pixels : 0;
    c.meanDistance = pixels ? sum / pixels : 0;
    return c;
}

// 512 received symbols of a carrier at `cnDb` through the sampler's ticks into a drawing.
QImage drawnCarrier(const emu::Carrier& carrier, double cnDb, uint64_t seed) {
    const std::vector<emu::IqPoint> points = emu::constellationPoints(carrier);
    ConstellationState s;
    uint64_t n = 0;
    for (int t = 0; t < 32; ++t) {
        SymbolTick tick;
        for (size_t k = 0; k < SamplesPerTick; ++k) {
            const emu::IqPoint p = emu::receivedSymbol(points, cnDb, seed, n++);
            auto raw = [](double v) { return static_cast<int8_t>(std::clamp<long>(std::lround(v * 102.4 / 1.2), -128, 127)); };
            tick[k] = std::array<int8_t, 2>{raw(p.i), raw(p.q)};
        }
        storeTick(s, tick, 121, 121);
    }
    return drawConstellation(s.ConstellRing, 121, 121);
}

emu::Carrier carrierOf(emu::Standard standard, int modcod) {
    emu::Carrier c;
    c.standard = standard;
    c.modcod = modcod;
    c.dvbsRate = 2;
    return c;
}

}  // namespace

TEST(Constellation, EachModulationDrawsItsClustersTighterAsTheCnRises) {
    const struct {
        const char* name;
        emu::Carrier carrier;
        size_t points;
        double strongCn;
    } cases[] = {
        {"DVB-S QPSK", carrierOf(emu::Standard::DvbS, 0), 4, 15},
        {"QPSK 3/4", carrierOf(emu::Standard::DvbS2, 7), 4, 15},
        {"8PSK 2/3", carrierOf(emu::Standard::DvbS2, 13), 8, 20},
        {"16APSK 3/4", carrierOf(emu::Standard::DvbS2, 19), 16, 24},
        {"32APSK 4/5", carrierOf(emu::Standard::DvbS2, 25), 32, 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<emu::IqPoint> points = emu::constellationPoints(c.carrier);
        ASSERT_EQ(points.size(), c.points);
        const std::vector<QPoint> ideal = idealPixels(points, 121);
        // Strong: every point has its cluster and nearly every drawn pixel lies in one.
        const Clusters strong = clustersOf(drawnCarrier(c.carrier, c.strongCn, 7), ideal);
        for (size_t k = 0; k < ideal.size(); ++k)
            EXPECT_GT(strong.hits[k], 0) << "no cluster at point " << k;
        EXPECT_GT(strong.nearShare, 0.95);
        // The spread grows as the C/N falls.
        const Clusters middle = clustersOf(drawnCarrier(c.carrier, c.strongCn - 6, 7), ideal);
        const Clusters weak = clustersOf(drawnCarrier(c.carrier, c.strongCn - 12, 7), ideal);
        EXPECT_LT(strong.meanDistance, middle.meanDistance);
        EXPECT_LT(middle.meanDistance, weak.meanDistance);
        EXPECT_LT(weak.nearShare, strong.nearShare);
    }
}

TEST(CarrierOffsetTrace, RingWrapsAtTheImageRows) {
    TraceState t;
    initTrace(t);
    for (int k = 1; k <= 130; ++k)
        memoriseTrace(t, 130, k);
    EXPECT_EQ(t.TraceCount, 130);
    EXPECT_EQ(t.TraceHead, 130);
    memoriseTrace(t, 130, 131);  // the 131st overwrites entry 1
    EXPECT_EQ(t.TraceHead, 1);
    EXPECT_EQ(t.TraceRing[1], 131);
    EXPECT_EQ(t.TraceRing[2], 2);
}

TEST(CarrierOffsetTrace, ColumnsAndDrawing) {
    EXPECT_DOUBLE_EQ(traceScale(0), 8000);
    EXPECT_DOUBLE_EQ(traceScale(4), 500);
    EXPECT_DOUBLE_EQ(traceScale(6), 125);
    EXPECT_EQ(traceColumn(364, 1000, 750, 4), 91);  // 250 kHz below the target at +/- 500 kHz
    EXPECT_EQ(traceColumn(364, 1000, 1000, 4), 182);
    EXPECT_EQ(traceColumn(364, 1000, 500, 4), 0);  // a full half-width below: the left edge

    TraceState t;
    initTrace(t);
    memoriseTrace(t, 10, 750);   // oldest
    memoriseTrace(t, 10, 1000);  // newest, on the bottom row
    const QColor highlight(0, 120, 215);
    const QImage image = drawTrace(t, 364, 10, 4, 1000, highlight);
    ASSERT_EQ(image.size(), QSize(364, 10));
    EXPECT_EQ(image.pixelColor(182, 9), ConstellPointColour);  // newest offset on the centre line
    EXPECT_EQ(image.pixelColor(91, 8), ConstellPointColour);   // the older one row above
    EXPECT_EQ(image.pixelColor(182, 2), highlight);             // the centre line above the trace
    EXPECT_EQ(image.pixelColor(300, 5), QColor(Qt::black));
}
