#!/usr/bin/env bash
# Makes the small transport streams that the playback tests play (tests/stream/playback_*).
# Usage: tools/make-playback-fixtures.sh <outdir> [--bench]
# Each codec-pair stream is two seconds of a 320x240 test picture at 25 frames/s with a tone, video on
# PID 0x0100 (256) and audio on PID 0x0101 (257), program 1 with its PMT on PID 0x1000.
set -euo pipefail
out="${1:?usage: make-playback-fixtures.sh <outdir> [--bench]}"
bench="${2:-}"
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
# The first picture due 3 s after the stream's first bytes (its decoder delay), for the test of
# a picture shown when it is decoded rather than at its time.
make_pair H264 AAC 2 "$dir/H264_AAC_late.ts" -muxdelay 3 &
pids+=($!)

# A stream whose codecs change on the way: two seconds of MPEG-2 + MPA, then five seconds
# of H.264 + AAC on the same PIDs, with the clock carried on (as an encoder switched live).
make_pair Mpeg2 MPA 2 "$dir/switch_a.ts" &
pids+=($!)
make_pair H264 AAC 5 "$dir/switch_b.ts" -output_ts_offset 2 &
pids+=($!)

# Carrier streams, made as a transmitter makes them: muxed at the carrier's useful bit rate
# (constant rate, null packets fill it), a GOP of one second (unless the name gives another),
# PCR every 100 ms, PAT, PMT and SDT every 0.9 s; a test picture with a tone, video on PID 256
# and audio on 257.
# carrier_<kS/s>.ts: <seconds> s, named by symbol rate; the rates below are those of
# DVB-S2 normal frames without pilots, symbol rate x (Kbch - 80) / (64800 / bits per symbol
# + 90), or DVB-S, symbol rate x 2 x code rate x 188 / 204.
s2_rate() { awk -v sr="$1" -v kbch="$2" -v bps="$3" 'BEGIN { printf "%d", sr * 1000 * (kbch - 80) / (64800 / bps + 90) }'; }
s1_rate() { awk -v sr="$1" -v n="$2" -v d="$3" 'BEGIN { printf "%d", sr * 1000 * 2 * n / d * 188 / 204 }'; }
carrier() {  # file bit/s seconds size fps video-kb/s "video options" "audio options" sample-rate [GOP seconds]
  local file="$1" rate="$2" secs="$3" size="$4" fps="$5" vkb="$6" vopts="$7" aopts="$8" sr="$9" gop="${10:-1}"
  local keyint
  keyint=$(awk -v f="$fps" -v g="$gop" 'BEGIN { printf "%d", f * g }')
  # shellcheck disable=SC2086
  ff -f lavfi -i "testsrc2=size=$size:rate=$fps" -f lavfi -i "sine=frequency=1000:sample_rate=$sr" -t "$secs" \
     $vopts -b:v "${vkb}k" -maxrate "${vkb}k" -bufsize "${vkb}k" -g "$keyint" -keyint_min "$keyint" -pix_fmt yuv420p \
     $aopts -ac 1 -f mpegts -muxrate "$rate" -pcr_period 100 -pes_payload_size 1000 -pat_period 0.9 -sdt_period 0.9 \
     -mpegts_pmt_start_pid 0x1000 -streamid 0:256 -streamid 1:257 -mpegts_service_id 1 "$dir/$file"
}
x264="-c:v libx264 -preset veryfast -sc_threshold 0"
x265="-c:v libx265 -preset ultrafast -x265-params log-level=error"
mpeg2="-c:v mpeg2video"
aac16="-c:a aac -b:a 16k"
aac24="-c:a aac -b:a 24k"
mpa8="-c:a mp2 -b:a 8k"
mpa64="-c:a mp2 -b:a 64k"
mpa128="-c:a mp2 -b:a 128k"
# The window tests' carriers: 66 and 125 kS/s, DVB-S2 QPSK 2/3 (87,268 and 165,280 bit/s),
# H.264 + AAC at 12.5 frames/s, AAC at 24 and 48 kHz (23.4 and 46.9 frames/s).
carrier carrier_66.ts "$(s2_rate 66 43040 2)" 24 320x240 12.5 32 "$x264" "$aac16" 24000 &
pids+=($!)
carrier carrier_125.ts "$(s2_rate 125 43040 2)" 24 320x240 12.5 80 "$x264" "$aac24" 48000 &
pids+=($!)
# The same carrier with a key frame every 10 s (20 s: two key frames).
carrier carrier_125_gop10.ts "$(s2_rate 125 43040 2)" 20 320x240 12.5 80 "$x264" "$aac24" 48000 10 &
pids+=($!)
# Two 4000 kS/s carriers (DVB-S2 QPSK 2/3) with the same PIDs and pictures of two sizes.
for size in 640x360 480x270; do
  carrier "carrier_4000_$size.ts" "$(s2_rate 4000 43040 2)" 8 "$size" 25 1500 "$x264" "$aac24" 48000 &
  pids+=($!)
done
# The benchmark's carriers (--bench), 40 s each: 33 kS/s DVB-S2 QPSK 2/3 H.264 + MPA at
# 5 frames/s, 66 and 125 kS/s as above (125 at 25 frames/s), 250 kS/s DVB-S2 QPSK 3/4
# H.265 + AAC, 333 kS/s DVB-S2 QPSK 2/3 H.264 + MPA, 1500 and 27500 kS/s DVB-S 3/4
# MPEG-2 + MPA; rows: kS/s, bit/s, seconds, size, frames/s, video kb/s, codecs, sample rate.
if [ "$bench" = "--bench" ]; then
  while read -r rate bits secs size fps vkb vopts aopts sr; do
    carrier "bench_$rate.ts" "$bits" "$secs" "$size" "$fps" "$vkb" "${!vopts}" "${!aopts}" "$sr" &
    pids+=($!)
  done <<EOF
33 $(s2_rate 33 43040 2) 40 160x120 5 8 x264 mpa8 16000
66 $(s2_rate 66 43040 2) 40 320x240 12.5 32 x264 aac16 24000
125 $(s2_rate 125 43040 2) 40 320x240 25 80 x264 aac24 48000
250 $(s2_rate 250 48408 2) 40 352x288 25 200 x265 aac24 48000
333 $(s2_rate 333 43040 2) 40 352x288 25 280 x264 mpa64 48000
1500 $(s1_rate 1500 3 4) 40 720x576 25 1500 mpeg2 mpa128 48000
27500 $(s1_rate 27500 3 4) 40 720x576 25 8000 mpeg2 mpa128 48000
EOF
fi

for p in "${pids[@]}"; do wait "$p"; done
cat "$dir/switch_a.ts" "$dir/switch_b.ts" > "$dir/switch_Mpeg2MPA_H264AAC.ts"
rm -f "$dir/switch_a.ts" "$dir/switch_b.ts"
echo "playback fixtures in $dir"
