// The feed history: which held packets a graph that starts gets, and the bound.

#include "stream/feed_history.h"
#include "ts_builder.h"

#include <gtest/gtest.h>

#include <optional>

#include <initializer_list>
#include <vector>

namespace {

using stream::FeedHistory;
using stream::VideoCodecKind;
using tsb::Bytes;
using tsb::clockPacket;
using tsb::Packet;

constexpr uint16_t VideoPid = 0x100, AudioPid = 0x101, OtherVideoPid = 0x200;

Packet blank(uint16_t pid, bool unitStart) {
    Packet p;
    p.fill(0xFF);
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>((unitStart ? 0x40 : 0) | (pid >> 8));
    p[2] = static_cast<uint8_t>(pid & 0xFF);
    p[3] = 0x10;
    return p;
}

// A packet that starts a PES packet of `pid` whose elementary stream begins with `es`; with
// `randomAccess`, behind an adaptation field that sets the random-access indicator.
Packet pes(uint16_t pid, const Bytes& es, bool randomAccess = false) {
    Packet p = blank(pid, true);
    size_t at = 4;
    if (randomAccess) {
        p[3] = 0x30;
        p[4] = 1;
        p[5] = 0x40;
        at = 6;
    }
    const Bytes header = {0x00, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x80, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};
    std::copy(header.begin(), header.end(), p.begin() + at);
    std::copy(es.begin(), es.end(), p.begin() + at + header.size());
    return p;
}

// A packet that goes on with a PES packet; `tag` tells it apart from the others.
Packet more(uint16_t pid, uint8_t tag) {
    Packet p = blank(pid, false);
    p[4] = tag;
    return p;
}

Packet pat() { return tsb::packets(0, tsb::pat({{1, 0x1000}}))[0]; }

const Bytes h264Idr = {0x00, 0x00, 0x00, 0x01, 0x09, 0xF0, 0x00, 0x00, 0x00, 0x01, 0x65, 0x88};
const Bytes h264Slice = {0x00, 0x00, 0x00, 0x01, 0x09, 0xF0, 0x00, 0x00, 0x00, 0x01, 0x41, 0x9A};

Bytes join(const std::vector<Packet>& packets) {
    Bytes out;
    for (const Packet& p : packets)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

void add(FeedHistory& history, const std::vector<Packet>& packets) {
    const Bytes bytes = join(packets);
    history.add(bytes.data(), bytes.size());
}

TEST(FeedHistory, KeyFramesAreFoundByTheRandomAccessFlagOrTheCodecsStartCodes) {
    const struct {
        const char* what;
        Packet packet;
        VideoCodecKind codec;
        bool key;
    } cases[] = {
        {"H.264 IDR slice", pes(VideoPid, h264Idr), VideoCodecKind::H264, true},
        {"H.264 sequence parameter set", pes(VideoPid, {0, 0, 1, 0x67, 0x64}), VideoCodecKind::H264, true},
        {"H.264 other slice", pes(VideoPid, h264Slice), VideoCodecKind::H264, false},
        {"random-access flag", pes(VideoPid, h264Slice, true), VideoCodecKind::H264, true},
        {"random-access flag, codec unknown", pes(VideoPid, {}, true), VideoCodecKind::None, true},
        {"no flag, codec unknown", pes(VideoPid, h264Idr), VideoCodecKind::None, false},
        {"MPEG-2 sequence header", pes(VideoPid, {0, 0, 1, 0xB3, 0x14}), VideoCodecKind::Mpeg2, true},
        {"MPEG-2 picture", pes(VideoPid, {0, 0, 1, 0x00, 0x00}), VideoCodecKind::Mpeg2, false},
        {"MPEG-1 sequence header", pes(VideoPid, {0, 0, 1, 0xB3, 0x14}), VideoCodecKind::Mpeg1, true},
        {"H.265 IDR", pes(VideoPid, {0, 0, 1, 0x26, 0x01}), VideoCodecKind::H265, true},
        {"H.265 video parameter set", pes(VideoPid, {0, 0, 1, 0x40, 0x01}), VideoCodecKind::H265, true},
        {"H.265 trailing picture", pes(VideoPid, {0, 0, 1, 0x02, 0x01}), VideoCodecKind::H265, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stream::startsKeyFrame(c.packet.data(), c.codec), c.key) << c.what;

    Packet tail = more(VideoPid, 0);
    const Bytes idr = {0, 0, 1, 0x65};
    std::copy(idr.begin(), idr.end(), tail.begin() + 4);
    EXPECT_FALSE(stream::startsKeyFrame(tail.data(), VideoCodecKind::H264)) << "an IDR start code without a unit start";
}

// Two programs' video and one audio: key frames of 0x200 at 2, of 0x100 at 7 and 12.
const std::vector<Packet> twoPrograms = {
    pat(),                          // 0
    pes(VideoPid, h264Slice),       // 1
    pes(OtherVideoPid, h264Idr),    // 2
    more(AudioPid, 3),              // 3
    pat(),                          // 4
    more(VideoPid, 5),              // 5
    more(AudioPid, 6),              // 6
    pes(VideoPid, h264Idr),         // 7
    more(OtherVideoPid, 8),         // 8
    pat(),                          // 9
    more(VideoPid, 10),             // 10
    more(AudioPid, 11),             // 11
    pes(VideoPid, h264Slice, true), // 12
    more(VideoPid, 13),             // 13
    more(AudioPid, 14),             // 14
};

std::vector<Packet> pick(const std::vector<Packet>& from, std::initializer_list<size_t> indexes) {
    std::vector<Packet> out;
    for (size_t i : indexes)
        out.push_back(from[i]);
    return out;
}

TEST(FeedHistory, AGraphStartsAtTheLastTablesBeforeAKeyFrameOfItsVideo) {
    FeedHistory history;
    add(history, twoPrograms);
    const struct {
        const char* what;
        int videoPid;
        std::vector<Packet> replay;  // empty: none
    } cases[] = {
        {"the newest key frame, from the tables before it, the video before it left out", VideoPid,
         pick(twoPrograms, {9, 11, 12, 13, 14})},
        {"another program's video: its own key frame", OtherVideoPid,
         pick(twoPrograms, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})},
        {"a video PID without a key frame held", 0x300, {}},
        {"no video PID", stream::NoPid, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out = {0xAA};  // appended to
        EXPECT_EQ(history.appendReplay(c.videoPid, VideoCodecKind::H264, out), !c.replay.empty());
        Bytes expected = {0xAA};
        const Bytes replay = join(c.replay);
        expected.insert(expected.end(), replay.begin(), replay.end());
        EXPECT_EQ(out, expected);
    }

    // A key frame with enough pictures after it for a decoder to give its own goes before a
    // newer one without.
    const std::vector<Packet> pictures = {pat(), pes(VideoPid, h264Idr), pes(VideoPid, h264Slice),
                                          pes(VideoPid, h264Slice), pat(), pes(VideoPid, h264Idr),
                                          pes(VideoPid, h264Slice)};
    for (size_t held : {pictures.size(), pictures.size() - 1}) {
        SCOPED_TRACE(held);
        FeedHistory sequence;
        add(sequence, std::vector<Packet>(pictures.begin(), pictures.begin() + static_cast<std::ptrdiff_t>(held)));
        Bytes replay;
        ASSERT_TRUE(sequence.appendReplay(VideoPid, VideoCodecKind::H264, replay));
        const size_t from = held == pictures.size() ? 0 : 4;  // four picture starts after the first key frame
        EXPECT_EQ(replay, join(std::vector<Packet>(pictures.begin() + static_cast<std::ptrdiff_t>(from),
                                                   pictures.begin() + static_cast<std::ptrdiff_t>(held))));
    }

    // The held packets go as they were, clock references too, each run with the time it was fed.
    FeedHistory withClock;
    Packet clock = more(VideoPid, 0x21);
    clock[3] = 0x30;
    clock[4] = 7;
    clock[5] = 0x50;  // random access and PCR
    clock[6] = 0x12;  // the PCR
    const Bytes first = join({pat(), more(VideoPid, 0x20)}), second = join({pes(VideoPid, h264Idr), clock});
    withClock.add(first.data(), first.size(), 1000);
    withClock.add(second.data(), second.size(), 2000);
    const Packet audio = more(AudioPid, 1);
    withClock.add(audio.data(), audio.size(), 2000);
    Bytes timed;
    std::vector<FeedHistory::Stamp> stamps;
    ASSERT_TRUE(withClock.appendReplay(VideoPid, VideoCodecKind::H264, timed, &stamps));
    EXPECT_EQ(timed, join({pat(), pes(VideoPid, h264Idr), clock, audio}));
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_EQ(stamps[0].offset, 0u);
    EXPECT_EQ(stamps[0].stampNs, 1000u);
    EXPECT_EQ(stamps[1].offset, stream::TsPacketSize);
    EXPECT_EQ(stamps[1].stampNs, 2000u);

    // Without tables before it, from the key frame itself.
    FeedHistory noTables;
    add(noTables, pick(twoPrograms, {5, 6, 7, 8, 10}));
    Bytes out;
    ASSERT_TRUE(noTables.appendReplay(VideoPid, VideoCodecKind::H264, out));
    EXPECT_EQ(out, join(pick(twoPrograms, {7, 8, 10})));

    history.clear();
    EXPECT_FALSE(history.appendReplay(VideoPid, VideoCodecKind::H264, out));
}

// A picture (made by pes()) presented at `pts` (90 kHz).
Packet presentedAt(Packet picture, uint64_t pts) {
    picture[13] = uint8_t(0x21 | ((pts >> 29) & 0x0E));
    picture[14] = uint8_t(pts >> 22);
    picture[15] = uint8_t(((pts >> 14) & 0xFE) | 1);
    picture[16] = uint8_t(pts >> 7);
    picture[17] = uint8_t(((pts << 1) & 0xFE) | 1);
    return picture;
}

// A key picture presented at `pts` (90 kHz).
Packet keyPresentedAt(uint64_t pts) { return presentedAt(pes(VideoPid, h264Idr), pts); }

// A key picture presented `delay` (90 kHz) after the clock reference just before it.
std::vector<Packet> timedKeyFrame(uint64_t pcr, uint64_t delay) {
    const Packet clock = clockPacket(VideoPid, pcr);
    std::vector<Packet> out = {pat(), clock, keyPresentedAt(pcr + delay)};
    for (int n = 0; n < 4; ++n)
        out.push_back(pes(VideoPid, h264Slice));
    return out;
}

// With the feed's time, a graph starts from the newest key frame fed at least its decoding
// delay ago (its pictures then play on at once), else from the oldest: one fed at 1 s, one at
// 2 s, each presented 0.9 s after its clock reference.
TEST(FeedHistory, ATimedStartTakesAKeyFrameOldEnoughToPlayOnAtOnce) {
    const std::vector<Packet> first = timedKeyFrame(90'000, 81'000), second = timedKeyFrame(180'000, 81'000);
    ASSERT_EQ(stream::clockReference(first[1].data()), std::optional<uint64_t>(90'000));
    ASSERT_EQ(stream::presentationTime(first[2].data()), std::optional<uint64_t>(171'000));
    FeedHistory history;
    const Bytes a = join(first), b = join(second);
    history.add(a.data(), a.size(), 1'000'000'000);
    history.add(b.data(), b.size(), 2'000'000'000);
    const struct {
        const char* what;
        uint64_t nowNs;
        const std::vector<Packet>& from;
    } cases[] = {
        {"untimed: the newest", 0, second},
        {"the newest is old enough", 3'000'000'000, second},
        {"only the older is old enough", 2'500'000'000, first},
        {"none is: the oldest", 1'500'000'000, first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out;
        ASSERT_TRUE(history.appendReplay(VideoPid, VideoCodecKind::H264, out, nullptr, c.nowNs));
        // The tables, then the key frame (the video before it left out).
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 2 * stream::TsPacketSize), join({c.from[0], c.from[2]}));
    }
}

// A replay shown ahead of the stream's delay: the key frame due at once, but never by more than
// the least margin a held picture had (from its last packet to when it was due), less
// ReplayLeadMarginNs; and how long the key frame has until it is due at the stream's own delay.
// Clock reference and key frame fed at 1 s, the key due 0.9 s later; the next picture (due
// 0.04 s after it) begins at 1.2 s and ends at `nextEndsNs`.
TEST(FeedHistory, AReplayIsShownAheadByWhatTheHeldPicturesAllow) {
    constexpr uint64_t ms = 1'000'000;
    constexpr int64_t margin = stream::ReplayLeadMarginNs;
    // The clock at 1.0 s: the key frame due at 1.9 s, the next picture at 1.94 s; a PES of
    // sound due at 1.4 s begins with the key frame and ends where the next (untimed) begins.
    const auto held = [](uint64_t nextEndsNs, uint64_t soundEndsNs) {
        FeedHistory history;
        const Bytes a = join({pat(), clockPacket(VideoPid, 90'000), keyPresentedAt(171'000),
                              presentedAt(pes(AudioPid, {0xFF, 0xF1}), 126'000)});
        const Bytes b = join({presentedAt(pes(VideoPid, h264Slice), 174'600)});
        const Bytes c = join({pes(VideoPid, h264Slice), pes(VideoPid, h264Slice), pes(VideoPid, h264Slice)});
        const Bytes d = join({pes(AudioPid, {0xFF, 0xF1})});
        history.add(a.data(), a.size(), 1000 * ms);
        history.add(b.data(), b.size(), 1200 * ms);
        history.add(c.data(), c.size(), nextEndsNs);
        history.add(d.data(), d.size(), soundEndsNs);
        return history;
    };
    const struct {
        const char* what;
        uint64_t nextEndsNs, soundEndsNs, nowNs;
        int audioPid;
        uint64_t leadNs;
        int64_t soundLeadNs;
        uint64_t keyDueNs;
    } cases[] = {
        {"the least margin (0.64 s) bounds it", 1300 * ms, 1300 * ms, 1300 * ms, stream::NoPid, 640 * ms - margin,
         640 * ms - margin, 600 * ms},
        {"the key frame due at once", 1300 * ms, 1300 * ms, 1750 * ms, stream::NoPid, 150 * ms, 150 * ms, 150 * ms},
        {"the key frame overdue: none", 1300 * ms, 1300 * ms, 2000 * ms, stream::NoPid, 0, 0, 0},
        {"a picture with less than the margin (80 ms): none", 1860 * ms, 1860 * ms, 1860 * ms, stream::NoPid, 0, 0,
         40 * ms},
        {"untimed: none", 1300 * ms, 1300 * ms, 0, stream::NoPid, 0, 0, 0},
        {"the sound by its own margin (0.1 s)", 1300 * ms, 1300 * ms, 1300 * ms, AudioPid, 640 * ms - margin,
         100 * ms - margin, 600 * ms},
        {"the sound muxed after its time: below nothing", 1300 * ms, 1450 * ms, 1450 * ms, AudioPid, 450 * ms,
         -50 * int64_t(ms) - margin, 450 * ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FeedHistory history = held(c.nextEndsNs, c.soundEndsNs);
        Bytes out;
        FeedHistory::Timing timing;
        ASSERT_TRUE(history.appendReplay(VideoPid, VideoCodecKind::H264, out, nullptr, c.nowNs, &timing, c.audioPid));
        EXPECT_EQ(timing.leadNs, c.leadNs);
        EXPECT_EQ(timing.soundLeadNs, c.soundLeadNs);
        EXPECT_EQ(timing.keyDueNs, c.keyDueNs);
        EXPECT_EQ(timing.keyWhole, c.nowNs != 0);
    }
    // A key frame whose picture is still coming is not whole.
    FeedHistory coming;
    const Bytes a = join({pat(), clockPacket(VideoPid, 90'000), keyPresentedAt(171'000), more(VideoPid, 1)});
    coming.add(a.data(), a.size(), 1000 * ms);
    Bytes out;
    FeedHistory::Timing timing;
    ASSERT_TRUE(coming.appendReplay(VideoPid, VideoCodecKind::H264, out, nullptr, 1000 * ms, &timing));
    EXPECT_FALSE(timing.keyWhole);
}

// The pictures' margin is taken from the clock reference before the key frame on, the sound's
// over all that is held (its PES packets are long): a picture before that clock reference
// that came late does not hold the pictures back; the sound before it sets the sound's lead.
TEST(FeedHistory, ThePicturesMarginCountsFromTheKeyFramesClockTheSoundsFromAllThatIsHeld) {
    constexpr uint64_t ms = 1'000'000;
    constexpr int64_t margin = stream::ReplayLeadMarginNs;
    FeedHistory history;
    // At 1.0 s: a picture due at 1.1 s, a PES of sound due at 1.2 s; both end at 1.15 s.
    const Bytes a = join({pat(), clockPacket(VideoPid, 90'000), presentedAt(pes(VideoPid, h264Slice), 99'000),
                          presentedAt(pes(AudioPid, {0xFF, 0xF1}), 108'000)});
    const Bytes b = join({pes(VideoPid, h264Slice), pes(AudioPid, {0xFF, 0xF1})});
    // At 1.2 s the key frame's clock reference and the key frame, due at 1.9 s, whole at 1.3 s.
    const Bytes c = join({clockPacket(VideoPid, 108'000), keyPresentedAt(171'000)});
    const Bytes d = join({presentedAt(pes(VideoPid, h264Slice), 174'600)});
    history.add(a.data(), a.size(), 1000 * ms);
    history.add(b.data(), b.size(), 1150 * ms);
    history.add(c.data(), c.size(), 1200 * ms);
    history.add(d.data(), d.size(), 1300 * ms);
    Bytes out;
    FeedHistory::Timing timing;
    ASSERT_TRUE(history.appendReplay(VideoPid, VideoCodecKind::H264, out, nullptr, 1300 * ms, &timing, AudioPid));
    EXPECT_EQ(timing.keyDueNs, 600 * ms);
    EXPECT_EQ(timing.leadNs, 600 * ms - margin);
    EXPECT_EQ(timing.soundLeadNs, 50 * int64_t(ms) - margin);
}

// A full history of key frames after one clock reference, none fed long enough ago: the
// choice walks down to the oldest, and each held packet is looked at a bounded number of times.
TEST(FeedHistory, ATimedStartOnKeyFramesAfterOneClockReferenceIsLinear) {
    FeedHistory history;
    const size_t held = stream::FeedHistoryBytes / stream::TsPacketSize;
    std::vector<Packet> packets = {pat(), clockPacket(0x1FF, 90'000)};
    while (packets.size() < held)
        packets.push_back(keyPresentedAt(90'000 + 45'000));  // due 0.5 s after it arrives
    const Bytes bytes = join(packets);
    history.add(bytes.data(), bytes.size(), 1'000'000'000);
    ASSERT_EQ(history.packets(), held);
    const struct {
        const char* what;
        uint64_t nowNs;
        size_t from;  // the key frame's index
    } cases[] = {
        {"none old enough: the oldest", 1'200'000'000, 2},
        {"all old enough: the newest with four pictures after it", 1'600'000'000, held - 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out;
        ASSERT_TRUE(history.appendReplay(VideoPid, VideoCodecKind::H264, out, nullptr, c.nowNs));
        const size_t reads = history.replayReads(VideoPid, VideoCodecKind::H264, c.nowNs);
        EXPECT_LE(reads, 8 * held) << "packets looked at for " << held << " held";
        std::vector<Packet> expected = {packets[0], packets[1]};
        expected.insert(expected.end(), packets.begin() + static_cast<std::ptrdiff_t>(c.from), packets.end());
        EXPECT_EQ(out, join(expected));
    }
}

TEST(FeedHistory, HoldsTheNewestPacketsWithinItsBound) {
    FeedHistory history(8 * stream::TsPacketSize);
    std::vector<Packet> stream;
    stream.push_back(pes(VideoPid, h264Idr));
    for (uint8_t k = 1; k < 20; ++k)
        stream.push_back(k == 14 ? pes(VideoPid, h264Idr) : more(AudioPid, k));
    // Added in runs that wrap the ring; a part packet at the end of a run is left out.
    for (size_t from = 0; from < stream.size(); from += 3) {
        Bytes run =
            join(std::vector<Packet>(stream.begin() + from, stream.begin() + std::min(from + 3, stream.size())));
        run.insert(run.end(), {0x47, 0x01});
        history.add(run.data(), run.size());
    }
    EXPECT_EQ(history.packets(), 8u);
    Bytes out;
    ASSERT_TRUE(history.appendReplay(VideoPid, VideoCodecKind::H264, out));
    EXPECT_EQ(out, join(std::vector<Packet>(stream.begin() + 14, stream.end())));

    // Once the key frame has gone out of the bound, there is nothing to start from.
    for (uint8_t k = 20; k < 27; ++k)
        add(history, {more(AudioPid, k)});
    out.clear();
    EXPECT_FALSE(history.appendReplay(VideoPid, VideoCodecKind::H264, out));
    EXPECT_TRUE(out.empty());
}

// A stream changes under the same PIDs (a new carrier, a new multiplex): a graph that starts
// after the change never gets the packets from before it, even where it holds no key frame of
// its own yet. The same tables again and a clock going on in its steps keep what is held.
TEST(FeedHistory, AReplayNeverReachesBackAcrossAChangeOfTablesOrAClockDiscontinuity) {
    const Packet pmtV0 = tsb::packets(0x1000, tsb::pmt(1, VideoPid, {{0x1B, VideoPid, {}}}))[0];
    const Packet pmtV1 = tsb::packets(0x1000, tsb::pmt(1, VideoPid, {{0x1B, VideoPid, {}}}, 1))[0];
    const Packet otherPat = tsb::packets(0, tsb::pat({{1, 0x1000}}, 2, 1))[0];
    const std::vector<Packet> before = {pat(),
                                        pmtV0,
                                        clockPacket(VideoPid, 900'000),
                                        pes(VideoPid, h264Idr),
                                        pes(VideoPid, h264Slice),
                                        clockPacket(VideoPid, 903'600)};
    const struct {
        const char* what;
        Packet change;
        bool reachesBack;
    } cases[] = {
        {"the same PAT", pat(), true},
        {"the same PMT", pmtV0, true},
        {"the clock going on", clockPacket(VideoPid, 907'200), true},
        {"another PAT", otherPat, false},
        {"another PMT", pmtV1, false},
        {"the clock going back", clockPacket(VideoPid, 100), false},
        {"the clock jumping on", clockPacket(VideoPid, 903'600 + 5 * 90'000), false},
        {"a discontinuity flagged", clockPacket(VideoPid, 907'200, true), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FeedHistory history;
        add(history, before);
        add(history, {c.change, pes(VideoPid, h264Slice), pes(VideoPid, h264Slice), pes(VideoPid, h264Slice),
                      pes(VideoPid, h264Slice)});
        Bytes out;
        EXPECT_EQ(history.appendReplay(VideoPid, VideoCodecKind::H264, out), c.reachesBack);
        EXPECT_EQ(history.packets(), c.reachesBack ? before.size() + 5 : 5u);
    }

    // Emptied, the history forgets the tables it saw: the first after is no change.
    FeedHistory history;
    add(history, before);
    history.clear();
    add(history, {otherPat, pes(VideoPid, h264Idr), pes(VideoPid, h264Slice), pmtV1});
    EXPECT_EQ(history.packets(), 4u);
}

}  // namespace
