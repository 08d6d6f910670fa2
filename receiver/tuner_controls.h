#pragma once
// The tuner's baseband-gain and bandwidth controls and the STV6120's path and LNA
// switches, dispatched by board type: each set writes the chip and reads the value back
// into the controls, as the window's slider handlers do.

#include "receiver/module_bringup.h"

#include <QString>
#include <optional>

namespace receiver {

// The STV6120 panel's switches (boards 5 and 6). The defaults are those of RF socket A.
struct Stv6120Paths {
    bool path1 = true;
    bool path2 = false;
    bool lnaA = false;  // "LNB A"
    bool lnaB = true;   // "A=LNB B"
    bool lnaC = false;  // "B=LNB C"
    bool lnaD = false;  // "LNB D"
    bool syn1 = false, syn2 = false, sd1off = false, sd2off = false;
    int rfInput1 = 0;  // RFinputPath1Rg item
    int rfInput2 = 1;  // RFinputPath2Rg item
};

struct TunerControls {
    int gainPosition = 0;       // TbarBaseBandGain
    QString gainText;           // BaseBandGainTxt
    bool pushPull = false;      // PushPull
    int bandwidthPosition = 0;  // TBarBandWidth
    QString bandwidthText;      // BandWidthTxt
    Stv6120Paths paths;
    // FplugChoiceRg on "B": on board 7 the bandwidth is that of socket B's tuner.
    bool socketB = false;
};

void setBaseBandGain(hw::ChipState& chips, TunerControls& controls, const LogSink& log);
void getBaseBandGain(hw::ChipState& chips, TunerControls& controls, const LogSink& log);
void setBandWidth(hw::ChipState& chips, ReceiverState& rx, TunerControls& controls, const LogSink& log);
void getBandWidth(hw::ChipState& chips, ReceiverState& rx, TunerControls& controls, const LogSink& log);

void setSTV6120RFinputPath(hw::ChipState& chips, TunerControls& controls);
void setSTV6120LNAandBandPath(hw::ChipState& chips, TunerControls& controls, const LogSink& log);
void getSTV6120LNAbandPath(hw::ChipState& chips, TunerControls& controls);

// The frequency read back from the tuner after tuning (AfficheSTV6110Frequency and its kin):
// the read-back goes into TunerFreqRead (99999 when it failed); the texts of FreqMiseTxt
// and, on the STV6120, of the second path's Freq2MiseTxt, none where nothing is shown.
// `socketB`: the STV6111 of socket B (0xC6) on board 7.
struct TunerFrequencyTexts {
    std::optional<QString> FreqMiseTxt;
    std::optional<QString> Freq2MiseTxt;
};
TunerFrequencyTexts showTunerFrequency(hw::ChipState& chips, ReceiverState& rx, bool socketB);

// RegTunertxt: the board's tuner registers (AfficheContenuSTV6110 and its kin).
QString tunerRegisterText(hw::ChipState& chips, const LogSink& log);

}  // namespace receiver
