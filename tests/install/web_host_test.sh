#!/usr/bin/env bash
# The nginx site of docs/WEB-HOSTING.md, as written there, serving a folder made by
# scripts/web-dist.sh (from a small stand-in of a browser build: the real page needs `make web`):
# Debian's nginx started on a free loopback port, every kind of file asked for and its headers
# checked (type, encoding of the precompressed and the compressed-on-the-fly files, caching,
# revalidation), and the folder's files are plain (none executable).
#
#   tests/install/web_host_test.sh SOURCE_DIR
#
# Exits 77 (skipped) when nginx or its Brotli module is not installed; `make test` installs both.
set -uo pipefail
SOURCE=${1:?usage: $0 SOURCE_DIR}
NGINX=${NGINX:-/usr/sbin/nginx}
BROTLI_MODULE=/usr/lib/nginx/modules/ngx_http_brotli_static_module.so
[ -x "$NGINX" ] && [ -f "$BROTLI_MODULE" ] ||
  { echo "web_host_test: nginx or its Brotli module is not installed (make test installs nginx and libnginx-mod-http-brotli-static). Skipped."; exit 77; }
command -v curl >/dev/null 2>&1 || { echo "web_host_test: FAILED: no curl"; exit 1; }
TMP=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-webhost.XXXXXX")
pid_file="$TMP/nginx.pid"
stop() {
  [ -s "$pid_file" ] && kill "$(cat "$pid_file")" 2>/dev/null
  rm -rf "$TMP"
}
trap stop EXIT
failures=0
fail() { echo "web_host_test: FAILED: $*" >&2; failures=$((failures + 1)); }

# --- the folder: a stand-in build, laid out by web-dist ---------------------------------------------
build="$TMP/build-web"
mkdir -p "$build"
printf '<!doctype html><title>Stairfall</title><p>the page</p>\n' >"$build/index.html"
printf 'self.addEventListener("fetch", () => {}); // the worker, %s\n' "$(seq 1 40 | tr '\n' ' ')" >"$build/sw.js"
printf '// the update notice, %s\n' "$(seq 1 40 | tr '\n' ' ')" >"$build/update.js"
printf '{"name": "Stairfall", "start_url": "."}\n' >"$build/manifest.webmanifest"
for f in icon.png icon-192.png icon-512.png; do printf '\x89PNG\r\n\x1a\n%s' "$f" >"$build/$f"; done
cp "$SOURCE/web/font-license.txt" "$build/font-license.txt"
js=stairfall.0123456789ab.js wasm=stairfall.0123456789ab.wasm data=stairfall.0123456789ab.data
# The script with no .gz beside it (compressed on the fly), the wasm with both copies. The copies'
# bytes are told apart from the file's, so that the body shows which one was sent.
printf 'var Module = {}; // %s\n' "$(seq 1 200 | tr '\n' ' ')" >"$build/$js"
printf 'the .br copy of the script\n' >"$build/$js.br"
printf '\0asm\1\0\0\0%s' "$(seq 1 200 | tr '\n' ' ')" >"$build/$wasm"
chmod 755 "$build/$wasm"   # as the linker leaves it
printf 'the .br copy of the wasm\n' >"$build/$wasm.br"
printf 'the .gz copy of the wasm\n' >"$build/$wasm.gz"
printf 'the data %s' "$(seq 1 200 | tr '\n' ' ')" >"$build/$data"
printf '%s\n' "$js" "$wasm" "$data" >"$build/page-files.txt"
dist="$TMP/dist"
bash "$SOURCE/scripts/web-dist.sh" "$build" "$dist" 2>"$TMP/dist.log" || { cat "$TMP/dist.log" >&2; fail "web-dist"; exit 1; }
executable=$(find "$dist" -type f -perm /111)
[ -z "$executable" ] || fail "web-dist left executable files: $executable"
[ -f "$dist/font-license.txt" ] || fail "web-dist left out the font's licence"
# nginx's workers run as another user when it is started as root.
chmod 755 "$TMP"

# --- nginx with the documented site --------------------------------------------------------------------
site=$(sed -n '/^```nginx$/,/^```$/p' "$SOURCE/docs/WEB-HOSTING.md" | sed '1d;$d')
[ -n "$site" ] || { fail "docs/WEB-HOSTING.md has no nginx block"; exit 1; }
for line in "listen 80;" "server_name example.org;" "root /var/www/stairfall;"; do
  grep -qF "    $line" <<<"$site" || { fail "the documented site has no '$line' line to put this test's own in place of"; exit 1; }
done
start_nginx() { # PORT: 0 when it serves, 1 when it did not start (the port taken, or a bad site)
  local port=$1
  sed -e "s|^    listen 80;|    listen 127.0.0.1:$port;|" -e "/^    server_name /d" \
      -e "s|^    root /var/www/stairfall;|    root $dist;|" <<<"$site" >"$TMP/site.conf"
  cat >"$TMP/nginx.conf" <<CONF
load_module $BROTLI_MODULE;
pid $pid_file;
error_log $TMP/error.log;
events {}
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log off;
    client_body_temp_path $TMP/body;
    proxy_temp_path $TMP/proxy;
    fastcgi_temp_path $TMP/fastcgi;
    uwsgi_temp_path $TMP/uwsgi;
    scgi_temp_path $TMP/scgi;
    include $TMP/site.conf;
}
CONF
  rm -f "$pid_file"
  "$NGINX" -p "$TMP" -c "$TMP/nginx.conf" -e "$TMP/error.log" 2>"$TMP/start.log"
}
port="" tried=0
while [ -z "$port" ] && [ "$tried" -lt 20 ]; do
  p=$((20000 + RANDOM % 40000)); tried=$((tried + 1))
  if start_nginx "$p"; then port=$p; break; fi
  grep -q "Address already in use" "$TMP/start.log" "$TMP/error.log" 2>/dev/null ||
    { cat "$TMP/start.log" >&2; fail "nginx did not start with the documented site"; exit 1; }
