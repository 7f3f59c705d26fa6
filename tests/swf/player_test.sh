#!/usr/bin/env bash
# Shows the SWF writer's demo movie in a real player: Ruffle in headless
# Chromium, page served on 127.0.0.1, pixels of a screenshot checked
# (tests/swf/player/player.js). Needs Debian's chromium, Node.js 20 and the
# node modules of tests/swf/player (npm ci --prefix tests/swf/player); a
# missing tool or module is a failure, not a skip.
#
# Usage: player_test.sh <tavu_swf_tests program> <work folder>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tests_program="${1:?usage: player_test.sh <tavu_swf_tests program> <work folder>}"
work="${2:?usage: player_test.sh <tavu_swf_tests program> <work folder>}"

fail() { echo "player test: $*"; exit 1; }
[ -x /usr/bin/chromium ] || fail "/usr/bin/chromium is missing (Debian package chromium)"
command -v node >/dev/null || fail "node is missing (Debian package nodejs)"
for m in @ruffle-rs/ruffle playwright-core; do
  [ -d "$here/player/node_modules/$m" ] || fail "node module $m is missing: run npm ci --prefix tests/swf/player"
done

mkdir -p "$work"
rm -f "$work/demo.swf" "$work/screenshot.png"
TAVU_SWF_DEMO_OUT="$work/demo.swf" "$tests_program" \
  --gtest_filter=SwfMovieFiles.DemoMovieReadByIndependentParsers >"$work/write.log" 2>&1 \
  || { cat "$work/write.log"; fail "the demo movie could not be written"; }
[ -s "$work/demo.swf" ] || fail "no demo movie in $work"
node "$here/player/player.js" "$work/demo.swf" "$work"
