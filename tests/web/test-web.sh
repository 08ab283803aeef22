#!/usr/bin/env bash
# make test-web: the browser build, tested in a browser. Installs what it needs the first time
# (Debian's chromium, node and npm; playwright-core at the version pinned in
# web/package-lock.json, with `npm ci`), checks the web libraries under node (smoke.sh), serves the
# built page on 127.0.0.1 and plays it in headless Chromium (test-web.mjs).
#
#   tests/web/test-web.sh [WEB_DIR [HOST_BUILD]]   default build-web, as built by `make web`, and
#                                                  the desktop build whose assets it took (build)
#
# The screenshots go to WEB_DIR/screenshots/web-*.png (scripts/screenshots.sh copies them into
# docs/screenshots) and the measurements to WEB_DIR/web-metrics.json: the tree is left as it was.
# The sprites and the music the page makes are set against the desktop build's (HOST_BUILD/digests/,
# written by its sfxgen and spritegen).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
web=$(cd "${1:-$root/build-web}" && pwd)
host=$(cd "${2:-$root/build}" && pwd)
say() { echo "test-web: $*" >&2; }
die() { echo "test-web: error: $*" >&2; exit 1; }

for f in index.html update.js stairfall.js stairfall.wasm stairfall.data sw.js manifest.webmanifest bare.html bare_sdl.js; do
  [ -f "$web/$f" ] || die "$web/$f is missing; build the page first (make web)"
done
for f in sprites.txt sounds.txt; do
  [ -f "$host/digests/$f" ] || die "$host/digests/$f is missing; build the desktop build's assets first (make web does)"
done

# --- tools -----------------------------------------------------------------------------------------
# shellcheck source=../../scripts/lib/as-root.sh
source "$root/scripts/lib/as-root.sh"
need=()
command -v chromium >/dev/null 2>&1 || need+=(chromium)
command -v node >/dev/null 2>&1 || need+=(nodejs)
command -v npm >/dev/null 2>&1 || need+=(npm)
if [ ${#need[@]} -gt 0 ]; then
  say "installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  root_access test-web || die "needs root to install packages: run 'sudo apt-get install ${need[*]}' yourself, then try again"
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${need[@]}" >&2
fi

# Debian 12's node is 18; the pinned driver and the scripts here need no newer one, and nothing
# older. Said plainly here, before npm would fail on it with a long trace.
node_version=$(node --version 2>/dev/null || true)
node_major=${node_version#v}
node_major=${node_major%%.*}
if ! [[ "$node_major" =~ ^[0-9]+$ ]] || [ "$node_major" -lt 18 ]; then
  die "node ${node_version:-(not runnable)} is too old: the page's tests need Node.js 18 or newer (Debian 12's nodejs package is 18)"
fi

# The browser driver, exactly as locked; installed again only when the lock file changes.
tools="$web/node-tools"
if ! cmp -s "$root/web/package-lock.json" "$tools/package-lock.json" || [ ! -d "$tools/node_modules/playwright-core" ]; then
  say "npm ci (playwright-core, as pinned in web/package-lock.json)"
  rm -rf "$tools"
  mkdir -p "$tools"
  cp "$root/web/package.json" "$root/web/package-lock.json" "$tools/"
  # playwright-core brings no browser and downloads none; this only makes sure of it. With
  # --engine-strict a driver that wants a newer node stops here, by name, and not later.
  (cd "$tools" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --engine-strict --no-audit --no-fund --loglevel=error) >&2
fi

# --- the libraries under node, and the server ---------------------------------------------------------
bash "$here/smoke.sh"
node "$here/serve-test.mjs"

# --- the page in the browser ------------------------------------------------------------------------
# Served as make web-dist lays it out for a host, with the test's own pages beside it and the
# build's unhashed files (the offline checks make a new build from them, in this folder only).
site=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-site.XXXXXX")
log=$(mktemp "${TMPDIR:-/tmp}/stairfall-serve.XXXXXX")
trap 'rm -rf "$site"; rm -f "$log"' EXIT
bash "$root/scripts/web-dist.sh" "$web" "$site" 2>/dev/null
cp -p "$web/bare.html" "$web"/bare_sdl.* "$web/stairfall.js" "$web/stairfall.wasm" "$web/stairfall.data" "$site/"
# Its request log (one line a request) counts the offline checks' transfers.
node "$root/web/serve.mjs" --host 127.0.0.1 --port 0 "$site" >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$site"; rm -f "$log"' EXIT
# The address a server started in the background says it listens on (in FILE, the line SED
# takes it from), waited for at most three minutes; the server's errors (ERRORS) when it ends first.
listening_url() { # pid, file, sed expression, errors, what
  local found="" start=$SECONDS
  while [ $((SECONDS - start)) -lt 180 ]; do
    found=$(sed -n "$3" "$2" | head -n 1)
    [ -n "$found" ] && break
    kill -0 "$1" 2>/dev/null || { cat "$4" >&2; die "$5 did not start"; }
    sleep 0.1
  done
  [ -n "$found" ] || { cat "$4" >&2; die "waited 180 s for $5 to say where it listens"; }
  echo "$found"
}
url=$(listening_url "$server" "$log" 's/^serving .* at \(http[^ ]*\)$/\1/p' "$log" "the server")
say "page at $url"

# The board service of the desktop build, when it was built, on a throw-away database: the page
# sends a run to it (tests/web/board.mjs).
board_args=()
if [ -x "$host/stairfall-board" ]; then
  board_dir=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-board.XXXXXX")
  STAIRFALL_ASSETS="$host/assets" "$host/stairfall-board" --db "$board_dir/board.sqlite" --port 0 \
    >"$board_dir/out" 2>"$board_dir/err" &
  board=$!
  trap 'kill "$server" "$board" 2>/dev/null || true; wait "$server" "$board" 2>/dev/null || true; rm -rf "$site" "$board_dir"; rm -f "$log"' EXIT
  board_url=$(listening_url "$board" "$board_dir/out" 's/^stairfall-board: serving .* on \(http[^ ]*\)$/\1/p' \
    "$board_dir/err" "the board service")
  say "board at $board_url"
  board_args=(--board "$board_url")
fi

cd "$root"
node "$here/test-web.mjs" --url "$url" --tools "$tools" --shots "$web/screenshots" --metrics "$web/web-metrics.json" \
  --server-log "$log" --site "$site" --desktop-digests "$host/digests" --desktop-bin "$host/stairfall" "${board_args[@]}"
