#pragma once
// The playback choice shared by the program list, the codec change and the start-up: the
// codec pair and the PIDs chosen and last mapped. Used on the GUI thread only.

#include <QString>

#include <cstdint>

namespace stream {

// "Mpeg1", "Mpeg2", "H264", "H265" (at most 5 characters) and "MPA", "AAC", "AC3" (3).
inline QString VideoCodec;
inline QString AudioCodec;
// Guards: while one codec handler sets the other radio group from code, the other
// group's handler abandons at once.
inline uint8_t VideoCodecChanging = 0;
inline uint8_t AudioCodecChanging = 0;
// PIDs chosen for playback and those last mapped into the graph (0xFFFF: none).
inline uint16_t VideoPid = 0;
inline uint16_t AudioPid = 0;
inline uint16_t AppliedVideoPid = 0xFFFF;
inline uint16_t AppliedAudioPid = 0xFFFF;
// [Directshow_Graph] ReadGRF and SaveGRF: build from the template file, save the built graph.
inline uint8_t UseGrfFile = 0;
inline uint8_t SaveGrfFile = 0;

}  // namespace stream
