#pragma once
// Lock supervision: once per measurement pass the demodulator's lock registers are read,
// the received standard and the lock lamps shown, the on-lock actions run at the first
// definitive lock, the search relaunched when a definitive lock is lost, and the
// transport-stream reader let through its gate while the demodulator delivers a stream.
//
// The lamps are edge-triggered: the view is told only when one changes. What belongs to
// the search (relaunch, LDPC chain) and to the quality displays is asked of the
// interfaces below, which other parts of the receiver fill.

#include "receiver/receiver_state.h"
#include "stream/stream_state.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace hw {
struct ChipState;
}  // namespace hw

namespace receiver {

// Lamps of the lock and stream display; each names its image LED and the drawn LED that
// goes with it (green on, red off).
enum class Lamp : int {
    CarrierLock,     // LedCar_lock, zLedCarrier
    TimingLock,      // LedTimingLock
    DefinitiveLock,  // LedLockDefinitif, zLedSync
    TsOk,            // LedTS_OK
    Fec,             // ledFEC
    ViterbiOrLdpc,   // LedViterbiOuLDPC
    TsDataPresent,   // LedTSDataPresent, zLedTSdataStatus
    ReaderRunning,   // LedGetTSthreadON
    BytesReceived,   // LedBytesReceived
    Count
};
using Lamps = std::array<bool, static_cast<size_t>(Lamp::Count)>;

// Items of DVBmodeRg.
enum DvbModeChoice : int { DvbModeS = 0, DvbModeS2 = 1, DvbModeAuto = 2 };
// Item of AlgoDeRecherche that allows the warm start ("Cold start SRinit CFR=0").
constexpr int ColdStartSrInitItem = 2;
// Items of Rg22kHz.
enum ToneChoice : int { ToneOff = 0, ToneOn = 1, ToneTs = 2 };

// The operator's choices the pass and the supervision read, as the window's controls hold them.
struct LockChoices {
    int DVBmodeRg = DvbModeS2;
    int FecSQPSKrg = 0;  // "All", "1/2", "2/3", "3/4", "5/6", "6/7", "7/8"
    int AlgoDeRecherche = ColdStartSrInitItem;
    int Rg22kHz = ToneOff;
    bool french = false;  // LanguageSetting "Français"
    // [Report] CNRmini_S_12 .. CNRmini_S_78 as the settings hold them ("1.7dB").
    std::array<QString, 6> CNRmini{"1.7dB", "3.3dB", "4.2dB", "5.1dB", "5.5dB", "5.8dB"};
    bool BtnSound = false;       // pointing tone on
    bool ExtraPanel = false;     // extra panel visible
    bool PanelReglages = false;  // trace panel showing
};

// What the window shows of the lock and of the pass.
class ReceiverView {
public:
    virtual ~ReceiverView() = default;
    virtual void log(const QString& /*line*/) = 0;  // Memo1
    // A lamp changed.
    virtual void setLamp(Lamp, bool /*on*/) = 0;
    virtual void showStandard(const QString& /*text*/) = 0;     // DemodStateTxt
    virtual void showTiming(const QString& /*text*/) = 0;       // timing status text
    virtual void showVberCaption(const QString& /*text*/) = 0;  // StVber
    // ErrTypeGroupDVBS shown for DVB-S, ErrTypeGroupDVBS2 for DVB-S2.
    virtual void showErrorTypeGroup(bool /*dvbs2*/) = 0;
    virtual QString infoProgram() const = 0;  // InfoProgramTxt
    virtual void showInfoProgram(const QString& /*text*/) = 0;
    virtual void showFecText(const QString& /*text*/) = 0;  // FecTxt
    virtual void hideReport() = 0;                          // ReportTxt, CNbadIcon
    // CNmustbeTxt and CNneededTxt, shown with the text or hidden.
    virtual void showCnNeeded(const std::optional<QString>& /*text*/) = 0;
    virtual void resetVberGauge() = 0;                         // GvberTxt hidden, GgVber 100
    virtual void showColdWarm() = 0;                           // ColdWarmTxt
    virtual void showBitrate(const QString& /*text*/) = 0;     // ByteReceivedTxt
    virtual void showPassPeriod(const QString& /*text*/) = 0;  // DeltaAfficheTimeTxt
    virtual void enablePhoto(bool /*on*/) = 0;                 // ClickPhoto
    // ChoixCodecVideo ("Mpeg2", "H264", "H265"); setting an item rebuilds the playback graph.
    virtual int videoCodecItem() const = 0;
    virtual void setVideoCodecItem(int /*item*/) = 0;
    // Extra panel: I/Q power (also the scope's two channels), DC offsets, IQ imbalances.
    virtual void showIqPower(uint8_t /*i*/, uint8_t /*q*/) = 0;
    virtual void showDcOffsets(int /*i*/, int /*q*/) = 0;
    virtual void showIqAmplitude(const QString& /*text*/) = 0;   // StIQComp
    virtual void showIqQuadrature(const QString& /*text*/) = 0;  // StIQQuadra
    // The equaliser bar graphs: positive taps in zcSpectrum1, negative in zcSpectrum2.
    virtual void showEqualizer(const std::array<int, 8>& /*positive*/, const std::array<int, 8>& /*negative*/) = 0;
    // Window position kept for the display modes, and the picture-format detection.
    virtual void keepWindowPosition() = 0;
    virtual void detectPictureFormat() = 0;
    // Between the pass's steps: a video frame that came meanwhile is painted at once, so the
    // picture keeps its rate while the pass holds the GUI thread. Runs no other handler.
    virtual void paintWaitingFrame() = 0;
};

// The search's part: relaunch and the LDPC chain.
class SearchControl {
public:
    virtual ~SearchControl() = default;
    virtual void relaunchSearch() = 0;  // OnesearchClick
    virtual void SetLDPCmode() = 0;
    virtual void StopLDPCmode() = 0;
};

// The quality displays, the constellation, the trace and the pointing tone, called at
// their place in the pass.
class QualityDisplays {
public:
    virtual ~QualityDisplays() = default;
    virtual void holdConstellation() = 0;
    virtual void releaseConstellation() = 0;
    virtual void readLnaRegisters() = 0;
    virtual void AfficheRFlevelSTV0903() = 0;
    virtual void AfficheCarrierLockSTV0903() = 0;
    virtual void AfficheCarrierDeviation() = 0;
    virtual void AfficheSymbolrateDeviationAndCarrierWidth() = 0;
    virtual void AfficheTimingLock() = 0;
    virtual void AfficheMER() = 0;
    virtual void AfficheNoise() = 0;
    virtual void AfficheVber() = 0;
    virtual void AfficheErreurs() = 0;
    virtual void SetErrorTypeControl() = 0;
    virtual void AfficheFec() = 0;
    virtual void AfficheAndOptimiseModCod() = 0;
    virtual void AfficheTsBitrate() = 0;
    virtual void getIQswapState() = 0;
    // The value the C/N meter shows (dB), and the pointing tone for it (value x 10).
    virtual double cnShown() const = 0;
    virtual void PlaySound(int /*cnX10*/) = 0;
    virtual bool traceInitialised() const = 0;
    virtual void InitTraceDerot() = 0;
    virtual void dessineTraceDerot() = 0;
};

// The transport-stream reader as the supervision drives it: a gate it opens and closes.
class ReaderGate {
public:
    virtual ~ReaderGate() = default;
    virtual bool exists() const = 0;
    virtual bool suspended() const = 0;
    virtual void resume() = 0;
    virtual void suspend() = 0;
    // Until the reader says it is paused at its gate (after suspend) or has gone on (after
    // resume), at most `boundUs`; false when the bound ran out first.
    virtual bool awaitPaused(uint64_t boundUs) = 0;
    virtual bool awaitGoingOn(uint64_t boundUs) = 0;
};

// The lock state that lives between passes.
struct LockState {
    Lamps lamps{};
    QString standard;  // DemodStateTxt, read back as state
    // Carrier offset read at the first lock pass (kHz), negated where the tuner swaps I and Q.
    int32_t OffsetAtLock = 0;
    // 0 none, 1 DVB-S, 2 DVB-S2 mirrors StreamState::DetectedStandard.
    // Channel A stopped answering: the lamps show no lock until it answers again; whether the
    // definitive lock was lit then, so that a lock lost meanwhile still relaunches the search.
    bool boxSilent = false;
    bool lockedBeforeSilence = false;
};

// The log line of a box that stopped answering.
inline const char* const BoxSilentLine = "The receiver box does not answer: no lock shown until it answers again";

class LockSupervision {
public:
    LockSupervision(hw::ChipState& chips, ReceiverState& rx, stream::StreamState& streamState, LockState& state, const LockChoices& choices,
                    ReceiverView& view, SearchControl& search, QualityDisplays& displays, ReaderGate* reader)
        : chips_(chips),
          rx_(rx),
          stream_(streamState),
          state_(state),
          choices_(choices),
          view_(view),
          search_(search),
          displays_(displays),
          reader_(reader) {}

