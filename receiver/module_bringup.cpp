/*
 * Detects the demodulator by probing four bus addresses, records the board and the receiver limits
 * of whichever chip answers, then pulses the module reset and checks that a register write holds.
 * The remaining steps all read the board's facts through chips.board(), selected by the
 * chips.BoardType and chips.DemodAddress that detection sets, so detection must run first. Those
 * steps are: the demodulator set-up list, the TS output set-up with its reset pulse, the tuner and
 * LNA probes and initialisation, and the master-clock switch. The LNA probe can change the board
 * type, which changes the facts every later call reads.
 */
#include "receiver/module_bringup.h"

#include "hardware/chip_state.h"
#include "hardware/ftdi_link.h"
#include "hardware/demod_accessors.h"
#include "hardware/i2c_master.h"
#include "hardware/lna.h"
#include "hardware/register_io.h"
#include "hardware/setup_list.h"
#include "hardware/stb6100.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv6110.h"
#include "hardware/stv6111.h"
#include "hardware/stv6120.h"
#include "hardware/symbol_rate.h"
#include "hardware/tuner_detect.h"
#include "receiver/receiver_state.h"

namespace receiver {
namespace {

// Registers every family has, by their path-1 names (see hw::pathRegister).
using hw::stv0903::MID;
using hw::stv0903::TSCFGH;
using hw::stv0903::TSCFGM;
using hw::stv0903::TSSTATEM;
using hw::stv0903::VTH34;

// One address of the detection and its texts. The identity's nibbles are written as "$"
// hex numbers are everywhere else: in capitals.
struct Probe {
    // The bus address read here is also matched against each board's demodAddress.
    uint8_t address;
    // printf format that takes the identity's high nibble and then its low nibble.
    const char* identified;
    // Logged on its own when a chip answers with identity zero.
    const char* notFound;
    // Several boards share the address: the chip's identity tells them apart (an unknown
    // one keeps the board type).
    bool byIdentity;
};

// Only this probe matches by identity, since several boards sit at 0xD0; the other three take the
// first board listed at their address.
constexpr Probe ProbeD0{0xD0, "Demodulator Identification : chip_ident($%X), release($%X).",
                        "Demodulator chip not found, we got value :", true};
constexpr Probe ProbeD2{0xD2, "STV0910 Identification correct : chip_ident($%X), release($%X).",
                        "STV0910 not found, we got value :", false};
constexpr Probe ProbeD4{0xD4, "STV0903 Identification correct : chip_ident($%X), release($%X).",
                        "STV0903 not found, we got value :", false};
constexpr Probe ProbeD6{0xD6, "STV0910 Identification correct : chip_ident($%X), release($%X).",
                        "STV0910 not found, we got value :", false};

// The board at `address` whose demodulator has this identity (the first at the address
// when the identity does not matter).
const hw::BoardFacts* boardOf(uint8_t address, uint8_t mid, bool byIdentity) {
    // Scans every board type in order; boards without demodulator operations never match.
    for (uint8_t b = 0; b < hw::BoardTypeCount; ++b) {
        const hw::BoardFacts& f = hw::boardFacts(b);
        if (f.demodOps && f.demodAddress == address && (!byIdentity || f.demodOps->mid == mid))
            return &f;
    }
    // With no match, probe leaves chips.BoardType and the tuner bandwidth limit as they were.
    return nullptr;
}

// Reads MID at the probe's address (a failed read logs nothing); true when a chip answered
// with a non-zero identity, whose variables are then set.
bool probe(hw::ChipState& chips, ReceiverState& rx, const Probe& p, const LogSink& log) {
    uint8_t mid = 0;
    // A failed bus read returns false silently, unlike a zero identity, which is logged.
    if (!hw::ReadDemodRegister(chips.link, p.address, MID, mid))
        return false;
    if (mid == 0) {
        log(QString::fromLatin1(p.notFound));
        return false;
    }
    // Example: identity 0x20 fills the format with 2 and 0.
    log(QString::asprintf(p.identified, mid >> 4, mid & 0x0F));
    if (const hw::BoardFacts* board = boardOf(p.address, mid, p.byIdentity)) {
        if (p.byIdentity)
            log(QStringLiteral("Demodulator found: ") + QLatin1String(board->demodOps->name));
        chips.BoardType = board->board;
        rx.TunerBandwidthMax = board->tunerBandwidthMax;
    }
    // Every board at the address shares these.
    const hw::BoardFacts& at = *hw::firstBoardAt(p.address);
    chips.DemodAddress = p.address;
    chips.Quartz0903 = at.quartz;
    rx.TunerFreqMin = at.tunerFreqMin;
    rx.TunerFreqMax = at.tunerFreqMax;
    chips.DemodPathOffset = at.pathOffset;
    // Resets the floor to the normal clock's value; applyLowSymbolRateClock may lower it later.
    rx.SymbolRateMin = SymbolRateFloor;
    return true;
}

// Only success is logged; a failed initialisation leaves no line.
void logInit(const LogSink& log, bool ok, const char* line) {
    if (ok)
        log(QString::fromLatin1(line));
}

}  // namespace

QString separatorLine() { return QString(70, QLatin1Char('x')); }

bool DetectDemodulateur(hw::ChipState& chips, ReceiverState& rx, const LogSink& log) {
    log(QStringLiteral("             ------ NIM and Demodulator detection  ------"));
    bool result = probe(chips, rx, ProbeD0, log);
    // A failed delay ends detection early and returns what was found so far, skipping the reset
    // and the write test.
    if (!hw::DelayMicroseconds(5000))
        return result;
    result = probe(chips, rx, ProbeD2, log) || result;  // the 0xD2 probe always runs, and wins
    if (!hw::DelayMicroseconds(5000))
        return result;
    // 0xD4, and then 0xD6, are tried only while no earlier address has answered.
    if (!result)
        result = probe(chips, rx, ProbeD4, log);
    if (!hw::DelayMicroseconds(5000))
        return result;
    if (!result)
        result = probe(chips, rx, ProbeD6, log);
    if (!hw::DelayMicroseconds(5000))
        return result;
    hw::ResetNim(chips.link);
    if (!hw::DelayMicroseconds(10000))
        return result;

    // The test runs at the address found before when nothing answered now; there is no
    // address to test only while none was ever found.
    if (chips.DemodAddress == 0)
        return false;
    // Writes 0xFF to VTH34 and reads it back; a failed write fails detection even when a chip
    // answered.
    if (!hw::WriteDemodRegister(chips.link, chips.DemodAddress, VTH34, 0xFF)) {
        log(QStringLiteral("Write_register function failure"));
        return false;
    }
    uint8_t back = 0;
    // A failed read-back keeps the detection result instead of failing it.
    if (!hw::ReadDemodRegister(chips.link, chips.DemodAddress, VTH34, back))
        return result;
    if (back == 0xFF) {
        log(QStringLiteral("writing test OK:") + QString::number(back));
        return result;
    }
    // Any other value fails detection: for example, a read-back of 0x7F logs "writing test failed:
    // 127".
    log(QStringLiteral("writing test failed: ") + QString::number(back));
    return false;
}

void detectsynthetiseur(hw::ChipState& chips, const LogSink& log) {
    log(QStringLiteral("                 ------ Synthesizer detection ------"));
    // DetectTuner's 0xFF means nothing answered; any other byte is logged as the value it read.
    const auto probe = [&](uint8_t tuner, const char* missing, const char* found) {
        const uint8_t v = hw::DetectTuner(chips, chips.BoardType, tuner);
        log(v == 0xFF ? QString::fromLatin1(missing) : QString::fromLatin1(found) + QString::number(v));
    };
    const hw::BoardFacts& board = chips.board();
    probe(board.tuners[0], "Synthesizer not found : error ", "Synthesizer found by reading in  a register ");
    // A second tuner address of zero marks a single-tuner board.
    if (board.tuners[1] != 0)
        probe(board.tuners[1], "2nd Synthesizer not found : error ", "2nd Synthesizer found by reading in  a register ");
}

void InitDemod(hw::ChipState& chips, const LogSink& log) {
    log(QStringLiteral("initializing STV0903STV/0913/0910"));
    const hw::DemodOps* demod = chips.board().demodOps;
    // With no demodulator operations for the board, only the heading line is logged.
    if (!demod)
        return;
    const uint8_t device = chips.DemodAddress;
    logInit(log, demod->init(chips.link, device), demod->initText);
    // The additions are applied whether or not init reported success.
    hw::applySetupList(chips.link, device, demod->additions);
    // The hold write is attempted only on boards that provide a failure text, and only its failure
    // is logged.
    if (demod->holdFailure && !hw::WriteDemodRegister(chips.link, device, demod->hold.address, demod->hold.value))
        log(QString::fromLatin1(demod->holdFailure));
}

bool ResetSTV0903Hardware(hw::ChipState& chips) {
    const uint16_t reg = chips.pathRegister(TSCFGH);
    hw::FtdiLink& link = chips.link;
    const uint8_t d = chips.DemodAddress;
    uint8_t v = 0;
    // Clears, sets, then clears bit 0 and keeps the other bits as read, so bit 0 ends clear. The
    // chain stops at the first failed access and returns false.
    return hw::ReadDemodRegister(link, d, reg, v) &&
           hw::WriteDemodRegister(link, d, reg, static_cast<uint8_t>(v & 0xFE)) &&
           hw::WriteDemodRegister(link, d, reg, static_cast<uint8_t>(v | 0x01)) &&
           hw::WriteDemodRegister(link, d, reg, static_cast<uint8_t>(v & 0xFE));
}

void InitSTV0903TS(hw::ChipState& chips, bool firstErrorBitItem) {
    hw::FtdiLink& link = chips.link;
    const uint8_t d = chips.DemodAddress;
    // The TSCFGH values 0x80 and 0x82 differ only in bit 1, and the pulse keeps both bits because
    // it reads TSCFGH back. The 50 ms settle delay runs only when every write succeeded. Failures
    // are not reported.
    if (hw::WriteDemodRegister(link, d, chips.pathRegister(TSCFGM), 0x00) &&
        hw::WriteDemodRegister(link, d, chips.pathRegister(TSCFGH), firstErrorBitItem ? 0x80 : 0x82) &&
        hw::WriteDemodRegister(link, d, chips.pathRegister(TSSTATEM), 0xB0) && ResetSTV0903Hardware(chips))
        hw::DelayMicroseconds(50'000);
}

bool EcritSTV0903TunerFreq1255MhzBW10Mhz(hw::ChipState& chips) { return hw::WriteDemodTunerControl(chips, 1255, 10); }

void initialiseTuners(hw::ChipState& chips, const LogSink& log) {
    const hw::BoardFacts& board = chips.board();
    // Boards without tuner operations get no initialisation and no log line.
    if (!board.tuner)
        return;
    // Two tuners are told apart as A and B.
    const bool two = board.tuners[1] != 0;
    // A tuner whose init fails logs nothing, so on two-tuner boards only the ones that succeeded
    // appear.
    for (int k = 0; k < (two ? 2 : 1); ++k)
        if (board.tuner->init(chips, board.tuners[k]))
            log(QLatin1String(board.tuner->name) + (two ? QChar(u'A' + k) : QString()) + QStringLiteral(" init OK"));
}

void detectLNA(hw::ChipState& chips, const LogSink& log) {
    log(separatorLine());
    log(QStringLiteral("           ------ LNA booster detection ------"));
    // Socket B is probed first; finding its LNA switches BoardType to the board's LNA variant when
    // one is listed, so the board() calls after this read the new board's facts.
    const uint8_t first = hw::DetectSTVVGLNA(chips, chips.BoardType, hw::LnaSocketB);
    if (first == 0xFF) {
        log(QStringLiteral("LNA not found "));
    } else {
        log(QStringLiteral("LNA found by reading in register0 the value : ") + QString::number(first));
        if (const uint8_t withLnas = chips.board().boardWithLnas)
            chips.BoardType = withLnas;
    }
    // lnasFitted is read after that possible switch, so socket A is probed only when the current
    // board has LNAs fitted.
    if (chips.board().lnasFitted) {
        const uint8_t second = hw::DetectSTVVGLNA(chips, chips.BoardType, hw::LnaSocketA);
        log(second == 0xFF
                ? QStringLiteral("2nd LNA not found ")
                : QStringLiteral("2nd LNA found by reading in register0 the value: ") + QString::number(second));
    }
}

void InitLnas(hw::ChipState& chips, const LogSink& log) {
    // Both sockets receive the table whatever detection found, and each failure logs its own line.
    for (uint8_t lna : {hw::LnaSocketB, hw::LnaSocketA})
        if (!hw::WriteSTVVGLNARegisters(chips, lna, hw::LnaInitTable))
            log(QStringLiteral("error writing STVVGLNA"));
}

std::optional<double> readActiveLnaGain(hw::ChipState& chips, bool socketB) {
    double gain = 0;
    if (!hw::ReadSTVVGLNAGain(chips, socketB ? hw::LnaSocketB : hw::LnaSocketA, gain))
        return std::nullopt;
    return gain;
}

QString lnaGainText(std::optional<double> gain) {
    return gain ? QString::asprintf("%.1f dB", *gain) : QStringLiteral("?? dB");
}

bool applyLowSymbolRateClock(hw::ChipState& chips, ReceiverState& rx, bool low) {
    // Only the 0910-family path changes SymbolRateMin (32000 or 65000 S/s), and it always returns
    // true. Other boards keep the floor probe set and return SetMasterClock's result.
    if (chips.board().demod == hw::DemodChip::Stv0910) {
        hw::SetMasterClockSTV0910(chips, chips.BoardType, low);
        rx.SymbolRateMin = low ? SymbolRateFloorLowClock : SymbolRateFloor;
        return true;
    }
    return hw::SetMasterClock(chips, chips.BoardType, low);
}

}  // namespace receiver
