#pragma once
// The carrier-loop and derotator controls: the CARCFG bit boxes and the loop sliders that
// mirror the demodulator's carrier recovery, the derotator algorithm groups, the spectrum
// inversion group and the frequency actually received.
//
// The handlers work on a copy of the controls' values: a writer takes them, writes the chip
// and reads the registers back into the copy, which the window then shows. Showing a
// read-back runs no writer again.

#include "hardware/chip_state.h"
#include "receiver/module_bringup.h"
#include "receiver/receiver_state.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <utility>

namespace receiver {

// A loop coefficient slider pair: mantissa (0..3) and exponent.
using MantExp = std::pair<int, int>;

// The DVB-S2 loop tables, in the order of their registers.
enum S2Table { S2Qpsk = 0, S2_8psk, S2_16apsk, S2_32apsk };

struct CarrierLoopControls {
    std::array<bool, 8> bit{};  // bit[n]: the box `bitn`, CARCFG bit n
    int TrackBarACLCm = 0, TrackBarACLCe = 0;
    int TrackBarBCLCm = 0, TrackBarBCLCe = 0;
    // ACLC2S2Qmbar/ebar .. ACLC2S232Ambar/ebar and their BCLC2 twins, by S2Table.
    std::array<MantExp, 4> aclc2{}, bclc2{};
    int TrackBarCarFreqExp = 0, TrackBarCarFreqBeta = 0;
    int TrackBarRTCalpha = 0, TrackBarRTCbeta = 0;
    // TBarPllcorrQPSK (DVB-S), then TBarPllcorrQPSK2, TBarPllcorr8PSK, TBarPllcorr16APSK, TBarPllcorr32APSK.
    int TBarPllcorrQPSK = 0;
    std::array<int, 4> pllCorrS2{};
    // Extra panel groups.
    int RgDerotAlgo = 0;  // "costas", "citroen1", "citroen2"
    int RgDerotator = 0;  // "Off", "On"
    int RgAlgo = 0;       // "CNR>7dB", "CNR<7dB", "native"
    int IQmode = 0;       // "Auto", "Auto+reset", "normal", "inverted"
    // Read-outs of the hidden panels.
    uint8_t car2cfg = 0, carhdr = 0, syntctrl = 0, cfricfg = 0;
    // The carrier step (CFRINC1/CFRINC0, 14 bits), refreshed with the derotator.
    uint16_t cfrInc = 0;
};

// The DVB-S2 loop sliders the delineator refresh reads back (those SetDVBS2LoopCoefs writes).
struct DelineatorControls {
    // In the loop table's order: (DelinThreshUnlockbar, DelinThreshLockbar), (RTCS2alphabar,
    // RTCS2betabar), ACLC2S2Q, BCLC2S2Q, ACLC2S28, BCLC2S28, ACLCS2, BCLCS2, ACLC2S216A,
    // BCLC2S216A, ACLC2S232A, BCLC2S232A (m, e).
    std::array<MantExp, 12> loop{};
    // TBarPllcorrQPSK2, TBarPllcorr8PSK, TBarPllcorr16APSK, TBarPllcorr32APSK.
    std::array<int, 4> pllCorrS2{};
    int CorrelMantBar = 0;
    // NBITER_NF_QPSK_56TBar, GAINLLR_NF_QPSK_56TBar, NBITER_NF_8PSK_56TBar, GAINLLR_NF_8PSK_56TBar.
    std::array<int, 4> ldpc{};
};

// The values the window shows besides the mirrors: the carrier offset and the frequency received.
struct CarrierDeviation {
    QString StFreqReal;
};

// Writes CARCFG, the DVB-S and DVB-S2 loop registers, CARFREQ and RTC from the mirrors (each
// failure logged, the sequence goes on), then reads the configuration back.
void ChangeDerotatorConfig(hw::ChipState& chips, CarrierLoopControls& c, const LogSink& log);
// Reads CARCFG, CAR2CFG, CARFREQ, CARHDR, RTC, SYNTCTRL, CFRICFG and the carrier step into the mirrors.
void AfficheDerotatorConfig(hw::ChipState& chips, CarrierLoopControls& c);
// Reads the DVB-S2 loop registers, the correlator and the LDPC sliders' registers back.
void AfficheDelineatorStatus(hw::ChipState& chips, DelineatorControls& c);

// The derotator groups: the demodulator is stopped, CARCFG and CAR2CFG take the items, the
// state is given back and a mini search runs (`miniSearch`).
void RgDerotAlgoClick(hw::ChipState& chips, CarrierLoopControls& c, const LogSink& log,
                      const std::function<void()>& miniSearch);
void RgAlgoClick(hw::ChipState& chips, CarrierLoopControls& c, const LogSink& log,
                 const std::function<void()>& miniSearch);
// The three groups from CARCFG and CAR2CFG (settings load).
void getDerotatorSetup(hw::ChipState& chips, CarrierLoopControls& c);
// IQmode from DEMOD bits 5..4, and the group's write.
void AfficheIQmode(hw::ChipState& chips, CarrierLoopControls& c);
void SetIQswapMode(hw::ChipState& chips, CarrierLoopControls& c);

// The measurement pass's carrier offset: CarrierOffset read (sign-corrected by board) and the
// frequency received; nothing when the read fails or the frequency cannot be computed.
std::optional<CarrierDeviation> AfficheCarrierDeviation(hw::ChipState& chips, ReceiverState& rx,
                                                        const QString& offsetSign);
// The frequency received (kHz) of an offset and a tuner read-back, as StFreqReal computes it;
// none when the calibration cannot correct the frequency requested (ppmShift).
std::optional<int64_t> frequencyReceived(int32_t carrierOffset, uint32_t tunerReadBack, uint32_t ifRequested,
                                         double ppm, uint32_t lnbOffset, const QString& offsetSign);

}  // namespace receiver
