#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and nothing else.
# Runs as root or through sudo; says clearly what to do when neither works.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev fonts-dejavu-core
  libbox2d-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xdotool imagemagick
)
# Assets at build time: the Ogg Vorbis encoder (and the tests' decoder), the font subsetter.
PACKAGES+=(libvorbis-dev fonttools)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo -n)
else
  echo "setup: these Debian packages are missing: ${missing[*]}" >&2
  echo "setup: run 'sudo apt-get install ${missing[*]}' (or run make as root), then try again." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
