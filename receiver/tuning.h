#pragma once
// The receiver's main road: frequency and symbol-rate entry, the search launch and
// relaunch, DVB mode, FEC and MODCOD lists, the carrier-loop and gain choice by symbol
// rate, the LNB supply and the 22 kHz tone.
//
// The handlers work on the chips, the receiver's values and the values of the window's
// controls (TuningControls, which the window shows); what belongs to other panels and
// threads they ask of a TuningHost. Where setting a control from code runs its handler
// on the window, the handler here runs it itself; the window shows the values without
// running its handlers again.

#include "hardware/chip_state.h"
#include "receiver/receiver_state.h"
#include "stream/stream_state.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace receiver {

// Colours of the edits (TColor, 0x00BBGGRR).
constexpr uint32_t FrequencyEditedColour = 0xC0DCC0;
constexpr uint32_t SymbolRateEditedColour = 0xC0C0C0;
constexpr uint32_t AppliedColour = 0x00FF00;  // lime
constexpr uint32_t RefusedColour = 0x0000FF;  // red
constexpr uint32_t TuneFailedColour = 0x808080;

// Items of AlgoDeRecherche and the DMDISTATE value each stands for.
enum SearchAlgorithm : int {
    BlindScanAtFreqInit = 0,
    BlindScanBestGuess,
    ColdStartSrInit,  // "Cold start SRinit CFR=0"
    ColdStartCfrInit,
    WarmStart,
    WarmStartDvbS,
    WarmStartDvbS2,
    StopSearch,
    ResetSearch,
    NextChannel,
    BandwidthScan,
};
struct SearchMode {
    uint8_t dmdistate;
    const char* shown;  // SearchAlgo's text for that value
};
extern const std::array<SearchMode, 11> SearchModes;

// DVBmodeRg, FecSQPSKrg and Select2ModRg items (-1: none selected).
enum DvbModeItem : int { DvbS = 0, DvbS2 = 1, DvbAuto = 2 };
enum SearchModeItem : int { Blind = 0, SoloFec = 1, Complet = 2 };

// The controls the handlers read and set, by their names on the window.
struct TuningControls {
    // Frequency entry.
    QString mskFrequency{"01180000"};
    QString MskLNBOffset{"00000000"};
    uint32_t frequencyColour = 0;  // both edits
    QString OffsetSignBtn{"+"};
    int OffsetFreqBar = 0;  // -800..800
    QString FrequenceIFDemandeeTxt, FreqWithLNBAsked, FreqOffsetTxt, DeviationCibleTxt, LNAgainTxt, ByteReceivedTxt;
    QString ProviderTxt, ProgramRcvTxt;
    int FplugChoiceRg = 0;  // RF socket A / B

    // Symbol-rate entry.
    QString mskSymbolRate{"01500"};
    uint32_t symbolRateColour = 0;
    bool LowSRcheck = false;
    bool LowSRcheckEnabled = true;
    bool WideSRScan = false;
    int RgTuningRange = 2;    // "mclk/2", "mclk/4", "mclk/8"
    int TBarBandWidth = 0;    // tuner bandwidth step
    int FreqScanWidthRg = 0;  // "+/- 8000 kHz" ... "+/-125 kHz"
    int AGC2RefBar = 56;

    // Search.
    int AlgoDeRecherche = ColdStartSrInit;
    bool ColdWarmTxtVisible = false;
    QString SearchAlgo;
    QString nbSSCTxt, NbOneSearchTxt;
    QString CNneededTxt;
    bool CNneededTxtVisible = false, CNmustbeTxtVisible = false;
    bool CNbadIconVisible = false, ReportTxtVisible = false;
    int RgDCoffsetComp = 1;  // "Off", "On", "Off last", "On fixed"
    bool DopplerCheckbox = false;
    int RgSRfix = 0;  // "A", "B"
    QString DMDCFGMDtxt, DMDCFG2txt;
    bool WarmScanCheck = false;
    // The standard of the last lock, as the lock display shows it ("DVB-S2", ...).
    QString DemodStateTxt;
    // Lock LEDs (Tag 1 on) that the short relaunch asks.
    bool LedCar_lock = false, LedTimingLock = false, LedLockDefinitif = false;

