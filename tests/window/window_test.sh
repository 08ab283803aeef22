#!/usr/bin/env bash
# The game in a real window, played with real X input: a virtual X server (Xvfb), mouse clicks
# and key presses sent by xdotool at the places where the buttons are drawn, and a picture of
# every screen on the way. The scripted player goes from the intro through the menu (walked by
# keys only first: the arrows, Tab, Enter and Escape over the panels and a slider) into a
# time-limit run (the how-to, a gem taken, a fall, home), then into a classic run: the boost
# shop, steps, an item, a pause with Escape, a fall, a continue after the stand-in ad break, and
# home again. Then the window is resized (the canvas stays portrait, with bars) and put to
# fullscreen with F11 and back.
#
#   tests/window/window_test.sh --bin build/stairfall --out DIR [--keep]
#
# Pictures go to DIR as 540 x 960 PNGs (scripts/screenshots.sh refreshes docs/screenshots with
# it). Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
set -uo pipefail

BIN=""
OUT=""
KEEP=0
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) BIN="$2"; shift 2 ;;
    --out) OUT="$2"; shift 2 ;;
    --keep) KEEP=1; shift ;;
    *) echo "usage: $0 --bin STAIRFALL --out DIR [--keep]" >&2; exit 2 ;;
  esac
done
[ -x "$BIN" ] || { echo "window_test: no game binary at '$BIN'" >&2; exit 2; }
[ -n "$OUT" ] || { echo "window_test: --out DIR is needed" >&2; exit 2; }

for tool in Xvfb xdotool convert identify import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "window_test: SKIPPED, '$tool' is not installed"
    exit 77
  fi
done

TMP=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-window.XXXXXX")
NAME=window_test
# shellcheck source=tests/window/lib.sh
. "$(dirname "$0")/lib.sh"

start_xvfb
mkdir -p "$OUT" "$TMP/shots"
# The desktop's opener fails here, as on a desktop with no browser set up: a link then shows its
# address in a message (and no browser is started by the test).
mkdir -p "$TMP/bin"
printf '#!/bin/sh\nexit 3\n' >"$TMP/bin/xdg-open"
chmod +x "$TMP/bin/xdg-open"
export PATH="$TMP/bin:$PATH"
start_game

# The window's place and size on the screen.
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  WIN_X=$X WIN_Y=$Y WIN_W=$WIDTH WIN_H=$HEIGHT
}

# Clicks the named button where it is drawn, through the X server; refuses hidden or greyed ones.
click() {
  STEP="click $1"
  must "get $1"
  case "$ANSWER" in *'"active":true'*) ;; *) fail "$1 is not shown" ;; esac
  case "$ANSWER" in *'"interactable":false'*) fail "$1 cannot be pressed" ;; esac
  read -r rx ry rw rh <<<"$(field_list rect)"
  [ -n "$rh" ] || fail "no rectangle for $1: $ANSWER"
  local pos
  pos=$(screen_point "$(awk -v x="$rx" -v w="$rw" 'BEGIN { print x + w / 2 }')" "$(awk -v y="$ry" -v h="$rh" 'BEGIN { print y + h / 2 }')")
  # shellcheck disable=SC2086
  xdotool mousemove $pos click 1 || fail "xdotool could not click"
  must "wait ${2:-0.2}"
}

key() {
  STEP="key $1"
  xdotool key --clearmodifiers "$1" || fail "xdotool could not press $1"
  must "wait ${2:-0.2}"
}

# A picture of the canvas through the game; checked and downscaled into OUT at the end.
SHOTS=()
shot() {
  STEP="picture $1"
  must "screenshot $TMP/shots/$1.png"
  SHOTS+=("$1")
}
# A picture with (almost) one colour is a blank screen.
finish_shot() {
  local spread
  spread=$(identify -format '%[fx:standard_deviation]' "$TMP/shots/$1.png") || { echo "$1: unreadable"; return 1; }
  awk -v s="$spread" 'BEGIN { exit !(s > 0.03) }' || { echo "$1: blank (spread $spread)"; return 1; }
  convert "$TMP/shots/$1.png" -resize 540x960 -strip -define png:compression-level=9 "$OUT/$1.png" ||
    { echo "$1: cannot write $OUT/$1.png"; return 1; }
}


score() { must "get MainGameController"; field currentScore; }

