#!/usr/bin/env bash
# Makes the transport-stream fixtures of the tests in <outdir> (small, made in seconds
# with ffmpeg from its test sources; nothing large is committed):
#   two_programs.ts   two programs, MPEG-2 video and MPEG audio, service and provider names
#   many_programs.ts  seven programs of mixed codecs with long names: the SDT spans packets
#   long_pmt.ts       one program with 36 audio tracks in 36 languages: the PMT spans packets
#   private_audio.ts  AC-3 and E-AC-3 carried as private data (stream type 6 + descriptors), HEVC video
#   bad_crc.ts        two_programs.ts whose first PAT section has one byte changed (bad CRC)
#   two_colours.ts    two programs that tell apart when played: a red picture with a 440 Hz tone
#                     (PIDs 256/257) and a blue one with 1 kHz (512/513), at the byte rate of a
#                     DVB-S2 QPSK 1/2 carrier of 1500 kS/s
#   rare_sdt.ts       two programs ("Heron Alpha", "Kestrel Beta") whose SDT comes every 2 s, the
#                     longest interval DVB allows (PAT and PMT every 0.45 s, a GOP of 1 s), at the
#                     same byte rate; the file begins 0.1 s before an SDT is due, so that a receiver
#                     that starts at its beginning first sees the SDT after 1.9 s
#   rare_sdt_8psk.ts  the same programs and tables at the byte rate of a DVB-S2 8PSK 9/10 carrier
#                     of 1500 kS/s (4,018,120 bit/s), from the first SDT on
set -euo pipefail
out=${1:?usage: make-fixtures.sh <outdir>}
mkdir -p "$out"
ff=(ffmpeg -hide_banner -loglevel error -y)
video="testsrc=size=64x48:rate=10:duration=1"
audio="sine=frequency=440:sample_rate=48000:duration=1"
mux=(-f mpegts)

"${ff[@]}" -f lavfi -i "$video" -f lavfi -i "$audio" \
  -map 0:v -map 1:a -map 0:v -map 1:a -c:v mpeg2video -c:a mp2 \
  -program title=Alpha:program_num=1:st=0:st=1 -program title=Bravo:program_num=2:st=2:st=3 \
  -metadata:p:0 service_provider=ProviderA -metadata:p:1 service_provider=ProviderB \
  -f mpegts -muxrate 1200k "$out/two_programs.ts"

# Seven programs; names and providers of about 40 characters make an SDT section of
# some 640 bytes, over four packets.
args=(-f lavfi -i "$video" -f lavfi -i "$audio")
codecs=(mpeg2video libx264 mpeg2video libx264 mpeg2video libx264 mpeg2video)
acodecs=(mp2 aac ac3 mp2 aac mp2 ac3)
for i in 0 1 2 3 4 5 6; do
  n=$((i + 1))
  args+=(-map 0:v -map 1:a "-c:v:$i" "${codecs[$i]}" "-c:a:$i" "${acodecs[$i]}")
  args+=(-program "title=Programme number $n of the long-name test:program_num=$((100 + n)):st=$((2 * i)):st=$((2 * i + 1))")
  args+=("-metadata:p:$i" "service_provider=Provider $n of the section-spanning test")
done
"${ff[@]}" "${args[@]}" -x264-params keyint=10 -preset ultrafast "${mux[@]}" "$out/many_programs.ts"

