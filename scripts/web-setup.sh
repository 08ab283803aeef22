#!/usr/bin/env bash
# Builds the libraries of the browser build (SDL2, FreeType, SDL2_ttf, SDL2_image, SDL2_mixer,
# Box2D) with Debian's emscripten, from Debian's own source packages, into a cache outside the
# clone:
#
#   ${XDG_CACHE_HOME:-$HOME/.cache}/stairfall/web-deps/<key>/prefix
#
# Each source package is taken at its pinned version while the archive has it, otherwise at the
# archive's current version of the same package (one line says which), so that a security update
# that drops a pinned version does not break the build. <key> hashes the versions actually used,
# the text of the build recipe below and the compiler, so a new emscripten, a changed recipe or a
# new source version gets a fresh cache and an unchanged one is reused as it is. A finished cache holds a
# stamp file; with the stamp present this script does nothing but say where the cache is.
#
# The sources come through a private apt configuration under web-deps/apt/ (deb-src entries made
# from the system's own archive entries, and their own package lists): the system's apt sources
# and lists stay as they are.
#
#   scripts/web-setup.sh                  build what is missing, report where the prefix is
#   scripts/web-setup.sh --print-prefix   the same, and print only the prefix on stdout
#   scripts/web-setup.sh --resolve        print the source versions a build would use, one
#                                         name=version a line, and build nothing
#
# A game configure then uses
#   emcmake cmake -DCMAKE_PREFIX_PATH=<prefix> -DCMAKE_FIND_ROOT_PATH=<prefix> ...
# (cmake/web-deps.cmake turns the prefix into link targets).
#
# Installing the tools needs root (or sudo, which asks for a password on a terminal); building
# does not. KEEP_WEB_BUILD_DIR=1 keeps the temporary build directory after a successful run too.
# WEB_SETUP_SOURCES="name=version ..." replaces the pins below (to try other versions).
set -euo pipefail

# Debian source packages, pinned, so that an archive update never changes the build silently.
SOURCES=(
  libsdl2=2.26.5+dfsg-1
  freetype=2.12.1+dfsg-5+deb12u4
  libsdl2-ttf=2.20.1+dfsg-2
  libsdl2-image=2.6.3+dfsg-1
  libsdl2-mixer=2.6.2+dfsg-2
  box2d=2.4.1-3
)
TOOL_PACKAGES=(emscripten dpkg-dev cmake ninja-build brotli)  # brotli: the page's precompressed copies

PRINT_PREFIX=0
RESOLVE_ONLY=0
case "${1:-}" in
  "") ;;
  --print-prefix) PRINT_PREFIX=1 ;;
  --resolve) RESOLVE_ONLY=1 ;;
  -h|--help) sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "web-setup: unknown argument '$1' (try --help)" >&2; exit 2 ;;
esac
# Other pins to try, and a check of whatever pins there are (they go to apt-get's command line).
if [ -n "${WEB_SETUP_SOURCES:-}" ]; then read -r -a SOURCES <<<"$WEB_SETUP_SOURCES"; fi
for s in "${SOURCES[@]}"; do
  [[ "$s" =~ ^[a-z0-9][a-z0-9.+-]*=[A-Za-z0-9.+:~-]+$ ]] ||
    { echo "web-setup: error: '$s' is not a source package as name=version" >&2; exit 2; }
done

# Every message goes to stderr; stdout carries only the prefix with --print-prefix.
say() { echo "web-setup: $*" >&2; }
die() { echo "web-setup: error: $*" >&2; exit 1; }

# emscripten's tools run on Debian's node, which finds acorn and friends only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export DEBIAN_FRONTEND=noninteractive

