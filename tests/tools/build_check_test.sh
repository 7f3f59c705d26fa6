#!/usr/bin/env bash
# The "nothing changed" check of tools/build.sh on a small tree of its own:
# only the files the build reads count (a saved document, a render or a
# file in the build folder do not), an added, removed or changed source
# does, and a start with nothing to build prints nothing. cmake is a stand-in
# that logs its calls and prints a build line.
#   build_check_test.sh <tools/build.sh> <work folder>
set -euo pipefail
script="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/tree/app" "$work/tree/cmake" "$work/tree/tests/data" "$work/bin"
root="$work/tree"
log="$work/cmake.log"
cat > "$work/bin/cmake" <<EOF
#!/bin/sh
echo "\$*" >> "$log"
case "\$1" in
  --build)
    # A build holds until the test lets it go, when it asks to.
    if [ -e "$work/hold" ]; then
      for _ in \$(seq 1 600); do [ -e "$work/go" ] && break; sleep 0.05; done
    fi
    echo "[100%] Built target tavu" ;;
  *) mkdir -p "\$4" && touch "\$4/CMakeCache.txt" ;;
esac
EOF
chmod +x "$work/bin/cmake"
export PATH="$work/bin:$PATH"
# shellcheck source=/dev/null
source "$script"

failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# Every file a second older than the last: -nt needs no finer clock.
clock=1000000000
age() {
  clock=$((clock + 1))
  touch -d "@$clock" "$@"
}

echo 'project(t)' > "$root/CMakeLists.txt"
echo 'int main() {}' > "$root/app/main.cpp"
echo '#pragma once' > "$root/app/main.h"
echo 'set(X 1)' > "$root/cmake/Deps.cmake"
echo 'case' > "$root/tests/data/case.tavu"
age "$root/CMakeLists.txt" "$root/app/main.cpp" "$root/app/main.h" "$root/cmake/Deps.cmake" \
  "$root/tests/data/case.tavu"
age "$root/app" "$root/cmake" "$root/tests/data" "$root/tests" "$root"

# One start: configures and builds; written, the stamp is newer than the tree.
build() { tavu_build "$root" Release --target tavu 2>&1; }
out="$(build)"
[ -n "$out" ] || fail "the first start built nothing"
stamp="$root/build/release/.built-__target_tavu"
[ -f "$stamp" ] || fail "no stamp after a build"
age "$stamp"

# What leaves the build alone, and what does not: each step is undone (or
# built) before the next.
expect() {
  local what="$1" wanted="$2" got=quiet
  : > "$log"
  out="$(build)"
  [ -s "$log" ] && got=built
  if [ "$got" != "$wanted" ]; then fail "$what: $got, expected $wanted"; fi
  if [ "$got" = quiet ] && [ -n "$out" ]; then fail "$what: a start with nothing to build printed: $out"; fi
  if [ "$got" = built ]; then age "$stamp"; fi
}
expect "nothing changed" quiet
echo doc > "$root/saved.tavu"
expect "a saved document beside the sources" quiet
mkdir -p "$root/renders" && echo png > "$root/renders/frame0001.png"
expect "a render in a folder of its own" quiet
echo png > "$root/app/render.png"
expect "a render in a source folder" quiet
echo data > "$root/tests/data/new.tavu"
expect "a new test document" quiet
echo o > "$root/build/release/extra.o"
expect "a file in the build folder" quiet
age "$root/app/main.cpp"
expect "a changed source" built
echo '#pragma once' > "$root/app/more.h"
touch -d "@1" "$root/app/more.h"
expect "an added header older than the stamp" built
rm "$root/app/more.h"
expect "a removed header" built
age "$root/cmake/Deps.cmake"
expect "a changed CMake file" built
expect "nothing changed again" quiet

# The check alone, with the skipped folder: a source there does not count.
TAVU_BUILD_SKIP="$root/tests"
echo 'int x;' > "$root/tests/skipped.cpp"
age "$root/tests/skipped.cpp"
if tavu_build_needed "$root" "$stamp"; then fail "a source in the skipped folder counted"; fi
TAVU_BUILD_SKIP="//"
if ! tavu_build_needed "$root" "$stamp"; then fail "a new test source did not count"; fi

# A program the build makes, removed by hand, is built again.
mkdir -p "$root/build/release/app" && touch "$root/build/release/app/tavu"
needs() { tavu_build "$root" Release --target tavu --needs "$root/build/release/app/tavu" 2>&1; }
needs >/dev/null
age "$stamp"
: > "$log"
needs >/dev/null
[ -s "$log" ] && fail "a build with its program there and nothing changed built"
rm "$root/build/release/app/tavu"
needs >/dev/null
[ -s "$log" ] || fail "a removed program was not built again"
age "$stamp"

# Two builds of one folder started together: the second waits for the first
# (one line saying so), then finds the work done; both succeed, one builds.
# The first holds inside its build until the second is seen waiting.
age "$root/app/main.cpp"
: > "$log"
touch "$work/hold"
build > "$work/first.out" &
first=$!
waitfor() {
  for _ in $(seq 1 200); do grep -q -- "$1" "$2" 2>/dev/null && return 0; sleep 0.05; done
  return 1
}
waitfor --build "$log" || fail "the first build did not start"
build > "$work/second.out" &
second=$!
waitfor "Waiting for another build" "$work/second.out" || fail "the second build did not say that it waits"
touch "$work/go"
wait "$first" || fail "the first of two builds started together failed: $(cat "$work/first.out")"
wait "$second" || fail "the second of two builds started together failed: $(cat "$work/second.out")"
rm -f "$work/hold" "$work/go"
builds=$(grep -c -- --build "$log" || true)
[ "$builds" = 1 ] || fail "two builds started together built $builds times"
[ "$(grep -c Waiting "$work/second.out")" = 1 ] || fail "the waiting build said more than one line: $(cat "$work/second.out")"
[ -f "$stamp" ] || fail "no stamp after two builds started together"
[ -e "$stamp.new" ] && fail "a half-written stamp was left"


# A build whose caller was killed goes on holding the lock: the next start
# waits for that build instead of building the same folder beside it.
age "$stamp"
age "$root/app/main.cpp"
: > "$log"
touch "$work/hold"
build > "$work/orphan.out" &
orphaned=$!
waitfor --build "$log" || fail "the build to be orphaned did not start"
kill "$orphaned"
wait "$orphaned" 2>/dev/null || true
build > "$work/next.out" &
next=$!
waitfor "Waiting for another build" "$work/next.out" || fail "a start beside an orphaned build did not wait"
touch "$work/go"
wait "$next" || fail "the start after an orphaned build failed: $(cat "$work/next.out")"
rm -f "$work/hold" "$work/go"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "build check: all cases passed"
