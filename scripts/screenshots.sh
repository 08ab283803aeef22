#!/usr/bin/env bash
# Refreshes the pictures in docs/screenshots: the window test plays the game under a virtual X
# server and keeps one 540 x 960 picture of every screen.
#   scripts/screenshots.sh [BUILD_DIR]      (default: build; `make build` first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
exec "$root/tests/window/window_test.sh" --bin "$build/stairfall" --out "$root/docs/screenshots"
