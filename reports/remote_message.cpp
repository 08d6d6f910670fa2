/*
 * Turns a received datagram into fields, a list and an armed inbox, and turns armed fields into an
 * ordered list of control steps. ReceiveMessage splits the text, reads the header in field 0 and
 * decides whether the current search mode takes it. ArmMessage then copies the fields into the
 * inbox, and ApplyPendingMessage later feeds them to ConfigureGlobalStation. Both configure
 * functions read each field through FieldValue and match its text against a fixed item table, so
 * an item number is that text's index in its table. A field that matches nothing or fails to parse
 * adds no step.
 */
#include "reports/remote_message.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace reports {

namespace {

// Field 0 must equal one of these texts exactly; any extra character, a space included, makes the
// header Unknown.
constexpr std::string_view GlobalHeader = "[GlobalMsg]";
constexpr std::string_view SoloHeader = "[SoloMsg]";
constexpr std::string_view CompletHeader = "[CompletMsg]";

// The item whose text equals value, or -1.
template <size_t N>
int itemOf(std::string_view value, const std::array<std::string_view, N>& items) {
    // Linear search returning the first match, so the result is the text's position in the table:
    // "13" in LnbItems gives 1.
    for (size_t i = 0; i < N; ++i)
        if (value == items[i])
            return static_cast<int>(i);
    return -1;
}

constexpr std::array<std::string_view, 2> SocketItems{"A", "B"};
constexpr std::array<std::string_view, 3> LnbItems{"0", "13", "18"};
constexpr std::array<std::string_view, 3> DvbModeItems{"DVB-S", "DVB-S2", "Auto"};
constexpr std::array<std::string_view, 7> FecItems{"All", "1/2", "2/3", "3/4", "5/6", "6/7", "7/8"};
constexpr std::array<std::string_view, 3> VideoCodecItems{"Mpeg2", "H264", "H265"};
constexpr std::array<std::string_view, 3> AudioCodecItems{"MPA", "AAC", "AC3"};

// The precision pads with leading zeros to the given digit count, so "%.5d" with 42 gives "00042".
// ParseEditNumber keeps callers' values below 10^8, so at most 8 digits and the nul reach the
// 16-byte buffer.
std::string formatted(const char* format, int value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Steps are kept in the order they are added; that is the order the window applies them, each
// running its control's handler.
class StepList {
public:
    void item(TuningControl control, int item) { steps_.push_back({control, item, {}}); }
    void text(TuningControl control, std::string text) { steps_.push_back({control, 0, std::move(text)}); }
    // A step with item 0 and no text, whose only effect is to run that control's handler.
    void run(TuningControl handler) { steps_.push_back({handler, 0, {}}); }
    // A radio item chosen by its text; nothing when the text is none of the items.
    template <size_t N>
    int choose(TuningControl control, std::string_view value, const std::array<std::string_view, N>& items) {
        // On -1 no step is added, and the -1 is returned so the caller can keep its previous
        // value.
        const int i = itemOf(value, items);
        if (i >= 0)
            item(control, i);
        return i;
    }
    // Moves the vector out and leaves the list empty; each configure function calls it once, at
    // its end.
    TuningSteps take() { return std::move(steps_); }

private:
    TuningSteps steps_;
};

// The 22 kHz tone: "Off", or a supply that is off, selects off; then "On" and "TS".
void chooseTone(StepList& steps, std::string_view value, int lnbItem) {
    // The two tests are independent. With lnbItem 0 and value "On", an "off" step is followed by
    // an "on" step, so the later one is applied last. An unknown text with the supply on adds
    // nothing.
    if (value == "Off" || lnbItem == 0)
        steps.item(TuningControl::Rg22kHz, 0);
    if (value == "On")
        steps.item(TuningControl::Rg22kHz, 1);
    else if (value == "TS")
        steps.item(TuningControl::Rg22kHz, 2);
}

// Frequency and LNB offset, then the frequency handler; symbol rate, then its handler.
void chooseTuning(StepList& steps, std::string_view frequency, std::string_view offset, std::string_view symbolRate) {
    // Each edit is set only when its text parses within its digit count, but both handler steps
    // are always added. With frequency "abc", the frequency handler still runs on whatever the
    // edit already holds.
    if (const auto f = ParseEditNumber(frequency, 8))
        steps.text(TuningControl::mskFrequency, formatted("%.8d", *f));
    if (const auto o = ParseEditNumber(offset, 8))
        steps.text(TuningControl::MskLNBOffset, formatted("%.8d", *o));
    steps.run(TuningControl::mskFrequencyChange);
    if (const auto s = ParseEditNumber(symbolRate, 5))
        steps.text(TuningControl::mskSymbolRate, formatted("%.5d", *s));
    steps.run(TuningControl::mskSymbolRateChange);
}

// The DVB mode group is first set to no item, so that its handler runs even unchanged.
int chooseDvbMode(StepList& steps, std::string_view value) {
    const int i = itemOf(value, DvbModeItems);
    if (i >= 0) {
        steps.item(TuningControl::DVBmodeRg, -1);
        steps.item(TuningControl::DVBmodeRg, i);
    }
    return i;
}

// Number of fields listed for a header; Unknown gives 0, so such a message is accepted but lists
// nothing.
size_t layoutFields(MessageHeader header) {
    switch (header) {
    case MessageHeader::Global: return GlobalFieldCount;
    case MessageHeader::Solo: return SoloFieldCount;
    case MessageHeader::Complet: return CompletFieldCount;
    case MessageHeader::Unknown: break;
    }
    return 0;
}

}  // namespace

MessageHeader HeaderOf(std::string_view field) {
    if (field == GlobalHeader)
        return MessageHeader::Global;
    if (field == SoloHeader)
        return MessageHeader::Solo;
    if (field == CompletHeader)
        return MessageHeader::Complet;
    return MessageHeader::Unknown;
}

// Non-empty pieces fill the fields in order and empty ones are skipped, so later fields shift:
// "H,a,,b" gives H, a, b and a count of 3, not an empty third field. Clearing first keeps values
// from a previous split out of a shorter message.
size_t SplitFields(std::string_view text, char separator, MessageFields& fields) {
    for (auto& field : fields)
        field.clear();
    size_t count = 0;
    // Stops after 37 fields or when the text runs out; a trailing separator leaves an empty rest
    // and ends the loop.
    while (!text.empty() && count < fields.size()) {
        const size_t end = text.find(separator);
        const std::string_view piece = text.substr(0, end);
        if (!piece.empty())
            fields[count++] = std::string(piece);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return count;
}

std::string_view FieldValue(std::string_view field) {
    const size_t equals = field.find('=');
    // Only the first "=" splits: "k=a=b" gives "a=b", and "k=" gives an empty value.
    return equals == std::string_view::npos ? field : field.substr(equals + 1);
}

std::optional<int> ParseInteger(std::string_view text) {
    // std::from_chars accepts a leading '-' but not a '+', so a '+' is removed here. "+-5" would
    // then parse as negative, so it is refused. A lone "+" leaves empty text, which from_chars
    // rejects.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value beyond int gives an error code, and any unparsed trailing character, as in "12x" or
    // "1 ", fails the end test.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int> ParseEditNumber(std::string_view text, int digits) {
    const std::optional<int> value = ParseInteger(text);
    // The limit is 10^digits: digits 5 gives 100000, so "99999" is accepted while "100000" and
    // "-1" are refused.
    int64_t limit = 1;
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    if (!value || *value < 0 || *value >= limit)
        return std::nullopt;
    return value;
}

Reception ReceiveMessage(std::string_view datagram, int searchMode) {
    Reception r;
    r.fieldCount = SplitFields(datagram, ',', r.fields);
    // Field 0 is empty when the datagram is empty or holds only separators, which gives Unknown.
    r.header = HeaderOf(r.fields[0]);
    // Solo needs SearchSoloFec and Complet needs SearchComplet; Global and Unknown pass in any
    // mode. A refused message keeps the default verdict Ignored.
    if ((r.header == MessageHeader::Solo && searchMode != SearchSoloFec) ||
        (r.header == MessageHeader::Complet && searchMode != SearchComplet))
        return r;  // Ignored
    // Listed by its layout, the missing fields empty; a header none of the three is armed
    // unlisted, and applied as a global message.
    r.verdict = Reception::Accepted;
    // Only a Global message asks for blind mode first.
    r.selectBlind = r.header == MessageHeader::Global;
    // Global lists fields 0 to 10, Solo 0 to 19 and Complet all 37, whatever fieldCount is.
    r.listLines.assign(r.fields.begin(), r.fields.begin() + static_cast<std::ptrdiff_t>(layoutFields(r.header)));
    return r;
}

void ArmMessage(MessageInbox& inbox, std::string_view datagram, const Reception& reception) {
    // Replaces any earlier message, pending or not; only the fields of reception are used.
    inbox.LastMessageText = std::string(datagram);
    inbox.MessageFields = reception.fields;
    inbox.MessagePending = true;
}

// Field positions: 1 frequency, 2 LNB offset, 3 Doppler, 4 symbol rate, 5 wide scan, 6 low rate
// check, 7 DVB mode, 8 socket, 9 LNB supply, 10 tone.
TuningSteps ConfigureGlobalStation(const MessageFields& fields, const LnbSupplyState& lnb) {
    std::array<std::string_view, GlobalFieldCount> v;
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = FieldValue(fields[i]);
    StepList steps;
    if (v[0] != GlobalHeader)
        steps.text(TuningControl::Memo1, "not Global message");
    steps.choose(TuningControl::FplugChoiceRg, v[8], SocketItems);
    // The tone uses the supply item the window will end with: the message's item when it sets one,
    // else the current item. A disabled group gets no LNB step and keeps its current item.
    int lnbItem = lnb.RgLNBItem;
    if (lnb.RgLNBEnabled) {
        const int chosen = steps.choose(TuningControl::RgLNB, v[9], LnbItems);
        if (chosen >= 0)
            lnbItem = chosen;
    }
    chooseTone(steps, v[10], lnbItem);
    chooseDvbMode(steps, v[7]);
    // Checkboxes always get a step: item 1 only for exactly "yes" (Doppler also "1"), and item 0
    // for any other text, empty included.
    steps.item(TuningControl::WideSRScan, v[5] == "yes");
    steps.item(TuningControl::LowSRcheck, v[6] == "yes");
    steps.item(TuningControl::DopplerCheckbox, v[3] == "yes" || v[3] == "1");
    chooseTuning(steps, v[1], v[2], v[4]);
    steps.text(TuningControl::MemoStation, "***  message applied  ***");
    return steps.take();
}

// Field positions: 2 program, 3 frequency, 4 offset, 6 symbol rate, 7 DVB mode, 9 FEC, 12 socket,
// 13 LNB, 14 tone, 15 and 16 video and audio PIDs, 17 and 18 codecs, 19 format. The LNB group is
// chosen whatever lnb.RgLNBEnabled says.
TuningSteps ConfigureSoloStation(const MessageFields& fields, const LnbSupplyState& lnb) {
    std::array<std::string_view, SoloFieldCount> v;
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = FieldValue(fields[i]);
    StepList steps;
    if (v[0] != SoloHeader)
        steps.text(TuningControl::Memo1, "not Solo message");
    steps.choose(TuningControl::FplugChoiceRg, v[12], SocketItems);
    int lnbItem = lnb.RgLNBItem;
    const int chosen = steps.choose(TuningControl::RgLNB, v[13], LnbItems);
    if (chosen >= 0)
        lnbItem = chosen;
    chooseTone(steps, v[14], lnbItem);
    // DVB mode gets steps only for DVB-S (0) or DVB-S2 (1), so "Auto" adds none; FEC is set only
    // for DVB-S.
    const int mode = itemOf(v[7], DvbModeItems);
    if (mode == 0 || mode == 1)
        chooseDvbMode(steps, v[7]);
    if (mode == 0)
        steps.choose(TuningControl::FecSQPSKrg, v[9], FecItems);
    const auto videoPid = ParseEditNumber(v[15], 5);
    const auto audioPid = ParseEditNumber(v[16], 5);
    // Both PIDs must parse within five digits and neither may equal 0xFFFF after the cast; among 0
    // to 99999 only 65535 does. Otherwise no PID, codec or handler step is added.
    if (videoPid && audioPid && static_cast<uint16_t>(*videoPid) != 0xFFFF &&
        static_cast<uint16_t>(*audioPid) != 0xFFFF) {
        steps.item(TuningControl::AutoPIDbtn, 0);
        steps.text(TuningControl::mskVideoPid, formatted("%.5d", *videoPid));
        steps.text(TuningControl::mskAudioPid, formatted("%.5d", *audioPid));
        steps.choose(TuningControl::ChoixCodecVideo, v[17], VideoCodecItems);
        steps.choose(TuningControl::ChoixCodecAudio, v[18], AudioCodecItems);
        steps.run(TuningControl::mskPidChange);
    }
    // "auto" or "Auto" gives item 3, which the three-text table cannot yield.
    if (v[19] == "auto" || v[19] == "Auto")
        steps.item(TuningControl::RgFormat, 3);
    else
        steps.choose(TuningControl::RgFormat, v[19], std::array<std::string_view, 3>{"4/3", "16/9", "1/1"});
    // The program text is set even when the field is empty.
    steps.text(TuningControl::ProgramRcvTxt, std::string(v[2]));
    chooseTuning(steps, v[3], v[4], v[6]);
    steps.text(TuningControl::MemoStation, "***  message sent  ***");
    return steps.take();
}

std::optional<TuningSteps> ApplyPendingMessage(MessageInbox& inbox, const LnbSupplyState& lnb) {
    if (!inbox.MessagePending)
        return std::nullopt;
    inbox.MessagePending = false;
    // The flag is cleared before building, so a second call returns nothing until another message
    // is armed. The fields are read by the global layout whatever header they carry.
    return ConfigureGlobalStation(inbox.MessageFields, lnb);
}

}  // namespace reports
