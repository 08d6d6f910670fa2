#pragma once
// The register block of each tuner chip, read in one go, as the register dumps show it.

#include "hardware/boards.h"
#include "hardware/chip_state.h"

#include <cstdint>
#include <vector>

namespace receiver {

struct TunerRegisterBlock {
    const hw::TunerOps* ops;
    int count;  // registers read
    bool (*read)(hw::ChipState& chips, uint8_t tuner, std::vector<uint8_t>& values);
    // The block goes into the tuner dump file; a failed read there writes a failure line.
    bool inDumpFile;
    bool failureLine;
    // RegTunertxt: each value's format, the line logged when the read fails (none: null), and
    // whether " et " and the second tuner's values follow (the STV6111 boards).
    const char* textFormat;
    const char* textFailure;
    bool secondTunerText;
};

// The block of a tuner chip; null for a tuner without one.
const TunerRegisterBlock* tunerRegisterBlock(const hw::TunerOps* ops);
// The registers of the board's tuner at `tuner`; false when it has no block or the read failed.
bool readTunerRegisters(hw::ChipState& chips, uint8_t tuner, std::vector<uint8_t>& values);

}  // namespace receiver
