#pragma once
// The XML reception report and the data-log line built with it, from a snapshot of what
// the window shows.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

namespace reports {

// The [WebMonitoring] strings and the version text that the reports carry.
struct ReportSettings {
    QString version;  // the program's own version text
    QString Station_ID;
    QString OM_ID;  // the callsign
    QString ForumPassword;
    QString Locator;
    QString Ville;
    QString DirectionAntenne;  // kept current by the antenna edits
    QString GainAntennedB;
    QString GainPreamplidB;
};

// A frequency preset's Value and Text strings.
struct FreqPreset {
    QString Value;
    QString Text;
};

// Everything a report needs, as the window has it; filled on the GUI thread before each
// report, so a report never mixes values the GUI thread is writing.
struct ReportControls {
    bool WebOnOffBtn = false;   // Tag 1
    bool SaveOnOffBtn = false;  // Tag 1
    QString mskFrequency;       // edit text, kHz
    QString BaseBandGainTxt;
    QString StAGC1Unit;
    double MeterLevel1 = 0;
    QString StNoise;
    double GgVber = 0;
    int DVBmodeRg = 0;  // 0 "DVB-S"
    QString DemodStateTxt;
    QString NbErr1Txt;
    QString NbErr2Txt;
    QString NbErr3Txt;
    QString FecTxt;
    bool zLedCarrierGreen = false;
    bool zLedSyncGreen = false;
    bool zLedTSdataStatusGreen = false;

    uint32_t SymbolRateKs = 0;
    int32_t CnX10 = 0;
    std::array<int32_t, 16> ConstellI{};
    std::array<int32_t, 16> ConstellQ{};
    uint8_t BoardType = 0;
    bool ModelPlus = false;
    bool ModelNamed = false;
    bool ModelPro = false;
    int LastFreqPreset = 0;  // 0: none applied yet
    std::array<FreqPreset, 5> FreqPresets;
    ReportSettings settings;
};

// The report thread's texts (ReadFormValues).
struct ReportValues {
    bool WebOn = false;
    bool SaveOn = false;
    QString freqtxt;
    bool val1Parsed = false;
    uint32_t val1 = 0;
    QString bbgaintxt;
    QString agc1txt;
    QString rfleveltxt;
    QString mertxt;
    QString vbertxt;
    QString viterrtxt;
    QString rserrtxt;
    QString fecValTxt;
    QString freqlocktxt;
    QString srlocktxt;
    QString TS_OkTxt;
    QString CardName;
};

ReportValues ReadFormValues(const ReportControls& c);

// The "Freq" text: the Text of the last applied preset 1..5 when its Value equals the typed
// frequency, else the typed digits and " kHz".
QString ReportFrequencyText(const ReportControls& c, const ReportValues& v);

struct ReceptionReport {
    QByteArray xml;       // UTF-8
    QString dataLogLine;  // without its line end
};

// The document and the data-log line of one cycle; `now` stamps the line.
ReceptionReport BuildReceptionReport(const ReportControls& c, const ReportValues& v, const QTime& now);

}  // namespace reports
