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

// Faults of channel B's stream (see TsFileSource); times in milliseconds from the box's start.
struct StreamFaults {
    struct Bytes {
        uint64_t atByte = 0, count = 0;
    };
    struct ShortReads {
        uint64_t fromMs = 0, untilMs = 0;
        uint32_t burstBytes = 0;
        uint64_t periodMs = 0;
    };
    struct Span {
        uint64_t fromMs = 0, untilMs = 0;
    };
    std::vector<Bytes> insertions;   // bytes of no packet inserted at a stream position
    std::vector<Bytes> syncLosses;   // packets whose sync bytes fall here arrive without 0x47
    std::vector<ShortReads> shortReads;
    std::vector<Span> stalls;
    int64_t unplugMs = -1;  // -1: never
    bool any() const {
        return !insertions.empty() || !syncLosses.empty() || !shortReads.empty() || !stalls.empty() || unplugMs >= 0;
    }
};

// Faults of channel A (besides `unresponsive`).
struct ChannelAFaults {
    struct ShortWrite {
        uint64_t write = 0;  // the channel-A write it hits, counted from 1
        uint32_t bytes = 0;  // what that write moves
    };
    struct LateReplies {
        uint64_t fromMs = 0;  // answers due from then on are held back
        uint64_t forMs = 0;   // for this long
    };
    std::vector<ShortWrite> shortWrites;
    std::vector<LateReplies> lateReplies;
};

// What one channel-A transfer costs on a real bridge's USB link, in microseconds, and the
// most a description may set.
constexpr uint64_t DefaultTransferLatencyUs = 125;
constexpr uint64_t MaxTransferLatencyUs = 100'000;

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
    int tsFileLine = 0;           // the line of the description that names it
    uint64_t tsRate = 0;          // bytes per second, 1 .. ChannelBMaxByteRate (0: DefaultTsRate)
    uint64_t transferLatencyUs = DefaultTransferLatencyUs;  // waited by each channel-A transfer
    StreamFaults streamFaults;
    ChannelAFaults channelAFaults;
    std::map<std::string, std::string> extra;  // the chip models' keys (isChipKey), read by populateBoard
    // The carriers at the RF inputs and their changes over modelled time, in time order.
    std::vector<Carrier> carriers;
    std::vector<ScheduleEntry> schedule;
};

// Channel B's byte rate when a description names a transport-stream file but no rate:
// 250,000 bytes/s (2 Mbit/s).
constexpr uint64_t DefaultTsRate = 250'000;

// The default emulated box: a board of type 5 (STV0910 and STV6120) on a "plus" bridge.
BoxDescription defaultBox();

// Parses a description; false with a message naming the line on error (an unknown key, a
// bad value, a stream fault without a ts_file). Relative paths in the file are taken from
// `baseDir`; the files themselves are not looked at here. Signal keys:
//   carrier = <kHz at the tuner input>, <kS/s>, <DVB-S or DVB-S2>, <code rate or MODCOD>,
//             <C/N dB>, <level dBm>[, <transport-stream file>]
//   frame = normal | short, pilots = on | off, rolloff = 0.35 | 0.25 | 0.20 | 0.15,
//   socket = A | B              of the carrier on the line above (default normal, off, 0.35, A)
//   schedule = <seconds>, <carrier number from 1>, off | on | <C/N dB>
// Socket B exists on the boards with two RF inputs (5, 6 and 7).
bool parseBoxDescription(const std::string& text, BoxDescription& box, std::string& error,
                         const std::string& baseDir = {});
// Reads and parses a description file (a regular file of at most DescriptionFileLimit bytes).
bool loadBoxDescription(const std::string& path, BoxDescription& box, std::string& error);
constexpr uint64_t DescriptionFileLimit = 1 << 20;

}  // namespace emu