done
[ -n "$port" ] || { fail "nginx found no free port in $tried tries"; exit 1; }
base="http://127.0.0.1:$port"
# Started in the background: wait until it answers (bounded, generous).
for _ in $(seq 1 1200); do
  curl -s -o /dev/null "$base/" && break
  sleep 0.1
done
curl -s -o /dev/null "$base/" || { cat "$TMP/error.log" >&2; fail "nginx on port $port never answered (waited 2 minutes)"; exit 1; }
grep -E '\[(warn|emerg|error)\]' "$TMP/start.log" "$TMP/error.log" && fail "nginx warned about the documented site"

# --- the headers ------------------------------------------------------------------------------------------
# One case: the file, the Accept-Encoding sent ("" for none), then the headers wanted (a header
# "-" must be absent) and the file whose bytes the body must be ("gunzip": the file, compressed).
# Whatever may be compressed says Vary: Accept-Encoding even when it is not, for the caches between.
check() {
  local file=$1 accept=$2 type=$3 encoding=$4 cache=$5 vary=$6 body=$7
  local what="$file${accept:+ (Accept-Encoding: $accept)}"
  curl -s -D "$TMP/h" -o "$TMP/b" ${accept:+-H "Accept-Encoding: $accept"} "$base/$file" || { fail "$what: no answer"; return; }
  tr -d '\r' <"$TMP/h" >"$TMP/headers"
  head -n 1 "$TMP/headers" | grep -q ' 200' || { fail "$what: $(head -n 1 "$TMP/headers")"; return; }
  local name want got
  for name in Content-Type Content-Encoding Cache-Control Vary; do
    case $name in Content-Type) want=$type ;; Content-Encoding) want=$encoding ;; Cache-Control) want=$cache ;; Vary) want=$vary ;; esac
    got=$(grep -i "^$name:" "$TMP/headers" | sed 's/^[^:]*: *//' | paste -sd, -)
    if [ "$want" = - ]; then
      [ -z "$got" ] || fail "$what: $name: $got, wanted none"
    else
      [ "$got" = "$want" ] || fail "$what: $name: '$got', wanted '$want'"
    fi
  done
  case $body in
    "") ;;
    gunzip) gzip -dc <"$TMP/b" | cmp -s - "$dist/$file" || fail "$what: the body does not unpack to the file" ;;
    *) cmp -s "$TMP/b" "$dist/$body" || fail "$what: the body is not $body" ;;
  esac
}
keep="public, max-age=31536000, immutable"
#     file                   accept          Content-Type                              Content-Encoding Cache-Control Vary             body
check index.html             ""              "text/html; charset=utf-8"                -                no-cache      Accept-Encoding  index.html
check sw.js                  ""              "application/javascript; charset=utf-8"   -                no-cache      Accept-Encoding  sw.js
check update.js              ""              "application/javascript; charset=utf-8"   -                no-cache      Accept-Encoding  update.js
check manifest.webmanifest   ""              "application/manifest+json"               -                no-cache      Accept-Encoding  manifest.webmanifest
check icon-192.png           ""              "image/png"                               -                no-cache      -                icon-192.png
check font-license.txt       ""              "text/plain; charset=utf-8"               -                no-cache      Accept-Encoding  font-license.txt
check "$wasm"                ""              "application/wasm"                        -                "$keep"       Accept-Encoding  "$wasm"
check "$wasm"                "br, gzip"      "application/wasm"                        br               "$keep"       Accept-Encoding  "$wasm.br"
check "$wasm"                "gzip"          "application/wasm"                        gzip             "$keep"       Accept-Encoding  "$wasm.gz"
check "$js"                  "gzip"          "application/javascript; charset=utf-8"   gzip             "$keep"       Accept-Encoding  gunzip
check "$js"                  "br"            "application/javascript; charset=utf-8"   br               "$keep"       Accept-Encoding  "$js.br"
check "$data"                ""              "application/octet-stream"                -                "$keep"       Accept-Encoding  "$data"
check "$data"                "gzip"          "application/octet-stream"                gzip             "$keep"       Accept-Encoding  gunzip

# A revalidation of the page is a bodiless 304.
etag=$(curl -s -D - -o /dev/null "$base/index.html" | tr -d '\r' | sed -n 's/^[Ee][Tt][Aa][Gg]: *//p')
[ -n "$etag" ] || fail "index.html has no ETag"
status=$(curl -s -o /dev/null -w '%{http_code}' -H "If-None-Match: $etag" "$base/index.html")
[ "$status" = 304 ] || fail "index.html asked again with its ETag: $status, wanted 304"

[ "$failures" -eq 0 ] && echo "web_host_test: passed (nginx $("$NGINX" -v 2>&1 | sed 's/.*nginx\///'), port $port)"
[ "$failures" -eq 0 ]