# Clicks canvas point (X, Y) through the X server.
click_at() {
  local pos
  pos=$(screen_point "$1" "$2")
  # shellcheck disable=SC2086
  xdotool mousemove $pos click 1 || fail "xdotool could not click"
}
# Reads the game's log until a line holds TEXT (at most 80 reads, 0.1 s apart).
LOG_SEEN=""
wait_log() {
  for _ in $(seq 1 80); do
    must "log"
    LOG_SEEN+="$ANSWER"
    [[ "$LOG_SEEN" == *"$1"* ]] && return 0
    must "wait 0.1"
  done
  return 1
}
# Waits until the keyboard's focus ring shows around the button NAME_OR_PATH.
wait_ring_on() {
  must "get $1"
  local bx by bw bh
  read -r bx by bw bh <<<"$(field_list rect)"
  for _ in $(seq 1 40); do
    must "get img_focus"
    if [[ "$ANSWER" == *'"enabled":true'* ]] &&
      awk -v r="$(field_list rect)" -v x="$bx" -v y="$by" -v w="$bw" -v h="$bh" 'BEGIN { split(r, f, " ");
          cx = x + w / 2; cy = y + h / 2; exit !(f[1] < cx && cx < f[1] + f[3] && f[2] < cy && cy < f[2] + f[4]) }'; then
      return 0
    fi
    must "wait 0.1"
  done
  return 1
}

# --- intro and menu ---------------------------------------------------------------------------
STEP="intro"
must "wait 0.4"
must "scene"
[ "$(field scene)" = IntroScene ] || fail "the game opened on $(field scene), not the intro"
find_window
xdotool windowfocus --sync "$WID" 2>/dev/null || true
shot intro
wait_for_scene MenuScene
must "wait 0.5"
shot menu

# --- the menus by keys only: a focus moved by the arrows and Tab, Enter, Escape --------------------
STEP="menu keys"
panel_shown() { must "get $1"; [[ "$ANSWER" == *'"active":true'* ]]; }
# The first arrow shows the focus on the screen's first button (settings), the next one moves it
# down to PLAY; Enter presses it.
key Down 0.15
key Down 0.3
shot menu_focus
key Return 0.4
panel_shown panel_gameMode || fail "Enter on PLAY did not open the game modes"
key Escape 0.4
panel_shown panel_gameMode && fail "Escape did not close the game modes"
# Settings by keys: Tab to it, Enter; the popup's first choice, the music slider, has the focus
# at once, Right turns it up a step; Escape closes the panel.
key Tab 0.15
key Return 0.4
panel_shown panel_setting || fail "Enter on the settings button did not open them"
must "get slider_bgm"
before=$(field value)
shot settings_focus
key Right 0.2
must "get slider_bgm"
after=$(field value)
awk -v a="$before" -v b="$after" 'BEGIN { exit !(b > a + 0.05) }' || fail "Right did not move the focused slider ($before -> $after)"
key Escape 0.4
panel_shown panel_setting && fail "Escape did not close the settings"

click btn_setting
shot settings
# A link the desktop cannot open: the message names the address, in the toasts' size, for six
# seconds or until a click on it, which copies the address to the clipboard.
STEP="link message"
click btn_fb 0
wait_log 'Cannot open https://www.facebook.com/stairfallgame' || fail "no message for the failed link"
shot link_message
click_at 540 350
wait_log 'Copied https://www.facebook.com/stairfallgame to the clipboard.' || fail "a click on the message did not copy the address"
click btn_closeSetting

# --- a time-limit run: the how-to, a gem on the staircase, taken; a wrong step ------------------
click btn_gameMode
shot game_mode
click btn_gameMode_timming 0.8
wait_for_scene MainScene
must "wait 0.5"
shot howto
click btn_closeHowTo 1.0
STEP="gem"
gem=""
for i in $(seq 1 12); do
  b=$(right_step) || fail "no stair ahead"
  click "$b" 0.3
  must "get MainGameController"
  if [ "$(field current_collectedGem)" -gt 0 ]; then gem=taken; shot gem_pickup; break; fi
  if [ -z "$gem" ]; then
    must "find Item_gem"
    if [[ "$ANSWER" == *Item_gem* ]]; then gem=seen; must "wait 0.3"; shot time_limit; fi
  fi
done
[ "$gem" = taken ] || fail "no gem taken in twelve steps (seen: ${gem:-no})"
b=$(right_step) || fail "no stair ahead"
click "$(other_step "$b")" 0
# Enter held through the fall and let go on the game-over screen does nothing; the first arrow
# puts the focus on home (a time-limit run has no restart), never on an offer; Enter presses it.
STEP="game over by keys"
xdotool keydown Return
wait_game_over
shot game_over_time_limit
xdotool keyup Return
key Down 0
wait_ring_on Canvas_GameOver/GameOverPanel/card/panel_gameoverButtons/btn_home || fail "the first arrow did not focus home"
must "scene"
[ "$(field scene)" = MainScene ] || fail "Enter held through the fall left the game-over screen"
shot game_over_focus
key Return 0

