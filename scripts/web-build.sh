#!/usr/bin/env bash
# Builds the browser version of the game: the web libraries (scripts/web-setup.sh, cached outside
# the clone), then the game with emscripten into a folder that holds the page, its script, its
# wasm and its data.
#
#   scripts/web-build.sh [WEB_DIR [HOST_ASSETS]]
#     WEB_DIR      the browser build's folder (default build-web)
#     HOST_ASSETS  the assets folder of a desktop build, whose tools drew and synthesised them
#                  (default build/assets; `make web` builds it first)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
web=${1:-build-web}
assets=${2:-build/assets}
say() { echo "web-build: $*" >&2; }
die() { echo "web-build: error: $*" >&2; exit 1; }

cd "$root"
[ -d "$assets/sprites" ] && [ -d "$assets/Sound" ] ||
  die "no generated assets in '$assets'; build a desktop build's 'assets' target first (make web does)"
assets=$(cd "$assets" && pwd)

# emscripten's tools run on Debian's node, which finds acorn and friends only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
prefix=$(bash scripts/web-setup.sh --print-prefix)
[ -f "$prefix/include/SDL2/SDL.h" ] || die "no web libraries in '$prefix'"

# A folder configured for another prefix (a new emscripten) or other assets is configured again.
want="prefix=$prefix assets=$assets"
if [ ! -f "$web/build.ninja" ] || [ "$(cat "$web/.configured-for" 2>/dev/null)" != "$want" ]; then
  say "configuring $web"
  # Start from an empty cache: the libraries' folders found for another prefix would stay in it.
  rm -rf "$web/CMakeCache.txt" "$web/CMakeFiles"
  emcmake cmake -S . -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DSTAIRFALL_HOST_ASSETS="$assets" >"$web.configure.log" 2>&1 || {
      tail -n 30 "$web.configure.log" >&2
      die "configure failed (log: $web.configure.log)"
    }
  rm -f "$web.configure.log"
  echo "$want" >"$web/.configured-for"
fi
cmake --build "$web"
for f in index.html update.js stairfall.js stairfall.wasm stairfall.data sw.js manifest.webmanifest icon-192.png icon-512.png font-license.txt; do
  [ -f "$web/$f" ] || die "$web/$f was not made"
done

# Precompressed copies for web/serve.mjs: Brotli (Debian's brotli) for the browsers that accept
# it, gzip for the rest, each with its file's modification time, which tells the server that the
# copy is of the file as it is. Only a file newer than its copies is compressed again.
command -v brotli >/dev/null 2>&1 || die "no brotli (Debian's brotli package; scripts/web-setup.sh installs it)"
compressed=0
for f in "$web"/*.html "$web"/*.js "$web"/*.wasm "$web"/*.data "$web"/*.webmanifest; do
  [ -f "$f" ] || continue
  # The page loads the script, wasm and data by their hashed names only.
  case "${f##*/}" in stairfall.js|stairfall.wasm|stairfall.data) rm -f "$f.br" "$f.gz"; continue ;; esac
  if [ "$f.br" -nt "$f" ] || [ "$f.br" -ot "$f" ] || [ ! -f "$f.br" ]; then
    brotli -q 11 -f -o "$f.br.tmp" "$f"
    mv -f "$f.br.tmp" "$f.br"
    touch -r "$f" "$f.br"
    compressed=$((compressed + 1))
  fi
  if [ "$f.gz" -nt "$f" ] || [ "$f.gz" -ot "$f" ] || [ ! -f "$f.gz" ]; then
    gzip -9 -n -c "$f" >"$f.gz.tmp"
    mv -f "$f.gz.tmp" "$f.gz"
    touch -r "$f" "$f.gz"
  fi
done
# Copies of files that are gone (an older build's hashed names) go too.
for c in "$web"/*.br "$web"/*.gz; do
  if [ -f "$c" ] && [ ! -f "${c%.*}" ]; then rm -f "$c"; fi
done
[ "$compressed" -eq 0 ] || say "compressed $compressed files (br and gzip)"
say "the page is in $web/ (serve it with: make web-play)"
