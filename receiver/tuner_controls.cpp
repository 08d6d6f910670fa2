#include "receiver/tuner_controls.h"

#include "hardware/chip_state.h"
#include "hardware/register_io.h"
#include "hardware/stb6100.h"
#include "hardware/stv6110.h"
#include "hardware/stv6111.h"
#include "hardware/stv6120.h"
#include "hardware/tuner_port.h"
#include "receiver/receiver_state.h"

#include <algorithm>

namespace receiver {
namespace {

constexpr uint8_t Tuner = 0xC0;

enum class Family { None, Stv6110, Stv6111, Stb6100, Stv6120 };

Family family() {
    switch (hw::BoardType) {
    case 1:
    case 4: return Family::Stv6110;
    case 2:
    case 7: return Family::Stv6111;
    case 3: return Family::Stb6100;
    case 5:
    case 6: return Family::Stv6120;
    default: return Family::None;
    }
}

// Texts and operations of one tuner's bandwidth control.
struct BandwidthOps {
    bool (*write)(uint8_t, uint8_t, uint8_t&);
    bool (*read)(uint8_t, uint8_t&);
    int baseMhz;  // the slider's step 0
    const char* writeFailure;
    const char* readFailure;
};

const BandwidthOps* bandwidthOps() {
    static const BandwidthOps stv6110{hw::WriteSTV6110Bandwidth, hw::ReadSTV6110Bandwidth, 10,
                                      "Pb writting STV6110 bandwidth", "Pb get STV6110 bandwidth"};
    static const BandwidthOps stv6111{hw::WriteSTV6111Bandwidth, hw::ReadSTV6111Bandwidth, 12,
                                      "Pb ecriture STV6111 bandwidth", "Pb get STV6111 bandwidth"};
    static const BandwidthOps stb6100{hw::WriteSTB6100Bandwidth, hw::ReadSTB6100Bandwidth, 10,
                                      "Pb writing STB6100 bandwidth", "Pb get STB6100 bandwidth"};
    static const BandwidthOps stv6120{hw::WriteSTV6120Bandwidth, hw::ReadSTV6120Bandwidth, 10,
                                      "Pb writting STV6120 bandwidth", "Pb get STV6120 bandwidth"};
    switch (family()) {
    case Family::Stv6110: return &stv6110;
    case Family::Stv6111: return &stv6111;
    case Family::Stb6100: return &stb6100;
    case Family::Stv6120: return &stv6120;
    default: return nullptr;
    }
}

hw::TunerPort stv6120Port() { return hw::TunerPort(hw::DemodAddress, Tuner, hw::ReadTunerRegisterViaD2); }

bool bit(uint8_t v, int n) { return ((v >> n) & 1) != 0; }

}  // namespace

void setBaseBandGain(TunerControls& c, const LogSink& log) {
    int set = 0;
    bool ok = false;
    switch (family()) {
    case Family::Stv6110: ok = hw::WriteSTV6110BasebandGain(Tuner, c.gainPosition * 2, set); break;
    case Family::Stv6120: ok = hw::WriteSTV6120BasebandGain(Tuner, c.gainPosition * 2, set); break;
    case Family::Stb6100: ok = hw::WriteSTB6100BasebandGain(Tuner, c.gainPosition * 2 - 14, set); break;
    default: return;  // the STV6111 has no baseband gain
    }
    if (ok)
        getBaseBandGain(c, log);
}

void getBaseBandGain(TunerControls& c, const LogSink&) {
    int db = 0;
    bool flag = false;
    switch (family()) {
    case Family::Stv6110:
    case Family::Stv6120: {
        const bool ok = family() == Family::Stv6110 ? hw::ReadSTV6110BasebandGain(Tuner, db)
                                                    : hw::ReadSTV6120BasebandGain(Tuner, db);
        if (!ok)
            return;
        c.gainPosition = db / 2;
        break;
    }
    case Family::Stb6100:
        if (!hw::ReadSTB6100BasebandGain(Tuner, db, flag))
            return;
        c.pushPull = flag;
        c.gainPosition = db / 2 + 7;
        break;
    default:
        return;
    }
    c.gainText = QString::number(db);
}

void setBandWidth(TunerControls& c, const LogSink& log) {
    const BandwidthOps* ops = bandwidthOps();
    if (!ops)
        return;
    if (!ops->write(Tuner, static_cast<uint8_t>(c.bandwidthPosition * 2 + ops->baseMhz), BandWidthMiseMhz))
        log(QString::fromLatin1(ops->writeFailure));
    getBandWidth(c, log);
}

void getBandWidth(TunerControls& c, const LogSink& log) {
    const BandwidthOps* ops = bandwidthOps();
    if (!ops)
        return;
    if (!ops->read(Tuner, BandWidthMiseMhz))
        log(QString::fromLatin1(ops->readFailure));
    // Shown even after a failed read: the previous value again.
    c.bandwidthPosition = std::clamp(BandWidthMiseMhz / 2 - ops->baseMhz / 2, 0, TunerBandwidthMax);
    c.bandwidthText = QString::number(BandWidthMiseMhz);
}

void setSTV6120RFinputPath(TunerControls& c) {
    stv6120Port().update(9, 0xF0, static_cast<uint8_t>(c.paths.rfInput1 + 4 * c.paths.rfInput2 + 5));
}

void setSTV6120LNAandBandPath(TunerControls& c, const LogSink& log) {
    Stv6120Paths& p = c.paths;
    const uint8_t bits = static_cast<uint8_t>(p.path1 + 2 * p.path2 + 4 * p.lnaA + 8 * p.lnaB + 16 * p.lnaC + 32 * p.lnaD);
    if (!stv6120Port().update(10, 0xC0, bits))
        return;
    p.syn1 = p.path1;
    p.sd1off = !p.path1;
    p.syn2 = p.path2;
    p.sd2off = !p.path2;
    if (!hw::WriteSTV6120SynthControl(Tuner, p.syn1, p.sd1off, p.sd2off, p.syn2))
        log(QStringLiteral("pb with SYN_SDoff"));
    getSTV6120LNAbandPath(c);
}

void getSTV6120LNAbandPath(TunerControls& c) {
    const hw::TunerPort t = stv6120Port();
    Stv6120Paths& p = c.paths;
    uint8_t v = 0;
    if (!t.read(10, v))
        return;
    p.lnaA = bit(v, 2);
    p.lnaB = bit(v, 3);
    p.lnaC = bit(v, 4);
    p.lnaD = bit(v, 5);
    if (!t.read(9, v))
        return;
    p.rfInput1 = (v & 3) - 1;
    p.rfInput2 = ((v >> 2) & 3) - 1;
    if (!t.read(1, v))
        return;
    p.sd1off = bit(v, 6);
    p.syn1 = bit(v, 5);
    if (!t.read(11, v))
        return;
    p.sd2off = bit(v, 6);
    p.syn2 = bit(v, 5);
}

}  // namespace receiver
