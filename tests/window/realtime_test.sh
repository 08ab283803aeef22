#!/usr/bin/env bash
# What only a real window in real time shows, under a virtual X server of its own:
# - the device clock is the system's UTC clock: a game that is stopped for a while (a laptop
#   asleep, a debugger, here SIGSTOP) finds the time-limit rest shorter by that time when it
#   comes back (the run is played through the automation interface);
# - a slider follows the mouse: a real X press on the music slider's knob, a move and a release;
# - SIGTERM on the game-over screen banks the run's coins (the window closes as if asked).
#
#   tests/window/realtime_test.sh --bin build/stairfall
#
# Exit 77 (skipped) when Xvfb or xdotool is missing.
set -uo pipefail

BIN=""
# Long against what a busy machine adds around it (the rest read before and after the stop).
STOP_SECONDS=10
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) BIN="$2"; shift 2 ;;
    *) echo "usage: $0 --bin STAIRFALL" >&2; exit 2 ;;
  esac
done
[ -x "$BIN" ] || { echo "realtime_test: no game binary at '$BIN'" >&2; exit 2; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "realtime_test: SKIPPED, '$tool' is not installed"; exit 77; }
done

TMP=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-clock.XXXXXX")
NAME=realtime_test
# shellcheck source=tests/window/lib.sh
. "$(dirname "$0")/lib.sh"

start_xvfb
start_game

# A button of the interface pressed through it (refused while it is hidden, greyed or covered):
# pressed once it takes the press.
takes_press() { ask "click $1"; }
press() { wait_until "$1 to take a press" takes_press "$1"; }
score() { must "get MainGameController"; field currentScore; }
# A step taken: counted by the score, or the character fell.
stepped_or_fell() {
  must "get Player Parent/Player"
  [[ "$ANSWER" == *'"isDead":true'* ]] && return 0
  [ "$(score)" -gt "$1" ]
}
run_on() {
  must "get Player Parent/Player"
  [[ "$ANSWER" == *'"isStairsReady":true'* ]] && [[ "$ANSWER" == *'"isDead":false'* ]] && takes_press_now btn_move
}
# btn_move shown and pressable (the automation's get; a press would be a step).
takes_press_now() { must "get $1"; [[ "$ANSWER" == *'"active":true'* ]] && [[ "$ANSWER" != *'"interactable":false'* ]]; }

