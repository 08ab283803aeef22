#!/usr/bin/env bash
# How many times each pixel is painted on the main screens (the menu, the how-to panel at a
# first run's start, a run, the pause, the game over), headless and reproducible (fixed seed and
# clock, the software renderer at 1080 x 1920):
#
#   bench/overdraw.sh BINARY OUTDIR [ASSETS]
#
# Writes OUTDIR/<screen>.png (the pictures) and OUTDIR/<screen>.paints.png (the paint counts,
# one colour per count: PaintCounter's palette), OUTDIR/paints.png (the counts side by side at a
# quarter size), and prints the figures of each screen (build/bench/overdraw_stats) and the
# draws that painted nothing or nothing visible. The same again for the draws of a renderer
# that batches (the window's OpenGL, the page's WebGL): OUTDIR/<screen>.batched.paints.png and
# OUTDIR/paints-batched.png.
set -euo pipefail
bin=$1
out=$2
assets=${3:-$(dirname "$bin")/assets}
stats=$(dirname "$bin")/bench/overdraw_stats
mkdir -p "$out"
out=$(cd "$out" && pwd)
screens="menu howto run pause gameover"
shoot() {  # $1: file suffix; the environment says what a picture shows
  local data
  data=$(mktemp -d)
  STAIRFALL_ASSETS=$assets "$bin" --headless --automation --seed 7 --clock 1700000000 --data-dir "$data" <<CMDS >"$data/answers.txt"
frames 20
wait 6
log
screenshot $out/menu$1.png
log
click btn_gameMode
wait 1
click btn_normalMode
wait 1
click btn_level_1
wait 2
screenshot $out/howto$1.png
log
click btn_closeHowTo
wait 1
screenshot $out/run$1.png
log
click btn_pause
wait 1
screenshot $out/pause$1.png
log
click btn_resume
wait 1
key right
key left
key right
key right
wait 14
screenshot $out/gameover$1.png
log
quit
CMDS
  if grep -q '"ok":false' "$data/answers.txt"; then grep '"ok":false' "$data/answers.txt" >&2; fi
  grep -o 'Overdraw: [^"]*' "$data/answers.txt" || true
  rm -rf "$data"
}
shoot ""
STAIRFALL_OVERDRAW=1 shoot .paints
STAIRFALL_OVERDRAW=batched shoot .batched.paints
for kind in paints batched.paints; do
  files=()
  for s in $screens; do files+=("$out/$s.$kind.png"); done
  echo "$kind:"
  "$stats" --montage "$out/${kind/./-}.png" "${files[@]}"
done
