#!/usr/bin/env bash
# Refreshes the pictures in docs/screenshots: the window test plays the game under a virtual X
# server and keeps one 540 x 960 picture of every screen; then, when the page is built, the page
# test plays it in headless Chromium and its pictures (web-*.png: the menu, a run, the touch
# how-to, a phone held sideways) are copied over. Nothing else writes docs/screenshots.
#   scripts/screenshots.sh [BUILD_DIR [WEB_DIR]]   (defaults: build and build-web; `make build`,
#                                                   and `make web` for the page's pictures, first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
web=${2:-$root/build-web}
"$root/tests/window/window_test.sh" --bin "$build/stairfall" --out "$root/docs/screenshots"
if [ -f "$web/index.html" ]; then
  bash "$root/tests/web/test-web.sh" "$web"
  cp "$web"/screenshots/web-*.png "$root/docs/screenshots/"
  echo "screenshots: the page's pictures copied from $web/screenshots"
else
  echo "screenshots: no page in $web (make web): web-*.png left as they are"
fi