# shellcheck source=lib/as-root.sh
here=${BASH_SOURCE[0]%/*}
[ "$here" = "${BASH_SOURCE[0]}" ] && here=.
source "$here/lib/as-root.sh"
# shellcheck source=lib/lock-wait.sh
source "$here/lib/lock-wait.sh"

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

CACHE_ROOT="${XDG_CACHE_HOME:-$HOME/.cache}/stairfall/web-deps"

# --- 1. tools ------------------------------------------------------------------------------------
if [ "$RESOLVE_ONLY" -eq 0 ]; then
  missing=()
  for p in "${TOOL_PACKAGES[@]}"; do installed "$p" || missing+=("$p"); done
  if [ ${#missing[@]} -gt 0 ]; then
    install_packages web-setup "${missing[@]}" >&2 || exit 1
  fi
  for c in emcc em++ emcmake cmake ninja dpkg-source; do
    command -v "$c" >/dev/null 2>&1 || die "'$c' is not on PATH although its package is installed"
  done
  emcc_version=$(emcc --version 2>/dev/null | head -n 1) || true
  [ -n "$emcc_version" ] || die "'emcc --version' printed nothing; is emscripten working? (NODE_PATH=$NODE_PATH)"
fi

# The recipe is this script's text between "# --- the recipe" and "# --- end of the recipe"
# below, its comments and blank lines left out: a changed option or step changes the key.
recipe() {
  sed -n '/^# --- the recipe/,/^# --- end of the recipe/p' "${BASH_SOURCE[0]}" | grep -vE '^[[:space:]]*(#|$)'
}
RECIPE_HASH=$(recipe | sha256sum | cut -c1-16)
[ -n "$(recipe)" ] || die "no build recipe found in ${BASH_SOURCE[0]}"
cache_key() { # the source versions used -> the cache's key
  printf 'recipe %s\n%s\n%s\n' "$RECIPE_HASH" "$*" "$emcc_version" | sha256sum | cut -c1-16
}
done_report() {
  say "web libraries ready in $PREFIX"
  say "  configure the game with: emcmake cmake -DCMAKE_PREFIX_PATH=$PREFIX -DCMAKE_FIND_ROOT_PATH=$PREFIX ..."
  if [ "$PRINT_PREFIX" -eq 1 ]; then echo "$PREFIX"; fi
}
use_cache() { # key -> sets CACHE, PREFIX, STAMP
  CACHE="$CACHE_ROOT/$1"
  PREFIX="$CACHE/prefix"
  STAMP="$CACHE/stamp"
}

# --- 2. a cache built from the pins needs nothing from the archive ----------------------------------
if [ "$RESOLVE_ONLY" -eq 0 ]; then
  use_cache "$(cache_key "${SOURCES[*]}")"
  if [ -f "$STAMP" ]; then done_report; exit 0; fi
fi

# --- 3. the private apt configuration and the versions to use ----------------------------------------
APT_DIR="$CACHE_ROOT/apt"
apt_private() { APT_CONFIG="$APT_DIR/apt.conf" "$@"; }

# deb-src twins of the system's Debian archive entries (deb822 .sources files and one-line .list
# entries alike), with apt's lists and downloads under APT_DIR.
write_apt_config() {
  mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
  local f found=0 out="$APT_DIR/sources.list.d/debian-src.sources"
  : >"$out.tmp"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Only the Debian archive's stanzas of the deb type (a third-party repository may have no
    # sources), with their type turned into deb-src.
    if awk 'BEGIN { RS = ""; FS = "\n" }
        { deb = 0; out = ""
          if ($0 !~ /(^|\n)URIs:[^\n]*\/debian/) next
          for (i = 1; i <= NF; i++) {
            line = $i
            if (line ~ /^Types:/) {
              n = split(substr(line, 7), types, " ")
              for (j = 1; j <= n; j++) if (types[j] == "deb") deb = 1
              line = "Types: deb-src"
            }
            out = out line "\n"
          }
          if (deb) { printf "%s\n", out; kept++ } }
        END { exit kept ? 0 : 1 }' \
        "$f" >>"$out.tmp"; then found=1; fi
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    if grep -qE '^[[:space:]]*deb[[:space:]].*/debian' "$f"; then
      sed -nE 's/^[[:space:]]*deb[[:space:]]+(.*\/debian.*)/deb-src \1/p' "$f" >>"$APT_DIR/sources.list.tmp"
      found=1
    fi
  done
  [ "$found" -eq 1 ] || die "found no Debian archive entry in /etc/apt/ to take the sources from; add one"
  mv "$out.tmp" "$out"
  if [ -f "$APT_DIR/sources.list.tmp" ]; then mv "$APT_DIR/sources.list.tmp" "$APT_DIR/sources.list"; else : >"$APT_DIR/sources.list"; fi
  {
    echo "Dir::Etc::SourceList \"$APT_DIR/sources.list\";"
    echo "Dir::Etc::SourceParts \"$APT_DIR/sources.list.d\";"
    echo "Dir::State::Lists \"$APT_DIR/lists\";"
    echo "Dir::Cache \"$APT_DIR/cache\";"
    # As root, apt's download user could not reach a folder in root's home.
    if [ "$(id -u)" -eq 0 ]; then echo 'APT::Sandbox::User "root";'; fi
  } >"$APT_DIR/apt.conf"
}

