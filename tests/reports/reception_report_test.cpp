// The reception report: the snapshot's texts, the XML document byte for byte and the data-log
// line built with it.
#include "reports/reception_report.h"
#include "support/report_peers.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Builds the controls of a receiver locked in DVB-S2 with all three LEDs green, the figures every
// test here starts from; each test changes only the fields it examines, so the rest of the
// document stays as in the byte-for-byte test.
ReportControls lockedDvbs2() {
    ReportControls c;
    c.WebOnOffBtn = true;
    c.mskFrequency = QStringLiteral("10491500");
    c.BaseBandGainTxt = QStringLiteral("6");
    c.StAGC1Unit = QStringLiteral("1234 U");
    c.MeterLevel1 = -42.5;  // ties to even: -42
    c.StNoise = QStringLiteral("8.7dB");
    c.GgVber = 13.5;  // 14
    c.DVBmodeRg = 2;
    c.DemodStateTxt = QStringLiteral("DVB-S2");
    c.NbErr1Txt = QStringLiteral("3");
    c.NbErr2Txt = QStringLiteral("0");
    c.NbErr3Txt = QStringLiteral("17");
    c.FecTxt = QStringLiteral("QPSK  3/4 L P");
    c.zLedCarrierGreen = true;
    c.zLedSyncGreen = true;
    c.zLedTSdataStatusGreen = true;
    c.SymbolRateKs = 1500;
    c.CnX10 = 87;
    for (int k = 0; k < 16; ++k) {
        c.ConstellI[k] = (k % 2 ? -1 : 1) * (k * 9 + 1);
        c.ConstellQ[k] = 128 - 17 * k;
    }
    c.BoardType = 5;
    c.ModelPro = true;
    // The nine settings fill these tags in order: version, station, OM, password, locator, town,
    // antenna direction, antenna gain and preamplifier gain. The password holds < and &, so the
    // document must escape both.
    c.settings = {QStringLiteral("V0.9"),   QStringLiteral("42"),     QStringLiteral("F4XYZ"),
                  QStringLiteral("s<cr&t"), QStringLiteral("JN18du"), QStringLiteral("Ocean"),
                  QStringLiteral("Omni"),   QStringLiteral("12"),     QStringLiteral("20")};
    return c;
}

}  // namespace

TEST(ReceptionReport, DocumentByteForByte) {
    const ReportControls c = lockedDvbs2();
    const ReportValues v = ReadFormValues(c);
    // The time of day appears only in the data-log line, as hours, minutes, seconds and
    // three-digit milliseconds (14:05:09:007 here); the XML carries none of it.
    const ReceptionReport r = BuildReceptionReport(c, v, QTime(14, 5, 9, 7));
    QString iq;
    // Each sample is scaled by three quarters with integer division, so k = 0 gives I = 1 * 3 / 4
    // = 0 and Q = 128 * 3 / 4 = 96.
    for (int k = 0; k < 16; ++k)
        iq += QStringLiteral("<IQPos I=\"%1\" Q=\"%2\"/>").arg(c.ConstellI[k] * 3 / 4).arg(c.ConstellQ[k] * 3 / 4);
    // Traced from the controls: the frequency gains " kHz" and the rate " kS", and the AGC keeps
    // the number before the space of "1234 U". The VBER rounds 13.5 to 14. With a DVB-S2 state the
    // Viterbi tag takes LDPC_ and the third count, the RS tag BCH_ and the first. The document
    // ends in a newline.
    const QString expected =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<VarkenReport><HelmsarkVersion>V0.9</HelmsarkVersion><Station_ID>42</Station_ID>"
            "<OM_ID>F4XYZ</OM_ID><ForumPassword>s&lt;cr&amp;t</ForumPassword><Locator>JN18du</Locator>"
            "<Ville>Ocean</Ville><CarteTuner>VarkendalerPro1-9</CarteTuner><DirAntenne>Omni</DirAntenne>"
            "<GainAntenne>12</GainAntenne><GainPreampli>20</GainPreampli><Freq>10491500 kHz</Freq>"
            "<SR>1500 kS</SR><BBgain>6</BBgain><AGC1>1234</AGC1><RFLevel>-42</RFLevel>"
            "<Constellations>") +
        iq +
        QStringLiteral(
            "</Constellations><MER>8.7dB</MER><VBER>14</VBER><VitErr>LDPC_17</VitErr><RSErr>BCH_3</RSErr>"
            "<Status FreqLock=\"1\" SRLock=\"1\" Fec=\"QPSK  3/4 L P\" TS_OK=\"1\"/></VarkenReport>\n");
    EXPECT_EQ(QString::fromUtf8(r.xml), expected);
    // The line holds the OM ID, the time, the RF level, the raw CnX10 (87, not a dB text), the
    // VBER, both error texts, the two lock flags, only the rate "3/4" out of the FEC text, and TS
    // OK.
    EXPECT_EQ(r.dataLogLine, QStringLiteral("F4XYZ,14:05:09:007,-42,87,14,LDPC_17,BCH_3,1,1,3/4,1"));
    // Truncation toward zero of the negative samples: -10 * 3 / 4 is -7.
    EXPECT_TRUE(r.xml.contains("<IQPos I=\"-7\""));
    EXPECT_TRUE(xmlIsValid(r.xml));
}

