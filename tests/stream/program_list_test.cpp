// The program list from the parsed PSI: the first video and audio stream of each PMT, the
// lines printed, the six assigned behind the program buttons, a program's choice, and the
// presets' button captions.

#include "stream/program_list.h"
#include "stream/ts_builder.h"

#include <gtest/gtest.h>

using stream::PsiParser;

namespace {

// One program as the PAT lists it. Its PMT streams are given as stream type, PID and descriptor
// bytes.
struct Program {
    uint16_t number;
    uint16_t pmtPid;
    std::vector<tsb::Es> streams;
};

// Feeds the PAT first, then each program's PMT on its own PID with PCR PID 0x1FF, then the SDT on
// PID 0x11 if services are given. The PAT must come first because the parser skips a PMT on a PID
// no PAT has announced.
std::unique_ptr<PsiParser> parsed(const std::vector<Program>& programs, const std::vector<tsb::Service>& services = {}) {
    auto psi = std::make_unique<PsiParser>();
    const auto feed = [&psi](uint16_t pid, const tsb::Bytes& section) {
        for (const tsb::Packet& p : tsb::packets(pid, section))
            psi->DispatchTsPacket(p.data());
    };
    std::vector<std::pair<uint16_t, uint16_t>> pat;
    for (const Program& p : programs)
        pat.emplace_back(p.number, p.pmtPid);
    feed(0, tsb::pat(pat));
    for (const Program& p : programs)
        feed(p.pmtPid, tsb::pmt(p.number, 0x1FF, p.streams));
    if (!services.empty())
        feed(0x11, tsb::sdt(services));
    return psi;
}

}  // namespace

// Stream type 0x06 without descriptors is neither video nor audio. The 0x1B stream at 0x101 is
// taken as video, ahead of the 0x02 stream that comes later, and AC-3 at 0x104 is taken as audio,
// ahead of 0x03 at 0x102.
TEST(ProgramList, FirstStreamOfEachKindInPmtOrder) {
    // AC-3 before MPEG audio: the AC-3 stream is the program's audio.
    const auto psi = parsed({{1, 0x100, {{0x06, 0x300, {}}, {0x1B, 0x101, {}}, {0x81, 0x104, {}}, {0x03, 0x102, {}},
                                         {0x02, 0x103, {}}}}});
    const auto list = stream::listPrograms(*psi);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].videoPid, 0x101);
    EXPECT_EQ(list[0].videoCodec, "H264");
    EXPECT_EQ(list[0].audioPid, 0x104);
    EXPECT_EQ(list[0].audioCodec, "AC3");
    EXPECT_EQ(list[0].name, "Station1");  // no SDT: "Station" + j
    EXPECT_EQ(list[0].provider, "?");
}

// Program 2's video is type 0x02 and the others' are 0x1B. Program 8 carries only 0x0F audio, and
// program 1 also gets 0x04 audio at 0x301.
TEST(ProgramList, LinesAndSlots) {
    std::vector<Program> programs;
    // Seven programs with video, one with audio only.
    for (uint16_t n = 1; n <= 7; ++n)
        programs.push_back({n, uint16_t(0x100 + n), {{n == 2 ? uint8_t(0x02) : uint8_t(0x1B), uint16_t(0x200 + n), {}}}});
    programs.push_back({8, 0x108, {{0x0F, 0x208, {}}}});
    programs[0].streams.push_back({0x04, 0x301, {}});
    const auto psi = parsed(programs, {{1, tsb::serviceDescriptor(1, "Prov", "A very long name")},
                                       {8, tsb::serviceDescriptor(2, "Radio", "Tunes")}});
    ASSERT_TRUE(psi->SdtDone());
    const auto list = stream::listPrograms(*psi);
    ASSERT_EQ(list.size(), 8u);

    const QStringList english = stream::programListLines(list, false);
    EXPECT_EQ(english[0], "number of programs found: 8");
    EXPECT_EQ(stream::programListLines(list, true)[0], QString::fromUtf8("nombre de programmes trouvés: 8"));
    // After the count line, each program's block opens with 30 dashes. The PIDs are printed in
    // decimal: PMT 0x101 as 257, PCR 0x1FF as 511, video 0x201 as 513, audio 0x301 as 769.
    const QStringList first = english.mid(1, 11);
    EXPECT_EQ(first, (QStringList{QString(30, '-'), "Program1: A very long name", "Provider : Prov",
                                  "Service Number: 1", "Type of Service : " + list[0].type, "PMt Pid : 257",
                                  "Pcr Pid : 511", "Video Pid : 513", "Video Codec : H264", "Audio Pid : 769",
                                  "Audio Codec : MPA"}));
    EXPECT_TRUE(english.contains("*** No Audio ***"));
    EXPECT_TRUE(english.contains("Program7: Station7"));
    // The audio-only program's block has no video lines and puts its provider line before the
    // service type.
    const qsizetype radio = english.indexOf("Program8: Tunes");
    ASSERT_GT(radio, 0);
    EXPECT_EQ(english.mid(radio + 1, 6), (QStringList{"Provider : Radio", "Type de service : " + list[7].type,
                                                      "Service Number: 8", "PMt Pid : 264", "Audio Pid : 520",
                                                      "Audio Codec : AAC"}));

    // Six assigned for the programs with video; the seventh takes none, the radio neither.
    const auto assigned = stream::assignProgramSlots(list);
    // Only the first six programs with video get a slot, so program 7 and the radio are left out.
    ASSERT_EQ(assigned.size(), 6u);
    // The caption is the service name cut to ten characters.
    EXPECT_EQ(assigned[0].caption, "A very lon");
    EXPECT_EQ(assigned[0].program.AudioPid, "769");
    // Program 2 has no audio, so its slot gets its PMT PID, 0x102, written as 258.
    EXPECT_EQ(assigned[1].program.AudioPid, "258");  // no audio: the PMT PID
    EXPECT_EQ(assigned[1].program.VideoCodec, "Mpeg2");
    EXPECT_EQ(assigned[5].program.Name, "Station6");
}

