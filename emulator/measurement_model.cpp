/*
 * Builds the ideal constellation of a carrier, adds Gaussian noise to its points, and gives two
 * bit-error-rate curves. Every random value comes from chained splitmix hashes of a seed and an
 * index, so a given seed and index always give the same sample. receivedSymbol and noiseSample
 * share one noise routine, around; receivedSymbol only sets its sigma from the C/N and the points'
 * mean energy.
 */
#include "emulator/measurement_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace emu {
namespace {

constexpr double Pi = std::numbers::pi;

// Ring radii over the inner ring's (EN 302 307 tables 9 and 10), by code rate.
struct RingRatios {
    int numerator, denominator;
    double gamma1, gamma2;
};
// Rows are matched on code rate; gamma2 is only read for 32APSK, so the 16APSK rows keep it 0.
constexpr RingRatios Apsk16[] = {{2, 3, 3.15, 0}, {3, 4, 2.85, 0}, {4, 5, 2.75, 0},
                                 {5, 6, 2.70, 0}, {8, 9, 2.60, 0}, {9, 10, 2.57, 0}};
constexpr RingRatios Apsk32[] = {{3, 4, 2.84, 5.27}, {4, 5, 2.72, 4.87}, {5, 6, 2.64, 4.64},
                                 {8, 9, 2.54, 4.33}, {9, 10, 2.53, 4.30}};

template <size_t N>
RingRatios ratiosFor(const RingRatios (&table)[N], const ModcodInfo& m) {
    for (const RingRatios& r : table)
        if (r.numerator == m.numerator && r.denominator == m.denominator)
            return r;
    // A code rate that no row lists gets the first row's ratios rather than an error.
    return table[0];
}

// `count` points on a ring of `radius`, the first at `first` radians.
void ring(std::vector<IqPoint>& out, int count, double radius, double first) {
    for (int k = 0; k < count; ++k) {
        const double a = first + 2 * Pi * k / count;
        out.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
}

// A 64-bit mixing hash; around feeds each output into the next call to get several unrelated
// values from one seed and index.
uint64_t splitmix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A uniform value in (0, 1) from 53 bits of a hash.
double uniform(uint64_t h) { return (double(h >> 11) + 0.5) / 9007199254740992.0; }

}  // namespace

std::vector<IqPoint> constellationPoints(const Carrier& c) {
    std::vector<IqPoint> points;
    const ModcodInfo& m = modcodInfo(c.modcod);
    // DVB-S is always QPSK; a bitsPerSymbol below 2 is raised to 2, and any count other than 3, 4
    // or 5 takes the QPSK default.
    const int bits = c.standard == Standard::DvbS ? 2 : std::max(2, m.bitsPerSymbol);
    switch (bits) {
    case 3: ring(points, 8, 1.0, 0); break;
    case 4: {
        const RingRatios r = ratiosFor(Apsk16, m);
        // For 3/4 the inner four points sit at 1 / 2.85, about 0.351, inside the outer twelve at
        // radius 1.
        ring(points, 4, 1.0 / r.gamma1, Pi / 4);
        ring(points, 12, 1.0, Pi / 12);
        break;
    }
    case 5: {
        const RingRatios r = ratiosFor(Apsk32, m);
        // For 3/4 the rings lie at 1 / 5.27 (about 0.190), 2.84 / 5.27 (about 0.539) and 1.
        ring(points, 4, 1.0 / r.gamma2, Pi / 4);
        ring(points, 12, r.gamma1 / r.gamma2, Pi / 12);
        ring(points, 16, 1.0, 0);
        break;
    }
    default: ring(points, 4, 1.0, Pi / 4); break;
    }
    return points;
}

namespace {

// A point of `points` (or the origin) chosen by the hash of the index, and two normal values.
IqPoint around(const std::vector<IqPoint>& points, double sigma, uint64_t seed, uint64_t index) {
    // The index is hashed before the seed is mixed in, so neighbouring indices of one seed give
    // unrelated values; h0 picks the point, h1 and h2 feed Box-Muller.
    const uint64_t h0 = splitmix(seed ^ splitmix(index));
    const uint64_t h1 = splitmix(h0);
    const uint64_t h2 = splitmix(h1);
    // Box-Muller: two independent normal values.
    const double r = std::sqrt(-2 * std::log(uniform(h1)));
    const double a = 2 * Pi * uniform(h2);
    // An empty set gives the origin, which is how noiseSample gets pure noise.
    const IqPoint p = points.empty() ? IqPoint{} : points[h0 % points.size()];
    return {p.i + sigma * r * std::cos(a), p.q + sigma * r * std::sin(a)};
}

}  // namespace

IqPoint receivedSymbol(const std::vector<IqPoint>& points, double cnDb, uint64_t seed, uint64_t index) {
    if (points.empty())
        return {};
    double energy = 0;
    for (const IqPoint& p : points)
        energy += p.i * p.i + p.q * p.q;
    energy /= double(points.size());
    // Sigma per axis is sqrt(Es / (2 * 10^(C/N / 10))): QPSK at radius 1 has Es 1, so 10 dB gives
    // sqrt(1 / 20), about 0.224.
    return around(points, std::sqrt(energy / (2 * std::pow(10.0, cnDb / 10))), seed, index);
}

IqPoint noiseSample(double sigma, uint64_t seed, uint64_t index) { return around({}, sigma, seed, index); }

double decodedBitErrorRate(double marginDb) {
    if (marginDb < 0)
        return 0.5;
    if (marginDb >= 4)
        return 0;
    // A margin of 1.5 dB gives 10^-6.5, about 3.2e-7; 3.9 dB still gives about 2e-14 before the
    // drop to 0 at 4 dB.
    return std::pow(10.0, -2 - 3 * marginDb);
}

// At 0 dB this is 0.5 * erfc(0.707), about 0.079.
double channelBitErrorRate(double cnDb) {
    // Gray-coded QPSK: 0.5 erfc(sqrt(Es/N0 / 2)).
    return 0.5 * std::erfc(std::sqrt(std::pow(10.0, cnDb / 10) / 2));
}

}  // namespace emu
