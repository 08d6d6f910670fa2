// Frequency entry and symbol-rate entry with the low symbol-rate mode.

#include "receiver/tuning.h"

#include "hardware/boards.h"
#include "hardware/demod_accessors.h"
#include "hardware/i2c_master.h"
#include "hardware/register_io.h"
#include "hardware/stv0903_registers.h"
#include "hardware/symbol_rate.h"
#include "receiver/module_bringup.h"
#include "receiver/tuning_facts.h"
#include "stream/stream_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace receiver {

namespace r = hw::stv0903;

// std::nearbyint follows the current rounding mode; under the default round-to-nearest mode ties
// go to even, e.g. 2.5 gives 2 and 3.5 gives 4.
int64_t roundHalfEven(double x) { return static_cast<int64_t>(std::nearbyint(x)); }

uint32_t intermediateFrequency(uint32_t frequency, uint32_t offset, const QString& sign) {
    // With "-" the result is the distance between the two, whichever is larger, e.g. 11,700,000
    // and 10,600,000 kHz give 1,100,000; any other caption adds them.
    if (sign == QLatin1String("-"))
        return frequency > offset ? frequency - offset : offset - frequency;
    return frequency + offset;
}

bool lowRateWindow(uint32_t ifKhz, uint32_t rateKs) {
    // Below 900,000 kHz rates up to 4000 kS/s qualify; from 900,000 kHz on only rates up to 2400
    // kS/s.
    return (ifKhz < 900'000 && rateKs <= 4000) || (ifKhz >= 900'000 && rateKs <= 2400);
}

LowRateOffset lowRateOffset(uint32_t ifKhz, uint32_t rateKs, uint8_t board, uint32_t minKhz, uint32_t maxKhz) {
    LowRateOffset o{ifKhz, 0, 0, false};
    // No rate, no offset: the slider position is a quotient by the rate.
    if (rateKs == 0 || !lowRateWindow(ifKhz, rateKs))
        return o;
    o.applied = true;
    const int64_t sr = rateKs;
    // The offset is 800 Hz per kS/s on boards numbered 2 and up at 250 kS/s or less, else 500,
    // always downward: 1000 kS/s on board 1 gives -500,000 Hz and a bar of -500.
    int64_t hz = (rateKs <= 250 && board >= 2 ? -800 : -500) * sr;
    o.bar = static_cast<int>(roundHalfEven(double(hz) / double(sr)));
    if (o.bar < -800) {
        o.bar = -800;
        hz = -800 * sr;
    } else if (o.bar > 800) {
        o.bar = 800;
        hz = 800 * sr;
    }
    int64_t f = ifKhz;
    // A frequency already outside the band stays where it is, so that the range check
    // refuses it; the offset only moves a frequency inside the band, up to its edge.
    int64_t k = roundHalfEven(double(hz) / 1000.0);
    // Worked case: 1,200,000 kHz less 500 kHz stays in band and gives 1,199,500; a frequency only
    // 200 kHz above minKhz is pinned to minKhz and the offset shrinks to -200,000 Hz.
    if (k < 0) {
        if (f + k >= minKhz)
            f += k;
        else if (f < minKhz)
            hz = 0;
        else {
            hz = (int64_t(minKhz) - f) * 1000;
            f = minKhz;
        }
    }
    k = roundHalfEven(double(hz) / 1000.0);
    if (k > 0) {
        if (f + k <= maxKhz)
            f += k;
        else if (f > maxKhz)
            hz = 0;
        else {
            hz = (int64_t(maxKhz) - f) * 1000;
            f = maxKhz;
        }
    }
    o.ifKhz = static_cast<uint32_t>(f);
    o.offsetHz = static_cast<int32_t>(hz);
    return o;
}

std::optional<int64_t> ppmShift(int64_t khz, double ppm) {
    // Example: 1,200,000 kHz at 2.5 ppm shifts by 3 kHz; a NaN or infinite ppm yields no value.
    const double shift = double(khz) * ppm / 1'000'000.0;
    // No frequency in kHz lies beyond a dword; nor does a correction that can be applied (the
    // rounding of a larger one and the arithmetic of the search start with it would overflow).
    if (!std::isfinite(shift) || std::fabs(shift) > double(std::numeric_limits<uint32_t>::max()))
        return std::nullopt;
    return roundHalfEven(shift);
}

