// The PID selector in front of the playback graph: what it passes, and the PAT and PMT of
// its own that declare the chosen PIDs with the chosen codecs.

#include "stream/crc32_mpeg2.h"
#include "stream/pid_selector.h"
#include "stream/psi_section.h"
#include "stream/ts_file_feeder.h"

#include "stream/test_data.h"
#include "stream/ts_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

using stream::AudioCodecKind;
using stream::PidSelector;
using stream::VideoCodecKind;

namespace {

tsb::Packet payloadPacket(uint16_t pid, uint8_t cc = 0, uint8_t fill = 0xAB) {
    tsb::Packet p;
    p.fill(fill);
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>(pid >> 8);
    p[2] = static_cast<uint8_t>(pid & 0xFF);
    p[3] = static_cast<uint8_t>(0x10 | (cc & 0x0F));
    return p;
}

std::vector<uint8_t> join(const std::vector<tsb::Packet>& packets) {
    std::vector<uint8_t> out;
    for (const auto& p : packets)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int pidOf(const uint8_t* p) { return ((p[1] & 0x1F) << 8) | p[2]; }

// The section of a packet that holds one whole section (pointer field 0).
std::vector<uint8_t> sectionOf(const uint8_t* p) {
    const auto s = stream::SectionView::at(p + 5, 188 - 5);
    return s ? std::vector<uint8_t>(s->data(), s->data() + s->size()) : std::vector<uint8_t>{};
}

struct ParsedPmt {
    int pcrPid = -1;
    std::map<int, uint8_t> streams;  // PID -> stream type
    int version = -1;
};

ParsedPmt parsePmt(const std::vector<uint8_t>& bytes) {
    ParsedPmt pmt;
    const auto s = stream::SectionView::at(bytes.data(), bytes.size());
    if (!s || !s->holdsHeader())
        return pmt;
    pmt.version = s->version();
    pmt.pcrPid = s->pidAt(8);
    size_t i = 12 + s->lengthAt(10);
    while (i + 5 <= s->crcStart()) {
        pmt.streams[s->pidAt(i + 1)] = bytes[i];
        i += 5 + s->lengthAt(i + 3);
    }
    return pmt;
}

std::vector<uint8_t> run(PidSelector& selector, const std::vector<uint8_t>& input) {
    std::vector<uint8_t> out;
    selector.process(input.data(), input.size(), out);
    return out;
}

}  // namespace

TEST(PlaybackPidSelector, CodecNamesAndStreamTypes) {
    struct Row {
        const char* name;
        VideoCodecKind kind;
        uint8_t type;
    };
    for (const Row& r : {Row{"Mpeg1", VideoCodecKind::Mpeg1, 0x01}, Row{"MPEG2", VideoCodecKind::Mpeg2, 0x02},
                         Row{"h264", VideoCodecKind::H264, 0x1B}, Row{"H265", VideoCodecKind::H265, 0x24},
                         Row{"Mpeg", VideoCodecKind::None, 0x00}}) {
        EXPECT_EQ(stream::videoCodecFromName(r.name), r.kind) << r.name;
        EXPECT_EQ(stream::streamTypeOf(r.kind), r.type) << r.name;
    }
    struct ARow {
        const char* name;
        AudioCodecKind kind;
        uint8_t type;
    };
    for (const ARow& r : {ARow{"MPA", AudioCodecKind::Mpa, 0x03}, ARow{"aac", AudioCodecKind::Aac, 0x0F},
                          ARow{"AC3", AudioCodecKind::Ac3, 0x81}, ARow{"MP3", AudioCodecKind::None, 0x00}}) {
        EXPECT_EQ(stream::audioCodecFromName(r.name), r.kind) << r.name;
        EXPECT_EQ(stream::streamTypeOf(r.kind), r.type) << r.name;
    }
}

// Each codec pair: the PMT declares exactly the two PIDs with their stream types, the clock
// on the video PID; PAT and PMT sections carry good CRCs and point at each other.
TEST(PlaybackPidSelector, TablesDeclareTheChosenStreams) {
    for (auto video : {VideoCodecKind::Mpeg1, VideoCodecKind::Mpeg2, VideoCodecKind::H264, VideoCodecKind::H265}) {
        for (auto audio : {AudioCodecKind::Mpa, AudioCodecKind::Aac, AudioCodecKind::Ac3}) {
            PidSelector selector;
            selector.setCodecs(video, audio);
            selector.setPids(0x100, 0x101);
            const auto pat = selector.patPacket();
            const auto pmt = selector.pmtPacket();
            ASSERT_EQ(pidOf(pat.data()), 0);
            const auto patSection = sectionOf(pat.data());
            const auto pmtSection = sectionOf(pmt.data());
            EXPECT_EQ(stream::Crc32Mpeg2(patSection.data(), patSection.size()), 0u);
            EXPECT_EQ(stream::Crc32Mpeg2(pmtSection.data(), pmtSection.size()), 0u);
            EXPECT_EQ(patSection[0], 0x00);
            EXPECT_EQ(pmtSection[0], 0x02);
            // The PAT's one program points at the PMT's PID.
            EXPECT_EQ(((patSection[10] & 0x1F) << 8) | patSection[11], pidOf(pmt.data()));
            EXPECT_EQ(pidOf(pmt.data()), selector.pmtPid());
            const ParsedPmt parsed = parsePmt(pmtSection);
            EXPECT_EQ(parsed.pcrPid, 0x100);
            ASSERT_EQ(parsed.streams.size(), 2u);
            EXPECT_EQ(parsed.streams.at(0x100), stream::streamTypeOf(video));
            EXPECT_EQ(parsed.streams.at(0x101), stream::streamTypeOf(audio));
        }
    }
}

TEST(PlaybackPidSelector, PassesOnlyTheChosenPidsBehindItsTables) {
    PidSelector selector;
    selector.setCodecs(VideoCodecKind::H264, AudioCodecKind::Aac);
    selector.setPids(0x100, 0x101);
    std::vector<tsb::Packet> in;
    for (auto pid : {0x000, 0x100, 0x200, 0x101, 0x1FFF, 0x100})
        in.push_back(payloadPacket(static_cast<uint16_t>(pid)));
    const auto out = run(selector, join(in));
    ASSERT_EQ(out.size() % 188, 0u);
    std::vector<int> pids;
    for (size_t i = 0; i < out.size(); i += 188)
        pids.push_back(pidOf(out.data() + i));
    const int pmt = selector.pmtPid();
    EXPECT_EQ(pids, (std::vector<int>{0x000, pmt, 0x100, 0x101, 0x100}));
    // The passed packets are unchanged.
    EXPECT_TRUE(std::equal(in[1].begin(), in[1].end(), out.begin() + 2 * 188));
    const auto s = selector.stats();
    EXPECT_EQ(s.inputPackets, 6u);
    EXPECT_EQ(s.videoPackets, 2u);
    EXPECT_EQ(s.audioPackets, 1u);
    EXPECT_EQ(s.tablePackets, 2u);
}

TEST(PlaybackPidSelector, RepeatsTablesAndBumpsTheVersionOnAChange) {
    PidSelector selector;
    selector.setCodecs(VideoCodecKind::Mpeg2, AudioCodecKind::Mpa);
    selector.setPids(0x100, 0x101);
    std::vector<tsb::Packet> in(PidSelector::TableInterval * 2, payloadPacket(0x300));
    auto out = run(selector, join(in));
    // Tables at the start and after every TableInterval input packets; nothing else passes.
    EXPECT_EQ(out.size() / 188, 2u * 2u);
    const int first = parsePmt(sectionOf(out.data() + 188)).version;

    selector.setPids(0x100, stream::NoPid);
    out = run(selector, join({payloadPacket(0x101)}));
    ASSERT_EQ(out.size() / 188, 2u);  // new tables, the old audio PID no longer passes
    const ParsedPmt pmt = parsePmt(sectionOf(out.data() + 188));
    EXPECT_EQ(pmt.version, (first + 1) & 0x1F);
    EXPECT_EQ(pmt.streams.size(), 1u);  // audio unmapped: not declared
    EXPECT_EQ(pmt.streams.count(0x100), 1u);
}

TEST(PlaybackPidSelector, ContinuityCountersOfItsTablesRunOn) {
    PidSelector selector;
    selector.setCodecs(VideoCodecKind::H264, AudioCodecKind::Aac);
    selector.setPids(0x100, 0x101);
    std::vector<tsb::Packet> in(PidSelector::TableInterval * 3, payloadPacket(0x300));
    const auto out = run(selector, join(in));
    ASSERT_EQ(out.size() / 188, 6u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(out[(2 * k) * 188 + 3] & 0x0F, k);      // PAT
        EXPECT_EQ(out[(2 * k + 1) * 188 + 3] & 0x0F, k);  // PMT
    }
}

// Output that was lost (the graph was stopped) is followed by the tables again at once.
TEST(PlaybackPidSelector, LostOutputBringsTheTablesAgain) {
    PidSelector selector;
    selector.setCodecs(VideoCodecKind::H264, AudioCodecKind::Aac);
    selector.setPids(0x100, 0x101);
    ASSERT_EQ(run(selector, join({payloadPacket(0x100)})).size() / 188, 3u);
    ASSERT_EQ(run(selector, join({payloadPacket(0x100)})).size() / 188, 1u);
    selector.repeatTables();
    const auto out = run(selector, join({payloadPacket(0x100, 2)}));
    ASSERT_EQ(out.size() / 188, 3u);
    EXPECT_EQ(pidOf(out.data()), 0);
    EXPECT_EQ(pidOf(out.data() + 188), selector.pmtPid());
    EXPECT_EQ(pidOf(out.data() + 2 * 188), 0x100);
    EXPECT_EQ(out[3] & 0x0F, 1);  // the PAT's counter runs on
}

TEST(PlaybackPidSelector, NonStreamPidsPassNothing) {
    PidSelector selector;
    selector.setCodecs(VideoCodecKind::H264, AudioCodecKind::Aac);
    for (int pid : {-1, 0x0000, 0x000F, 0x1FFF, 0xFFFF}) {
        selector.setPids(pid, pid);
        EXPECT_EQ(selector.videoPid(), stream::NoPid) << pid;
        EXPECT_EQ(selector.audioPid(), stream::NoPid) << pid;
    }
    const auto out = run(selector, join({payloadPacket(0x0000), payloadPacket(0x1FFF)}));
    EXPECT_EQ(out.size() / 188, 2u);  // its own tables only
    EXPECT_EQ(parsePmt(sectionOf(out.data() + 188)).pcrPid, 0x1FFF);
    EXPECT_TRUE(parsePmt(sectionOf(out.data() + 188)).streams.empty());
}

// The stream's own PMT names a separate clock PID for the chosen program: it is passed and
// our PMT names it.
TEST(PlaybackPidSelector, LearnsTheProgramsClockPid) {
    PidSelector selector;
    selector.setCodecs(VideoCodecKind::Mpeg2, AudioCodecKind::Mpa);
    selector.setPids(0x100, 0x101);
    std::vector<tsb::Packet> in;
    for (const auto& p : tsb::packets(0x000, tsb::pat({{5, 0x020}, {6, 0x030}})))
        in.push_back(p);
    // Another program with its own clock first: not ours, ignored.
    for (const auto& p : tsb::packets(0x030, tsb::pmt(6, 0x600, {{0x02, 0x601, {}}})))
        in.push_back(p);
    for (const auto& p : tsb::packets(0x020, tsb::pmt(5, 0x1F0, {{0x02, 0x100, {}}, {0x03, 0x101, {}}})))
        in.push_back(p);
    in.push_back(payloadPacket(0x1F0));
    in.push_back(payloadPacket(0x600));
    const auto out = run(selector, join(in));
    EXPECT_EQ(selector.pcrPid(), 0x1F0);
    // Tables at the start, new tables once the clock PID was learnt, then the clock packet.
    std::vector<int> pids;
    for (size_t i = 0; i < out.size(); i += 188)
        pids.push_back(pidOf(out.data() + i));
    const int pmt = selector.pmtPid();
    EXPECT_EQ(pids, (std::vector<int>{0, pmt, 0, pmt, 0x1F0}));
    EXPECT_EQ(parsePmt(sectionOf(out.data() + 3 * 188)).pcrPid, 0x1F0);
    EXPECT_EQ(selector.stats().clockPackets, 1u);
}

// The chosen video and audio belong to two programs whose PMTs name two clocks: the clock of
// the PMT seen first is kept while its program is announced and holds a chosen PID, so our
// PMT keeps its version (a new version makes the demultiplexer start its streams again).
TEST(PlaybackPidSelector, PidsOfTwoProgramsKeepOneClock) {
    const tsb::Packet pat = tsb::packets(0x000, tsb::pat({{1, 0x1000}, {2, 0x1001}}))[0];
    const tsb::Packet pmt1 = tsb::packets(0x1000, tsb::pmt(1, 0x100, {{0x02, 0x100, {}}, {0x03, 0x101, {}}}))[0];
    const tsb::Packet pmt2 = tsb::packets(0x1001, tsb::pmt(2, 0x102, {{0x02, 0x102, {}}, {0x03, 0x103, {}}}))[0];
    struct Row {
        bool videoProgramFirst;
        int clock;         // kept
        int versionSteps;  // of our PMT: the fall-back clock (the video PID) replaced or not
    };
    for (const Row& r : {Row{true, 0x100, 0}, Row{false, 0x102, 1}}) {
        PidSelector selector;
        selector.setCodecs(VideoCodecKind::Mpeg2, AudioCodecKind::Mpa);
        selector.setPids(0x100, 0x103);
        std::vector<tsb::Packet> in{pat};
        for (int i = 0; i < 20; ++i) {
            in.push_back(r.videoProgramFirst ? pmt1 : pmt2);
            in.push_back(r.videoProgramFirst ? pmt2 : pmt1);
            for (uint16_t pid : {0x100, 0x103, 0x102})
                in.push_back(payloadPacket(pid, static_cast<uint8_t>(i)));
        }
        const auto out = run(selector, join(in));
        std::vector<int> versions;
        for (size_t i = 0; i < out.size(); i += 188)
            if (pidOf(out.data() + i) == selector.pmtPid())
                versions.push_back(parsePmt(sectionOf(out.data() + i)).version);
        int steps = 0;
        for (size_t i = 1; i < versions.size(); ++i)
            steps += versions[i] != versions[i - 1];
        EXPECT_EQ(steps, r.versionSteps) << r.videoProgramFirst;
        EXPECT_EQ(selector.pcrPid(), r.clock);
        EXPECT_EQ(parsePmt(sectionOf(selector.pmtPacket().data())).pcrPid, r.clock);
        EXPECT_EQ(selector.stats().videoPackets, 20u);
        EXPECT_EQ(selector.stats().audioPackets, 20u);
    }

    // The program of the clock leaves the PAT: the other program's clock is learnt.
    PidSelector selector;
    selector.setCodecs(VideoCodecKind::Mpeg2, AudioCodecKind::Mpa);
    selector.setPids(0x100, 0x103);
    run(selector, join({pat, pmt1, pmt2}));
    ASSERT_EQ(selector.pcrPid(), 0x100);
    run(selector, join({tsb::packets(0x000, tsb::pat({{2, 0x1001}}, 1, 1))[0], pmt2}));
    EXPECT_EQ(selector.pcrPid(), 0x102);
    // Its PMT no longer holds a chosen PID: forgotten, the video PID again.
    run(selector, join({tsb::packets(0x1001, tsb::pmt(2, 0x102, {{0x02, 0x102, {}}}, 1))[0]}));
    EXPECT_EQ(selector.pcrPid(), 0x100);
}

// The fixture's two programs: video of one, audio of the other pass behind tables of one version.
TEST(PlaybackPidSelector, TwoProgramsFixtureKeepsOneTableVersion) {
    REQUIRE_FIXTURE("two_programs.ts");
    const auto bytes = readAll(testdata::fixture("two_programs.ts"));
    ASSERT_FALSE(bytes.empty());
    PidSelector selector;
    selector.setCodecs(VideoCodecKind::Mpeg2, AudioCodecKind::Mpa);
    selector.setPids(0x100, 0x103);
    const auto out = run(selector, bytes);
    std::set<int> versions;
    for (size_t i = 0; i + 188 <= out.size(); i += 188)
        if (pidOf(out.data() + i) == selector.pmtPid())
            versions.insert(parsePmt(sectionOf(out.data() + i)).version);
    EXPECT_EQ(versions.size(), 1u);
    EXPECT_EQ(selector.pcrPid(), 0x100);
    EXPECT_GT(selector.stats().videoPackets, 0u);
    EXPECT_GT(selector.stats().audioPackets, 0u);
}

// The audio is declared in the stream's own form of the chosen codec (AAC in LATM, E-AC-3,
// MPEG-2 audio); a type that is no form of the codec gives the codec's own type.
TEST(PlaybackPidSelector, DeclaresTheStreamsOwnFormOfTheAudioCodec) {
    struct Row {
        AudioCodecKind codec;
        uint8_t own;
        uint8_t declared;
    };
    for (const Row& r : {Row{AudioCodecKind::Aac, 0x11, 0x11}, Row{AudioCodecKind::Aac, 0x0F, 0x0F},
                         Row{AudioCodecKind::Aac, 0x06, 0x0F}, Row{AudioCodecKind::Ac3, 0x87, 0x87},
                         Row{AudioCodecKind::Ac3, 0x03, 0x81}, Row{AudioCodecKind::Mpa, 0x04, 0x04},
                         Row{AudioCodecKind::Mpa, 0x11, 0x03}}) {
        PidSelector selector;
        selector.setCodecs(VideoCodecKind::H264, r.codec);
        selector.setPids(0x100, 0x101);
        std::vector<tsb::Packet> in;
        for (const auto& p : tsb::packets(0x000, tsb::pat({{5, 0x020}})))
            in.push_back(p);
        for (const auto& p : tsb::packets(0x020, tsb::pmt(5, 0x100, {{0x1B, 0x100, {}}, {r.own, 0x101, {}}})))
            in.push_back(p);
        in.push_back(payloadPacket(0x101));
        const auto out = run(selector, join(in));
        EXPECT_EQ(selector.audioStreamType(), r.declared) << int(r.own);
        // The tables last put out declare it.
        ASSERT_GE(out.size() / 188, 3u);
        const ParsedPmt pmt = parsePmt(sectionOf(out.data() + out.size() - 2 * 188));
        EXPECT_EQ(pmt.streams.at(0x101), r.declared) << int(r.own);
        EXPECT_EQ(pmt.streams.at(0x100), 0x1B);
    }
}

TEST(PlaybackPidSelector, APacketSplitOverTwoFeedsPassesWhole) {
    PidSelector selector;
    selector.setCodecs(VideoCodecKind::H264, AudioCodecKind::Aac);
    selector.setPids(0x100, 0x101);
    const auto bytes = join({payloadPacket(0x100, 1), payloadPacket(0x101, 2)});
    std::vector<uint8_t> out;
    selector.process(bytes.data(), 100, out);
    selector.process(bytes.data() + 100, bytes.size() - 100, out);
    ASSERT_EQ(out.size() / 188, 4u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin() + 2 * 188));
}

