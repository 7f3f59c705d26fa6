#!/usr/bin/env bash
# Rebuilds graphics/kw_builtin_fonts.cpp from the DejaVu Sans faces of the
# fonts-dejavu-core package. Usage: tools/fontgen/regenerate.sh [PGM_FOLDER]
# (with a folder, a PGM picture of each strip is written there too).
set -euo pipefail
cd "$(dirname "$0")/../.."
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
c++ -O2 -std=c++17 -Wall -Wextra tools/fontgen/fontgen.cpp $(pkg-config --cflags --libs freetype2) -o "$tmp/fontgen"
"$tmp/fontgen" /usr/share/fonts/truetype/dejavu graphics/kw_builtin_fonts.cpp "$@"
