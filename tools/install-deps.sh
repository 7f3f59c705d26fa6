#!/usr/bin/env bash
# Installs the Debian 12 packages Tavu builds and tests with. Does nothing when
# everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ccache
  libgtk2.0-dev liblua5.1-0-dev libtolua++5.1-dev libagg-dev libfreetype-dev
  libjpeg-dev libpng-dev zlib1g-dev libsndfile1-dev portaudio19-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool fonts-dejavu-core imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
APT_OPTS=(-o DPkg::Lock::Timeout=600 -q -y)
if ! $SUDO apt-get install "${APT_OPTS[@]}" --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get "${APT_OPTS[@]}" update
  $SUDO apt-get install "${APT_OPTS[@]}" --no-install-recommends "${missing[@]}"
fi
