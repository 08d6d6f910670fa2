// Remote tuning messages: splitting, reception by search mode, and the appliers' steps.
#include "reports/remote_message.h"

#include <gtest/gtest.h>

using namespace reports;
using C = TuningControl;

namespace {

// Returns just the fields SplitFields counted; the container has a fixed size, so the slots past
// the count are checked to be empty.
std::vector<std::string> split(std::string_view text) {
    MessageFields fields;
    const size_t n = SplitFields(text, ',', fields);
    for (size_t i = n; i < fields.size(); ++i)
        EXPECT_TRUE(fields[i].empty()) << i;
    return {fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(n)};
}

// Keeps the whole fixed container, trailing empty slots included, which is what the appliers read.
MessageFields fieldsOf(std::string_view text) {
    MessageFields fields;
    SplitFields(text, ',', fields);
    return fields;
}

// Eleven fields counting the header, in this order: frequency, offset, Doppler box, symbol rate,
// wide scan box, low rate box, DVB mode, FplugChoiceRg letter, supply and tone.
const std::string GlobalExample = "[GlobalMsg],1255000,0,no,250,no,yes,DVB-S2,A,0,Off";

}  // namespace

TEST(RemoteMessageSplit, DropsEmptyFieldsKeepsSpacesAndAtMost37) {
    struct Case {
        std::string text;
        std::vector<std::string> fields;
    };
    // Empty fields before, between or after commas vanish, so the next value moves up one place;
    // spaces and any '=' stay inside their field.
    const Case cases[] = {
        {"", {}},
        {",,,", {}},
        {"a", {"a"}},
        {"[GlobalMsg],,1255000", {"[GlobalMsg]", "1255000"}},
        {",a,,b,", {"a", "b"}},
        {" a , b", {" a ", " b"}},
        {"k=v=w,x", {"k=v=w", "x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split(c.text), c.fields) << c.text;

    // Forty numbered fields with a trailing comma; only the first 37, "0" to "36", are kept and
    // the rest are dropped.
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += std::to_string(i) + ",";
    const auto fields = split(forty);
    ASSERT_EQ(fields.size(), 37u);
    EXPECT_EQ(fields.back(), "36");
}

TEST(RemoteMessageSplit, ValueIsTextAfterFirstEquals) {
    // The value is everything after the first '=', the whole text when there is none, and empty
    // after a trailing '='.
    EXPECT_EQ(FieldValue("Freq=1255000"), "1255000");
    EXPECT_EQ(FieldValue("a=b=c"), "b=c");
    EXPECT_EQ(FieldValue("plain"), "plain");
    EXPECT_EQ(FieldValue("x="), "");
}

TEST(RemoteMessageSplit, IntegersAreWholeDecimalTexts) {
    EXPECT_EQ(ParseInteger("1255000"), 1255000);
    EXPECT_EQ(ParseInteger("-9750000"), -9750000);
    EXPECT_EQ(ParseInteger("+12"), 12);
    // Only an optional single sign followed by decimal digits parses. A leading space, a hex or
    // dollar prefix, a fraction, a doubled sign or a bare sign fails, and "99999999999" is too
    // large to be taken.
    for (const char* bad : {"", "-", "+", "+-1", "12a", " 12", "0x10", "$10", "99999999999", "1.5"})
        EXPECT_FALSE(ParseInteger(bad)) << bad;
}

TEST(RemoteMessageReception, TheHeaderAndTheModeDecide) {
    const std::string solo =
        "[SoloMsg],S1,Name,10491500,9750000,no,1500,DVB-S2,QPSK,3/4,L,On,A,13,Off,256,257,H264,AAC,16/9";
    // The complet message is the header plus 36 numbered fields, 37 in all, which is the most the
    // splitter keeps.
    std::string complet = "[CompletMsg]";
    for (int i = 1; i < 37; ++i)
        complet += "," + std::to_string(i);
    struct Case {
        std::string datagram;
        int mode;
        Reception::Verdict verdict;
        size_t listed;
    };
    // A global message is accepted in every search mode; a solo one only in solo FEC mode and a
    // complet one only in complet mode, otherwise it is ignored with nothing listed. An accepted
    // message lists as many lines as its layout has (11, 20 or 37), padded with empty ones. A
    // header matching none of the three is accepted with no line, and "x=[GlobalMsg]" counts as
    // such a header, since the first field must be the header itself.
    const Case cases[] = {
        {GlobalExample, SearchBlind, Reception::Accepted, 11},
        {GlobalExample, SearchSoloFec, Reception::Accepted, 11},
        {GlobalExample, SearchComplet, Reception::Accepted, 11},
        {solo, SearchSoloFec, Reception::Accepted, 20},
        {solo, SearchBlind, Reception::Ignored, 0},
        {solo, SearchComplet, Reception::Ignored, 0},
        {complet, SearchComplet, Reception::Accepted, 37},
        {complet, SearchSoloFec, Reception::Ignored, 0},
        // Fewer fields than the layout: the missing ones are empty, and listed so.
        {"[GlobalMsg],1255000,0,no,250", SearchBlind, Reception::Accepted, 11},
        {"[SoloMsg],a,b", SearchSoloFec, Reception::Accepted, 20},
        {"[CompletMsg],1,2", SearchComplet, Reception::Accepted, 37},
        {"[SoloMsg],a,b", SearchBlind, Reception::Ignored, 0},
        // A header none of the three: armed, not listed, the mode left as it is.
        {"[Other],1255000,0,no,250,no,yes,DVB-S2,A,0,Off", SearchSoloFec, Reception::Accepted, 0},
        {"x=[GlobalMsg],1255000,0,no,250,no,yes,DVB-S2,A,0,Off", SearchBlind, Reception::Accepted, 0},
        {"", SearchBlind, Reception::Accepted, 0},
        {std::string("\0\xff,", 3), SearchComplet, Reception::Accepted, 0},
    };
    for (const auto& c : cases) {
        const Reception r = ReceiveMessage(c.datagram, c.mode);
        EXPECT_EQ(r.verdict, c.verdict) << c.datagram << " mode " << c.mode;
        EXPECT_EQ(r.listLines.size(), c.listed) << c.datagram;
        // Only an accepted global message asks for the blind search mode.
        EXPECT_EQ(r.selectBlind, c.verdict == Reception::Accepted && r.header == MessageHeader::Global);
    }
    const Reception shortOne = ReceiveMessage("[GlobalMsg],1255000,0,no", SearchBlind);
    ASSERT_EQ(shortOne.listLines.size(), 11u);
    EXPECT_EQ(shortOne.listLines[3], "no");
    EXPECT_EQ(shortOne.listLines[4], "");
}

TEST(RemoteMessageApply, GlobalExampleGivesTheOperatorsSettingsInOrder) {
    const Reception r = ReceiveMessage(GlobalExample, SearchSoloFec);
    ASSERT_EQ(r.verdict, Reception::Accepted);
    EXPECT_TRUE(r.selectBlind);
    EXPECT_EQ(r.listLines.front(), "[GlobalMsg]");
    EXPECT_EQ(r.listLines.back(), "Off");

    // The steps come in a fixed order unlike the fields': FplugChoiceRg item 0 from "A", supply
    // "0" to item 0, and tone "Off" to 0. The mode is cleared to -1, then set to 1 for DVB-S2, and
    // the three boxes follow from their yes/no fields. Frequency and offset, padded to eight
    // digits, come before their change step, and the rate, padded to five, before its own. The
    // memo line comes last.
    const TuningSteps expected = {
        {C::FplugChoiceRg, 0, ""},
        {C::RgLNB, 0, ""},
        {C::Rg22kHz, 0, ""},
        {C::DVBmodeRg, -1, ""},
        {C::DVBmodeRg, 1, ""},
        {C::WideSRScan, 0, ""},
        {C::LowSRcheck, 1, ""},
        {C::DopplerCheckbox, 0, ""},
        {C::mskFrequency, 0, "01255000"},
        {C::MskLNBOffset, 0, "00000000"},
        {C::mskFrequencyChange, 0, ""},
        {C::mskSymbolRate, 0, "00250"},
        {C::mskSymbolRateChange, 0, ""},
        {C::MemoStation, 0, "***  message applied  ***"},
    };
    EXPECT_EQ(ConfigureGlobalStation(r.fields, {true, 1}), expected);

    // The same values as key=value pairs give the same steps.
    const auto keyed = fieldsOf("[GlobalMsg],f=1255000,o=0,d=no,s=250,w=no,l=yes,m=DVB-S2,p=A,v=0,t=Off");
    EXPECT_EQ(ConfigureGlobalStation(keyed, {true, 1}), expected);
}

TEST(RemoteMessageApply, GlobalValuesThatMatchNothingChangeNothingButTheHandlersRun) {
    // Nothing here matches: "12x" and "abc" do not parse and the offset is negative. DVB-T, "C"
    // and a supply of "12" name no item, and with the supply group disabled no RgLNB step appears.
    // The boxes take "yes", "no" and "1", and the tone "On" still gives item 1.
    const auto steps =
        ConfigureGlobalStation(fieldsOf("[GlobalMsg],12x,-9750000,1,abc,yes,no,DVB-T,C,12,On"), {false, 2});
    const TuningSteps expected = {
        {C::Rg22kHz, 1, ""},  // supply group disabled: its item (18 V) stays
        {C::WideSRScan, 1, ""},
        {C::LowSRcheck, 0, ""},
        {C::DopplerCheckbox, 1, ""},
        {C::mskFrequencyChange, 0, ""},  // a negative offset is a wrong value
        {C::mskSymbolRateChange, 0, ""},
        {C::MemoStation, 0, "***  message applied  ***"},
    };
    EXPECT_EQ(steps, expected);
}

TEST(RemoteMessageApply, ToneFollowsTheSupply) {
    struct Case {
        std::string supply, tone;
        LnbSupplyState before;
        std::vector<int> toneItems;
    };
    // The tone item follows the supply: Off is 0, On is 1 and "TS" is 2, and a supply of "0" first
    // forces the tone off before the requested one. An empty tone gives no step unless the supply
    // ends up off, as with an empty supply at item 0 or a disabled group; then the tone goes to 0.
    const Case cases[] = {
        {"0", "On", {true, 1}, {0, 1}},  // supply off first selects off, then On
        {"13", "On", {true, 0}, {1}},   {"18", "TS", {true, 0}, {2}}, {"13", "Off", {true, 1}, {0}},
        {"13", "", {true, 1}, {}},      {"", "", {true, 0}, {0}},  // empty supply with the supply off: tone off
        {"18", "", {false, 0}, {0}},                               // group disabled: the supply stays off
    };
    for (const auto& c : cases) {
        // The values around the case are fixed: frequency 1, offset 0, DVB-S and A, followed by
        // the case's supply and tone.
        const auto steps = ConfigureGlobalStation(
            fieldsOf("[GlobalMsg],1,0,no,250,no,no,DVB-S," + std::string("A,") + c.supply + "," + c.tone), c.before);
        std::vector<int> tones;
        for (const auto& s : steps)
            if (s.control == C::Rg22kHz)
                tones.push_back(s.item);
        EXPECT_EQ(tones, c.toneItems) << c.supply << "/" << c.tone;
    }
}

// A header none of the three is logged, then applied by the global layout.
TEST(RemoteMessageApply, AnotherHeaderIsAppliedAsAGlobalMessage) {
    // The expected steps are those of the true global message, with the "not Global message" line
    // put in front.
    TuningSteps expected = ConfigureGlobalStation(fieldsOf(GlobalExample), {true, 1});
    expected.insert(expected.begin(), {C::Memo1, 0, "not Global message"});
    // substr(11) drops the eleven characters of "[GlobalMsg]" and keeps its comma, so each header
    // is followed by the same ten values; even a solo header is then read by the global layout.
    for (const char* header : {"[Other]", "[SoloMsg]"})
        EXPECT_EQ(ConfigureGlobalStation(fieldsOf(header + GlobalExample.substr(11)), {true, 1}), expected) << header;
}

// A missing field is empty and a wrong value changes nothing: a number its edit cannot hold
// (negative, or more digits than the edit has) is one.
TEST(RemoteMessageApply, MissingFieldsAndWrongNumbersChangeNothing) {
    // Keeps, in order, only the frequency, offset and rate steps and their two change steps.
    const auto tuning = [](const std::string& datagram) {
        TuningSteps steps;
        for (const TuningStep& s : ConfigureGlobalStation(fieldsOf(datagram), {true, 1}))
            if (s.control == C::mskFrequency || s.control == C::MskLNBOffset || s.control == C::mskSymbolRate ||
                s.control == C::mskFrequencyChange || s.control == C::mskSymbolRateChange)
                steps.push_back(s);
        return steps;
    };
    const TuningStep frequencyChange{C::mskFrequencyChange, 0, ""}, rateChange{C::mskSymbolRateChange, 0, ""};
    // In the first case the empty field vanishes in splitting, so 1255000 becomes the frequency
    // while offset and rate are missing. Negative numbers, a nine-digit frequency or offset and a
    // six-digit rate set nothing, while eight and five digits fit exactly. The two change steps
    // come in every case.
    const struct {
        const char* datagram;
        TuningSteps steps;
    } cases[] = {
        {"[GlobalMsg],,1255000", {{C::mskFrequency, 0, "01255000"}, frequencyChange, rateChange}},
        {"[GlobalMsg],-1280000,-1,no,-2147483648", {frequencyChange, rateChange}},
        {"[GlobalMsg],100000000,100000000,no,100000", {frequencyChange, rateChange}},
        {"[GlobalMsg],99999999,0,no,99999",
         {{C::mskFrequency, 0, "99999999"},
          {C::MskLNBOffset, 0, "00000000"},
          frequencyChange,
          {C::mskSymbolRate, 0, "99999"},
          rateChange}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tuning(c.datagram), c.steps) << c.datagram;

    // The fields after the frequency missing: nothing else is set but the boxes, which clear.
    const TuningSteps expected = {
        {C::WideSRScan, 0, ""},
        {C::LowSRcheck, 0, ""},
        {C::DopplerCheckbox, 0, ""},
        {C::mskFrequency, 0, "01255000"},
        frequencyChange,
        rateChange,
        {C::MemoStation, 0, "***  message applied  ***"},
    };
    // With only a frequency given, the three boxes are cleared to 0, and no FplugChoiceRg, supply,
    // tone or mode step comes, since those fields are empty.
    EXPECT_EQ(ConfigureGlobalStation(fieldsOf("[GlobalMsg],1255000"), {true, 1}), expected);
}

TEST(RemoteMessageApply, StationRecordBySoloLayout) {
    // The first field is "STV6120", not the solo header, so the steps open with "not Solo message"
    // and the record is applied all the same; each value is given as key=value and only the part
    // after '=' is used.
    const auto steps = ConfigureSoloStation(
        fieldsOf("STV6120,Station3,Name=Oscar 100,Freq=10491500,Offset=9750000,Doppler=no,Srate=1500,DVBmode=DVB-S,"
                 "modulation=QPSK,Fec=3/4,Frame=L,Pilots=On,FPlug=B,Voltage=18,22kHz=On,PIDvideo=256,PIDaudio=257,"
                 "CodecVideo=H265,CodecAudio=AC3,Format=Auto"),
        {false, 0});
    // Traced: FPlug B is item 1, and 18 V is item 2 even with the supply group disabled. 22kHz On
    // is 1, DVB-S sets the mode to -1 then 0, and FEC 3/4 is item 3. The PIDs, padded to five
    // digits, sit between AutoPIDbtn 0 and the PID change step, and H265 and AC3 are item 2.
    // Format Auto is item 3, then the name, then frequency and offset in eight digits and the rate
    // in five. Modulation, frame and pilots give no step, and the memo says "message sent" where
    // the global applier writes "message applied".
    const TuningSteps expected = {
        {C::Memo1, 0, "not Solo message"},
        {C::FplugChoiceRg, 1, ""},
        {C::RgLNB, 2, ""},  // whether the group is enabled or not
        {C::Rg22kHz, 1, ""},
        {C::DVBmodeRg, -1, ""},
        {C::DVBmodeRg, 0, ""},
        {C::FecSQPSKrg, 3, ""},
        {C::AutoPIDbtn, 0, ""},
        {C::mskVideoPid, 0, "00256"},
        {C::mskAudioPid, 0, "00257"},
        {C::ChoixCodecVideo, 2, ""},
        {C::ChoixCodecAudio, 2, ""},
        {C::mskPidChange, 0, ""},
        {C::RgFormat, 3, ""},
        {C::ProgramRcvTxt, 0, "Oscar 100"},
        {C::mskFrequency, 0, "10491500"},
        {C::MskLNBOffset, 0, "09750000"},
        {C::mskFrequencyChange, 0, ""},
        {C::mskSymbolRate, 0, "01500"},
        {C::mskSymbolRateChange, 0, ""},
        {C::MemoStation, 0, "***  message sent  ***"},
    };
    EXPECT_EQ(steps, expected);
}

TEST(RemoteMessageApply, StationPidsOtherThanNumbersLeavePidsAlone) {
    // A PID of 65535, a negative one, six digits or "auto" in either place leaves out the
    // AutoPIDbtn step. DVB-S2 brings no FEC step, and the proper header brings no "not Solo" line.
    for (const char* pids : {"auto,257", "256,auto", "65535,257", "256,-1", "-256,257", "100000,257"}) {
        const auto steps = ConfigureSoloStation(
            fieldsOf(std::string("[SoloMsg],S,N,10491500,9750000,no,1500,DVB-S2,8PSK,3/4,L,On,A,13,Off,") + pids +
                     ",H264,AAC,16/9"),
            {true, 1});
        for (const auto& s : steps) {
            EXPECT_NE(s.control, C::AutoPIDbtn) << pids;
            EXPECT_NE(s.control, C::FecSQPSKrg) << "FEC is for DVB-S only";
            EXPECT_NE(s.control, C::Memo1);
        }
    }
}

TEST(RemoteMessageApply, OnlyTheLastPendingMessageIsAppliedOnce) {
    MessageInbox inbox;
    LnbSupplyState lnb{true, 1};
    // Nothing is armed yet, so there are no steps.
    EXPECT_FALSE(ApplyPendingMessage(inbox, lnb));
    for (const char* freq : {"1255000", "1260000"}) {
        const std::string datagram = "[GlobalMsg]," + std::string(freq) + ",0,no,250,no,yes,DVB-S2,A,0,Off";
        const Reception r = ReceiveMessage(datagram, SearchBlind);
        // The second arming replaces the first, so only 1260000 is applied.
        ArmMessage(inbox, datagram, r);
    }
    const auto steps = ApplyPendingMessage(inbox, lnb);
    ASSERT_TRUE(steps);
    EXPECT_NE(std::find(steps->begin(), steps->end(), TuningStep{C::mskFrequency, 0, "01260000"}), steps->end());
    EXPECT_FALSE(inbox.MessagePending);
    // Applying cleared the pending flag, so a second call finds nothing.
    EXPECT_FALSE(ApplyPendingMessage(inbox, lnb));
}