    // DVB mode and FEC.
    int DVBmodeRg = DvbS2;
    int FecSQPSKrg = 0;  // "All", "1/2", ... "7/8"
    bool FecSQPSKrgEnabled = true;
    int Select2ModRg = Blind;
    QString InfoProgramTxt, FecTxt, StVber{"Vber"};
    bool ISSCheckBox = false, ISSCheckBoxEnabled = true;
    bool ErrTypeGroupDVBSVisible = true, ErrTypeGroupDVBS2Visible = false;
    int ErrTypeGroupDVBS = 1, ErrTypeGroupDVBS2 = 2, NbrOfEventGrp = 0;
    bool GgVberVisible = true, NbErr3TxtVisible = false;
    bool FplugChoiceRgVisible = true, RgLNBVisible = true, Rg22kHzVisible = true;
    QString StopClk1txt, StopClk2txt;
    // The DVB-S code rates' C/N texts ([Report] CNRmini_S_12 .. CNRmini_S_78).
    std::array<QString, 6> CNRmini{"1.7dB", "3.3dB", "4.2dB", "5.1dB", "5.5dB", "5.8dB"};

    // Carrier loop.
    bool autoPllCorrQPSK = true;
    // The DVB-S2 loop sliders in the order of LoopCoefRegisters: (first, second) of each
    // pair, e.g. (DelinThreshUnlockbar, DelinThreshLockbar), (ACLC2S2Qmbar, ACLC2S2Qebar).
    std::array<std::pair<int, int>, 12> DvbS2LoopSliders{
        {{6, 6}, {6, 8}, {1, 8}, {0, 4}, {1, 8}, {0, 4}, {0, 0}, {0, 0}, {1, 8}, {1, 6}, {1, 4}, {1, 6}}};
    int TrackBarACLCe = 9, TrackBarBCLCe = 9, TBarPllcorrQPSK = 9;

    // LNB supply and tone.
    QString RgLNBCaption{"LNB volt"};  // "A_Volt" / "B_Volt" on Pro2 modules
    int RgLNB = 0;                     // "  0 ", "13(V)", "18(H)"
    int Rg22kHz = 0;                   // "OFF", "ON", "TS" (-1: none)
    bool LedGetTSthreadON = false;     // the reader thread runs
};

// What the handlers ask of the rest of the window.
class TuningHost {
public:
    virtual ~TuningHost() = default;
    virtual void log(const QString& line) = 0;  // Memo1
    // A change of carrier (retune, search relaunch) begins: what the window shows, plays or
    // holds of the carrier before is cleared now. It ends with receptionChanged(), once the
    // demodulator has left the carrier before (changes made inside one count as one).
    virtual void newReception() = 0;
    virtual void receptionChanged() = 0;
    // Rebuilds the playback graph for the current codec pair (ChangeVideoCodec).
    virtual void changeVideoCodec() = 0;
    // The automatic program detection rule: AutoPID setting, AutoPIDbtn, Select2ModRg.
    virtual void autoProgramDetection() = 0;
    // The tuner's read-back frequency (AfficheSTV6110Frequency and its kin).
    virtual void showTunerFrequency() = 0;
    // The small displays' frequency and symbol-rate lines.
    virtual void showFrequencyOnDisplays(const QString& /*text*/) = 0;
    virtual void showSymbolRateOnDisplays(const QString& /*text*/) = 0;
    // AfficheSymbolrateDeviationAndCarrierWidth, AfficheDerotatorConfig, AfficheDerotCarrierOffsetInit.
    virtual void showSymbolRateDeviation() = 0;
    virtual void showDerotatorConfig() = 0;
    virtual void showDerotatorOffsetInit() = 0;
    // The tuner bandwidth slider moved to `step` (setBandWidth) or applied by the board's setter.
    virtual void applyBandwidth(int /*step*/) = 0;
    // ChangeDerotatorConfig: the carrier-loop sliders moved.
    virtual void changeDerotatorConfig() = 0;
    // getIQCompensationState after the DC offset compensation changed.
    virtual void showIqCompensation() = 0;
    // getSTV0903AGC2Ref after AGC2REF was written: the read-back, the constellation gain and
    // whether the C/N text is calibrated.
    virtual void showAgc2Ref() = 0;
    // SetErrorTypeControl, AfficheDelineatorStatus.
    virtual void setErrorTypeControl() = 0;
    virtual void showDelineatorStatus() = 0;
    // The remote-message fields and MemoStation cleared.
    virtual void clearRemoteMessages() = 0;
};