updated=0
update_lists() { # "required" when there are no lists yet; otherwise old lists are still of use
  say "apt-get update of the deb-src lists (private, in $APT_DIR)"
  if apt_private apt-get update -qq >&2; then
    updated=1
    touch "$APT_DIR/lists"
  elif [ "${1:-}" = required ]; then
    die "apt-get update failed for the deb-src lists in $APT_DIR (is the archive reachable?)"
  else
    say "apt-get update failed; going on with the lists from $(date -r "$APT_DIR/lists" '+%Y-%m-%d %H:%M')"
  fi
}
lists_fresh() { [ -n "$(find "$APT_DIR/lists" -maxdepth 0 -mmin -1440 2>/dev/null)" ]; }

source_versions() { # name -> the versions of that source package in the lists, one a line
  apt_private apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u
}

newest() { # versions on stdin -> the highest by Debian's ordering
  local v best=""
  while read -r v; do
    [ -n "$v" ] || continue
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done
  echo "$best"
}

write_apt_config
if [ -z "$(ls -A "$APT_DIR/lists" 2>/dev/null | grep -v '^partial$\|^lock$')" ]; then update_lists required; fi
if [ -f /etc/apt/sources.list.d/stairfall-deb-src.sources ] || [ -f /etc/apt/sources.list.d/stairfall-deb-src.list ]; then
  say "note: an earlier version of this script added /etc/apt/sources.list.d/stairfall-deb-src.*;"
  say "  it is no longer used and may be removed (sudo rm /etc/apt/sources.list.d/stairfall-deb-src.*)"
fi

