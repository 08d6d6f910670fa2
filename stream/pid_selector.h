#pragma once
// The PID selector in front of the playback graph.
//
// It stands in for the PID maps of the MPEG-2 demultiplexer's output pins: of the transport
// stream fed to the graph it passes only the chosen video and audio PIDs (and the PID that
// carries their program's clock reference), and it puts in front of them a PAT and a PMT of
// its own that declare one program with exactly those two streams and the chosen codecs.
// So the demultiplexer after it sees one program in the operator's codecs, whatever the
// stream's own tables say. Pure code: no GStreamer, no Qt; tested on its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "stream/ts_block.h"

namespace stream {

class SectionView;

enum class VideoCodecKind : uint8_t { None, Mpeg1, Mpeg2, H264, H265 };
enum class AudioCodecKind : uint8_t { None, Mpa, Aac, Ac3 };

// "Mpeg1", "Mpeg2", "H264", "H265" / "MPA", "AAC", "AC3", compared without regard to letter
// case; anything else is None.
VideoCodecKind videoCodecFromName(std::string_view name);
AudioCodecKind audioCodecFromName(std::string_view name);
const char* videoCodecName(VideoCodecKind kind);  // "" for None
const char* audioCodecName(AudioCodecKind kind);

// ISO/IEC 13818-1 stream types that the selector's PMT declares: 0x01 MPEG-1 video,
// 0x02 MPEG-2 video, 0x1B H.264, 0x24 H.265; 0x03 MPEG audio, 0x0F AAC (ADTS), 0x81 AC-3.
uint8_t streamTypeOf(VideoCodecKind kind);
uint8_t streamTypeOf(AudioCodecKind kind);
// The stream type declared for the audio: the stream's own type when it is one of the forms
// of the codec (0x03/0x04 MPEG audio, 0x0F/0x11 AAC in ADTS or LATM, 0x81/0x87 AC-3 or
// E-AC-3), else the codec's own type.
uint8_t declaredStreamType(AudioCodecKind kind, uint8_t streamsOwnType);

inline constexpr int NoPid = -1;

// A PID that can carry an elementary stream: 0x0010..0x1FFE. Anything else means "none".
inline bool isStreamPid(int pid) { return pid >= 0x0010 && pid <= 0x1FFE; }

class PidSelector {
public:
    struct Stats {
        uint64_t inputPackets = 0;   // whole packets seen
        uint64_t syncErrors = 0;     // packets not starting with 0x47 (dropped)
        uint64_t videoPackets = 0;   // packets of the video PID passed
        uint64_t audioPackets = 0;   // packets of the audio PID passed
        uint64_t clockPackets = 0;   // packets of a separate clock-reference PID passed
        uint64_t tablePackets = 0;   // PAT and PMT packets of our own put out
        uint64_t outputPackets = 0;  // everything put out
    };

    // Our PMT's program number and PID, and how often the tables are repeated (input packets).
    static constexpr uint16_t ProgramNumber = 1;
    static constexpr uint16_t PreferredPmtPid = 0x1FF0;
    static constexpr uint32_t TableInterval = 200;

    PidSelector();

    // The codecs the tables declare. A change bumps the PMT version and puts the tables out
    // again before the next packet passed.
    void setCodecs(VideoCodecKind video, AudioCodecKind audio);
    // The PIDs passed; a value that is not a stream PID (isStreamPid) passes nothing.
    void setPids(int videoPid, int audioPid);
    // Start again as for a new stream: tables first, clock PID learnt anew, counts kept.
    void restart();
    // The output since the last tables was lost: put them out again before the next packet.
    void repeatTables();

    // Filters the bytes fed (whole 188-byte packets; a trailing part packet is kept and
    // completed by the next call) and appends the packets to pass to `out`.
    void process(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

    Stats stats() const;
    int videoPid() const;
    int audioPid() const;
    VideoCodecKind videoCodec() const;
    AudioCodecKind audioCodec() const;
    // The stream type our PMT gives the audio PID.
    uint8_t audioStreamType() const;
    // The PID our PMT names as carrying the clock reference: the one the stream's own PMT
    // gives for the program that holds the chosen PIDs, else the video PID, else the audio
    // PID, else 0x1FFF. The chosen PIDs may come from two programs with clocks of their own:
    // the clock is learnt once per choice, from the first PMT seen that holds a chosen PID,
    // and kept while that PMT is announced and holds one.
    int pcrPid() const;
    uint16_t pmtPid() const;

    // Our current tables, one packet each (with the continuity counters they would carry next).
    std::array<uint8_t, TsPacketSize> patPacket() const;
    std::array<uint8_t, TsPacketSize> pmtPacket() const;

private:
    void processPacket(const uint8_t* p, std::vector<uint8_t>& out);
    void emitTables(std::vector<uint8_t>& out);
    void learnFromPat(const SectionView& section);
    void learnFromPmt(int pmtPid, const SectionView& section);
    void forgetClock();
    std::array<uint8_t, TsPacketSize> buildPat(uint8_t cc) const;
    std::array<uint8_t, TsPacketSize> buildPmt(uint8_t cc) const;
    void changed();

    mutable std::mutex mutex_;
    VideoCodecKind videoCodec_ = VideoCodecKind::None;
    AudioCodecKind audioCodec_ = AudioCodecKind::None;
    int videoPid_ = NoPid;
    int audioPid_ = NoPid;
    int learntPcrPid_ = NoPid;        // from the stream's PMT
    int learntPcrFrom_ = NoPid;       // the PID of that PMT
    uint8_t learntAudioType_ = 0;     // the chosen audio PID's stream type there (0: none)
    std::vector<uint16_t> sourcePmtPids_;  // from the stream's PAT
    uint8_t version_ = 0;             // of our PAT and PMT (5 bits)
    uint8_t patCc_ = 0, pmtCc_ = 0;
    bool tablesDue_ = true;
    uint32_t sinceTables_ = 0;
    std::array<uint8_t, TsPacketSize> partial_{};
    size_t partialSize_ = 0;
    Stats stats_;
};

}  // namespace stream
