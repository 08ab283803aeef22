#!/usr/bin/env bash
# Pictures of the main screens, headless and reproducible (fixed seed and clock), for comparing
# two builds of the renderer by eye or with bench/picture_diff:
#
#   bench/screens.sh BINARY OUTDIR [ASSETS]
#
# Writes OUTDIR/<screen>.png at 1080 x 1920. The game runs through its automation interface.
set -euo pipefail
bin=$1
out=$2
assets=${3:-$(dirname "$bin")/assets}
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
out=$(cd "$out" && pwd)
STAIRFALL_ASSETS=$assets "$bin" --headless --automation --seed 7 --clock 1700000000 --data-dir "$data" <<CMDS >"$data/answers.txt"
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
