#pragma once
// The packets the reader has handed to the playback feed since the stream (re)started,
// bounded: a graph that starts on them begins at a key frame already received instead of
// waiting for the next one. Pure code: no GStreamer, no Qt; used on the reader thread only.

#include "stream/pid_selector.h"
#include "stream/ts_block.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace stream {

// What the history holds at most: the newest packets within this many bytes.
constexpr size_t FeedHistoryBytes = 4u << 20;
// A decoder gives a key frame's picture once it holds a few pictures after it (those shown
// before it, and the start of the next): a graph starts from the newest key frame that has
// this many picture starts after it in the held packets, else from the newest.
constexpr uint32_t ReplayPicturesAfterKey = 4;

// A packet of `pid` that begins a picture a decoder can start from: the payload starts a PES
// packet and either the adaptation field sets the random-access indicator, or the payload in
// this packet holds the codec's start of a key picture (an MPEG sequence header, an H.264 IDR
// slice or sequence parameter set, an H.265 random-access picture or parameter set).
bool startsKeyFrame(const uint8_t* packet, VideoCodecKind codec);
// The presentation time of the PES packet a packet starts, and a packet's clock reference
// (its 33-bit base): both at 90 kHz.
std::optional<uint64_t> presentationTime(const uint8_t* packet);
std::optional<uint64_t> clockReference(const uint8_t* packet);
// The decoding time of the PES packet a packet starts (its presentation time when it has none).
std::optional<uint64_t> decodingTime(const uint8_t* packet);
// A picture presented more than this after its clock reference is taken for no delay (90 kHz).
constexpr uint64_t MaxDecodingDelayTicks = 10 * 90'000;
// What a replay shown ahead of the stream's own delay keeps in hand for the pictures still to
// come (the later key frames among them), beyond the least any held picture had (ns). A
// picture that comes later than that all the same gives time back (the graph's latency).
constexpr uint64_t ReplayLeadMarginNs = 100'000'000;
// Clock references of one PID further apart than this (or going back) are a discontinuity (90 kHz).
constexpr uint64_t MaxClockStepTicks = 90'000;

class FeedHistory {
public:
    explicit FeedHistory(size_t capacityBytes = FeedHistoryBytes);

    // Appends whole packets (a trailing part packet is left out), fed at `stampNs` (a
    // monotonic time); the oldest go when full. A packet that brings a PAT or PMT other than
    // the one held for its PID, or a clock reference that is not continuous with the last of
    // its PID, starts the history afresh: a replay never reaches back across it.
    void add(const uint8_t* bytes, size_t size, uint64_t stampNs = 0);
    // Empties the history and forgets the tables and clock references seen.
    void clear();
    size_t packets() const { return count_; }

    // Where in a replay the packets fed at one time begin.
    struct Stamp {
        size_t offset;     // bytes into the replay
        uint64_t stampNs;  // when they were fed
    };
    // Appends to `out` the held packets a graph on video PID `videoPid` starts from: from the
    // last PAT at or before the key frame of that PID it starts at (ReplayPicturesAfterKey;
    // from the key frame when no PAT is held before it) to the newest packet, leaving out the
    // video PID's packets before the key frame. Nothing without a video PID or without a key
    // frame held; false then. `stamps`, when given, gets the times they were fed, so that the
    // graph takes them with their own times: its clock then runs as if it had been fed since
    // the key frame. At `nowNs` (the feed's time; 0: the newest key frame that qualifies) the
    // key frame is the newest fed at least its decoding delay (presentation time less clock
    // reference) ago, whose pictures then play on at once, else the oldest that qualifies.
    //
    // `timing`, when given with `nowNs`, gets how much earlier than the stream's own delay the
    // graph may show the replay's pictures (`leadNs`): enough for the key frame to be due at
    // once, but no more than the least margin any held picture had between its last packet and
    // the time it was due to be decoded, less ReplayLeadMarginNs; the same for the sound of
    // `audioPid` (`soundLeadNs`: below nothing when the sound is muxed closer to its time than
    // the margin; 0 when none of it is held; `leadNs` without an audio PID), no more than the
    // pictures'; how long after `nowNs` the key frame is due at the stream's own delay
    // (`keyDueNs`; 0 when at once or not known); and whether the key frame's picture has been
    // held whole (a picture of its PID began after it).
    struct Timing {
        uint64_t leadNs = 0;
        int64_t soundLeadNs = 0;
        uint64_t keyDueNs = 0;
        bool keyWhole = false;
    };
    bool appendReplay(int videoPid, VideoCodecKind codec, std::vector<uint8_t>& out,
                      std::vector<Stamp>* stamps = nullptr, uint64_t nowNs = 0, Timing* timing = nullptr,
                      int audioPid = NoPid) const;
    // How many times appendReplay(videoPid, codec, out, nullptr, nowNs) looks at a held packet:
    // its work, for the tests of its bound (the feed's own calls count nothing).
    size_t replayReads(int videoPid, VideoCodecKind codec, uint64_t nowNs) const;

private:
    // The walks over the held packets, each look at one counted in `reads` (NoReads: not counted).
    struct NoReads {
        void operator++() {}
    };
    template <class Reads>
    bool replay(int videoPid, VideoCodecKind codec, std::vector<uint8_t>& out, std::vector<Stamp>* stamps,
                uint64_t nowNs, Timing* timing, int audioPid, Reads& reads) const;
    template <class Reads>
    const uint8_t* packet(size_t index, Reads& reads) const {  // 0: the oldest held
        ++reads;
        return ring_.data() + ((first_ + index) % capacity_) * TsPacketSize;
    }
    // How long after it arrives the picture a held packet starts is due, against the clock
    // reference held at `clockAt` (0 when not known).
    template <class Reads>
    uint64_t decodingDelayNs(size_t index, std::optional<size_t> clockAt, Reads& reads) const;

    // The replay's timing from the key frame at `key` (appendReplay).
    template <class Reads>
    Timing replayTiming(size_t key, std::optional<size_t> clockAt, uint64_t nowNs, int audioPid, Reads& reads) const;
    // Whether `p` begins a stream that does not go on from the packets held.
    bool breaksContinuity(const uint8_t* p);

    std::vector<uint8_t> ring_;
    std::vector<uint64_t> stamps_;  // per ring slot
    std::unordered_map<int, uint32_t> tableCrc_;   // PID -> CRC of its PAT or PMT section
    std::unordered_map<int, uint64_t> lastClock_;  // PID -> its last clock reference
    size_t capacity_ = 0;  // packets
    size_t first_ = 0;     // ring slot of the oldest packet
    size_t count_ = 0;
};

}  // namespace stream