# One program, one video and 36 audio tracks each with a language: a PMT of some 420
# bytes, over three packets.
args=(-f lavfi -i "$video" -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=1" -map 0:v)
langs=(eng fra deu spa ita nld por swe nor dan fin pol ces slk hun ron bul ell tur rus ukr hrv srp slv est lav lit isl gle cym eus cat glg ara heb hin)
for i in "${!langs[@]}"; do
  args+=(-map 1:a "-metadata:s:a:$i" "language=${langs[$i]}")
done
"${ff[@]}" "${args[@]}" -c:v mpeg2video -c:a mp2 -b:a 32k \
  -metadata service_name="Many Languages" -metadata service_provider="Polyglot Broadcasting" \
  -mpegts_service_id 7 "${mux[@]}" "$out/long_pmt.ts"

# System B signalling: AC-3 and E-AC-3 as private data with their descriptors.
"${ff[@]}" -f lavfi -i "$video" -f lavfi -i "$audio" \
  -map 0:v -map 1:a -map 1:a -c:v libx265 -x265-params log-level=none -preset ultrafast \
  -c:a:0 ac3 -c:a:1 eac3 -metadata service_name="Private Audio" -metadata service_provider="System B" \
  -mpegts_flags system_b "${mux[@]}" "$out/private_audio.ts"

# The first PAT section with its transport stream id changed: its CRC no longer holds.
cp "$out/two_programs.ts" "$out/bad_crc.ts"
packets=$(( $(stat -c %s "$out/bad_crc.ts") / 188 ))
for ((p = 0; p < packets && p < 64; p++)); do
  read -r b1 b2 b4 < <(od -An -tu1 -j $((p * 188 + 1)) -N4 "$out/bad_crc.ts" | awk '{print $1, $2, $4}')
  if [ $(( (b1 & 0x1F) * 256 + b2 )) -eq 0 ] && [ $(( b1 & 0x40 )) -ne 0 ]; then
    at=$((p * 188 + 4 + 1 + b4 + 4))  # packet header, pointer field, pointer, then byte 4 of the section
    old=$(od -An -tu1 -j "$at" -N1 "$out/bad_crc.ts" | tr -d ' ')
    printf "$(printf '\\%03o' $(( old ^ 0x5A )))" | dd of="$out/bad_crc.ts" bs=1 seek="$at" conv=notrunc status=none
    break
  fi
done

# Two programs, each its own picture colour and tone, sent at the carrier's useful bit rate
# (1,483,287 bit/s) so that the emulated box plays it in real time.
"${ff[@]}" -f lavfi -i "color=c=red:size=320x240:rate=25:duration=8" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=8" \
  -f lavfi -i "color=c=blue:size=320x240:rate=25:duration=8" -f lavfi -i "sine=frequency=1000:sample_rate=48000:duration=8" \
  -map 0:v -map 1:a -map 2:v -map 3:a -c:v mpeg2video -b:v 300k -g 12 -c:a mp2 -b:a 96k -ac 2 \
  -streamid 0:256 -streamid 1:257 -streamid 2:512 -streamid 3:513 \
  -program "title=Red TV:program_num=1:st=0:st=1" -program "title=Blue TV:program_num=2:st=2:st=3" \
  -metadata:p:0 "service_provider=Red House" -metadata:p:1 "service_provider=Blue House" \
  -f mpegts -muxrate 1483287 "$out/two_colours.ts"

# The SDT as rarely as DVB allows, so that a capture for the program list may end before it:
# rare_sdt <mux rate> <file> <bytes cut from the front and put at the end>.
rare_sdt() {
  "${ff[@]}" -f lavfi -i "testsrc2=size=176x144:rate=25:duration=8" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=8" \
    -f lavfi -i "testsrc=size=176x144:rate=25:duration=8" -f lavfi -i "sine=frequency=1000:sample_rate=48000:duration=8" \
    -map 0:v -map 1:a -map 2:v -map 3:a -c:v mpeg2video -b:v 300k -g 25 -c:a mp2 -b:a 64k -ac 1 \
    -streamid 0:256 -streamid 1:257 -streamid 2:512 -streamid 3:513 \
    -program "title=Heron Alpha:program_num=1:st=0:st=1" -program "title=Kestrel Beta:program_num=2:st=2:st=3" \
    -metadata:p:0 "service_provider=Marsh" -metadata:p:1 "service_provider=Marsh" \
    -pat_period 0.45 -sdt_period 2 -f mpegts -muxrate "$1" "$out/$2.tmp"
  { tail -c +$(($3 + 1)) "$out/$2.tmp"; head -c "$3" "$out/$2.tmp"; } >"$out/$2"
  rm "$out/$2.tmp"
}
rare_sdt 1483287 rare_sdt.ts $((99 * 188))  # 0.1 s, in whole packets
rare_sdt 4018120 rare_sdt_8psk.ts 0

# The playback tests' streams (one per codec pair) in <outdir>/playback.
"$(dirname "$0")/make-playback-fixtures.sh" "$out"