# The rest shown on the menu, in seconds ("04:58" is 298).
rest_seconds() {
  must "get lab_timming_timeRemain"
  local text
  text=$(field text)
  [[ "$text" =~ ^([0-9]+):([0-9]+)$ ]] || fail "the rest label shows '$text'"
  echo $((10#${BASH_REMATCH[1]} * 60 + 10#${BASH_REMATCH[2]}))
}

# --- a time-limit run that ends at once, then home: the rest starts --------------------------
STEP="menu"
wait_for_scene MenuScene
press btn_gameMode
press btn_gameMode_timming
wait_for_scene MainScene
wait_shown btn_closeHowTo
press btn_closeHowTo
wait_until "the run to be on" run_on

STEP="fall"
# Each step goes the way the character faces: a right step half the time, so a fall soon.
dead=""
for _ in $(seq 1 40); do
  at=$(score)
  press btn_move
  wait_until "the step to count or the character to fall (score $at)" stepped_or_fell "$at"
  if [[ "$ANSWER" == *'"isDead":true'* ]]; then dead=1; break; fi
done
[ -n "$dead" ] || fail "forty steps and no fall"
wait_game_over
press Canvas_GameOver/GameOverPanel/card/panel_gameoverButtons/btn_home
wait_for_scene MenuScene

# --- stopped for some seconds: the rest goes on meanwhile ------------------------------------
STEP="stop"
before=$(rest_seconds)
[ "$before" -gt 280 ] || fail "the rest shows $before s just after the game over"
kill -STOP "$GAME_PID" || fail "cannot stop the game"
sleep "$STOP_SECONDS"
kill -CONT "$GAME_PID" || fail "cannot wake the game"
must "frames 2"
after=$(rest_seconds)
# Whole seconds on the label: at least the stop less one.
[ $((before - after)) -ge $((STOP_SECONDS - 1)) ] ||
  fail "stopped for $STOP_SECONDS s, the rest went from $before s to $after s"

# --- the music slider, dragged with the mouse --------------------------------------------------
STEP="slider"
find_window
press btn_setting
wait_ready slider_bgm
must "get slider_bgm"
value0=$(field value)
read -r rx ry rw rh <<<"$(field_list rect)"
[ -n "$rh" ] || fail "no rectangle for slider_bgm: $ANSWER"
knob=$(awk -v x="$rx" -v w="$rw" -v v="$value0" 'BEGIN { printf "%d", x + w * v }')
mid=$(awk -v y="$ry" -v h="$rh" 'BEGIN { printf "%d", y + h / 2 }')
near_end=$(awk -v x="$rx" -v w="$rw" 'BEGIN { printf "%d", x + w * 0.9 }')
# shellcheck disable=SC2046
# Each of the mouse's events in a frame of its own: the X server has handed them to the game when
# xdotool returns, and the game reads them in its next frame.
# shellcheck disable=SC2046
xdotool mousemove $(screen_point "$knob" "$mid") mousedown 1 || fail "xdotool could not press"
must "frames 2"
# shellcheck disable=SC2046
xdotool mousemove $(screen_point "$(( (knob + near_end) / 2 ))" "$mid") || fail "xdotool could not move"
must "frames 2"
# shellcheck disable=SC2046
xdotool mousemove $(screen_point "$near_end" "$mid") || fail "xdotool could not move"
must "frames 2"
xdotool mouseup 1 || fail "xdotool could not let go"
slider_near_end() { must "get slider_bgm"; value1=$(field value); awk -v v="$value1" 'BEGIN { exit !(v > 0.8 && v < 1.0) }'; }
wait_until "the slider dragged to 0.9 to show it (from $value0)" slider_near_end
must "playerdata"
bgm=$(field volume_bgm)
awk -v a="$bgm" -v b="$value1" 'BEGIN { exit !(a == b) }' || fail "the slider shows $value1, the music volume is $bgm"

# --- a normal run with coins, its game over, then SIGTERM: the coins are kept ---------------------
STEP="coins"
press btn_closeSetting
press btn_gameMode
press btn_normalMode
press btn_level_1
wait_for_scene MainScene
wait_until "the run to be on" run_on
coins=0
for _ in $(seq 1 40); do
  b=$(right_step) || fail "no stair ahead"
  at=$(score)
  press "$b"
  wait_until "the step to count (score $at)" stepped_or_fell "$at"
  must "get MainGameController"
  coins=$(field current_collectedCoin)
  [ "$coins" -gt 0 ] && break
done
[ "$coins" -gt 0 ] || fail "forty steps and no coin"
b=$(right_step) || fail "no stair ahead"
press "$(other_step "$b")"
wait_game_over
must "get MainGameController"
coins=$(field current_collectedCoin)

STEP="SIGTERM"
kill -TERM "$GAME_PID" || fail "cannot send SIGTERM"
wait_game_end SIGTERM
saved=$(printf 'savefile\n' | "$BIN" --headless --automation --data-dir "$TMP/data" 2>/dev/null)
banked=$(grep -o '"coin":[0-9-]*' <<<"$saved" | head -n 1 | cut -d: -f2)
[ "$banked" = "$coins" ] || fail "the run held $coins coins at SIGTERM, save.dat has ${banked:-none}: $saved"

# --- the window's runs, recorded with the window's own frame times, replay headless ------------
STEP="replay"
kept=$(md5sum <"$TMP/data/save.dat")
for run in last.run best-timelimit.run; do
  out=$("$BIN" --headless --replay "$TMP/data/runs/$run" --data-dir "$TMP/data" 2>"$TMP/replay.err")
  rc=$?
  [ "$rc" = 0 ] && [[ "$out" == "Replay matched: "* ]] ||
    fail "runs/$run, recorded in the window, replayed headless: '$out' (status $rc) $(tail -n 3 "$TMP/replay.err")"
done
[ "$(md5sum <"$TMP/data/save.dat")" = "$kept" ] || fail "a replay changed save.dat"

# --- a recording watched in the window: the badge, then Escape (a real key) leaves it ----------
STEP="watch a replay"
rm -f "$TMP/in" "$TMP/out"
start_game --replay "$TMP/data/runs/last.run"
wait_shown lab_replay
WID=""
find_window
xdotool key --clearmodifiers Escape || fail "xdotool could not press Escape"
wait_for_scene MenuScene
must "quit"
wait_game_end quit
[ "$(md5sum <"$TMP/data/save.dat")" = "$kept" ] || fail "watching a replay changed save.dat"
echo "realtime_test: passed (stopped $STOP_SECONDS s: rest $before s -> $after s; slider $value0 -> $value1;" \
  "$coins coins kept over SIGTERM; both runs replayed headless; one watched and left with Escape)"
