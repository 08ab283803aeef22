#!/usr/bin/env bash
# scripts/setup.sh against stand-ins for dpkg, apt-get, sudo and id (no packages are installed):
# `build` installs only what building needs and `test` adds the test packages, both after an
# apt-get update; as root apt runs directly, otherwise through sudo -n when that needs no
# password, through a prompting sudo when there is a terminal, and not at all, with the command
# to run, when neither works; an install that fails names what is still missing.
#
#   tests/scripts/setup_test.sh SOURCE_DIR
set -uo pipefail
root="${1:?usage: $0 SOURCE_DIR}"
TMP=$(mktemp -d "${TMPDIR:-/tmp}/stairfall-setup.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
failures=0
fail() { echo "setup_test: FAILED: $*" >&2; failures=$((failures + 1)); }

# Only these real tools, so that a real sudo or apt-get on this machine is never reached.
mkdir -p "$TMP/real" "$TMP/fake"
for t in bash grep sed env cat; do
  p=$(command -v "$t") || { echo "setup_test: no $t" >&2; exit 2; }
  ln -s "$p" "$TMP/real/$t"
done
# dpkg-query: every package is installed but those in $FAKE_MISSING.
cat >"$TMP/fake/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
pkg=${*: -1}
for m in $FAKE_MISSING; do [ "$m" = "$pkg" ] && exit 1; done
echo "install ok installed"
FAKE
cat >"$TMP/fake/id" <<'FAKE'
#!/usr/bin/env bash
echo "$FAKE_UID"
FAKE
# apt-get: its subcommands named in $FAKE_APT_FAIL fail as apt does (no network, a held package).
cat >"$TMP/fake/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_CALLS"
for f in $FAKE_APT_FAIL; do
  for a in "$@"; do [ "$a" = "$f" ] && { echo "E: $f failed (stand-in)" >&2; exit 100; }; done
done
exit 0
FAKE
# sudo: -n works only when $FAKE_SUDO is "nopass"; a prompting sudo works.
cat >"$TMP/fake/sudo" <<'FAKE'
#!/usr/bin/env bash
if [ "$1" = -n ]; then
  [ "$FAKE_SUDO" = nopass ] || exit 1
  shift
  [ "$1" = true ] && exit 0
  echo "sudo -n" >>"$FAKE_CALLS"
else
  echo "sudo (may prompt)" >>"$FAKE_CALLS"
fi
exec "$@"
FAKE
chmod +x "$TMP/fake/"*
mkdir -p "$TMP/nosudo"
for f in dpkg-query id apt-get; do ln -s "$TMP/fake/$f" "$TMP/nosudo/$f"; done

# One case: what, the step, missing packages, uid, sudo (nopass, password, none), a terminal
# (yes/no), the expected status, the calls expected (in order, ';'-separated; "" for none) and
# a text the output must hold. APT_FAILS names the apt-get subcommands that fail.
run_case() {
  local what=$1 step=$2 missing=$3 uid=$4 sudo=$5 tty=$6 want_status=$7 want_calls=$8 want_text=$9
  local bin="$TMP/fake" calls="$TMP/calls" out="$TMP/out"
  [ "$sudo" = none ] && bin="$TMP/nosudo"
  : >"$calls"
  local cmd=(env PATH="$bin:$TMP/real" FAKE_MISSING="$missing" FAKE_UID="$uid" FAKE_SUDO="$sudo" FAKE_CALLS="$calls" FAKE_APT_FAIL="${APT_FAILS:-}"
             bash "$root/scripts/setup.sh" "$step")
  local status
  if [ "$tty" = yes ]; then
    # A terminal on stdin, as when a person types make play.
    script -qec "$(printf '%q ' "${cmd[@]}")" /dev/null >"$out" 2>&1 </dev/null
  else
    "${cmd[@]}" >"$out" 2>&1 </dev/null
  fi
  status=$?
  [ "$status" -eq "$want_status" ] || fail "$what: status $status, expected $want_status: $(cat "$out")"
  local calls_seen
  calls_seen=$(sed 's/ -y -qq --no-install-recommends / /; s/DEBIAN_FRONTEND=noninteractive //' "$calls" | tr '\n' ';' | sed 's/;$//')
  [ "$calls_seen" = "$want_calls" ] || fail "$what: calls '$calls_seen', expected '$want_calls'"
  if [ -n "$want_text" ]; then grep -qF -- "$want_text" "$out" || fail "$what: the output does not say '$want_text': $(cat "$out")"; fi
}

#        what                                step  missing             uid  sudo     tty status calls                                                            output holds
run_case "nothing missing"                   test  ""                  1000 password no  0 ""                                                                ""
run_case "a test package, for a build"       build "xvfb"              1000 password no  0 ""                                                                ""
run_case "a test package, for the tests"     test  "xvfb"              0    none     no  0 "apt-get update -qq;apt-get install xvfb"                         "installing xvfb"
run_case "as root"                           build "libsdl2-dev"       0    none     no  0 "apt-get update -qq;apt-get install libsdl2-dev"                  ""
run_case "sudo without a password"           build "libsdl2-dev"       1000 nopass   no  0 "sudo -n;apt-get update -qq;sudo -n;apt-get install libsdl2-dev"  ""
run_case "sudo with a password, a terminal"  build "libsdl2-dev cmake" 1000 password yes 0 "sudo (may prompt);apt-get update -qq;sudo (may prompt);apt-get install cmake libsdl2-dev" "may ask for your password"
run_case "sudo with a password, no terminal" build "libsdl2-dev"       1000 password no  1 ""                                                                "run 'sudo apt-get update && sudo apt-get install libsdl2-dev'"
run_case "no sudo at all"                    test  "xvfb"              1000 none     no  1 ""                                                                "run 'sudo apt-get update && sudo apt-get install xvfb'"
run_case "an unknown step"                   play  ""                  1000 none     no  2 ""                                                                "unknown argument"

# What apt-get cannot do: the step fails, naming the packages still missing and the command that
# installs them, so that nothing is built (and no build folder configured) without them.
APT_FAILS="install" \
run_case "a held package (install fails)"    build "libsdl2-dev cmake" 0    none     no  1 "apt-get update -qq;apt-get install cmake libsdl2-dev"            "install them with 'sudo apt-get update && sudo apt-get install cmake libsdl2-dev', then try again"
APT_FAILS="update install" \
run_case "no network (both fail)"            test  "xvfb"              1000 nopass   no  1 "sudo -n;apt-get update -qq;sudo -n;apt-get install xvfb"         "could not install xvfb"
APT_FAILS="update" \
run_case "no network, the lists do"          build "cmake"             0    none     no  0 "apt-get update -qq;apt-get install cmake"                        "apt-get update failed"

[ "$failures" -eq 0 ] && echo "setup_test: passed"
[ "$failures" -eq 0 ]
