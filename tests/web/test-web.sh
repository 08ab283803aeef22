#!/usr/bin/env bash
# make test-web: the browser build, tested in a browser. Installs what it needs the first time
# (Debian's chromium, node and npm; playwright-core at the version pinned in
# web/package-lock.json, with `npm ci`), checks the web libraries under node (smoke.sh), serves the
# built page on 127.0.0.1 and plays it in headless Chromium (test-web.mjs).
#
#   tests/web/test-web.sh [WEB_DIR]     default build-web, as built by `make web`
#
# The screenshots go to WEB_DIR/screenshots/web-*.png (scripts/screenshots.sh copies them into
# docs/screenshots) and the measurements to WEB_DIR/web-metrics.json: the tree is left as it was.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
web=$(cd "${1:-$root/build-web}" && pwd)
say() { echo "test-web: $*" >&2; }
die() { echo "test-web: error: $*" >&2; exit 1; }

for f in index.html stairfall.js stairfall.wasm stairfall.data sw.js manifest.webmanifest bare.html bare_sdl.js; do
  [ -f "$web/$f" ] || die "$web/$f is missing; build the page first (make web)"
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

# The browser driver, exactly as locked; installed again only when the lock file changes.
tools="$web/node-tools"
if ! cmp -s "$root/web/package-lock.json" "$tools/package-lock.json" || [ ! -d "$tools/node_modules/playwright-core" ]; then
  say "npm ci (playwright-core, as pinned in web/package-lock.json)"
  rm -rf "$tools"
  mkdir -p "$tools"
  cp "$root/web/package.json" "$root/web/package-lock.json" "$tools/"
  # playwright-core brings no browser and downloads none; this only makes sure of it.
  (cd "$tools" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) >&2
fi

# --- the libraries under node ------------------------------------------------------------------------
bash "$here/smoke.sh"

# --- the page in the browser ------------------------------------------------------------------------
log=$(mktemp "${TMPDIR:-/tmp}/stairfall-serve.XXXXXX")
# Its request log (one line a request) counts the offline checks' transfers.
node "$root/web/serve.mjs" --host 127.0.0.1 --port 0 "$web" >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$log"' EXIT
url=""
for _ in $(seq 1 100); do
  url=$(sed -n 's/^serving .* at \(http[^ ]*\)$/\1/p' "$log" | head -n 1)
  [ -n "$url" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; die "the server did not start"; }
  sleep 0.1
done
[ -n "$url" ] || { cat "$log" >&2; die "the server did not say where it listens"; }
say "page at $url"

cd "$root"
node "$here/test-web.mjs" --url "$url" --tools "$tools" --shots "$web/screenshots" --metrics "$web/web-metrics.json" \
  --server-log "$log"
