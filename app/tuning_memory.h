#pragma once
// Three tuning memories: the complete current reception stored as texts and recalled with one
// press. They live in memory only and start empty.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace app {

inline constexpr int MemoryCount = 3;

// One memory, 18 texts in the order of the record.
struct SoloSetup {
    QString NomStation, Provider, Freq, offset, Doppler, SR, widescan, lowSR, DVBmode, FEC, Fplug, Volt, F22kHz,
        PIDvideo, PIDaudio, CodecVideo, CodecAudio, VideoFormat;
};

// What storing reads from the window. Item indexes are -1 when the control shows no item.
struct MemoryControls {
    QString ProgramRcvTxt, ProviderTxt, mskFrequency, MskLNBOffset, mskSymbolRate;
    bool DopplerCheckbox = false;
    bool WideSRScan = false;
    bool LowSRcheck = false;
    bool timingLocked = false;  // LedTimingLock shows lock
    double symbolRateFound = 0;  // SymbolRateMeasured + SymbolRateOffset, S/s
    int DVBmodeRg = -1;
    QString DemodStateTxt, FecTxt;
    int FplugChoiceRg = -1, RgLNB = -1, Rg22kHz = -1;
    QString mskVideoPid, mskAudioPid;
    int ChoixCodecVideo = -1, ChoixCodecAudio = -1, RgFormat = -1;
};

// MemoriseSoloSetup: fills the memory field by field; a control showing no item keeps the
// field, and so does the code rate outside DVB-S mode.
void MemoriseSoloSetup(SoloSetup& memory, const MemoryControls& c);

// The item of a text among the choices (none when it matches none, exactly).
std::optional<int> itemOfText(const QString& text, const QStringList& choices);

// The choices the memories store and recall, in item order.
const QStringList& socketTexts();      // "A", "B"
const QStringList& voltageTexts();     // "0", "13", "18"
const QStringList& toneTexts();        // "Off", "On", "TS"
const QStringList& dvbModeTexts();     // "DVB-S", "DVB-S2", "Auto"
const QStringList& fecTexts();         // "All", "1/2" .. "7/8"
const QStringList& videoCodecTexts();  // "Mpeg2", "H264", "H265"
const QStringList& audioCodecTexts();  // "MPA", "AAC", "AC3"
const QStringList& formatTexts();      // "4/3", "16/9", "1/1", "auto"

// The picture format item of a stored or received text ("auto" or "Auto": 3).
std::optional<int> formatItem(const QString& text);

}  // namespace app
