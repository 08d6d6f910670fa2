#pragma once
// What a locked carrier looks like to the demodulator's measurement side: the points of its
// constellation, the received symbols (the points with Gaussian noise of the carrier's C/N),
// and the error rates that follow its margin over the C/N its code rate needs. Every sample
// is a function of a seed and an index, so the registers read the same in every run.

#include "emulator/carrier.h"

#include <cstdint>
#include <vector>

namespace emu {

struct IqPoint {
    double i = 0;
    double q = 0;
};

// Ideal points of the carrier's modulation (QPSK for DVB-S; QPSK, 8PSK, 16APSK or 32APSK
// for DVB-S2 with the ring ratios of EN 302 307 for its code rate), scaled so that the
// outermost ring has radius 1.
std::vector<IqPoint> constellationPoints(const Carrier& c);
// Symbol `index` of a stream seeded by `seed`: a point of `points` with noise of `cnDb` (Es/N0,
// over the points' mean energy) in each of I and Q.
IqPoint receivedSymbol(const std::vector<IqPoint>& points, double cnDb, uint64_t seed, uint64_t index);
// Sample `index` of Gaussian noise of `sigma` in each of I and Q (what a demodulator without a
// carrier shows).
IqPoint noiseSample(double sigma, uint64_t seed, uint64_t index);

// Bit-error rate after the decoder at `marginDb` over the needed C/N: 1e-2 at the
// threshold, a thousand times less per dB above it, 0 from 4 dB on.
double decodedBitErrorRate(double marginDb);
// Bit-error rate of QPSK symbols at `cnDb` (before the decoder).
double channelBitErrorRate(double cnDb);

}  // namespace emu
