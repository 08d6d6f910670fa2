/*
 * Reads the demodulator's status once per measurement pass and turns it into lamps, the standard
 * text and the on-lock and on-loss actions. AfficheDemodStatus decodes the lock registers and
 * hands off to lockHeld or lockMissing. lockHeld runs its one-time on-lock work while
 * rx_.LockActionsPending is 1; lockMissing, newReception and showBoxSilent set that flag back to
 * 1. In the DVB-S2 branch the stream status can be read in the same batch as the MODCOD registers
 * and kept in tsStatusAhead_, which the next AfficheTSStatus consumes, so AfficheDemodStatus must
 * run first. AfficheTSStatus opens or closes the reader's gate on the edges of the stream-present
 * lamp.
 */
#include "receiver/lock_supervision.h"

#include "hardware/chip_state.h"
#include "hardware/demod_accessors.h"
#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"
#include "hardware/register_io.h"
#include "hardware/stv0903_registers.h"
#include "receiver/receiver_state.h"
#include "stream/stream_state.h"

#include <span>
#include <utility>

namespace receiver {

namespace r = hw::stv0903;

namespace {

// The longest wait for the reader to answer at its gate.
constexpr uint64_t ReaderWaitUs = 500'000;
// After the LDPC chain was started at the lock.
constexpr uint64_t LdpcSettleUs = 5'000;

// Compared by value with state_.standard to tell which standard the last status showed, so these
// texts must match those passed to showStandard.
const QString DvbS2Text = QStringLiteral("DVB-S2");
const QString DvbSText = QStringLiteral("DVB-S");

// Takes a path-1 register address, which ChipState::pathRegister maps to the active path before
// the access.
bool readPath(hw::ChipState& chips, uint16_t path1Address, uint8_t& value) {
    return hw::ReadDemodRegister(chips.link, chips.DemodAddress, chips.pathRegister(path1Address), value);
}
bool writePath(hw::ChipState& chips, uint16_t path1Address, uint8_t value) {
    return hw::WriteDemodRegister(chips.link, chips.DemodAddress, chips.pathRegister(path1Address), value);
}

// The boards whose tuner hands the demodulator I and Q swapped show the offset negated.
bool offsetNegated(uint8_t board) { return board == 2 || hw::isStv0910Board(board); }

// The two-bit timing field sits in bits 6-5: 0 and 1 each have their own text, while 2 and 3 both
// read as locked.
QString timingText(uint8_t dstatus) {
    switch ((dstatus >> 5) & 3) {
    case 0: return QStringLiteral("timing no locked");
    case 1: return QStringLiteral("timing in process of being locked");
    default: return QStringLiteral("timing locked");
    }
}

// True only for the three listed status values.
bool ldpcLocked(uint8_t pdelStatus1) { return pdelStatus1 == 0x03 || pdelStatus1 == 0x07 || pdelStatus1 == 0x83; }

// Indexed by FecSQPSKrg minus one, because item 0 ("All") has no rate.
const char* const FecRates[] = {"1/2", "2/3", "3/4", "5/6", "6/7", "7/8"};

}  // namespace

std::optional<double> cnNeededValue(const QString& setting) {
    // Needs at least the two-character unit. "dB" alone leaves an empty number, which fails to
    // parse and gives nothing; "4.2dB" gives 4.2.
    if (setting.size() < 2)
        return std::nullopt;
    bool ok = false;
    const double value = setting.left(setting.size() - 2).trimmed().toDouble(&ok);  // C locale: "4.2"
    return ok ? std::optional<double>(value) : std::nullopt;
}

void LockSupervision::setLamp(Lamp l, bool on) {
    bool& held = state_.lamps[static_cast<size_t>(l)];
    // The stored lamp is updated before the view is told, and an unchanged state never reaches the
    // view.
    if (held == on)
        return;
    held = on;
    view_.setLamp(l, on);
}

void LockSupervision::showStandard(const QString& text) {
    state_.standard = text;
    view_.showStandard(text);
}

void LockSupervision::AfficheDemodStatus() {
    hw::DemodStatus s;
    // A failed read blanks the lamps only when the link has marked itself unresponsive; otherwise
    // the pass leaves everything as it was.
    if (!hw::ReadDemodStatus(chips_, s)) {
        if (chips_.link.Unresponsive)
            showBoxSilent();
        return;
    }
    // Answering again: a lock lit before the silence and gone now is a loss like any other.
    if (std::exchange(state_.boxSilent, false) && state_.lockedBeforeSilence)
        setLamp(Lamp::DefinitiveLock, true);

    const int header = (s.dmdState >> 5) & 3;  // 0 searching, 1 DVB-S2 header, 2 DVB-S2, 3 DVB-S
    if (header < 2) {
        showStandard(header == 1       ? QStringLiteral("S2 Header")
                     : choices_.french ? QStringLiteral("recherche")
                                       : QStringLiteral("searching"));
    } else {
        const bool s2 = header == 2;
        showStandard(s2 ? DvbS2Text : DvbSText);
        view_.showVberCaption(s2 ? QStringLiteral("LDPC") : QStringLiteral("Vber"));
        // A failed write ends the status work here, before the lamps or the lock handling.
        if (!writePath(chips_, r::CAR2CFG, s2 ? 0x26 : 0x22))
            return;
        view_.showErrorTypeGroup(s2);
        displays_.SetErrorTypeControl();
    }

    // The carrier lamp comes from bit 7 of DSTATUS; the lock test below also reads this lamp, so
    // it must be set first.
    setLamp(Lamp::CarrierLock, s.dstatus & 0x80);
    view_.showTiming(timingText(s.dstatus));
    setLamp(Lamp::TimingLock, ((s.dstatus >> 5) & 3) >= 2);
    setLamp(Lamp::TsOk, s.tsStatus & 0x80);

    // A held lock needs bit 3 of DSTATUS and the carrier lamp; anything else counts as a loss.
    if ((s.dstatus & 0x08) && lamp(Lamp::CarrierLock))
        lockHeld(s.vstatusVit, s.pdelStatus1);
    else
        lockMissing();
}

void LockSupervision::lockHeld(uint8_t vstatusVit, uint8_t pdelStatus1) {
    setLamp(Lamp::DefinitiveLock, true);
    const bool s2Chosen = choices_.DVBmodeRg == DvbModeS2;

    // On-lock actions run once per lock; lockMissing, newReception and showBoxSilent set the flag
    // back to 1.
    if (rx_.LockActionsPending == 1) {
        rx_.LockActionsPending = 0;
        if (view_.infoProgram().isEmpty())
            view_.showInfoProgram(state_.standard);
        // Starts the LDPC chain when DVB-S2 is shown or chosen but the stream is not yet flagged,
        // then waits for it to settle. A failed delay ends the routine before the offset read.
        if ((state_.standard == DvbS2Text || s2Chosen) && !lamp(Lamp::TsOk)) {
            search_.SetLDPCmode();
            if (!hw::DelayMicroseconds(LdpcSettleUs))
                return;
        }
        int32_t offset = 0;
        if (hw::ReadCarrierOffset(chips_, offset)) {  // a failed read keeps the last offset
            state_.OffsetAtLock = offsetNegated(chips_.BoardType) ? -offset : offset;
            // The offset read at lock also becomes the deviation target.
            rx_.DeviationTarget = state_.OffsetAtLock;
        }
    }

    // This branch and the DVB-S2 branch both run when DVB-S2 is chosen but DVB-S is shown; the
    // later branch then leaves DetectedStandard at 2.
    if (choices_.DVBmodeRg == DvbModeS || state_.standard == DvbSText) {
        stream_.DetectedStandard.store(1);
        // Bit 4 of VSTATUSVIT lights the FEC lamp and shows the rate. The lamp goes off only while
        // the decoder lamp, still holding last pass's state, is off.
        if (vstatusVit & 0x10) {
            setLamp(Lamp::Fec, true);
            displays_.AfficheFec();
        } else if (lamp(Lamp::Fec) && !lamp(Lamp::ViterbiOrLdpc)) {
            setLamp(Lamp::Fec, false);
        }
        setLamp(Lamp::ViterbiOrLdpc, vstatusVit & 0x08);
    }

    if (state_.standard == DvbS2Text || s2Chosen) {
        stream_.DetectedStandard.store(2);
        // With ledFEC on, nothing goes on the bus between these reads and the stream status
        // read that follows this routine: the four share one USB write.
        const bool streamStatusAhead = lamp(Lamp::Fec);
        // The fourth read is added only when the FEC lamp is on, so that the batch carries the TS
        // status for AfficheTSStatus.
        std::array<hw::DemodAccess, 4> reads{};
        const uint16_t regs[] = {r::DMDMODCOD, r::PLHMODCOD, r::PDELSTATUS2, r::TSSTATUS};
        for (size_t i = 0; i < reads.size(); ++i)
            reads[i].reg = chips_.pathRegister(regs[i]);
        hw::TransferDemodRegisters(chips_.link, chips_.DemodAddress,
                                   std::span(reads).first(streamStatusAhead ? 4 : 3), true);
        // A failed read counts as 0.
        const uint8_t dmdModcod = reads[0].value, plhModcod = reads[1].value, pdelStatus2 = reads[2].value;
        if (streamStatusAhead)
            tsStatusAhead_ = reads[3].done ? std::optional<uint8_t>(reads[3].value) : std::nullopt;
        // The FEC lamp lights when the low seven bits of all three MODCOD registers agree; the
        // MODCOD display runs only on that rising edge.
        if ((dmdModcod & 0x7F) == (plhModcod & 0x7F) && (plhModcod & 0x7F) == (pdelStatus2 & 0x7F)) {
            if (!lamp(Lamp::Fec)) {
                setLamp(Lamp::Fec, true);
                displays_.AfficheAndOptimiseModCod();
            }
        } else if (lamp(Lamp::Fec) && !lamp(Lamp::ViterbiOrLdpc)) {
            setLamp(Lamp::Fec, false);
        }
        setLamp(Lamp::ViterbiOrLdpc, ldpcLocked(pdelStatus1));
    }

    // A warm start becomes allowed once the decoder locks under the cold-start search item.
    if (choices_.AlgoDeRecherche == ColdStartSrInitItem && lamp(Lamp::ViterbiOrLdpc)) {
        rx_.WarmStartAllowed = 1;
        view_.showColdWarm();
    }
}

void LockSupervision::lockMissing() {
    stream_.DetectedStandard.store(0);
    rx_.LockActionsPending = 1;
    search_.StopLDPCmode();
    clearLockReadouts();
    // The search is relaunched only on the falling edge of the definitive lock, not on every pass
    // without a lock.
    if (lamp(Lamp::DefinitiveLock)) {
        setLamp(Lamp::DefinitiveLock, false);
        search_.relaunchSearch();
    }
}

void LockSupervision::clearLockReadouts() {
    view_.showFecText(QStringLiteral("   ??????   "));
    view_.hideReport();
    showCnNeeded();
    view_.resetVberGauge();
    setLamp(Lamp::Fec, false);
    setLamp(Lamp::ViterbiOrLdpc, false);
    setLamp(Lamp::TsOk, false);
}

void LockSupervision::newReception() {
    stream_.DetectedStandard.store(0);
    rx_.LockActionsPending = 1;
    clearLockReadouts();
}

void LockSupervision::readerReplaced() {
    setLamp(Lamp::TsDataPresent, false);
    stream_.TsDataPresent.store(0);
    stream_.TsThreadRunning.store(0);
}

void LockSupervision::showBoxSilent() {
    // The log line and the remembered lock come only on the first silent pass; later silent passes
    // just keep the lamps off.
    if (!state_.boxSilent) {
        state_.boxSilent = true;
        state_.lockedBeforeSilence = lamp(Lamp::DefinitiveLock);
        view_.log(QString::fromLatin1(BoxSilentLine));
    }
    stream_.DetectedStandard.store(0);
    rx_.LockActionsPending = 1;
    // The stream lamp is not in this list: AfficheTSStatus switches it off, along with the reader,
    // while the box stays silent.
    for (Lamp l : {Lamp::CarrierLock, Lamp::TimingLock, Lamp::DefinitiveLock, Lamp::TsOk, Lamp::Fec, Lamp::ViterbiOrLdpc})
        setLamp(l, false);
}

void LockSupervision::showCnNeeded() {
    const int fec = choices_.FecSQPSKrg;
    // Only a DVB-S rate item from 1 to 6 has a needed C/N. Item 3 shows "3/4" and, with the
    // default table, 4.2 dB.
    if (choices_.DVBmodeRg != DvbModeS || fec < 1 || fec > 6) {
        view_.showCnNeeded(std::nullopt);
        return;
    }
    view_.showFecText(QString::fromLatin1(FecRates[fec - 1]));
    const QString& text = choices_.CNRmini[static_cast<size_t>(fec - 1)];
    const std::optional<double> value = cnNeededValue(text);
    if (!value) {
        view_.log(QStringLiteral("error CNneeded"));
        view_.showCnNeeded(std::nullopt);
        return;
    }
    // CnNeeded keeps its last value whenever the text fails to parse.
    rx_.CnNeeded = *value;
    view_.showCnNeeded(text);
}

void LockSupervision::AfficheTSStatus() {
    uint8_t ts = 0;
    if (tsStatusAhead_) {
        // Consumes the value read ahead, so the next pass reads the register again unless the
        // DVB-S2 branch fills it once more.
        const std::optional<uint8_t> read = *std::exchange(tsStatusAhead_, std::nullopt);
        if (!read)
            return;
        ts = *read;
    } else if (!readPath(chips_, r::TSSTATUS, ts) && !state_.boxSilent) {
        return;  // a silent box shows no stream: its lamp goes off and the reader rests
    }
    // A stream needs both bit 7 and bit 0 of TSSTATUS set.
    if ((ts & 0x81) == 0x81) {
        if (!lamp(Lamp::TsDataPresent)) {
            setLamp(Lamp::TsDataPresent, true);
            stream_.TsDataPresent.store(1);
            // The gate opens only on the lamp's rising edge, and only if the reader exists and is
            // not already running. The running flag is set even if the wait ran out.
            if (stream_.TsThreadRunning.load() == 0 && reader_ && reader_->exists()) {
                if (reader_->suspended())
                    reader_->resume();
                reader_->awaitGoingOn(ReaderWaitUs);
                stream_.TsThreadRunning.store(1);
            }
        }
        displays_.AfficheTsBitrate();
        return;
    }
    // No stream now and none shown before, so there is nothing to close.
    if (!lamp(Lamp::TsDataPresent))
        return;
    setLamp(Lamp::TsDataPresent, false);
    stream_.TsDataPresent.store(0);
    if (stream_.TsThreadRunning.load() != 0 && reader_ && reader_->exists()) {
        if (!reader_->suspended())
            reader_->suspend();
        // Until the reader has come to rest, at most twice the bound.
        const bool paused = reader_->awaitPaused(ReaderWaitUs);
        stream_.TsThreadRunning.store(0);
        if (!paused)
            reader_->awaitPaused(ReaderWaitUs);
    }
}

}  // namespace receiver
