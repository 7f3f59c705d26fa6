#!/usr/bin/env bash
# The anchor scene (data/anchor_scene.tavu: 48 frames of a background, 6 moving
# circles and 4 animated blobs with fills and variable-width outlines) rendered
# to PNG as a user does it, whole processes through ./run -r, at 640x480 and at
# 1440x1080 (a copy of the scene with its dimensions changed). Prints frames
# per second and the PNG bytes of each size against the reference figures:
#   - frames per second of the reference renderer measured on this kind of
#     machine (22.2 at 640x480, 3.1 at 1440x1080); the targets are 5x and 10x;
#   - the bytes the serial render job with libpng's default settings wrote for
#     the same frames; the reference renderer's files were 1/1.18 of those, and
#     ours may be at most 1.5x the reference's, so at most 1.5 / 1.18 = 1.27x.
# Then frames per second of each size on 1, 2 and 4 cores and on all of them
# (the process pinned with taskset; the render job renders frames side by
# side on the cores it may use).
#   tests/bench/anchor.sh [runs]    (the best of runs, default 3)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
runs="${1:-3}"

FRAMES=48
REFERENCE_FPS_SMALL=22.2
REFERENCE_FPS_LARGE=3.1
TARGET_FACTOR_SMALL=5
TARGET_FACTOR_LARGE=10
DEFAULT_PNG_BYTES_SMALL=1467668
DEFAULT_PNG_BYTES_LARGE=3606508
DEFAULT_VS_REFERENCE_BYTES=1.18
BYTES_LIMIT_VS_REFERENCE=1.5

work="$(mktemp -d /tmp/tavu_anchor.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cp "$here/data/anchor_scene.tavu" "$work/small.tavu"
sed 's/^dimensions 640 480$/dimensions 1440 1080/' "$work/small.tavu" > "$work/large.tavu"
grep -q '^dimensions 1440 1080$' "$work/large.tavu"

# Installing and building, when needed, happens before the timing.
# (With no document it only says so.)
"$root/run" -r > /dev/null || true

# Seconds (best of the runs) and total PNG bytes of one size; PIN (a CPU
# list for taskset) pins the process.
render() {
  local scene="$1" best="" out start end seconds i
  local -a pin=()
  if [ -n "${PIN:-}" ]; then pin=(taskset -c "$PIN"); fi
  for ((i = 0; i < runs; i++)); do
    out="$work/out_${scene}_$i"
    rm -rf "$out"
    mkdir "$out"
    start=$EPOCHREALTIME
    "${pin[@]}" "$root/run" -r "$work/$scene.tavu" -f png -o "$out/frame.png" > /dev/null
    end=$EPOCHREALTIME
    seconds=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$seconds < $best" | bc -l)" = 1 ]; then best=$seconds; fi
    local count
    count=$(find "$out" -name 'frame*.png' | wc -l)
    if [ "$count" -ne $FRAMES ]; then echo "expected $FRAMES files, got $count" >&2; exit 1; fi
  done
  local bytes
  bytes=$(find "$out" -name 'frame*.png' -printf '%s\n' | awk '{ s += $1 } END { print s }')
  echo "$best $bytes"
}

report() {
  local label="$1" scene="$2" reference_fps="$3" factor="$4" default_bytes="$5"
  local seconds bytes
  read -r seconds bytes < <(render "$scene")
  awk -v label="$label" -v s="$seconds" -v b="$bytes" -v frames=$FRAMES -v ref="$reference_fps" \
      -v factor="$factor" -v db="$default_bytes" -v dvr="$DEFAULT_VS_REFERENCE_BYTES" \
      -v limit="$BYTES_LIMIT_VS_REFERENCE" 'BEGIN {
    fps = frames / s
    ratio = b / db
    printf "%-10s %7.3f s %8.1f frames/s  %5.1fx reference (target %dx: %s)  PNG %9d bytes  %.3fx default libpng, ~%.2fx reference (limit %.1fx: %s)\n",
      label, s, fps, fps / ref, factor, (fps / ref >= factor ? "met" : "NOT met"), b, ratio,
      ratio * dvr, limit, (ratio * dvr <= limit ? "met" : "NOT met")
  }'
}

echo "anchor scene, $FRAMES frames to PNG, whole process through ./run -r, best of $runs, $(nproc) cores"
report 640x480 small $REFERENCE_FPS_SMALL $TARGET_FACTOR_SMALL $DEFAULT_PNG_BYTES_SMALL
report 1440x1080 large $REFERENCE_FPS_LARGE $TARGET_FACTOR_LARGE $DEFAULT_PNG_BYTES_LARGE

cores=$(nproc)
for n in 1 2 4 "$cores"; do
  if [ "$n" -gt "$cores" ]; then continue; fi
  line="$n cores:"
  for scene in small large; do
    read -r seconds _ < <(PIN="0-$((n - 1))" render "$scene")
    line="$line $(awk -v s="$seconds" -v f=$FRAMES -v n="$scene" 'BEGIN { printf "%s %.1f frames/s", (n == "small" ? "640x480" : " 1440x1080"), f / s }')"
  done
  echo "$line"
done
