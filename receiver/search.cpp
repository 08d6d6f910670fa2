// Search launch and relaunch.

#include "receiver/tuning.h"

#include "hardware/demod_accessors.h"
#include "hardware/register_io.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "receiver/tuning_facts.h"

#include <vector>

namespace receiver {

namespace r = hw::stv0903;

// The search algorithms in the order of the AlgoDeRecherche items, each with its DMDISTATE code
// and the text shown for it. launch and ChangeAlgoRecherche index it by item, and AfficheDemodMode
// looks up a code read back from the chip.
const std::array<SearchMode, 11> SearchModes{{
    {0x00, "Blind scan at Freq_init"},
    {0x01, "Blind scan best guess"},
    {0x15, "Cold start at SR_init"},
    {0x05, "Cold start current SR"},
    {0x18, "Warm start"},
    {0x0A, "Warm DVBS"},
    {0x0B, "Warm DVBS2"},
    {0x1C, "Stop"},
    {0x1F, "Reset"},
    {0x14, "Next Channel"},
    {0x11, "Bandwidth scan"},
}};

CarrierLoop carrierLoop(uint32_t sr, bool stv0910, bool s2) {
    struct Band {
        uint32_t below;
        uint8_t carfreq0903, carfreq0910S2, carfreq0910, carhdr;
    };
    static constexpr Band Bands[] = {
        {160'000, 0x67, 0x5A, 0x4A, 0x40},    {260'000, 0x67, 0x9F, 0x7B, 0x40},    {2'000'000, 0x1D, 0x3D, 0x3D, 0x40},
        {10'000'000, 0x1A, 0x2C, 0x2C, 0x20}, {UINT32_MAX, 0x2B, 0x19, 0x19, 0x00},
    };
    // The band is the first whose bound lies above the rate, and the UINT32_MAX bound stops the
    // walk. For example, 1 MS/s passes 160000 and 260000 and stops at the 2000000 band: CARFREQ
    // 0x1D on the STV0903, 0x3D on the STV0910, CARHDR 0x40.
    const Band* b = Bands;
    while (sr >= b->below && b->below != UINT32_MAX)
        ++b;
    // Only the STV0910 takes a different CARFREQ for DVB-S2 and DVB-S. CARHDR depends on the rate
    // alone.
    return {!stv0910 ? b->carfreq0903 : s2 ? b->carfreq0910S2 : b->carfreq0910, b->carhdr};
}

int64_t carrierInitValue(int64_t offsetKhz, uint32_t mclk) {
    // -round(offset x 65536 x 1000 / mclk), halves to even, in integers.
    const int64_t num = offsetKhz * 65'536'000;
    int64_t q = num / mclk;
    const int64_t rem = num % mclk;
    // C++ division truncates toward zero and gives the remainder the dividend's sign, so the
    // magnitude is compared. The step away from zero follows num's sign. With mclk 131072000: 3
    // kHz is 1.5 and rounds to 2 (returns -2), while 1 kHz is 0.5 and stays 0.
    const int64_t twice = 2 * (rem < 0 ? -rem : rem);
    if (twice > mclk || (twice == mclk && (q & 1)))
        q += num < 0 ? -1 : 1;
    return -q;
}

// Passes the result through after logging a failure, so it can wrap a condition or a call made
// only for the log.
bool Tuning::logFailure(bool ok) {
    if (!ok)
        host.log(QStringLiteral("raté"));
    return ok;
}

// The two 16-bit window bounds, each written high byte first.
std::vector<std::pair<uint16_t, uint8_t>> Tuning::windowWrites() const {
    return {{demodRegister(r::CFRUP1), static_cast<uint8_t>(rx.CarrierWindowUp >> 8)},
            {demodRegister(r::CFRUP0), static_cast<uint8_t>(rx.CarrierWindowUp)},
            {demodRegister(r::CFRLOW1), static_cast<uint8_t>(rx.CarrierWindowLow >> 8)},
            {demodRegister(r::CFRLOW0), static_cast<uint8_t>(rx.CarrierWindowLow)}};
}

// Sends all writes and the optional read in one transfer and logs each failed write. The result is
// only the read's success; with thenRead 0 there is no read and the result is true whatever the
// writes did.
bool Tuning::writeGoingOn(std::vector<std::pair<uint16_t, uint8_t>> writes, uint16_t thenRead, uint8_t* value) {
    std::vector<hw::DemodAccess> batch;
    for (const auto& [reg, v] : writes)
        batch.push_back({reg, v, true});
    if (thenRead != 0)
        batch.push_back({thenRead, 0, false});
    hw::TransferDemodRegisters(chips.link, chips.DemodAddress, batch, true);
    for (size_t i = 0; i < writes.size(); ++i)
        logFailure(batch[i].done);
    if (thenRead == 0)
        return true;
    // *value changes only on a successful read; otherwise the caller keeps its earlier value.
    if (batch.back().done)
        *value = batch.back().value;
    return batch.back().done;
}

void Tuning::countSearch() {
    // Wraps instead of growing: a count of 65000 is followed by 0.
    rx.SearchCount = rx.SearchCount >= 65'000 ? 0 : rx.SearchCount + 1;
    ui.nbSSCTxt = QString::number(rx.SearchCount);
}

// Flips bit 0 of TSCFGH and keeps the parity of the flips in fifoToggles_ for settleTsFifo.
// Returns false only when the write fails.
bool Tuning::toggleTsFifoReset(const char* readFailure) {
    uint8_t v = 0;
    if (!read(r::TSCFGH, v)) {
        host.log(QString::fromUtf8(readFailure));
        // No write from a value that was not read: the pulse is left out.
        return true;
    }
    if (!write(r::TSCFGH, static_cast<uint8_t>(v ^ 0x01)))
        return false;
    fifoToggles_ ^= 1;
    return true;
}

void Tuning::settleTsFifo() {
    // An odd number of pulses would leave the TS FIFO held in reset: one more sets it free.
    uint8_t v = 0;
    // The count is cleared only when both the read and the restoring write succeed, so a later
    // call can try again.
    if (fifoToggles_ && read(r::TSCFGH, v) && write(r::TSCFGH, static_cast<uint8_t>(v ^ 0x01)))
        fifoToggles_ = 0;
}

void Tuning::setDcOffsetComp(int item) {
    // Nothing is written when the control already holds the item.
    if (ui.RgDCoffsetComp == item)
        return;
    ui.RgDCoffsetComp = item;
    // The control keeps the new item even when the write fails, and the IQ display is refreshed
    // either way.
    if (!hw::WriteDcOffsetCompensation(chips, static_cast<uint8_t>(item)))
        host.log(QStringLiteral("Could not set DC Offset Compensation."));
    host.showIqCompensation();
}

void Tuning::OffsetFrequencyChange(int64_t offsetKhz) {
    const bool stv0910 = hw::isStv0910Board(chips.BoardType);
    const uint32_t mclk = stv0910 ? chips.MasterClock0910 : chips.MasterClock0903;
    const int64_t w = carrierInitValue(offsetKhz, mclk);
    // CFRINIT gets only the low 16 bits, but the window test below uses the full w. A start
    // outside ±0x4000 leaves the previous window bounds unchanged.
    const int16_t v = static_cast<int16_t>(static_cast<uint16_t>(w));  // its low 16 bits
    rx.CarrierInitValue = v;
    // The window runs from zero to twice the start value, on the start value's side, on
    // every board: a window away from the start would not hold the carrier searched for.
    if (w >= 0 && w < 0x4000) {
        // Example: w 0x1000 gives an upper bound of 0x2000. For w -0x1000 the lower bound is
        // -0x2000 held as 0xE000.
        rx.CarrierWindowUp = static_cast<uint16_t>(2 * w);
        rx.CarrierWindowLow = 0;
    } else if (w >= -0x4000 && w < 0) {
        rx.CarrierWindowUp = 0;
        rx.CarrierWindowLow = static_cast<uint16_t>(2 * w);
    }
    const uint8_t high = static_cast<uint8_t>(uint16_t(v) >> 8), low = static_cast<uint8_t>(v);
    // The start value goes on after a failed write; the STV0910 holds it twice.
    const auto initWrites = [&](std::vector<std::pair<uint16_t, uint8_t>> writes, uint16_t thenRead, uint8_t* value) {
        writes.insert(writes.end(), {{demodRegister(r::CFRINIT1), high}, {demodRegister(r::CFRINIT0), low}});
        if (stv0910)
            writes.insert(writes.end(), {{hw::stv0910::P2_CFRIBASE1, high}, {hw::stv0910::P2_CFRIBASE0, low}});
        return writeGoingOn(std::move(writes), thenRead, value);
    };
    uint8_t carcfg = 0;
    // The start value goes out with CARCFG read in the same transfer. A failed read ends here,
    // because the CARCFG update is built from the value read.
    if (!initWrites({}, demodRegister(r::CARCFG), &carcfg))
        return;
    // With the low-rate window, bit 7 of CARCFG is cleared and the window bounds are sent along
    // with the start value again. Otherwise bit 7 is set and no window is written.
    if (lowRateWindow()) {
        if (!write(r::CARCFG, carcfg & 0x7F))
            return;
        initWrites(windowWrites(), 0, nullptr);
        host.showDerotatorOffsetInit();
    } else if (write(r::CARCFG, carcfg | 0x80)) {
        host.showDerotatorOffsetInit();
    }
}

bool Tuning::launch() {
    const int item = ui.AlgoDeRecherche;
    // Only items from ColdStartSrInit to WarmStartDvbS launch a search; any other item returns
    // success with nothing written.
    if (item < ColdStartSrInit || item > WarmStartDvbS)
        return true;  // the other algorithms leave the demodulator stopped
    // The Reset code 0x1F goes first, then the chosen mode's code. The second write is skipped
    // when the first fails.
    return write(r::DMDISTATE, 0x1F) && write(r::DMDISTATE, SearchModes[size_t(item)].dmdistate);
}

bool Tuning::finishLaunch() {
    // Together with the flip at the start of the launch, these three make four, an even count, so
    // the FIFO ends released.
    for (int i = 0; i < 3; ++i)
        if (!toggleTsFifoReset("raté"))
            return false;
    // Turns DC offset compensation back on after the launch set it to 0.
    setDcOffsetComp(1);
    return true;
}

void Tuning::StartSearchClick() {
    // A calibration that cannot correct the frequency launches nothing, as it tunes nothing.
    const std::optional<int64_t> p = ppmShift(rx.IfRequested, rx.CalibrationPpm);
    if (!p) {
        host.log(ppmRefusedLine(rx.IfRequested, rx.CalibrationPpm));
        return;
    }
    countSearch();
    ui.CNneededTxt = QStringLiteral("????");
    ui.CNbadIconVisible = false;
    ui.ReportTxtVisible = false;

    // d is the kHz gap between the requested and the tuned IF, negated on spectrum-swapped boards,
    // and the ppm shift is then taken off. Example: requested 1200000, tuned 1199000, no swap,
    // shift 2: d is 1000, the target is -1002 and the start offset 998.
    int64_t d = int64_t(rx.IfRequested) - int64_t(rx.FreqMise);
    if (tuningFacts(chips.BoardType).spectrumSwapped)
        d = -d;
    rx.DeviationTarget = static_cast<int32_t>(-d - *p);
    ui.DeviationCibleTxt = QString::number(rx.DeviationTarget) + QStringLiteral("kHz");
    // LowSrOffsetHz is in Hz and is shown truncated to whole kHz.
    ui.FreqOffsetTxt = QString::number(rx.LowSrOffsetHz / 1000) + QStringLiteral("kHz");
    rx.SearchStartOffset = d - *p;
    OffsetFrequencyChange(rx.SearchStartOffset);
    // When allowed, the warm start replaces the chosen algorithm before launch reads it.
    if (rx.WarmStartAllowed)
        ui.AlgoDeRecherche = WarmStart;

    // The count restarts at zero, so settleTsFifo undoes only the flips of this launch.
    fifoToggles_ = 0;
    // Each step that returns false ends the launch. settleTsFifo then releases the FIFO if an odd
    // number of flips was left.
    const bool done = [&] {
        if (!toggleTsFifoReset("ReadS1 raté_proc_Startsearch"))
            return false;
        setDcOffsetComp(0);
        uint8_t v = 0;
        // Sets the low five bits of DMDISTATE, the Reset code 0x1F, while the loop and window are
        // reconfigured.
        if (!read(r::DMDISTATE, v) || !write(r::DMDISTATE, v | 0x1F))
            return false;
        if (!read(r::CARCFG, v))
            return false;
        const bool window = lowRateWindow();
        if (!write(r::CARCFG, window ? (v & 0x7F) : (v | 0x80)))
            return false;
        // The window goes on after a failed write; DMDCFGMD is changed from the value read, so
        // a failed read ends the launch.
        if (!logFailure(writeGoingOn(window ? windowWrites() : std::vector<std::pair<uint16_t, uint8_t>>{},
                                     demodRegister(r::DMDCFGMD), &v)))
            return false;
        v = static_cast<uint8_t>(ui.DopplerCheckbox ? (v | 0x04) : (v & ~0x04));
        // RgSRfix without a choice (its start state) is "A": its -1 would fill the mode bits.
        const int srFix = ui.RgSRfix == 1 ? 1 : 0;
        // Mask 0xE4 keeps bits 2, 5, 6 and 7. Bit 4 takes RgSRfix and the tuning-range item plus 1
        // fills the low bits. Example: read 0xFF, Doppler off, RgSRfix 1, range item 1 gives 0xFB,
        // then 0xE0, then 0xF0, then 0xF2.
        v = static_cast<uint8_t>(((v & 0xE4) | (srFix << 4)) + ui.RgTuningRange + 1);
        // Read back after the write, so the text shows what the chip holds.
        if (!write(r::DMDCFGMD, v) || !read(r::DMDCFGMD, v))
            return false;
        ui.DMDCFGMDtxt = QStringLiteral("$%1").arg(v, 0, 16).toUpper();
        // This first DMDCFG2 read serves only the log; the read after the write supplies the text.
        logFailure(read(r::DMDCFG2, v));
        logFailure(write(r::DMDCFG2, 0x3B));
        if (logFailure(read(r::DMDCFG2, v)))
            ui.DMDCFG2txt = QStringLiteral("$%1").arg(v, 0, 16).toUpper();
        logFailure(write(r::RTC, 0x68));
        // CARHDR is written only for rates below 10 MS/s, the bands with a non-zero value, and
        // each carrier-loop write follows an RTC write.
        const CarrierLoop loop = carrierLoop(symbolRate(), hw::isStv0910Board(chips.BoardType), s2Case());
        if (!write(r::CARFREQ, loop.carfreq))
            return false;
        if (loop.carhdr != 0) {
            logFailure(write(r::RTC, 0x68));
            if (!write(r::CARHDR, loop.carhdr))
                return false;
        }
        host.showDerotatorConfig();
        host.showDerotatorOffsetInit();
        // finishLaunch runs only after a successful launch.
        return launch() && finishLaunch();
    }();
    if (!done)
        settleTsFifo();
}

void Tuning::OnesearchClick() {
    const ReceptionChange change(host);
    countSearch();
    // Shows the count countSearch has just raised, shared with the full search's counter.
    ui.NbOneSearchTxt = ui.nbSSCTxt;
    if (rx.WarmStartAllowed)
        ui.AlgoDeRecherche = WarmStart;
    fifoToggles_ = 0;
    const bool done = [&] {
        if (!toggleTsFifoReset("readS1 raté_proc_minisearch"))
            return false;
        setDcOffsetComp(0);
        uint8_t v = 0;
        // Unlike the full launch, a failed DMDISTATE step is only logged and the relaunch goes on.
        if (!read(r::DMDISTATE, v))
            host.log(QStringLiteral("raté1"));
        else if (!write(r::DMDISTATE, v | 0x1F))
            host.log(QStringLiteral("raté2"));
        // The window the full launch searched, on every board and whichever road launched it
        // (the frequency entry, a FEC choice, the Doppler boxes).
        OffsetFrequencyChange(rx.SearchStartOffset);
        return launch() && finishLaunch();
    }();
    if (!done)
        settleTsFifo();
}

void Tuning::MiniSearchClick() {
    // Boards below 5 need both the carrier and the timing lock LEDs; the others need only the
    // final-lock LED. Only an unlocked receiver is relaunched.
    const bool locked = chips.BoardType < 5 ? ui.LedCar_lock && ui.LedTimingLock : ui.LedLockDefinitif;
    if (!locked)
        OnesearchClick();
}

void Tuning::WarmScanCheckClick() {
    ui.AlgoDeRecherche = ui.WarmScanCheck ? WarmStart : ColdStartSrInit;
    OnesearchClick();
}

void Tuning::ResetColdBtnClick() {
    ui.AlgoDeRecherche = ColdStartSrInit;
    rx.WarmStartAllowed = 0;
    // Writes the cold-start mode at once, and warm starts stay off until something allows them
    // again.
    ChangeAlgoRecherche();
}

void Tuning::ChangeAlgoRecherche() {
    const int item = ui.AlgoDeRecherche;
    // An item outside the table, such as -1 with no choice, writes nothing.
    if (item < 0 || item >= int(SearchModes.size()))
        return;
    if (hw::WriteDemodMode(chips, SearchModes[size_t(item)].dmdistate))
        AfficheDemodMode();
    else
        host.log(QStringLiteral(" set demode mode raté"));
    // Only these two items change the cold/warm text; any other leaves it as it was.
    if (item == ColdStartSrInit)
        ui.ColdWarmTxtVisible = false;
    else if (item == WarmStart)
        ui.ColdWarmTxtVisible = true;
}

void Tuning::AfficheDemodMode() {
    uint8_t mode = 0;
    // A code equal to the last one shown is skipped. An 8-bit code never equals the initial -1, so
    // the first read is always shown.
    if (!hw::ReadDemodMode(chips, mode) || mode == rx.LastDemodModeShown)
        return;
    // A code missing from the table leaves the text unchanged but is still recorded as shown.
    for (const SearchMode& m : SearchModes)
        if (m.dmdistate == mode)
            ui.SearchAlgo = QString::fromLatin1(m.shown);
    rx.LastDemodModeShown = mode;
}

}  // namespace receiver
