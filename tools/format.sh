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

# One formatter for every file (a process per file took minutes on two
# cores); each place it would change names its file.
if report="$("$formatter" --style=file --dry-run --Werror -- "${sources[@]}" 2>&1 >/dev/null)"; then
  exit 0
fi
files="$(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)"
# Anything else the formatter said (a broken style file) is shown as it is.
if [ -n "$files" ]; then echo "$files"; else echo "$report"; fi
exit 1
