#!/usr/bin/env bash
# Configures and builds into build/<type>. Usage: tools/build.sh [Release|RelWithDebInfo|Debug] [extra cmake args]
set -euo pipefail
cd "$(dirname "$0")/.."
type="${1:-Release}"; shift || true
dir="build/$(echo "$type" | tr '[:upper:]' '[:lower:]')"
jobs="$(nproc 2>/dev/null || echo 2)"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
else
  cmake -S . -B "$dir" "$@" >/dev/null
fi
cmake --build "$dir" -j "$jobs"
