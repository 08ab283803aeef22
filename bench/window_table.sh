#!/usr/bin/env bash
# Every window figure of docs/PERFORMANCE.md in one go, each configuration a run of the game and
# the bare SDL program side by side (bench/window_frames):
#
#   bench/window_table.sh BUILD_DIR [OUT_FILE] [--short]
#
# BUILD_DIR holds stairfall, assets/ and bench/. Start-up is also taken alone, five launches of
# each program (a short run each). The last run plays 10 minutes (36,000 frames at 60 Hz) for the
# memory over a long run; --short leaves it out.
set -euo pipefail
build=$1
out=${2:-/dev/stdout}
short=${3:-}
wf=$build/bench/window_frames
run() {
  echo "### $*" >>"$out"
  STAIRFALL_ASSETS=$build/assets "$wf" --game "$build/stairfall" --bare "$build/bench/bare_sdl" "$@" \
    >>"$out" 2>/dev/null || echo "(failed: $*)" >>"$out"
  echo >>"$out"
}
: >"$out"
run --renderer software --vsync off --window 540x960 --frames 3000
run --renderer software --vsync on --window 540x960 --frames 3000
run --renderer software --vsync on --window 1080x1920 --frames 3000
run --renderer default --vsync on --window 540x960 --frames 3000
run --renderer default --vsync on --window 1080x1920 --frames 3000
echo "### start-up, five launches (software renderer, 540x960)" >>"$out"
for _ in 1 2 3 4 5; do
  STAIRFALL_ASSETS=$build/assets "$wf" --game "$build/stairfall" --bare "$build/bench/bare_sdl" \
    --renderer software --window 540x960 --frames 30 --skip 0 2>/dev/null | grep 'start-up' >>"$out" || true
done
echo >>"$out"
if [ "$short" != "--short" ]; then
  run --renderer software --vsync on --window 540x960 --frames 36000
fi
