#!/usr/bin/env bash
# make check-fresh: the README's commands on a stock Debian 12, as a new player would run them.
# Builds a throw-away Debian 12 root with debootstrap, installs only make and git in it, clones
# this checkout's last commit into it and runs, as root in that root:
#
#   make test, make test-web, make deb, then apt-get install of the package, the installed game
#   (--version and a short headless game), apt-get purge (which must leave nothing behind)
#
# and reports each step's time. What the steps need comes only from Debian's archive and the npm
# registry, as for any player (the local certificate authorities of this machine are trusted in
# the root as well, for a network that inspects TLS). Too slow for every CI run (about half an hour or more).
#
#   scripts/fresh-debian.sh [LOG_DIR]    logs (one a step) and times.txt go to LOG_DIR
#                                        (default build/fresh-debian)
#
# Needs root (debootstrap, chroot and the mounts it needs); installs debootstrap when missing.
# MIRROR (default http://deb.debian.org/debian) is the archive; JOBS is passed to make;
# KEEP_ROOT=1 keeps the root afterwards (its path is printed).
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
  exec "${AS_ROOT[@]}" env JOBS="$jobs" MIRROR="$mirror" KEEP_ROOT="${KEEP_ROOT:-0}" bash "$0" "$@"
fi
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || die "JOBS must be a whole number from 1 up, not '$jobs'"
if ! command -v debootstrap >/dev/null 2>&1; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >&2 ||
    die "could not install debootstrap"
fi
git -C "$src" rev-parse --verify -q HEAD >/dev/null || die "$src is not a git checkout with a commit"

mkdir -p "$logs"
logs=$(cd "$logs" && pwd)
rm -f "$logs"/*.log "$logs/times.txt"
root=$(mktemp -d "${FRESH_TMPDIR:-/var/tmp}/stairfall-fresh.XXXXXX")
chmod 755 "$root"

# The mounts a build and a browser need inside; each is undone before the root is removed, and the
# root is removed only when nothing is mounted under it any more.
mounted=()
mount_in() { mkdir -p "$root$2"; mount "${@:3}" "$1" "$root$2"; mounted+=("$root$2"); }
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  if awk '{ print $2 }' /proc/mounts | grep -q "^$root"; then
    say "something is still mounted under $root; it is left as it is"
  elif [ "${KEEP_ROOT:-0}" = 1 ]; then
    say "the root is kept at $root"
  else
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT

# Each step: its output to LOG_DIR/<n>-<name>.log, its time to times.txt and the terminal.
step_no=0
failed=""
step() {
  local name=$1; shift
  step_no=$((step_no + 1))
  local log="$logs/$step_no-$name.log" start end rc=0
  say "step $step_no: $name"
  start=$(date +%s)
  "$@" >"$log" 2>&1 || rc=$?
  end=$(date +%s)
  local verdict=passed
  [ "$rc" -eq 0 ] || verdict="FAILED (exit $rc)"
  printf '%-14s %6d s  %s\n' "$name" $((end - start)) "$verdict" | tee -a "$logs/times.txt" >&2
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
make_and_git() {
  in_root "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq make git"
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

total_start=$(date +%s)
step debootstrap bootstrap &&
  step mounts mounts &&
  step make-and-git make_and_git &&
  step clone clone &&
  step make-test in_root "cd /root/stairfall && make test JOBS=$jobs" &&
  step make-test-web in_root "cd /root/stairfall && make test-web JOBS=$jobs" &&
  step make-deb in_root "cd /root/stairfall && make deb JOBS=$jobs" &&
  step package installed_package || true
printf '%-14s %6d s\n' total $(($(date +%s) - total_start)) | tee -a "$logs/times.txt" >&2
in_root 'node --version; . /etc/os-release; echo "$PRETTY_NAME"' >>"$logs/times.txt" 2>/dev/null || true
say "times in $logs/times.txt, each step's log beside it"
[ -z "$failed" ] || die "step '$failed' failed"
say "passed"
