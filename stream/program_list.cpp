/*
 * Turns the PSI parser's decoded PAT, PMT and SDT data into a list of programs, then into what the
 * interface shows. That covers the printed lines, up to six program slots with captions and button
 * colours, and the texts, PIDs and list indexes of a chosen slot. The output of listPrograms feeds
 * both programListLines and assignProgramSlots. programChoice later works from a TProgramSlot
 * alone and reads its PID texts back with pidOfText. The stream-type table here decides which PMT
 * streams count as video or audio.
 */
#include "stream/program_list.h"

namespace stream {

namespace {

// Drops the characters FilterPrintableChars rejects before the text becomes a QString, so names
// and providers carry no control bytes or characters of the 0x7F..0x178 range.
QString filtered(std::string_view text) { return QString::fromStdString(FilterPrintableChars(text)); }

}  // namespace

// Each known stream type maps to video or audio with a short codec label. Any other type returns
// the default, with neither flag set and an empty label, so listPrograms skips it. That includes
// type 0, which DecodePmt gives subtitle streams.
StreamCodec codecOfStreamType(uint8_t streamType) {
    switch (streamType) {
    case 0x01: return {true, false, "Mpeg1"};
    case 0x02: return {true, false, "Mpeg2"};
    case 0x1B: return {true, false, "H264"};
    case 0x24: return {true, false, "H265"};
    case 0x03:
    case 0x04: return {false, true, "MPA"};
    case 0x0F:
    case 0x11: return {false, true, "AAC"};
    case 0x81:
    case 0x87: return {false, true, "AC3"};
    default: return {};
    }
}

std::vector<ListedProgram> listPrograms(const PsiParser& psi) {
    std::vector<ListedProgram> list;
    // j counts every program number from 1, with or without a PMT, so the fallback name follows
    // the position: the third program without an SDT name becomes "Station3".
    int j = 0;
    for (const uint16_t number : psi.ProgramNumbers()) {
        ++j;
        ListedProgram p;
        p.number = number;
        p.pmtPid = psi.ProgramPmtPid(number);
        // A program whose PMT has not been taken keeps its null-PID defaults, and both found flags
        // stay false.
        if (const PmtRecord* pmt = psi.CurrentPmt(p.pmtPid)) {
            p.pcrPid = pmt->pcrPid;
            for (const PmtStream& s : pmt->streams) {
                const StreamCodec c = codecOfStreamType(s.streamType);
                // Only the first video stream and the first audio stream count; later ones of the
                // same kind are ignored.
                if (c.video && !p.videoFound) {
                    p.videoFound = true;
                    p.videoPid = s.elementaryPid;
                    p.videoCodec = QLatin1String(c.codec);
                } else if (c.audio && !p.audioFound) {
                    p.audioFound = true;
                    p.audioPid = s.elementaryPid;
                    p.audioCodec = QLatin1String(c.codec);
                }
            }
        }
        // Services are looked up by program number. Once the SDT is decoded, a missing service
        // leaves name, provider and type empty instead of "?", and the name still falls back to
        // "Station" + j below.
        const ServiceTexts* service = psi.SdtDone() ? psi.Service(number) : nullptr;
        if (psi.SdtDone()) {
            p.name = service ? filtered(service->name) : QString();
            p.provider = service ? filtered(service->provider) : QString();
            p.type = service ? filtered(service->type) : QString();
        } else {
            p.provider = p.type = QStringLiteral("?");
        }
        if (p.name.isEmpty())
            p.name = QStringLiteral("Station") + QString::number(j);
        list.push_back(std::move(p));
    }
    return list;
}

QStringList programListLines(const std::vector<ListedProgram>& programs, bool french) {
    QStringList out;
    // Only this count line depends on `french`; every other label is the same in both cases.
    out << (french ? QStringLiteral("nombre de programmes trouvés: ") : QStringLiteral("number of programs found: ")) +
               QString::number(programs.size());
    int j = 0;
    for (const ListedProgram& p : programs) {
        ++j;
        out << QString(30, QLatin1Char('-'));
        out << QStringLiteral("Program%1: %2").arg(j).arg(p.name);
        out << QStringLiteral("Provider : ") + p.provider;
        // Programs with video print the full block and skip the shorter one below. Other programs
        // print type, number and PMT PID, and print their audio lines only when audio was found.
        if (p.videoFound) {
            out << QStringLiteral("Service Number: ") + QString::number(p.number);
            out << QStringLiteral("Type of Service : ") + p.type;
            out << QStringLiteral("PMt Pid : ") + QString::number(p.pmtPid);
            out << QStringLiteral("Pcr Pid : ") + QString::number(p.pcrPid);
            out << QStringLiteral("Video Pid : ") + QString::number(p.videoPid);
            out << QStringLiteral("Video Codec : ") + p.videoCodec;
            if (p.audioFound) {
                out << QStringLiteral("Audio Pid : ") + QString::number(p.audioPid);
                out << QStringLiteral("Audio Codec : ") + p.audioCodec;
            } else {
                out << QStringLiteral("*** No Audio ***");
            }
            continue;
        }
        out << QStringLiteral("Type de service : ") + p.type;
        out << QStringLiteral("Service Number: ") + QString::number(p.number);
        out << QStringLiteral("PMt Pid : ") + QString::number(p.pmtPid);
        if (p.audioFound) {
            out << QStringLiteral("Audio Pid : ") + QString::number(p.audioPid);
            out << QStringLiteral("Audio Codec : ") + p.audioCodec;
        }
    }
    return out;
}

// Slot indexes come from the output size, so they stay contiguous when programs without video are
// skipped: programs [radio, TV1, TV2] give TV1 slot 0 and TV2 slot 1. The seventh program with
// video, and any after it, get no slot.
std::vector<SlotAssignment> assignProgramSlots(const std::vector<ListedProgram>& programs) {
    std::vector<SlotAssignment> out;
    for (const ListedProgram& p : programs) {
        if (!p.videoFound)
            continue;
        if (int(out.size()) == ProgramSlotCount)
            break;
        // Without audio, the slot's audio-PID text holds the PMT PID instead.
        TProgramSlot slot{p.name,
                          QString::number(p.videoPid),
                          QString::number(p.audioFound ? p.audioPid : p.pmtPid),
                          p.videoCodec,
                          p.audioCodec,
                          p.provider};
        out.push_back({int(out.size()), slot, p.name.left(10)});
    }
    return out;
}

// Any codec other than Mpeg2 or H264, including an empty one, gets the last colour.
uint32_t programButtonColour(const QString& videoCodec) {
    if (videoCodec == QLatin1String("Mpeg2"))
        return 0xF0CAA6;  // sky blue
    if (videoCodec == QLatin1String("H264"))
        return 0xC0DCC0;  // money green
    return 0x008000;      // green
}

// "Arte@12" gives "Arte", and a text starting with "@" gives an empty caption; a text without "@"
// is cut to 10 characters.
QString presetCaption(const QString& program) {
    const qsizetype at = program.indexOf(QLatin1Char('@'));
    return at >= 0 ? program.left(at) : program.left(10);
}

std::optional<uint16_t> pidOfText(const QString& text) {
    // A number beyond 16 bits is no PID (it would wrap into one).
    const std::string s = text.toStdString();
    // Leading spaces are skipped. A sign, a trailing space or any other non-digit rejects the
    // whole text, as does an empty or all-space one.
    if (s.empty())
        return std::nullopt;
    int64_t v = 0;
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i == s.size())
        return std::nullopt;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // Checking after every digit keeps v bounded: "65535" passes, "65536" fails at its last
        // digit, and leading zeros are accepted.
        if (v > 0xFFFF)
            return std::nullopt;
    }
    return uint16_t(v);
}