std::optional<int64_t> ppmCorrected(int64_t khz, double ppm) {
    const auto shift = ppmShift(khz, ppm);
    if (!shift)
        return std::nullopt;
    return khz + *shift;
}

QString ppmRefusedLine(int64_t khz, double ppm) {
    return QStringLiteral("Bad frequency: a calibration of %1 ppm cannot correct %2 kHz").arg(ppm).arg(khz);
}

uint16_t analysisMax(uint32_t rateKs) {
    // Blocks are rate/4 up to 500 kS/s, rate/6 up to 5000 and rate/3 above, capped at 9360: 400
    // gives 100, 3000 gives 500, 30000 gives 9360.
    const uint32_t blocks = rateKs <= 500 ? rateKs / 4 : rateKs <= 5000 ? rateKs / 6 : rateKs / 3;
    return static_cast<uint16_t>(std::min<uint32_t>(blocks, 9360));
}

int bandwidthStep(uint32_t rateKs, int baseMhz, int maxStep) {
    const int64_t target = roundHalfEven(rateKs * 2.25);
    int p = 0;
    // Counts steps while (base + 2p) MHz is still at or under 2.25 x rate, stopping at maxStep;
    // 10,000 kS/s sets a 22,500 kHz target, so a 5 MHz base ends at p = 9, 23 MHz.
    while (p < maxStep && int64_t(baseMhz + 2 * p) * 1000 <= target)
        ++p;
    return p;
}

int scanWidthItem(uint32_t rateKs) {
    static constexpr uint32_t Floors[] = {4000, 2000, 1000, 500, 250, 125};
    int item = 0;
    // Returns the index of the first floor the rate reaches, e.g. 1500 kS/s gives 2; rates under
    // 125 fall through to 6.
    for (uint32_t floor : Floors) {
        if (rateKs >= floor)
            return item;
        ++item;
    }
    return item;
}

