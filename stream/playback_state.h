#pragma once
// The playback choice shared by the program list, the codec change and the start-up: the
// codec pair and the PIDs chosen and last mapped. Owned by the window, used on the GUI
// thread only.

#include <QString>

#include <cstdint>
#include <optional>

namespace stream {

struct PlaybackChoice {
    // "Mpeg1", "Mpeg2", "H264", "H265" (at most 5 characters) and "MPA", "AAC", "AC3" (3).
    QString VideoCodec;
    QString AudioCodec;
    // Guards: while one codec handler sets the other radio group from code, the other
    // group's handler abandons at once.
    uint8_t VideoCodecChanging = 0;
    uint8_t AudioCodecChanging = 0;
    // PIDs chosen for playback and those last mapped into the graph (0xFFFF: none).
    uint16_t VideoPid = 0;
    uint16_t AudioPid = 0;
    uint16_t AppliedVideoPid = 0xFFFF;
    uint16_t AppliedAudioPid = 0xFFFF;
    // [Directshow_Graph] ReadGRF and SaveGRF: build from the template file, save the built graph.
    uint8_t UseGrfFile = 0;
    uint8_t SaveGrfFile = 0;
    // [Directshow_Graph] AddToROT: the graph is registered for outside inspection.
    uint8_t RegisterGraphInRot = 0;
    // Graph builds held back (stream::GraphBuildsHeld): the holds that live, and the build due
    // when the last ends: the graph file name of its codec pair, and whether it maps the PIDs
    // last mapped (else those chosen), as they are then.
    struct HeldBuild {
        QString fileName;
        bool appliedPids = false;
    };
    int GraphBuildHolds = 0;
    std::optional<HeldBuild> GraphBuildDue;

    void reset() { *this = PlaybackChoice{}; }
};

}  // namespace stream
