/*
 * Gathers the emulated box's state into a BoxState and renders it as text. boxState reads the LNB
 * supplies from the box. When the box has a demodulator with a signal model attached, it also asks
 * that model for each path's view and tone at the current clock time. describe turns the result
 * into one line for the supplies and one line per path.
 */
#include "emulator/box_state.h"

#include "emulator/boards.h"
#include "emulator/signal_model.h"
#include "platform/clock.h"

#include <cstdio>

namespace emu {
namespace {

// Zero prints as "off", so an unpowered supply has no unit; 18 gives "18 V".
std::string volts(int v) { return v ? std::to_string(v) + " V" : "off"; }

}  // namespace

BoxState boxState(EmulatedBox& box) {
    BoxState s;
    const LnbSupplies lnb = box.lnbSupplies();
    s.lnbA = lnb.socketA;
    s.lnbB = lnb.socketB;
    DemodulatorModel* demod = demodulatorOf(box);
    // Without a demodulator or a signal model, the state holds only the supplies and an empty path
    // list.
    if (!demod || !demod->signal())
        return s;
    const SignalModel& signal = *demod->signal();
    // One time stamp serves every path, so all paths are read at the same modelled moment.
    const uint64_t now = platform::clock().nowMicroseconds();
    for (int i = 0; i < signal.pathCount(); ++i) {
        const SignalModel::PathView v = signal.path(i, now);
        const SignalModel::Tone tone = signal.tone(i);
        PathState p;
        // The model indexes paths from 0; people see them numbered from 1.
        p.number = i + 1;
        p.connected = v.connected;
        p.tunerKHz = v.band.centreKHz;
        p.bandwidthKHz = v.band.bandwidthKHz;
        p.socket = v.band.socket;
        p.toneOn = tone.on;
        p.toneHz = tone.hz;
        p.searching = v.searching;
        p.carrier = v.carrier;
        p.locked = v.locked;
        p.decoding = v.decoding;
        s.paths.push_back(p);
    }
    return s;
}

std::string describe(const BoxState& s) {
    std::string text = "LNB A " + volts(s.lnbA);
    if (s.lnbB)
        text += ", LNB B " + volts(*s.lnbB);
    for (const PathState& p : s.paths) {
        text += "\npath " + std::to_string(p.number) + ": ";
        if (p.connected)
            text += "tuner " + std::to_string(p.tunerKHz) + " kHz, " + std::to_string(p.bandwidthKHz / 1000) +
                    " MHz, socket " + p.socket;
        else
            text += "no tuner";
        char tone[32];
        // toneHz is in Hz, printed in kHz with one decimal, e.g. 22000 gives "22.0 kHz".
        std::snprintf(tone, sizeof tone, "%.1f kHz", p.toneHz / 1000);
        text += std::string("; tone ") + (p.toneOn ? tone : "off") + "; ";
        // Lock wins over searching, and the carrier index shows from 1, so carrier 0 prints as
        // "carrier 1".
        if (p.locked)
            text += "locked on carrier " + std::to_string(p.carrier + 1) + (p.decoding ? ", decoding" : "");
        else if (p.searching)
            text += "searching";
        else
            text += "stopped";
    }
    return text;
}

}  // namespace emu
