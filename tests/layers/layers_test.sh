#!/usr/bin/env bash
# The folders show the dependencies: src/platform/ (the engine layer and its backends, the
# page's included) includes nothing of the game above it, and the game's own folders include
# no SDL or Box2D header. Prints every include that breaks a rule.
#
#   tests/layers/layers_test.sh SOURCE_DIR
set -uo pipefail
src="${1:?usage: $0 SOURCE_DIR}/src"
[ -d "$src/platform" ] || { echo "layers_test: no $src/platform" >&2; exit 2; }

bad=0
# file:line:text of every include in these folders whose path starts with one of the names.
offenders() { # folder, extended regex of forbidden include paths
  grep -rnE --include='*.cpp' --include='*.h' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($2)" "$1" || true
}
report() { # rule, offenders
  [ -z "$2" ] && return
  echo "layers_test: $1:" >&2
  echo "$2" | sed 's/^/  /' >&2
  bad=1
}
report "src/platform/ includes the game" \
  "$(offenders "$src/platform" 'core/|world/|run/|menu/|scenes/|automation/|app/')"
for dir in core world run menu scenes automation app; do
  [ -d "$src/$dir" ] || continue
  report "src/$dir/ includes SDL or Box2D (only src/platform/ may)" "$(offenders "$src/$dir" 'SDL|box2d/')"
done
[ "$bad" -eq 0 ] && echo "layers_test: passed"
exit "$bad"
