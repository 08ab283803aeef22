# shellcheck shell=bash
# Sourced by the scripts that install Debian packages: one way of becoming root for them all.
#
#   root_access NAME || { say what to run by hand; exit 1; }
#   as_root apt-get update -qq
#
# root_access finds the way: none needed as root, `sudo -n` when sudo needs no password, a
# prompting sudo when there is a terminal to ask on (NAME then says so on stderr). With none of
# them it returns 1 and the caller tells the player what to run.
root_access() {
  if [ "$(id -u)" -eq 0 ]; then
    AS_ROOT=()
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    AS_ROOT=(sudo -n)
  elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
    echo "$1: sudo may ask for your password" >&2
    AS_ROOT=(sudo)
  else
    return 1
  fi
}
# Runs the command as root, the way root_access found.
as_root() {
  "${AS_ROOT[@]}" "$@"
}
