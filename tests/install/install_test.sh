#!/usr/bin/env bash
# `cmake --install` into a fresh prefix, then the installed game as a desktop would start it:
# by the name in its desktop entry, through PATH, from another folder, with no hint where its
# assets are. It must find them under <prefix>/share/stairfall/assets and draw a frame with text.
#
#   tests/install/install_test.sh --build BUILD_DIR
set -uo pipefail

BUILD=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) BUILD="$2"; shift 2 ;;
    *) echo "usage: $0 --build BUILD_DIR" >&2; exit 2 ;;
  esac
done
[ -f "$BUILD/cmake_install.cmake" ] || { echo "install_test: '$BUILD' is not a configured build folder" >&2; exit 2; }

TMP=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-install.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
PREFIX="$TMP/prefix"
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "install_test: FAILED: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$PREFIX" >"$TMP/install.log" 2>&1 || { cat "$TMP/install.log" >&2; fail "cmake --install"; }

# What a Linux desktop and a software centre look for, and the assets the game loads.
metainfo=share/metainfo/org.stairfall.stairfall.metainfo.xml
for f in bin/stairfall \
         share/applications/stairfall.desktop \
         "$metainfo" \
         share/stairfall/assets/fonts/DejaVuSans-Bold.ttf \
         share/stairfall/assets/sprites/player.png \
         share/stairfall/assets/sprites/icon.png \
         share/stairfall/assets/Sound/SE/se_yes.ogg \
         share/stairfall/assets/Sound/Player/move.ogg \
         share/stairfall/assets/Sound/Music/bgm.ogg; do
  [ -s "$PREFIX/$f" ] || fail "$f was not installed"
done
[ -x "$PREFIX/bin/stairfall" ] || fail "bin/stairfall is not executable"
stamps=$(find "$PREFIX" -name .stamp | head -n 1)
[ -z "$stamps" ] || fail "build stamps were installed: $stamps"

# The icon theme's sizes: each a PNG of its folder's size (width and height are the IHDR's first
# eight bytes).
for n in 48 64 128 256 512; do
  icon="$PREFIX/share/icons/hicolor/${n}x${n}/apps/stairfall.png"
  [ -s "$icon" ] || fail "the ${n} px icon was not installed"
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the ${n} px icon is not a PNG"
  size=$(od -An -tu1 -j 16 -N 8 "$icon" | awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }')
  [ "$size" = "${n}x${n}" ] || fail "the ${n} px icon is $size"
done

# The desktop entry starts the installed name, shows the installed icon and can be found.
entry="$PREFIX/share/applications/stairfall.desktop"
grep -qx 'Type=Application' "$entry" || fail "the desktop entry is not an application"
grep -qx 'Exec=stairfall' "$entry" || fail "the desktop entry does not start 'stairfall'"
grep -qx 'Icon=stairfall' "$entry" || fail "the desktop entry does not name the 'stairfall' icon"
grep -q '^Keywords=.' "$entry" || fail "the desktop entry has no Keywords"
grep -q '^Categories=.*Game;' "$entry" || fail "the desktop entry is not in the Game category"

# The AppStream metadata: its release is the version the game reports, it launches the
# installed desktop entry, and every screenshot it names is one of docs/screenshots/.
meta="$PREFIX/$metainfo"
version=$("$PREFIX/bin/stairfall" --version | sed -n 's/^stairfall //p')
[ -n "$version" ] || fail "stairfall --version printed no version"
grep -q "<release version=\"$version\"" "$meta" || fail "the metainfo's release is not version $version"
grep -q '<launchable type="desktop-id">stairfall.desktop</launchable>' "$meta" || fail "the metainfo launches no stairfall.desktop"
shots=$(sed -n 's:.*<image>.*/\([^/<]*\)</image>.*:\1:p' "$meta")
[ -n "$shots" ] || fail "the metainfo has no screenshots"
for shot in $shots; do
  [ -f "$SOURCE/docs/screenshots/$shot" ] || fail "the metainfo shows $shot, which docs/screenshots/ does not have"
done

# Debian's own validators, when installed (make test installs them). No network: the
# screenshots' addresses are not fetched.
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$entry" || fail "desktop-file-validate"
else
  echo "install_test: desktop-file-validate is not installed; the desktop entry was not validated" >&2
fi
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net "$meta" >"$TMP/appstream.log" 2>&1 ||
    { cat "$TMP/appstream.log" >&2; fail "appstreamcli validate"; }
else
  echo "install_test: appstreamcli is not installed; the metainfo was not validated" >&2
fi

# Started like the desktop entry does, from elsewhere, with the default data folder under
# XDG_DATA_HOME: a frame is drawn and the save file goes to the player's data folder.
mkdir -p "$TMP/elsewhere" "$TMP/xdg"
(
  cd "$TMP/elsewhere" &&
    env -u STAIRFALL_ASSETS PATH="$PREFIX/bin:$PATH" XDG_DATA_HOME="$TMP/xdg" SDL_AUDIODRIVER=dummy \
      stairfall --headless --frames 30 --screenshot "$TMP/frame.png"
) >"$TMP/run.out" 2>"$TMP/run.err" || { cat "$TMP/run.err" >&2; fail "the installed game did not run"; }
[ -s "$TMP/frame.png" ] || fail "the installed game drew no frame"
grep -q "Font not found\|Sprite not found\|asset missing" "$TMP/run.err" && { cat "$TMP/run.err" >&2; fail "the installed game misses assets"; }
[ -f "$TMP/xdg/stairfall/save.dat" ] || fail "no save file in \$XDG_DATA_HOME/stairfall"
[ -z "$(ls -A "$TMP/elsewhere")" ] || fail "the game wrote into the folder it was started from"
echo "install_test: passed"