USED=()
for s in "${SOURCES[@]}"; do
  name=${s%%=*} pin=${s#*=}
  versions=$(source_versions "$name")
  if ! grep -qxF -- "$pin" <<<"$versions" && [ "$updated" -eq 0 ] && ! lists_fresh; then
    update_lists   # lists older than a day may not know the pin yet
    versions=$(source_versions "$name")
  fi
  if grep -qxF -- "$pin" <<<"$versions"; then
    USED+=("$s")
    continue
  fi
  current=$(newest <<<"$versions")
  [ -n "$current" ] || die "the source package $name is not in the archive at all (pinned: $pin)"
  say "$name: the pinned $pin is no longer in the archive; using its current version $current"
  USED+=("$name=$current")
done

if [ "$RESOLVE_ONLY" -eq 1 ]; then
  printf '%s\n' "${USED[@]}"
  exit 0
fi
SOURCES=("${USED[@]}")
use_cache "$(cache_key "${SOURCES[*]}")"
if [ -f "$STAMP" ]; then done_report; exit 0; fi

# One build per key at a time; a second run waits (saying so every 30 s), then finds the stamp.
mkdir -p "$CACHE_ROOT"
exec 9>>"$CACHE.lock"
take_lock 9 "$CACHE.lock" "the web libraries in $CACHE" say
if [ -f "$STAMP" ]; then done_report; exit 0; fi

say "building the web libraries into $CACHE"
say "  emscripten: $emcc_version"
say "  sources:    ${SOURCES[*]}"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-web-deps.XXXXXX")
LOGS="$WORK/logs"
mkdir -p "$LOGS" "$WORK/src" "$WORK/build"
ok=0
side=""
interrupted=0
cleanup() {
  # A failure in SDL2 must not leave the FreeType/Box2D builds running behind our back.
  if [ -n "$side" ]; then wait "$side" 2>/dev/null || true; fi
  if [ "$interrupted" -eq 1 ]; then
    rm -rf "$WORK"
    say "interrupted; the next run starts this cache again"
  elif [ "$ok" -eq 1 ] && [ "${KEEP_WEB_BUILD_DIR:-0}" != 1 ]; then
    rm -rf "$WORK"
  else
    say "build directory kept: $WORK (logs in $LOGS)"
  fi
}
trap cleanup EXIT
trap 'interrupted=1; exit 130' INT TERM

# A half-built cache from an interrupted run is not trusted: start it again.
rm -rf "$CACHE"
mkdir -p "$PREFIX"

say "fetching the sources"
# (As root, the private configuration already runs apt's downloads without its sandbox user,
# who cannot write into our folders.)
if ! (cd "$WORK/src" && apt_private apt-get source -qq "${SOURCES[@]}") >"$LOGS/fetch.log" 2>&1; then
  tail -n 30 "$LOGS/fetch.log" >&2
  die "apt-get source failed (log: $LOGS/fetch.log)"
fi

# --- the recipe: from the unpacked sources to the prefix ----------------------------------------
srcdir() { # source name -> its unpacked tree (apt-get source names it <name>-<upstream version>)
  local name=$1 ver=$2 d
  ver=${ver#*:}        # drop an epoch
  ver=${ver%-*}        # and the Debian revision
  d="$WORK/src/$name-$ver"
  [ -f "$d/CMakeLists.txt" ] || die "unpacked source of $name not found at $d"
  echo "$d"
}

# Options shared by every library. -fexceptions everywhere: the game uses C++ exceptions, and
# emscripten's exception support must be the same in every object that is linked together.
COMMON=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_INSTALL_PREFIX="$PREFIX"
  -DCMAKE_PREFIX_PATH="$PREFIX"
  -DCMAKE_FIND_ROOT_PATH="$PREFIX"
  -DCMAKE_C_FLAGS=-fexceptions
  -DCMAKE_CXX_FLAGS=-fexceptions
  -DCMAKE_EXE_LINKER_FLAGS=-fexceptions
)

source_version() { # source name -> the version used
  local s
  for s in "${SOURCES[@]}"; do [ "${s%%=*}" = "$1" ] && echo "${s#*=}"; done
}

build_one() { # log name, source name, extra cmake options...
  local label=$1 name=$2; shift 2
  local t0 src bld="$WORK/build/$label"
  src=$(srcdir "$name" "$(source_version "$name")") || return 1
  t0=$SECONDS
  say "$label: configure"
  if ! emcmake cmake -S "$src" -B "$bld" "${COMMON[@]}" "$@" >"$LOGS/$label.configure.log" 2>&1; then
    tail -n 40 "$LOGS/$label.configure.log" >&2
    die "$label: configure failed (log: $LOGS/$label.configure.log)"
  fi
  say "$label: build"
  if ! cmake --build "$bld" >"$LOGS/$label.build.log" 2>&1; then
    tail -n 40 "$LOGS/$label.build.log" >&2
    die "$label: build failed (log: $LOGS/$label.build.log)"
  fi
  if ! cmake --install "$bld" >"$LOGS/$label.install.log" 2>&1; then
    tail -n 20 "$LOGS/$label.install.log" >&2
    die "$label: install failed (log: $LOGS/$label.install.log)"
  fi
  say "$label: done in $((SECONDS - t0)) s"
}

build_sdl2() {
  # The page draws with SDL's OpenGL ES renderer on WebGL and needs WebGL to start, so SDL's
  # software renderer (and its line and rectangle blenders), YUV textures, RLE surfaces and the
  # generated blitters for scaled and tinted surface copies stay out: the surfaces the page
  # converts (glyphs, text lines, sprites) are plain copies and swizzles (SDL_blit_N.c, the
  # fallback SDL_Blit_Slow for anything else). That is about a fifth of SDL's code.
  build_one SDL2 libsdl2 \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF \
    "-DCMAKE_C_FLAGS=-fexceptions -DSDL_VIDEO_RENDER_SW=0 -DSDL_HAVE_YUV=0 -DSDL_HAVE_RLE=0 -DSDL_HAVE_BLIT_AUTO=0"
}

# FreeType with only what the page's one font needs: a TrueType font without hinting programs
# (the build's subset of DejaVu Sans Bold), which FreeType fits with its autohinter, drawn by the
# smooth rasteriser. The other font drivers, the compressed-font readers, SVG and signed-distance
# rendering, font variations and the TrueType bytecode interpreter (which an unhinted font never
# runs) are left out: about half of FreeType's code. The glyphs are the same pixels.
slim_freetype() { # source tree
  local config="$1/include/freetype/config"
  [ -f "$config/ftmodule.h" ] && [ -f "$config/ftoption.h" ] || die "freetype: no $config/ftmodule.h or ftoption.h"
  cat >"$config/ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
MODULES
  local option
  for option in TT_CONFIG_OPTION_BYTECODE_INTERPRETER TT_CONFIG_OPTION_SUBPIXEL_HINTING TT_CONFIG_OPTION_GX_VAR_SUPPORT \
                TT_CONFIG_OPTION_POSTSCRIPT_NAMES FT_CONFIG_OPTION_POSTSCRIPT_NAMES FT_CONFIG_OPTION_ADOBE_GLYPH_LIST \
                FT_CONFIG_OPTION_USE_LZW FT_CONFIG_OPTION_USE_ZLIB FT_CONFIG_OPTION_SVG FT_CONFIG_OPTION_INCREMENTAL \
                TT_CONFIG_OPTION_BDF AF_CONFIG_OPTION_CJK AF_CONFIG_OPTION_INDIC; do
    grep -qE "^#define $option\b" "$config/ftoption.h" || die "freetype: ftoption.h has no '#define $option'"
    sed -i -E "s|^#define $option\b.*|/* $option left out for the page */|" "$config/ftoption.h"
  done
}

build_freetype() {
  slim_freetype "$(srcdir freetype "$(source_version freetype)")"
  build_one freetype freetype \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_ZLIB=ON
}

build_box2d() {
  build_one box2d box2d \
    -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
}

build_ttf() {
  build_one SDL2_ttf libsdl2-ttf \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_INSTALL=ON
}

build_image() {
  # stb's decoder (no libpng) and PNG only; screenshots are saved as PNG.
  build_one SDL2_image libsdl2-image \
    -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_INSTALL=ON \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=ON \
    -DSDL2IMAGE_PNG=ON \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JPG=OFF \
    -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
    -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_TIF=OFF \
    -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF
}

build_mixer() {
  # Our sounds are Ogg Vorbis files, decoded by the stb_vorbis that SDL2_mixer carries in its
  # source (no libvorbis to build); every other decoder, WAV included, stays out.
  build_one SDL2_mixer libsdl2-mixer \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_INSTALL=ON \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_VORBIS=STB \
    -DSDL2MIXER_WAVE=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF
}
# --- end of the recipe ---------------------------------------------------------------------------

t_start=$SECONDS
# SDL2's configure runs hundreds of small emcc checks one after another; FreeType and Box2D do
# not depend on it, so they build alongside.
( build_freetype && build_box2d ) &
side=$!
if ! build_sdl2; then wait "$side" || true; exit 1; fi
wait "$side" || die "FreeType or Box2D failed (see above)"
build_ttf
build_image
build_mixer

{
  echo "built $(date -u +%Y-%m-%dT%H:%M:%SZ) in $((SECONDS - t_start)) s"
  echo "recipe $RECIPE_HASH"
  echo "emcc $emcc_version"
  printf 'source %s\n' "${SOURCES[@]}"
} >"$STAMP.tmp"
mv "$STAMP.tmp" "$STAMP"
ok=1
say "all built in $((SECONDS - t_start)) s"
done_report
