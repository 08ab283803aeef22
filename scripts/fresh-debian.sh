#!/usr/bin/env bash
# make check-fresh: the README's commands on a stock Debian 12, as a new player would run them.
# Builds a throw-away Debian 12 root with debootstrap, installs only make and git in it, clones
# this checkout's last commit into it and runs, as root in that root, in the README's order:
#
#   make play (its window on SDL's dummy video driver, ended once the game is running),
#   make build, make test, apt-get build-dep ./ and make deb, apt-get install of the package,
#   the installed game (--version and a short headless game), apt-get purge (which must leave
#   nothing behind), make test-web, make web-dist
#
# and reports each step's time. It does so twice: in a stock root ("stock"), and in one that has
# GoogleTest and Google Benchmark before the first command ("dev"), as a C++ developer's machine
# often has. What the steps need comes only from Debian's archive and the npm registry, as for
# any player (the local certificate authorities of this machine are trusted in the root as well,
# for a network that inspects TLS). Too slow for every CI run: each root builds and tests
# everything from nothing.
#
#   scripts/fresh-debian.sh [LOG_DIR]    logs go to LOG_DIR/<root>/ (one a step), with times.txt
#                                        (default build/fresh-debian)
#
# Needs root (debootstrap, chroot and the mounts it needs); installs debootstrap when missing.
# MIRROR (default http://deb.debian.org/debian) is the archive; JOBS is passed to make;
# FRESH_ROOTS (default "stock dev") says which roots, in that order; KEEP_ROOT=1 keeps each root
# afterwards (its path is printed).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
logs=${1:-$src/build/fresh-debian}
mirror=${MIRROR:-http://deb.debian.org/debian}
jobs=${JOBS:-$(nproc)}
say() { echo "check-fresh: $*" >&2; }
die() { echo "check-fresh: error: $*" >&2; exit 1; }

# The whole script runs as root (debootstrap, chroot, the mounts): started otherwise, it starts
# itself again the shared way, with its settings passed along.
if [ "$(id -u)" -ne 0 ]; then
  # shellcheck source=lib/as-root.sh
  source "$here/lib/as-root.sh"
  root_access check-fresh || die "needs root (debootstrap, chroot, mount): run 'sudo make check-fresh'"
  exec "${AS_ROOT[@]}" env JOBS="$jobs" MIRROR="$mirror" KEEP_ROOT="${KEEP_ROOT:-0}" \
    FRESH_ROOTS="${FRESH_ROOTS:-stock dev}" bash "$0" "$@"
fi
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || die "JOBS must be a whole number from 1 up, not '$jobs'"
read -r -a roots <<<"${FRESH_ROOTS:-stock dev}"
for r in "${roots[@]}"; do
  case "$r" in stock|dev) ;; *) die "FRESH_ROOTS names 'stock' and 'dev', not '$r'" ;; esac
