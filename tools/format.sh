#!/usr/bin/env bash
# Formats our C++ sources with the .clang-format at the top of the tree.
# Usage: tools/format.sh            reformats every source in place
#        tools/format.sh --check    changes nothing; lists the files that are
#                                   not formatted and exits 1 when there are any
# The sources are the C/C++ files git knows about, without the generated
# graphics/kw_builtin_fonts.cpp and lib_tavu/channelgroupicons_data.cpp and anything
# under build/ or a build-*/ folder.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac

formatter="${CLANG_FORMAT:-clang-format}"
if ! command -v "$formatter" >/dev/null 2>&1; then
  echo "tools/format.sh: $formatter not found (Debian: apt-get install clang-format)" >&2
  exit 2
fi

sources=()
while IFS= read -r -d '' f; do
  case "$f" in
    graphics/kw_builtin_fonts.cpp | lib_tavu/channelgroupicons_data.cpp | build/* | build-*/* | */build/*) continue ;;
  esac
  [ -f "$f" ] && sources+=("$f")
done < <(git ls-files -z -- '*.cpp' '*.cc' '*.c' '*.h' '*.hpp')

[ "${#sources[@]}" -gt 0 ] || exit 0

if [ "$check" -eq 0 ]; then
  "$formatter" -i --style=file -- "${sources[@]}"
  exit 0
fi

unformatted=0
for f in "${sources[@]}"; do
  if ! "$formatter" --style=file --dry-run --Werror -- "$f" >/dev/null 2>&1; then
    echo "$f"
    unformatted=1
  fi
done
exit "$unformatted"
