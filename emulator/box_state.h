#pragma once
// The emulated box's own state as tests read it and a person reads it: the LNB supplies, and
// for each demodulator path its tuner, 22 kHz tone and search.

#include "emulator/emulated_box.h"

#include <optional>
#include <string>
#include <vector>

namespace emu {

struct PathState {
    int number = 1;  // 1 or 2
    bool connected = false;
    int64_t tunerKHz = 0;
    int64_t bandwidthKHz = 0;
    char socket = 'A';
    bool toneOn = false;
    double toneHz = 0;
    bool searching = false;
    int carrier = -1;  // from 0, as found by the search
    bool locked = false;
    bool decoding = false;
};

struct BoxState {
    int lnbA = 0;  // volts
    std::optional<int> lnbB;
    std::vector<PathState> paths;
};

BoxState boxState(EmulatedBox& box);
// One line for the supplies, one per path, e.g.
//   LNB A 18 V, LNB B off
//   path 2: tuner 1179250 kHz, 10 MHz, socket A; tone 22.0 kHz; locked on carrier 1, decoding
std::string describe(const BoxState& state);

}  // namespace emu