# --- a classic run: level 1, the boost shop, steps, an item, pause ------------------------------
wait_for_scene MenuScene
must "wait 0.3"
click btn_gameMode
click btn_normalMode
shot levels
# By keys: the focus starts on level 1; Right with level 2 locked stays there (it does not jump
# to the close button), so Enter starts level 1.
STEP="level grid keys"
key Down 0
wait_ring_on btn_level_1 || fail "the first arrow did not focus level 1"
key Right 0
key Return 0
wait_for_scene MainScene
wait_shown btn_buyBoost || fail "no boost button in the level-1 run"
must "wait 0.3"
click btn_buyBoost
shot boost
click btn_boost_go 0.8

STEP="steps"
collected=""
for i in $(seq 1 12); do
  STEP="step $i"
  b=$(right_step) || fail "no stair ahead"
  before=$(score)
  # Clicks on the two buttons, and every third step the arrow key toward the next stair.
  if [ $((i % 3)) = 0 ]; then
    key "$(next_side)" 0.08
  else
    click "$b" 0.08
  fi
  [ "$(score)" -gt "$before" ] || fail "the step did not count (score $before)"
  must "find fxItem_"
  if [ -z "$collected" ] && [[ "$ANSWER" == *fxItem_* ]]; then
    collected=$i
    shot pickup
  fi
  must "wait 0.15"
  [ $i -ge 4 ] && [ -n "$collected" ] && break
done
[ -n "$collected" ] || fail "twelve steps and no item collected"
must "wait 0.4"
shot run

key Escape 0.4
must "get panel_pause"
[[ "$ANSWER" == *'"active":true'* ]] || fail "Escape did not pause the run"
shot pause

# --- a tall phone's shape: the pause's veil covers the bars above and below the canvas ----------
STEP="tall phone"
geometry
orig_w=$WIN_W orig_h=$WIN_H
must "log"
xdotool windowsize --sync "$WID" 390 844 2>/dev/null || xdotool windowsize "$WID" 390 844
must "wait 0.5"
geometry
must "log"
[[ "$ANSWER" == *"Window: $WIN_W x $WIN_H"* ]] || fail "the new size ($WIN_W x $WIN_H) was not taken: $ANSWER"
import -window "$WID" "$TMP/phone.png" 2>/dev/null || fail "cannot read the window"
convert "$TMP/phone.png" -strip -define png:compression-level=9 "$OUT/phone_pause.png" || fail "cannot write the phone picture"
# The canvas's top edge on the window; a corner of the bar above it against the canvas just
# below that edge: the same veiled colour, not the bright background.
canvas_h=$((WIN_W * 16 / 9))
top=$(((WIN_H - canvas_h) / 2))
for x in 2 $((WIN_W - 8)); do
  bar=$(convert "$TMP/phone.png" -crop 6x6+$x+2 +repage -format '%[fx:mean]' info:)
  below=$(convert "$TMP/phone.png" -crop 6x6+$x+$((top + 4)) +repage -format '%[fx:mean]' info:)
  bottom=$(convert "$TMP/phone.png" -crop 6x6+$x+$((WIN_H - 8)) +repage -format '%[fx:mean]' info:)
  awk -v a="$bar" -v b="$below" -v c="$bottom" 'BEGIN { d = a - b; if (d < 0) d = -d; e = c - b; if (e < 0) e = -e;
      exit !(d < 0.06 && e < 0.08) }' ||
    fail "the veil stops at the canvas on a tall window (bar $bar, canvas $below, bottom bar $bottom at x $x)"
done
xdotool windowsize --sync "$WID" "$orig_w" "$orig_h" 2>/dev/null || xdotool windowsize "$WID" "$orig_w" "$orig_h"
must "wait 0.5"
key Escape 0.4
must "get panel_pause"
[[ "$ANSWER" == *'"active":false'* ]] || fail "Escape did not resume the run"

