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

# Clicks the named button where it is drawn, through the X server, once it is shown, pressable
# and at rest; then, when given, waits for what the click does (WHAT CHECK..., as wait_until).
click() {
  STEP="click $1"
  wait_ready "$1"
  read -r rx ry rw rh <<<"$READY_RECT"
  [ -n "$rh" ] || fail "no rectangle for $1: $ANSWER"
  local pos
  pos=$(screen_point "$(awk -v x="$rx" -v w="$rw" 'BEGIN { print x + w / 2 }')" "$(awk -v y="$ry" -v h="$rh" 'BEGIN { print y + h / 2 }')")
  # shellcheck disable=SC2086
  xdotool mousemove $pos click 1 || fail "xdotool could not click"
  shift
  [ $# -eq 0 ] || wait_until "$@"
}

# A key pressed and let go through the X server; then, when given, waits for what it does.
key() {
  STEP="key $1"
  xdotool key --clearmodifiers "$1" || fail "xdotool could not press $1"
  shift
  [ $# -eq 0 ] || wait_until "$@"
}

# The game's log lines, gathered: log_says TEXT is true once a line so far holds TEXT.
LOG_SEEN=""
log_says() { must "log"; LOG_SEEN+=$ANSWER; [[ "$LOG_SEEN" == *"$1"* ]]; }
# Forgets the lines gathered so far (the next log_says looks at new lines only).
log_reset() { must "log"; LOG_SEEN=""; }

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


slider_above() { must "get $1"; awk -v v="$(field value)" -v a="$2" 'BEGIN { exit !(v > a + 0.05) }'; }
# One step by BUTTON (or, with key, by the arrow toward the next stair), counted by the score.
step() {
  local before
  before=$(score)
  if [ "$1" = key ]; then key "$(next_side)"; else click "$1"; fi
  wait_until "the step to count (score $before)" score_above "$before"
}

# Clicks canvas point (X, Y) through the X server.
click_at() {
  local pos
  pos=$(screen_point "$1" "$2")
  # shellcheck disable=SC2086
  xdotool mousemove $pos click 1 || fail "xdotool could not click"
}
# The keyboard's focus ring shows around the button NAME_OR_PATH.
ring_on() {
  must "get $1"
  local bx by bw bh
  read -r bx by bw bh <<<"$(field_list rect)"
  must "get img_focus"
  [[ "$ANSWER" == *'"enabled":true'* ]] &&
    awk -v r="$(field_list rect)" -v x="$bx" -v y="$by" -v w="$bw" -v h="$bh" 'BEGIN { split(r, f, " ");
        cx = x + w / 2; cy = y + h / 2; exit !(f[1] < cx && cx < f[1] + f[3] && f[2] < cy && cy < f[2] + f[4]) }'
}

# --- intro and menu ---------------------------------------------------------------------------
STEP="intro"
has_scene() { must "scene"; [ -n "$(field scene)" ]; }
wait_until "the first scene" has_scene
[ "$(field scene)" = IntroScene ] || fail "the game opened on $(field scene), not the intro"
shot intro
find_window
xdotool windowfocus --sync "$WID" 2>/dev/null || true
wait_for_scene MenuScene
wait_ready btn_gameMode
shot menu

# --- the menus by keys only: a focus moved by the arrows and Tab, Enter, Escape --------------------
STEP="menu keys"
# The first arrow shows the focus on the screen's first button (settings), the next one moves it
# down to PLAY; Enter presses it. (The keys' events are handled in order, in the next frame.)
key Down
key Down
must "frames 2"
shot menu_focus
key Return "Enter on PLAY to open the game modes" is_shown panel_gameMode
wait_ready btn_closeGameMode
key Escape "Escape to close the game modes" is_hidden panel_gameMode
# Settings by keys: Tab to it, Enter; the popup's first choice, the music slider, has the focus
# at once, Right turns it up a step; Escape closes the panel.
key Tab
key Return "Enter on the settings button to open them" is_shown panel_setting
wait_ready btn_closeSetting
must "get slider_bgm"
before=$(field value)
shot settings_focus
key Right "Right to move the focused slider up from $before" slider_above slider_bgm "$before"
key Escape "Escape to close the settings" is_hidden panel_setting

click btn_setting "the settings to open" is_shown panel_setting
wait_ready btn_closeSetting
shot settings
# A link the desktop cannot open: the message names the address, in the toasts' size, for six
# seconds or until a click on it, which copies the address to the clipboard.
STEP="link message"
click btn_fb "the message for the failed link" log_says 'Cannot open https://www.facebook.com/stairfallgame'
shot link_message
click_at 540 350
wait_until "a click on the message to copy the address" log_says 'Copied https://www.facebook.com/stairfallgame to the clipboard.'
click btn_closeSetting "the settings to close" is_hidden panel_setting

# --- a time-limit run: the how-to, a gem on the staircase, taken; a wrong step ------------------
click btn_gameMode "the game modes to open" is_shown panel_gameMode
wait_ready btn_gameMode_timming
shot game_mode
click btn_gameMode_timming "the time-limit run" is_scene MainScene
wait_ready btn_closeHowTo
shot howto
click btn_closeHowTo
wait_run_on
STEP="gem"
gem=""
for i in $(seq 1 12); do
  b=$(right_step) || fail "no stair ahead"
  step "$b"
  must "get MainGameController"
  if [ "$(field current_collectedGem)" -gt 0 ]; then gem=taken; shot gem_pickup; break; fi
  if [ -z "$gem" ]; then
    must "find Item_gem"
    if [[ "$ANSWER" == *Item_gem* ]]; then gem=seen; shot time_limit; fi
  fi
done
[ "$gem" = taken ] || fail "no gem taken in twelve steps (seen: ${gem:-no})"
b=$(right_step) || fail "no stair ahead"
click "$(other_step "$b")"
# Enter held through the fall and let go on the game-over screen does nothing; the first arrow
# puts the focus on home (a time-limit run has no restart), never on an offer; Enter presses it.
STEP="game over by keys"
xdotool keydown Return
wait_game_over
shot game_over_time_limit
xdotool keyup Return
key Down "the first arrow to focus home" ring_on Canvas_GameOver/GameOverPanel/card/panel_gameoverButtons/btn_home
must "scene"
[ "$(field scene)" = MainScene ] || fail "Enter held through the fall left the game-over screen"
shot game_over_focus
key Return "Enter on home to go to the menu" is_scene MenuScene

# --- a classic run: level 1, the boost shop, steps, an item, pause ------------------------------
click btn_gameMode "the game modes to open" is_shown panel_gameMode
click btn_normalMode "the levels to open" is_shown panel_gameLevel
wait_ready btn_level_1
shot levels
# By keys: the focus starts on level 1; Right with level 2 locked stays there (it does not jump
# to the close button), so Enter starts level 1.
STEP="level grid keys"
key Down "the first arrow to focus level 1" ring_on btn_level_1
key Right
key Return "Enter on level 1 to start the classic run" is_scene MainScene
click btn_buyBoost "the boost shop to open" is_shown panel_buyBoost
wait_ready btn_boost_go
shot boost
click btn_boost_go "the boost shop to close" is_hidden panel_buyBoost
wait_run_on

STEP="steps"
collected=""
for i in $(seq 1 12); do
  STEP="step $i"
  b=$(right_step) || fail "no stair ahead"
  # Clicks on the two buttons, and every third step the arrow key toward the next stair.
  if [ $((i % 3)) = 0 ]; then step key; else step "$b"; fi
  must "find fxItem_"
  if [ -z "$collected" ] && [[ "$ANSWER" == *fxItem_* ]]; then
    collected=$i
    shot pickup
  fi
  [ $i -ge 4 ] && [ -n "$collected" ] && break
done
[ -n "$collected" ] || fail "twelve steps and no item collected"
shot run

key Escape "Escape to pause the run" is_shown panel_pause
wait_ready btn_resume
shot pause

# --- a tall phone's shape: the pause's veil covers the bars above and below the canvas ----------
STEP="tall phone"
geometry
orig_w=$WIN_W orig_h=$WIN_H
log_reset
xdotool windowsize --sync "$WID" 390 844 2>/dev/null || xdotool windowsize "$WID" 390 844
geometry
wait_until "the game to take the new size ($WIN_W x $WIN_H)" log_says "Window: $WIN_W x $WIN_H"
must "frames 2"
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
log_reset
xdotool windowsize --sync "$WID" "$orig_w" "$orig_h" 2>/dev/null || xdotool windowsize "$WID" "$orig_w" "$orig_h"
geometry
wait_until "the game to take its size again ($WIN_W x $WIN_H)" log_says "Window: $WIN_W x $WIN_H"
key Escape "Escape to resume the run" is_hidden panel_pause
wait_run_on

# --- a wrong step, the fall, the game over, a continue after the ad break, home --------------
STEP="death"
b=$(right_step) || fail "no stair ahead"
click "$(other_step "$b")"
shot death
wait_game_over
shot game_over
# The stand-in ad fades in over the loading overlay: a picture of its first frame shows the
# overlay, one once the ad break is up.
click btn_gameover_continue_ads "the loading overlay for the ad" is_shown panel_loading
shot loading
# The ad break fades in over the overlay: up once its shade is opaque.
ad_up() {
  must "get Canvas_AdBreak/panel_adBreak"
  [[ "$ANSWER" == *'"active":true'* ]] && [[ "$(grep -o '"color":\[[^]]*\]' <<<"$ANSWER" | head -n 1)" == *',1]' ]]
}
wait_until "the ad break to fade in" ad_up
shot ad_break
wait_hidden panel_adBreak
STEP="continue"
wait_run_on
b=$(right_step) || fail "no stair ahead"
step "$b"
shot continued
key Escape "Escape to pause the run" is_shown panel_pause
click Canvas_Pause/panel_pause/btn_home "the menu after the classic run" is_scene MenuScene

# --- the window: letterbox on any shape, F11 fullscreen and back --------------------------------
STEP="letterbox"
log_reset
xdotool windowsize --sync "$WID" 700 500 2>/dev/null || xdotool windowsize "$WID" 700 500
geometry
wait_until "the game to take the wide size ($WIN_W x $WIN_H)" log_says "Window: $WIN_W x $WIN_H"
must "frames 2"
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
# The window is W x H on the X server and the game's log has named that size.
window_is() {
  geometry
  log_says "Window: $1 x $2"
  [ "$WIN_W" = "$1" ] && [ "$WIN_H" = "$2" ] && [[ "$LOG_SEEN" == *"Window: $1 x $2"* ]]
}
log_reset
key F11 "F11 to make the window ${screen_w}x${screen_h} and draw for it" window_is "$screen_w" "$screen_h"
[[ "$LOG_SEEN" == *'Window: fullscreen'* ]] || fail "F11 did not say it went fullscreen: $LOG_SEEN"
must "frames 2"
import -window "$WID" "$TMP/full.png" 2>/dev/null || fail "cannot read the window"
# The canvas fills the screen's height: its bottom strip (the version's line) is drawn, not cut.
low=$(convert "$TMP/full.png" -crop "$((screen_w / 3))x$((screen_h / 12))+$((screen_w / 3))+$((screen_h - screen_h / 12))" +repage -format '%[fx:standard_deviation]' info:)
awk -v s="$low" 'BEGIN { exit !(s > 0.02) }' || fail "the bottom of the fullscreen picture is blank (spread $low)"
log_reset
key F11 "F11 again to give the window its size back (${before_w}x${before_h})" window_is "$before_w" "$before_h"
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
