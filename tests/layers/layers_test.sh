#!/usr/bin/env bash
# The folders show the dependencies, and these rules keep them so (a plain scan of the sources):
#   - src/platform/ (the engine layer and its backends, the page's included) includes nothing of
#     the game above it, and nothing below src/app/ includes src/app/ (the entry points sit above
#     everything; the board service, src/board/, is a program of its own beside them, and nothing
#     else includes it);
#   - SDL only in the backends that draw (src/platform/sdl/ the renderer, src/platform/window/
#     the window platform, src/platform/desktop/ and src/platform/web/), Box2D only in
#     src/platform/physics/; the headless backend reaches no SDL header, not even through a
#     header of ours;
#   - emscripten only in src/platform/web/ and the page's entry (src/app/main_web.cpp);
#   - the run sits above the world: src/world/ includes nothing of src/run/;
#   - scenes build scenes: no component is defined in src/scenes/ (they live in world/, run/,
#     menu/ or platform/ui/, where other scenes and the tests can reach them);
#   - program code lives in src/: nothing there includes a file under tools/ (the build's
#     command-line tools), and no build file under src/ compiles one;
#   - the engine layer (platform/engine, physics, render, ui, audio, storage, services) includes
#     no backend; each backend only those below it: sdl/ (the renderer) none, window/ the
#     renderer, desktop/ the window and the renderer, headless/ the renderer, web/ the window,
#     the renderer and the generators (src/gen/); src/gen/ only itself and platform/engine/;
#   - the services, storage, sound and physics include nothing of the UI (platform/ui/): the
#     canvas's size and Rect are the engine's basic types (platform/engine/Math.h);
#   - coroutines through platform/engine/Coroutine.h alone, and none of the headers the web
#     toolchain lacks or that would need threads (the board service, which is no part of the
#     game's frame, may use them); the engine never sleeps or starts a thread.
# Prints every place that breaks a rule, under the rule's name.
#
#   tests/layers/layers_test.sh SOURCE_DIR
set -uo pipefail
src="${1:?usage: $0 SOURCE_DIR}/src"
[ -d "$src/platform" ] || { echo "layers_test: no $src/platform" >&2; exit 2; }

