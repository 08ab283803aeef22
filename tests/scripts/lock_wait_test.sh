#!/usr/bin/env bash
# scripts/lib/lock-wait.sh: a run that finds the lock held says what it waits for and who holds
# it, then how long it has waited, at each interval, and goes on once the holder lets go; a free
# lock is taken without a word. (The interval is 1 s here instead of 30.)
#
#   tests/scripts/lock_wait_test.sh SOURCE_DIR
set -uo pipefail
root="${1:?usage: $0 SOURCE_DIR}"
TMP=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-lock.XXXXXX")
holder=""
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$TMP"' EXIT
failures=0
fail() { echo "lock_wait_test: FAILED: $*" >&2; failures=$((failures + 1)); }

# One run of take_lock on LOCK, its messages in OUT (a line "taken" once it has the lock).
waiter() {
  LOCK_REPORT_SECONDS=1 bash -c '
    say() { echo "web-setup: $*"; }
    source "$1/scripts/lib/lock-wait.sh"
    exec 9>>"$2"
    take_lock 9 "$2" "the web libraries" say
    echo taken' _ "$root" "$1" >"$1.out" 2>&1
}
# Waits (up to three minutes) until FILE has at least N lines matching PATTERN.
wait_lines() {
  local start=$SECONDS n
  while :; do
    n=$(grep -c -- "$2" "$1" 2>/dev/null)
    [ "${n:-0}" -ge "$3" ] && return 0
    [ $((SECONDS - start)) -lt 180 ] || { fail "waited 180 s for $3 lines '$2' in $1: $(cat "$1" 2>/dev/null)"; return 1; }
    sleep 0.1
  done
}

# --- free: taken at once, quietly, and the file names the run -------------------------------------
waiter "$TMP/free.lock"
[ "$(cat "$TMP/free.lock.out")" = taken ] || fail "a free lock: $(cat "$TMP/free.lock.out")"
grep -q '^process [0-9]*, started ' "$TMP/free.lock" || fail "the lock file does not name its run: $(cat "$TMP/free.lock")"

# --- held: the holder named, a line at each interval, then taken once it is let go ------------------
echo "process 4242, started 2027-01-04 20:00:00 UTC" >"$TMP/held.lock"
flock "$TMP/held.lock" -c "echo holding >'$TMP/holding'; while [ ! -e '$TMP/let-go' ]; do sleep 0.1; done" &
holder=$!
wait_lines "$TMP/holding" holding 1
waiter "$TMP/held.lock" &
w=$!
if wait_lines "$TMP/held.lock.out" 'still waiting for another run.s build of the web libraries: [0-9]* s so far' 2; then
  grep -q "waiting for another run's build of the web libraries (process 4242, started 2027-01-04 20:00:00 UTC)" \
    "$TMP/held.lock.out" || fail "the first line does not name what it waits for and who holds it: $(cat "$TMP/held.lock.out")"
  grep -q '^taken$' "$TMP/held.lock.out" && fail "taken while still held: $(cat "$TMP/held.lock.out")"
fi
touch "$TMP/let-go"
wait "$holder"
holder=""
wait "$w"
grep -q '^taken$' "$TMP/held.lock.out" || fail "not taken once let go: $(cat "$TMP/held.lock.out")"
grep -q 'the other run let go of the web libraries after [0-9]* s' "$TMP/held.lock.out" ||
  fail "no line when the wait ended: $(cat "$TMP/held.lock.out")"
grep -q "^process $w\|^process [0-9]*, started" "$TMP/held.lock" || fail "the lock file does not name the new holder"

[ "$failures" = 0 ] || exit 1
echo "lock_wait_test: passed"
