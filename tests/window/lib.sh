# What the window tests share: a virtual X server of the test's own, the game in its window with
# the automation interface on a pipe, and the helpers that talk to it. A test sets NAME (for its
# messages), BIN and TMP (and KEEP=1 to keep TMP), then sources this file.
#
#   start_xvfb                 an X server on a free display (-displayfd), exported as DISPLAY
#   start_game [ARGS...]       the game on it: software renderer, no sound device, seed 2
#   ask CMD / must CMD         one command, its answer in ANSWER; must fails on ok:false
#   field NAME / field_list NAME   a value or a number list of the last answer
#   wait_until WHAT CHECK...   runs frames until CHECK succeeds; fails naming WHAT after WAIT_BOUND s
#   wait_for_scene NAME, wait_shown NAME, wait_hidden NAME, wait_ready NAME, wait_game_over,
#   wait_game_end WHY, find_window (WID), screen_point X Y (canvas to screen), next_side,
#   right_step, other_step
#
# Every wait is for a state of the game, never for a time: a busy machine runs fewer frames a
# second, and the bounds (minutes) only decide how long a real failure takes to be reported.
WAIT_BOUND=${WAIT_BOUND:-180}

XVFB_PID=""
GAME_PID=""
STEP="start"

cleanup() {
  # Only our own children, by their ids; a stopped game is woken so that it can end.
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
    kill -CONT "$GAME_PID" 2>/dev/null
    kill "$GAME_PID" 2>/dev/null
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$GAME_PID" 2>/dev/null
  fi
  if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  if [ "${KEEP:-0}" = 1 ]; then echo "$NAME: files kept in $TMP"; else rm -rf "$TMP"; fi
}
trap cleanup EXIT

fail() {
  echo "$NAME: FAILED at '$STEP': $*" >&2
  if [ -f "$TMP/game.err" ]; then
    echo "--- the game's log (last lines) ---" >&2
    tail -n 30 "$TMP/game.err" >&2
  fi
  exit 1
}

start_xvfb() {
  STEP="X server"
  Xvfb -displayfd 3 -screen 0 720x1280x24 -nolisten tcp -noreset 3>"$TMP/display" 2>"$TMP/xvfb.err" &
  XVFB_PID=$!
  local start=$SECONDS
  while [ $((SECONDS - start)) -lt "$WAIT_BOUND" ]; do
    [ -s "$TMP/display" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$TMP/display" ] || fail "waited $WAIT_BOUND s for Xvfb to name its display: $(cat "$TMP/xvfb.err")"
  export DISPLAY=":$(head -n 1 "$TMP/display")"
}

start_game() {
  STEP="game start"
  mkfifo "$TMP/in" "$TMP/out"
  SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy \
    "$BIN" --automation --data-dir "$TMP/data" --seed 2 "$@" <"$TMP/in" >"$TMP/out" 2>"$TMP/game.err" &
  GAME_PID=$!
  exec 5>"$TMP/in" 6<"$TMP/out"
}

# One command, one answer line (in ANSWER); a game silent for WAIT_BOUND seconds is a failure.
ask() {
  printf '%s\n' "$1" >&5 || fail "the game is gone (command '$1')"
  IFS= read -r -t "$WAIT_BOUND" ANSWER <&6 || fail "no answer to '$1' in $WAIT_BOUND s"
  [ -n "${WINDOW_TEST_TRACE:-}" ] && echo "[$SECONDS] $1 -> ${ANSWER:0:160}" >&2
  case "$ANSWER" in *'"ok":true'*) return 0 ;; *) return 1 ;; esac
}
must() { ask "$1" || fail "'$1' answered $ANSWER"; }

# A field of the last answer: the first number list or value after "name":.
field_list() { grep -o "\"$1\":\[[^]]*\]" <<<"$ANSWER" | head -n 1 | sed 's/.*\[\(.*\)\]/\1/; s/,/ /g'; }
field() { grep -o "\"$1\":[^,}]*" <<<"$ANSWER" | head -n 1 | sed 's/^[^:]*://; s/"//g'; }

# Runs a frame at a time until the command CHECK... succeeds; after WAIT_BOUND seconds of real
# time the test fails, naming WHAT it waited for.
wait_until() {
  local what=$1 start=$SECONDS
  shift
  until "$@"; do
    [ $((SECONDS - start)) -lt "$WAIT_BOUND" ] || fail "waited $WAIT_BOUND s for $what"
    must "frames 1"
  done
}

is_scene() { must "scene"; [ "$(field scene)" = "$1" ]; }
wait_for_scene() { wait_until "the $1 scene" is_scene "$1"; }

# The object is shown (active in the hierarchy; it may not be made yet), or hidden.
is_shown() { ask "get $1" && [[ "$ANSWER" == *'"active":true'* ]]; }
is_hidden() { must "get $1"; [[ "$ANSWER" == *'"active":false'* ]]; }
wait_shown() { wait_until "$1 to be shown" is_shown "$1"; }
wait_hidden() { wait_until "$1 to be hidden" is_hidden "$1"; }

