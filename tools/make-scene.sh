#!/usr/bin/env bash
# Makes the streams of an emulated box's scene in <outdir>: for each carrier of the box
# description that names a stream, a looped transport stream of two programs sent at the
# carrier's useful bit rate (from varkendale-scene-rates), PAT, PMT and SDT twice a second:
#   program 1  H.264 and AAC, a moving test picture and a 440 Hz tone
#   program 2  MPEG-2 and MPEG audio layer II, another moving picture and a 1 kHz tone
# Small pictures and a one-second GOP; a few seconds each, made in seconds.
#   tools/make-scene.sh <varkendale-scene-rates> <box file> <outdir>
set -euo pipefail
rates=${1:?usage: make-scene.sh <varkendale-scene-rates> <box file> <outdir>}
box=${2:?usage: make-scene.sh <varkendale-scene-rates> <box file> <outdir>}
out=${3:?usage: make-scene.sh <varkendale-scene-rates> <box file> <outdir>}
command -v ffmpeg >/dev/null || { echo "make-scene: ffmpeg is missing" >&2; exit 1; }
mkdir -p "$out"
seconds=8
fps=25
n=0
"$rates" "$box" | while read -r file bitrate; do
  n=$((n + 1))
  # What is left of the carrier's rate for the pictures once the packet headers, the PSI and
  # the two sounds (32 + 48 kbit/s) are paid; the rest of the rate is null packets.
  video=$(( bitrate * 7 / 10 - 80000 ))
  [ "$video" -gt 1200000 ] && video=1200000
  [ "$video" -lt 60000 ] && { echo "make-scene: $file: $bitrate bit/s is too little for two programs" >&2; exit 1; }
  h264=$(( video * 2 / 5 )) mpeg2=$(( video * 3 / 5 ))
  tmp="$out/.$file.$$"
  ffmpeg -nostdin -hide_banner -loglevel warning -y \
    -f lavfi -i "testsrc2=size=176x144:rate=$fps:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -f lavfi -i "testsrc=size=176x144:rate=$fps:duration=$seconds" \
    -f lavfi -i "sine=frequency=1000:sample_rate=48000:duration=$seconds" \
    -map 0:v -map 1:a -map 2:v -map 3:a \
    -c:v:0 libx264 -preset veryfast -profile:v:0 main -pix_fmt yuv420p \
    -x264-params "keyint=$fps:min-keyint=$fps:scenecut=0:nal-hrd=cbr" \
    -b:v:0 "$h264" -maxrate:v:0 "$h264" -bufsize:v:0 "$h264" \
    -c:a:0 aac -b:a:0 32k -ac:a:0 1 \
    -c:v:1 mpeg2video -g "$fps" -b:v:1 "$mpeg2" -maxrate:v:1 "$mpeg2" -bufsize:v:1 "$mpeg2" \
    -c:a:1 mp2 -b:a:1 48k -ac:a:1 1 \
    -streamid 0:256 -streamid 1:257 -streamid 2:512 -streamid 3:513 \
    -program "title=Quay $n:program_num=1:st=0:st=1" -program "title=Buoy $n:program_num=2:st=2:st=3" \
    -metadata:p:0 "service_provider=Scene" -metadata:p:1 "service_provider=Scene" \
    -pat_period 0.5 -sdt_period 0.5 -pcr_period 90 -f mpegts -muxrate "$bitrate" "$tmp"
  mv "$tmp" "$out/$file"
done
