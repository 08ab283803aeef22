#!/usr/bin/env bash
# What a still screen costs: the game's CPU on the menu left idle and on a run waiting for its
# first step, against the bare SDL program (which clears and presents every frame), one after
# the other in each round, under a virtual X server of its own.
#
#   bench/still_cpu.sh GAME BARE [--renderer default|software] [--vsync on|off] [--rounds 5]
#                      [--seconds 20] [--settle 6] [--screens "menu run"] [--window 540x960]
#                      [--before OTHER_GAME]
#
# Each program runs alone for --settle seconds (the scene built, the first pictures drawn),
# then its CPU (user + system, /proc/<pid>/stat) is taken over --seconds, and the pictures it
# presented in that time are counted from its STAIRFALL_FRAMETIMES. A round runs every screen's
# game and then the bare program; the ratio of a round is the game's CPU over that round's bare
# program. Prints one line a run (with the load average at its end), then per screen the median,
# range and worst of the ratios. The run screen is a run of the normal mode with the how-to
# already seen (a data folder prepared once, headless). With --before, another build of the game
# (the one before a change) runs each screen too, just before GAME, in every round.
set -euo pipefail
game=$1
bare=$2
shift 2
renderer=default vsync=on rounds=5 seconds=20 settle=6 screens="menu run" window=540x960 before=""
while [ $# -gt 0 ]; do
  case $1 in
    --renderer) renderer=$2 ;;
    --vsync) vsync=$2 ;;
    --rounds) rounds=$2 ;;
    --seconds) seconds=$2 ;;
    --settle) settle=$2 ;;
    --screens) screens=$2 ;;
    --window) window=$2 ;;
    --before) before=$2 ;;
    *) echo "still_cpu: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
ww=${window%x*}
wh=${window#*x}

tmp=$(mktemp -d)
xvfb=""
child=""
cleanup() {
  [ -n "$child" ] && kill "$child" 2>/dev/null && wait "$child" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# A screen on which the programs' windows (80 % of its height) come out at --window.
Xvfb -displayfd 3 -screen 0 "$((ww * 5 / 4 + 8))x$((wh * 5 / 4 + 2))x24" -nolisten tcp -noreset \
  3>"$tmp/display" 2>"$tmp/xvfb.err" &
xvfb=$!
for _ in $(seq 1 200); do [ -s "$tmp/display" ] && break; sleep 0.05; done
[ -s "$tmp/display" ] || { echo "still_cpu: no X server: $(cat "$tmp/xvfb.err")" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$tmp/display")"
export SDL_AUDIODRIVER=dummy
[ "$renderer" = software ] && export SDL_RENDER_DRIVER=software
[ "$vsync" = off ] && export SDL_RENDER_VSYNC=0

# The how-to is shown on the first run only: seen once here, so the run screen waits for a step.
"$game" --headless --data-dir "$tmp/data" --seed 7 --scene MainScene --frames 30 >/dev/null 2>&1

# CPU ticks (user + system) of a running program; "gone" once it has ended.
ticks_of() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo gone; }
hz=$(getconf CLK_TCK)

# Runs one program; prints "<cpu, share of a core> <presents a second>".
measure() {
  local times=$tmp/times
  rm -f "$times"
  # Ends by itself a few seconds after the measurement (60 frames a second at the most).
  STAIRFALL_FRAMETIMES=$times "$@" --frames $(((settle + seconds + 4) * 60)) >/dev/null 2>"$tmp/log" &
  child=$!
  sleep "$settle"
  local t0 a0 t1 a1
  t0=$(date +%s%N)
  a0=$(ticks_of "$child")
  sleep "$seconds"
  t1=$(date +%s%N)
  a1=$(ticks_of "$child")
  wait "$child" || true
  child=""
  if [ "$a0" = gone ] || [ "$a1" = gone ]; then
    # A program that presents faster than 60 a second runs out of frames before the end.
    echo "still_cpu: $1 ended before the measurement did (frames not paced at 60 a second?)" >&2
    echo "0 0"
    return
  fi
  local presents
  # Presents whose start lies in the measured time, counted from the first frame's start.
  presents=$(awk -v from="$settle" -v len="$seconds" 'NR == 1 {first = $1}
    ($1 - first) / 1e9 >= from - 0.3 && ($1 - first) / 1e9 < from - 0.3 + len {n++} END {print n + 0}' "$times" 2>/dev/null || echo 0)
  awk -v a=$((a1 - a0)) -v hz="$hz" -v ns=$((t1 - t0)) -v p="$presents" -v len="$seconds" \
    'BEGIN {printf "%.4f %.1f\n", a / hz / (ns / 1e9), p / len}'
}

declare -A ratios
printf '%-6s %-5s %-6s %10s %12s %s\n' round screen prog "cpu/core" "presents/s" load
for r in $(seq 1 "$rounds"); do
  declare -A cpu=()
  for s in $screens; do
    case $s in
      menu) args=(--scene MenuScene) ;;
      run) args=(--scene MainScene) ;;
      *) echo "still_cpu: unknown screen $s" >&2; exit 2 ;;
    esac
    for who in ${before:+before} game; do
      bin=$game
      [ "$who" = before ] && bin=$before
      read -r c p < <(measure "$bin" --data-dir "$tmp/data" --seed 7 "${args[@]}")
      cpu[$s.$who]=$c
      printf '%-6s %-5s %-6s %10s %12s %s\n' "$r" "$s" "$who" "$c" "$p" "$(cut -d' ' -f1-3 /proc/loadavg)"
    done
  done
  read -r bc bp < <(measure "$bare")
  printf '%-6s %-5s %-6s %10s %12s %s\n' "$r" - bare "$bc" "$bp" "$(cut -d' ' -f1-3 /proc/loadavg)"
  for s in $screens; do
    for who in ${before:+before} game; do
      ratios[$s.$who]="${ratios[$s.$who]:-} $(awk -v g="${cpu[$s.$who]}" -v b="$bc" 'BEGIN {printf "%.3f", (b > 0 ? g / b : 0)}')"
    done
  done
done
for s in $screens; do
  for who in ${before:+before} game; do
    # The worst run is the highest ratio.
    echo "${ratios[$s.$who]}" | tr ' ' '\n' | grep . | sort -g |
      awk -v s="$s" -v who="$who" -v renderer="$renderer" -v vsync="$vsync" \
        '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
          printf "%s, %s, %s, vsync %s: CPU over the bare program, median %.2f x [%.2f - %.2f], worst %.2f x (N = %d)\n",
                 s, who, renderer, vsync, m, v[1], v[NR], v[NR], NR}'
  done
done