// A change of carrier for the length of a handler: newReception() now, receptionChanged() at
// its end, whichever way it returns.
class ReceptionChange {
public:
    explicit ReceptionChange(TuningHost& host) : host_(host) { host_.newReception(); }
    ~ReceptionChange() { host_.receptionChanged(); }
    ReceptionChange(const ReceptionChange&) = delete;
    ReceptionChange& operator=(const ReceptionChange&) = delete;

private:
    TuningHost& host_;
};

class Tuning {
public:
    Tuning(hw::ChipState& chipState, ReceiverState& values, stream::StreamState& streamValues, TuningControls& controls,
           TuningHost& windowHost)
        : chips(chipState), rx(values), streamState(streamValues), ui(controls), host(windowHost) {}

    // Frequency entry.
    void mskFrequencyChange();
    void mskFrequencyPrepareChange();
    void OffsetSignBtnClick();

    // Symbol-rate entry and low symbol-rate mode.
    void mskSymbolRateChange();
    void mskSymbolRatePrepareChange();
    void LowSRonoff();
    // LowSRcheck set from code: LowSRonoff runs when the state changes.
    void setLowSRcheck(bool checked);

    // Search launch and relaunch.
    void StartSearchClick();
    void OnesearchClick();
    void MiniSearchClick();
    void WarmScanCheckClick();
    void ResetColdBtnClick();
    void ChangeAlgoRecherche();
    void AfficheDemodMode();
    void OffsetFrequencyChange(int64_t offsetKhz);
    // RgDCoffsetComp set from code: its handler runs when the item changes.
    void setDcOffsetComp(int item);

    // DVB mode, FEC and MODCOD lists.
    void DVBmodeRgClick();
    void FEC_DVBSRgClick();
    void SelectModeRgClick();
    void DopplerCheckboxClick() { StartSearchClick(); }
    void SetLDPCmode();
    void StopLDPCmode();
    bool Stop_modcod();
    bool Activate_modcod_Full();
    void Activate_modcod_Single();
    void getSTV0903FECvalues();
    // DVBmodeRg / FecSQPSKrg set from code: the click handler runs when the item changes.
    void setDvbMode(int item);
    void setFecItem(int item);

    // Carrier loop and gain by symbol rate.
    void OptimiseParametres();
    // The change of a DVB-S2 loop slider (all but the A exponents, which are written with
    // the next change of another one): every register of the set, in table order.
    void SetDVBS2LoopCoefs();
    // The single expert sliders: the position written to the slider's register.
    void SetCorrelMant(int position);
    void NBITER_NF_QPSK_56TBarChange(int position);
    void GAINLLR_NF_QPSK_56TBarChange(int position);
    void NBITER_NF_8PSK_56TBarChange(int position);
    void GAINLLR_NF_8PSK_56TBarChange(int position);

    // LNB supply and tone.
    void setVoltageLNBClick();
    void Switch22kHzOnOffClick();

    // AGC2RefBar set from code: its handler writes AGC2REF when the position changes.
    void setAgc2Ref(int position);

private:
    bool s2Case() const;
    bool lowRateWindow() const;
    uint16_t demodRegister(uint16_t path1) const { return chips.pathRegister(path1); }
    bool read(uint16_t path1, uint8_t& v);
    bool write(uint16_t path1, uint8_t v);
    bool readGlobal(uint16_t reg, uint8_t& v);
    bool writeGlobal(uint16_t reg, uint8_t v);
    void countSearch();
    // Logs "raté" for a failed step that the sequence goes on after; returns `ok`.
    bool logFailure(bool ok);
    // Writes (chip addresses) that the sequence goes on after, "raté" logged for each that
    // failed, sharing USB writes; then the read of `thenRead` (a chip address, 0: none) into
    // `value`, false when that read failed.
    // The carrier search window's four writes (chip addresses).
    std::vector<std::pair<uint16_t, uint8_t>> windowWrites() const;
    bool writeGoingOn(std::vector<std::pair<uint16_t, uint8_t>> writes, uint16_t thenRead = 0, uint8_t* value = nullptr);
    // TSCFGH bit 0 inverted; `readFailure` is logged when the read fails (empty: nothing).
    bool toggleTsFifoReset(const char* readFailure);
    void settleTsFifo();
    bool launch();
    bool finishLaunch();
    void fecDisplay();
    void dvbSSettings(bool rollOff);
    void dvbS2Settings();
    void autoSettings();
    bool writeDmdcfgmd(uint8_t value);
    void writeExpertSlider(int which, int position);