// Zero-padded to five digits: PID 100 gives "00100" and 8191 gives "08191".
QString pidDigits(uint16_t pid) { return QString::asprintf("%.5d", int(pid)); }

ProgramChoice programChoice(const TProgramSlot& slot, int k) {
    ProgramChoice c;
    // Slot 1 shows up to 17 characters of both name and provider; the other slots show 12 of the
    // name and 18 of the provider.
    const int nameChars = k == 1 ? 17 : 12;
    const int providerChars = k == 1 ? 17 : 18;
    c.programText = slot.Name.isEmpty() ? QStringLiteral("Station") + QString::number(k) : slot.Name.left(nameChars);
    c.providerText = slot.Provider.isEmpty() ? QStringLiteral("- - - - - ") : slot.Provider.left(providerChars);
    const auto video = pidOfText(slot.VideoPid);
    const auto audio = pidOfText(slot.AudioPid);
    // The PIDs are set only as a pair, so one unreadable PID text leaves both empty.
    if (video && audio) {
        c.videoPid = video;
        c.audioPid = audio;
    }
    c.videoCodec = slot.VideoCodec.left(5);
    c.audioCodec = slot.AudioCodec.left(3);
    // AAC gives item 1 and AC3 item 2. Anything else, an empty codec included, gives item 0 and is
    // renamed MPA.
    c.audioItem = c.audioCodec == QLatin1String("AAC") ? 1 : c.audioCodec == QLatin1String("AC3") ? 2 : 0;
    if (c.audioItem == 0)
        c.audioCodec = QStringLiteral("MPA");
    // codecText uses the slot's own audio text, not the MPA replacement, so an empty audio codec
    // yields "S" + video + " + " with nothing after it.
    c.codecText = QStringLiteral("S") + c.videoCodec + QStringLiteral(" + ") + slot.AudioCodec.left(3);
    const QString v4 = c.videoCodec.left(4);
    // Comparing four characters lets "H264" and "H265" through; "Mpeg1", "Mpeg2" and unknown
    // codecs give item 0.
    c.videoItem = v4 == QLatin1String("H264") ? 1 : v4 == QLatin1String("H265") ? 2 : 0;
    return c;
}

}  // namespace stream
