#!/usr/bin/env bash
# Builds tests/web/smoke.cpp against the web libraries and runs it under node, twice: once
# linked by hand with em++, once through emcmake and cmake/web-deps.cmake as the game will be.
# Builds the libraries first if scripts/web-setup.sh has not yet (that takes a few minutes).
#
#   tests/web/smoke.sh [output dir]     default: a temporary dir, removed afterwards
#   WEB_DEPS_PREFIX=<prefix>            use that prefix instead of asking scripts/web-setup.sh
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
say() { echo "web smoke: $*" >&2; }
die() { echo "web smoke: error: $*" >&2; exit 1; }

export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
prefix=${WEB_DEPS_PREFIX:-$(bash "$root/scripts/web-setup.sh" --print-prefix)}
[ -f "$prefix/include/SDL2/SDL.h" ] || die "no web libraries in '$prefix'; run scripts/web-setup.sh"

font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$font" ] || die "$font is missing (Debian package fonts-dejavu-core)"

if [ -n "${1:-}" ]; then
  out=$1
  mkdir -p "$out"
else
  out=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-web-smoke.XXXXXX")
  trap 'rm -rf "$out"' EXIT
fi

run() { # js file -> runs it with node, checks the last line
  local js=$1 log
  say "running $js"
  # node's own fetch would take over emscripten's file loading.
  if ! log=$(cd "$(dirname "$js")" && node --no-experimental-fetch "$(basename "$js")" 2>&1); then
    printf '%s\n' "$log" >&2
    die "$js exited with an error"
  fi
  printf '%s\n' "$log" | sed 's/^/  /' >&2
  [ "$(printf '%s\n' "$log" | tail -n 1)" = "web smoke ok" ] || die "$js did not end with 'web smoke ok'"
}

# 1. By hand, with every flag spelled out.
say "em++ against $prefix"
mkdir -p "$out/direct"
# Archives by path: emcc reads -lSDL2, -lSDL2_ttf, ... as requests for its own (download) ports.
libs=()
for l in SDL2_ttf freetype SDL2_image SDL2_mixer box2d SDL2; do libs+=("$prefix/lib/lib$l.a"); done
# SDL's audio needs the two JavaScript helpers named below; '$' is part of their names.
# shellcheck disable=SC2016
em++ -std=c++20 -O1 -Wall -Wextra -Werror -fexceptions \
  -I"$prefix/include" -I"$prefix/include/SDL2" \
  "$here/smoke.cpp" -o "$out/direct/smoke.js" \
  "${libs[@]}" \
  -fexceptions -sALLOW_MEMORY_GROWTH=1 \
  '-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall' \
  --embed-file "$font@/font.ttf" --pre-js "$here/node-audio.js"
run "$out/direct/smoke.js"

# 2. Through the package configs, as the game's browser build links.
say "emcmake configure of tests/web"
cmake_log="$out/cmake.log"
if ! { emcmake cmake -S "$here" -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DSMOKE_FONT="$font" \
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON &&
       cmake --build "$out/cmake"; } >"$cmake_log" 2>&1; then
  tail -n 40 "$cmake_log" >&2
  die "the cmake build of the smoke program failed"
fi
run "$out/cmake/smoke.js"
say "ok"
