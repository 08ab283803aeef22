#!/usr/bin/env bash
# make web-dist: the page as a folder for any static host, made from a browser build: the page,
# its service worker, manifest and icons, and the script, wasm and data under the names that
# carry their content hash (page-files.txt), and the font's licence. Files the build also wrote precompressed beside
# them (.br, .gz) come along. docs/WEB-HOSTING.md says which headers the host should send.
#
#   scripts/web-dist.sh [WEB_DIR [OUT_DIR]]    default build-web and dist/web
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
web=${1:-$root/build-web}
out=${2:-$root/dist/web}
die() { echo "web-dist: error: $*" >&2; exit 1; }

[ -f "$web/page-files.txt" ] || die "$web has no page-files.txt; build the page first (make web)"
files=(index.html update.js sw.js manifest.webmanifest icon.png icon-192.png icon-512.png font-license.txt)
while IFS= read -r f; do
  [[ "$f" =~ ^stairfall\.[0-9a-f]+\.[a-z]+$ ]] || die "page-files.txt names '$f', which is not a hashed build file"
  files+=("$f")
done <"$web/page-files.txt"
for f in "${files[@]}"; do [ -f "$web/$f" ] || die "$web/$f is missing; build the page again (make web)"; done

rm -rf "$out"
mkdir -p "$out"
# Their times come along (a host's Last-Modified); their modes do not: every file is plain data,
# readable by all (the linker marks the wasm executable).
for f in "${files[@]}"; do
  for c in "$f" "$f.br" "$f.gz"; do
    [ -f "$web/$c" ] || continue
    cp --preserve=timestamps "$web/$c" "$out/$c"
    chmod 644 "$out/$c"
  done
done
echo "web-dist: $(ls "$out" | wc -l) files, $(du -sk "$out" | cut -f1) KiB in $out (headers: docs/WEB-HOSTING.md)" >&2
