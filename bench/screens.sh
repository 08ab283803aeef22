#!/usr/bin/env bash
# Pictures of the main screens, headless and reproducible (fixed seed and clock), for comparing
# two builds of the renderer by eye or with bench/picture_diff:
#
#   bench/screens.sh [--window] BINARY OUTDIR [ASSETS]
#
# Writes OUTDIR/<screen>.png at 1080 x 1920. The game runs through its automation interface.
# With --window the pictures come from the window build's own renderer (the accelerated one,
# drawn through SDL_RenderGeometry batches) under a virtual X server of its own; it runs on the
# real clock, so only the still screens (not the run's) are the same from one run to the next.
set -euo pipefail
window=0
if [ "${1:-}" = --window ]; then
  window=1
  shift
fi
bin=$1
out=$2
assets=${3:-$(dirname "$bin")/assets}
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
out=$(cd "$out" && pwd)
mode=--headless
if [ "$window" = 1 ]; then
  Xvfb -displayfd 3 -screen 0 720x1280x24 -nolisten tcp -noreset 3>"$data/display" 2>/dev/null &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$data"' EXIT
  for _ in $(seq 1 100); do [ -s "$data/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n 1 "$data/display")" SDL_AUDIODRIVER=dummy
  mode=
fi
STAIRFALL_ASSETS=$assets "$bin" $mode --automation --seed 7 --clock 1700000000 --data-dir "$data" <<CMDS >"$data/answers.txt"
frames 20
screenshot $out/intro.png
wait 6
screenshot $out/menu.png
click btn_setting
wait 1
screenshot $out/settings.png
click btn_closeSetting
wait 1
click btn_gameMode
wait 1
screenshot $out/gamemode.png
click btn_normalMode
wait 1
screenshot $out/levels.png
click btn_level_1
wait 2
screenshot $out/run_start.png
click btn_closeHowTo
wait 1
key right
key left
key right
key right
wait 0.5
screenshot $out/run_steps.png
wait 1
screenshot $out/run_later.png
wait 12
screenshot $out/gameover.png
quit
CMDS
if grep -q '"ok":false' "$data/answers.txt"; then
  grep '"ok":false' "$data/answers.txt" >&2
fi
ls "$out"
