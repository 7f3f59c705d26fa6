#!/usr/bin/env bash
# Installs the Debian 12 packages Tavu builds and tests with. Does nothing when
# everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ccache
  libgtk2.0-dev liblua5.1-0-dev libtolua++5.1-dev libagg-dev libfreetype-dev
  libjpeg-dev libpng-dev zlib1g-dev libsndfile1-dev portaudio19-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool fonts-dejavu-core imagemagick locales
  python3-yaswfp ffmpeg chromium
)

ensure_test_locale() {
  # The number-format tests run under a decimal-comma locale when one exists.
  if command -v localedef >/dev/null && ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
    ${SUDO} localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
  fi
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Node.js usually comes with the machine; take Debian's only when there is none.
if ! command -v npm >/dev/null; then missing+=(nodejs npm); fi
if [ ${#missing[@]} -eq 0 ]; then ensure_test_locale; exit 0; fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
APT_OPTS=(-o DPkg::Lock::Timeout=600 -q -y)
if ! $SUDO apt-get install "${APT_OPTS[@]}" --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get "${APT_OPTS[@]}" update
  $SUDO apt-get install "${APT_OPTS[@]}" --no-install-recommends "${missing[@]}"
fi
ensure_test_locale