bad=0
# file:line:text of every include below these paths (folders or files) whose path starts with
# one of the names of the extended regex. Further arguments: --not PATH leaves that path out.
offenders() { # regex, path..., [--not path...]
  local re=$1 paths=() skip=() arg mode=in
  shift
  for arg in "$@"; do
    if [ "$arg" = --not ]; then mode=out; elif [ $mode = in ]; then paths+=("$arg"); else skip+=("$arg"); fi
  done
  [ ${#paths[@]} -gt 0 ] || return 0
  grep -rnE --include='*.cpp' --include='*.h' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($re)" \
    "${paths[@]}" 2>/dev/null | keep_out "${skip[@]}"
}
# Drops the lines of files under any of the given paths.
keep_out() {
  local line p
  while IFS= read -r line; do
    for p in "$@"; do
      case "$line" in "$p":* | "$p"/*) continue 2 ;; esac
    done
    printf '%s\n' "$line"
  done
}
report() { # rule, offenders
  [ -z "$2" ] && return
  echo "layers_test: $1:" >&2
  echo "$2" | sed 's/^/  /' >&2
  bad=1
}

report "src/platform/ includes the game" \
  "$(offenders 'core/|world/|run/|menu/|scenes/|automation/|app/' "$src/platform")"
report "src/app/ is included from below it (the entry points sit above everything)" \
  "$(offenders 'app/' "$src" --not "$src/app" --not "$src/board")"
report "src/board/ is included from outside it (nothing of the game includes the board service)" \
  "$(offenders 'board/' "$src" --not "$src/board")"
report "SDL outside the backends that draw (only src/platform/sdl/, window/, desktop/ and web/ may)" \
  "$(offenders 'SDL' "$src" --not "$src/platform/sdl" --not "$src/platform/window" --not "$src/platform/desktop" \
       --not "$src/platform/web")"
report "Box2D outside src/platform/physics/" \
  "$(offenders 'box2d/' "$src" --not "$src/platform/physics")"
report "src/world/ includes the run (the run sits above the world)" \
  "$(offenders 'run/' "$src/world")"
report "a component defined in src/scenes/ (scenes build scenes)" \
  "$(grep -rnE --include='*.cpp' --include='*.h' \
       'TypeName\(\)[[:space:]]*const[[:space:]]*(override|final)|:[[:space:]]*(public[[:space:]]+)?(sf::)?Component\b' \
       "$src/scenes" 2>/dev/null)"
tools="$(dirname "$src")/tools"
report "program code under tools/ used by src/ (it belongs in src/)" \
  "$( (grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$src" 2>/dev/null |
         while IFS= read -r line; do
           inc=$(sed -nE 's/.*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' <<<"$line")
           [ -n "$inc" ] && [ -e "$tools/$inc" ] && [ ! -e "$src/$inc" ] && printf '%s\n' "$line"
         done
       grep -rnE --include='*.cmake' --include='CMakeLists.txt' '^[^#]*\btools/' "$src" 2>/dev/null) )"
backends='platform/(sdl|window|desktop|headless|web)/'
report "the engine layer includes a backend" \
  "$(offenders "$backends|gen/" "$src/platform" --not "$src/platform/sdl" --not "$src/platform/window" \
       --not "$src/platform/desktop" --not "$src/platform/headless" --not "$src/platform/web")"
report "a backend includes one it does not sit on" \
  "$( (offenders 'platform/(window|desktop|headless|web)/|gen/' "$src/platform/sdl"
       offenders 'platform/(desktop|headless|web)/|gen/' "$src/platform/window"
       offenders 'platform/(headless|web)/|gen/' "$src/platform/desktop"
       offenders 'platform/(window|desktop|web)/|gen/' "$src/platform/headless"
       offenders 'platform/(desktop|headless)/' "$src/platform/web") )"
report "services, storage, sound or physics include the UI" \
  "$(offenders 'platform/ui/' "$src/platform/services" "$src/platform/storage" "$src/platform/audio" "$src/platform/physics")"
report "src/gen/ includes more than itself and platform/engine/" \
  "$(offenders 'platform/(physics|render|ui|audio|storage|services|sdl|window|desktop|headless|web)/|platform/Backend|core/|world/|run/|menu/|scenes/|automation/|app/' "$src/gen")"
report "emscripten outside src/platform/web/ and the page's entry" \
  "$( (offenders 'emscripten' "$src" --not "$src/platform/web" --not "$src/app/main_web.cpp"
       grep -rnE --include='*.cpp' --include='*.h' 'EM_ASM|EM_JS|EMSCRIPTEN_KEEPALIVE|__EMSCRIPTEN__' "$src" |
         keep_out "$src/platform/web" "$src/app/main_web.cpp") )"
report "coroutines not through platform/engine/Coroutine.h" \
  "$(offenders 'coroutine>|experimental/coroutine>' "$src" --not "$src/platform/engine/Coroutine.h")"
report "a header the web toolchain lacks or one that needs threads" \
  "$(offenders 'format>|source_location>|ranges>|thread>|stop_token>|future>|mutex>|condition_variable>' "$src" --not "$src/board")"
report "the engine sleeps or starts a thread" \
  "$(grep -rnE --include='*.cpp' --include='*.h' '\b(sleep|usleep|nanosleep|sleep_for|sleep_until|pthread_create|SDL_Delay|SDL_CreateThread)[[:space:]]*\(|std::(thread|jthread|async)\b' \
       "$src/platform/engine" 2>/dev/null)"

# The headless backend, and every header of ours it reaches, include no SDL header.
declare -A seen=()
chain=""
walk() { # file, how it was reached
  local file=$1 via=$2 inc
  [ -n "${seen[$file]:-}" ] && return
  seen[$file]=1
  local sdl
  sdl=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]SDL' "$file" | head -1)
  [ -n "$sdl" ] && chain+="$via$file:$sdl"$'\n'
  while IFS= read -r inc; do
    [ -f "$src/$inc" ] && walk "$src/$inc" "$via${file#"$src"/} -> "
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
}
if [ -d "$src/platform/headless" ]; then
  while IFS= read -r f; do walk "$f" ""; done < <(find "$src/platform/headless" -name '*.cpp' -o -name '*.h' | sort)
fi
report "the headless backend reaches an SDL header" "${chain%$'\n'}"

[ "$bad" -eq 0 ] && echo "layers_test: passed"
exit "$bad"