TEST(ReceptionReport, ErrorTextsByModeAndMissingCounts) {
    struct Case {
        int dvbMode;
        const char* demodState;
        const char* err1;
        const char* err2;
        const char* err3;
        const char* vitErr;
        const char* rsErr;
    };
    // Mode 0 always gives the DVB-S form; in modes 1 and 2 a state of "DVB-S" gives it too, and
    // any other state, empty included, gives the DVB-S2 form. The DVB-S form shows the first and
    // second counts bare, with a count of dashes read as "-". The DVB-S2 form puts the third count
    // after LDPC_ and the first after BCH_, dashes kept.
    const Case cases[] = {
        {0, "DVB-S2", "5", "0", "9", "5", "0"},         // mode DVB-S
        {2, "DVB-S", "5", "0", "9", "5", "0"},          // automatic, DVB-S lock
        {1, "DVB-S", "5", "0", "9", "5", "0"},          // the demodulator's state wins
        {2, "", "5", "0", "9", "LDPC_9", "BCH_5"},      // automatic, no lock
        {0, "", "--------", "--------", "", "-", "-"},  // no counts
        {1, "DVB-S2", "--------", "0", "--------", "LDPC_--------", "BCH_--------"},
    };
    // Each case starts from the locked snapshot; the pair must appear the same way in the XML tags
    // and between commas of the data-log line.
    for (const auto& k : cases) {
        ReportControls c = lockedDvbs2();
        c.DVBmodeRg = k.dvbMode;
        c.DemodStateTxt = QString::fromLatin1(k.demodState);
        c.NbErr1Txt = QString::fromLatin1(k.err1);
        c.NbErr2Txt = QString::fromLatin1(k.err2);
        c.NbErr3Txt = QString::fromLatin1(k.err3);
        const ReceptionReport r = BuildReceptionReport(c, ReadFormValues(c), QTime(1, 2, 3));
        const QString xml = QString::fromUtf8(r.xml);
        EXPECT_TRUE(xml.contains(QStringLiteral("<VitErr>%1</VitErr><RSErr>%2</RSErr>").arg(k.vitErr, k.rsErr)))
            << xml.toStdString();
        EXPECT_TRUE(r.dataLogLine.contains(QStringLiteral(",%1,%2,").arg(k.vitErr, k.rsErr)))
            << r.dataLogLine.toStdString();
    }
}

