// DVB mode, DVB-S code rates, MODCOD lists and the LDPC decoder's clocks; the carrier-loop
// and gain choice by symbol rate; the LNB supply and the 22 kHz tone.

#include "receiver/tuning.h"

#include "hardware/demod_accessors.h"
#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"
#include "hardware/register_io.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "receiver/tuning_facts.h"

#include <cmath>

namespace receiver {

namespace r = hw::stv0903;

namespace {

// Sixteen-byte MODCOD lists that WriteModcodList sends to the chip as they stand. Stop_modcod
// writes this one before the LDPC clocks are changed.
constexpr std::array<uint8_t, 16> StopModcods{0xFF, 0xF7, 0xFF, 0xFF, 0x3F, 0xFF, 0xFF, 0xBF,
                                              0xFF, 0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// The full list for boards that isStv0910Board rejects. Activate_modcod_Full picks it there and
// the next list on STV0910 boards.
constexpr std::array<uint8_t, 16> FullModcods0903{0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF};
constexpr std::array<uint8_t, 16> FullModcods0910{0x00, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F};
// Indexed by a FecSQPSKrg item minus one, so items 1..6 give "1/2".."7/8". fecDisplay checks the
// range before it indexes.
constexpr const char* CodeRates[] = {"1/2", "2/3", "3/4", "5/6", "6/7", "7/8"};

// PRVIT for a FecSQPSKrg item: one code rate, or all of them for "All" and no choice.
uint8_t viterbiRates(int item) {
    // Items 1..6 set one bit above 0x40: item 1 gives 0x41 and item 3 gives 0x44. Any other item
    // gives 0x7F, which is 0x40 with all six rate bits set.
    return item >= 1 && item <= 6 ? static_cast<uint8_t>(0x40 + (1 << (item - 1))) : 0x7F;
}

// The LDPC decoder's clock bits in STOPCLK2.
uint8_t ldpcClockBits(uint8_t board) { return hw::isStv0910Board(board) ? 0x0D : 0x04; }

// Upper-case hex after a "$", with no padding: 0x0d gives "$D" and 0xa4 gives "$A4".
QString hexText(uint8_t v) { return QStringLiteral("$%1").arg(v, 0, 16).toUpper(); }

}  // namespace

bool Tuning::Stop_modcod() { return hw::WriteModcodList(chips, StopModcods); }

// A failed list write returns false before the 100 ms wait, and SetLDPCmode then stops. After a
// good write it waits and re-reads the code rates.
bool Tuning::Activate_modcod_Full() {
    if (!hw::WriteModcodList(chips, hw::isStv0910Board(chips.BoardType) ? FullModcods0910 : FullModcods0903))
        return false;
    hw::DelayMicroseconds(100'000);
    getSTV0903FECvalues();
    return true;
}

// Writes no list. The chip keeps the list that Stop_modcod wrote earlier in SetLDPCmode, and this
// only waits 100 ms, logs and re-reads.
void Tuning::Activate_modcod_Single() {
    hw::DelayMicroseconds(100'000);
    host.log(QStringLiteral("demande de lecture fait par Activate Modcod_single"));
    getSTV0903FECvalues();
}

// Does nothing in solo-FEC search. A failed Viterbi-rate read ends it silently. The MODCOD list is
// read only in the DVB-S2 case, and only a failure of that read is logged.
void Tuning::getSTV0903FECvalues() {
    if (ui.Select2ModRg == SoloFec)
        return;
    uint8_t rates = 0;
    if (!hw::ReadViterbiRates(chips, rates))
        return;
    std::array<uint8_t, 16> list{};
    if (s2Case() && !hw::ReadModcodList(chips, list))
        host.log(QStringLiteral("problem reading fec DVBS2"));
}

// Clears this family's LDPC clock bits in STOPCLK2 by read-modify-write. A read value of 0xFF
// becomes 0xF2 on STV0910 boards (bits 0x0D) and 0xFB on others (bit 0x04). A failed read or write
// leaves the display texts as they were.
void Tuning::StopLDPCmode() {
    Stop_modcod();
    uint8_t v = 0;
    if (!readGlobal(r::STOPCLK2, v))
        return;
    if (!writeGlobal(r::STOPCLK2, static_cast<uint8_t>(v & ~ldpcClockBits(chips.BoardType))))
        return;
    // The two read-backs, each shown when it came, share one USB write.
    std::array<hw::DemodAccess, 2> back{{{r::STOPCLK2, 0, false}, {r::STOPCLK1, 0, false}}};
    // Each text is updated only for an access marked done, so a partial transfer leaves the other
    // text showing its old value.
    hw::TransferDemodRegisters(chips.link, chips.DemodAddress, back, true);
    if (back[0].done)
        ui.StopClk2txt = hexText(back[0].value);
    if (back[1].done)
        ui.StopClk1txt = hexText(back[1].value);
}

void Tuning::SetLDPCmode() {
    uint8_t v = 0;
    // pulse reads the register into the shared v, writes it with `bit` set, waits 5 ms, then
    // writes it with the bit cleared. The && chain stops at the first failed step and returns
    // false.
    const auto pulse = [&](bool global, uint16_t reg, uint8_t bit) {
        const auto rd = [&](uint8_t& x) { return global ? readGlobal(reg, x) : read(reg, x); };
        const auto wr = [&](uint8_t x) { return global ? writeGlobal(reg, x) : write(reg, x); };
        return rd(v) && wr(v | bit) && hw::DelayMicroseconds(5000) && wr(static_cast<uint8_t>(v & ~bit));
    };
    // The order is: stop the MODCOD list, pulse TSTRES0 bit 7, load the list for the search, pulse
    // PDELCTRL1 bit 0, then set the clock bits. Any failure leaves the later steps undone.
    if (!Stop_modcod() || !pulse(true, r::TSTRES0, 0x80))
        return;
    if (ui.Select2ModRg == Blind) {
        if (!Activate_modcod_Full())
            return;
    } else {
        Activate_modcod_Single();
    }
    if (!pulse(false, r::PDELCTRL1, 0x01))
        return;
    // Sets the same clock bits that StopLDPCmode clears, waits 5 ms, then reads STOPCLK2 again so
    // the display shows the chip's value.
    if (!readGlobal(r::STOPCLK2, v) || !writeGlobal(r::STOPCLK2, v | ldpcClockBits(chips.BoardType)) ||
        !hw::DelayMicroseconds(5000) || !readGlobal(r::STOPCLK2, v))
        return;
    ui.StopClk2txt = hexText(v);
    hw::DelayMicroseconds(5000);
}

// Items outside 1..6 (no single code rate) hide both C/N labels and change nothing else.
void Tuning::fecDisplay() {
    const int item = ui.FecSQPSKrg;
    if (item < 1 || item > 6) {
        ui.CNmustbeTxtVisible = ui.CNneededTxtVisible = false;
        return;
    }
    ui.FecTxt = QString::fromLatin1(CodeRates[item - 1]);
    const QString text = ui.CNRmini[size_t(item - 1)];
    bool ok = false;
    // The last two characters of the CNRmini text are dropped before parsing. If parsing fails,
    // only FecTxt has changed: the labels and rx.CnNeeded keep their state.
    const double cn = text.left(text.size() - 2).toDouble(&ok);
    if (!ok) {
        host.log(QStringLiteral("error CNneeded"));
        return;
    }
    ui.CNneededTxt = text;
    rx.CnNeeded = cn;
    ui.CNmustbeTxtVisible = ui.CNneededTxtVisible = true;
}

bool Tuning::writeDmdcfgmd(uint8_t value) { return write(r::DMDCFGMD, value); }

// Only a change of item runs the handler, so setting the current mode does nothing. This also
// stops the nested call that DVBmodeRgClick makes from recursing further.
void Tuning::setDvbMode(int item) {
    if (ui.DVBmodeRg == item)
        return;
    ui.DVBmodeRg = item;
    DVBmodeRgClick();
}

// As with setDvbMode, the FEC handler runs only when the item really changes.
void Tuning::setFecItem(int item) {
    if (ui.FecSQPSKrg == item)
        return;
    ui.FecSQPSKrg = item;
    FEC_DVBSRgClick();
}

// In solo-FEC search, Auto is first switched to DVB-S. That runs this handler again for DVB-S, and
// the outer call then goes on with the updated mode, so the mode set-up runs twice.
void Tuning::DVBmodeRgClick() {
    ui.AlgoDeRecherche = ColdStartSrInit;
    ChangeAlgoRecherche();
    const int search = ui.Select2ModRg;
    if (search == SoloFec && ui.DVBmodeRg == DvbAuto)
        setDvbMode(DvbS);  // not allowed in solo fec: a nested pass on DVB-S first
    if (search >= Blind && search <= Complet) {
        // In solo-FEC search, anything but DVB-S2 is handled as DVB-S. A mode outside
        // DvbS..DvbAuto returns before mskFrequencyChange.
        const int mode = search == SoloFec && ui.DVBmodeRg != DvbS2 ? DvbS : ui.DVBmodeRg;
        if (mode < DvbS || mode > DvbAuto)
            return;
        const auto common = [&] {
            ui.CNbadIconVisible = false;
            ui.ReportTxtVisible = false;
        };
        if (mode == DvbS) {
            ui.InfoProgramTxt = QStringLiteral("DVB-S");
            ui.FecSQPSKrgEnabled = true;
            fecDisplay();
            common();
            // The AGC2 reference is 211 when the low-symbol-rate box is checked, else 56. If the
            // DMDCFGMD write fails, the rest of the set-up is skipped, including
            // mskFrequencyChange.
            setAgc2Ref(ui.LowSRcheck ? 211 : 56);
            if (!writeDmdcfgmd(0x59))
                return;
            // The chip set-up leaves every code rate off: DVB-S locks only once they are enabled.
            hw::WriteViterbiRates(chips, viterbiRates(ui.FecSQPSKrg));
            StopLDPCmode();
            ui.ErrTypeGroupDVBSVisible = true;
            ui.ErrTypeGroupDVBS = 1;
            ui.NbrOfEventGrp = 0;
            ui.ErrTypeGroupDVBS2Visible = false;
            ui.GgVberVisible = true;
            ui.StVber = QStringLiteral("Vber");
            ui.NbErr3TxtVisible = false;
            host.setErrorTypeControl();
            // Solo-FEC search keeps the current roll-off; every other search resets it to 0.35.
            if (search != SoloFec)
                rx.RollOff = 0.35;
        } else if (mode == DvbS2) {
            ui.InfoProgramTxt = QStringLiteral("DVB-S2");
            ui.FecSQPSKrgEnabled = false;
            ui.ISSCheckBox = false;
            ui.ISSCheckBoxEnabled = false;
            ui.CNmustbeTxtVisible = ui.CNneededTxtVisible = true;
            common();
            setAgc2Ref(56);
            if (!writeDmdcfgmd(0x99))
                return;
            SetLDPCmode();
            ui.ErrTypeGroupDVBSVisible = false;
            ui.ErrTypeGroupDVBS2Visible = true;
            ui.ErrTypeGroupDVBS2 = 2;
            // The event group is 7 in solo-FEC search and 1 otherwise.
            ui.NbrOfEventGrp = search == SoloFec ? 7 : 1;
            ui.StVber = QStringLiteral("LDPC");
            ui.NbErr3TxtVisible = true;
            host.setErrorTypeControl();
        } else {
            ui.InfoProgramTxt.clear();
            if (search == Blind) {
                fecDisplay();
                common();
                ui.FecSQPSKrgEnabled = false;
                // When the item was not already 0, setFecItem runs FEC_DVBSRgClick. That handler
                // starts its own search before this branch writes DMDCFGMD.
                setFecItem(0);
            } else {
                ui.NbErr3TxtVisible = true;
                ui.FecSQPSKrgEnabled = true;
            }
            setAgc2Ref(56);
            if (!writeDmdcfgmd(0xD9))
                return;
            // Auto searches DVB-S too: its code rates enabled here, not left to an earlier pass.
            hw::WriteViterbiRates(chips, viterbiRates(ui.FecSQPSKrg));
        }
        // Every search except solo FEC recalculates the loop values and runs program detection
        // after the mode is set.
        if (search != SoloFec) {
            OptimiseParametres();
            host.setErrorTypeControl();
            host.autoProgramDetection();
        }
    }
    mskFrequencyChange();
}

void Tuning::FEC_DVBSRgClick() {
    // A FEC change forbids a warm start and goes back to a cold start. The DVB-S2 case only
    // restarts the search. Otherwise a failed Viterbi-rate write stops the handler before
    // optimisation and the search.
    rx.WarmStartAllowed = 0;
    ui.ColdWarmTxtVisible = false;
    ui.AlgoDeRecherche = ColdStartSrInit;
    ChangeAlgoRecherche();
    if (s2Case()) {
        StartSearchClick();
        return;
    }
    if (ui.DVBmodeRg == DvbS)
        StopLDPCmode();
    fecDisplay();
    if (!hw::WriteViterbiRates(chips, viterbiRates(ui.FecSQPSKrg)))
        return;
    OptimiseParametres();
    host.autoProgramDetection();
    StartSearchClick();
}

void Tuning::SelectModeRgClick() {
    host.clearRemoteMessages();
    if (ui.DVBmodeRg == DvbAuto)
        setDvbMode(DvbS);
    // Solo-FEC hides the F-plug, LNB and 22 kHz groups, and Blind shows them. Other search types
    // leave them as they are.
    if (ui.Select2ModRg == SoloFec) {
        ui.FplugChoiceRgVisible = ui.RgLNBVisible = ui.Rg22kHzVisible = false;
        if (ui.DVBmodeRg == DvbS)
            ui.FecSQPSKrgEnabled = true;
    } else if (ui.Select2ModRg == Blind) {
        ui.FplugChoiceRgVisible = ui.RgLNBVisible = ui.Rg22kHzVisible = true;
    }
}

LoopChoice loopChoice(uint32_t sr, uint8_t board, bool lowSymbolRate) {
    enum Family { Stv0913, Stv0910, Other };
    // Board 2 counts as the STV0913 family, boards accepted by isStv0910Board as STV0910, and all
    // others as Other.
    const Family f = board == 2 ? Stv0913 : hw::isStv0910Board(board) ? Stv0910 : Other;
    // The AGC2 threshold follows the rate in kS/s: the coefficients are made for it.
    const double s = sr / 1000.0;
    // Example: 27,500,000 S/s without low-rate mode gives s = 27500 and -756.25 + 4944.5 + 18.183
    // = 4206.43, rounded to 4206. With low-rate mode, 50,000 S/s gives 24. Results are held to
    // 0..65535.
    const double poly =
        lowSymbolRate ? -0.00002 * s * s + 0.5017 * s - 0.7719 : -0.000001 * s * s + 0.1798 * s + 18.183;
    const uint16_t polynomial = static_cast<uint16_t>(std::clamp<int64_t>(roundHalfEven(poly), 0, 0xFFFF));
    // Defaults are A = B = 9, AGC2 limit = polynomial and zero AGC1 levels. Rates under 147 kS/s
    // take the branches below. From 147 kS/s up, the band table overrides A, B and the AGC1 levels
    // but never the AGC2 limit.
    LoopChoice c{9, 9, polynomial, 0, 0};
    const auto lowest = [&](uint8_t a913, uint8_t a910, uint8_t b910, uint8_t aOther) {
        c.coefA = f == Stv0913 ? a913 : f == Stv0910 ? a910 : aOther;
        if (f == Stv0910)
            c.coefB = b910;
        c.agc2Limit = 290;
        c.agc1High = 28'000;
        c.agc1Low = 0;
    };
    // Below 147 kS/s, B changes only on STV0910 boards, the AGC2 limit becomes 290 and AGC1 high
    // becomes 28000. At or below 100 kS/s the limit is the polynomial again.
    if (sr > 100'000 && sr < 147'000)
        lowest(12, 10, 9, 15);
    else if (sr <= 100'000)
        lowest(12, 13, 11, 15), c.agc2Limit = polynomial;
    struct Band {
        uint32_t from;
        uint8_t a913, a910, b910, aOther;
        uint16_t agc1High;
    };
    // Bands run from the highest rate down, and the first band whose `from` the rate reaches wins.
    // Example: 3 MS/s on an STV0910 board gives A = 11, B = 11, AGC1 high 20000. At 5 MS/s the
    // same band gives AGC1 high 28000.
    static constexpr Band Bands[] = {
        {10'000'000, 9, 9, 9, 9, 35'000}, {2'000'000, 9, 11, 11, 10, 20'000}, {260'000, 10, 11, 11, 12, 14'000},
        {160'000, 11, 10, 9, 13, 12'000}, {147'000, 12, 10, 9, 15, 12'000},
    };
    for (const Band& b : Bands) {
        if (sr < b.from)
            continue;
        c.coefA = f == Stv0913 ? b.a913 : f == Stv0910 ? b.a910 : b.aOther;
        c.coefB = f == Stv0910 ? b.b910 : 9;
        c.agc1High = b.from == 2'000'000 && sr >= 4'000'000 ? 28'000 : b.agc1High;
        c.agc1Low = 0;
        break;
    }
    return c;
}

void Tuning::OptimiseParametres() {
    const LoopChoice c = loopChoice(symbolRate(), chips.BoardType, ui.LowSRcheck);
    rx.LoopCoefA = c.coefA;
    rx.LoopCoefB = c.coefB;
    rx.BbGainAgc2Limit = c.agc2Limit;
    rx.BbGainAgc1High = c.agc1High;
    rx.BbGainAgc1Low = c.agc1Low;
    // The sliders get the chosen coefficients only when autoPllCorrQPSK is set, else 9 and 9. The
    // moved flags are taken before the sliders are assigned, so they compare against the old
    // positions.
    const int a = ui.autoPllCorrQPSK ? c.coefA : 9, b = ui.autoPllCorrQPSK ? c.coefB : 9;
    ui.TrackBarACLCe = a;
    const bool bMoved = ui.TrackBarBCLCe != b, pllMoved = ui.TBarPllcorrQPSK != a;
    ui.TrackBarBCLCe = b;
    ui.TBarPllcorrQPSK = a;
    // Each slider that moved runs its change handler.
    if (bMoved)
        host.changeDerotatorConfig();
    if (pllMoved)
        host.changeDerotatorConfig();
}

namespace {

// Nibbles writes first × 16 + second, A writes the same, and B adds 0x80. A pair (3, 5) gives
// 0x35, or 0xB5 for a B register.
enum class CoefByte { Nibbles, A, B };
struct LoopCoefRegister {
    uint16_t address;
    bool perPath;  // path-1 address minus the path offset; else a fixed address
    bool stv0910Only;
    CoefByte byte;
    const char* failure;
};
// Entry k takes slider pair k of ui.DvbS2LoopSliders. Skipping the STV0910-only entries keeps that
// pairing because k is the table index. The two orders must change together.
constexpr LoopCoefRegister LoopCoefRegisters[] = {
    {r::HYSTTHRESH, true, false, CoefByte::Nibbles, " problem writing HYSTTHRESH"},
    {r::RTCS2, true, false, CoefByte::Nibbles, " problem writing RTCS2"},
    {r::ACLC2S2Q, true, false, CoefByte::A, " problem writing ACLC2S2Q"},
    {r::BCLC2S2Q, true, false, CoefByte::B, " problem writing BCLC2S2Q"},
    {r::ACLC2S28, true, false, CoefByte::A, " problem writing ACLC2S28"},
    {r::BCLC2S28, true, false, CoefByte::B, " problem writing BCLC2S28"},
    {hw::stv0910::P2_ACLCS2, false, true, CoefByte::A, " problem writing ACLCS2"},
    {hw::stv0910::P2_BCLCS2, false, true, CoefByte::B, " problem writing BCLCS2"},
    {hw::stv0910::P2_ACLC2S216A, false, true, CoefByte::A, " problem writing ACLC2S216A"},
    {hw::stv0910::P2_BCLC2S216A, false, true, CoefByte::B, " problem writing BCLC2S216A"},
    {hw::stv0910::P2_ACLC2S232A, false, true, CoefByte::A, " problem writing ACLC2S232A"},
    {hw::stv0910::P2_BCLC2S232A, false, true, CoefByte::B, " problem writing BCLC2S232A"},
};

struct ExpertSlider {
    uint16_t address;
    bool perPath;
    const char* failure;
};
// Indexed by writeExpertSlider's `which`: 0 is the per-path CORRELMANT and 1..4 are fixed STV0910
// registers, in the order of the five handlers below.
constexpr ExpertSlider ExpertSliders[] = {
    {r::CORRELMANT, true, " problem writing CORRELMANT"},
    {hw::stv0910::P2_NBITER_NF9, false, " problem writing CSTV0910_P2_NBITER_NF9"},
    {hw::stv0910::GAINLLR_NF9, false, " problem writing CSTV0910_GAINLLR_NF9"},
    {hw::stv0910::P2_NBITER_NF15, false, " problem writing CSTV0910_P2_NBITER_NF15"},
    {hw::stv0910::GAINLLR_NF15, false, " problem writing CSTV0910_GAINLLR_NF15"},
};

}  // namespace

void Tuning::SetDVBS2LoopCoefs() {
    const bool stv0910 = hw::isStv0910Board(chips.BoardType);
    // A failed write is logged and the loop goes on to the next register. The delineator status is
    // shown after all writes.
    for (size_t k = 0; k < std::size(LoopCoefRegisters); ++k) {
        const LoopCoefRegister& reg = LoopCoefRegisters[k];
        if (reg.stv0910Only && !stv0910)
            continue;
        const auto [first, second] = ui.DvbS2LoopSliders[k];
        const uint8_t value = static_cast<uint8_t>((reg.byte == CoefByte::B ? 0x80 : 0) + first * 16 + second);
        if (!(reg.perPath ? write(reg.address, value) : writeGlobal(reg.address, value)))
            host.log(QString::fromLatin1(reg.failure));
    }
    host.showDelineatorStatus();
}

void Tuning::writeExpertSlider(int which, int position) {
    const ExpertSlider& s = ExpertSliders[which];
    const uint8_t value = static_cast<uint8_t>(position);
    if (!(s.perPath ? write(s.address, value) : writeGlobal(s.address, value)))
        host.log(QString::fromLatin1(s.failure));
}

void Tuning::SetCorrelMant(int position) { writeExpertSlider(0, position); }
void Tuning::NBITER_NF_QPSK_56TBarChange(int position) { writeExpertSlider(1, position); }
void Tuning::GAINLLR_NF_QPSK_56TBarChange(int position) { writeExpertSlider(2, position); }
void Tuning::NBITER_NF_8PSK_56TBarChange(int position) { writeExpertSlider(3, position); }
void Tuning::GAINLLR_NF_8PSK_56TBarChange(int position) { writeExpertSlider(4, position); }

// Example: a 135,000,000 Hz clock gives 191.76, rounded to 192.
uint8_t toneDivider(uint32_t mclk) { return static_cast<uint8_t>(roundHalfEven(mclk / 704'000.0)); }

void Tuning::setVoltageLNBClick() {
    const int v = ui.RgLNB;
    // Items 0..2 mean 0, 13 and 18 V; other items write nothing.
    if (v < 0 || v > 2)
        return;
    static constexpr uint8_t Volts[] = {0, 13, 18};
    if (!chips.ModelPro2 || ui.RgLNBCaption == QLatin1String("A_Volt")) {
        // Supply A uses the high GPIO byte: 0x01, 0x11 or 0x91 for items 0, 1 and 2. Only Pro2
        // models record the voltage.
        hw::WriteGpioHigh(chips.link, v == 0 ? 0x01 : static_cast<uint8_t>((v - 1) * 128 + 0x11), false, true);
        if (chips.ModelPro2)
            rx.LnbVoltageA = Volts[v];
    } else {
        // Supply B uses the low GPIO byte: 0x00, 0x20 or 0x30.
        hw::WriteGpioLow(chips.link, v == 0 ? 0 : static_cast<uint8_t>((v - 1) * 16 + 0x20));
        rx.LnbVoltageB = Volts[v];
    }
}

void Tuning::Switch22kHzOnOffClick() {
    // The tone's registers are those of the module's demodulator family.
    const ToneRegisters& tone = tuningFacts(chips.BoardType).tone;
    const uint32_t mclk = hw::isStv0910Board(chips.BoardType) ? chips.MasterClock0910 : chips.MasterClock0903;
    // The divider is written before the item is checked, so an out-of-range item still updates the
    // divider but not the mode.
    if (!writeGlobal(tone.divider, toneDivider(mclk)))
        return;
    const int item = ui.Rg22kHz;
    if (item < 0 || item > 2)
        return;
    // Item 1 is on, item 2 is on only while the TS-thread LED is on, and anything else is off.
    // Mode 0 turns the tone on and mode 2 turns it off.
    const bool on = item == 1 || (item == 2 && ui.LedGetTSthreadON);
    writeGlobal(tone.mode, on ? 0 : 2);
}

}  // namespace receiver
