#pragma once
// Remote tuning messages: comma-separated text datagrams that another station multicasts.
// They are split into fields, listed and armed; applying one turns it into the control
// settings an operator would make, in order, each of which runs its control's handler.
// Plain C++ (no Qt): the window carries the steps into its controls.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reports {

constexpr size_t MessageFieldCount = 37;
using MessageFields = std::array<std::string, MessageFieldCount>;

// Fields of a message's layout, by its header (a message with fewer has the rest empty).
constexpr size_t GlobalFieldCount = 11;
constexpr size_t SoloFieldCount = 20;
constexpr size_t CompletFieldCount = 37;

// Items of the "Select mode" group.
enum SearchModeItem { SearchBlind = 0, SearchSoloFec = 1, SearchComplet = 2 };

enum class MessageHeader { Global, Solo, Complet, Unknown };
MessageHeader HeaderOf(std::string_view field);

// Empties all fields, then splits text on separator: empty pieces are dropped, pieces
// beyond the 37 fields are ignored. Returns the number of fields taken.
size_t SplitFields(std::string_view text, char separator, MessageFields& fields);

// The text after the first "=" of a field, or the whole field without one.
std::string_view FieldValue(std::string_view field);

// A whole decimal text with an optional sign that fits 32 bits.
std::optional<int> ParseInteger(std::string_view text);
// A whole decimal number that an edit of `digits` digits holds: 0 to 10^digits - 1. A negative
// or larger number is a wrong value.
std::optional<int> ParseEditNumber(std::string_view text, int digits);

// What a datagram gives.
struct Reception {
    enum Verdict {
        Accepted,  // armed, and listed by its layout (a header none of the three: not listed)
        Ignored,   // a solo or complet message outside its mode: nothing at all
    };
    Verdict verdict = Ignored;
    MessageHeader header = MessageHeader::Unknown;
    MessageFields fields{};
    size_t fieldCount = 0;
    bool selectBlind = false;            // set "Select mode" to "blind" before listing
    std::vector<std::string> listLines;  // lines for MemoStation
};

// One datagram in the search mode now chosen.
Reception ReceiveMessage(std::string_view datagram, int searchMode);

// The last message and whether it waits to be applied.
struct MessageInbox {
    reports::MessageFields MessageFields{};
    std::string LastMessageText;
    bool MessagePending = false;
};

// The controls the appliers set.
enum class TuningControl {
    FplugChoiceRg,        // item: 0 socket A, 1 socket B
    RgLNB,                // item: 0 off, 1 13 V, 2 18 V
    Rg22kHz,              // item: 0 off, 1 on, 2 TS
    DVBmodeRg,            // item: -1 no item, 0 DVB-S, 1 DVB-S2, 2 Auto
    FecSQPSKrg,           // item: 0 All, 1/2, 2/3, 3/4, 5/6, 6/7, 7/8
    WideSRScan,           // item: 0 cleared, 1 checked
    LowSRcheck,           // item: 0 cleared, 1 checked
    DopplerCheckbox,      // item: 0 cleared, 1 checked
    mskFrequency,         // text
    MskLNBOffset,         // text
    mskFrequencyChange,   // run the handler
    mskSymbolRate,        // text
    mskSymbolRateChange,  // run the handler
    AutoPIDbtn,           // item 0: automatic PID detection off
    mskVideoPid,          // text
    mskAudioPid,          // text
    ChoixCodecVideo,      // item: 0 Mpeg2, 1 H264, 2 H265
    ChoixCodecAudio,      // item: 0 MPA, 1 AAC, 2 AC3
    mskPidChange,         // run the handler
    RgFormat,             // item: 0 4/3, 1 16/9, 2 1/1, 3 auto
    ProgramRcvTxt,        // text
    Memo1,                // text: a log line
    MemoStation,          // text: a list line
};

struct TuningStep {
    TuningControl control;
    int item = 0;
    std::string text;
    bool operator==(const TuningStep&) const = default;
};
using TuningSteps = std::vector<TuningStep>;

// The LNB supply group as the window has it before applying.
struct LnbSupplyState {
    bool RgLNBEnabled = true;
    int RgLNBItem = 0;
};

// ConfigureGlobalStation: the fields by the global layout; a message of another header logs
// "not Global message" and is applied all the same. A missing field is empty; a field with a
// wrong value (none of the listed texts, a number an edit does not hold) changes nothing.
TuningSteps ConfigureGlobalStation(const MessageFields& fields, const LnbSupplyState& lnb);
// ConfigureSoloStation: the fields by the solo layout (a received solo message or a station
// record, whose field 0 is the NIM type: "not Solo message" is logged and it goes on).
TuningSteps ConfigureSoloStation(const MessageFields& fields, const LnbSupplyState& lnb);

// ConfigStationBtnClick ("Apply", or the 500 ms timer with "auto"): the steps of the pending
// message; nothing when none is pending. Applying clears the pending flag (the timer stops).
std::optional<TuningSteps> ApplyPendingMessage(MessageInbox& inbox, const LnbSupplyState& lnb);

// The datagram taken into the inbox: the fields replace the last ones and the message waits.
void ArmMessage(MessageInbox& inbox, std::string_view datagram, const Reception& reception);

}  // namespace reports
