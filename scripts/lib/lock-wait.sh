# shellcheck shell=bash
# Sourced by the scripts that let one run at a time build a shared thing (the web libraries):
#
#   exec 9>>"$LOCK"
#   take_lock 9 "$LOCK" "the web libraries in $CACHE" say
#
# Takes the lock on descriptor FD at once when it is free. Otherwise it says what it waits for
# and who holds it (the holder's line in the lock file: its process and start), and then, every
# LOCK_REPORT_SECONDS (30), how long it has waited so far, until the lock is free. SAY is the
# caller's message function. Once the lock is taken, the file names this run for the next waiter.
take_lock() {
  local fd=$1 file=$2 what=$3 say=$4
  local every=${LOCK_REPORT_SECONDS:-30}
  if ! flock -n "$fd"; then
    local holder start=$SECONDS
    holder=$(head -n 1 "$file" 2>/dev/null)
    "$say" "waiting for another run's build of $what${holder:+ ($holder)}"
    until flock -w "$every" "$fd"; do
      "$say" "still waiting for another run's build of $what: $((SECONDS - start)) s so far"
    done
    "$say" "the other run let go of $what after $((SECONDS - start)) s"
  fi
  printf 'process %s, started %s\n' "$$" "$(date -u '+%Y-%m-%d %H:%M:%S UTC')" >"$file"
}
