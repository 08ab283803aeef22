#!/usr/bin/env bash
# make deb: the Debian package of the game, built the Debian way (dpkg-buildpackage -us -uc on
# debian/), into OUT_DIR (default dist/): stairfall_<version>_<arch>.deb, its debug symbols, the
# source package (.dsc and .tar.xz) and the .buildinfo/.changes. Both the binary and the source
# package are then checked with lintian (--pedantic): an error or a warning fails the build. Without
# lintian (sudo apt-get install lintian) that check is left out, with one line; MAKE_DEB_LINT=0
# leaves it out too.
#
#   scripts/make-deb.sh [OUT_DIR]
#
# The build runs in a copy of the files git knows (tracked, and new ones not ignored), so nothing
# of build/ or an earlier package build goes in. SOURCE_DATE_EPOCH is the last commit's time, so
# two builds of one commit give the same bytes. A missing build dependency stops the build with
# dpkg-checkbuilddeps' own list; `sudo apt-get build-dep ./` installs them all.
# DEB_BUILD_OPTIONS is passed on (parallel=N is added from JOBS when not given).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/dist}
say() { echo "make-deb: $*" >&2; }
die() { echo "make-deb: error: $*" >&2; exit 1; }

command -v dpkg-buildpackage >/dev/null 2>&1 ||
  die "dpkg-buildpackage not found: install Debian's dpkg-dev (sudo apt-get install dpkg-dev), then try again"
command -v git >/dev/null 2>&1 || die "git not found: the package is built from the files of a git checkout"
git -C "$root" rev-parse --git-dir >/dev/null 2>&1 || die "$root is not a git checkout"

version=$(cd "$root" && dpkg-parsechangelog -S Version)
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
[ -z "$(git -C "$root" status --porcelain --untracked-files=normal)" ] ||
  say "the checkout has changes that are not committed; they go into this package"

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
src="$work/stairfall-$version"
mkdir -p "$src"
# Files git tracks or would track, as they are now (one deleted but not yet committed is left out).
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] || [ -L "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf -) | tar -xf - -C "$src"

opts=${DEB_BUILD_OPTIONS:-}
case " $opts " in *" parallel="*) ;; *) opts="$opts parallel=${JOBS:-$(nproc)}" ;; esac
say "building stairfall $version (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
(cd "$src" && DEB_BUILD_OPTIONS="${opts# }" dpkg-buildpackage -us -uc) >"$work/build.log" 2>&1 || {
  # dpkg's own words on what is missing or what failed, then where the whole log is.
  tail -n 40 "$work/build.log" >&2
  cp "$work/build.log" "$out/build.log"
  die "dpkg-buildpackage failed (the whole log: $out/build.log)"
}
shopt -s nullglob
built=("$work"/*.deb "$work"/*.ddeb "$work"/*.dsc "$work"/*.tar.* "$work"/*.buildinfo "$work"/*.changes)
[ ${#built[@]} -gt 0 ] || die "dpkg-buildpackage made no package"
mv -f "${built[@]}" "$out/"
rm -f "$out/build.log"

# lintian on what was built: the binary package and the source package.
if [ "${MAKE_DEB_LINT:-1}" = 0 ]; then
  :
elif ! command -v lintian >/dev/null 2>&1; then
  say "lintian not found: the packages were not checked (sudo apt-get install lintian)"
else
  lint=()
  for f in "${built[@]}"; do
    case "$f" in *.deb|*.dsc) lint+=("$out/$(basename "$f")") ;; esac
  done
  say "lintian --pedantic ${lint[*]##*/}"
  lintian --fail-on error,warning --pedantic --display-info "${lint[@]}" >&2 ||
    die "lintian found errors or warnings (above)"
fi
for f in "${built[@]}"; do
  case "$f" in *.deb) echo "$out/$(basename "$f")" ;; esac
done
