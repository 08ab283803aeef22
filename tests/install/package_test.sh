#!/usr/bin/env bash
# The Debian package: built twice from this checkout (scripts/make-deb.sh, as `make deb` does) under
# different conditions (the folder built in, umask, time zone, locale, parallel jobs), the two
# builds compared byte for byte, the binary and the source package checked with lintian, and
# installed with apt into a throw-away root, where the installed program must find its data under
# /usr/share/games/stairfall and play a short headless game, and, with its data moved away, say
# which file is missing and to reinstall. Purging it must leave nothing of its own behind.
#
# The root's package database is a copy of this machine's, and apt has no package lists there:
# the package's Depends must be met by what is installed, and nothing is downloaded.
#
#   tests/install/package_test.sh
#
# Exits 77 (skipped) when the packaging tools are missing; `make test` installs them.
set -uo pipefail

SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "package_test: FAILED: $*" >&2; exit 1; }
for tool in dpkg-buildpackage dh lintian help2man; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "package_test: $tool not found (make test installs it). Skipped."; exit 77; }
done
TMP=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-package.XXXXXX")
trap 'rm -rf "$TMP"' EXIT

# What the package must build from is what `make setup` installs for building the game.
build_packages=$(sed -n '/^BUILD_PACKAGES=(/,/^)/p' "$SOURCE/scripts/setup.sh" | sed '1d;$d;s/#.*//')
build_depends=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$SOURCE/debian/control" | sed '$d;s/^Build-Depends://' |
  tr ',' '\n' | sed 's/(.*)//;s/\[.*\]//;s/[[:space:]]//g' | sed '/^$/d')
for p in $build_packages; do
  # The C++ compiler comes with build-essential, which Debian's tools assume and Build-Depends
  # must not name.
  [ "$p" = g++ ] && { grep -qx "g++" <<<"$build_depends" && fail "debian/control's Build-Depends names g++ (build-essential brings it)"; continue; }
  grep -qx "$p" <<<"$build_depends" || fail "debian/control's Build-Depends lacks $p, which scripts/setup.sh build installs"
done

# --- two builds of the same files, byte for byte ---------------------------------------------------
# What a builder's machine may differ in: where it builds (a longer path), its umask, time zone
# and locale, and how many jobs run at once.
version=$(cd "$SOURCE" && dpkg-parsechangelog -S Version)
jobs=${JOBS:-4}
locale2=C
locale -a 2>/dev/null | grep -qix 'c.utf-\?8' && locale2=C.UTF-8
#      build  folder built in                      umask time zone             locale     jobs
builds=("1    $TMP/b                               0022  UTC                   C          $jobs"
        "2    $TMP/a-longer-folder/to/build/in/b   0002  Pacific/Kiritimati    $locale2   $((jobs > 2 ? jobs / 2 : jobs + 1))")
for b in "${builds[@]}"; do
  read -r n dir mask tz loc j <<<"$b"
  mkdir -p "$dir"
  (umask "$mask" && TMPDIR="$dir" TZ="$tz" LC_ALL="$loc" LANG="$loc" JOBS="$j" MAKE_DEB_LINT=0 \
     bash "$SOURCE/scripts/make-deb.sh" "$TMP/out$n") >"$TMP/build$n.log" 2>&1 ||
    { cat "$TMP/build$n.log" >&2; fail "package build $n (in $dir, umask $mask, TZ=$tz, LC_ALL=$loc, $j jobs)"; }
done
deb="$TMP/out1/stairfall_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") was built (the builds made: $(ls "$TMP/out1"))"
for f in "$TMP"/out1/*.deb; do
  if ! cmp -s "$f" "$TMP/out2/$(basename "$f")"; then
    # Where they differ, to start looking from: the files' modes, owners and times, then the
    # contents of the files that differ (kept in TMP_KEEP, when set, for a closer look).
    for d in 1 2; do
      mkdir -p "$TMP/x$d"
      dpkg-deb -R "$TMP/out$d/$(basename "$f")" "$TMP/x$d"
      dpkg-deb --fsys-tarfile "$TMP/out$d/$(basename "$f")" | tar -tv --full-time >"$TMP/list$d"
    done
    diff "$TMP/list1" "$TMP/list2" | head -n 20 >&2
    diff -r --no-dereference "$TMP/x1" "$TMP/x2" | head -n 20 >&2
    [ -z "${TMP_KEEP:-}" ] || { mkdir -p "$TMP_KEEP/1" "$TMP_KEEP/2"; cp "$f" "$TMP_KEEP/1/"; cp "$TMP/out2/$(basename "$f")" "$TMP_KEEP/2/"; }
    fail "two builds of one checkout gave different $(basename "$f")"
  fi
done

# --- lintian: no error and no warning, in the binary and the source package ------------------------
dsc="$TMP/out1/stairfall_${version}.dsc"
[ -f "$dsc" ] || fail "no source package $(basename "$dsc") was built (the builds made: $(ls "$TMP/out1"))"
lintian --fail-on error,warning --pedantic --display-info "$deb" "$dsc" >"$TMP/lintian.log" 2>&1 ||
  { cat "$TMP/lintian.log" >&2; fail "lintian"; }
grep -E '^[EW]: ' "$TMP/lintian.log" && fail "lintian reported errors or warnings"

# --- where things go: Debian's games layout, the freedesktop places ---------------------------------
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's:^\./:/:' >"$TMP/files"
for f in /usr/games/stairfall \
         /usr/share/games/stairfall/assets/Sound/Player/move.ogg \
         /usr/share/games/stairfall/assets/sprites/player.png \
         /usr/share/games/stairfall/assets/fonts/DejaVuSans-Bold.ttf \
         /usr/share/applications/stairfall.desktop \
         /usr/share/icons/hicolor/256x256/apps/stairfall.png \
         /usr/share/metainfo/org.stairfall.stairfall.metainfo.xml \
         /usr/share/man/man6/stairfall.6.gz \
         /usr/share/doc/stairfall/copyright; do
  grep -qx "$f" "$TMP/files" || fail "the package has no $f"
done
grep -q '^/usr/bin/\|^/usr/share/stairfall/' "$TMP/files" && fail "the package puts files outside the games layout: $(grep '^/usr/bin/\|^/usr/share/stairfall/' "$TMP/files" | head -n 3)"

# The copyright file is machine-readable and says where each kind of asset comes from.
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/stairfall/copyright >"$TMP/copyright"
head -n 1 "$TMP/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "debian/copyright is not in the machine-readable format"
for dir in $(grep '^/usr/share/games/stairfall/assets/[^/]*/$' "$TMP/files" | sed 's:.*/assets/\([^/]*\)/$:\1:'); do
  grep -q "usr/share/games/stairfall/assets/$dir/" "$TMP/copyright" || fail "debian/copyright does not say where assets/$dir/ comes from"
