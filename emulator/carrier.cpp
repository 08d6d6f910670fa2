/*
 * Parses the carrier and schedule lines of a box description and derives what a demodulator model
 * needs from a carrier: its useful bit rate, the C/N it needs, its frame type, and its state at a
 * modelled time. Each value is split on commas into trimmed fields, and every field is parsed
 * strictly and range-checked. A bad field fills `error` with a message naming it. The code-rate
 * list and the MODCOD table are indexed by fields of a parsed Carrier, so the derived values
 * expect a carrier that parseCarrier accepted.
 */
#include "emulator/carrier.h"

#include "hardware/demod_accessors.h"
#include "hardware/measurement_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

namespace emu {
namespace {

// C/N at which the DVB-S decoder still delivers a clean stream (dB), by code rate.
constexpr std::array<double, 6> DvbsRequiredCn{1.7, 3.3, 4.2, 5.1, 5.5, 5.8};

// EN 302 307 tables 5a and 5b, MODCOD 1..28 (index 0 is the dummy frame).
const std::array<ModcodInfo, 29> Modcods{{
    {0, 0, 1, 0, 0},
    {2, 1, 4, 16008, 3072},   {2, 1, 3, 21408, 5232},  {2, 2, 5, 25728, 6312},  {2, 1, 2, 32208, 7032},
    {2, 3, 5, 38688, 9552},   {2, 2, 3, 43040, 10632}, {2, 3, 4, 48408, 11712}, {2, 4, 5, 51648, 12432},
    {2, 5, 6, 53840, 13152},  {2, 8, 9, 57472, 14232}, {2, 9, 10, 58192, 0},
    {3, 3, 5, 38688, 9552},   {3, 2, 3, 43040, 10632}, {3, 3, 4, 48408, 11712}, {3, 5, 6, 53840, 13152},
    {3, 8, 9, 57472, 14232},  {3, 9, 10, 58192, 0},
    {4, 2, 3, 43040, 10632},  {4, 3, 4, 48408, 11712}, {4, 4, 5, 51648, 12432}, {4, 5, 6, 53840, 13152},
    {4, 8, 9, 57472, 14232},  {4, 9, 10, 58192, 0},
    {5, 3, 4, 48408, 11712},  {5, 4, 5, 51648, 12432}, {5, 5, 6, 53840, 13152}, {5, 8, 9, 57472, 14232},
    {5, 9, 10, 58192, 0},
}};

// Strips only blanks and tabs at both ends; a field made only of these becomes empty, which every
// parser then refuses.
std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    const size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Splits at every comma, so "a,,b" gives three fields with an empty middle one; a trailing comma
// adds no field, because getline fails once the input is used up.
std::vector<std::string> fields(const std::string& value) {
    std::vector<std::string> out;
    std::stringstream in(value);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(trim(item));
    return out;
}

// The whole text must be the number: "12 dB" fails because stod stops at the blank, "inf" and
// "nan" fail isfinite, and stod's exceptions on malformed or out-of-range text become false.
bool parseDecimal(const std::string& text, double& value) {
    if (text.empty())
        return false;
    try {
        size_t used = 0;
        value = std::stod(text, &used);
        return used == text.size() && std::isfinite(value);
    } catch (...) {
        return false;
    }
}

// The first character must be a digit or minus because stoll would otherwise skip leading blanks
// and accept '+'; trailing text such as "12k" fails as in parseDecimal.
bool parseWhole(const std::string& text, int64_t& value) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
        return false;
    try {
        size_t used = 0;
        value = std::stoll(text, &used, 10);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

}  // namespace

// Order matters: a carrier's dvbsRate is an index into this list and also into DvbsRequiredCn, so
// both must list the rates in the same order.
const std::vector<DvbsRate> DvbsRates{
    {"1/2", 1, 2, 13}, {"2/3", 2, 3, 18}, {"3/4", 3, 4, 21}, {"5/6", 5, 6, 24}, {"6/7", 6, 7, 25}, {"7/8", 7, 8, 26},
};

// Clamping maps any int to an entry: negatives land on the dummy entry 0, and anything above 28
// lands on 28.
const ModcodInfo& modcodInfo(int modcod) { return Modcods[std::clamp(modcod, 0, 28)]; }

uint64_t usefulBitRate(const Carrier& c) {
    // E.g. 27500 kS/s at 3/4 gives 27500000 * 2 * 3 * 188 / (4 * 204) = 38014705 bit/s.
    if (c.standard == Standard::DvbS) {
        const DvbsRate& r = DvbsRates[c.dvbsRate];
        // Two bits a symbol, the code rate, then 188 of every 204 Reed-Solomon bytes.
        return c.symbolRate * 2 * r.numerator * 188 / (uint64_t(r.denominator) * 204);
    }
    // E.g. MODCOD 14 (3 bits a symbol), normal frames, no pilots, 27.5 MS/s: 64800 / 3 = 21600
    // data symbols, 90 + 21600 = 21690 frame symbols, 48408 - 80 = 48328 bits, about 61.27 Mbit/s.
    // With pilots, 240 slots add 36 * 14 = 504 symbols.
    const ModcodInfo& m = modcodInfo(c.modcod);
    const uint64_t frameBits = c.shortFrames ? 16200 : 64800;
    const uint64_t dataSymbols = frameBits / m.bitsPerSymbol;
    const uint64_t slots = dataSymbols / 90;
    const uint64_t pilotSymbols = c.pilots ? 36 * ((slots - 1) / 16) : 0;
    const uint64_t frameSymbols = 90 + dataSymbols + pilotSymbols;
    const uint64_t dataField = (c.shortFrames ? m.kbchShort : m.kbchNormal) - 80;
    return c.symbolRate * dataField / frameSymbols;
}

// For DVB-S2 the threshold comes from hw::s2RequiredCn, and a MODCOD it does not know gives 0 dB.
double requiredCnDb(const Carrier& c) {
    return c.standard == Standard::DvbS ? DvbsRequiredCn[c.dvbsRate]
                                        : hw::s2RequiredCn(static_cast<uint8_t>(c.modcod)).value_or(0);
}

// E.g. short frames with pilots give 3; normal frames without pilots give 0.
uint8_t frameType(const Carrier& c) { return static_cast<uint8_t>((c.shortFrames ? 2 : 0) | (c.pilots ? 1 : 0)); }

int modcodByName(const std::string& name) {
    // One blank between the parts, whatever the text had.
    std::istringstream in(name);
    std::string rate, modulation, rest;
    in >> rate >> modulation >> rest;
    // Fewer or more than two words give 0, and so does a name not found in ModcodNames; 0 is never
    // a real MODCOD, so callers test for it.
    if (rate.empty() || modulation.empty() || !rest.empty())
        return 0;
    const std::string wanted = rate + " " + modulation;
    for (int i = 1; i <= 28; ++i)
        if (wanted == hw::ModcodNames[i])
            return i;
    return 0;
}

// On failure `c` may already hold the fields parsed before the bad one, so callers should not use
// it.
bool parseCarrier(const std::string& value, Carrier& c, std::string& error) {
    const std::vector<std::string> f = fields(value);
    // Six fields, or seven when a transport-stream file is named.
    if (f.size() < 6 || f.size() > 7) {
        error = "a carrier is: frequency kHz, symbol rate kS/s, DVB-S or DVB-S2, code rate or MODCOD, "
                "C/N dB, level dBm[, transport-stream file]";
        return false;
    }
    int64_t frequency = 0;
    // Bounded so that the signal model's arithmetic in Hz cannot overflow.
    constexpr int64_t MaxCarrierKHz = 100'000'000;
    if (!parseWhole(f[0], frequency) || frequency <= 0 || frequency > MaxCarrierKHz) {
        error = "bad frequency (whole kHz, at most 100000000): " + f[0];
        return false;
    }
    c.frequencyKHz = frequency;
    double ks = 0;
    if (!parseDecimal(f[1], ks) || ks < 1 || ks > 100000) {
        error = "bad symbol rate (kS/s, 1 to 100000): " + f[1];
        return false;
    }
    // kS/s become whole S/s, rounded, e.g. "27500" gives 27500000 and "1.0005" gives 1001.
    c.symbolRate = static_cast<uint64_t>(std::llround(ks * 1000));
    if (f[2] == "DVB-S") {
        c.standard = Standard::DvbS;
        // The match is exact on the trimmed field, so "3 / 4" is refused.
        const auto it = std::find_if(DvbsRates.begin(), DvbsRates.end(), [&](const DvbsRate& r) { return f[3] == r.name; });
        if (it == DvbsRates.end()) {
            error = "bad DVB-S code rate (1/2, 2/3, 3/4, 5/6, 6/7 or 7/8): " + f[3];
            return false;
        }
        // The position in DvbsRates becomes the carrier's index.
        c.dvbsRate = static_cast<int>(it - DvbsRates.begin());
    } else if (f[2] == "DVB-S2") {
        c.standard = Standard::DvbS2;
        // modcodByName tolerates any blanks between the rate and the modulation.
        c.modcod = modcodByName(f[3]);
        if (c.modcod == 0) {
            error = "bad MODCOD (as \"8/9 QPSK\"): " + f[3];
            return false;
        }
    } else {
        error = "bad standard (DVB-S or DVB-S2): " + f[2];
        return false;
    }
    if (!parseDecimal(f[4], c.cnDb) || c.cnDb < -20 || c.cnDb > 60) {
        error = "bad C/N (dB, -20 to 60): " + f[4];
        return false;
    }
    if (!parseDecimal(f[5], c.levelDbm) || c.levelDbm < -120 || c.levelDbm > 0) {
        error = "bad level (dBm, -120 to 0): " + f[5];
        return false;
    }
    c.tsFile = f.size() == 7 ? f[6] : std::string();
    // A seventh field that is blank counts as present and is refused; a bare trailing comma yields
    // no seventh field and is accepted.
    if (f.size() == 7 && c.tsFile.empty()) {
        error = "empty transport-stream file name";
        return false;
    }
    return true;
}

// carrierCount is the number of carriers accepted so far, so an entry can name only a carrier
// listed above it.
bool parseScheduleEntry(const std::string& value, size_t carrierCount, ScheduleEntry& e, std::string& error) {
    const std::vector<std::string> f = fields(value);
    if (f.size() != 3) {
        error = "a schedule entry is: seconds, carrier number, off, on or C/N dB";
        return false;
    }
    double seconds = 0;
    if (!parseDecimal(f[0], seconds) || seconds < 0 || seconds > 1e6) {
        error = "bad time (seconds of modelled time): " + f[0];
        return false;
    }
    // Seconds become microseconds, e.g. 2.5 gives 2500000.
    e.atUs = static_cast<uint64_t>(std::llround(seconds * 1e6));
    int64_t number = 0;
    if (!parseWhole(f[1], number) || number < 1 || static_cast<size_t>(number) > carrierCount) {
        error = "no carrier " + f[1] + " above this line";
        return false;
    }
    e.carrier = static_cast<size_t>(number - 1);
    // The words are tried before a number, so "off" and "on" never reach parseDecimal.
    if (f[2] == "off") {
        e.kind = ScheduleEntry::Kind::Off;
    } else if (f[2] == "on") {
        e.kind = ScheduleEntry::Kind::On;
    } else if (parseDecimal(f[2], e.cnDb) && e.cnDb >= -20 && e.cnDb <= 60) {
        e.kind = ScheduleEntry::Kind::Cn;
    } else {
        error = "bad change (off, on or C/N dB from -20 to 60): " + f[2];
        return false;
    }
    return true;
}

// Starts from the carrier's own C/N, on air, and replays every entry for this carrier up to and
// including atUs, so later entries win. E.g. with (1 s, off), (3 s, on), (3 s, 2 dB): at 2 s the
// carrier is off at its own C/N; at 3 s it is on at 2 dB.
CarrierState carrierStateAt(const Carrier& c, size_t index, const std::vector<ScheduleEntry>& schedule, uint64_t atUs) {
    CarrierState s{true, c.cnDb};
    // The schedule is in time order; entries at the same time apply in the order given.
    for (const ScheduleEntry& e : schedule) {
        if (e.atUs > atUs)
            break;
        if (e.carrier != index)
            continue;
        if (e.kind == ScheduleEntry::Kind::Off)
            s.on = false;
        else if (e.kind == ScheduleEntry::Kind::On)
            s.on = true;
        else
            s.cnDb = e.cnDb;
    }
    return s;
}

}  // namespace emu