# --- a wrong step, the fall, the game over, a continue after the ad break, home --------------
STEP="death"
b=$(right_step) || fail "no stair ahead"
click "$(other_step "$b")" 0.1
shot death
wait_game_over
shot game_over
# The stand-in ad fades in over the loading overlay: a picture of its first frame shows the
# overlay, one a moment later the ad break.
click btn_gameover_continue_ads 0
wait_shown panel_loading 20 "frames 1" || fail "no loading overlay for the ad"
shot loading
must "wait 0.8"
shot ad_break
wait_shown panel_adBreak 40 "wait 0.25" false || fail "the ad break did not end"
STEP="continue"
must "wait 1.2"
must "get Player Parent/Player"
[[ "$ANSWER" == *'"isDead":false'* ]] || fail "the character did not come back"
b=$(right_step) || fail "no stair ahead"
click "$b" 0.5
shot continued
key Escape 0.4
click Canvas_Pause/panel_pause/btn_home 0.8
wait_for_scene MenuScene

# --- the window: letterbox on any shape, F11 fullscreen and back --------------------------------
STEP="letterbox"
xdotool windowsize --sync "$WID" 700 500 2>/dev/null || xdotool windowsize "$WID" 700 500
must "wait 0.5"
geometry
import -window "$WID" "$TMP/wide.png" 2>/dev/null || fail "cannot read the window"
# Bars left and right show the background: plain, in the colour at the canvas's own edge; the
# game (buttons and texts) stays in the middle column.
canvas_w=$((WIN_H * 9 / 16))
edge_x=$(((WIN_W - canvas_w) / 2 + 2))
bar=$(convert "$TMP/wide.png" -crop 40x40+10+230 +repage -format '%[fx:mean] %[fx:standard_deviation]' info:)
edge=$(convert "$TMP/wide.png" -crop 4x40+$edge_x+230 +repage -format '%[fx:mean]' info:)
middle=$(convert "$TMP/wide.png" -crop 100x300+$((WIN_W / 2 - 50))+100 +repage -format '%[fx:standard_deviation]' info:)
awk -v b="$bar" -v e="$edge" -v m="$middle" 'BEGIN { split(b, v, " ");
    d = v[1] - e; if (d < 0) d = -d; exit !(v[1] > 0.08 && v[2] < 0.02 && d < 0.05 && m > 0.02) }' ||
  fail "the bars of a wide window do not show the background (bar mean/spread $bar, canvas edge $edge, game $middle)"

STEP="fullscreen"
# Without a window manager (as under Xvfb) nobody honours a fullscreen request: the game makes
# its window as large as the screen itself, and draws for the size the window then has.
geometry
before_w=$WIN_W before_h=$WIN_H
read -r screen_w screen_h <<<"$(xdotool getdisplaygeometry)"
# Waits until the window is W x H on the X server and the game's log has named that size.
wait_window_size() {
  LOG_SEEN=""
  for _ in $(seq 1 50); do
    geometry
    must "log"
    LOG_SEEN+="$ANSWER"
    [ "$WIN_W" = "$1" ] && [ "$WIN_H" = "$2" ] && [[ "$LOG_SEEN" == *"Window: $1 x $2"* ]] && return 0
    must "wait 0.1"
  done
  return 1
}
must "log"
key F11 0
wait_window_size "$screen_w" "$screen_h" || fail "F11 did not make the window ${screen_w}x${screen_h} and draw for it (${WIN_W}x${WIN_H}): $LOG_SEEN"
[[ "$LOG_SEEN" == *'Window: fullscreen'* ]] || fail "F11 did not say it went fullscreen: $LOG_SEEN"
import -window "$WID" "$TMP/full.png" 2>/dev/null || fail "cannot read the window"
# The canvas fills the screen's height: its bottom strip (the version's line) is drawn, not cut.
low=$(convert "$TMP/full.png" -crop "$((screen_w / 3))x$((screen_h / 12))+$((screen_w / 3))+$((screen_h - screen_h / 12))" +repage -format '%[fx:standard_deviation]' info:)
awk -v s="$low" 'BEGIN { exit !(s > 0.02) }' || fail "the bottom of the fullscreen picture is blank (spread $low)"
key F11 0
wait_window_size "$before_w" "$before_h" || fail "F11 again did not give the window its size back (${WIN_W}x${WIN_H}): $LOG_SEEN"
[[ "$LOG_SEEN" == *'Window: windowed'* ]] || fail "F11 again did not leave fullscreen: $LOG_SEEN"

STEP="pictures"
pids=()
for name in "${SHOTS[@]}"; do
  finish_shot "$name" >"$TMP/shots/$name.err" 2>&1 &
  pids+=($!)
done
bad=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { bad=1; cat "$TMP/shots/${SHOTS[$i]}.err" >&2; }
done
[ "$bad" = 0 ] || fail "some pictures are missing or blank"

STEP="quit"
must "quit"
wait_game_end quit
echo "window_test: passed; pictures in $OUT"