TEST(PlaybackPidSelector, BadSyncBytesAreDroppedAndCounted) {
    PidSelector selector;
    selector.setCodecs(VideoCodecKind::H264, AudioCodecKind::Aac);
    selector.setPids(0x100, 0x101);
    auto bad = payloadPacket(0x100);
    bad[0] = 0x00;
    const auto out = run(selector, join({bad, payloadPacket(0x100)}));
    EXPECT_EQ(out.size() / 188, 3u);
    EXPECT_EQ(selector.stats().syncErrors, 1u);
    EXPECT_EQ(selector.stats().videoPackets, 1u);
}

// The PMT PID of our own never collides with a chosen one.
TEST(PlaybackPidSelector, OwnPmtPidAvoidsTheChosenPids) {
    PidSelector selector;
    selector.setCodecs(VideoCodecKind::H264, AudioCodecKind::Aac);
    selector.setPids(PidSelector::PreferredPmtPid, PidSelector::PreferredPmtPid - 1);
    const int pmt = selector.pmtPid();
    EXPECT_NE(pmt, PidSelector::PreferredPmtPid);
    EXPECT_NE(pmt, PidSelector::PreferredPmtPid - 1);
    EXPECT_EQ(pidOf(selector.pmtPacket().data()), pmt);
}

TEST(PlaybackPidSelector, ReadsClockReferences) {
    tsb::Packet p = payloadPacket(0x100);
    p[3] = 0x30;  // adaptation field and payload
    p[4] = 7;
    p[5] = 0x10;  // PCR flag
    // base 0x1_0000_0001 (33 bits), extension 0x123
    p[6] = 0x80;
    p[7] = 0x00;
    p[8] = 0x00;
    p[9] = 0x00;
    p[10] = 0x80 | 0x01;
    p[11] = 0x23;
    EXPECT_EQ(stream::packetPcr(p.data()), ((int64_t{1} << 32) + 1) * 300 + 0x123);
    EXPECT_EQ(stream::packetPcr(payloadPacket(0x100).data()), -1);
}
