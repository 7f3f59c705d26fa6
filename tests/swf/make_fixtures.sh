#!/usr/bin/env bash
# Rebuilds the SWF writer's test fixtures in tests/data/swf with Debian's
# ffmpeg (package ffmpeg). The files are committed; run this only to remake them.
#   tone.mp3   1 s of 440 Hz, 22050 Hz mono, 32 kbit/s MP3 (with the ID3 tag ffmpeg adds)
#   blue.jpg   64x48 baseline JPEG of one colour, #2050E0
#   alpha.png  32x32 RGBA PNG: left half opaque red, right half green at alpha 128
set -euo pipefail
out="$(cd "$(dirname "$0")/../data/swf" && pwd)"
ff=(ffmpeg -hide_banner -loglevel error -y)
"${ff[@]}" -f lavfi -i "sine=frequency=440:duration=1:sample_rate=22050" -ac 1 \
  -c:a libmp3lame -b:a 32k "$out/tone.mp3"
"${ff[@]}" -f lavfi -i "color=c=0x2050E0:s=64x48" -frames:v 1 -q:v 2 -pix_fmt yuvj420p "$out/blue.jpg"
"${ff[@]}" -f lavfi -i "color=c=0xFF0000@1.0:s=16x32,format=rgba[l];color=c=0x00FF00@0.5:s=16x32,format=rgba[r];[l][r]hstack" \
  -frames:v 1 -pix_fmt rgba "$out/alpha.png"