    void AfficheDemodStatus();
    void AfficheTSStatus();
    // A change of carrier (retune, search relaunch): what the lock edges showed of the carrier
    // before (the FEC and decoder lamps, the code rate or MODCOD, the C/N needed and margin)
    // goes now, and the on-lock actions run again at the next lock, whether or not a pass
    // sees the lock drop in between. The definitive lock lamp stays for the pass to judge.
    void newReception();
    // A new reader waits at its gate: the stream lamp goes off so that the next pass that
    // finds a stream lets it through.
    void readerReplaced();

    bool lamp(Lamp l) const { return state_.lamps[static_cast<size_t>(l)]; }
    // Switches a lamp when it differs from the wanted state.
    void setLamp(Lamp l, bool on);

private:
    void showStandard(const QString& text);
    void lockHeld(uint8_t vstatusVit, uint8_t pdelStatus1);
    void lockMissing();
    void clearLockReadouts();
    void showCnNeeded();
    void showBoxSilent();

    hw::ChipState& chips_;
    ReceiverState& rx_;
    stream::StreamState& stream_;
    LockState& state_;
    const LockChoices& choices_;
    ReceiverView& view_;
    SearchControl& search_;
    QualityDisplays& displays_;
    ReaderGate* reader_;
    // The stream status read together with the DVB-S2 branch's reads (empty inside: the read failed).
    std::optional<std::optional<uint8_t>> tsStatusAhead_;
};

// The C/N a DVB-S code rate needs, from its settings text ("4.2dB" -> 4.2).
std::optional<double> cnNeededValue(const QString& setting);

}  // namespace receiver
