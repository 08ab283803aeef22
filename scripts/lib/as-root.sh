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

# Installs Debian packages as root (the way root_access finds), after an apt-get update:
#
#   install_packages NAME PACKAGE...
#
# When they cannot be installed (no way to become root, no network, a held package, a name the
# archive lacks) it says which of them are still missing and the command that installs them,
# and returns 1; the caller stops there, before anything is configured with a package missing.
# A failed apt-get update (no network) only warns: the lists there are may still do.
install_packages() {
  local name=$1 p
  shift
  local wanted=("$@") still=()
  echo "$name: installing ${wanted[*]}" >&2
  if ! root_access "$name"; then
    echo "$name: these Debian packages are missing: ${wanted[*]}" >&2
    echo "$name: run 'sudo apt-get update && sudo apt-get install ${wanted[*]}' (or run make as root), then try again." >&2
    return 1
  fi
  as_root apt-get update -qq ||
    echo "$name: apt-get update failed (is the network there?); trying the package lists there are" >&2
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${wanted[@]}" && return 0
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || still+=("$p")
  done
  [ ${#still[@]} -gt 0 ] || still=("${wanted[@]}")
  echo "$name: could not install ${still[*]} (apt-get's reason is above: no network, a held package, ...)" >&2
  echo "$name: install them with 'sudo apt-get update && sudo apt-get install ${still[*]}', then try again." >&2
  return 1
}
