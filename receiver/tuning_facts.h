#pragma once
// What tells the boards apart in the tuning handlers: the tuner's log lines per RF socket,
// the bit-rate text shown before the stream comes, the LNA gain estimate over the band,
// the spectrum swap of the tuner and the 22 kHz tone's registers.

#include <cstdint>

namespace receiver {

// gain (dB) = topDb - round((F - fromKhz) x dbSpan / span); none where span is 0.
struct LnaGainLine {
    int topDb;
    uint32_t fromKhz;
    int dbSpan;
    uint32_t span;
};

struct ToneRegisters {
    uint16_t divider;  // fixed addresses, no path offset
    uint16_t mode;
};

struct TuningFacts {
    const char* tunedLine[2];       // logged after a successful tuning, per socket (null: none)
    const char* tuneFailedLine[2];  // after a failed one
    const char* zeroByteRate;       // ByteReceivedTxt before the stream comes
    LnaGainLine lnaGain;
    // The tuner delivers the spectrum inverted: the expected carrier offset changes sign.
    bool spectrumSwapped;
    ToneRegisters tone;
};

const TuningFacts& tuningFacts(uint8_t board);

}  // namespace receiver
