#!/usr/bin/env bash
# Installs the Debian 12 packages Tavu needs, asking the package database
# once; prints and does nothing when everything is already there.
#   tools/install-deps.sh          what building and running the program needs (./run)
#   tools/install-deps.sh --test   that and what the test suite needs (./test)
# A stamp in build/ remembers a check that found everything; while the
# package database has not changed since, nothing is asked at all. ./run and
# ./test source this file and call tavu_install_deps in their own process.

# Building the program, and running it (the fonts it finds by default).
TAVU_PROGRAM_PACKAGES=(
  build-essential cmake pkg-config ccache
  libgtk2.0-dev liblua5.1-0-dev libtolua++5.1-dev libagg-dev libfreetype-dev
  libjpeg-dev libpng-dev zlib1g-dev libsndfile1-dev portaudio19-dev
  fonts-dejavu-core
)
# The test programs, the benchmarks, the display tests and the tools the
# tests check written files with.
TAVU_TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool xclip imagemagick locales
  python3-yaswfp ffmpeg chromium clang-format
)

tavu_ensure_test_locale() {
  # The number-format tests run under a decimal-comma locale when one exists.
  if command -v localedef >/dev/null && ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
    ${1:-} localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
  fi
}

# tavu_install_deps ROOT [--test]
tavu_install_deps() {
  local root="$1" tests=0
  if [ "${2:-}" = "--test" ]; then tests=1; fi
  local stamp="$root/build/.deps-program" database=/var/lib/dpkg/status
  if [ $tests -eq 1 ]; then stamp="$root/build/.deps-test"; fi
  if [ -f "$stamp" ] && [ -f "$database" ] && [ ! "$database" -nt "$stamp" ] &&
     { [ $tests -eq 0 ] || command -v npm >/dev/null; }; then
    return 0
  fi
  # Installs started together take turns; a later one finds the packages there.
  mkdir -p "$root/build"
  local lock
  exec {lock}>>"$root/build/.deps.lock"
  flock "$lock"
  local -a packages=("${TAVU_PROGRAM_PACKAGES[@]}") missing=()
  if [ $tests -eq 1 ]; then packages+=("${TAVU_TEST_PACKAGES[@]}"); fi
  local sudo=""
  if [ "$EUID" -ne 0 ]; then sudo="sudo"; fi

  # One query for every package: "ii <name>" for the installed ones.
  local -A installed=()
  local status name p
  while read -r status name; do
    if [ "$status" = "ii" ]; then installed["${name%%:*}"]=1; fi
  done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
  for p in "${packages[@]}"; do
    if [ -z "${installed[$p]:-}" ]; then missing+=("$p"); fi
  done
  # Node.js (the SWF player test) usually comes with the machine; take
  # Debian's only when there is none.
  if [ $tests -eq 1 ] && ! command -v npm >/dev/null; then missing+=(nodejs npm); fi

  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    local -a opts=(-o DPkg::Lock::Timeout=600 -q -y)
    if ! $sudo apt-get install "${opts[@]}" --no-install-recommends "${missing[@]}"; then
      $sudo apt-get "${opts[@]}" update
      $sudo apt-get install "${opts[@]}" --no-install-recommends "${missing[@]}"
    fi
  fi
  if [ $tests -eq 1 ]; then tavu_ensure_test_locale "$sudo"; fi
  touch "$stamp"
  exec {lock}>&-
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  tavu_install_deps "$(cd "$(dirname "$0")/.." && pwd)" "$@"
fi
