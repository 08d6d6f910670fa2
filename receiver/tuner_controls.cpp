/*
 * Drives the panel's tuner controls. Each set function writes the control's value to the module's
 * tuner through the board's TunerOps and then calls the matching get, which reads the chip back
 * into the controls and their texts. The STV6120 path and LNA switches go through a TunerPort on
 * the demodulator's link. The frequency and register texts read the tuner only for display.
 */
#include "receiver/tuner_controls.h"

#include "hardware/boards.h"
#include "hardware/chip_state.h"
#include "hardware/ftdi_link.h"
#include "hardware/register_io.h"
#include "hardware/stv6120.h"
#include "hardware/tuner_port.h"
#include "receiver/receiver_state.h"
#include "receiver/tuner_registers.h"

#include <algorithm>

namespace receiver {
namespace {

// The first tuner's address, used on single-tuner boards and for socket A.
constexpr uint8_t Tuner = 0xC0;

// The operations of the module's tuner; null where there is none.
const hw::TunerOps* tunerOps(const hw::ChipState& chips) { return chips.board().tuner; }

// The tuner of the chosen RF socket (board 7 has one per socket).
uint8_t socketTuner(const hw::ChipState& chips, bool socketB) {
    const uint8_t second = chips.board().tuners[1];
    // Socket B falls back to the first tuner when the board has no second one (tuners[1] is 0).
    return socketB && second != 0 ? second : Tuner;
}

hw::TunerPort stv6120Port(hw::ChipState& chips) {
    return hw::TunerPort(chips.link, chips.DemodAddress, Tuner, hw::ReadTunerRegisterViaD2);
}

bool bit(uint8_t v, int n) { return ((v >> n) & 1) != 0; }

}  // namespace

void setBaseBandGain(hw::ChipState& chips, TunerControls& c, const LogSink& log) {
    const hw::TunerOps* ops = tunerOps(chips);
    if (!ops || !ops->writeGain)  // the STV6111 has no baseband gain
        return;
    int set = 0;
    // The slider moves in 2 dB steps above the tuner's offset: position 3 with an offset of 4 asks
    // for 10 dB. The read-back runs only after a successful write.
    if (ops->writeGain(chips, Tuner, c.gainPosition * 2 + ops->gainOffsetDb, set))
        getBaseBandGain(chips, c, log);
}

void getBaseBandGain(hw::ChipState& chips, TunerControls& c, const LogSink&) {
    const hw::TunerOps* ops = tunerOps(chips);
    if (!ops || !ops->readGain)
        return;
    int db = 0;
    bool flag = false;
    if (!ops->readGain(chips, Tuner, db, flag))
        return;
    if (ops->gainFlagOnPushPull)
        c.pushPull = flag;
    // This inverts the set mapping with truncating division: 11 dB with an offset of 4 gives
    // position 3.
    c.gainPosition = (db - ops->gainOffsetDb) / 2;
    c.gainText = QString::number(db);
}

void setBandWidth(hw::ChipState& chips, ReceiverState& rx, TunerControls& c, const LogSink& log) {
    const hw::TunerOps* ops = tunerOps(chips);
    if (!ops)
        return;
    // Bandwidth also moves in 2 MHz steps above the tuner's base, and the tuner's reported value
    // lands in BandWidthMiseMhz. The read-back below runs even after a failed write.
    if (!ops->writeBandwidth(chips, socketTuner(chips, c.socketB), static_cast<uint8_t>(c.bandwidthPosition * 2 + ops->bandwidthBaseMhz),
                             rx.BandWidthMiseMhz))
        log(QString::fromLatin1(ops->bandwidthWriteFailure));
    getBandWidth(chips, rx, c, log);
}

void getBandWidth(hw::ChipState& chips, ReceiverState& rx, TunerControls& c, const LogSink& log) {
    const hw::TunerOps* ops = tunerOps(chips);
    if (!ops)
        return;
    if (!ops->readBandwidth(chips, socketTuner(chips, c.socketB), rx.BandWidthMiseMhz))
        log(QString::fromLatin1(ops->bandwidthReadFailure));
    // Shown even after a failed read: the previous value again.
    c.bandwidthPosition = std::clamp(rx.BandWidthMiseMhz / 2 - ops->bandwidthBaseMhz / 2, 0, rx.TunerBandwidthMax);
    c.bandwidthText = QString::number(rx.BandWidthMiseMhz);
}

void setSTV6120RFinputPath(hw::ChipState& chips, TunerControls& c) {
    // Each input item is stored as item + 1 in two bits: input 1 in bits 0..1 and input 2 in bits
    // 2..3. The defaults 0 and 1 give 9, and getSTV6120LNAbandPath subtracts the 1 again.
    stv6120Port(chips).update(9, 0xF0, static_cast<uint8_t>(c.paths.rfInput1 + 4 * c.paths.rfInput2 + 5));
}

void setSTV6120LNAandBandPath(hw::ChipState& chips, TunerControls& c, const LogSink& log) {
    Stv6120Paths& p = c.paths;
    // Paths 1 and 2 go in bits 0 and 1 and LNAs A to D in bits 2 to 5, the layout the get reads
    // back.
    const uint8_t bits =
        static_cast<uint8_t>(p.path1 + 2 * p.path2 + 4 * p.lnaA + 8 * p.lnaB + 16 * p.lnaC + 32 * p.lnaD);
    if (!stv6120Port(chips).update(10, 0xC0, bits))
        return;
    // Runs only after register 10 is written. An enabled path gets syn on and SD-off cleared; a
    // disabled path gets the opposite.
    p.syn1 = p.path1;
    p.sd1off = !p.path1;
    p.syn2 = p.path2;
    p.sd2off = !p.path2;
    if (!hw::WriteSTV6120SynthControl(chips, Tuner, p.syn1, p.sd1off, p.sd2off, p.syn2))
        log(QStringLiteral("pb with SYN_SDoff"));
    getSTV6120LNAbandPath(chips, c);
}

void getSTV6120LNAbandPath(hw::ChipState& chips, TunerControls& c) {
    const hw::TunerPort t = stv6120Port(chips);
    Stv6120Paths& p = c.paths;
    uint8_t v = 0;
    // Reading stops at the first failure, leaving later switches as they were. Registers 1 and 11
    // carry path 1's and path 2's flags in bits 6 and 5.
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

TunerFrequencyTexts showTunerFrequency(hw::ChipState& chips, ReceiverState& rx, bool socketB) {
    const hw::BoardFacts& board = chips.board();
    TunerFrequencyTexts texts;
    if (!board.tuner)
        return texts;
    const auto shown = [](uint32_t kHz, bool locked) {
        return locked ? QString::number(kHz) + QStringLiteral(" kHz") : QStringLiteral("????????");
    };
    uint32_t kHz = hw::FrequencyNotRead;
    if (board.tuner->rfPaths) {
        // The STV6120's two paths, each with its VCO lock.
        bool locked = false;
        const bool ok = hw::ReadSTV6120Frequency(chips, Tuner, kHz, locked);
        // TunerFreqRead takes kHz whether or not the read succeeded; kHz starts at
        // FrequencyNotRead.
        rx.TunerFreqRead = kHz;
        if (ok)
            texts.FreqMiseTxt = shown(kHz, locked);
        uint32_t second = hw::FrequencyNotRead;
        // locked is reused, so the second text uses the second path's own lock.
        if (hw::ReadSTV6120Frequency2(chips, Tuner, second, locked))
            texts.Freq2MiseTxt = shown(second, locked);
        return texts;
    }
    const bool ok = board.tuner->readFrequency(chips, socketTuner(chips, socketB), kHz);
    rx.TunerFreqRead = kHz;
    // These tuners report no lock state, so a frequency that was read is shown as locked.
    if (ok)
        texts.FreqMiseTxt = shown(kHz, true);
    return texts;
}

QString tunerRegisterText(hw::ChipState& chips, const LogSink& log) {
    const hw::BoardFacts& board = chips.board();
    const TunerRegisterBlock* block = tunerRegisterBlock(board.tuner);
    if (!block)
        return {};
    const auto text = [&](uint8_t tuner) {
        std::vector<uint8_t> values;
        QString t;
        if (!block->read(chips, tuner, values)) {
            if (block->textFailure)
                log(QString::fromLatin1(block->textFailure));
            return t;
        }
        for (uint8_t v : values)
            t += QString::asprintf(block->textFormat, v);
        return t;
    };
    QString shown = text(Tuner);
    if (block->secondTunerText)
        shown += QStringLiteral(" et ") + (board.tuners[1] ? text(board.tuners[1]) : QString());
    return shown;
}

}  // namespace receiver