    // The requested symbol rate in S/s, held once in kS/s.
    uint32_t symbolRate() const { return uint32_t(std::max(0, streamState.SymbolRateKs.load())) * 1000u; }

    hw::ChipState& chips;
    ReceiverState& rx;
    stream::StreamState& streamState;
    TuningControls& ui;
    TuningHost& host;
    // TS FIFO reset pulses of the current launch, modulo 2.
    int fifoToggles_ = 0;
};

// Pure parts, for the handlers and their tests.

// The tuner frequency of a frequency, LNB offset and sign caption ("-" subtracts).
uint32_t intermediateFrequency(uint32_t frequencyKhz, uint32_t lnbOffsetKhz, const QString& sign);
// True under the low-rate window condition.
bool lowRateWindow(uint32_t ifKhz, uint32_t symbolRateKs);
// The low-rate offset step: tuner frequency, offset (Hz) and the OffsetFreqBar position.
struct LowRateOffset {
    uint32_t ifKhz;
    int32_t offsetHz;
    int bar;
    bool applied;  // the rate and frequency call for the offset
};
LowRateOffset lowRateOffset(uint32_t ifKhz, uint32_t symbolRateKs, uint8_t board, uint32_t minKhz, uint32_t maxKhz);
// round(khz x ppm / 1e6), the ppm correction of a frequency; none when the product is not a
// finite number within a dword's range of kHz (a calibration that no crystal needs).
std::optional<int64_t> ppmShift(int64_t khz, double ppm);
// IfProgrammed += round(IfProgrammed x ppm / 1e6), in 64 bits; none as ppmShift.
std::optional<int64_t> ppmCorrected(int64_t khz, double ppm);
// The log line of a calibration that cannot correct `khz`.
QString ppmRefusedLine(int64_t khz, double ppm);
// The capture limit of a rate (blocks).
uint16_t analysisMax(uint32_t symbolRateKs);
// The tuner-bandwidth step for a rate: the smallest whose (base + 2p) MHz exceeds 2.25 x rate.
int bandwidthStep(uint32_t symbolRateKs, int baseMhz, int maxStep);
// FreqScanWidthRg item of a rate.
int scanWidthItem(uint32_t symbolRateKs);
// The lowest rate (S/s) accepted once the low-rate box has followed rate `sr`: only the
// STV0910 boards' box moves it from `floorNow`.
uint32_t symbolRateFloorAfterBox(uint32_t sr, bool stv0910, uint32_t floorNow);
// RgTuningRange item of a rate (S/s).
int tuningRangeItem(uint32_t symbolRate, bool stv0910LowRate);
// CARFREQ for the band of a rate on a board; CARHDR (0: not written).
struct CarrierLoop {
    uint8_t carfreq;
    uint8_t carhdr;
};
CarrierLoop carrierLoop(uint32_t symbolRate, bool stv0910, bool s2);
// The derotator start value of an offset (kHz) at a master clock, before it is cut to 16 bits.
int64_t carrierInitValue(int64_t offsetKhz, uint32_t mclk);
// The 22 kHz tone divider of a master clock.
uint8_t toneDivider(uint32_t mclk);
// Round half to even.
int64_t roundHalfEven(double x);

// The values OptimiseParametres chooses.
struct LoopChoice {
    uint8_t coefA, coefB;
    uint16_t agc2Limit, agc1High, agc1Low;
};
LoopChoice loopChoice(uint32_t symbolRate, uint8_t board, bool lowSymbolRate);

}  // namespace receiver
