#!/usr/bin/env bash
# scripts/web-setup.sh picks the source versions of the web libraries: the pin while the archive
# has it, otherwise the archive's current version of that package, saying so in one line. Run
# against a stand-in archive (fake apt-cache and apt-get on PATH; no network), which also checks
# that every apt call goes through the script's private configuration, never the system's.
#
#   tests/scripts/web_setup_versions_test.sh SOURCE_DIR
set -uo pipefail
root="${1:?usage: $0 SOURCE_DIR}"
TMP=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-versions.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
failures=0
fail() { echo "web_setup_versions_test: FAILED: $*" >&2; failures=$((failures + 1)); }

# --- the stand-in archive: "name version" lines in $FAKE_ARCHIVE -------------------------------
mkdir -p "$TMP/bin"
cat >"$TMP/bin/apt-cache" <<'FAKE'
#!/usr/bin/env bash
echo "apt-cache APT_CONFIG=${APT_CONFIG:-} $*" >>"$FAKE_CALLS"
[ "$1" = showsrc ] || exit 1
name=${*: -1}
awk -v n="$name" '$1 == n { printf "Package: %s\nVersion: %s\n\n", $1, $2 }' "$FAKE_ARCHIVE"
FAKE
cat >"$TMP/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get APT_CONFIG=${APT_CONFIG:-} $*" >>"$FAKE_CALLS"
# An update leaves a list where the configuration says lists go.
lists=$(sed -n 's/^Dir::State::Lists "\(.*\)";$/\1/p' "${APT_CONFIG:-/dev/null}")
[ -n "$lists" ] && touch "$lists/fake_Sources"
exit 0
FAKE
chmod +x "$TMP/bin/apt-cache" "$TMP/bin/apt-get"

# One case: the pins, the archive's versions, the expected status, the expected stdout (the
# versions used, space-separated) and a text stderr must hold ("" for none).
run_case() {
  local what=$1 pins=$2 archive=$3 want_status=$4 want_out=$5 want_err=$6
  local dir="$TMP/case-$RANDOM"
  mkdir -p "$dir/cache"
  tr ',' '\n' <<<"$archive" >"$dir/archive"
  : >"$dir/calls"
  local out status
  out=$(PATH="$TMP/bin:$PATH" XDG_CACHE_HOME="$dir/cache" FAKE_ARCHIVE="$dir/archive" FAKE_CALLS="$dir/calls" \
          WEB_SETUP_SOURCES="$pins" bash "$root/scripts/web-setup.sh" --resolve 2>"$dir/err" </dev/null)
  status=$?
  [ "$status" -eq "$want_status" ] || fail "$what: status $status, expected $want_status: $(cat "$dir/err")"
  [ "$(echo $out)" = "$want_out" ] || fail "$what: used '$(echo $out)', expected '$want_out'"
  if [ -n "$want_err" ]; then
    grep -qF -- "$want_err" "$dir/err" || fail "$what: stderr does not say '$want_err': $(cat "$dir/err")"
  fi
  local fallbacks
  fallbacks=$(grep -c "no longer in the archive" "$dir/err")
  [ "$fallbacks" -le 1 ] || fail "$what: $fallbacks lines about versions, expected at most one"
  # Every apt call used the private configuration under the cache, none the system's.
  if grep -v "APT_CONFIG=$dir/cache/stairfall/web-deps/apt/apt.conf " "$dir/calls" | grep -q .; then
    fail "$what: apt ran without the private configuration: $(grep -v "APT_CONFIG=$dir/cache/" "$dir/calls")"
  fi
  if [ "$status" -eq 0 ] && ! grep -q '^deb-src \|^Types: deb-src' "$dir/cache/stairfall/web-deps/apt/sources.list" \
       "$dir/cache/stairfall/web-deps/apt/sources.list.d/"*.sources 2>/dev/null; then
    fail "$what: the private configuration has no deb-src entry"
  fi
}

#        what                          pins                                  archive (name version,...)                                   status used                                  stderr holds
run_case "every pin in the archive"    "freetype=2.12.1-5 box2d=2.4.1-3"     "freetype 2.12.1-5,freetype 2.12.1-6,box2d 2.4.1-3"          0 "freetype=2.12.1-5 box2d=2.4.1-3"       ""
run_case "a pin the archive dropped"   "freetype=2.12.1-5+u4 box2d=2.4.1-3"  "freetype 2.12.1-5+u5,freetype 2.12.1-5,box2d 2.4.1-3"       0 "freetype=2.12.1-5+u5 box2d=2.4.1-3"    "freetype: the pinned 2.12.1-5+u4 is no longer in the archive; using its current version 2.12.1-5+u5"
run_case "current by Debian's order"   "libsdl2=2.8-1"                       "libsdl2 2.9-1,libsdl2 2.10-1,libsdl2 2.10~rc1-1"            0 "libsdl2=2.10-1"                        "using its current version 2.10-1"
run_case "a package the archive lacks" "freetype=2.12.1-5 box2d=2.4.1-3"     "freetype 2.12.1-5"                                          1 ""                                      "the source package box2d is not in the archive at all"
run_case "a pin that is no version"    'freetype=2.12.1-5;touch${IFS}x'      "freetype 2.12.1-5"                                          2 ""                                      "is not a source package as name=version"

[ "$failures" -eq 0 ] && echo "web_setup_versions_test: passed"
[ "$failures" -eq 0 ]