done
grep -q 'fonts-dejavu-core' "$TMP/copyright" || fail "debian/copyright does not name the font's package"

# --- installed with apt into a throw-away root, played, purged ----------------------------------------
root="$TMP/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" \
  "$root/var/lib/apt/lists/partial" "$root/var/cache/apt/archives/partial" "$root/var/log/apt"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
# The font comes from its own package, as on a real system.
mkdir -p "$root/usr/share/fonts/truetype/dejavu"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$root/usr/share/fonts/truetype/dejavu/"
find "$root" | grep -v "^$root/var/" | sort >"$TMP/before"
apt_root() {
  apt-get -q -y -o Debug::NoLocking=1 -o Dir::State::status="$root/var/lib/dpkg/status" \
    -o Dir::State::Lists="$root/var/lib/apt/lists" -o Dir::Cache="$root/var/cache/apt" -o Dir::Log="$root/var/log/apt" \
    -o DPkg::Options::=--root="$root" -o DPkg::Options::=--force-not-root -o DPkg::Options::=--log=/dev/null "$@"
}
apt_root install "$deb" >"$TMP/apt.log" 2>&1 || { grep -v 'files list file for package' "$TMP/apt.log" >&2; fail "apt-get install into the throw-away root"; }

game="$root/usr/games/stairfall"
[ "$("$game" --version)" = "stairfall $version" ] ||
  fail "the installed game says '$("$game" --version)', the package is version $version"
mkdir -p "$TMP/home" "$TMP/elsewhere"
play() {
  (
    cd "$TMP/elsewhere" &&
      printf 'wait 8\nscene\nsounds\nquit\n' |
      env -u STAIRFALL_ASSETS -u XDG_DATA_HOME HOME="$TMP/home" SDL_AUDIODRIVER=dummy \
        "$game" --headless --autoplay --seed 3 --automation
  ) >"$TMP/run.out" 2>"$TMP/run.err"
}
play || { cat "$TMP/run.err" >&2; fail "the installed game did not run"; }
grep -q '"scene":"MainScene"' "$TMP/run.out" || { cat "$TMP/run.out" "$TMP/run.err" >&2; fail "the installed game's bot did not start a run"; }
grep -q '"name":"move"' "$TMP/run.out" || { cat "$TMP/run.out" >&2; fail "the installed game's character did not step"; }
[ -f "$TMP/home/.local/share/stairfall/save.dat" ] || fail "the installed game saved nothing in the player's data folder"

# Its data moved away, the installed game names the first missing file where the package puts it,
# and says to reinstall.
mv "$root/usr/share/games/stairfall" "$TMP/moved"
play && fail "the installed game started without its data"
want="Missing game file: $root/usr/share/games/stairfall/assets/fonts/DejaVuSans-Bold.ttf. Reinstall the package"
grep -qF "$want" "$TMP/run.err" || fail "without its data the installed game does not say '$want': $(cat "$TMP/run.err")"
mv "$TMP/moved" "$root/usr/share/games/stairfall"

apt_root purge stairfall >"$TMP/apt.log" 2>&1 || { grep -v 'files list file for package' "$TMP/apt.log" >&2; fail "apt-get purge"; }
grep -A1 '^Package: stairfall$' "$root/var/lib/dpkg/status" | grep -q '^Status: install' && fail "apt-get purge left stairfall installed"
find "$root" | grep -v "^$root/var/" | sort >"$TMP/after"
left=$(comm -13 "$TMP/before" "$TMP/after")
[ -z "$left" ] || fail "purging the package left: $(head -n 5 <<<"$left")"
echo "package_test: passed ($(basename "$deb"), $(wc -c <"$deb") bytes; the same bytes from two builds that differed in folder, umask, time zone, locale and jobs; lintian: $(grep -c '^[IP]: ' "$TMP/lintian.log") informational tags)"
