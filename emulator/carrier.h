#pragma once
// The carriers at the emulated box's RF inputs: what each one is (frequency, symbol rate,
// standard, code rate or MODCOD, C/N, level, the stream it carries) and a schedule of changes
// over modelled time (fades, losses and returns).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emu {

enum class Standard { DvbS, DvbS2 };

// DVB-S code rates in the order of the Viterbi decoder's enable bits (PRVIT bits 0..5).
struct DvbsRate {
    const char* name;
    int numerator, denominator;
    uint8_t puncture;  // VITCURPUN bits 0-4 while locked to this rate
};
extern const std::vector<DvbsRate> DvbsRates;

// A DVB-S2 MODCOD (1..28, the numbering of EN 302 307).
struct ModcodInfo {
    int bitsPerSymbol;
    int numerator, denominator;
    uint32_t kbchNormal, kbchShort;  // BCH data bits of a normal and a short frame (0: no short frame)
};
const ModcodInfo& modcodInfo(int modcod);

struct Carrier {
    int64_t frequencyKHz = 0;  // at the tuner input
    uint64_t symbolRate = 0;   // S/s
    Standard standard = Standard::DvbS2;
    int modcod = 0;            // DVB-S2: 1..28
    int dvbsRate = 0;          // DVB-S: index into DvbsRates
    double cnDb = 0;
    double levelDbm = 0;
    std::string tsFile;        // empty: the carrier carries no stream of ours
    bool shortFrames = false;  // DVB-S2
    bool pilots = false;       // DVB-S2
    double rollOff = 0.35;
    char socket = 'A';         // RF input
    int line = 0;              // of the box description, for messages
};

// Transport-stream bits per second the carrier delivers: DVB-S through the code rate and
// Reed-Solomon 188/204; DVB-S2 through the BCH data field of its frame (less the base-band
// header) over the frame's symbols (90 of header, 36 per 16 slots of pilots).
uint64_t usefulBitRate(const Carrier& c);
// The C/N (dB) below which the demodulator loses the carrier's stream: the ideal Es/N0 of its
// MODCOD, or the DVB-S decoder's threshold of its code rate.
double requiredCnDb(const Carrier& c);
// Frame type as the chip reports it: bit 1 short frames, bit 0 pilots.
uint8_t frameType(const Carrier& c);

// A change of one carrier at a modelled time (microseconds since the box was made).
struct ScheduleEntry {
    enum class Kind { Off, On, Cn };
    uint64_t atUs = 0;
    size_t carrier = 0;  // index into the carrier list
    Kind kind = Kind::Off;
    double cnDb = 0;
};

// Parses the value of a `carrier` line; false with `error` naming the bad field.
bool parseCarrier(const std::string& value, Carrier& carrier, std::string& error);
// Parses "<code rate> <modulation>" as the program names a MODCOD ("8/9 QPSK"); 0 when none.
int modcodByName(const std::string& name);
// Parses the value of a `schedule` line, "<seconds>, <carrier number>, off|on|<C/N dB>".
bool parseScheduleEntry(const std::string& value, size_t carrierCount, ScheduleEntry& entry, std::string& error);

// The carrier's state at a time: whether it is on air and its C/N.
struct CarrierState {
    bool on = true;
    double cnDb = 0;
};
CarrierState carrierStateAt(const Carrier& c, size_t index, const std::vector<ScheduleEntry>& schedule, uint64_t atUs);

}  // namespace emu
