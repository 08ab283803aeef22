#!/usr/bin/env bash
# Installs the Debian packages Stairfall needs, and nothing else.
#
#   scripts/setup.sh build   what building and running the game needs (make build, make play)
#   scripts/setup.sh test    that, and what the tests add (make test)
#
# Runs as root, or through sudo: sudo asks for a password when there is a terminal to ask on, and
# runs only without one (sudo -n) when there is none. When neither works it says what to run.
set -euo pipefail
# shellcheck source=lib/as-root.sh
here=${BASH_SOURCE[0]%/*}
[ "$here" = "${BASH_SOURCE[0]}" ] && here=.
source "$here/lib/as-root.sh"

# Building and running the game.
BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev fonts-dejavu-core
  libbox2d-dev
  libvorbis-dev fonttools   # the Ogg Vorbis encoder (and the tests' decoder), the font subsetter
  libcurl4-openssl-dev      # the desktop's requests to a board (--board)
)
# The tests on top: GoogleTest, the benchmarks, the window tests' X server and input, picture
# checks, the validators of the desktop entry and the AppStream metadata, clang with its
# libFuzzer runtime for the save-file fuzzer, what building and checking the Debian package
# takes, nginx for the web host's site, and the board service's libraries and PostgreSQL. A fresh
# machine runs every test: none is skipped for a missing tool.
TEST_PACKAGES=(
  googletest libgtest-dev libbenchmark-dev
  xvfb xdotool imagemagick libxtst-dev   # libxtst-dev: bench/latency presses keys through XTest
  desktop-file-utils appstream
  clang libclang-rt-14-dev
  build-essential debhelper dpkg-dev lintian help2man
  nginx libnginx-mod-http-brotli-static curl   # the web host's site of docs/WEB-HOSTING.md, tried
  # the board service (stairfall-board) and the databases its tests run against
  libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev postgresql
)
case "${1:-build}" in
  build) PACKAGES=("${BUILD_PACKAGES[@]}") ;;
  test) PACKAGES=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "setup: unknown argument '$1' (build or test)" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_packages setup "${missing[@]}" || exit 1
