/*
 * Maps each codec kind to the GStreamer element names it needs: a parser, the caps of the
 * demultiplexer's output pin and the decoders to try in turn. Mpeg1 shares Mpeg2's parser and
 * decoders, but it has no pin caps. A kind without an entry gives nullptr or an empty list.
 */
#include "stream/codec_elements.h"

namespace stream {

const char* parserOf(VideoCodecKind codec) {
    switch (codec) {
    case VideoCodecKind::Mpeg1:
    case VideoCodecKind::Mpeg2: return "mpegvideoparse";
    case VideoCodecKind::H264: return "h264parse";
    case VideoCodecKind::H265: return "h265parse";
    // None, or any value outside the enumerators, falls through to nullptr.
    case VideoCodecKind::None: break;
    }
    return nullptr;
}

const char* parserOf(AudioCodecKind codec) {
    switch (codec) {
    case AudioCodecKind::Mpa: return "mpegaudioparse";
    case AudioCodecKind::Aac: return "aacparse";
    case AudioCodecKind::Ac3: return "ac3parse";
    case AudioCodecKind::None: break;
    }
    return nullptr;
}

// The media type of each output pin (the design's table), as caps.
const char* pinCapsOf(VideoCodecKind codec) {
    switch (codec) {
    case VideoCodecKind::Mpeg2: return "video/mpeg, mpegversion=(int)2, systemstream=(boolean)false";
    case VideoCodecKind::H264: return "video/x-h264";
    case VideoCodecKind::H265: return "video/x-h265";
    // default takes Mpeg1 as well as None: Mpeg1 has a parser but no pin.
    default: break;
    }
    return nullptr;
}

const char* pinCapsOf(AudioCodecKind codec) {
    switch (codec) {
    case AudioCodecKind::Mpa: return "audio/mpeg, mpegversion=(int)1";
    // One structure whose mpegversion is a list, so both versions 2 and 4 match.
    case AudioCodecKind::Aac: return "audio/mpeg, mpegversion=(int){ 2, 4 }";
    // The semicolon separates two caps structures, so either type matches.
    case AudioCodecKind::Ac3: return "audio/x-ac3; audio/x-eac3";
    default: break;
    }
    return nullptr;
}

// The list is in order of preference, and the first element found is the one used.
QStringList decoderCandidates(VideoCodecKind codec) {
    switch (codec) {
    case VideoCodecKind::Mpeg1:
    case VideoCodecKind::Mpeg2: return {QStringLiteral("avdec_mpeg2video"), QStringLiteral("mpeg2dec")};
    case VideoCodecKind::H264: return {QStringLiteral("avdec_h264"), QStringLiteral("openh264dec")};
    case VideoCodecKind::H265: return {QStringLiteral("avdec_h265"), QStringLiteral("libde265dec")};
    case VideoCodecKind::None: break;
    }
    return {};
}

QStringList decoderCandidates(AudioCodecKind codec) {
    switch (codec) {
    case AudioCodecKind::Mpa: return {QStringLiteral("mpg123audiodec"), QStringLiteral("avdec_mp2float")};
    case AudioCodecKind::Aac: return {QStringLiteral("avdec_aac"), QStringLiteral("faad")};
    case AudioCodecKind::Ac3: return {QStringLiteral("avdec_ac3"), QStringLiteral("a52dec")};
    case AudioCodecKind::None: break;
    }
    return {};
}

}  // namespace stream