# Shown and at rest: the same place and size on two frames running (panels slide and grow in);
# READY_RECT holds its rectangle then. A button a finger can press is also interactable.
READY_RECT=""
is_at_rest() {
  ask "get $1" && [[ "$ANSWER" == *'"active":true'* ]] || { READY_RECT=""; return 1; }
  local rect
  rect=$(field_list rect)
  [ -n "$rect" ] && [ "$rect" = "$READY_RECT" ] && return 0
  READY_RECT=$rect
  return 1
}
is_ready() { is_at_rest "$1" && [[ "$ANSWER" != *'"interactable":false'* ]]; }
wait_ready() { READY_RECT=""; wait_until "$1 to be shown, pressable and at rest" is_ready "$1"; }

# The run's score, and whether it has passed a count (a step counted).
score() { must "get MainGameController"; field currentScore; }
score_above() { [ "$(score)" -gt "$1" ]; }
# The run is on: the staircase laid, the character standing, the step buttons pressable.
run_on() {
  must "get Player Parent/Player"
  [[ "$ANSWER" == *'"isStairsReady":true'* ]] && [[ "$ANSWER" == *'"isDead":false'* ]] || { READY_RECT=""; return 1; }
  is_ready btn_move
}
wait_run_on() { READY_RECT=""; wait_until "the run to be on (the staircase, the character, the step buttons)" run_on; }

# After a wrong step: the fall, then the game-over screen with its buttons at rest.
wait_game_over() {
  wait_shown GameOverPanel
  wait_ready Canvas_GameOver/GameOverPanel/card/panel_gameoverButtons/btn_home
}

# The game was asked to end (WHY: "quit", "SIGTERM"): its input is closed, and it must be gone
# within WAIT_BOUND seconds with status 0.
wait_game_end() {
  exec 5>&-
  local start=$SECONDS
  while kill -0 "$GAME_PID" 2>/dev/null && [ $((SECONDS - start)) -lt "$WAIT_BOUND" ]; do sleep 0.1; done
  kill -0 "$GAME_PID" 2>/dev/null && fail "waited $WAIT_BOUND s for the game to end on $1"
  wait "$GAME_PID"
  local rc=$?
  GAME_PID=""
  [ "$rc" = 0 ] || fail "the game ended with status $rc on $1"
}

WID=""
find_window() {
  local start=$SECONDS
  while [ $((SECONDS - start)) -lt "$WAIT_BOUND" ]; do
    WID=$(xdotool search --name '^Stairfall$' 2>/dev/null | head -n 1)
    [ -n "$WID" ] && break
    sleep 0.1
  done
  [ -n "$WID" ] || fail "waited $WAIT_BOUND s for a window named Stairfall"
}

# Canvas point (x, y) to a screen point: the canvas (1080 x 1920) is scaled to fit and centred.
screen_point() {
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  awk -v x="$1" -v y="$2" -v wx="$X" -v wy="$Y" -v ww="$WIDTH" -v wh="$HEIGHT" 'BEGIN {
    s = ww / 1080; if (wh / 1920 < s) s = wh / 1920;
    printf "%d %d", wx + (ww - 1080 * s) / 2 + x * s, wy + (wh - 1920 * s) / 2 + y * s }'
}

# The next stair's side and the character's facing: "Right 1", "Left 1", "Right -1", ...
stair_ahead() {
  must "get Player Parent/Player"
  read -r px py _ <<<"$(field_list position)"
  local dir
  dir=$(field direction)
  must "get StairsManager"
  local list
  list=$(grep -o '"childTransformList":\[\[[^}]*\]\]' <<<"$ANSWER" | sed 's/.*:\[\[//; s/\]\]$//; s/\],\[/\n/g')
  awk -F, -v px="$px" -v py="$py" -v d="$dir" '
    $2 < py - 1.5 && (best == "" || $2 > by) { best = $1; by = $2 }
    END { if (best == "") exit 1; print (best > px ? "Right" : "Left"), d }' <<<"$list"
}
# The arrow key toward the next stair (Left steps down-left, Right down-right, whatever the facing).
next_side() {
  local side dir
  read -r side dir <<<"$(stair_ahead)"
  [ -n "$side" ] && echo "$side"
}
# The button that steps onto the next stair: Move if it lies the way the character faces.
right_step() {
  local side dir
  read -r side dir <<<"$(stair_ahead)"
  [ -n "$side" ] || return 1
  if { [ "$side" = Right ] && [ "$dir" -gt 0 ]; } || { [ "$side" = Left ] && [ "$dir" -lt 0 ]; }; then
    echo btn_move
  else
    echo btn_change
  fi
}
other_step() { [ "$1" = btn_move ] && echo btn_change || echo btn_move; }
