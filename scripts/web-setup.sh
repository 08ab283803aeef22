#!/usr/bin/env bash
# Builds the libraries of the browser build (SDL2, FreeType, SDL2_ttf, SDL2_image, SDL2_mixer,
# Box2D) with Debian's emscripten, from Debian's own source packages at pinned versions, into a
# cache outside the clone:
#
#   ${XDG_CACHE_HOME:-$HOME/.cache}/stairfall/web-deps/<key>/prefix
#
# <key> hashes the pinned versions, the build recipe below and the compiler, so a new emscripten
# or a changed recipe gets a fresh cache and an unchanged one is reused as it is. A finished cache
# holds a stamp file; with the stamp present this script does nothing but say where the cache is.
#
#   scripts/web-setup.sh                  build what is missing, report where the prefix is
#   scripts/web-setup.sh --print-prefix   the same, and print only the prefix on stdout
#
# A game configure then uses
#   emcmake cmake -DCMAKE_PREFIX_PATH=<prefix> -DCMAKE_FIND_ROOT_PATH=<prefix> ...
# (cmake/web-deps.cmake turns the prefix into link targets).
#
# Installing the tools and adding the deb-src entry needs root (or sudo); building does not.
# KEEP_WEB_BUILD_DIR=1 keeps the temporary build directory after a successful run too.
set -euo pipefail

# Debian source packages, pinned, so that an archive update never changes the build silently.
# After changing a pin or an option below, bump RECIPE.
SOURCES=(
  libsdl2=2.26.5+dfsg-1
  freetype=2.12.1+dfsg-5+deb12u4
  libsdl2-ttf=2.20.1+dfsg-2
  libsdl2-image=2.6.3+dfsg-1
  libsdl2-mixer=2.6.2+dfsg-2
  box2d=2.4.1-3
)
RECIPE=2
TOOL_PACKAGES=(emscripten dpkg-dev cmake ninja-build)

PRINT_PREFIX=0
case "${1:-}" in
  "") ;;
  --print-prefix) PRINT_PREFIX=1 ;;
  -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "web-setup: unknown argument '$1' (try --help)" >&2; exit 2 ;;
esac

# Every message goes to stderr; stdout carries only the prefix with --print-prefix.
say() { echo "web-setup: $*" >&2; }
die() { echo "web-setup: error: $*" >&2; exit 1; }

# emscripten's tools run on Debian's node, which finds acorn and friends only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export DEBIAN_FRONTEND=noninteractive

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo -n "$@"
  else
    die "needs root for: $*
  run this script as root (or with password-less sudo) once, or run that command yourself."
  fi
}

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# --- 1. tools ------------------------------------------------------------------------------------
missing=()
for p in "${TOOL_PACKAGES[@]}"; do installed "$p" || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
for c in emcc em++ emcmake cmake ninja dpkg-source; do
  command -v "$c" >/dev/null 2>&1 || die "'$c' is not on PATH although its package is installed"
done

# --- 2. cache key --------------------------------------------------------------------------------
emcc_version=$(emcc --version 2>/dev/null | head -n 1) || true
[ -n "$emcc_version" ] || die "'emcc --version' printed nothing; is emscripten working? (NODE_PATH=$NODE_PATH)"
key=$(printf 'recipe %s\n%s\n%s\n' "$RECIPE" "${SOURCES[*]}" "$emcc_version" | sha256sum | cut -c1-16)
CACHE_ROOT="${XDG_CACHE_HOME:-$HOME/.cache}/stairfall/web-deps"
CACHE="$CACHE_ROOT/$key"
PREFIX="$CACHE/prefix"
STAMP="$CACHE/stamp"

done_report() {
  say "web libraries ready in $PREFIX"
  say "  configure the game with: emcmake cmake -DCMAKE_PREFIX_PATH=$PREFIX -DCMAKE_FIND_ROOT_PATH=$PREFIX ..."
  if [ "$PRINT_PREFIX" -eq 1 ]; then echo "$PREFIX"; fi
}

if [ -f "$STAMP" ]; then done_report; exit 0; fi

# One build per key at a time; a second run waits, then finds the stamp.
mkdir -p "$CACHE_ROOT"
exec 9>"$CACHE_ROOT/$key.lock"
if ! flock -n 9; then
  say "another run is building $CACHE; waiting for it"
  flock 9
fi
if [ -f "$STAMP" ]; then done_report; exit 0; fi

say "building the web libraries into $CACHE"
say "  emscripten: $emcc_version"
say "  sources:    ${SOURCES[*]}"

# --- 3. deb-src entry and the pinned sources ------------------------------------------------------
have_source() { # name=version -> is that exact source version in the apt lists?
  local versions
  versions=$(apt-cache showsrc --only-source "${1%%=*}" 2>/dev/null | sed -n 's/^Version: //p')
  grep -qxF -- "${1#*=}" <<<"$versions"
}

if ! have_source "${SOURCES[0]}"; then
  if ! grep -qsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list \
      /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      say "adding a deb-src entry (/etc/apt/sources.list.d/stairfall-deb-src.sources)"
      sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        as_root tee /etc/apt/sources.list.d/stairfall-deb-src.sources >/dev/null
    elif grep -qsE '^deb ' /etc/apt/sources.list; then
      say "adding a deb-src entry (/etc/apt/sources.list.d/stairfall-deb-src.list)"
      sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list |
        as_root tee /etc/apt/sources.list.d/stairfall-deb-src.list >/dev/null
    else
      die "found no Debian archive entry to copy into a deb-src entry; add one yourself"
    fi
  fi
  say "apt-get update"
  as_root apt-get update -qq
fi
for s in "${SOURCES[@]}"; do
  if ! have_source "$s"; then
    avail=$(apt-cache showsrc --only-source "${s%%=*}" 2>/dev/null | sed -n 's/^Version: //p' | sort -u | tr '\n' ' ')
    die "the pinned source ${s} is not in the archive (available: ${avail:-none});
  update the pin in scripts/web-setup.sh (and bump RECIPE)."
  fi
done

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
apt_src_opts=(-qq)
# apt's download sandbox user cannot write into our private temp dir; as root, skip the sandbox.
[ "$(id -u)" -eq 0 ] && apt_src_opts+=(-o APT::Sandbox::User=root)
if ! (cd "$WORK/src" && apt-get source "${apt_src_opts[@]}" "${SOURCES[@]}") >"$LOGS/fetch.log" 2>&1; then
  tail -n 30 "$LOGS/fetch.log" >&2
  die "apt-get source failed (log: $LOGS/fetch.log)"
fi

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

build_one() { # log name, source name, extra cmake options...
  local label=$1 name=$2; shift 2
  local ver="" s t0
  for s in "${SOURCES[@]}"; do [ "${s%%=*}" = "$name" ] && ver=${s#*=}; done
  local src bld="$WORK/build/$label"
  src=$(srcdir "$name" "$ver") || return 1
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
  build_one SDL2 libsdl2 \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=OFF
}

build_freetype() {
  # Plain TrueType rendering is all SDL_ttf needs here.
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
  echo "recipe $RECIPE"
  echo "emcc $emcc_version"
  printf 'source %s\n' "${SOURCES[@]}"
} >"$STAMP.tmp"
mv "$STAMP.tmp" "$STAMP"
ok=1
say "all built in $((SECONDS - t_start)) s"
done_report
