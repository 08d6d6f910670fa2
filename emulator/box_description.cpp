/*
 * Parses the key = value text of a box description into a BoxDescription. parseBoxDescription
 * resets the box and dispatches each line on its key: to number, flag and list parsers, to
 * readSignalKey for carriers and their attributes, or to the chip-key check of boards.cpp. It
 * fails at the first bad line, naming it. Carrier attribute lines change the carrier above them,
 * so line order matters. After all lines it sorts the schedule by time and checks rules that span
 * lines: socket B only on boards 5 to 7, and stream faults only with a box-wide ts_file and no
 * per-carrier streams.
 */
#include "emulator/box_description.h"

#include "emulator/boards.h"
#include "emulator/read_file.h"
#include "emulator/ts_file_source.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace emu {
namespace {

// Trims every isspace character, not only spaces and tabs; the unsigned char cast keeps bytes
// above 0x7F from reaching isspace as negative values.
std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Times of the faults (ms from the start of the box) and positions in the stream (bytes): larger
// ones would overflow where the box adds them to its clock or to one another.
constexpr uint64_t MaxFaultMs = 1'000'000'000'000;  // about 31 years
// 2^62 leaves room to add two positions: 2^62 + 2^62 = 2^63 still fits in uint64_t.
constexpr uint64_t MaxStreamByte = uint64_t{1} << 62;

// A whole number without a sign (decimal, or 0x hexadecimal).
bool parseNumber(const std::string& text, uint64_t& value) {
    // A leading digit is required, which refuses the signs and leading spaces that stoull would
    // otherwise accept. With base 0, a leading 0x selects hexadecimal and a leading 0 octal:
    // "0x10" gives 16, "010" gives 8, and "08" stops after one character and fails.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    try {
        size_t used = 0;
        value = std::stoull(text, &used, 0);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// "n1, n2, ...": exactly `count` numbers.
bool parseNumbers(const std::string& text, size_t count, std::vector<uint64_t>& values) {
    // An item that is empty or not a number fails the whole list; "1000, 200" with count 2 gives
    // {1000, 200}, while three numbers fail the count.
    values.clear();
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        uint64_t v = 0;
        if (!parseNumber(trim(item), v))
            return false;
        values.push_back(v);
    }
    return values.size() == count;
}

// Only these six spellings are accepted, case-sensitively.
bool parseFlag(const std::string& text, bool& value) {
    if (text == "1" || text == "yes" || text == "true") {
        value = true;
        return true;
    }
    if (text == "0" || text == "no" || text == "false") {
        value = false;
        return true;
    }
    return false;
}

// The keys readSignalKey handles; all but carrier and schedule change the last carrier read.
bool isSignalKey(const std::string& key) {
    return key == "carrier" || key == "frame" || key == "pilots" || key == "rolloff" || key == "socket" ||
           key == "schedule";
}

// A signal key's value into the box; false with the reason.
bool readSignalKey(const std::string& key, const std::string& value, BoxDescription& box, const std::string& baseDir,
                   std::string& problem) {
    if (key == "carrier") {
        Carrier c;
        if (!parseCarrier(value, c, problem))
            return false;
        // A carrier's relative stream path is joined to the description's directory; absolute
        // paths, or an empty baseDir, leave it as written.
        if (!c.tsFile.empty() && c.tsFile[0] != '/' && !baseDir.empty())
            c.tsFile = baseDir + "/" + c.tsFile;
        box.carriers.push_back(c);
        return true;
    }
    if (key == "schedule") {
        ScheduleEntry e;
        // The schedule entry is parsed against the number of carriers read so far.
        if (!parseScheduleEntry(value, box.carriers.size(), e, problem))
            return false;
        box.schedule.push_back(e);
        return true;
    }
    // frame, pilots, rolloff and socket have no carrier to apply to before the first carrier line.
    if (box.carriers.empty()) {
        problem = key + " belongs to a carrier line above it";
        return false;
    }
    Carrier& c = box.carriers.back();
    const bool s2 = c.standard == Standard::DvbS2;
    if (key == "frame" && s2 && (value == "normal" || value == "short")) {
        c.shortFrames = value == "short";
        // Short frames are refused for a MODCOD whose table gives no short-frame size (kbchShort
        // of 0).
        if (c.shortFrames && modcodInfo(c.modcod).kbchShort == 0) {
            problem = "the MODCOD has no short frames";
            return false;
        }
    } else if (key == "pilots" && s2 && (value == "on" || value == "off")) {
        c.pilots = value == "on";
    } else if (key == "rolloff" && (value == "0.35" || (s2 && (value == "0.25" || value == "0.20" || value == "0.15")))) {
        c.rollOff = std::stod(value);
    } else if (key == "socket" && (value == "A" || value == "B")) {
        c.socket = value[0];
    } else {
        // Reached for an unknown value or for an S2-only key on a carrier that is not DVB-S2, in
        // which case the message adds "of a DVB-S carrier".
        problem = "bad value for " + key + (s2 ? ": " : " of a DVB-S carrier: ") + value;
        return false;
    }
    return true;
}

}  // namespace

