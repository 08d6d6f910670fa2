#!/usr/bin/env bash
# Makes the small transport streams that the playback tests play (tests/stream/playback_*).
# Usage: tools/make-playback-fixtures.sh <outdir>
# Each stream is two seconds of a 320x240 test picture at 25 frames/s with a tone, video on
# PID 0x0100 (256) and audio on PID 0x0101 (257), program 1 with its PMT on PID 0x1000.
set -euo pipefail
out="${1:?usage: make-playback-fixtures.sh <outdir>}"
mkdir -p "$out/playback"
dir="$out/playback"
command -v ffmpeg >/dev/null || { echo "make-playback-fixtures: ffmpeg is missing" >&2; exit 1; }

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# Common input: a moving test picture (with a solid red band on the left, so a pixel check
# has a known colour) and a 1 kHz tone.
video_in=(-f lavfi -i "testsrc2=size=320x240:rate=25,drawbox=x=0:y=0:w=40:h=240:color=red:t=fill")
audio_in=(-f lavfi -i "sine=frequency=1000:sample_rate=48000")
ts_out=(-f mpegts -mpegts_pmt_start_pid 0x1000 -streamid 0:256 -streamid 1:257 -mpegts_service_id 1)

venc() {  # codec name -> ffmpeg video options
  case "$1" in
    Mpeg1) echo "-c:v mpeg1video -b:v 600k -g 12" ;;
    Mpeg2) echo "-c:v mpeg2video -b:v 600k -g 12" ;;
    H264)  echo "-c:v libx264 -preset ultrafast -tune zerolatency -g 25 -pix_fmt yuv420p" ;;
    H265)  echo "-c:v libx265 -preset ultrafast -g 25 -pix_fmt yuv420p -x265-params log-level=error" ;;
  esac
}
aenc() {  # codec name -> ffmpeg audio options
  case "$1" in
    MPA) echo "-c:a mp2 -b:a 128k -ac 2" ;;
    AAC) echo "-c:a aac -b:a 96k -ac 2" ;;
    AC3) echo "-c:a ac3 -b:a 128k -ac 2" ;;
    EAC3) echo "-c:a eac3 -b:a 128k -ac 2" ;;
  esac
}

pids=()
make_pair() {  # video audio seconds file [extra ffmpeg output options...]
  local v="$1" a="$2" secs="$3" file="$4"; shift 4
  # shellcheck disable=SC2046
  ff "${video_in[@]}" "${audio_in[@]}" -t "$secs" $(venc "$v") $(aenc "$a") "$@" "${ts_out[@]}" "$file"
}

for v in Mpeg2 H264 H265; do
  for a in MPA AAC AC3; do
    make_pair "$v" "$a" 2 "$dir/${v}_${a}.ts" &
    pids+=($!)
  done
done
make_pair Mpeg1 MPA 2 "$dir/Mpeg1_MPA.ts" &
pids+=($!)
# The other forms that the "AAC" and "AC3" choices cover: AAC in LATM (stream type 0x11)
# and E-AC-3 (stream type 0x87).
make_pair H264 AAC 2 "$dir/H264_AACLATM.ts" -mpegts_flags latm &
pids+=($!)
make_pair Mpeg2 EAC3 2 "$dir/Mpeg2_EAC3.ts" &
pids+=($!)

# A stream whose codecs change on the way: two seconds of MPEG-2 + MPA, then five seconds
# of H.264 + AAC on the same PIDs, with the clock carried on (as an encoder switched live).
make_pair Mpeg2 MPA 2 "$dir/switch_a.ts" &
pids+=($!)
make_pair H264 AAC 5 "$dir/switch_b.ts" -output_ts_offset 2 &
pids+=($!)

for p in "${pids[@]}"; do wait "$p"; done
cat "$dir/switch_a.ts" "$dir/switch_b.ts" > "$dir/switch_Mpeg2MPA_H264AAC.ts"
rm -f "$dir/switch_a.ts" "$dir/switch_b.ts"
echo "playback fixtures in $dir"