TEST(ReceptionReport, SnapshotTexts) {
    ReportControls c = lockedDvbs2();
    // TS OK needs the green LED and an error count of exactly "0".
    c.NbErr2Txt = QStringLiteral("00");
    // "00" is not the exact text "0", so TS OK stays "0" even with the LED green.
    EXPECT_EQ(ReadFormValues(c).TS_OkTxt, QStringLiteral("0"));
    c.NbErr2Txt = QStringLiteral("0");
    c.zLedTSdataStatusGreen = false;
    EXPECT_EQ(ReadFormValues(c).TS_OkTxt, QStringLiteral("0"));
    c.zLedCarrierGreen = false;
    EXPECT_EQ(ReadFormValues(c).freqlocktxt, QStringLiteral("0"));

    // None of these texts has a number before a unit, so the AGC tag is left empty.
    for (const char* agc : {"", "U", "dB"}) {
        c.StAGC1Unit = QString::fromLatin1(agc);
        EXPECT_TRUE(BuildReceptionReport(c, ReadFormValues(c), {}).xml.contains("<AGC1></AGC1>")) << agc;
    }
    // Rounding is half to even on both sides of zero: -43.5 goes to -44 and 0.5 to 0, while -43.49
    // simply goes to -43.
    for (const auto& [level, text] : {std::pair{-42.5, "-42"}, {-43.5, "-44"}, {-43.49, "-43"}, {0.5, "0"}}) {
        c.MeterLevel1 = level;
        EXPECT_EQ(ReadFormValues(c).rfleveltxt, QString::fromLatin1(text)) << level;
    }

    struct Board {
        uint8_t type;
        bool pro, plus, named;
        const char* card;
    };
    // The card name comes from the type and the flags together. Types 1 and 4 give V1 whatever the
    // flags, and type 0 gives V1 even with the pro flag. Types 5 and 9 give Pro1 with the pro
    // flag, and type 5 with no flag gives two question marks, written with the \? escape in the
    // literal. Type 6 with plus and type 7 with the named flag give V2.
    const Board boards[] = {
        {1, true, true, true, "VarkendalerV1-9"},    {4, false, false, false, "VarkendalerV1-9"},
        {5, true, true, false, "VarkendalerPro1-9"}, {6, false, true, false, "VarkendalerV2-9"},
        {7, false, false, true, "VarkendalerV2-9"},  {5, false, false, false, "Varkendaler?\?-9"},
        {0, true, false, false, "VarkendalerV1-9"},  {9, true, false, false, "VarkendalerPro1-9"},
    };
    for (const auto& b : boards) {
        c.BoardType = b.type;
        c.ModelPro = b.pro;
        c.ModelPlus = b.plus;
        c.ModelNamed = b.named;
        EXPECT_EQ(ReadFormValues(c).CardName, QString::fromLatin1(b.card)) << int(b.type);
    }

    // Board type 3 reports no baseband gain, the others the gain's text.
    c.BoardType = 3;
    EXPECT_TRUE(BuildReceptionReport(c, ReadFormValues(c), {}).xml.contains("<BBgain>0</BBgain>"));
    c.BoardType = 2;
    EXPECT_TRUE(BuildReceptionReport(c, ReadFormValues(c), {}).xml.contains("<BBgain>6</BBgain>"));
}

TEST(ReceptionReport, FrequencyByTheLastPreset) {
    ReportControls c = lockedDvbs2();
    // Presets are numbered from one: LastFreqPreset 1 names FreqPresets[0], 3 names [2] and 5
    // names [4], while 0 means none applied.
    c.FreqPresets[0] = {QStringLiteral("10491500"), QStringLiteral("QO-100")};
    c.FreqPresets[2] = {QStringLiteral("1255000"), QStringLiteral("1255Mhz")};
    c.FreqPresets[4] = {QStringLiteral("12x"), QStringLiteral("bad")};
    struct Case {
        int preset;
        const char* typed;
        const char* freq;
    };
    // The typed text and the preset's value are compared as numbers, so a leading zero still
    // matches. On a match the preset's name replaces the kHz text; otherwise the typed text is
    // shown as it is, followed by " kHz". Preset 6 names an entry left empty, so nothing matches.
    const Case cases[] = {
        {0, "10491500", "10491500 kHz"},  // no preset applied yet
        {1, "10491500", "QO-100"},
        {1, "010491500", "QO-100"},  // the same number
        {1, "10491501", "10491501 kHz"},
        {3, "01255000", "1255Mhz"},
        {5, "12", "12 kHz"},  // a Value that does not parse
        {6, "10491500", "10491500 kHz"},
        {1, "", " kHz"},  // a typed text that does not parse matches nothing
        {1, "abc", "abc kHz"},
    };
    for (const auto& k : cases) {
        c.LastFreqPreset = k.preset;
        c.mskFrequency = QString::fromLatin1(k.typed);
        EXPECT_EQ(ReportFrequencyText(c, ReadFormValues(c)), QString::fromLatin1(k.freq)) << k.preset << " " << k.typed;
    }
}
