#!/usr/bin/env bash
# Every key a player may press in the window is recorded so that the run replays: during a
# classic run in the window, real X keys (Shift, Ctrl, Alt, Alt-Tab and the focus going to
# another window and back, a key outside ASCII) come between the steps, which are taken with the
# arrow keys; the run's recording then replays headless, matched.
#
#   tests/window/keys_test.sh --bin build/stairfall
#
# Exit 77 (skipped) when Xvfb, xdotool or xmessage is missing.
set -uo pipefail

BIN=""
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) BIN="$2"; shift 2 ;;
    *) echo "usage: $0 --bin STAIRFALL" >&2; exit 2 ;;
  esac
done
[ -x "$BIN" ] || { echo "keys_test: no game binary at '$BIN'" >&2; exit 2; }
for tool in Xvfb xdotool xmessage; do
  command -v "$tool" >/dev/null 2>&1 || { echo "keys_test: SKIPPED, '$tool' is not installed"; exit 77; }
done

TMP=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-keys.XXXXXX")
NAME=keys_test
OTHER_PID=""
# shellcheck source=tests/window/lib.sh
. "$(dirname "$0")/lib.sh"
trap '[ -n "$OTHER_PID" ] && kill "$OTHER_PID" 2>/dev/null; cleanup' EXIT

press() { xdotool key --clearmodifiers "$@" || fail "xdotool could not press $*"; }

start_xvfb
start_game
wait_for_scene MenuScene
find_window
xdotool windowfocus --sync "$WID" 2>/dev/null || true

STEP="classic run"
must "click btn_gameMode"
wait_ready btn_normalMode
must "click btn_normalMode"
wait_ready btn_level_1
must "click btn_level_1"
wait_for_scene MainScene
# A first launch (a new data folder) shows the how-to over the run.
wait_ready btn_closeHowTo
must "click btn_closeHowTo"
wait_run_on

# A window of another program to take the focus (what Alt-Tab does under a window manager).
xmessage -geometry 100x50+0+0 keys_test >/dev/null 2>&1 &
OTHER_PID=$!
OTHER=""
start=$SECONDS
while [ -z "$OTHER" ] && [ $((SECONDS - start)) -lt "$WAIT_BOUND" ]; do
  OTHER=$(xdotool search --name '^xmessage$' 2>/dev/null | head -n 1)
  [ -n "$OTHER" ] || sleep 0.1
done
[ -n "$OTHER" ] || fail "waited $WAIT_BOUND s for the other program's window"

# Where the character stands, down the staircase (a step lowers it, the door included).
player_y() { must "get Player Parent/Player"; read -r _ py _ <<<"$(field_list position)"; echo "$py"; }
player_below() { awk -v y="$(player_y)" -v was="$1" 'BEGIN { exit !(y < was - 0.5) }'; }

STEP="keys between steps"
# Each entry: the keys pressed before a step. eacute and the euro sign lie outside ASCII.
extras=("shift" "Control_L" "alt" "alt+Tab" "Shift_R" "eacute" "ctrl+alt" "EuroSign" "Super_L" "F5")
for i in "${!extras[@]}"; do
  press "${extras[$i]}"
  if [ "${extras[$i]}" = "alt+Tab" ]; then
    xdotool windowfocus --sync "$OTHER" 2>/dev/null || true
    # The focus gone pauses the run; back in the window, Escape resumes it.
    wait_shown panel_pause
    xdotool windowfocus --sync "$WID" 2>/dev/null || true
    press Escape
    wait_hidden panel_pause
    wait_run_on
  fi
  before=$(player_y)
  side=$(next_side) || fail "no stair ahead"
  press "$side"
  wait_until "the step down from y $before" player_below "$before"
done
STEP="fall"
side=$(next_side) || fail "no stair ahead"
press "$([ "$side" = Left ] && echo Right || echo Left)"
wait_game_over
must "find btn_home"
home=$(grep -o '"[^"]*GameOver[^"]*btn_home"' <<<"$ANSWER" | head -n 1 | tr -d '"')
[ -n "$home" ] || fail "no home button on the game-over screen: $ANSWER"
must "click $home"
wait_for_scene MenuScene
must "quit"
wait_game_end quit

STEP="replay"
run="$TMP/data/runs/last.run"
[ -f "$run" ] || fail "the run was not recorded: $(grep -i 'run' "$TMP/game.err" | tail -n 3)"
for name in lshift lctrl lalt rshift; do
  grep -q "$name" "$run" || fail "the recording holds no '$name'"
done
out=$("$BIN" --headless --replay "$run" --data-dir "$TMP/data" 2>"$TMP/replay.err")
rc=$?
[ "$rc" = 0 ] && [[ "$out" == "Replay matched: "* ]] ||
  fail "the window run replayed headless: '$out' (status $rc) $(tail -n 3 "$TMP/replay.err")"
echo "keys_test: ok (modifiers, Alt-Tab with the focus away and back, keys outside ASCII: the run replayed matched)"