TEST(ProgramList, ChoosingASlot) {
    // Slot fields in order: name, video PID, audio PID, video codec, audio codec and provider, all
    // held as text.
    const stream::TProgramSlot slot{"Fifteen chars..", "00256", "257", "H264", "AAC", "A provider of length 22"};
    const stream::ProgramChoice one = stream::programChoice(slot, 1);
    EXPECT_EQ(one.programText, "Fifteen chars..");
    // The cuts depend on the slot: slot 1 keeps 15 characters of the name and 17 of the provider,
    // and slot 2 keeps 12 and 18.
    EXPECT_EQ(one.providerText, "A provider of len");
    EXPECT_EQ(one.videoPid, 256);
    EXPECT_EQ(one.audioPid, 257);
    EXPECT_EQ(one.videoItem, 1);
    EXPECT_EQ(one.audioItem, 1);
    EXPECT_EQ(one.codecText, "SH264 + AAC");
    const stream::ProgramChoice two = stream::programChoice(slot, 2);
    EXPECT_EQ(two.programText, "Fifteen char");
    EXPECT_EQ(two.providerText, "A provider of leng");

    // An empty name becomes "Station" plus the slot number. The video PID "x" does not parse, so
    // there is no video PID and the video item is 0. An empty audio codec reads as MPA, and an
    // empty provider as dashes.
    const stream::ProgramChoice empty = stream::programChoice({"", "x", "257", "Mpeg2", "", ""}, 4);
    EXPECT_EQ(empty.programText, "Station4");
    EXPECT_EQ(empty.providerText, "- - - - - ");
    EXPECT_FALSE(empty.videoPid);
    EXPECT_EQ(empty.audioCodec, "MPA");
    EXPECT_EQ(empty.videoItem, 0);
}

TEST(ProgramList, PidsColoursAndPresetCaptions) {
    EXPECT_EQ(stream::pidOfText("00256"), 256);
    EXPECT_EQ(stream::pidOfText("65535"), 65535);
    EXPECT_FALSE(stream::pidOfText("70000"));  // would wrap into a PID
    EXPECT_FALSE(stream::pidOfText(""));
    EXPECT_FALSE(stream::pidOfText("12a"));
    // pidDigits pads to five digits, so that pidOfText reads the text back. presetCaption cuts at
    // '@', or else at ten characters.
    EXPECT_EQ(stream::pidDigits(256), "00256");
    EXPECT_EQ(stream::programButtonColour("Mpeg2"), 0xF0CAA6u);
    EXPECT_EQ(stream::programButtonColour("H264"), 0xC0DCC0u);
    EXPECT_EQ(stream::programButtonColour("H265"), 0x008000u);
    EXPECT_EQ(stream::presetCaption("ABCDEF@anything"), "ABCDEF");
    EXPECT_EQ(stream::presetCaption("SixteenCharsLong"), "SixteenCha");
}
