#!/usr/bin/env bash
# The page's first frame against the bare page's, in headless Chromium (bench/page_start.mjs):
# the browser build served as `make web-dist` lays it out, with the bare page beside it, by
# web/serve.mjs on 127.0.0.1.
#
#   bench/page_start.sh [WEB_DIR [RUNS [CPUS]]]
#     WEB_DIR  a browser build after `make test-web` (its node-tools/ holds the browser driver);
#              default build-web
#     RUNS     pairs of loads that count (default 7)
#     CPUS     a taskset list (say 0-5): the server and the browser run on those cores only;
#              default: unpinned
# SHOTS=DIR keeps a screenshot of each page's first screen from the last round. BEFORE=DIR adds
# another browser build (an older one, say), served beside this one under before/: its game and
# its bare page take their turn in every round.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
web=$(cd "${1:-$root/build-web}" && pwd)
runs=${2:-7}
cpus=${3:-}
die() { echo "page_start: error: $*" >&2; exit 1; }
if [ ! -f "$web/index.html" ] || [ ! -f "$web/bare.html" ]; then die "$web has no page; build it first (make web)"; fi
[ -d "$web/node-tools/node_modules/playwright-core" ] || die "no browser driver in $web/node-tools; run make test-web once"

pin=()
if [ -n "$cpus" ]; then
  [[ "$cpus" =~ ^[0-9]+([-,][0-9]+)*$ ]] || die "CPUS '$cpus' is not a taskset list such as 0-5"
  pin=(taskset -c "$cpus")
fi

site=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-page-start.XXXXXX")
log="$site.log"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$site" "$log"' EXIT
bash "$root/scripts/web-dist.sh" "$web" "$site" 2>/dev/null
cp -p "$web/bare.html" "$web"/bare_sdl.* "$site/"
before=()
if [ -n "${BEFORE:-}" ]; then
  if [ ! -f "$BEFORE/page-files.txt" ] || [ ! -f "$BEFORE/bare.html" ]; then die "BEFORE=$BEFORE is not a browser build"; fi
  bash "$root/scripts/web-dist.sh" "$BEFORE" "$site/before" 2>/dev/null
  cp -p "$BEFORE/bare.html" "$BEFORE"/bare_sdl.* "$site/before/"
  before=(--before before/)
fi
"${pin[@]}" node "$root/web/serve.mjs" --host 127.0.0.1 --port 0 --quiet "$site" >"$log" 2>&1 &
server=$!
url=""
for _ in $(seq 1 1800); do
  url=$(sed -n 's/^serving .* at \(http[^ ]*\)$/\1/p' "$log" | head -n 1)
  [ -n "$url" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; die "the server did not start"; }
  sleep 0.1
done
[ -n "$url" ] || die "waited 180 s for the server to say where it listens"

shots=()
if [ -n "${SHOTS:-}" ]; then mkdir -p "$SHOTS"; shots=(--shots "$(cd "$SHOTS" && pwd)"); fi
label="${cpus:+cpus $cpus: }"
PAGE_START_CPUS="${cpus:-all}" "${pin[@]}" node "$root/bench/page_start.mjs" --url "$url" --tools "$web/node-tools" \
  --runs "$runs" --label "$label" "${before[@]}" "${shots[@]}"
