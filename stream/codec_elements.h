#pragma once
// Which GStreamer elements handle each codec: the parser, the decoders (first found of
// them) and the media type of the demultiplexer's output pin.

#include <QStringList>

#include "stream/pid_selector.h"

namespace stream {

// The GStreamer element that decodes each codec, first found of these (for messages and
// the tools).
QStringList decoderCandidates(VideoCodecKind codec);
QStringList decoderCandidates(AudioCodecKind codec);

// The parser in front of the decoder; nullptr for None.
const char* parserOf(VideoCodecKind codec);
const char* parserOf(AudioCodecKind codec);

// The media type of each output pin, as caps; nullptr for a codec without a pin.
const char* pinCapsOf(VideoCodecKind codec);
const char* pinCapsOf(AudioCodecKind codec);

}  // namespace stream
