#pragma once
// The program list: the parsed PSI tables turned into what the operator chooses from. Each
// program of the list with its PIDs and codecs, the lines printed for it, and the six program
// slots behind the program buttons.

#include "stream/psi_parser.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace stream {

inline constexpr int ProgramSlotCount = 6;

// The program behind a program button. Provider is "init" for a preset of the settings file.
struct TProgramSlot {
    QString Name, VideoPid, AudioPid, VideoCodec, AudioCodec, Provider;
};
using ProgramSlots = std::array<TProgramSlot, ProgramSlotCount>;

// The codec of a stream type; empty when the type is neither video nor audio of the table.
struct StreamCodec {
    bool video = false;
    bool audio = false;
    const char* codec = "";
};
StreamCodec codecOfStreamType(uint8_t streamType);

// One program of the PMTs taken, in the order of arrival.
struct ListedProgram {
    uint16_t number = 0;
    uint16_t pmtPid = 0;
    uint16_t pcrPid = NullPid;
    uint16_t videoPid = NullPid;  // the first video stream, 0x1FFF when none
    uint16_t audioPid = NullPid;  // the first audio stream, 0x1FFF when none
    QString videoCodec, audioCodec;
    bool videoFound = false;
    bool audioFound = false;
    // Filtered texts: the service name ("Station" + j when it has none), provider and type;
    // "?" for provider and type while the SDT is not decoded.
    QString name, provider, type;
};
std::vector<ListedProgram> listPrograms(const PsiParser& psi);

// The lines printed into Memo2: the count, then each program after a dashed line.
QStringList programListLines(const std::vector<ListedProgram>& programs, bool french);

// The slots the programs with video take (up to six, in order), with their buttons' captions.
struct SlotAssignment {
    int slot;  // 0..5
    TProgramSlot program;
    QString caption;  // the first 10 characters of the name
};
std::vector<SlotAssignment> assignProgramSlots(const std::vector<ListedProgram>& programs);

// The end colour of a program button (TColor) for a video codec.
uint32_t programButtonColour(const QString& videoCodec);

// The caption of a preset's button: the Program text up to its first "@", else its first 10
// characters.
QString presetCaption(const QString& program);

// What choosing slot k (1..6) shows and plays.
struct ProgramChoice {
    QString programText;   // ProgramRcvTxt
    QString providerText;  // ProviderTxt
    std::optional<uint16_t> videoPid, audioPid;  // both set when both parse
    QString videoCodec, audioCodec, codecText;
    int videoItem = 0;
    int audioItem = 0;
};
ProgramChoice programChoice(const TProgramSlot& slot, int k);

// A PID edit's text: the PID when it is a whole number.
std::optional<uint16_t> pidOfText(const QString& text);
QString pidDigits(uint16_t pid);

}  // namespace stream
