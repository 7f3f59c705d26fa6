#!/usr/bin/env bash
# Configures and builds into build/<type>, or build/<type>-sanitize with
# -DTAVU_SANITIZE=ON (so that the two forms never rebuild each other).
#   tools/build.sh [Release|RelWithDebInfo|Debug] [--target NAME]... [extra cmake args]
# Without --target everything is built. Prints and does nothing when nothing
# the build reads changed since the last successful build of the same
# targets with the same arguments: the files the build reads (CMake files,
# C and C++ sources and headers, script binding packages) are listed in a
# stamp in the build folder; a listed file newer than the stamp, or a file
# added or removed, means a build. Other files in the checkout (a saved
# document, a render) are not looked at. cmake is configured only when the
# folder has no cache yet or the arguments changed; otherwise `cmake --build`
# re-configures by itself when a CMakeLists.txt changed. ./run and ./test
# source this file and call tavu_build in their own process.
# Builds of one build folder take turns: a lock on the folder is held from
# the check to the stamp (and by `cmake --build` itself, which inherits it: a
# build whose caller was killed keeps it until it ends), and a second caller
# waits for it with one line on standard error, then finds the work done (or
# does what is still needed).
#   --needs FILE   the build makes FILE: when it is missing, the stamp does not
#                  count (a program removed by hand is built again)

# Whether the build reads the file: by its kind.
tavu_build_reads() {
  case "${1##*/}" in
    CMakeLists.txt|*.cmake|*.c|*.cc|*.cpp|*.h|*.hpp|*.pkg) return 0 ;;
  esac
  return 1
}

# Walks the folder for the files the build reads (build output, the skipped
# folder, hidden entries and node modules left out): appends each to
# TAVU_BUILD_INPUTS, one a line, and sets TAVU_BUILD_NEWER to 1 when one is
# newer than the file given. Bash alone: no process.
tavu_walk_inputs() {
  local f
  for f in "$1"/*; do
    case "$f" in "$TAVU_BUILD_ROOT/build"|"${TAVU_BUILD_SKIP:-//}"|*/node_modules) continue ;; esac
    if [ -d "$f" ]; then
      [ -L "$f" ] || tavu_walk_inputs "$f" "$2"
    elif tavu_build_reads "$f"; then
      TAVU_BUILD_INPUTS+="$f"$'\n'
      if [ "$f" -nt "$2" ]; then TAVU_BUILD_NEWER=1; fi
    fi
  done
}

# Whether the tree below the root needs a build since the stamp was written
# (answers 0 when it does): a missing stamp, a file the build reads newer
# than the stamp, or another list of such files than the stamp holds. Leaves
# the current list in TAVU_BUILD_INPUTS for the next stamp.
tavu_build_needed() {
  local root="$1" stamp="$2" listed=""
  TAVU_BUILD_ROOT="$root"
  TAVU_BUILD_INPUTS=""
  TAVU_BUILD_NEWER=0
  tavu_walk_inputs "$root" "$stamp"
  [ -f "$stamp" ] || return 0
  [ "$TAVU_BUILD_NEWER" = 0 ] || return 0
  IFS= read -r -d '' listed < "$stamp" || true
  [ "$listed" != "$TAVU_BUILD_INPUTS" ]
}

tavu_build() {
  local root="$1"; shift
  # Without the test suite the tests' folder is not part of the build.
  TAVU_BUILD_SKIP="//"
  case " $* " in *" -DTAVU_TESTS=OFF "*) TAVU_BUILD_SKIP="$root/tests" ;; esac
  local type="${1:-Release}"; shift || true
  local -a targets=() args=()
  local needs=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --target) targets+=(--target "$2"); shift 2 ;;
      --needs) needs="$2"; shift 2 ;;
      *) args+=("$1"); shift ;;
    esac
  done
  local lower="${type,,}"
  local dir="$root/build/$lower"
  case " ${args[*]:-} " in *" -DTAVU_SANITIZE=ON "*) dir="$dir-sanitize" ;; esac
  local settings="type=$type args=${args[*]:-}"
  local name="${targets[*]:-all}"
  local stamp="$dir/.built-${name//[^A-Za-z0-9_]/_}"
  mkdir -p "$dir"
  local lock
  exec {lock}>>"$dir/.lock"
  if ! flock -n "$lock"; then
    echo "Waiting for another build in ${dir#"$root"/} to finish..." >&2
    flock "$lock"
  fi
  local status=0
  tavu_build_locked || status=$?
  exec {lock}>&-
  return "$status"
}

# The part of tavu_build done under the folder's lock; reads its variables.
tavu_build_locked() {
  local configured=""
  if [ -f "$dir/.configured" ]; then read -r configured < "$dir/.configured" || true; fi
  if [ -n "$needs" ] && [ ! -e "$needs" ]; then rm -f "$stamp"; fi

  if ! tavu_build_needed "$root" "$stamp" && [ -f "$dir/CMakeCache.txt" ] && [ "$configured" = "$settings" ]; then
    return 0
  fi
  if [ ! -f "$dir/CMakeCache.txt" ] || [ "$configured" != "$settings" ]; then
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "${args[@]}" >/dev/null || return
    echo "$settings" > "$dir/.configured"
  fi
  # CMake's own variable for the number of jobs wins over one per core.
  local jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-}"
  if [ -z "$jobs" ]; then jobs="$(nproc 2>/dev/null || echo 2)"; fi
  # The list as it was before the build: a file changed while it runs is
  # newer than the stamp and is built the next time.
  printf '%s' "$TAVU_BUILD_INPUTS" > "$stamp.new"
  cmake --build "$dir" -j "$jobs" "${targets[@]}" || return
  mv "$stamp.new" "$stamp"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  tavu_build "$(cd "$(dirname "$0")/.." && pwd)" "$@"
fi
