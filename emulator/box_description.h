#pragma once
// What an emulated box is made of: its board type, model pins, the bridge devices it
// lists and the faults it starts with. Read from a small text file of `key = value` lines.

#include "emulator/carrier.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace emu {

struct BridgeDevice {
    std::string description;  // "Varkendaler A", ...; a name ending in " A" is an MPSSE channel
    bool busy = false;        // held by another program: opening it fails
    bool unreadable = false;  // its description cannot be read
};

struct BoxDescription {
    int boardType = 5;
    uint8_t acbusInputs = 0x04;  // levels of ACBUS1..3 (bit 2 set, bit 3 clear: a "plus" bridge)
    bool adbus7 = true;          // ADBUS7 level (low marks a Pro2 bridge)
    std::vector<BridgeDevice> devices{{"Varkendaler A"}, {"Varkendaler B"}};
    uint32_t driverVersion = 0x00021228;
    uint32_t libraryVersion = 0x00030216;
    bool libraryMissing = false;  // the library version cannot be read
    bool unresponsive = false;    // channel A takes commands but never answers
    std::string tsFile;           // played out on channel B, looped
    uint64_t tsRate = 0;          // bytes per second, 1 .. ChannelBMaxByteRate (0: DefaultTsRate)
    std::map<std::string, std::string> extra;  // keys the parser does not know, for the chip models
    // The carriers at the RF inputs and their changes over modelled time, in time order.
    std::vector<Carrier> carriers;
    std::vector<ScheduleEntry> schedule;
};

// Channel B's byte rate when a description names a transport-stream file but no rate:
// 250,000 bytes/s (2 Mbit/s).
constexpr uint64_t DefaultTsRate = 250'000;

// The default emulated box: a board of type 5 (STV0910 and STV6120) on a "plus" bridge.
BoxDescription defaultBox();

// Parses a description; false with a message naming the line on error. Relative paths in
// the file are taken from `baseDir`. Signal keys:
//   carrier = <kHz at the tuner input>, <kS/s>, <DVB-S or DVB-S2>, <code rate or MODCOD>,
//             <C/N dB>, <level dBm>[, <transport-stream file>]
//   frame = normal | short, pilots = on | off, rolloff = 0.35 | 0.25 | 0.20 | 0.15,
//   socket = A | B              of the carrier on the line above (default normal, off, 0.35, A)
//   schedule = <seconds>, <carrier number from 1>, off | on | <C/N dB>
// Socket B exists on the boards with two RF inputs (5, 6 and 7).
bool parseBoxDescription(const std::string& text, BoxDescription& box, std::string& error,
                         const std::string& baseDir = {});
bool loadBoxDescription(const std::string& path, BoxDescription& box, std::string& error);

}  // namespace emu
