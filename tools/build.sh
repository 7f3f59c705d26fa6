#!/usr/bin/env bash
# Configures and builds into build/<type>, or build/<type>-sanitize with
# -DTAVU_SANITIZE=ON (so that the two forms never rebuild each other).
#   tools/build.sh [Release|RelWithDebInfo|Debug] [--target NAME]... [extra cmake args]
# Without --target everything is built. Prints and does nothing when nothing
# changed since the last successful build of the same targets with the same
# arguments: a stamp in the build folder is compared with every file and
# folder of the source tree (a new, changed or removed file changes one of
# them). cmake is configured only when the folder has no cache yet or the
# arguments changed; otherwise `cmake --build` re-configures by itself when a
# CMakeLists.txt changed. ./run and ./test source this file and call
# tavu_build in their own process.

# Whether a file or folder below the folder is newer than the stamp (build
# output, git data and node modules left out). Bash alone: no process.
tavu_sources_newer() {
  local f
  for f in "$1"/* "$1"/.[!.]*; do
    [ -e "$f" ] || continue
    case "$f" in "$TAVU_BUILD_ROOT/build"|"$TAVU_BUILD_SKIP"|*/.git|*/node_modules) continue ;; esac
    if [ "$f" -nt "$2" ]; then return 0; fi
    if [ -d "$f" ] && [ ! -L "$f" ] && tavu_sources_newer "$f" "$2"; then return 0; fi
  done
  return 1
}

tavu_build() {
  local root="$1"; shift
  TAVU_BUILD_ROOT="$root"
  # Without the test suite the tests' folder is not part of the build.
  TAVU_BUILD_SKIP="//"
  case " $* " in *" -DTAVU_TESTS=OFF "*) TAVU_BUILD_SKIP="$root/tests" ;; esac
  local type="${1:-Release}"; shift || true
  local -a targets=() args=()
  while [ $# -gt 0 ]; do
    if [ "$1" = "--target" ]; then targets+=(--target "$2"); shift 2
    else args+=("$1"); shift; fi
  done
  local lower="${type,,}"
  local dir="$root/build/$lower"
  case " ${args[*]:-} " in *" -DTAVU_SANITIZE=ON "*) dir="$dir-sanitize" ;; esac
  local settings="type=$type args=${args[*]:-}"
  local name="${targets[*]:-all}"
  local stamp="$dir/.built-${name//[^A-Za-z0-9_]/_}"
  local configured=""
  if [ -f "$dir/.configured" ]; then read -r configured < "$dir/.configured" || true; fi

  if [ -f "$dir/CMakeCache.txt" ] && [ "$configured" = "$settings" ] && [ -f "$stamp" ] &&
     ! tavu_sources_newer "$root" "$stamp"; then
    return 0
  fi
  if [ ! -f "$dir/CMakeCache.txt" ] || [ "$configured" != "$settings" ]; then
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "${args[@]}" >/dev/null
    echo "$settings" > "$dir/.configured"
  fi
  # CMake's own variable for the number of jobs wins over one per core.
  local jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-}"
  if [ -z "$jobs" ]; then jobs="$(nproc 2>/dev/null || echo 2)"; fi
  touch "$stamp.new"
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
  mv "$stamp.new" "$stamp"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  tavu_build "$(cd "$(dirname "$0")/.." && pwd)" "$@"
fi