done
[ ${#roots[@]} -gt 0 ] || die "FRESH_ROOTS names no root (stock, dev)"
if ! command -v debootstrap >/dev/null 2>&1; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >&2 ||
    die "could not install debootstrap"
fi
git -C "$src" rev-parse --verify -q HEAD >/dev/null || die "$src is not a git checkout with a commit"

mkdir -p "$logs"
logs=$(cd "$logs" && pwd)
root=""
root_logs=""

# The mounts a build and a browser need inside; each is undone before the root is removed, and the
# root is removed only when nothing is mounted under it any more.
mounted=()
mount_in() { mkdir -p "$root$2"; mount "${@:3}" "$1" "$root$2"; mounted+=("$root$2"); }
cleanup() {
  [ -n "$root" ] || return 0
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  mounted=()
  if awk '{ print $2 }' /proc/mounts | grep -q "^$root"; then
    say "something is still mounted under $root; it is left as it is"
  elif [ "${KEEP_ROOT:-0}" = 1 ]; then
    say "the root is kept at $root"
  else
    rm -rf --one-file-system "$root"
  fi
  root=""
}
trap cleanup EXIT

# Each step: its output to LOG_DIR/<n>-<name>.log, its time to times.txt and the terminal.
step_no=0
failed=""
step() {
  local name=$1; shift
  step_no=$((step_no + 1))
  local log="$root_logs/$step_no-$name.log" start end rc=0
  say "step $step_no: $name"
  start=$(date +%s)
  "$@" >"$log" 2>&1 || rc=$?
  end=$(date +%s)
  local verdict=passed
  [ "$rc" -eq 0 ] || verdict="FAILED (exit $rc)"
  printf '%-14s %6d s  %s\n' "$name" $((end - start)) "$verdict" | tee -a "$root_logs/times.txt" >&2
  if [ "$rc" -ne 0 ]; then
    tail -n 30 "$log" >&2
    failed="$name"
    return 1
  fi
}
in_root() { chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games bash -lc "$1"; }

bootstrap() {
  debootstrap --arch="$(dpkg --print-architecture)" bookworm "$root" "$mirror"
  # The archive as a stock installation has it: the release, its updates and security updates.
  rm -f "$root/etc/apt/sources.list"
  local security=${mirror%/debian}/debian-security
  cat >"$root/etc/apt/sources.list.d/debian.sources" <<SOURCES
Types: deb
URIs: $mirror
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  # The certificate authorities this machine adds to Debian's (/usr/local/share/ca-certificates)
  # are trusted inside too, so that a network that inspects TLS (and signs with its own
  # authority) reaches the npm registry from there as from here. A machine without any adds none.
  if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  fi
  # No service starts inside the root.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}
mounts() {
  mount_in proc /proc -t proc
  mount_in sysfs /sys -t sysfs
  mount_in /dev /dev --bind
  mount_in devpts /dev/pts -t devpts -o newinstance,ptmxmode=0666
  mount_in tmpfs /dev/shm -t tmpfs -o mode=1777
}
# make and git, as the README asks for first; the developer's root also gets GoogleTest and
# Google Benchmark (without the XTest headers or any other test package).
make_and_git() {
  local extra=""
  [ "$1" = dev ] && extra="googletest libgtest-dev libbenchmark-dev"
  in_root "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq make git $extra"
  # git brings Debian's certificate store; the added authorities join it.
  in_root "! command -v update-ca-certificates >/dev/null || update-ca-certificates >/dev/null"
}
clone() {
  git clone --quiet --no-hardlinks "$src" "$root/root/stairfall"
  git -C "$root/root/stairfall" log -1 --format='%H %s'
}
installed_package() {
  in_root 'set -e
    cd /root/stairfall
    deb=$(ls dist/stairfall_*_*.deb | head -n 1)
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb"
    # The PATH of root on Debian has no /usr/games (that of a player has): the full name, then.
    test -x /usr/games/stairfall
    /usr/games/stairfall --version
    printf "wait 8\nscene\nquit\n" | SDL_AUDIODRIVER=dummy /usr/games/stairfall --headless --autoplay --seed 3 --automation --data-dir /tmp/played | tee /tmp/played.out
    grep -q "\"scene\":\"MainScene\"" /tmp/played.out
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq stairfall
    left=""
    for p in /usr/games/stairfall /usr/share/games/stairfall /usr/share/doc/stairfall /usr/share/applications/stairfall.desktop \
             /usr/share/metainfo/org.stairfall.stairfall.metainfo.xml /usr/share/man/man6/stairfall.6.gz; do
      [ ! -e "$p" ] || left="$left $p"
    done
    ls /usr/share/icons/hicolor/*/apps/stairfall.png 2>/dev/null && left="$left icons"
    dpkg -s stairfall 2>/dev/null | grep -q "^Status: install" && left="$left the package record"
    [ -z "$left" ] || { echo "purge left:$left"; exit 1; }
    echo "purged: nothing left"'
}

# make play as a player types it: it installs, builds and opens the window, here on SDL's dummy
# video driver. Once the game logs that its first scene has its save (the game is running), it is
# asked to quit (SIGTERM), and make play must end with the game's own exit status, 0.
play_window() {
  in_root 'set -u
    cd /root/stairfall
    log=/root/.local/share/stairfall/stairfall.log
    rm -f "$log"
    child_game() {
      local d pid comm ppid
      for d in /proc/[0-9]*; do
        read -r pid comm _ ppid _ 2>/dev/null <"$d/stat" || continue
        [ "$ppid" = "$1" ] || continue
        if [ "$comm" = "(stairfall)" ]; then echo "$pid"; return; fi
        [ "$comm" = "(sh)" ] && child_game "$pid"
      done
    }
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy make play JOBS='"$jobs"' </dev/null &
    mk=$!
    # The build comes first: the bound is for a build on a slow machine.
    game="" waited=0
    while kill -0 "$mk" 2>/dev/null && [ "$waited" -lt 3600 ]; do
      # The game is make'"'"'s child (or its shell'"'"'s): found by its parent, since the other
      # processes of this machine share the process table.
      [ -n "$game" ] || game=$(child_game "$mk")
      [ -n "$game" ] && grep -q "^save path:" "$log" 2>/dev/null && break
      sleep 1; waited=$((waited + 1))
    done
    if [ -z "$game" ] || ! grep -q "^save path:" "$log" 2>/dev/null; then
      kill -0 "$mk" 2>/dev/null && { echo "make play: the game did not start within an hour"; kill "$mk"; }
      wait "$mk"; echo "make play ended (exit $?) before the game was running"; exit 1
    fi
    echo "the game is running (pid $game): its log so far:"; cat "$log"
    kill -TERM "$game"
    wait "$mk"; rc=$?
    echo "make play ended with exit $rc"
    exit "$rc"'
}

total_start=$(date +%s)
failed_roots=""
for kind in "${roots[@]}"; do
  root=$(mktemp -d "${FRESH_TMPDIR:-/var/tmp}/stairfall-fresh-$kind.XXXXXX")
  chmod 755 "$root"
  root_logs="$logs/$kind"
  mkdir -p "$root_logs"
  rm -f "$root_logs"/*.log "$root_logs/times.txt"
  step_no=0 failed=""
  say "root '$kind' at $root (logs in $root_logs)"
  root_start=$(date +%s)
  step debootstrap bootstrap &&
    step mounts mounts &&
    step make-and-git make_and_git "$kind" &&
    step clone clone &&
    step make-play play_window &&
    step make-build in_root "cd /root/stairfall && make build JOBS=$jobs" &&
    step make-test in_root "cd /root/stairfall && make test JOBS=$jobs" &&
    step make-deb in_root "cd /root/stairfall && DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq ./ && make deb JOBS=$jobs" &&
    step package installed_package &&
    step make-test-web in_root "cd /root/stairfall && make test-web JOBS=$jobs" &&
    step make-web-dist in_root "cd /root/stairfall && make web-dist JOBS=$jobs && ! find dist/web -name '*.wasm' -perm /111 | grep ." || true
  printf '%-14s %6d s\n' total $(($(date +%s) - root_start)) | tee -a "$root_logs/times.txt" >&2
  in_root 'node --version; . /etc/os-release; echo "$PRETTY_NAME"' >>"$root_logs/times.txt" 2>/dev/null || true
  cleanup
  [ -z "$failed" ] || failed_roots="$failed_roots $kind (step '$failed')"
done
say "all roots: $(($(date +%s) - total_start)) s; times in $logs/<root>/times.txt, each step's log beside it"
[ -z "$failed_roots" ] || die "failed in:$failed_roots"
say "passed"
