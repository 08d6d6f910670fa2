/*
 * Holds the fixed choice lists that the memories store and recall, and turns texts back into item
 * indexes. MemoriseSoloSetup reads a snapshot of the window's controls and writes texts only. Edit
 * texts go through unchanged, check boxes become "yes" or "no", and radio items become the text at
 * their index in the matching list. itemOfText or formatItem can then map a stored text back to
 * the item on recall.
 */
#include "app/tuning_memory.h"

#include <cmath>

namespace app {

namespace {

QString yesNo(bool on) { return on ? QStringLiteral("yes") : QStringLiteral("no"); }

// The choice shown by an item, into `field`; no item leaves the field.
void storeItem(QString& field, int item, const QStringList& texts) {
    // An index of -1, or one past the list's end, keeps whatever the field held from an earlier
    // store.
    if (item >= 0 && item < texts.size())
        field = texts[item];
}

}  // namespace

const QStringList& socketTexts() {
    static const QStringList t{"A", "B"};
    return t;
}
const QStringList& voltageTexts() {
    static const QStringList t{"0", "13", "18"};
    return t;
}
const QStringList& toneTexts() {
    static const QStringList t{"Off", "On", "TS"};
    return t;
}
const QStringList& dvbModeTexts() {
    static const QStringList t{"DVB-S", "DVB-S2", "Auto"};
    return t;
}
const QStringList& fecTexts() {
    static const QStringList t{"All", "1/2", "2/3", "3/4", "5/6", "6/7", "7/8"};
    return t;
}
const QStringList& videoCodecTexts() {
    static const QStringList t{"Mpeg2", "H264", "H265"};
    return t;
}
const QStringList& audioCodecTexts() {
    static const QStringList t{"MPA", "AAC", "AC3"};
    return t;
}
const QStringList& formatTexts() {
    static const QStringList t{"4/3", "16/9", "1/1", "auto"};
    return t;
}

std::optional<int> itemOfText(const QString& text, const QStringList& choices) {
    const qsizetype i = choices.indexOf(text);
    return i >= 0 ? std::optional<int>(int(i)) : std::nullopt;
}

std::optional<int> formatItem(const QString& text) {
    // Received texts may spell it "Auto" while the list holds "auto"; both map to item 3.
    if (text == QLatin1String("Auto"))
        return 3;
    return itemOfText(text, formatTexts());
}

void MemoriseSoloSetup(SoloSetup& m, const MemoryControls& c) {
    m.NomStation = c.ProgramRcvTxt;
    m.Provider = c.ProviderTxt;
    m.Freq = c.mskFrequency;
    m.offset = c.MskLNBOffset;
    m.Doppler = yesNo(c.DopplerCheckbox);
    // With a wide scan locked, the measured rate is stored in kS/s, rounded and zero-padded to
    // five digits. For example, 1498765 S/s gives 1498.765, rounds to 1499 and is stored as
    // "01499".
    if (c.WideSRScan && c.timingLocked) {
        // The rate found, so that a recall applies it without the wide scan.
        m.SR = QString::asprintf("%.5lld", static_cast<long long>(std::nearbyint(c.symbolRateFound / 1000.0)));
        m.widescan = yesNo(false);
    } else {
        m.SR = c.mskSymbolRate;
        m.widescan = yesNo(c.WideSRScan);
    }
    m.lowSR = yesNo(c.LowSRcheck);
    // In the automatic mode the memory stores the mode the demodulator reports when it is DVB-S or
    // DVB-S2, and "Auto" otherwise.
    if (c.DVBmodeRg == 2)
        m.DVBmode = c.DemodStateTxt == QLatin1String("DVB-S") || c.DemodStateTxt == QLatin1String("DVB-S2")
                        ? c.DemodStateTxt
                        : QStringLiteral("Auto");
    else
        storeItem(m.DVBmode, c.DVBmodeRg, dvbModeTexts());
    // The code rate is taken only in DVB-S mode; the placeholder shown while it is unknown is
    // stored as "All".
    if (c.DVBmodeRg == 0)
        m.FEC = c.FecTxt == QLatin1String("   ??????   ") ? QStringLiteral("All") : c.FecTxt;
    storeItem(m.Fplug, c.FplugChoiceRg, socketTexts());
    storeItem(m.Volt, c.RgLNB, voltageTexts());
    storeItem(m.F22kHz, c.Rg22kHz, toneTexts());
    m.PIDvideo = c.mskVideoPid;
    m.PIDaudio = c.mskAudioPid;
    storeItem(m.CodecVideo, c.ChoixCodecVideo, videoCodecTexts());
    storeItem(m.CodecAudio, c.ChoixCodecAudio, audioCodecTexts());
    storeItem(m.VideoFormat, c.RgFormat, formatTexts());
}

}  // namespace app
