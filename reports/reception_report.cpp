/*
 * Takes one snapshot of the window's controls, turns it into report texts with ReadFormValues, and
 * then builds the XML reception report and the matching comma-separated data-log line in one pass.
 * The XML order is fixed: station fields, reception values, 16 constellation points, error counts
 * and the Status attributes. The data-log line collects a subset of those values along the way.
 */
#include "reports/reception_report.h"

#include "hardware/boards.h"
#include "platform/delphi.h"
#include "reports/report_document.h"
#include "reports/remote_message.h"

#include <QStringList>

namespace reports {

namespace {

// Eight dashes, the text shown when there is no count; reports carry a single "-" instead.
const QString NoCount = QStringLiteral("--------");

QString ledText(bool green) { return green ? QStringLiteral("1") : QStringLiteral("0"); }

QString errorText(const QString& t) { return t == NoCount ? QStringLiteral("-") : t; }

std::optional<int> parseInteger(const QString& text) { return ParseInteger(text.toStdString()); }

// Checked in order: a first-generation board wins over the model flags, and Pro wins over Plus or
// Named.
QString cardName(const ReportControls& c) {
    if (hw::boardFacts(c.BoardType).firstGenerationCard)
        return QStringLiteral("VarkendalerV1-9");
    if (c.ModelPro)
        return QStringLiteral("VarkendalerPro1-9");
    if (c.ModelPlus || c.ModelNamed)
        return QStringLiteral("VarkendalerV2-9");
    return QStringLiteral("Varkendaler?\?-9");
}

}  // namespace

ReportValues ReadFormValues(const ReportControls& c) {
    ReportValues v;
    v.WebOn = c.WebOnOffBtn;
    v.SaveOn = c.SaveOnOffBtn;
    v.freqtxt = c.mskFrequency;
    // A frequency that does not parse matches no preset.
    if (const auto f = parseInteger(c.mskFrequency)) {
        v.val1Parsed = true;
        v.val1 = static_cast<uint32_t>(*f);
    }
    v.bbgaintxt = c.BaseBandGainTxt;
    // Drops the last two characters of the text; a text of one or two characters becomes empty.
    v.agc1txt = c.StAGC1Unit.left(std::max<qsizetype>(0, c.StAGC1Unit.size() - 2));
    v.rfleveltxt = QString::number(delphi::Round(c.MeterLevel1));
    v.mertxt = c.StNoise;
    v.vbertxt = QString::number(delphi::Round(c.GgVber));
    // DVB-S reports the first two counters as they are; the other mode reports counter 3 as LDPC
    // and counter 1 as BCH.
    if (c.DVBmodeRg == 0 || c.DemodStateTxt == QStringLiteral("DVB-S")) {
        v.viterrtxt = c.NbErr1Txt;
        v.rserrtxt = c.NbErr2Txt;
    } else {
        v.viterrtxt = QStringLiteral("LDPC_") + c.NbErr3Txt;
        v.rserrtxt = QStringLiteral("BCH_") + c.NbErr1Txt;
    }
    v.fecValTxt = c.FecTxt;
    v.freqlocktxt = ledText(c.zLedCarrierGreen);
    v.srlocktxt = ledText(c.zLedSyncGreen);
    // Green TS LED alone is not enough: counter 2 must read exactly "0".
    v.TS_OkTxt = ledText(c.zLedTSdataStatusGreen && c.NbErr2Txt == QStringLiteral("0"));
    v.CardName = cardName(c);
    return v;
}

QString ReportFrequencyText(const ReportControls& c, const ReportValues& v) {
    const int n = c.LastFreqPreset;
    // A typed 10491500 with preset 2 last applied and its Value "10491500" gives that preset's
    // Text; otherwise "10491500 kHz". Values are compared as numbers, so leading zeros or spaces
    // that ParseInteger accepts do not matter.
    if (v.val1Parsed && n >= 1 && n <= 5) {
        const FreqPreset& preset = c.FreqPresets[static_cast<size_t>(n - 1)];
        const auto value = parseInteger(preset.Value);
        if (value && static_cast<uint32_t>(*value) == v.val1)
            return preset.Text;
    }
    return v.freqtxt + QStringLiteral(" kHz");
}

ReceptionReport BuildReceptionReport(const ReportControls& c, const ReportValues& v, const QTime& now) {
    const ReportSettings& s = c.settings;
    // Line field order: callsign, time, RF level, CnX10, VBER, Viterbi errors, RS errors,
    // FreqLock, SRLock, FEC, TS_OK.
    QStringList line{s.OM_ID, now.toString(QStringLiteral("hh:mm:ss:zzz"))};

    ReportDocument doc;
    doc.text(QStringLiteral("HelmsarkVersion"), s.version);
    doc.sender(s.Station_ID, s.OM_ID, s.ForumPassword);
    doc.text(QStringLiteral("Locator"), s.Locator);
    doc.text(QStringLiteral("Ville"), s.Ville);
    doc.text(QStringLiteral("CarteTuner"), v.CardName);
    doc.text(QStringLiteral("DirAntenne"), s.DirectionAntenne);
    doc.text(QStringLiteral("GainAntenne"), s.GainAntennedB);
    doc.text(QStringLiteral("GainPreampli"), s.GainPreamplidB);
    doc.text(QStringLiteral("Freq"), ReportFrequencyText(c, v));
    doc.text(QStringLiteral("SR"), QString::number(c.SymbolRateKs) + QStringLiteral(" kS"));
    // Boards that do not report baseband gain always send "0".
    doc.text(QStringLiteral("BBgain"), hw::boardFacts(c.BoardType).reportsBasebandGain ? v.bbgaintxt : QStringLiteral("0"));
    doc.text(QStringLiteral("AGC1"), v.agc1txt);
    doc.text(QStringLiteral("RFLevel"), v.rfleveltxt);
    line << v.rfleveltxt;

    QXmlStreamWriter& w = doc.writer();
    w.writeStartElement(QStringLiteral("Constellations"));
    for (size_t k = 0; k < 16; ++k) {
        w.writeEmptyElement(QStringLiteral("IQPos"));
        // Integer scaling truncates toward zero: 100 gives 75 and −5 gives −3.
        w.writeAttribute(QStringLiteral("I"), QString::number(c.ConstellI[k] * 3 / 4));
        w.writeAttribute(QStringLiteral("Q"), QString::number(c.ConstellQ[k] * 3 / 4));
    }
    w.writeEndElement();

    doc.text(QStringLiteral("MER"), v.mertxt);
    // The XML carries the MER text, but the line takes the raw CnX10 value instead.
    line << QString::number(c.CnX10);
    doc.text(QStringLiteral("VBER"), v.vbertxt);
    line << v.vbertxt;
    doc.text(QStringLiteral("VitErr"), errorText(v.viterrtxt));
    line << errorText(v.viterrtxt);
    doc.text(QStringLiteral("RSErr"), errorText(v.rserrtxt));
    line << errorText(v.rserrtxt);

    w.writeEmptyElement(QStringLiteral("Status"));
    w.writeAttribute(QStringLiteral("FreqLock"), v.freqlocktxt);
    w.writeAttribute(QStringLiteral("SRLock"), v.srlocktxt);
    w.writeAttribute(QStringLiteral("Fec"), v.fecValTxt);
    w.writeAttribute(QStringLiteral("TS_OK"), v.TS_OkTxt);
    // Only three characters of the FEC text, starting at index 6, go into the line; a shorter text
    // gives fewer or none.
    line << v.freqlocktxt << v.srlocktxt << v.fecValTxt.mid(6, 3) << v.TS_OkTxt;

    return {doc.finish(), line.join(QLatin1Char(','))};
}

}  // namespace reports