uint32_t symbolRateFloorAfterBox(uint32_t sr, bool stv0910, uint32_t floorNow) {
    // Mirrors the STV0910 box rule of mskSymbolRateChange: up to 64,000 S/s the box is ticked and
    // the low-clock floor applies, above 2,000,000 it is unticked and SymbolRateFloor returns, and
    // between the floor stays.
    if (!stv0910)
        return floorNow;
    if (sr <= 64'000)
        return SymbolRateFloorLowClock;
    return sr > 2'000'000 ? SymbolRateFloor : floorNow;
}

int tuningRangeItem(uint32_t sr, bool stv0910LowRate) {
    if (stv0910LowRate)
        return sr <= 6'000'000 ? 2 : sr <= 12'000'000 ? 1 : 0;
    return sr <= 12'000'000 ? 2 : sr <= 25'000'000 ? 1 : 0;
}

namespace {

QString khzText(int64_t v) { return QString::number(v) + QStringLiteral("kHz"); }

// A decimal integer that fits a dword; nothing else.
std::optional<uint32_t> parseDword(const QString& text) {
    bool ok = false;
    // Trimmed text in base 10 only; an empty or non-numeric edit fails, as does any value above
    // 4,294,967,295.
    const qulonglong v = text.trimmed().toULongLong(&ok, 10);
    if (!ok || v > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(v);
}

}  // namespace

bool Tuning::s2Case() const { return ui.DemodStateTxt == QLatin1String("DVB-S2") || ui.DVBmodeRg == DvbS2; }

bool Tuning::lowRateWindow() const {
    return receiver::lowRateWindow(rx.IfProgrammed, uint32_t(streamState.SymbolRateKs.load()));
}

// Path-relative addresses go through the chip state's path mapping; the global variants below pass
// the address unchanged.
bool Tuning::read(uint16_t path1, uint8_t& v) {
    return hw::ReadDemodRegister(chips.link, chips.DemodAddress, demodRegister(path1), v);
}
bool Tuning::write(uint16_t path1, uint8_t v) {
    return hw::WriteDemodRegister(chips.link, chips.DemodAddress, demodRegister(path1), v);
}
bool Tuning::readGlobal(uint16_t reg, uint8_t& v) {
    return hw::ReadDemodRegister(chips.link, chips.DemodAddress, reg, v);
}
bool Tuning::writeGlobal(uint16_t reg, uint8_t v) {
    return hw::WriteDemodRegister(chips.link, chips.DemodAddress, reg, v);
}

void Tuning::mskFrequencyPrepareChange() { ui.frequencyColour = FrequencyEditedColour; }

void Tuning::OffsetSignBtnClick() {
    ui.OffsetSignBtn = ui.OffsetSignBtn == QLatin1String("+") ? QStringLiteral("-") : QStringLiteral("+");
    mskFrequencyChange();
}

void Tuning::mskFrequencyChange() {
    // Held for the whole handler, so every early return below still ends the change with
    // receptionChanged().
    const ReceptionChange change(host);
    host.changeVideoCodec();
    rx.LockActionsPending = 1;
    rx.WarmStartAllowed = 0;
    ui.ColdWarmTxtVisible = false;
    ui.AlgoDeRecherche = ColdStartSrInit;
    ui.ProviderTxt = QStringLiteral("- - - - -");
    ui.ProgramRcvTxt.clear();
    if (ui.DemodStateTxt == QLatin1String("DVB-S2") || ui.DVBmodeRg == DvbS2 || ui.DVBmodeRg == DvbAuto)
        Activate_modcod_Full();

    // An edit that holds no digits yet (the start-up runs this before the presets fill them)
    // stops here as a text that is no number does, without a line.
    const auto frequency = parseDword(ui.mskFrequency);
    if (!frequency) {
        if (!ui.mskFrequency.trimmed().isEmpty())
            host.log(QStringLiteral("Could not convert frequency %1 .").arg(ui.mskFrequency));
        return;
    }
    const auto offset = parseDword(ui.MskLNBOffset);
    if (!offset) {
        if (!ui.MskLNBOffset.trimmed().isEmpty())
            host.log(QStringLiteral("Could not convert Offset: %1 .").arg(ui.MskLNBOffset));
        return;
    }
    rx.FreqRequested = *frequency;
    rx.LnbOffset = *offset;
    // In 64 bits: frequency plus offset can pass the top of a dword.
    const int64_t wanted = ui.OffsetSignBtn == QLatin1String("-")
                               ? int64_t(intermediateFrequency(*frequency, *offset, ui.OffsetSignBtn))
                               : int64_t(*frequency) + *offset;
    ui.FrequenceIFDemandeeTxt = khzText(wanted);
    ui.FreqWithLNBAsked = khzText(*frequency);

    if (wanted > std::numeric_limits<uint32_t>::max()) {
        ui.frequencyColour = RefusedColour;
        host.log(QStringLiteral("Bad frequency: ") + QString::number(wanted));
        return;
    }
    rx.IfRequested = static_cast<uint32_t>(wanted);
    const uint32_t rateKs = uint32_t(std::max(0, streamState.SymbolRateKs.load()));
    const LowRateOffset o = lowRateOffset(rx.IfRequested, rateKs, chips.BoardType, rx.TunerFreqMin, rx.TunerFreqMax);
    rx.LowSrOffsetHz = o.offsetHz;
    ui.OffsetFreqBar = o.bar;
    ui.FreqOffsetTxt = o.applied ? khzText(roundHalfEven(o.offsetHz / 1000.0)) : QStringLiteral("000kHz");
    const std::optional<int64_t> corrected = ppmCorrected(o.ifKhz, rx.CalibrationPpm);
    if (!corrected) {
        ui.frequencyColour = RefusedColour;
        host.log(ppmRefusedLine(o.ifKhz, rx.CalibrationPpm));
        return;
    }
    const int64_t programmed = *corrected;
    // IfProgrammed is set, clamped to a dword, even when the range check below refuses the
    // frequency.
    rx.IfProgrammed = static_cast<uint32_t>(std::clamp<int64_t>(programmed, 0, std::numeric_limits<uint32_t>::max()));
    if (programmed < rx.TunerFreqMin || programmed > rx.TunerFreqMax) {
        ui.frequencyColour = RefusedColour;
        host.log(QStringLiteral("Bad frequency: ") + QString::number(programmed));
        return;
    }

    const hw::BoardFacts& board = chips.board();
    const TuningFacts& facts = tuningFacts(chips.BoardType);
    // The second socket is used only when the board lists a second tuner and the B item is chosen.
    const int socket = board.tuners[1] != 0 && ui.FplugChoiceRg == 1 ? 1 : 0;
    // A board without tuner ops counts as a failed tune.
    const bool tuned = board.tuner && board.tuner->tune(chips, board.tuners[socket], board.tunerReferenceKhz,
                                                        rx.IfProgrammed, rx.FreqMise);
    if (const char* line = tuned ? facts.tunedLine[socket] : facts.tuneFailedLine[socket])
        host.log(QString::fromLatin1(line));
    if (tuned) {
        ui.frequencyColour = AppliedColour;
        ui.ByteReceivedTxt = QString::fromLatin1(facts.zeroByteRate);
        StartSearchClick();
    } else {
        ui.frequencyColour = TuneFailedColour;
    }

    // (The correction fitted at the tuner frequency above.)
    rx.DeviationTarget = static_cast<int32_t>(ppmShift(rx.IfRequested, rx.CalibrationPpm).value_or(0) +
                                              int64_t(rx.IfRequested) - int64_t(rx.FreqMise));
    ui.DeviationCibleTxt = khzText(rx.DeviationTarget);
    host.autoProgramDetection();
    host.showTunerFrequency();
    if (facts.lnaGain.span != 0) {
        const LnaGainLine& g = facts.lnaGain;
        // Linear gain: topDb at fromKhz, minus dbSpan for each span kHz above it; top 40, from
        // 950,000, span 1,200,000 and dbSpan 10 give 35 dB at 1,550,000 kHz. A zero span skips
        // this.
        const int64_t db = g.topDb - roundHalfEven((double(rx.IfProgrammed) - g.fromKhz) * g.dbSpan / g.span);
        ui.LNAgainTxt = QStringLiteral("%1 dB").arg(db);
    }
    host.showFrequencyOnDisplays(ui.mskFrequency);
    streamState.TsMisalignedCount = 0;
    streamState.TsShortCount = 0;
    streamState.TsVeryShortCount = 0;
}

void Tuning::mskSymbolRatePrepareChange() { ui.symbolRateColour = SymbolRateEditedColour; }

void Tuning::setLowSRcheck(bool checked) {
    // The equality guard also ends the recursion: LowSRonoff reruns mskSymbolRateChange, which
    // sets the box to the same state again and returns here at once.
    if (ui.LowSRcheck == checked)
        return;
    ui.LowSRcheck = checked;
    LowSRonoff();
}

void Tuning::setAgc2Ref(int position) {
    if (ui.AGC2RefBar == position)
        return;
    ui.AGC2RefBar = position;
    if (hw::WriteAgc2Ref(chips, static_cast<uint8_t>(position)))
        host.showAgc2Ref();
}

void Tuning::mskSymbolRateChange() {
    rx.LockActionsPending = 1;
    const auto rateKs = parseDword(ui.mskSymbolRate);
    // An unparsable entry or one above 4,294,967 kS/s, whose rate in S/s would pass a dword, is
    // dropped without changing the colour.
    if (!rateKs || *rateKs > std::numeric_limits<uint32_t>::max() / 1000)
        return;
    const uint32_t sr = *rateKs * 1000;
    const bool stv0910 = hw::isStv0910Board(chips.BoardType);

    // A refused rate is not taken, and decided before the low-rate box is touched: the box
    // switches the master clock, under which the registers of the last rate would mean
    // another. Every later use (the low-rate offset, the bandwidth, the capture limit) keeps
    // the last accepted rate.
    if (sr < symbolRateFloorAfterBox(sr, stv0910, rx.SymbolRateMin)) {
        ui.symbolRateColour = RefusedColour;
        return;
    }

    // STV0910: up to 64,000 S/s the box is forced on and locked; above 2,000,000 it is forced off;
    // between, the user's choice stands and stays changeable.
    if (stv0910) {
        if (sr <= 64'000) {
            // A change of the box reruns this handler through LowSRonoff, when the clock switch
            // succeeds, before this outer call goes on.
            setLowSRcheck(true);
            ui.LowSRcheckEnabled = false;
        } else {
            ui.LowSRcheckEnabled = true;
            if (sr > 2'000'000)
                setLowSRcheck(false);
        }
    } else {
        // Other boards: a ticked box holds up to 6,500,000 S/s with range item 2 and stays
        // changeable only from 180,000 up; above 6,500,000 it is unticked and locked.
        if (ui.LowSRcheck) {
            if (sr <= 6'500'000) {
                ui.RgTuningRange = 2;
                ui.LowSRcheckEnabled = sr >= 180'000;
            } else {
                setLowSRcheck(false);
                ui.LowSRcheckEnabled = false;
            }
        }
        // An unticked box is forced on and locked below 180,000 S/s, and can be ticked only up to
        // 6,500,000.
        if (!ui.LowSRcheck) {
            if (sr < 180'000) {
                setLowSRcheck(true);
                ui.LowSRcheckEnabled = false;
                ui.RgTuningRange = 2;
            } else {
                ui.LowSRcheckEnabled = sr <= 6'500'000;
            }
        }
    }
    // Stored only once accepted, so the later steps and any nested run use the new rate.
    streamState.SymbolRateKs = static_cast<int32_t>(*rateKs);

    ui.RgTuningRange = tuningRangeItem(sr, stv0910 && ui.LowSRcheck);
    uint8_t cfg = 0;
    // Read-modify-write keeps the upper six bits and puts item + 1 in the low two, e.g. item 2
    // gives 3; a failed access stops before the rate is written.
    if (!read(r::DMDCFGMD, cfg) || !write(r::DMDCFGMD, static_cast<uint8_t>((cfg & 0xFC) + ui.RgTuningRange + 1)))
        return;
    int32_t initial = 0;
    const bool written = stv0910 ? hw::WriteSymbolRateSTV0910(chips, *rateKs, ui.WideSRScan, initial)
                                 : hw::WriteSymbolRate(chips, *rateKs, ui.WideSRScan, initial);
    ui.symbolRateColour = written ? AppliedColour : RefusedColour;
    OptimiseParametres();
    // A failed 50 ms delay ends the handler before the displays and the bandwidth follow the new
    // rate.
    if (!hw::DelayMicroseconds(50'000))
        return;
    host.showSymbolRateDeviation();
    streamState.AnalysisMax = analysisMax(*rateKs);
    if (const hw::TunerOps* tuner = chips.board().tuner) {
        ui.TBarBandWidth = bandwidthStep(*rateKs, tuner->bandwidthBaseMhz, rx.TunerBandwidthMax);
        host.applyBandwidth(ui.TBarBandWidth);
    }
    rx.TsBitrateReset = 1;
    // The frequency entry runs again so the low-rate offset and the tuning follow the new rate.
    mskFrequencyChange();
    ui.FreqScanWidthRg = scanWidthItem(*rateKs);
    host.showDerotatorConfig();
    host.showSymbolRateOnDisplays(ui.mskSymbolRate);
    streamState.TsDirectRead = 1;
    streamState.TsMisalignedCount = 0;
    streamState.TsShortCount = 0;
    streamState.TsVeryShortCount = 0;
}

void Tuning::LowSRonoff() {
    const bool low = ui.LowSRcheck;
    // A failed master clock switch leaves the AGC2 reference and the rate registers untouched.
    if (!applyLowSymbolRateClock(chips, rx, low))
        return;
    // AGC2 reference is 56 with the box off; with it on, 211 for DVB-S, 56 for DVB-S2 and 87 for
    // auto, and no mode selected writes nothing.
    if (!low)
        setAgc2Ref(56);
    else if (ui.DVBmodeRg >= DvbS && ui.DVBmodeRg <= DvbAuto)
        setAgc2Ref(std::array{211, 56, 87}[size_t(ui.DVBmodeRg)]);
    // The rate registers are rewritten under the new master clock.
    mskSymbolRateChange();
    if (ui.Rg22kHz != 0)
        Switch22kHzOnOffClick();
}

}  // namespace receiver