BoxDescription defaultBox() { return BoxDescription{}; }

bool parseBoxDescription(const std::string& text, BoxDescription& box, std::string& error,
                         const std::string& baseDir) {
    // Every call starts from the defaults, so a failed parse leaves a partly filled box.
    box = BoxDescription{};
    bool devicesGiven = false;
    int firstStreamFaultLine = 0;
    // A byte-order mark before the first line is no part of it.
    const std::string_view bom = "\xEF\xBB\xBF";
    // Only a mark at the very start of the text is dropped.
    std::istringstream in(text.rfind(bom, 0) == 0 ? text.substr(bom.size()) : text);
    std::string line;
    int number = 0;
    const auto fail = [&](int at, const std::string& what) {
        error = "line " + std::to_string(at) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.find('\0') != std::string::npos)
            return fail(number, "a zero byte in the line");
        // Everything from the first '#' on is a comment, so a value such as a file name cannot
        // contain '#'.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        line = trim(line);
        if (line.empty())
            continue;
        // The split is at the first '=', so a value may itself contain '='.
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            return fail(number, "expected key = value");
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        uint64_t n = 0;
        std::vector<uint64_t> v;
        bool ok = true;
        // The first line of a stream-fault key (ts_insert, ts_lose_sync, ts_short_reads, ts_stall,
        // ts_unplug) is remembered for the checks after the loop, which need the whole file read.
        if (key.rfind("ts_", 0) == 0 && key != "ts_file" && key != "ts_rate" && !firstStreamFaultLine)
            firstStreamFaultLine = number;
        if (key == "board") {
            // Board numbers 0 to 7 are accepted; only some of them have a demodulator in
            // boards.cpp.
            ok = parseNumber(value, n) && n <= 7;
            box.boardType = static_cast<int>(n);
        } else if (key == "acbus") {
            ok = parseNumber(value, n) && n <= 0xFF;
            box.acbusInputs = static_cast<uint8_t>(n);
        } else if (key == "adbus7") {
            ok = parseFlag(value, box.adbus7);
        } else if (key == "device") {
            // The first device line replaces the two default devices; later ones add to the list.
            if (!devicesGiven)
                box.devices.clear();
            devicesGiven = true;
            BridgeDevice d;
            std::string name = value;
            // Flags are peeled off from the end, so "Varkendaler A, busy, unreadable" gives the
            // name "Varkendaler A" with both flags; a last part that is not a flag ends the loop
            // and stays in the name.
            for (;;) {
                const size_t comma = name.rfind(',');
                if (comma == std::string::npos)
                    break;
                const std::string flag = trim(name.substr(comma + 1));
                if (flag == "busy")
                    d.busy = true;
                else if (flag == "unreadable")
                    d.unreadable = true;
                else
                    break;
                name = trim(name.substr(0, comma));
            }
            d.description = name;
            box.devices.push_back(d);
        } else if (key == "devices") {
            // devices = none empties the list and also counts as given, so a later device line
            // adds to the empty list.
            ok = value == "none";
            box.devices.clear();
            devicesGiven = true;
        } else if (key == "driver_version") {
            ok = parseNumber(value, n) && n <= 0xFFFFFFFF;
            box.driverVersion = static_cast<uint32_t>(n);
        } else if (key == "library_version") {
            // "none" marks the library version as unreadable and keeps the default number.
            if (value == "none") {
                box.libraryMissing = true;
            } else {
                ok = parseNumber(value, n) && n <= 0xFFFFFFFF;
                box.libraryVersion = static_cast<uint32_t>(n);
            }
        } else if (key == "fault") {
            if (value == "unresponsive")
                box.unresponsive = true;
            else
                ok = false;
        } else if (key == "short_write") {
            // short_write = <write>, <bytes>: the write counts from 1 and bytes must fit in 32
            // bits; each line adds one fault.
            ok = parseNumbers(value, 2, v) && v[0] >= 1 && v[1] <= 0xFFFFFFFF;
            if (ok)
                box.channelAFaults.shortWrites.push_back({v[0], static_cast<uint32_t>(v[1])});
        } else if (key == "late_replies") {
            ok = parseNumbers(value, 2, v) && v[0] <= MaxFaultMs && v[1] <= MaxFaultMs;
            if (ok)
                box.channelAFaults.lateReplies.push_back({v[0], v[1]});
        } else if (key == "ts_file") {
            ok = !value.empty();
            // ts_file is joined to baseDir like a carrier's file; its line is kept so that a later
            // failure to open it can name that line.
            box.tsFile = (!value.empty() && value[0] != '/' && !baseDir.empty()) ? baseDir + "/" + value : value;
            box.tsFileLine = number;
        } else if (key == "ts_rate") {
            // A ts_rate of 0 is refused here, because 0 in the struct stands for the default rate.
            ok = parseNumber(value, n) && n >= 1 && n <= ChannelBMaxByteRate;
            box.tsRate = n;
        } else if (key == "transfer_latency") {
            ok = parseNumber(value, n) && n <= MaxTransferLatencyUs;
            box.transferLatencyUs = n;
        } else if (isSignalKey(key)) {
            std::string problem;
            if (!readSignalKey(key, value, box, baseDir, problem)) {
                error = "line " + std::to_string(number) + ": " + problem;
                return false;
            }
            if (key == "carrier")
                box.carriers.back().line = number;
        } else if (key == "ts_insert" || key == "ts_lose_sync") {
            // Both take <byte position>, <count>, as in "ts_insert = 1000, 188"; an insertion's
            // count must fit in 32 bits, while a sync loss may span up to MaxStreamByte.
            ok = parseNumbers(value, 2, v) && v[0] <= MaxStreamByte && v[1] >= 1 &&
                 v[1] <= (key == "ts_lose_sync" ? MaxStreamByte : 0xFFFFFFFF);
            if (ok)
                (key == "ts_insert" ? box.streamFaults.insertions : box.streamFaults.syncLosses).push_back({v[0], v[1]});
        } else if (key == "ts_short_reads") {
            // ts_short_reads = <from ms>, <until ms>, <burst bytes>, <period ms>, with from before
            // until, e.g. "1000, 5000, 188, 20".
            ok = parseNumbers(value, 4, v) && v[0] < v[1] && v[1] <= MaxFaultMs && v[2] >= 1 && v[2] <= 0xFFFFFFFF &&
                 v[3] >= 1 && v[3] <= MaxFaultMs;
            if (ok)
                box.streamFaults.shortReads.push_back({v[0], v[1], static_cast<uint32_t>(v[2]), v[3]});
        } else if (key == "ts_stall") {
            // A stall's span must not be empty and must end by MaxFaultMs.
            ok = parseNumbers(value, 2, v) && v[0] < v[1] && v[1] <= MaxFaultMs;
            if (ok)
                box.streamFaults.stalls.push_back({v[0], v[1]});
        } else if (key == "ts_unplug") {
            ok = parseNumber(value, n) && n <= MaxFaultMs;
            box.streamFaults.unplugMs = static_cast<int64_t>(n);
        } else if (isChipKey(key)) {
            // The key is checked alone in a probe so that the error names this line; a repeated
            // key overwrites the earlier value.
            BoxDescription probe;
            probe.extra[key] = value;
            std::string why;
            if (!checkChipKeys(probe, why))
                return fail(number, why);
            box.extra[key] = value;
        } else {
            return fail(number, "unknown key " + key);
        }
        if (!ok)
            return fail(number, "bad value for " + key + ": " + value);
    }
    // stable_sort keeps entries with the same time in file order.
    std::stable_sort(box.schedule.begin(), box.schedule.end(),
                     [](const ScheduleEntry& a, const ScheduleEntry& b) { return a.atUs < b.atUs; });
    // Boards 0 to 4 have one RF input, so every carrier must be on socket A; the error names the
    // carrier's own line.
    if (box.boardType < 5) {
        for (const Carrier& c : box.carriers) {
            if (c.socket != 'A') {
                error = "line " + std::to_string(c.line) + ": board " + std::to_string(box.boardType) +
                        " has one RF input, socket A";
                return false;
            }
        }
    }
    // These checks run after the loop because the ts_file or a carrier's stream may appear below
    // the fault line.
    if (firstStreamFaultLine && box.tsFile.empty())
        return fail(firstStreamFaultLine, "a fault of the stream needs a ts_file");
    if (firstStreamFaultLine && std::any_of(box.carriers.begin(), box.carriers.end(),
                                            [](const Carrier& c) { return !c.tsFile.empty(); }))
        return fail(firstStreamFaultLine, "the faults of the stream act on ts_file, not on a carrier's stream");
    return true;
}

bool loadBoxDescription(const std::string& path, BoxDescription& box, std::string& error) {
    std::string text;
    if (!readWholeFile(path, DescriptionFileLimit, text, error))
        return false;
    const size_t slash = path.rfind('/');
    // The file's directory becomes the base for relative paths, or "." when the path has no slash.
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    if (!parseBoxDescription(text, box, error, dir)) {
        // The parser's "line n: ..." message is prefixed with the path.
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace emu
